#include "billengine.h"
#include "billservice.h"
#include "billtestkit.h"
#include "otherbills.h"
#include "report.h"
#include "stocktake.h"
#include "testdb.h"

#include <QTest>

using namespace mzt;
using namespace mzt::test;

namespace {

const QString a = QStringLiteral("一号仓");
const QString b = QStringLiteral("二号仓");
const QDate auditDay(2026, 3, 5);

// G1 可乐 (个, 12 to a 件, 进价 1.50) with 24 个 in 一号仓 and 10 in 二号仓, the totals their sum;
// 库存2 holds a figure of its own so that a change to it shows.
struct Fixture : BillFixture
{
    Fixture()
    {
        addWarehouse(db(), a);
        addWarehouse(db(), b);
        addGoods(db(), colaGoods());
        setStock(db(), {a}, 24, 36);
        setStock(db(), {b}, 10, 15);
        setStock(db(), {QStringLiteral("库存")}, 34, 51);
        setStock(db(), {QStringLiteral("库存2")}, 99, 99);
    }
    Decimal stock(const QString& table, const char* column = "数量")
    {
        return stockValue(db(), table, QStringLiteral("G1"), QString::fromUtf8(column));
    }
    // 库存 is the sum over the warehouses, in quantity and amount; the copy 库存2 is not counted.
    void verifyTotals(int copy = 99)
    {
        QCOMPARE(stock(QStringLiteral("库存")), stock(a) + stock(b));
        QCOMPARE(stock(QStringLiteral("库存"), "金额"), stock(a, "金额") + stock(b, "金额"));
        QCOMPARE(stock(QStringLiteral("库存2")), Decimal(copy));
    }
};

BillLineInput counted(const QString& unit, int quantity)
{
    BillLineInput l;
    l.code = QStringLiteral("G1");
    l.unit = unit;
    l.quantity = Decimal(quantity);
    return l;
}

BillDraft draft(const QList<BillLineInput>& lines, const QString& warehouse = a)
{
    BillDraft d;
    d.header.insert(QStringLiteral("货位"), warehouse);
    d.lines = lines;
    d.moment = QDateTime(QDate(2026, 3, 2), QTime(9, 30, 0));
    return d;
}

QString lineText(Database& db, const QString& number, const char* column)
{
    return db.scalar(QStringLiteral("select ") + QString::fromUtf8(column) +
                         QStringLiteral(" from 盘点子 where 单号=? order by 序号"),
                     {number})
        .value_or(QVariant())
        .toString();
}

} // namespace

class TestStockTake final : public QObject
{
    Q_OBJECT

private slots:
    // The gain or loss at save, the warehouse at the count after the audit (at 1.50 a 个), the
    // totals by the difference, and everything as before after the un-audit.
    void countReplacesTheBook_data()
    {
        QTest::addColumn<QList<BillLineInput>>("lines");
        QTest::addColumn<QString>("gainLoss");
        QTest::addColumn<int>("after");
        QTest::newRow("30 against 24") << QList<BillLineInput>{counted(QStringLiteral("个"), 30)} << "6个" << 30;
        QTest::newRow("two lines of 10 and 5")
            << QList<BillLineInput>{counted(QStringLiteral("个"), 10), counted(QStringLiteral("个"), 5)} << "-9个"
            << 15;
        QTest::newRow("1 件 and 3 个") << QList<BillLineInput>{counted(QStringLiteral("件"), 1),
                                                            counted(QStringLiteral("个"), 3)}
                                    << "-9个" << 15;
        QTest::newRow("counted nothing") << QList<BillLineInput>{counted(QStringLiteral("个"), 0)} << "-24个" << 0;
    }
    void countReplacesTheBook()
    {
        QFETCH(QList<BillLineInput>, lines);
        QFETCH(QString, gainLoss);
        QFETCH(int, after);
        Fixture f;
        BillService service(f.session(), stockTakeKind());
        const BillResult saved = service.Save(draft(lines));
        QVERIFY2(saved.done(), qPrintable(saved.text));
        QCOMPARE(lineText(f.db(), saved.number, "帐面数量"), QStringLiteral("24个"));
        QCOMPARE(lineText(f.db(), saved.number, "备注"), gainLoss);
        QCOMPARE(f.stock(a), Decimal(24)); // saving moves nothing

        const BillResult audited = service.Audit(saved.number, {}, auditDay);
        QVERIFY2(audited.done(), qPrintable(audited.text));
        QCOMPARE(f.stock(a), Decimal(after));
        QCOMPARE(f.stock(a, "金额"), Decimal(after) * Decimal::fromText(QStringLiteral("1.5")));
        QCOMPARE(f.stock(b), Decimal(10));
        f.verifyTotals();

        const BillResult undone = service.Unaudit(saved.number);
        QVERIFY2(undone.done(), qPrintable(undone.text));
        QCOMPARE(f.stock(a), Decimal(24));
        QCOMPARE(f.stock(a, "金额"), Decimal(36));
        QCOMPARE(f.stock(QStringLiteral("库存")), Decimal(34));
        QCOMPARE(f.stock(QStringLiteral("库存"), "金额"), Decimal(51));
        f.verifyTotals();
    }

    // A sale made at another workstation between typing the count and auditing it is not lost:
    // the audit replaces the book figure of that moment, records it in the bill, and the
    // un-audit leaves the warehouse as the sale left it.
    void bookFiguresAreReadAtAudit()
    {
        Fixture f;
        BillService service(f.session(), stockTakeKind());
        const BillResult saved = service.Save(draft({counted(QStringLiteral("个"), 30)}));
        QVERIFY(saved.done());
        {
            auto second = f.tdb.secondConnection();
            Workstation ws(*second, f.tdb.folder());
            postBill(*ws.session, otherIssueKind(), {},
                     {serviceLine(QStringLiteral("G1"), QStringLiteral("个"), 4, QStringLiteral("3"), a)});
        }
        QCOMPARE(f.stock(a), Decimal(20));
        QVERIFY(service.Audit(saved.number).done());
        QCOMPARE(f.stock(a), Decimal(30));
        QCOMPARE(lineText(f.db(), saved.number, "帐面数量"), QStringLiteral("20个"));
        QCOMPARE(lineText(f.db(), saved.number, "备注"), QStringLiteral("10个"));
        f.verifyTotals(95); // the sale moved the copy, the count did not

        // Goods received meanwhile stay received after the un-audit.
        postBill(f.session(), otherReceiptKind(), {},
                 {serviceLine(QStringLiteral("G1"), QStringLiteral("个"), 5, QStringLiteral("1.5"), a)});
        QCOMPARE(f.stock(a), Decimal(35));
        QVERIFY(service.Unaudit(saved.number).done());
        QCOMPARE(f.stock(a), Decimal(25));
        f.verifyTotals(100);
    }

    // A bill with no valid line is kept with totals 0 and one line holding its number, and
    // cannot be audited; the dates: 审核日期 and 审核时间 as saved, the audit sets 审核日期 alone.
    void emptyBillAndDates()
    {
        Fixture f;
        BillService service(f.session(), stockTakeKind());
        BillLineInput unknown = counted(QStringLiteral("个"), 3);
        unknown.code = QStringLiteral("NOPE");
        unknown.unit.clear();
        const BillResult empty = service.Save(draft({unknown}));
        QVERIFY2(empty.done() && empty.stored, qPrintable(empty.text));
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 盘点子 where 单号=? and 编码 is null"),
                       {empty.number}),
                 1);
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 盘点主 where 单号=? and 盘点数量=0 and 盘点金额=0"),
                       {empty.number}),
                 1);
        const BillResult refused = service.Audit(empty.number);
        QCOMPARE(refused.refusal, BillRefusalKind::NoLines);
        QCOMPARE(refused.text, QStringLiteral("没有记录可审核!"));

        const BillResult saved = service.Save(draft({counted(QStringLiteral("件"), 2)}));
        QVERIFY(saved.done());
        const Rows before = f.db().query(QStringLiteral("select 审核日期,审核时间,盘点日期,盘点时间,盘点金额 from 盘点主 "
                                                        "where 单号=?"),
                                         {saved.number});
        QCOMPARE(before.first().value(0).toString(), QStringLiteral("2026-03-02"));
        QCOMPARE(before.first().value(1).toString(), QStringLiteral("09:30:00"));
        QCOMPARE(Decimal::fromVariant(before.first().value(4)), Decimal(36));
        QVERIFY(service.Audit(saved.number, {}, auditDay).done());
        const Rows after = f.db().query(QStringLiteral("select 审核日期,审核时间,盘点日期 from 盘点主 where 单号=?"),
                                        {saved.number});
        QCOMPARE(after.first().value(0).toString(), QStringLiteral("2026-03-05"));
        QCOMPARE(after.first().value(1).toString(), QStringLiteral("09:30:00"));
        QCOMPARE(after.first().value(2).toString(), QStringLiteral("2026-03-02"));
        // Audited once only.
        QCOMPARE(service.Audit(saved.number).refusal, BillRefusalKind::Audited);
        QCOMPARE(f.stock(a), Decimal(24));
    }

    void refusedWithoutAWarehouse_data()
    {
        QTest::addColumn<QString>("warehouse");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QString() << "请选择货位";
        QTest::newRow("unknown") << "三号仓" << "此货位不存在!";
    }
    void refusedWithoutAWarehouse()
    {
        QFETCH(QString, warehouse);
        QFETCH(QString, text);
        Fixture f;
        const BillResult r = BillService(f.session(), stockTakeKind()).Save(draft({counted(QStringLiteral("个"), 3)}, warehouse));
        QCOMPARE(r.outcome, BillOutcome::Refused);
        QCOMPARE(r.text, text);
        QCOMPARE(f.db().countRows(QStringLiteral("盘点主")), 0);
    }

    // The printed stock-take: the warehouse, the counted and book figures and the gain or loss.
    void prints()
    {
        Fixture f;
        QVERIFY(installTemplate(f.tdb.folder(), stockTakeKind().print.templateFile));
        const BillResult saved = BillService(f.session(), stockTakeKind()).Save(draft({counted(QStringLiteral("个"), 30)}));
        QVERIFY(saved.done());
        BillEngine e(f.session(), stockTakeKind());
        e.open();
        Report report;
        QVERIFY(e.PreparePrint(report, saved.number));
        QCOMPARE(report.title(), QStringLiteral("库存盘点信息报表"));
        QCOMPARE(report.dataSet().rowCount(), 1);
        const QString text = report.layout().first().texts().join(QLatin1Char('|'));
        for (const QString& part : {saved.number, a, QStringLiteral("可乐"), QStringLiteral("24个"), QStringLiteral("6个")})
            QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral(" not in ") + text));
    }

    // A warehouse removed after the save: the audit is refused and moves nothing.
    void warehouseGoneAtAudit()
    {
        Fixture f;
        BillService service(f.session(), stockTakeKind());
        const BillResult saved = service.Save(draft({counted(QStringLiteral("个"), 3)}));
        QVERIFY(saved.done());
        f.db().exec(QStringLiteral("drop table ") + quoteIdentifier(a));
        const BillResult r = service.Audit(saved.number);
        QCOMPARE(r.outcome, BillOutcome::Refused);
        QVERIFY2(r.text.contains(a), qPrintable(r.text));
        QCOMPARE(auditFlag(f.db(), stockTakeKind(), saved.number), 0);
        QCOMPARE(f.stock(QStringLiteral("库存")), Decimal(34));
    }
};

MZT_TEST_MAIN(TestStockTake)
#include "tst_stocktake.moc"
