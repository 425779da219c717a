/*
 * Checks period reports and the order-against-delivery report on a small database with two
 * warehouses, two goods, two customers and one supplier. Bills are posted through the test kit.
 * Then RunPeriodReport or RunOrderReport runs with a filter, and print turns the rows into
 * '|'-joined strings of chosen columns, with numbers normalised through Decimal. Period report
 * kinds are found by window class, and the order report kind by its index.
 */
#include "billservice.h"
#include "billtestkit.h"
#include "otherbills.h"
#include "periodreports.h"
#include "purchasebills.h"
#include "salesbills.h"
#include "testdb.h"

#include <QTest>

using namespace mzt;
using namespace mzt::test;

namespace {

// w2's name begins with w1's text, so the one-warehouse filter must still leave out w2 rows.
const QString w1 = QStringLiteral("一号仓");
const QString w2 = QStringLiteral("一号仓B");

// The warehouse defaults to w1.
BillLineInput line(const QString& code, const QString& unit, int quantity, const QString& price, const QString& warehouse = w1)
{
    return serviceLine(code, unit, quantity, price, warehouse);
}

const HeaderValues jia{{QStringLiteral("客户编码"), QStringLiteral("C1")}, {QStringLiteral("客户名称"), QStringLiteral("甲商店")}};
const HeaderValues yi{{QStringLiteral("客户编码"), QStringLiteral("C2")}, {QStringLiteral("客户名称"), QStringLiteral("乙超市")}};
const HeaderValues supplier{{QStringLiteral("供应商"), QStringLiteral("S01")}, {QStringLiteral("公司名"), QStringLiteral("宏达商行")}};

void fill(Session& s)
{
    Database& db = s.db;
    addWarehouse(db, w1);
    addWarehouse(db, w2); // a name that begins with the other's
    addGoods(db, colaGoods());
    addGoods(db, biscuitGoods());
    setStock(db, {w1, w2, QStringLiteral("库存"), QStringLiteral("库存2")}, 1000, 1000);
    db.exec(QStringLiteral("insert into 客户(编码,公司名,性质) values('C1','甲商店','批价'),('C2','乙超市','批价')"));
    db.exec(QStringLiteral("insert into 供应商(编码,公司名) values('S01','宏达商行')"));
}

// A cell that parses as a Decimal after trimming prints in Decimal form, so 3.00 and 3 agree.
// Other cells print trimmed text, and NULL prints empty.
QStringList print(const Rows& rows, const QStringList& columns)
{
    QStringList out;
    for (const Row& r : rows) {
        QStringList cells;
        for (const QString& c : columns) {
            const QVariant v = r.value(c);
            const auto d = v.isNull() ? std::nullopt : Decimal::parse(v.toString().trimmed());
            cells << (d ? d->toString() : v.toString().trimmed());
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// qFatal stops the run when no kind matches, so a kind is always returned.
const PeriodReportKind& kind(const char* windowClass)
{
    for (const PeriodReportKind& k : PeriodReportKinds())
        if (k.windowClass == QLatin1String(windowClass))
            return k;
    qFatal("no kind");
}

} // namespace

class TestPeriodReports final : public QObject
{
    Q_OBJECT

private slots:
    void periodReports()
    {
        TestSession t;
        fill(t.session());
        const QString a = postBill(t.session(), salesOutboundKind(), jia,
                               {line(QStringLiteral("G1"), QStringLiteral("个"), 10, QStringLiteral("3")),
                                line(QStringLiteral("G1"), QStringLiteral("个"), 2, QStringLiteral("3")),
                                line(QStringLiteral("G2"), QStringLiteral("包"), 5, QStringLiteral("1"), w2)});
        postBill(t.session(), salesOutboundKind(), yi, {line(QStringLiteral("G1"), QStringLiteral("个"), 4, QStringLiteral("3.5"))});
        // The final false makes this 100-个 sale absent from every expected row: 乙超市 shows only its
        // 4.
        postBill(t.session(), salesOutboundKind(), yi, {line(QStringLiteral("G1"), QStringLiteral("个"), 100, QStringLiteral("3"))}, false);
        postBill(t.session(), otherIssueKind(), {}, {line(QStringLiteral("G2"), QStringLiteral("包"), 3, QStringLiteral("1"))});
        postBill(t.session(), goodsReceiptKind(), supplier, {line(QStringLiteral("G1"), QStringLiteral("件"), 2, QStringLiteral("24"))});
        const QDate today = QDate::currentDate();
        const PeriodReportKind& sales = kind("Tfrm_report_sellmx");

        // A window ending today covers the bills posted during the test. The filter has detail on
        // and sorts by 品名.
        PeriodReportFilter f{today.addDays(-30), today, {}, {}, {}, true, QStringLiteral("品名")};
        // Detail: one row per bill, goods and price; the two lines of 10 and 2 at 3.00 make one.
        QCOMPARE(print(RunPeriodReport(t.db(), sales, f), {"单号", "客户名称", "编码", "数量", "售价", "金额", "出货仓库"}).size(), 3);
        f.detail = false;
        // Summary rows: 10 + 2 = 12 at 3 gives 36, 5 包 of G2 at 1 gives 5, and 4 at 3.5 gives 14.
        QCOMPARE(print(RunPeriodReport(t.db(), sales, f), {"客户名称", "编码", "售价", "数量", "金额"}),
                 (QStringList{"乙超市|G1|3.5|4|14", "甲商店|G1|3|12|36", "甲商店|G2|1|5|5"}));
        // One warehouse is that warehouse only; a customer by part of its name.
        f.warehouse = w1;
        f.partner = QStringLiteral("甲");
        // Only 甲商店's G1 remains, because its G2 line was issued from w2.
        QCOMPARE(print(RunPeriodReport(t.db(), sales, f), {"客户名称", "编码", "数量"}), QStringList{"甲商店|G1|12"});
        f.warehouse.clear();
        f.partner.clear();
        f.detail = true;
        // Sorting by number puts the first sale posted, a, at the top.
        f.sort = sales.numberSortCaption;
        QCOMPARE(RunPeriodReport(t.db(), sales, f).first().value(QStringLiteral("单号")).toString(), a);

        // The other issue's lines keep the price they were entered with; the receipt its 进价.
        PeriodReportFilter g{today.addDays(-30), today, {}, {}, {}, false, QStringLiteral("品名")};
        // 3 包 at 1 gives 3.
        QCOMPARE(print(RunPeriodReport(t.db(), kind("Tfrm_report_other_sell"), g), {"编码", "数量", "金额"}), QStringList{"G2|3|3"});
        // 2 件 at 24 reports as 24 个 worth 48, in the smallest unit.
        QCOMPARE(print(RunPeriodReport(t.db(), kind("Tfrm_report_cgjh"), g), {"公司名", "编码", "数量", "金额"}),
                 QStringList{"宏达商行|G1|24|48"});
        // A period with no bills.
        g.from = g.to = QDate(2020, 1, 1);
        QVERIFY(RunPeriodReport(t.db(), sales, g).isEmpty());
    }

    // Ordered against delivered: only the audited bills made from the order count.
    void orderReport()
    {
        TestSession t;
        fill(t.session());
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // The audited order is inserted straight into the tables. Its number carries the site text
        // that f.site filters on, and it holds 24 G1 worth 72 and 10 G2 worth 10.
        t.db().exec(QStringLiteral("insert into 客户订单主(单号,客户编码,客户名称,审核标志,日期,时间) values('XD1(总店)','C1','甲商店',1,?,'09:00:00')"),
                    {today});
        t.db().exec(QStringLiteral("insert into 客户订单子(序号,单号,编码,品名,数量,金额) values(1,'XD1(总店)','G1','可乐',24,72),"
                                   "(2,'XD1(总店)','G2','饼干',10,10)"));
        HeaderValues fromOrder = jia;
        fromOrder.insert(QStringLiteral("发票号"), QStringLiteral("XD1(总店)"));
        // 12 个 delivered against the order through 发票号. The later sale of 5 has no 发票号, so it does
        // not count.
        postBill(t.session(), salesOutboundKind(), fromOrder, {line(QStringLiteral("G1"), QStringLiteral("个"), 12, QStringLiteral("3"))});
        postBill(t.session(), salesOutboundKind(), jia, {line(QStringLiteral("G1"), QStringLiteral("个"), 5, QStringLiteral("3"))});
        const OrderReportKind& k = OrderReportKinds().at(1);
        OrderReportFilter f{QDate::currentDate().addDays(-30), QDate::currentDate(), {}, {}, {}, false};
        const QStringList columns{"编码", "数量合计", "金额合计", "完成数量", "完成金额", "数量合计1"};
        // G1: the 24 ordered show as 2件 worth 72, and the 12 delivered as 1件 worth 36 (12 × 3). G2
        // has nothing delivered.
        QCOMPARE(print(RunOrderReport(t.db(), k, f), columns), (QStringList{"G1|2件|72|1件|36|2", "G2|1盒|10|0|0|0.25"}));
        // A site that the order's number does not carry filters every row out.
        f.site = QStringLiteral("分店");
        QVERIFY(RunOrderReport(t.db(), k, f).isEmpty());
        f.site = QStringLiteral("总店");
        f.detail = true;
        QCOMPARE(print(RunOrderReport(t.db(), k, f), {"日期", "编码", "完成数量"}),
                 (QStringList{today + QStringLiteral("|G1|1件"), today + QStringLiteral("|G2|0")}));
    }
};

MZT_TEST_MAIN(TestPeriodReports)
#include "tst_periodreports.moc"
