/*
 * Builds the set-up of seven statistics query screens, each tied to one Statistics member. Every
 * screen starts from base(), which fills the shared captions and the goods-text refusal. It then
 * gets its choice filters, text filters, grid columns made by text() and figure(), a runner and,
 * on all but the supplier promotion screen, a chart. When a screen runs, runner turns the entered
 * QueryValues into a StatisticsFilter through filterOf and calls the bound member on a Statistics
 * made over the session's database. The keys the filter builders give are the keys filterOf reads,
 * so the two must be changed together.
 */
#include "statistics_frm.h"

#include "jxchz_frm.h"
#include "session.h"
#include "statistics.h"

namespace mzt {

namespace {

// These two cost-method texts are both the labels shown in the choice and the values tested:
// filterOf compares the chosen text with weightedText.
const QString fifoText = QStringLiteral("采用先进先出算法");
const QString weightedText = QStringLiteral("采用加权平均算法");

// A plain text column. A footer label is set only when footer is non-empty, as with the "合计：" on
// the 品名 columns. Otherwise footer and footerText are left as GridColumn initialises them.
GridColumn text(const QString& field, const QString& title = {}, const QString& footer = {})
{
    GridColumn c;
    c.field = field;
    c.title = title;
    if (!footer.isEmpty()) {
        c.footer = FooterKind::Label;
        c.footerText = footer;
    }
    return c;
}

// A numeric column shown with picture, a money format by default, where sum chooses a Sum footer
// or none. Quantities pass qty. The 毛利率 columns pass "0.###" with sum false, since adding up
// per-row rates gives no total rate.
GridColumn figure(const QString& field, const QString& title, const QString& picture = QStringLiteral("#,##0.00"),
                  bool sum = true)
{
    GridColumn c;
    c.field = field;
    c.title = title;
    c.picture = picture;
    c.footer = sum ? FooterKind::Sum : FooterKind::None;
    return c;
}

const QString qty = QStringLiteral("#,##0.###");

// A choice filter whose list is fetched by running sql through s.db.column each time the lambda is
// called. The sql is captured by value, so the lambda stays usable after this call returns. The
// hint says a blank entry means all.
QueryChoiceFilter listChoice(const QString& key, const QString& caption, const QString& sql)
{
    return {key, caption, QStringLiteral("空白为全部"), [sql](Session& s) { return s.db.column(sql); }, true};
}

QueryChoiceFilter salesperson()
{
    return listChoice(QStringLiteral("salesperson"), QStringLiteral("业务员："),
                      QStringLiteral("select 业务员姓名 from 业务员 where 业务员姓名 is not null order by 业务员姓名"));
}

QueryChoiceFilter area()
{
    return listChoice(QStringLiteral("area"), QStringLiteral("所处片区："),
                      QStringLiteral("select distinct 所处片区 from 客户 where 所处片区<>'' order by 所处片区"));
}

QueryChoiceFilter street()
{
    return listChoice(QStringLiteral("street"), QStringLiteral("所处街区："),
                      QStringLiteral("select distinct 所处街区 from 客户 where 所处街区<>'' order by 所处街区"));
}

// The cost method list is fixed rather than read from the database, and it passes false where the
// database lists pass true.
QueryChoiceFilter costMethod()
{
    return {QStringLiteral("cost"), QStringLiteral("成本核算方法："), {},
            [](Session&) { return QStringList{fifoText, weightedText}; }, false};
}

// The goods filter's hint warns against square brackets, and base() backs this with a refusal on
// the same "goods" value.
QueryTextFilter goods()
{
    return {QStringLiteral("goods"), QStringLiteral("商品名称："), QStringLiteral("支持模糊查找,不要输入[ ]"),
            QStringLiteral("查找商品"), ChooseGoodsName};
}

// Customer and supplier texts carry no button. A blank one means every customer or supplier,
// recorded in filterOf through someCustomers and someSuppliers.
QueryTextFilter customer()
{
    return {QStringLiteral("customer"), QStringLiteral("客户名称："), QStringLiteral("空白为统计全部客户"), {}, {}};
}

QueryTextFilter supplier()
{
    return {QStringLiteral("supplier"), QStringLiteral("供商名称："), QStringLiteral("空白为统计全部供商"), {}, {}};
}

// Maps one set of entered values to the filter each Statistics member takes. someCustomers and
// someSuppliers are not entered but derived from whether a name was typed. Any cost text other
// than weightedText, an empty one included, selects first-in-first-out.
StatisticsFilter filterOf(const QueryValues& v)
{
    StatisticsFilter f;
    f.from = v.from;
    f.to = v.to;
    f.salesperson = v.value(QStringLiteral("salesperson"));
    f.area = v.value(QStringLiteral("area"));
    f.street = v.value(QStringLiteral("street"));
    f.goods = v.value(QStringLiteral("goods"));
    f.customer = v.value(QStringLiteral("customer"));
    f.someCustomers = !f.customer.isEmpty();
    f.supplier = v.value(QStringLiteral("supplier"));
    f.someSuppliers = !f.supplier.isEmpty();
    f.cost = v.value(QStringLiteral("cost")) == weightedText ? CostMethod::WeightedAverage : CostMethod::FirstInFirstOut;
    return f;
}

// Shared set-up of every screen, with the export named after the title. The refusal hands the
// goods text to Statistics::BracketProblem and returns its result to the screen. A screen may
// clear it, as 业务员业绩 does.
QueryScreenSetup base(const QString& windowClass, const QString& title)
{
    QueryScreenSetup s;
    s.windowClass = windowClass;
    s.title = title;
    s.exportName = title;
    s.fromCaption = QStringLiteral("起始日期：");
    s.runCaption = QStringLiteral("刷新下面条件记录");
    s.notice = QStringLiteral("正在处理数据 请稍后......");
    s.emptyText = QStringLiteral("没有找到符合此条件的记录!");
    s.refusal = [](const QueryValues& v) { return Statistics::BracketProblem(v.value(QStringLiteral("goods"))); };
    return s;
}

using StatisticsRun = Rows (Statistics::*)(const StatisticsFilter&);

// Binds a Statistics member, through the pointer-to-member type above, into the run function a
// screen calls. Each call builds a new Statistics on the session's database, so that object keeps
// nothing between runs.
std::function<Rows(Session&, const QueryValues&)> runner(StatisticsRun run)
{
    return [run](Session& s, const QueryValues& v) {
        Statistics st(s.db);
        return (st.*run)(filterOf(v));
    };
}

} // namespace

// Returns the screens in a fixed order. Each block copies base(), fills its own parts and appends
// the result, so the blocks share nothing but the helpers.
QList<QueryScreenSetup> StatisticsScreens()
{
    QList<QueryScreenSetup> out;
    {
        QueryScreenSetup s = base(QStringLiteral("Tfrm_spjytj"), QStringLiteral("客户销售毛利核算"));
        s.choices = {salesperson(), area(), costMethod()};
        s.texts = {goods(), customer()};
        // The field names here and in the chart must match the columns of the rows the bound
        // member returns.
        s.columns = {text(QStringLiteral("客户名称")), text(QStringLiteral("品名"), {}, QStringLiteral("合计：")),
                     text(QStringLiteral("单位"), QStringLiteral("小单位")),
                     figure(QStringLiteral("数量"), QStringLiteral("销售数量[最小单位统计]"), qty),
                     figure(QStringLiteral("金额"), QStringLiteral("销售金额")),
                     figure(QStringLiteral("成本价"), QStringLiteral("成本价")), figure(QStringLiteral("毛利"), QStringLiteral("毛利")),
                     figure(QStringLiteral("毛利率"), QStringLiteral("毛利率%"), QStringLiteral("0.###"), false)};
        s.run = runner(&Statistics::CustomerGrossProfit);
        // A chart of 销售金额 and 毛利 per 客户名称. The second value is the category field, and each pair
        // then gives a row field and its series title.
        s.chart = QueryChart{QStringLiteral("各客户销售金额与毛利"), QStringLiteral("客户名称"),
                             {{QStringLiteral("金额"), QStringLiteral("销售金额")}, {QStringLiteral("毛利"), QStringLiteral("毛利")}}};
        out << s;
    }
    {
        // Same choices as the customer screen but without the customer text. The 成本价 field is
        // titled as a cost amount here rather than a price.
        QueryScreenSetup s = base(QStringLiteral("Tfrm_spxshs"), QStringLiteral("商品销售毛利核算"));
        s.choices = {salesperson(), area(), costMethod()};
        s.texts = {goods()};
        s.columns = {text(QStringLiteral("品名"), {}, QStringLiteral("合计：")), text(QStringLiteral("单位"), QStringLiteral("小单位")),
                     figure(QStringLiteral("数量"), QStringLiteral("销售数量[最小单位统计]"), qty),
                     figure(QStringLiteral("金额"), QStringLiteral("销售金额")),
                     figure(QStringLiteral("成本价"), QStringLiteral("成本金额")), figure(QStringLiteral("毛利"), QStringLiteral("毛利")),
                     figure(QStringLiteral("毛利率"), QStringLiteral("毛利率%"), QStringLiteral("0.###"), false)};
        s.run = runner(&Statistics::GoodsGrossProfit);
        s.chart = QueryChart{QStringLiteral("各商品销售金额与毛利"), QStringLiteral("品名"),
                             {{QStringLiteral("金额"), QStringLiteral("销售金额")}, {QStringLiteral("毛利"), QStringLiteral("毛利")}}};
        out << s;
    }
    {
        QueryScreenSetup s = base(QStringLiteral("Tfrm_spcxqk"), QStringLiteral("商品销售促销情况"));
        s.choices = {salesperson(), area(), costMethod()};
        s.texts = {goods(), customer()};
        s.columns = {text(QStringLiteral("客户名称")), text(QStringLiteral("编码")), text(QStringLiteral("品名"), {}, QStringLiteral("合计：")),
                     text(QStringLiteral("单位"), QStringLiteral("小单位")),
                     figure(QStringLiteral("数量"), QStringLiteral("促销数量[最小单位统计]"), qty),
                     figure(QStringLiteral("成本价"), QStringLiteral("促销成本金额"))};
        s.run = runner(&Statistics::CustomerPromotions);
        s.chart = QueryChart{QStringLiteral("各客户获赠商品的成本"), QStringLiteral("客户名称"),
                             {{QStringLiteral("成本价"), QStringLiteral("促销成本金额")}}};
        out << s;
    }
    {
        QueryScreenSetup s = base(QStringLiteral("Tfrm_khxshzb"), QStringLiteral("客户销售汇总表"));
        s.choices = {salesperson(), area()};
        s.texts = {goods(), customer()};
        s.columns = {text(QStringLiteral("客户名称")), text(QStringLiteral("品名"), {}, QStringLiteral("合计：")),
                     text(QStringLiteral("单位"), QStringLiteral("小单位")),
                     figure(QStringLiteral("销售数量"), QStringLiteral("销售数量[最小单位统计]"), qty),
                     figure(QStringLiteral("销售金额"), QStringLiteral("销售金额")),
                     figure(QStringLiteral("退货数量"), QStringLiteral("退货数量[最小单位统计]"), qty),
                     figure(QStringLiteral("退货金额"), QStringLiteral("退货金额")),
                     figure(QStringLiteral("赠送数量"), QStringLiteral("赠送促销数量"), qty)};
        s.run = runner(&Statistics::CustomerSales);
        s.chart = QueryChart{QStringLiteral("各客户销售与退货"), QStringLiteral("客户名称"),
                             {{QStringLiteral("销售金额"), QStringLiteral("销售金额")}, {QStringLiteral("退货金额"), QStringLiteral("退货金额")}}};
        out << s;
    }
    {
        // No choice filters at all, only the goods and supplier texts. The supplier name sets
        // someSuppliers in filterOf.
        QueryScreenSetup s = base(QStringLiteral("Tfrm_gyshzb"), QStringLiteral("供应商进货汇总表"));
        s.texts = {goods(), supplier()};
        s.columns = {text(QStringLiteral("供商名称")), text(QStringLiteral("品名"), {}, QStringLiteral("合计：")),
                     text(QStringLiteral("单位"), QStringLiteral("小单位")),
                     figure(QStringLiteral("进货数量"), QStringLiteral("进货数量[最小单位统计]"), qty),
                     figure(QStringLiteral("进货金额"), QStringLiteral("进货金额")),
                     figure(QStringLiteral("退货数量"), QStringLiteral("退货数量[最小单位统计]"), qty),
                     figure(QStringLiteral("退货金额"), QStringLiteral("退货金额")),
                     figure(QStringLiteral("赠送数量"), QStringLiteral("赠送促销数量"), qty)};
        s.run = runner(&Statistics::SupplierPurchases);
        s.chart = QueryChart{QStringLiteral("各供应商进货与退货"), QStringLiteral("供商名称"),
                             {{QStringLiteral("进货金额"), QStringLiteral("进货金额")}, {QStringLiteral("退货金额"), QStringLiteral("退货金额")}}};
        out << s;
    }
    {
        // The only screen without a chart. Its choices hold the cost method alone.
        QueryScreenSetup s = base(QStringLiteral("Tfrm_jhcxqk"), QStringLiteral("供商进货促销情况"));
        s.choices = {costMethod()};
        s.texts = {goods(), supplier()};
        s.columns = {text(QStringLiteral("公司名"), QStringLiteral("促销供应商")), text(QStringLiteral("日期"), QStringLiteral("进货日期")),
                     text(QStringLiteral("编码")), text(QStringLiteral("进货品名"), {}, QStringLiteral("合计：")),
                     text(QStringLiteral("单位"), QStringLiteral("小单位")),
                     figure(QStringLiteral("数量"), QStringLiteral("促销数量[最小单位统计]"), qty),
                     figure(QStringLiteral("促销金额"), QStringLiteral("促销金额"))};
        s.run = runner(&Statistics::SupplierPromotions);
        out << s;
    }
    {
        QueryScreenSetup s = base(QStringLiteral("Tfrm_ywy_yj"), QStringLiteral("业务员业绩"));
        s.choices = {salesperson(), area(), street()};
        s.texts = {customer()};
        s.columns = {text(QStringLiteral("业务员")), text(QStringLiteral("客户名称")), text(QStringLiteral("品名"), {}, QStringLiteral("合计：")),
                     text(QStringLiteral("单位"), QStringLiteral("小单位")),
                     figure(QStringLiteral("数量"), QStringLiteral("销售数量[最小单位统计]"), qty),
                     figure(QStringLiteral("金额"), QStringLiteral("销售金额"))};
        s.run = runner(&Statistics::SalespersonResults);
        s.chart = QueryChart{QStringLiteral("业务员销售业绩"), QStringLiteral("业务员"), {{QStringLiteral("金额"), QStringLiteral("销售金额")}}};
        // This screen has no goods text, so the bracket refusal from base() is cleared.
        s.refusal = {};
        out << s;
    }
    return out;
}

} // namespace mzt
