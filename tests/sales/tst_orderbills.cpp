/*
 * Drives customer orders and purchase orders through the bill service. The tests check that an
 * order never touches stock, prices or debts. They check that a sales outbound or goods receipt
 * naming the order in 发票号 closes the order and reopens it. They also cover what taking an order
 * copies into a bill, why taking is refused and what the printed order shows. Every test builds
 * its own Fixture database, and one customer flag picks the order kind, the fulfilling bill kind,
 * the partner header and the taking function, so each test runs once per side. The stored and
 * orderState helpers read rows back as text, so expectations compare as plain strings.
 */
#include "testdb.h"

#include "billtestkit.h"

#include "billengine.h"
#include "billservice.h"
#include "decimal.h"
#include "orderbills.h"
#include "purchasebills.h"
#include "report.h"
#include "purchaseorders.h"
#include "salesbills.h"

using namespace mzt;
using namespace mzt::test;

namespace {

// Fixed save moment. The order number is the kind's prefix followed by this moment's digits, and
// orderState reads the date part back as the order's 日期.
const QDateTime noon(QDate(2026, 3, 2), QTime(12, 0, 0));
// Date given to Audit. Auditing overwrites the order's 日期 with it, so auditDayText must spell the
// same day in the stored text form.
const QDate auditDay(2026, 3, 5);
const QString auditDayText = QStringLiteral("2026-03-05");

// Every stock table that setStock fills and untouched prints. A table missing here would let a
// stray stock change go unnoticed.
const QStringList stockTables{QStringLiteral("一号仓"), QStringLiteral("库存"), QStringLiteral("库存2")};

// One warehouse, customer C1, supplier S01 and G1 "可乐" (个, 12 to a 件, 进价 1.5, 批价 2,
// 售价 3); 1000 个 worth 500 in every stock table.
struct Fixture : BillFixture
{
    Fixture()
    {
        Database& db = tdb.db();
        addWarehouse(db, QStringLiteral("一号仓"));
        db.exec(QStringLiteral("insert into 客户(编码,公司名,负责人,电话一,性质) values('C1','甲商店','123','人民路1号','批价')"));
        db.exec(QStringLiteral("insert into 供应商(编码,公司名,电话,电话一) values('S01','宏达商行','456','文三路8号')"));
        addGoods(db, colaGoods());
        // 1000 个 per table, so a sale taking the default order's 24 个 leaves 976 and a receipt
        // makes 1024.
        setStock(db, stockTables, 1000, 500);
    }
};

// The order kind of a side, the bill that fulfils it and the partner both name.
const BillKind& orderKind(bool customer)
{
    return customer ? customerOrderKind() : purchaseOrderKind();
}

const BillKind& billKind(bool customer)
{
    return customer ? salesOutboundKind() : goodsReceiptKind();
}

// The keys differ by side. orderClosedAndReopenedByItsBill reads the partner code back through
// 客户编码 for customers and 供应商 for suppliers.
HeaderValues partner(bool customer)
{
    if (customer)
        return {{QStringLiteral("客户编码"), QStringLiteral("C1")}, {QStringLiteral("客户名称"), QStringLiteral("甲商店")}};
    return {{QStringLiteral("供应商"), QStringLiteral("S01")}, {QStringLiteral("公司名"), QStringLiteral("宏达商行")}};
}

// When taken() is false, refusal holds the reason and lines is empty, as takingRefused checks.
OrderForBill takeOrder(Database& db, bool customer, const QString& number)
{
    return customer ? CustomerOrderForSale(db, number) : PurchaseOrderForReceipt(db, number);
}

// Every line is G1 from 一号仓. The price and discount stay text until Decimal parses them, and the
// discount defaults to "1".
BillLineInput line(const QString& unit, int quantity, const QString& price, const QString& discount = QStringLiteral("1"))
{
    BillLineInput l = serviceLine(QStringLiteral("G1"), unit, quantity, price, QStringLiteral("一号仓"));
    l.discount = Decimal::fromText(discount);
    return l;
}

// A new order of the side saved through the bill service; its number.
QString saveOrder(Session& s, bool customer, const QList<BillLineInput>& lines = {line(QStringLiteral("件"), 2, QStringLiteral("24"))})
{
    // The default line is 2 件 at 24, so the stored order totals 48, which is 24 个 at 12 个 to a 件.
    HeaderValues h = partner(customer);
    h.insert(QStringLiteral("交货日期"), QStringLiteral("2026-03-10"));
    h.insert(QStringLiteral("摘要"), customer ? QStringLiteral("急送") : QStringLiteral("急单"));
    BillDraft d;
    d.header = h;
    d.lines = lines;
    d.moment = noon;
    // qFatal ends the whole run with the service's text, because nothing after this call can work
    // without a stored order.
    const BillResult r = BillService(s, orderKind(customer)).Save(d);
    if (!r.done())
        qFatal("order save: %s", qPrintable(r.text));
    return r.number;
}

// Stored columns as "列=值 …": numbers compared as numbers, texts trimmed.
QString stored(Database& db, const QString& table, const QString& number, const QString& expected)
{
    // Each expected pair is queried on its own against the first row for the number ("order by 1
    // limit 1"). For line tables, only that first row is checked.
    QStringList out;
    const QStringList pairs = expected.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& pair : pairs) {
        const QString column = pair.section(QLatin1Char('='), 0, 0);
        const QString want = pair.section(QLatin1Char('='), 1);
        const QVariant v = db.scalar(QStringLiteral("select ") + column + QStringLiteral(" from ") +
                                         quoteIdentifier(table) + QStringLiteral(" where 单号=? order by 1 limit 1"),
                                     {number})
                               .value_or(QVariant());
        // An expected value that parses as a Decimal compares in Decimal form, so 48 and 48.00
        // agree. An empty expectation such as "发票号=" compares trimmed text, with NULL read as an
        // empty string.
        const bool numeric = !want.isEmpty() && Decimal::parse(want).has_value();
        out << column + QLatin1Char('=') +
                   (numeric ? Decimal::fromVariant(v).toString() : (v.isNull() ? QString() : v.toString().trimmed()));
    }
    // The result is rebuilt in the expectation's own order, so a QCOMPARE failure shows exactly
    // which column differs.
    return out.join(QLatin1Char(' '));
}

// 审核标志/完成标志/日期 of an order.
QString orderState(Database& db, bool customer, const QString& number)
{
    // The date is trimmed along with 完成标志, giving text such as "0/未完成/" followed by the date.
    const Rows r = db.query(QStringLiteral("select 审核标志,完成标志,日期 from ") +
                                quoteIdentifier(orderKind(customer).id.headerTable) + QStringLiteral(" where 单号=?"),
                            {number});
    // A deleted order reads as "missing", which the delete step checks.
    if (r.isEmpty())
        return QStringLiteral("missing");
    return r.first().value(0).toString() + QLatin1Char('/') + r.first().value(1).toString().trimmed() +
           QLatin1Char('/') + r.first().value(2).toString().trimmed();
}

// Everything an order must leave alone: stock, price history, goods prices, debts.
QString untouched(Database& db)
{
    // All parts are joined into one string, so one QCOMPARE against the earlier snapshot covers
    // stock, customer price rows, G1's 进价, and the row counts of receivables and payables.
    return stockPrint(db, stockTables) + QStringLiteral(" 客户售价:") +
           QString::number(count(db, QStringLiteral("select count(*) from 客户售价"))) + QStringLiteral(" 进价:") +
           Decimal::fromVariant(db.scalar(QStringLiteral("select 进价 from 商品 where 编码='G1'")).value_or(QVariant()))
               .toString() +
           QStringLiteral(" 应收:") + QString::number(count(db, QStringLiteral("select count(*) from 销售应收款表"))) +
           QStringLiteral(" 应付:") + QString::number(count(db, QStringLiteral("select count(*) from 采购应付款表")));
}

// The two sides as rows of a data function.
void sideRows()
{
    // Shared by the data functions whose only column is the side.
    QTest::addColumn<bool>("customer");
    QTest::newRow("customer order") << true;
    QTest::newRow("purchase order") << false;
}

QString lineText(const BillLineInput& l)
{
    // Fields are joined by '|' in a fixed order. An absent price or discount prints "-", so it
    // cannot be mistaken for a zero.
    return QStringList{l.code, l.unit, l.quantity.toString(), l.price ? l.price->toString() : QStringLiteral("-"),
                       l.discount ? l.discount->toString() : QStringLiteral("-"), l.warehouse, l.remark}
        .join(QLatin1Char('|'));
}

} // namespace

// Every slot builds its own Fixture, so no database state passes from one test to the next.
class TestOrderBills final : public QObject
{
    Q_OBJECT

private slots:
    // Saved, audited by hand and un-audited, an order touches its own rows and the log only.
    void orderLifeMovesNothing_data()
    {
        // The header and line columns hold stored() expectations. Their numbers compare as
        // Decimals, so formatting need not match what the table holds.
        QTest::addColumn<bool>("customer");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("auditLog");
        QTest::newRow("customer order")
            << true
            << QStringLiteral("客户编码=C1 交货日期=2026-03-10 摘要=急送 完成标志=未完成 结算标志=未付清 货位=一号仓 "
                              "发票号= 金额合计=48 数量合计=0")
            << QStringLiteral("编码=G1 单位=个 售价=0 数量=24 件数量=2 大单位=件 件售价=24 金额=48 进率=1 "
                              "出货仓库=一号仓 成本价=1.5 客户编码=C1")
            << QStringLiteral("审核销售订单单据,单据号为:");
        // The purchase line pins 完成数量 and 完成金额 exactly as save writes them, and both headers pin
        // 数量合计 at 0 while the line holds 24.
        QTest::newRow("purchase order")
            << false
            << QStringLiteral("供应商=S01 交货日期=2026-03-10 摘要=急单 完成标志=未完成 发票号= 货位= 账户= 本次付款=0 "
                              "金额合计=48 数量合计=0")
            << QStringLiteral("编码=G1 条码= 单位= 进价=2 数量=24 件数量=2 大单位=件 件进价=24 金额=48 进率=1 "
                              "入库仓库=一号仓 新进=0 原进价=0 完成数量=-1 完成金额=-1")
            << QStringLiteral("审核采购订单单据,单据号为:");
    }
    void orderLifeMovesNothing()
    {
        QFETCH(bool, customer);
        QFETCH(QString, header);
        QFETCH(QString, line);
        QFETCH(QString, auditLog);
        Fixture f;
        // Snapshot taken before saving. It is compared after save, audit, un-audit and delete.
        const QString before = untouched(f.db());
        const BillKind& k = orderKind(customer);
        const QString n = saveOrder(f.session(), customer);
        // The number is the prefix plus the save moment in yyyyMMddhhmmss form.
        QCOMPARE(n, k.id.prefix + QStringLiteral("20260302120000"));
        QCOMPARE(stored(f.db(), k.id.headerTable, n, header), header);
        QCOMPARE(stored(f.db(), k.id.lineTable, n, line), line);
        // Saved as unaudited and open, and dated from the save moment.
        QCOMPARE(orderState(f.db(), customer, n), QStringLiteral("0/未完成/2026-03-02"));
        QCOMPARE(untouched(f.db()), before);

        BillService service(f.session(), k);
        // After the audit, 审核标志 is 1, but 完成标志 stays 未完成 and 日期 becomes the audit day.
        QVERIFY(service.Audit(n, {}, auditDay).done());
        QCOMPARE(orderState(f.db(), customer, n), QStringLiteral("1/未完成/") + auditDayText);
        // Exactly one log row carries the audit text followed by the order number.
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 日志 where 操作内容=?"), QVariantList{QString(auditLog + n)}), 1);
        QCOMPARE(untouched(f.db()), before);
        // A second audit finds the order closed.
        QCOMPARE(service.Audit(n, {}, auditDay).refusal, BillRefusalKind::Audited);

        // Un-auditing clears the flag but keeps the audit day as 日期.
        QVERIFY(service.Unaudit(n).done());
        QCOMPARE(orderState(f.db(), customer, n), QStringLiteral("0/未完成/") + auditDayText);
        QCOMPARE(untouched(f.db()), before);

        // Delete removes the header and every line. The count spans the whole line table because
        // the fixture holds only this one order.
        QVERIFY(service.Delete(n).done());
        QCOMPARE(orderState(f.db(), customer, n), QStringLiteral("missing"));
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from ") + quoteIdentifier(k.id.lineTable)), 0);
        QCOMPARE(untouched(f.db()), before);
    }

    // A bill naming the order closes it as complete at its audit and reopens it at its
    // un-audit; the order's lines are taken into the bill as stored, and a closed order
    // cannot be taken again.
    void orderClosedAndReopenedByItsBill_data() { sideRows(); }
    void orderClosedAndReopenedByItsBill()
    {
        QFETCH(bool, customer);
        Fixture f;
        const QString order = saveOrder(f.session(), customer);
        // Taking reads the stored order. On failure, refusal explains why in the test output.
        const OrderForBill taken = takeOrder(f.db(), customer, order);
        QVERIFY2(taken.taken(), qPrintable(taken.refusal));
        HeaderValues h = partner(customer);
        QCOMPARE(taken.partnerCode, h.value(customer ? QStringLiteral("客户编码") : QStringLiteral("供应商")).toString());
        // The order number in 发票号 is what ties the posted bill to the order.
        h.insert(QStringLiteral("发票号"), order);
        const QString bill = postBill(f.session(), billKind(customer), h, taken.lines);
        const QString billLine = customer ? QStringLiteral("大单位=件 件数量=2 件售价=24 金额=48 数量=24")
                                          : QStringLiteral("大单位=件 件数量=2 件进价=24 金额=48 数量=24");
        QCOMPARE(stored(f.db(), billKind(customer).id.lineTable, bill, billLine), billLine);
        // 24 个 leave on a sale (1000 − 24 = 976) and arrive on a receipt (1000 + 24 = 1024).
        QCOMPARE(stockValue(f.db(), QStringLiteral("一号仓"), QStringLiteral("G1"), QStringLiteral("数量")),
                 Decimal(customer ? 976 : 1024));
        // left(6) keeps the flag and the mark, for example "1/已完成/", and drops the date.
        QCOMPARE(orderState(f.db(), customer, order).left(6), QStringLiteral("1/已完成/"));
        QVERIFY(!takeOrder(f.db(), customer, order).taken());

        // Un-auditing the bill, not the order, returns the order to 0/未完成, so it can be taken
        // again.
        QVERIFY(BillService(f.session(), billKind(customer)).Unaudit(bill).done());
        QCOMPARE(orderState(f.db(), customer, order).left(6), QStringLiteral("0/未完成/"));
        QVERIFY(takeOrder(f.db(), customer, order).taken());
    }

    // Un-auditing a completed order in its own window leaves it marked complete (it cannot be
    // taken); closing it by hand marks a customer order '未完成' again and leaves a purchase
    // order's mark; a modification writes '未完成'.
    void completionMarkThroughOwnActions_data()
    {
        QTest::addColumn<bool>("customer");
        QTest::addColumn<QString>("afterHandAudit");
        // The data rows differ by side: a hand audit leaves a customer order 未完成 and a purchase
        // order 已完成.
        QTest::newRow("customer order") << true << QStringLiteral("1/未完成/") + auditDayText;
        QTest::newRow("purchase order") << false << QStringLiteral("1/已完成/") + auditDayText;
    }
    void completionMarkThroughOwnActions()
    {
        QFETCH(bool, customer);
        QFETCH(QString, afterHandAudit);
        Fixture f;
        const QString order = saveOrder(f.session(), customer);
        HeaderValues h = partner(customer);
        h.insert(QStringLiteral("发票号"), order);
        // The bill completes the order. The order's own Unaudit then clears 审核标志 but keeps 已完成, so
        // taking still refuses.
        postBill(f.session(), billKind(customer), h, takeOrder(f.db(), customer, order).lines);
        BillService service(f.session(), orderKind(customer));
        QVERIFY(service.Unaudit(order).done());
        QCOMPARE(orderState(f.db(), customer, order).left(6), QStringLiteral("0/已完成/"));
        QVERIFY(!takeOrder(f.db(), customer, order).taken());

        QVERIFY(service.Audit(order, {}, auditDay).done());
        QCOMPARE(orderState(f.db(), customer, order), afterHandAudit);
        QVERIFY(service.Unaudit(order).done());

        // Saving under an existing number modifies the order. Its moment, one day after noon,
        // becomes 日期, and the mark returns to 未完成, so the single new line can be taken.
        BillDraft d;
        d.number = order;
        d.header = partner(customer);
        d.lines = {line(QStringLiteral("件"), 3, QStringLiteral("24"))};
        d.moment = noon.addDays(1);
        QVERIFY(service.Save(d).done());
        QCOMPARE(orderState(f.db(), customer, order), QStringLiteral("0/未完成/2026-03-03"));
        QCOMPARE(takeOrder(f.db(), customer, order).lines.size(), 1);
    }

    // What a bill takes is the order's stored lines in their order (unit, quantity, price,
    // discount, warehouse, remark), not what the goods cost now.
    void takingUsesTheStoredLines_data()
    {
        QTest::addColumn<bool>("customer");
        QTest::addColumn<QStringList>("expected");
        // The purchase row expects an empty remark on the first line, while the customer row keeps
        // "加急".
        QTest::newRow("customer order") << true
                                        << QStringList{QStringLiteral("G1|件|2|24|0.9|一号仓|加急"),
                                                       QStringLiteral("G1|个|5|2.5|1|一号仓|")};
        QTest::newRow("purchase order") << false
                                        << QStringList{QStringLiteral("G1|件|2|24|0.9|一号仓|"),
                                                       QStringLiteral("G1|个|5|2.5|1|一号仓|")};
    }
    void takingUsesTheStoredLines()
    {
        QFETCH(bool, customer);
        QFETCH(QStringList, expected);
        Fixture f;
        // The first line is 2 件 at 24 with discount 0.9 and a remark. The second is 5 个 at 2.5
        // with the default discount.
        BillLineInput first = line(QStringLiteral("件"), 2, QStringLiteral("24"), QStringLiteral("0.9"));
        first.remark = QStringLiteral("加急");
        const QString order = saveOrder(f.session(), customer, {first, line(QStringLiteral("个"), 5, QStringLiteral("2.5"))});
        // Every goods price becomes 9 after saving. The taken lines must still show 24 and 2.5,
        // which proves they come from the order's rows.
        f.db().exec(QStringLiteral("update 商品 set 进价=9, 批价=9, 售价=9"));
        const OrderForBill taken = takeOrder(f.db(), customer, order);
        QVERIFY2(taken.taken(), qPrintable(taken.refusal));
        QStringList lines;
        for (const BillLineInput& l : taken.lines)
            lines << lineText(l);
        QCOMPARE(lines, expected);
        QCOMPARE(taken.partnerName, customer ? QStringLiteral("甲商店") : QStringLiteral("宏达商行"));
    }

    // An order that cannot be taken says why and gives no lines.
    void takingRefused_data()
    {
        QTest::addColumn<bool>("customer");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("text");
        // Each situation runs for both sides, with rows named "side, situation".
        for (const bool customer : {true, false}) {
            const char* side = customer ? "customer" : "purchase";
            const auto row = [&](const char* situation, const char* text) {
                QTest::addRow("%s, %s", side, situation)
                    << customer << QString::fromUtf8(situation) << QString::fromUtf8(text);
            };
            row("no number", "请先输入订单号!");
            // Unknown and deleted orders share this text. The test only checks that the refusal
            // contains it, so anything after the bracket passes.
            row("unknown", "没有此订单[");
            row("deleted", "没有此订单[");
            row("closed by hand", "已经审核或已经完成");
            row("marked complete", "已经审核或已经完成");
            row("no goods", "没有商品");
        }
    }
    void takingRefused()
    {
        QFETCH(bool, customer);
        QFETCH(QString, situation);
        QFETCH(QString, text);
        Fixture f;
        const BillKind& k = orderKind(customer);
        QString n = saveOrder(f.session(), customer);
        BillService service(f.session(), k);
        // A number made only of spaces must be refused as "no number".
        if (situation == QStringLiteral("no number"))
            n = QStringLiteral("  ");
        else if (situation == QStringLiteral("unknown"))
            n = k.id.prefix + QStringLiteral("19990101000000");
        else if (situation == QStringLiteral("deleted"))
            QVERIFY(service.Delete(n).done());
        else if (situation == QStringLiteral("closed by hand"))
            QVERIFY(service.Audit(n, {}, auditDay).done());
        else if (situation == QStringLiteral("marked complete"))
            f.db().exec(QStringLiteral("update ") + quoteIdentifier(k.id.headerTable) +
                            QStringLiteral(" set 完成标志='已完成' where 单号=?"),
                        {n});
        else if (situation == QStringLiteral("no goods"))
            f.db().exec(QStringLiteral("update ") + quoteIdentifier(k.id.lineTable) +
                            QStringLiteral(" set 编码='0' where 单号=?"),
                        {n});
        // Whatever the situation, the result is not taken, contains the text and carries no lines.
        const OrderForBill taken = takeOrder(f.db(), customer, n);
        QVERIFY(!taken.taken());
        QVERIFY2(taken.refusal.contains(text), qPrintable(taken.refusal));
        QVERIFY(taken.lines.isEmpty());
    }

    // The order prints from its own template with its partner, lines and total.
    void printsTheStoredOrder_data()
    {
        QTest::addColumn<bool>("customer");
        QTest::addColumn<QStringList>("wanted");
        QTest::newRow("customer order") << true
                                        << QStringList{QStringLiteral("甲商店"), QStringLiteral("123"), QStringLiteral("可乐"),
                                                       QStringLiteral("肆拾捌圆"), QStringLiteral("系统管理员")};
        QTest::newRow("purchase order") << false
                                        << QStringList{QStringLiteral("宏达商行"), QStringLiteral("456"), QStringLiteral("可乐"),
                                                       QStringLiteral("肆拾捌圆"), QStringLiteral("系统管理员")};
    }
    void printsTheStoredOrder()
    {
        QFETCH(bool, customer);
        QFETCH(QStringList, wanted);
        Fixture f;
        const BillKind& k = orderKind(customer);
        // The kind's template file is copied into the test folder before PreparePrint needs it.
        QVERIFY(installTemplate(f.tdb.folder(), k.print.templateFile));
        // This report parameters row gives the company title that the page must show.
        f.db().exec(QStringLiteral("insert into 报表参数(公司名) values('铭泽商贸')"));
        const QString n = saveOrder(f.session(), customer);
        BillEngine e(f.session(), k);
        e.open();
        Report report;
        QVERIFY(e.PreparePrint(report, n));
        QCOMPARE(report.title(), k.print.title);
        // One data-set row for the order's single line.
        QCOMPARE(report.dataSet().rowCount(), 1);
        const QList<ReportPage> pages = report.layout();
        QCOMPARE(pages.size(), 1);
        // All page texts are joined, so each wanted item is a substring check.
        const QString text = pages.first().texts().join(QLatin1Char('|'));
        // The company title and the order number must also appear on the page.
        wanted << QStringLiteral("铭泽商贸") << n;
        for (const QString& want : wanted)
            QVERIFY2(text.contains(want), qPrintable(want + QStringLiteral(" in ") + text));
    }
};

MZT_TEST_MAIN(TestOrderBills)
#include "tst_orderbills.moc"
