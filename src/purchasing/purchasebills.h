#pragma once

// The goods receipt (进货, "J": goods bought from a supplier, with its payable) and the
// purchase return (采购退货, "CH": goods sent back, with a negative payable) as kinds of the
// bill engine.

#include "billkind.h"

namespace mzt {

const BillKind& goodsReceiptKind();
const BillKind& purchaseReturnKind();


} // namespace mzt
