#include "datagrid.h"
#include "kcbj_frm.h"
#include "queryscreen.h"
#include "stockalarm.h"
#include "stocktables.h"
#include "testdb.h"

#include <QComboBox>
#include <QTest>

using namespace mzt;
using namespace mzt::test;

namespace {

// More goods above their limits than one screen holds.
constexpr int goodsCount = int(DataGridModel::firstRows) + 50;

void fill(Database& db)
{
    TransactionGuard tx(db);
    for (int i = 0; i < goodsCount; ++i) {
        const QString code = QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0'));
        db.exec(QStringLiteral("insert into 商品(编码,条码,品名,单位,大包装,小包装,上限,下限,淘汰否) values(?,?,?,'个*12','件',12,1,0,'否')"),
                {code, code, QStringLiteral("商品%1").arg(goodsCount - i)});
        StockTables::AddGoodsRows(db, code);
        db.exec(QStringLiteral("update 库存 set 数量=? where 编码=?"), {20 + i, code});
    }
    tx.commit();
}

QStringList codes(const DataGrid& grid)
{
    QStringList out;
    for (int r = 0; r < grid.rowCount(); ++r)
        out << grid.rowValue(r, QStringLiteral("编码")).toString();
    return out;
}

QStringList codes(const Rows& rows)
{
    QStringList out;
    for (const Row& r : rows)
        out << r.value(QStringLiteral("编码")).toString();
    return out;
}

} // namespace

class TestStockAlarmScreen final : public QObject
{
    Q_OBJECT

private slots:
    // The first screen shows at once and is the head of the list; the whole list follows when
    // the program is idle (or when asked for), with the row the user moved to still current;
    // a sorted grid reads the whole list at once.
    void firstScreenThenTheWholeList()
    {
        TestSession t;
        fill(t.db());
        const QStringList all = codes(StockAlarm(t.db(), {}));
        QCOMPARE(all.size(), goodsCount);

        QueryScreen screen(t.session(), StockAlarmScreen());
        QTRY_COMPARE(screen.grid()->rowCount(), goodsCount); // the run at opening, to its end
        QVERIFY(screen.runQuery());
        QVERIFY(screen.isLoading());
        QCOMPARE(codes(*screen.grid()), all.mid(0, DataGridModel::firstRows));
        screen.grid()->setCurrentRow(7);
        QTRY_VERIFY(!screen.isLoading());
        QCOMPARE(codes(*screen.grid()), all);
        QCOMPARE(codes(screen.rows()), all);
        QCOMPARE(screen.grid()->currentRow(), 7);

        // A filter changed before the rest came: the new list replaces the old one.
        screen.runQuery();
        QVERIFY(screen.isLoading());
        screen.choiceBox(QStringLiteral("filter"))->setCurrentText(QStringLiteral("显示低于库存下限"));
        QVERIFY(screen.runQuery());
        QVERIFY(screen.finishLoading());
        QVERIFY(!screen.isLoading());
        QCOMPARE(screen.grid()->rowCount(), 0);

        screen.choiceBox(QStringLiteral("filter"))->setCurrentText(QStringLiteral("显示全部"));
        screen.grid()->sortByColumn(screen.grid()->columnIndex(QStringLiteral("编码")), Qt::DescendingOrder);
        QVERIFY(screen.runQuery());
        QVERIFY(!screen.isLoading());
        QCOMPARE(screen.grid()->rowCount(), goodsCount);
        QCOMPARE(screen.grid()->rowValue(0, QStringLiteral("编码")).toString(), QStringLiteral("G%1").arg(goodsCount - 1, 4, 10, QLatin1Char('0')));
    }
};

MZT_TEST_MAIN(TestStockAlarmScreen)
#include "tstui_stockalarm.moc"
