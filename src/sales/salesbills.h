#pragma once

// The sales outbound bill (销售出库, "X": goods leave for a customer, a receivable is made) and
// the sales return (销售退货, "XT": goods come back, a credit is made) as kinds of the bill
// engine.

#include "billkind.h"

namespace mzt {

const BillKind& salesOutboundKind();
const BillKind& salesReturnKind();

// The receivable of an audited sales bill: one row of 销售应收款表 dated the header's 日期, with
// 应收款 the total and 去零头 the rounding (本次收款), 订单号 and 发票号 the header's 发票号 and
// 发票号码. Open (未付清, all of it owed) or settled at once (已付清, all of it received); sign
// -1 makes the credit of a return. Nothing for a total of 0 or less.
enum class ReceivableState
{
    Open,
    Settled,
};
void InsertSalesReceivable(Database& db, const QString& number, const HeaderValues& header,
                           const QString& customer, int sign, ReceivableState state);

// The text refusing to un-audit a bill whose receivable was settled in part or changed since
// the audit made it.
QString receivableTouchedText();

// "合计欠款金额": what the customer of that name still owes over all receivables (credits of
// returns included); 0 when there is none.
Decimal CustomerArrears(Database& db, const QString& customerName);

} // namespace mzt
