#pragma once

// The sales outbound bill (销售出库, "X": goods leave for a customer, a receivable is made) and
// the sales return (销售退货, "XT": goods come back, a credit is made) as kinds of the bill
// engine.

#include "billkind.h"

namespace mzt {

const BillKind& salesOutboundKind();
const BillKind& salesReturnKind();

// "合计欠款金额": what the customer of that name still owes over all receivables (credits of
// returns included); 0 when there is none.
Decimal CustomerArrears(Database& db, const QString& customerName);

} // namespace mzt
