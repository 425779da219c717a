#pragma once

// The other receipt (其它入库, "OJ": opening stock and any goods that come in) and the other
// issue (其它出库, "QT": breakage, expiry, scrapping) as kinds of the bill engine.

#include "billkind.h"

namespace mzt {

const BillKind& otherReceiptKind();
const BillKind& otherIssueKind();

} // namespace mzt
