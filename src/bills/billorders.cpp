/*
 * Reads a stored order so that a fulfilling bill can take its lines. It checks the number, loads
 * the header by 单号 and refuses closed orders. It then reads the line table by the kind's load
 * columns and maps each column to a line field by the role at the same position in the layout.
 * Every refusal is returned as text in the result and never thrown, while database errors
 * propagate.
 */
#include "billorders.h"

namespace mzt {

OrderForBill ReadOrderForBill(Database& db, const BillKind& orderKind, const QString& number)
{
    OrderForBill order;
    // A blank or whitespace-only number is refused before any query runs.
    const QString n = number.trimmed();
    if (n.isEmpty()) {
        order.refusal = QStringLiteral("请先输入订单号!");
        return order;
    }
    const Rows header = db.query(QStringLiteral("select * from ") + quoteIdentifier(orderKind.id.headerTable) +
                                     QStringLiteral(" where 单号=?"),
                                 {n});
    if (header.isEmpty()) {
        order.refusal = QStringLiteral("没有此订单[") + n + QStringLiteral("],或此订单已经被删除!");
        return order;
    }
    order.header = HeaderValuesOf(header.first());
    // Either closes the order: the audit flag, taken as a boolean true or the number 1, or a 完成标志
    // that reads "已完成" after trimming.
    if (IsAuditedFlag(order.header.value(QStringLiteral("审核标志"))) ||
        order.header.value(QStringLiteral("完成标志")).toString().trimmed() == QStringLiteral("已完成")) {
        order.refusal = QStringLiteral("此订单[") + n + QStringLiteral("]已经审核或已经完成,不能再取订单商品!");
        return order;
    }
    order.partnerCode = order.header.value(orderKind.query.partnerCodeColumn).toString().trimmed();
    order.partnerName = order.header.value(orderKind.query.partnerNameColumn).toString().trimmed();

    const QList<LineColumn>& layout = orderKind.lines.editor.layout.columns;
    const QStringList& load = orderKind.lines.loadColumns;
    const Rows rows = db.query(QStringLiteral("select ") + load.join(QLatin1Char(',')) + QStringLiteral(" from ") +
                                   quoteIdentifier(orderKind.id.lineTable) +
                                   QStringLiteral(" where 单号=? order by 序号"),
                               {n});
    for (const Row& r : rows) {
        BillLineInput line;
        // Load column i pairs with layout column i by position. With 5 load columns and 7 layout
        // columns only the first 5 roles are read, and load columns beyond the layout are ignored.
        for (int i = 0; i < load.size() && i < layout.size(); ++i) {
            const QVariant v = r.value(i);
            const QString text = v.isNull() ? QString() : v.toString().trimmed();
            switch (layout.at(i).role) {
            case LineRole::Code: line.code = text; break;
            case LineRole::Unit: line.unit = text; break;
            // Quantity is converted even when null. Discount and price stay unset on null, so the
            // line keeps what the goods lookup filled in.
            case LineRole::Quantity: line.quantity = Decimal::fromVariant(v); break;
            case LineRole::Warehouse: line.warehouse = text; break;
            case LineRole::Discount:
                if (!v.isNull())
                    line.discount = Decimal::fromVariant(v);
                break;
            case LineRole::Price:
                if (!v.isNull())
                    line.price = Decimal::fromVariant(v);
                break;
            case LineRole::Remark: line.remark = text; break;
            default: break; // amount and name follow from the goods, the price and the quantity
            }
        }
        // Lines with an empty or "0" code are skipped, so an order holding only such lines is
        // refused below.
        if (IsGoodsCode(line.code))
            order.lines.append(line);
    }
    if (order.lines.isEmpty())
        order.refusal = QStringLiteral("此订单[") + n + QStringLiteral("]没有商品!");
    return order;
}

} // namespace mzt
