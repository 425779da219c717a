/*
 * Checks that a DataGrid fed by a database stream through setStream ends up the same as one filled
 * whole by setRows: same codes in the same order, same footers and same cell texts. After
 * setStream the grid holds DataGridModel::firstRows rows. Each fetchMore on the model adds
 * viewRows more, and the rest comes from fetchAll, from the event loop, from a sort or from an
 * export. loadFinished fires once when the last row is in. A list shorter than the first batch is
 * complete before setStream returns, and setRows or clear ends a stream that is still reading.
 * Every test starts from the same 2500 rows written by fillStock.
 */
#include "datagrid.h"
#include "gridexport.h"
#include "testdb.h"
#include "xlsworkbook.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>

using namespace mzt;

namespace {

// Must be more than firstRows plus viewRows, or the checks after one fetchMore would already see
// the whole list.
constexpr int total = 2500;

// Ordered by 编码 so streamed and whole lists compare row by row; the codes are zero-padded, so text
// order is number order.
const QString listSql = QStringLiteral("select 编码, 数量, 金额 from 库存 order by 编码");

// Writes total rows in one transaction, with codes G00000 up to G02499. For i = 5 the row is
// G00005, quantity 185 % 101 = 84 and amount "5.65"; quantities run from 0 to 100.
void fillStock(Database& db)
{
    TransactionGuard tx(db);
    Statement insert(db, QStringLiteral("insert into 库存 (货位,编码,数量,金额,日期,标记,组合库存) "
                                        "values ('库存',?,?,?,'2026-01-01',0,'0')"));
    // Amounts with cents that a sum of doubles would not keep.
    for (int i = 0; i < total; ++i)
        insert.exec({QStringLiteral("G%1").arg(i, 5, 10, QLatin1Char('0')), (i * 37) % 101,
                     QStringLiteral("%1.%2").arg(i % 997).arg((i * 13) % 100, 2, 10, QLatin1Char('0'))});
    // Only the commit keeps the rows; the guard is left without it on any earlier exit.
    tx.commit();
}

// Footer index 0 counts the codes, and indexes 1 and 2 sum quantity and amount under their
// pictures; the tests address footers by these positions.
QList<GridColumn> stockColumns()
{
    return {
        {.field = QStringLiteral("编码"), .footer = FooterKind::Count, .kind = ColumnKind::Text},
        {.field = QStringLiteral("数量"), .picture = QStringLiteral("0"), .footer = FooterKind::Sum},
        {.field = QStringLiteral("金额"), .picture = QStringLiteral("#,##0.00"), .footer = FooterKind::Sum},
    };
}

// Reads only the rows the grid holds at the moment, so during a stream it gives a prefix of the
// list.
QStringList codes(const DataGrid& grid)
{
    QStringList out;
    for (int r = 0; r < grid.rowCount(); ++r)
        out.append(grid.rowValue(r, QStringLiteral("编码")).toString());
    return out;
}

} // namespace

// A long list read as it is wanted ends up the same as one read whole.
class TestGridStream final : public QObject
{
    Q_OBJECT

private slots:
    // The reference grid is loaded whole. The streamed one is then checked at each stage: first
    // batch, one fetchMore, then fetchAll.
    void fetchedAsTheViewAsks()
    {
        test::TestDatabase t;
        fillStock(t.db());
        DataGrid whole;
        whole.setColumns(stockColumns());
        whole.setRows(t.db().query(listSql));

        DataGrid grid;
        // The spy is made before setStream so an emission during setStream would be counted too.
        QSignalSpy finished(&grid, &DataGrid::loadFinished);
        grid.setColumns(stockColumns());
        grid.setStream(t.db().stream(listSql));
        QVERIFY(grid.isLoading());
        QCOMPARE(grid.rowCount(), int(DataGridModel::firstRows));
        QCOMPARE(grid.currentRow(), 0);
        // Sums and the count wait for the last row.
        QCOMPARE(grid.footerText(1), QString());
        QCOMPARE(grid.footerText(0), QString());
        QVERIFY(grid.model()->canFetchMore({}));
        grid.model()->fetchMore({});
        // One fetchMore with the root index adds exactly viewRows rows and does not finish the
        // load.
        QCOMPARE(grid.rowCount(), int(DataGridModel::firstRows + DataGridModel::viewRows));
        QCOMPARE(finished.count(), 0);
        // Reads every remaining row now; loadFinished fires exactly once and canFetchMore turns
        // false.
        grid.fetchAll();
        QVERIFY(!grid.isLoading());
        QVERIFY(!grid.model()->canFetchMore({}));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(grid.rowCount(), total);
        QCOMPARE(codes(grid), codes(whole));
        for (int c = 0; c < 3; ++c)
            QCOMPARE(grid.footerText(c), whole.footerText(c));
        // The count footer is the plain row count, 2500, with no picture.
        QCOMPARE(grid.footerText(0), QString::number(total));
        QCOMPARE(grid.cellText(total - 1, 2), whole.cellText(total - 1, 2));
    }

    // The tester fetches more on every change it sees, so counts are not exact here.
    void modelPassesTesterWhileStreaming()
    {
        test::TestDatabase t;
        fillStock(t.db());
        DataGrid grid;
        // Made before setColumns, the tester watches every reset and insert and fails the test on
        // any inconsistency.
        QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.setColumns(stockColumns());
        grid.setStream(t.db().stream(listSql));
        QVERIFY(grid.isLoading());
        QVERIFY(grid.rowCount() < total);
        grid.model()->fetchMore({});
        // A current row set while loading survives the rest of the load.
        grid.setCurrentRow(150);
        grid.fetchAll();
        QCOMPARE(grid.rowCount(), total);
        QCOMPARE(grid.currentRow(), 150);
        // A fresh stream followed by a sort has to hold every row at once.
        grid.setStream(t.db().stream(listSql));
        grid.sortByColumn(1, Qt::AscendingOrder);
        QCOMPARE(grid.rowCount(), total);
        grid.sortByColumn(-1, Qt::AscendingOrder);
        grid.setStream(t.db().stream(listSql));
        grid.setStream(t.db().stream(listSql));
        // clear empties the grid and also stops any stream.
        grid.clear();
        QCOMPARE(grid.rowCount(), 0);
        QVERIFY(!grid.isLoading());
    }

    // With no fetchMore and no fetchAll, the rest arrives from the event loop, which finished.wait
    // runs until loadFinished or its timeout.
    void restComesWhileIdle()
    {
        test::TestDatabase t;
        fillStock(t.db());
        DataGrid grid;
        QSignalSpy finished(&grid, &DataGrid::loadFinished);
        grid.setColumns(stockColumns());
        grid.setStream(t.db().stream(listSql));
        QVERIFY(grid.isLoading());
        QVERIFY(finished.wait());
        QVERIFY(!grid.isLoading());
        QCOMPARE(grid.rowCount(), total);
        QCOMPARE(grid.footerText(0), QString::number(total));
        QVERIFY(!grid.footerText(2).isEmpty());
    }

    // A short list is in at once, as with setRows.
    void shortListIsInAtOnce()
    {
        test::TestDatabase t;
        fillStock(t.db());
        DataGrid grid;
        QSignalSpy finished(&grid, &DataGrid::loadFinished);
        grid.setColumns(stockColumns());
        // Three rows, fewer than firstRows, so the load ends inside setStream and loadFinished has
        // fired without the event loop running.
        grid.setStream(t.db().stream(
            QStringLiteral("select 编码, 数量, 金额 from 库存 where 编码 < 'G00003' order by 编码")));
        QVERIFY(!grid.isLoading());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(codes(grid), (QStringList{"G00000", "G00001", "G00002"}));
        QCOMPARE(grid.footerText(0), QStringLiteral("3"));
        // No rows: the columns stay and the sums are zero.
        grid.setStream(
            t.db().stream(QStringLiteral("select 编码, 数量, 金额 from 库存 where 编码 = 'none'")));
        QVERIFY(!grid.isLoading());
        QCOMPARE(grid.rowCount(), 0);
        QCOMPARE(grid.columnCount(), 3);
        // An empty sum still goes through the "#,##0.00" picture.
        QCOMPARE(grid.footerText(2), QStringLiteral("0.00"));
    }

    // A title click while rows are still coming sorts all of them; a sort in force stays
    // in force for the next list.
    void sortReadsTheRest()
    {
        test::TestDatabase t;
        fillStock(t.db());
        DataGrid whole;
        whole.setColumns(stockColumns());
        whole.setRows(t.db().query(listSql));
        // The reference is sorted descending by amount, column 2.
        whole.sortByColumn(2, Qt::DescendingOrder);

        DataGrid grid;
        QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.setColumns(stockColumns());
        grid.setStream(t.db().stream(listSql));
        QVERIFY(grid.isLoading());
        // The sort reads the rest of the stream first, so loading is over once it returns.
        grid.sortByColumn(2, Qt::DescendingOrder);
        QVERIFY(!grid.isLoading());
        QCOMPARE(grid.rowCount(), total);
        QCOMPARE(codes(grid), codes(whole));

        grid.setStream(t.db().stream(listSql));
        // The sort kept from before forces the new stream to be read whole at once.
        QVERIFY(!grid.isLoading());
        QCOMPARE(grid.sortColumn(), 2);
        QCOMPARE(codes(grid), codes(whole));
    }

    // Export writes every row, also those not read yet.
    void exportWritesEveryRow()
    {
        // A TestSession is used here because the export takes a session.
        test::TestSession s;
        fillStock(s.db());
        QTemporaryDir dir;
        DataGrid grid;
        grid.setColumns(stockColumns());
        grid.setStream(s.db().stream(listSql));
        QVERIFY(grid.isLoading());
        const QString path = dir.filePath(QStringLiteral("库存.xls"));
        // The file-name callback returns a fixed path, so no dialog is asked; the grid is both the
        // parent widget and the source.
        QVERIFY(ExportGridToExcel(&grid, s.session(), QStringLiteral("库存"), grid,
                                  [&](QWidget*, const QString&) { return path; }));
        XlsWorkbookReader reader;
        QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
        const auto sheet = reader.readSheet(0);
        QVERIFY2(sheet, qPrintable(reader.errorString()));
        // One sheet row more than the list, and the last row carries the last code, G02499, so
        // rows not yet read were written too.
        QCOMPARE(sheet->size(), total + 1);
        QCOMPARE(sheet->last().first().toString(),
                 QStringLiteral("G%1").arg(total - 1, 5, 10, QLatin1Char('0')));
    }

    // A new list replaces one still reading.
    void newListReplacesOneStillReading()
    {
        test::TestDatabase t;
        fillStock(t.db());
        DataGrid grid;
        QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.setColumns(stockColumns());
        grid.setStream(t.db().stream(listSql));
        QVERIFY(grid.isLoading());
        // setRows while the stream is reading drops the stream at once.
        grid.setRows(t.db().query(QStringLiteral("select 编码, 数量, 金额 from 库存 where 编码 = 'G00007'")));
        QVERIFY(!grid.isLoading());
        QCOMPARE(codes(grid), QStringList{QStringLiteral("G00007")});
        // Runs pending events; nothing from the dropped stream may add rows afterwards.
        QTest::qWait(0);
        QCOMPARE(grid.rowCount(), 1);
    }
};

MZT_TEST_MAIN(TestGridStream)
#include "tstui_gridstream.moc"
