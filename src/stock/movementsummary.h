#pragma once

#include "database.h"

#include <QDate>
#include <QString>

namespace mzt {

struct Session;

struct MovementFilter
{
    QDate from;
    QDate to;
    QString warehouse; // one warehouse by its whole name; empty: all
    QString name;      // part of the goods name; empty: all goods
};

// "任意时间段进销存明细": per goods item, what came in and went out through each kind of
// audited bill between two dates (the twelve sums of the bill lines: 数量 in smallest units,
// 金额 as stored), with the stock at the beginning and at the end of the period from the stock
// journal (期初数量/期初金额, 期末数量/期末金额) and what else moved the stock meanwhile
// (其它变动数量: stock-takes, transfers, adjustments, lending, un-audits of earlier bills), so
// that on every row 期初数量 + the movements + 其它变动数量 = 期末数量.
// Everything is computed in one statement of the connection: nothing is shared between
// workstations running it at once.
class MovementSummary final
{
public:
    explicit MovementSummary(Session& session);

    // Rows with 编码, 单位, 品名, 期初数量, 期初金额, the twelve sums (采购进货数量, 采购进货金额,
    // 采购退货数量, 采购退货金额, 销售数量, 销售金额, 销售退货数量, 销售退货金额, 其它出库数量,
    // 其它出库金额, 其它入库数量, 其它入库金额; NULL where the goods item had no such line),
    // 其它变动数量, 期末数量, 期末金额. A goods item is listed when something of it moved in the
    // period or it holds stock at either end. Database errors reach the caller.
    Rows Run(const MovementFilter& filter);
    // The day the stock journal begins: the opening and closing figures are complete from then.
    QDate JournalBegins();

    // The twelve movement columns in their order, and how each moves the stock (+1 in, -1 out).
    struct Movement
    {
        QString quantity;
        QString amount;
        int sign;
    };
    static const QList<Movement>& Movements();

private:
    Session& m_s;
};

} // namespace mzt
