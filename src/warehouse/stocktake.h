#pragma once

// The stock-take (盘点): the quantities counted in one warehouse replace its book figures at
// audit. The book figures are read again at audit, under the row locks, so that a sale made
// between typing and audit is not lost; the stock journal keeps what the audit moved, which
// is what the un-audit gives back.

#include "billkind.h"
#include "database.h"

#include <QString>

namespace mzt {

class BillLineModel;

const BillKind& stockTakeKind();

// The book figures of a goods item in a warehouse as the bill shows them: 帐面数量 (the
// quantity in shortest decimal form followed by the smallest unit's name, "0" when the
// warehouse holds no row of it) and 帐面金额 ("0.00").
struct StockTakeBook
{
    bool found = false;
    Decimal quantity;
    Decimal amount;
    QString unit; // the smallest unit's name
    QString quantityText() const;
    QString amountText() const;
};

// Empty when the code names no goods item or the warehouse has no stock table.
StockTakeBook ReadStockTakeBook(Database& db, const QString& warehouse, const QString& code);

// Every line's book figures and its gain or loss (盘点赢亏): the counted smallest units of all
// lines of the goods item less the book quantity, followed by the smallest unit's name. Lines
// whose code is no active goods item are left alone.
void FillStockTakeFigures(Database& db, const QString& warehouse, BillLineModel& lines);

// The gain or loss text of a signed quantity: "6个", "-3个", "0个".
QString GainLossText(const Decimal& quantity, const QString& unit);

} // namespace mzt
