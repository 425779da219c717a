#pragma once

// The purchase order (采购订单, "G"): goods ordered from a supplier, with a delivery date and
// an urgency, before they arrive. An order moves no stock and no money, and leaves the goods'
// prices alone. A goods receipt naming the order in its "订 单 号" (kept in 发票号) closes it
// as complete at its audit and reopens it at its un-audit; the order's own audit closes it by
// hand, its 完成标志 untouched.

#include "billkind.h"
#include "billorders.h"

namespace mzt {

const BillKind& purchaseOrderKind();

// The stored purchase order of that number, as a new goods receipt takes it: the supplier and
// the lines; refused (with a text to show) when the order is not stored, closed or empty.
OrderForBill PurchaseOrderForReceipt(Database& db, const QString& number);

} // namespace mzt
