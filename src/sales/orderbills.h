#pragma once

// The customer order (客户订单, "DD"): goods a customer has ordered, with a delivery date and
// an urgency, before they are delivered. An order moves no stock and no money. A sales
// outbound naming the order in its 订单号 (kept in 发票号) closes it as complete at its audit
// and reopens it at its un-audit; the order's own audit closes it by hand, still '未完成'.

#include "billkind.h"
#include "billorders.h"

namespace mzt {

const BillKind& customerOrderKind();

// The stored customer order of that number, as a new sales outbound takes it: the customer
// and the lines; refused (with a text to show) when the order is not stored, closed or empty.
OrderForBill CustomerOrderForSale(Database& db, const QString& number);

} // namespace mzt
