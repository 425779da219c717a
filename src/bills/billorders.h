#pragma once

// Orders taken into the bills that fulfil them: a sales outbound takes a customer order's
// lines, a goods receipt a purchase order's. What is taken is what the order stores, never
// what an order window shows.

#include "billkind.h"
#include "billservice.h"
#include "database.h"

#include <QList>
#include <QString>

namespace mzt {

struct OrderForBill
{
    QString refusal;      // why the order cannot be taken; empty: it can
    HeaderValues header;  // the stored order header
    QString partnerCode;  // its customer or supplier
    QString partnerName;
    QList<BillLineInput> lines; // its stored lines in 序号 order, as a new bill takes them

    bool taken() const { return refusal.isEmpty(); }
};

// The stored order of that number of an order kind (its header, its partner by the kind's
// query partner columns, and its lines read by the kind's load columns in the layout's order:
// goods, unit, quantity, warehouse, discount, price …). Refused, with a text to show, when no
// number is given, when no such order is stored (never saved, or deleted), when it is closed
// (audited, by hand or by the bill that fulfilled it, or marked "已完成") and when it holds no
// goods line. Database errors reach the caller.
OrderForBill ReadOrderForBill(Database& db, const BillKind& orderKind, const QString& number);

} // namespace mzt
