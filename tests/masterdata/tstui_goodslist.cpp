/*
 * Checks that each streamed goods query of GoodsList gives the same field names and the same codes
 * in the same order as its whole-list twin, and that the Tfrm_spzl grid shows a first batch of
 * rows and then all of them while a title sort, the list by name, the query boxes and a delete act
 * on it. Every test builds its own TestSession and seeds it with fillGoods, so the counts and
 * codes checked below follow from goodsCount.
 */
#include "datagrid.h"
#include "goods.h"
#include "spzl_frm.h"
#include "testdb.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

using namespace mzt;

namespace {

// The window test expects the grid to be still loading after its first batch, so this must exceed
// DataGridModel::firstRows.
constexpr int goodsCount = 450;

// Goods B01…, B02… in two categories, each with its 库存 row; names run backwards to the codes.
void fillGoods(Database& db)
{
    // All 900 inserts run in one transaction, committed only at the end.
    TransactionGuard tx(db);
    Statement goods(db, QStringLiteral("insert into 商品 (编码, 条码, 品名, 单位, 进价, 售价, 淘汰否) "
                                       "values (?, ?, ?, '件', ?, ?, '否')"));
    Statement stock(db, QStringLiteral("insert into 库存 (货位,编码,数量,金额,日期,标记,组合库存) "
                                       "values ('库存',?,0,0,'2026-01-01',0,'0')"));
    for (int i = 0; i < goodsCount; ++i) {
        // The prefix alternates with i: i=0 gives B0100000 and i=449 gives B0200449, so 225 codes
        // start with each prefix. The name counts down, with i=0 giving 商品00450 and i=449 giving
        // 商品00001. 进价 is i followed by .25, so B0200449 is both the dearest item and the first by
        // name.
        const QString code = QStringLiteral("B0%1%2").arg(i % 2 + 1).arg(i, 5, 10, QLatin1Char('0'));
        goods.exec({code, QStringLiteral("SJ%1").arg(i),
                    QStringLiteral("商品%1").arg(goodsCount - i, 5, 10, QLatin1Char('0')),
                    QStringLiteral("%1.25").arg(i), QStringLiteral("%1.5").arg(i)});
        stock.exec({code});
    }
    tx.commit();
}

// Lists are compared by their 编码 order alone.
QStringList codes(const Rows& rows)
{
    QStringList out;
    for (const Row& r : rows)
        out.append(r.value(QStringLiteral("编码")).toString());
    return out;
}

QStringList codes(const DataGrid& grid)
{
    QStringList out;
    for (int r = 0; r < grid.rowCount(); ++r)
        out.append(grid.rowValue(r, QStringLiteral("编码")).toString());
    return out;
}

} // namespace

// The goods list streams its rows; what it shows in the end is what the whole lists give.
class TestGoodsListStream final : public QObject
{
    Q_OBJECT

private slots:
    void streamedListsMatchTheWholeOnes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("all goods") << QStringLiteral("all");
        QTest::newRow("a category") << QStringLiteral("category");
        QTest::newRow("filter boxes") << QStringLiteral("query");
        QTest::newRow("by name") << QStringLiteral("name");
    }
    void streamedListsMatchTheWholeOnes()
    {
        QFETCH(QString, kind);
        test::TestSession s;
        fillGoods(s.db());
        GoodsList list(s.session());
        GoodsQuery q;
        // Only the query case uses it. The size check below requires its list to be shorter than
        // the whole goods list.
        q.name = QStringLiteral("商品001");
        Rows whole;
        std::unique_ptr<RowStream> stream;
        if (kind == QStringLiteral("all")) {
            whole = list.ListGoods();
            stream = list.OpenGoods();
        } else if (kind == QStringLiteral("category")) {
            whole = list.ListGoodsInCategory(QStringLiteral("02"));
            stream = list.OpenGoodsInCategory(QStringLiteral("02"));
        } else if (kind == QStringLiteral("query")) {
            whole = list.ListGoodsByQuery(q);
            stream = list.OpenGoodsByQuery(q);
        } else {
            whole = list.ListGoodsByName();
            stream = list.OpenGoodsByName();
        }
        QVERIFY(!whole.isEmpty());
        // The stream exposes its columns before any row is fetched, and they must equal those of
        // the first whole row.
        QCOMPARE(stream->fieldNames(), whole.first().fieldNames());
        const Rows streamed = stream->fetchAll();
        QCOMPARE(codes(streamed), codes(whole));
        // These two cases filter, so an unfiltered result would pass the code comparison but fail
        // here.
        if (kind == QStringLiteral("category") || kind == QStringLiteral("query"))
            QVERIFY(whole.size() < goodsCount);
        // The last list again, streamed.
        QCOMPARE(codes(list.reopen()->fetchAll()), codes(whole));
    }

    void windowShowsTheFirstRowsThenAll()
    {
        test::TestSession s;
        fillGoods(s.db());
        Tfrm_spzl window(s.session());
        DataGrid* grid = window.grid();
        QSignalSpy finished(grid, &DataGrid::loadFinished);
        // Right after construction only the first batch is present and loading goes on. The count
        // label says so instead of giving a number.
        QVERIFY(grid->isLoading());
        QCOMPARE(grid->rowCount(), int(DataGridModel::firstRows));
        QCOMPARE(window.countLabel()->text(), QStringLiteral("记录数：正在读取…"));
        // The tester asks for more rows itself.
        QAbstractItemModelTester tester(grid->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Loading may already have finished while the tester fetched rows. In that case the spy
        // already holds the signal and no wait is needed.
        QVERIFY(finished.count() == 1 || finished.wait());
        QCOMPARE(grid->rowCount(), goodsCount);
        QCOMPARE(window.countLabel()->text(), QStringLiteral("记录数：%1").arg(goodsCount));

        // A title sort, then the list by name: the name order of the query shows at once.
        grid->sortByColumn(grid->columnIndex(QStringLiteral("进价")), Qt::DescendingOrder);
        // B0200449 carries the highest 进价, 449.25.
        QCOMPARE(grid->rowValue(0, QStringLiteral("编码")).toString(), QStringLiteral("B0200449"));
        window.sortByName();
        // The name order drops the title sort (column -1) and reloads. Row 0 is still B0200449 at
        // once, because 商品00001 is the lowest name.
        QCOMPARE(grid->sortColumn(), -1);
        QVERIFY(grid->isLoading());
        QCOMPARE(grid->rowValue(0, QStringLiteral("编码")).toString(), QStringLiteral("B0200449"));
        // codes(grid) reads only the rows the grid holds, so everything is fetched before the
        // comparison.
        grid->fetchAll();
        GoodsList list(s.session());
        QCOMPARE(codes(*grid), codes(list.ListGoodsByName()));
        QCOMPARE(window.countLabel()->text(), QStringLiteral("记录数：%1").arg(goodsCount));

        // A short list is counted at once.
        window.queryBox(QStringLiteral("品名"))->setText(QStringLiteral("商品0000"));
        window.runQuery();
        // 商品0000 matches the nine names 商品00001 to 商品00009. Such a list is complete at once, so
        // the label shows the figure rather than the reading text.
        QVERIFY(!grid->isLoading());
        QCOMPARE(grid->rowCount(), 9);
        QCOMPARE(window.countLabel()->text(), QStringLiteral("记录数：9"));
    }

    // A delete keeps the list in the order shown, with the next item under the cursor.
    void deleteKeepsThePlace()
    {
        test::TestSession s;
        fillGoods(s.db());
        Tfrm_spzl window(s.session());
        DataGrid* grid = window.grid();
        // Every row is loaded first so that the sort covers the whole list.
        grid->fetchAll();
        const int priceColumn = grid->columnIndex(QStringLiteral("进价"));
        grid->sortByColumn(priceColumn, Qt::DescendingOrder);
        grid->setCurrentRow(5);
        const QString deleted = grid->rowValue(5, QStringLiteral("编码")).toString();
        const QString next = grid->rowValue(6, QStringLiteral("编码")).toString();
        // The goods on the current row are removed from 商品. The checks that follow show that the
        // grid is refilled with the same sort column and the same current row index.
        window.deleteGoods();
        QVERIFY(!s.db().exists(QStringLiteral("select 1 from 商品 where 编码=?"), {deleted}));
        // The refilled list is fetched in full before its 449 rows are counted.
        grid->fetchAll();
        QCOMPARE(grid->rowCount(), goodsCount - 1);
        QCOMPARE(grid->sortColumn(), priceColumn);
        QCOMPARE(grid->currentRow(), 5);
        // The row that sat just below the deleted one moves up into index 5, under the cursor.
        QCOMPARE(grid->rowValue(5, QStringLiteral("编码")).toString(), next);
    }
};

MZT_TEST_MAIN(TestGoodsListStream)
#include "tstui_goodslist.moc"
