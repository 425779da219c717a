/*
 * Defines the lending bill kind for the bill engine and the look-up of a borrower's open loans.
 * makeLending fills one BillKind with its header and line columns. It also sets a line check that
 * demands a borrower, an audit refusal tied to the management type, and print hooks that add
 * report functions. lendingKind builds that kind once and hands out the same object.
 * OutstandingLoans reads that object's navigation columns and header table and adds the condition
 * from OutstandingLoansCondition, so the query follows any change to the kind.
 */
#include "lendingbills.h"

#include "billfamilies.h"
#include "prompter.h"
#include "report.h"
#include "session.h"

namespace mzt {

namespace {

const QString refusePrintText = QStringLiteral("对不起你借货人资料没有正确输入，不能打印!");

// Header cells are compared trimmed, so a name made only of blanks counts as empty in the save
// check and the print refusal.
QString headerText(const HeaderValues& header, const char* column)
{
    return header.value(QString::fromUtf8(column)).toString().trimmed();
}

BillKind makeLending()
{
    BillKind k;
    k.id.key = QStringLiteral("JC");
    k.id.noun = QStringLiteral("借出归还");
    k.id.windowClass = QStringLiteral("Tfrm_spjcgh_new");
    k.id.caption = QStringLiteral("商品借出归还管理");
    k.query.windowClass = QStringLiteral("Tfrm_spjcgh_new_locate");
    k.query.caption = QStringLiteral("商品借出归还查询");
    k.query.buttonHint = QStringLiteral("借货人查询");
    k.id.headerTable = QStringLiteral("归还主");
    k.id.lineTable = QStringLiteral("归还子");
    k.id.prefix = QStringLiteral("JC");
    k.id.openRight = QStringLiteral("借还货管理");

    // 帐户 is the management type, 摘要 the "备注" field, 备注 the "归还日期" field; 客户编码 and
    // 客户名称 name the borrower.
    k.header.insertColumns = ColumnList("单号,发票号,货位,客户编码,客户名称,数量合计,金额合计,审核标志,日期,时间,"
                                        "操作员,业务员,帐户,本次收款,摘要,备注,预发生款");
    // 帐户 starts as LentType, so every new bill is a loan until the user sets it to ReturnedType.
    // The quantity and money fields start at 0.
    k.header.defaults = {{QStringLiteral("数量合计"), QStringLiteral("0")},
                         {QStringLiteral("本次收款"), QStringLiteral("0")},
                         {QStringLiteral("预发生款"), QStringLiteral("0")},
                         {QStringLiteral("帐户"), LentType}};
    k.header.navigationColumns = ColumnList("单号,客户名称,客户编码,操作员,业务员,审核标志,日期,时间,帐户,本次收款,"
                                            "摘要,发票号,货位,备注");

    k.lines.editor.layout.columns = {
        {LineRole::Code, QStringLiteral("速记码")},        {LineRole::Unit, QStringLiteral("单位")},
        {LineRole::Quantity, QStringLiteral("数量")},      {LineRole::Warehouse, QStringLiteral("出货仓库")},
        {LineRole::Discount, QStringLiteral("折扣")},      {LineRole::Price, QStringLiteral("售价")},
        {LineRole::Amount, QStringLiteral("实借金额")},    {LineRole::Name, QStringLiteral("品名规格")},
        {LineRole::Remark, QStringLiteral("备注/条形码")},
    };
    // Prices come from the retail price. The 0.00 picture is set on the editor while
    // usePricePicture stays false.
    k.lines.editor.priceSource = PriceSource::RetailPrice;
    k.lines.editor.pricePicture = QStringLiteral("0.00");
    k.lines.usePricePicture = false;
    k.lines.editor.defaultDiscount = QStringLiteral("1.00");
    // The login's default warehouse, and only that one in the drop-down.
    k.lines.editor.defaultWarehouseOnly = true;
    k.lines.insertColumns = ColumnList("序号,单号,编码,品名,单位,售价,数量,金额,大单位,件数量,进率,件售价,原售价,"
                                       "出货仓库,备注,成本价,客户编码");
    k.lines.loadColumns = ColumnList("编码,大单位,件数量,出货仓库,进率,件售价,金额,品名,备注");
    // Lines are saved like customer lines, with the Remark column as their remark.
    k.lines.values = [](const SaveLineContext& c) { return CustomerLineValues(c, LineRole::Remark); };
    // A bill without a borrower name is refused with a warning before anything is written.
    k.lines.checkBeforeSave = [](Session& s, const HeaderValues& header, BillLineModel&) {
        if (headerText(header, "客户名称").isEmpty()) {
            s.prompter.warn(QStringLiteral("请选择借货人!"));
            return false;
        }
        return true;
    };

    // No stock effect and no money effect: the audit only closes the bill.
    k.order.auditRefusal = [](Session&, const QString&, const HeaderValues& header) {
        // An empty string allows the audit. Any other type, LentType included, gets the message.
        return headerText(header, "帐户") == ReturnedType
                   ? QString()
                   : QStringLiteral("如果你要审核单据请你先将管理性质设为：归还!");
    };
    k.texts.auditQuestion = QStringLiteral("单据审核后将不能修改数据,您确实要审核单据吗？？");
    // No message is shown after a successful audit.
    k.texts.auditDone.clear();
    k.texts.unauditQuestion = QStringLiteral("真的要反审单据吗？)");
    k.texts.closeQuestion = QStringLiteral("您现正在录入商品借出归还单,要退出吗？");

    k.print.templateFile = QStringLiteral("zcfrf/jhgh_report_modi1_new_1.frf");
    k.print.title = QStringLiteral("商品借出归还信息报表");
    k.print.sql = QStringLiteral(
        "select DISTINCT 借货人表.联系人,借货人表.电话,归还主.单号,品名,大单位,件数量,归还子.件售价,金额 ,帐户,"
        "归还主.金额合计,操作员,归还子.备注,序号,进率 from 归还主,借货人表,归还子 where 归还主.单号=归还子.单号 "
        "and 归还主.客户编码=借货人表.编码 and 归还主.单号=? order by 序号");
    // Printing needs both the borrower code and the name, because the print statement joins 借货人表
    // on 客户编码.
    k.print.refusal = [](const HeaderValues& header) {
        return headerText(header, "客户编码").isEmpty() || headerText(header, "客户名称").isEmpty()
                   ? refusePrintText
                   : QString();
    };
    // getchm gives the borrower's name as stored in 借货人表 (else as the bill names it);
    // getghrq the bill's "归还日期".
    k.print.prepareReport = [](Session& s, Report& report, const HeaderValues& header) {
        Database* db = &s.db;
        const QString name = header.value(QStringLiteral("客户名称")).toString();
        // The database pointer and the name are copied into the function, so the report sees the
        // name the bill had when printing started. An argument from the template replaces that
        // name.
        report.addFunction(QStringLiteral("getchm"), [db, name](const QVariantList& args) -> QVariant {
            const QString wanted = args.isEmpty() ? name : args.first().toString();
            const QStringList found =
                db->column(QStringLiteral("select DISTINCT 联系人  from 借货人表 where 联系人=?"), {wanted});
            return found.isEmpty() ? wanted : found.first();
        });
        // The return date is read once here from the header's 备注 field and returned whatever
        // arguments are passed.
        const QString returnBy = header.value(QStringLiteral("备注")).toString();
        report.addFunction(QStringLiteral("getghrq"), [returnBy](const QVariantList&) -> QVariant { return returnBy; });
    };

    k.query.headerColumns = ColumnList("单号,发票号,货位,客户编码,客户名称,数量合计,金额合计,审核标志,日期,时间,操作员,"
                                       "业务员,帐户,本次收款,摘要,备注,结算标志,预发生款");
    k.query.lineColumns = ColumnList("序号,单号,编码,品名,单位,售价,数量,金额,大单位,件数量,进率,件售价,原售价,"
                                     "出货仓库,备注,成本价,客户编码,颜色");
    k.query.partnerCodeColumn = QStringLiteral("客户编码");
    k.query.partnerNameColumn = QStringLiteral("客户名称");
    k.query.partnerCodeTitle = QStringLiteral("借货人编码");
    k.query.partnerNameTitle = QStringLiteral("借货人");
    k.query.remarkTitle = QStringLiteral("备注");
    k.query.remarkColumn = QStringLiteral("备注");
    k.query.sortChoices = ColumnList("单号,借货人编码,借货人名,金额合计,审核标志,日期,时间,操作员");
    // The borrower sort choices are titles, and these pairs map them to the stored columns.
    k.query.sortColumns = {{QStringLiteral("借货人编码"), QStringLiteral("客户编码")},
                           {QStringLiteral("借货人名"), QStringLiteral("客户名称")}};
    k.query.defaultSort = QStringLiteral("客户名称");
    // 发票号 is a free text here, not the order number other kinds keep in it.
    k.query.headerTitles = {{QStringLiteral("发票号"), QStringLiteral("发票号")},
                            {QStringLiteral("帐户"), QStringLiteral("管理性质")},
                            {QStringLiteral("摘要"), QStringLiteral("备注")},
                            {QStringLiteral("备注"), QStringLiteral("归还日期")},
                            {QStringLiteral("客户编码"), QStringLiteral("借货人编码")},
                            {QStringLiteral("客户名称"), QStringLiteral("借货人名")}};
    return k;
}

} // namespace

// Built on first use and shared afterwards. A function-local static is initialised only once, even
// with several threads.
const BillKind& lendingKind()
{
    static const BillKind kind = makeLending();
    return kind;
}

// OutstandingLoans appends this after " where 审核标志=0", which is why it starts with " and". Its two
// values bind in the order LentType, then the code.
LoanCondition OutstandingLoansCondition(const QString& borrowerCode)
{
    return {QStringLiteral(" and 帐户=? and 客户编码=?"), {LentType, borrowerCode}};
}

Rows OutstandingLoans(Database& db, const QString& borrowerCode)
{
    // A blank code returns no rows without running a query.
    if (borrowerCode.trimmed().isEmpty())
        return {};
    const BillKind& k = lendingKind();
    const LoanCondition c = OutstandingLoansCondition(borrowerCode);
    // Oldest first: ordered by 日期, then 时间, with 单号 breaking ties. The table name goes through
    // quoteIdentifier.
    return db.query(QStringLiteral("select ") + k.header.navigationColumns.join(QLatin1Char(',')) +
                        QStringLiteral(" from ") + quoteIdentifier(k.id.headerTable) +
                        QStringLiteral(" where 审核标志=0") + c.sql + QStringLiteral(" order by 日期,时间,单号"),
                    c.values);
}

} // namespace mzt
