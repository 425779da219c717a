/*
 * Tests the stock-transfer bill through BillService, on the goods G1 set up by colaGoods. A saved
 * draft that moves G1 between 一号仓 and 二号仓 is audited and then un-audited, and each warehouse and
 * the 库存 total are checked by quantity and by amount. Each bad line must make Save refuse with a
 * fixed text and store no header. The helpers move and stock build transfer lines and read stock
 * figures for G1 only.
 */
#include "billservice.h"
#include "billtestkit.h"
#include "testdb.h"
#include "transferbills.h"

#include <QTest>

using namespace mzt;
using namespace mzt::test;

namespace {

const QString a = QStringLiteral("一号仓");
const QString b = QStringLiteral("二号仓");

// Builds one G1 transfer line with the source warehouse in warehouse and the destination in
// targetWarehouse.
BillLineInput move(const QString& unit, int quantity, const QString& from, const QString& to)
{
    BillLineInput l;
    l.code = QStringLiteral("G1");
    l.unit = unit;
    l.quantity = Decimal(quantity);
    l.warehouse = from;
    l.targetWarehouse = to;
    return l;
}

Decimal stock(Database& db, const QString& table, const char* column = "数量")
{
    return stockValue(db, table, QStringLiteral("G1"), QString::fromUtf8(column));
}

} // namespace

class TestTransfer final : public QObject
{
    Q_OBJECT

private slots:
    // Two 件 (24 个) from one warehouse to the other at 进价 1.50: the warehouses move, the totals not.
    void auditAndUnaudit()
    {
        TestSession t;
        Database& db = t.db();
        addWarehouse(db, a);
        addWarehouse(db, b);
        addGoods(db, colaGoods());
        // The totals are set to 200/300 on their own rather than as the sum of the warehouses, so
        // an unchanged total after the audit shows the transfer never touched them.
        setStock(db, {a, b}, 100, 150);
        setStock(db, {QStringLiteral("库存"), QStringLiteral("库存2")}, 200, 300);
        BillService service(t.session(), stockTransferKind());
        BillDraft d;
        d.lines = {move(QStringLiteral("件"), 2, a, b)};
        const BillResult saved = service.Save(d);
        QVERIFY2(saved.done(), qPrintable(saved.text));
        // The line is stored in 个: 2 件 at 12 个 a 件 gives 24.
        QCOMPARE(Decimal::fromVariant(db.scalar(QStringLiteral("select 数量 from 库存调拨子 where 单号=?"), {saved.number}).value_or(QVariant())),
                 Decimal(24));
        QVERIFY(service.Audit(saved.number).done());
        // 24 个 at 1.50 moves 36 in amount: 100-24=76 and 150-36=114 in the source, 100+24=124 and
        // 150+36=186 in the destination.
        QCOMPARE(stock(db, a), Decimal(76));
        QCOMPARE(stock(db, b), Decimal(124));
        QCOMPARE(stock(db, a, "金额"), Decimal(114));
        QCOMPARE(stock(db, b, "金额"), Decimal(186));
        // The totals stay at 200 and 300, because a transfer only moves stock between warehouses.
        QCOMPARE(stock(db, QStringLiteral("库存")), Decimal(200));
        QCOMPARE(stock(db, QStringLiteral("库存"), "金额"), Decimal(300));
        QVERIFY(service.Unaudit(saved.number).done());
        // The un-audit puts back the full 24 个 and 36 on each side.
        QCOMPARE(stock(db, a), Decimal(100));
        QCOMPARE(stock(db, b), Decimal(100));
        QCOMPARE(stock(db, a, "金额"), Decimal(150));
        QCOMPARE(stock(db, QStringLiteral("库存")), Decimal(200));
    }

    // A line must go from one known warehouse into another one.
    void badLinesAreRefused_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("text");
        // An empty destination and the destination "0" are refused with the same text.
        QTest::newRow("no destination") << a << "" << "第1行没有选择调入仓库,请先选择仓库!";
        QTest::newRow("destination 0") << a << "0" << "第1行没有选择调入仓库,请先选择仓库!";
        QTest::newRow("unknown destination") << a << "三号仓" << "第1行的调入仓库[三号仓]不存在,请重新选择!";
        QTest::newRow("the same warehouse") << a << a << "第1行的调入仓库不能等于调出仓库,请重新选择!";
        // Two lines of 60 and 50 each fit into the 100 个 held, but together they need 110, so the
        // check must add up the lines for the same source.
        QTest::newRow("more than the source holds, two lines together")
            << a << b << "警告:[一号仓]的商品[G1 可乐]库存已经不够你现在要出货的数量了,现在库存为：100个";
    }
    void badLinesAreRefused()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, text);
        TestSession t;
        Database& db = t.db();
        addWarehouse(db, a);
        addWarehouse(db, b);
        addGoods(db, colaGoods());
        setStock(db, {a, b, QStringLiteral("库存"), QStringLiteral("库存2")}, 100, 150);
        BillService service(t.session(), stockTransferKind());
        BillDraft d;
        d.lines = {move(QStringLiteral("个"), 5, from, to)};
        // Only the shortage row swaps the single 5-个 line for the two lines that together exceed
        // the stock.
        if (text.startsWith(QStringLiteral("警告")))
            d.lines = {move(QStringLiteral("个"), 60, from, to), move(QStringLiteral("个"), 50, from, to)};
        const BillResult r = service.Save(d);
        QVERIFY(!r.done());
        QCOMPARE(r.text, text);
        // A refused save leaves no header row behind.
        QCOMPARE(db.countRows(QStringLiteral("库存调拨主")), 0);
    }
};

MZT_TEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
