/*
 * Turns each period report kind and each order report kind into a QueryScreenSetup. Both builders
 * offer a 报表类型 choice between the kind's detail and summary titles. The chosen title then decides
 * the run's detail flag, the grid columns, the print template and the print title. A goods text
 * that BracketProblem flags is refused before any run. Period screens add a warehouse choice, a
 * sort choice and, for kinds with a partner column, a partner text. Order screens add a site
 * choice and always a partner text.
 */
#include "periodreports_frm.h"

#include "jxchz_frm.h"
#include "lists.h"
#include "periodreports.h"
#include "session.h"
#include "statistics.h"

namespace mzt {

namespace {

const QString detailText = QStringLiteral("明细报表");

// Unlike the column helper in kctz_frm.cpp, the fourth argument here requests a summed footer
// instead of hiding the column.
GridColumn column(const QString& field, const QString& title = {}, const QString& picture = {}, bool sum = false)
{
    GridColumn c;
    c.field = field;
    c.title = title;
    c.picture = picture;
    if (sum)
        c.footer = FooterKind::Sum;
    return c;
}

// Returns the fixed warning whenever BracketProblem reports anything for the goods text, and an
// empty string otherwise. Only whether its result is empty is used.
QString bracketRefusal(const QueryValues& v)
{
    return Statistics::BracketProblem(v.value(QStringLiteral("goods"))).isEmpty()
               ? QString()
               : QStringLiteral("请先将商品的(中括号)[  ]和括号里面的内容删除后!再进行商品查询!");
}

QueryScreenSetup periodScreen(const PeriodReportKind& k)
{
    QueryScreenSetup s;
    s.windowClass = k.windowClass;
    s.title = k.caption;
    s.exportName = k.caption;
    s.runCaption = QStringLiteral("开始汇总报表");
    s.notice = QStringLiteral("正在汇总,请稍后...");
    s.emptyText = QStringLiteral("没有查到记录!");
    s.fromCaption = QStringLiteral("日期从：");
    s.runOnChange = false;
    // The lambdas below capture these copies and k by value, because they are called long after
    // this function returns.
    const QString detail = k.detailTitle;
    const QString summary = k.summaryTitle;
    // The detail title is listed first here, while orderScreen lists the summary first.
    s.choices = {{QStringLiteral("type"), QStringLiteral("报表类型："), {}, [detail, summary](Session&) { return QStringList{detail, summary}; }, false},
                 WarehouseChoice(k.warehouseLabel, QStringLiteral("空白为全部仓库"), true),
                 {QStringLiteral("sort"), QStringLiteral("排序："), {},
                  [k](Session&) { return QStringList{QStringLiteral("品名"), QStringLiteral("商品编码"), k.dateSortCaption, k.numberSortCaption}; },
                  false}};
    s.texts = {{QStringLiteral("goods"), QStringLiteral("商品名称："), QStringLiteral("支持模糊查找,不要输入[ ]"),
                QStringLiteral("查找商品"), ChooseGoodsName}};
    // The partner text is added only for kinds that have a partner column to show it in.
    if (!k.partnerColumn.isEmpty())
        s.texts << QueryTextFilter{QStringLiteral("partner"), k.partnerLabel, QStringLiteral("空白为全部"), {}, {}};
    s.refusal = bracketRefusal;
    // Detail is chosen only by an exact match with the detail title, so any other value, the
    // summary title included, runs the summary.
    auto isDetail = [detail](const QueryValues& v) { return v.value(QStringLiteral("type")) == detail; };
    s.run = [k, isDetail](Session& session, const QueryValues& v) {
        return RunPeriodReport(session.db, k,
                               {v.from, v.to, v.value(QStringLiteral("goods")), v.value(QStringLiteral("partner")),
                                v.value(QStringLiteral("warehouse")), isDetail(v), v.value(QStringLiteral("sort"))});
    };
    // Example: a detail run for a kind with a partner column gives 日期, 单号, partner, 编码, 品名, 数量,
    // price, 金额 and the warehouse column. The summary drops 日期, 单号 and the warehouse column.
    s.columnsFor = [k, isDetail](const QueryValues& v) {
        QList<GridColumn> c;
        if (isDetail(v))
            c << column(QStringLiteral("日期")) << column(QStringLiteral("单号"));
        if (!k.partnerColumn.isEmpty())
            c << column(k.partnerColumn);
        c << column(QStringLiteral("编码")) << column(QStringLiteral("品名"))
          << column(QStringLiteral("数量"), QStringLiteral("数量(最小单位)"), QStringLiteral("#,##0.###"), true)
          << column(k.priceColumn, {}, QStringLiteral("#,##0.00##"))
          << column(QStringLiteral("金额"), {}, QStringLiteral("#,##0.00"), true);
        if (isDetail(v))
            c << column(k.warehouseColumn);
        return c;
    };
    // Template and title follow the same detail test as the run, so the printout always matches
    // the columns that were listed.
    s.printTemplate = [k, isDetail](const QueryValues& v) { return isDetail(v) ? k.detailTemplate : k.summaryTemplate; };
    s.printTitle = [k, isDetail](const QueryValues& v) { return isDetail(v) ? k.detailTitle : k.summaryTitle; };
    s.siteKey = QStringLiteral("warehouse");
    return s;
}

QueryScreenSetup orderScreen(const OrderReportKind& k)
{
    QueryScreenSetup s;
    s.windowClass = k.windowClass;
    s.title = k.caption;
    // The export name is the summary name whichever report type is chosen.
    s.exportName = k.summaryExport;
    s.runCaption = QStringLiteral("刷新下面条件记录");
    s.notice = QStringLiteral("正在处理数据 请稍后......");
    s.fromCaption = QStringLiteral("日期：");
    s.toCaption = QStringLiteral("至：");
    s.runOnChange = false;
    const QString summary = k.summaryTitle;
    const QString detail = k.detailTitle;
    s.choices = {{QStringLiteral("type"), QStringLiteral("报表类型："), {}, [summary, detail](Session&) { return QStringList{summary, detail}; }, false},
                 {QStringLiteral("site"), QStringLiteral("站点："), {},
                  [](Session& session) {
                      QStringList sites;
                      // The site list is read from the database each time this choice is filled.
                      FillSiteList(session.db, sites);
                      return sites;
                  },
                  false}};
    s.texts = {{QStringLiteral("partner"), k.partnerLabel, QStringLiteral("空白为全部"), {}, {}},
               {QStringLiteral("goods"), QStringLiteral("商品："), QStringLiteral("支持模糊查找,不要输入[ ]"), QStringLiteral("查找商品"),
                ChooseGoodsName}};
    s.refusal = bracketRefusal;
    auto isDetail = [detail](const QueryValues& v) { return v.value(QStringLiteral("type")) == detail; };
    s.run = [k, isDetail](Session& session, const QueryValues& v) {
        return RunOrderReport(session.db, k,
                              {v.from, v.to, v.value(QStringLiteral("goods")), v.value(QStringLiteral("partner")),
                               v.value(QStringLiteral("site")), isDetail(v)});
    };
    // 编码 comes first, 日期 appears only in detail, then 品名 and the ordered and finished figures
    // follow. Only the two money columns are summed.
    s.columnsFor = [isDetail](const QueryValues& v) {
        QList<GridColumn> c{column(QStringLiteral("编码"))};
        if (isDetail(v))
            c << column(QStringLiteral("日期"));
        c << column(QStringLiteral("品名")) << column(QStringLiteral("数量合计"), QStringLiteral("订单数量合计"))
          << column(QStringLiteral("金额合计"), QStringLiteral("订单金额合计"), QStringLiteral("#,##0.00"), true)
          << column(QStringLiteral("完成数量")) << column(QStringLiteral("完成金额"), {}, QStringLiteral("#,##0.00"), true);
        return c;
    };
    s.printTemplate = [k, isDetail](const QueryValues& v) { return isDetail(v) ? k.detailTemplate : k.summaryTemplate; };
    s.printTitle = [k, isDetail](const QueryValues& v) { return isDetail(v) ? k.detailTitle : k.summaryTitle; };
    s.siteKey = QStringLiteral("site");
    return s;
}

} // namespace

// Period screens come first, in the order PeriodReportKinds yields them, followed by every order
// screen.
QList<QueryScreenSetup> PeriodReportScreens()
{
    QList<QueryScreenSetup> out;
    for (const PeriodReportKind& k : PeriodReportKinds())
        out << periodScreen(k);
    for (const OrderReportKind& k : OrderReportKinds())
        out << orderScreen(k);
    return out;
}

} // namespace mzt
