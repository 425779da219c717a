#pragma once

#include "billkind.h"

namespace mzt {

// The stock transfer (库存调拨, "DBd"): each line leaves its source warehouse (出货仓库) and enters
// its destination (入库仓库) at the goods' 进价; the totals do not move.
const BillKind& stockTransferKind();

} // namespace mzt
