/*
 * Holds the fixed descriptions of the period reports and the order fulfilment reports, and runs
 * each as SQL over audited bills. A period report joins a kind's header and line tables, filters
 * them, groups for detail or summary and adds a price worked out from the sums. An order report
 * runs two queries, one for what was ordered and one for what audited bills referring to those
 * orders delivered, matches them in memory by date and goods code, and writes quantities as packs
 * from the goods' packing.
 */
#include "periodreports.h"

#include "decimal.h"
#include "filters.h"
#include "packs.h"

#include <QHash>

namespace mzt {

const QList<PeriodReportKind>& PeriodReportKinds()
{
    // Each entry fills the PeriodReportKind fields in declaration order; kinds with an empty
    // partner column get no partner filter or grouping. The function-local static builds the list
    // once, on first call.
    static const QList<PeriodReportKind> kinds = {
        {"Tfrm_report_cgjh", "采购进货报表", "采购进货明细报表", "采购进货汇总报表", "进货主", "进货子", "入库仓库", "入库仓库：",
         "进价", "公司名", "供应商：", "进货日期", "进货单号", "zcfrf/gyshzbbsub_report.frf", "zcfrf/gyshzbbsub_report_main.frf"},
        {"Tfrm_report_cgth", "采购退货报表", "采购退货明细报表", "采购退货汇总报表", "退货主", "退货子", "退货仓库", "退货仓库：",
         "进价", "公司名", "供应商：", "进货日期", "进货单号", "zcfrf/cgth_report.frf", "zcfrf/cgth_report_main.frf"},
        {"Tfrm_report_other_input", "其它入库报表", "其它入库明细报表", "其它入库汇总报表", "其它入库主", "其它入库子", "入库仓库",
         "入库仓库：", "进价", "", "", "入库日期", "入库单号", "zcfrf/other_input_report.frf",
         "zcfrf/other_input_report_main.frf"},
        {"Tfrm_report_other_sell", "其它出库报表", "其它出库明细报表", "其它出库汇总报表", "其它出库主", "其它出库子", "出货仓库",
         "出库仓库：", "售价", "", "", "出库日期", "出库单号", "zcfrf/other_out1_report.frf", "zcfrf/other_out1_report_main.frf"},
        {"Tfrm_report_sellmx", "商品销售报表", "商品销售明细报表", "商品总体销售汇总表", "销售主", "销售子", "出货仓库", "出货仓库：",
         "售价", "客户名称", "客户名称：", "销售日期", "销售单号", "zcfrf/other_sell_report.frf", "zcfrf/other_sell_report_main.frf"},
        {"Tfrm_report_khth", "商品退货报表", "商品退货明细报表", "商品退货总体汇总表", "销售退货主", "销售退货子", "出货仓库", "存放仓库：",
         "售价", "客户名称", "客户名称：", "销售日期", "销售单号", "zcfrf/other_sellth_report.frf",
         "zcfrf/other_sellth_report_main.frf"},
    };
    return kinds;
}

Rows RunPeriodReport(Database& db, const PeriodReportKind& k, const PeriodReportFilter& f)
{
    FilterBuilder w(db.dialect());
    w.compare(QStringLiteral("h.审核标志"), "=", 1);
    w.dateRange(QStringLiteral("h.日期"), f.from, f.to);
    w.contains(QStringLiteral("l.品名"), f.goods);
    if (!k.partnerColumn.isEmpty())
        w.contains(QStringLiteral("h.") + k.partnerColumn, f.partner);
    w.equalsChoice(QStringLiteral("l.") + k.warehouseColumn, f.warehouse);

    // Holds the qualified partner column, or stays empty when the kind has none, so the partner
    // joins the grouping and ordering only when it is present.
    const QString partner = k.partnerColumn.isEmpty() ? QString() : QStringLiteral("h.") + k.partnerColumn;
    QStringList group;
    QString order;
    // Detail groups down to bill date and number, so the lines of one bill with the same goods,
    // location and warehouse merge into one row; summary groups only by goods and location (and
    // partner), merging every bill of the period.
    if (f.detail) {
        group = {QStringLiteral("h.日期"), QStringLiteral("h.单号"), QStringLiteral("l.编码"), QStringLiteral("l.品名"),
                 QStringLiteral("h.货位"), QStringLiteral("l.") + k.warehouseColumn};
        if (!partner.isEmpty())
            group << partner;
        // The sort is one of the screen's choices, never the text itself.
        if (f.sort == k.numberSortCaption)
            order = QStringLiteral("h.单号,l.品名");
        else if (f.sort == QStringLiteral("商品编码"))
            order = QStringLiteral("l.编码,h.日期,h.单号");
        else if (f.sort == QStringLiteral("品名"))
            order = QStringLiteral("l.品名,h.日期,h.单号");
        else
            order = QStringLiteral("h.日期,h.单号,l.品名");
    } else {
        // In summary the partner, when present, comes first in the grouping and last in the
        // ordering; any sort other than 商品编码 orders by goods name, including the kind's date and
        // number captions.
        group = {QStringLiteral("l.编码"), QStringLiteral("l.品名"), QStringLiteral("h.货位")};
        if (!partner.isEmpty())
            group.prepend(partner);
        order = f.sort == QStringLiteral("商品编码") ? QStringLiteral("l.编码") : QStringLiteral("l.品名");
        if (!partner.isEmpty())
            order += QStringLiteral(",") + partner;
    }
    QStringList select;
    QStringList names;
    // Each grouped column is selected under its bare name, the part after the dot, so h.日期 becomes
    // 日期 and names lists the output columns in select order.
    for (const QString& g : group) {
        names << g.section(QLatin1Char('.'), 1);
        select << g + QStringLiteral(" as ") + names.last();
    }
    // The group columns come first, then the summed quantity and amount; the filter's values are
    // bound in the order the builder added its placeholders.
    const Rows rows = db.query(QStringLiteral("select ") + select.join(QLatin1Char(',')) +
                                   QStringLiteral(",sum(l.数量) as 数量,sum(l.金额) as 金额 from ") + k.header +
                                   QStringLiteral(" h join ") + k.lines + QStringLiteral(" l on l.单号=h.单号") + w.where() +
                                   QStringLiteral(" group by ") + group.join(QLatin1Char(',')) + QStringLiteral(" order by ") +
                                   order,
                               w.values());
    // The price of a smallest unit: the amount over the quantity (the lines of some kinds keep
    // their price per the unit entered only).
    RowBuilder b(names + QStringList{QStringLiteral("数量"), QStringLiteral("金额"), k.priceColumn});
    Rows out;
    out.reserve(rows.size());
    for (const Row& r : rows) {
        QVariantList values;
        for (int i = 0; i < names.size(); ++i)
            values << r.value(i);
        const Decimal q = Decimal::fromVariant(r.value(QStringLiteral("数量")));
        const Decimal a = Decimal::fromVariant(r.value(QStringLiteral("金额")));
        // The price is the amount over the quantity to four places, so 12.5 over 3 gives 4.1667; a
        // zero total quantity leaves the price null instead of dividing by zero.
        values << q.toString() << a.toString() << (q.isZero() ? QVariant() : QVariant((a / q).round(4).toString()));
        out << b.make(values);
    }
    return out;
}

const QList<OrderReportKind>& OrderReportKinds()
{
    // Each entry fills the OrderReportKind fields in declaration order: order tables, partner
    // column and label, the bill tables that fulfil the orders, then titles, templates and export
    // names.
    static const QList<OrderReportKind> kinds = {
        {"Tfrm_report_cgddgl", "采购订单报表", "采购订单主", "采购订单子", "公司名", "供应商：", "进货主", "进货子", "采购订单明细报表",
         "采购订单总体汇总表", "zcfrf/cgdd_zt_report1.frf", "zcfrf/cgdd_zt_report2.frf", "采购订单明细", "采购订单总体汇总"},
        {"Tfrm_report_selldd", "销售订单报表", "客户订单主", "客户订单子", "客户名称", "客户名称：", "销售主", "销售子", "销售订单明细报表",
         "销售订单总体汇总表", "zcfrf/xsdd_zt_report2.frf", "zcfrf/xsdd_zt_report1.frf", "销售订单明细", "销售订单总体汇总"},
    };
    return kinds;
}

Rows RunOrderReport(Database& db, const OrderReportKind& k, const OrderReportFilter& f)
{
    // The orders of the filters; goods names are those of the order lines or of the bill lines.
    auto ordersFilter = [&](const QString& goodsColumn) {
        // A fresh builder per query gives each statement its own where clause and bound values;
        // the two share every filter except the goods column.
        FilterBuilder w(db.dialect());
        w.compare(QStringLiteral("h.审核标志"), "=", 1);
        w.dateRange(QStringLiteral("h.日期"), f.from, f.to);
        w.contains(goodsColumn, f.goods);
        w.contains(QStringLiteral("h.") + k.partnerColumn, f.partner);
        const QString site = f.site.trimmed();
        if (!site.isEmpty() && site != QStringLiteral("所有站点")) {
            // Order numbers end with their site in parentheses.
            const QString escaped = ContainsPattern(site);
            // The site is escaped for LIKE with '!' as the escape character; the first and last
            // characters of ContainsPattern's result are dropped and the rest is wrapped as
            // %(site), so a site A matches order numbers ending in (A).
            w.raw(QStringLiteral("h.单号 like ? escape '!'"),
                  {QVariant(QStringLiteral("%(") + escaped.mid(1, escaped.size() - 2) + QStringLiteral(")"))});
        }
        return w;
    };
    // In detail the order date leads the select, the grouping and the ordering of both queries,
    // moving every other column one place to the right; in summary all days merge.
    const QString day = f.detail ? QStringLiteral("h.日期,") : QString();

    // What was ordered.
    const FilterBuilder w = ordersFilter(QStringLiteral("l.品名"));
    // With the goods' packing, read in the same statement rather than once per row.
    const Rows ordered = db.query(
        QStringLiteral("select ") + day +
            QStringLiteral("l.编码,l.品名,g.柜组 as 柜组,g.换算数 as 换算数,g.小包装 as 小包装,sum(l.数量) as q,sum(l.金额) as a from ") +
            k.orderHeader + QStringLiteral(" h join ") + k.orderLines +
            QStringLiteral(" l on l.单号=h.单号 left join 商品 g on g.编码=l.编码") + w.where() + QStringLiteral(" group by ") +
            day + QStringLiteral("l.编码,l.品名,g.柜组,g.换算数,g.小包装 order by ") + day + QStringLiteral("l.编码"),
        w.values());
    // What the audited bills made from those orders (their 发票号 names the order) delivered.
    const FilterBuilder d = ordersFilter(QStringLiteral("b.品名"));
    // Delivered lines are reached through audited bill headers whose 发票号 equals the order number,
    // then summed per goods code (and date); the date here is the order's h.日期, not the bill's.
    const Rows delivered = db.query(
        QStringLiteral("select ") + day + QStringLiteral("b.编码,sum(b.数量) as q,sum(b.金额) as a from ") + k.orderHeader +
            QStringLiteral(" h join ") + k.billHeader + QStringLiteral(" bh on bh.发票号=h.单号 and bh.审核标志=1 join ") +
            k.billLines + QStringLiteral(" b on b.单号=bh.单号") + d.where() + QStringLiteral(" group by ") + day +
            QStringLiteral("b.编码"),
        d.values());
    // Delivered totals keyed by date and code joined by a 0x1F separator, the date part empty in
    // summary, so the lookup below rebuilds the same key from an ordered row.
    QHash<QString, QPair<Decimal, Decimal>> done;
    for (const Row& r : delivered) {
        const QString key = (f.detail ? r.value(0).toString() : QString()) + QChar(0x1F) + r.value(f.detail ? 1 : 0).toString();
        done.insert(key, {Decimal::fromVariant(r.value(QStringLiteral("q"))), Decimal::fromVariant(r.value(QStringLiteral("a")))});
    }
    QStringList names{QStringLiteral("编码"), QStringLiteral("品名"), QStringLiteral("数量合计"), QStringLiteral("金额合计"),
                      QStringLiteral("完成数量"), QStringLiteral("完成金额"), QStringLiteral("数量合计1")};
    if (f.detail)
        names << QStringLiteral("日期");
    RowBuilder b(names);
    Rows out;
    for (const Row& r : ordered) {
        const int at = f.detail ? 1 : 0;
        const QString code = r.value(at).toString();
        const QString packing = r.value(QStringLiteral("柜组")).toString();
        const QString unitNames = r.value(QStringLiteral("换算数")).toString();
        // A missing 小包装 counts as one small unit per big unit; the last column divides the ordered
        // quantity by it to two places, so 30 over 12 gives 2.5, while a zero 小包装 leaves the
        // quantity undivided.
        const Decimal perBig =
            r.isNull(QStringLiteral("小包装")) ? Decimal(1) : Decimal::fromVariant(r.value(QStringLiteral("小包装")));
        const Decimal q = Decimal::fromVariant(r.value(QStringLiteral("q")));
        // Quantities are written as packs by SplitIntoPacks from the goods' packing and unit
        // names; an empty result falls back to the plain number.
        auto packs = [&](const Decimal& n) {
            const QString t = SplitIntoPacks(n, packing, unitNames);
            return t.isEmpty() ? n.toString() : t;
        };
        // An ordered row with no delivery finds no key and gets default-constructed decimals, so
        // 完成数量 prints "0".
        const auto d = done.value((f.detail ? r.value(0).toString() : QString()) + QChar(0x1F) + code);
        QVariantList values{code,
                            r.value(at + 1),
                            packs(q),
                            Decimal::fromVariant(r.value(QStringLiteral("a"))).toString(),
                            d.first.isZero() ? QStringLiteral("0") : packs(d.first),
                            d.second.toString(),
                            (perBig.isZero() ? q : (q / perBig).round(2)).toString()};
        // The date is appended last in both names and values, keeping the two lists the same
        // length and order.
        if (f.detail)
            values << r.value(0);
        out << b.make(values);
    }
    return out;
}

} // namespace mzt
