// Lists at a distributor's size: 100,000 goods and 20 warehouses. Prints the time to the
// first screen of the goods list and of a stock query (the logic's query, the grid's model,
// the grid widget shown offscreen, the goods window itself) and the resident memory with
// every row listed. Runs on SQLite, then on PostgreSQL when MZT_TEST_PG is set.
//   bench_lists [goods]
#include "testdb.h"

#include "datagrid.h"
#include "decimal.h"
#include "goods.h"
#include "spzl_frm.h"
#include "stocktables.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <vector>

using namespace mzt;

namespace {

// Resident memory of this process in MB, freed heap first handed back to the system.
double residentMb()
{
    // malloc_trim hands freed heap back first, so VmRSS reflects live data rather than retained
    // free memory. The figure is read from /proc/self/status, and -1 is returned when that file
    // cannot be opened or has no VmRSS line.
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        // The value is in kB, so "VmRSS:   204800 kB" gives 200 MB.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Processor time of this process, so that figures taken on a busy machine still compare.
qint64 cpuNs()
{
    timespec ts{};
    // CLOCK_PROCESS_CPUTIME_ID counts the processor time of every thread of the process, not wall
    // time.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Wall and processor time of one step.
struct Stopwatch
{
    QElapsedTimer wall;
    qint64 cpu = 0;
    void start()
    {
        cpu = cpuNs();
        wall.start();
    }
    // The pair holds wall time first and processor time second, both in nanoseconds.
    std::pair<qint64, qint64> elapsed() const { return {wall.nsecsElapsed(), cpuNs() - cpu}; }
};

void report(const QString& what, std::pair<qint64, qint64> ns)
{
    std::printf("  %-62s %9.1f ms  (cpu %7.1f ms)\n", qPrintable(what), ns.first / 1e6, ns.second / 1e6);
    std::fflush(stdout);
}

// Adds wall time and processor time separately, so a query step and a fill step can be reported as
// one total.
std::pair<qint64, qint64> operator+(std::pair<qint64, qint64> a, std::pair<qint64, qint64> b)
{
    return {a.first + b.first, a.second + b.second};
}

void reportMemory(const QString& what, double before)
{
    // before is an earlier residentMb reading, so the figure in brackets is the growth since that
    // step began.
    const double now = residentMb();
    std::printf("  %-62s %9.1f MB  (+%.1f MB)\n", qPrintable(what), now, now - before);
    std::fflush(stdout);
}

// Lets the view lay out and paint its first screen.
void settle(QWidget& w)
{
    // grab renders the widget into a pixmap, so the first screen is really painted. Events are
    // processed around it so that layout and queued work settle before the clock is read.
    w.show();
    QApplication::processEvents();
    w.grab();
    QApplication::processEvents();
}

void buildData(Database& db, int goods, int warehouses)
{
    QElapsedTimer t;
    t.start();
    // Each warehouse gets its own transaction: a 货位 row with code w and name 仓库01 to 仓库20, then
    // its table.
    for (int w = 1; w <= warehouses; ++w) {
        TransactionGuard tx(db);
        const QString name = QStringLiteral("仓库%1").arg(w, 2, 10, QLatin1Char('0'));
        db.exec(QStringLiteral("insert into 货位 (货位编码, 货位名称) values (?, ?)"),
                {QString::number(w), name});
        StockTables::CreateWarehouseTable(db, name);
        tx.commit();
    }
    // The names are read back from the database, and perWarehouse follows that order, so
    // names.at(w) matches statement w.
    const QStringList names = StockTables::warehouseNames(db);
    TransactionGuard tx(db);
    Statement goodsRow(
        db, QStringLiteral("insert into 商品 (编码, 条码, 品名, 单位, 进价, 批价, 售价, 上限, 下限, "
                           "供应商, 公司名, 淘汰否, 价格一, 价格二, 柜组, 换算数, 小包装, 备注) "
                           "values (?, ?, ?, '件', ?, ?, ?, 100, 5, 'S001', '铭泽供应商', '否', "
                           "?, ?, '1件*12袋*24包', '件袋包', 288, ?)"));
    Statement total(db, QStringLiteral("insert into 库存 (货位,编码,数量,金额,日期,标记,组合库存) "
                                       "values ('库存',?,?,?,'2026-01-01',0,'0')"));
    Statement copy(db, QStringLiteral("insert into 库存2 (货位,编码,数量,金额,日期,标记,组合库存) "
                                      "values ('库存2',?,?,?,'2026-01-01',0,'0')"));
    // One prepared insert per warehouse table, reused for every goods row.
    std::vector<std::unique_ptr<Statement>> perWarehouse;
    for (const QString& w : names)
        perWarehouse.push_back(std::make_unique<Statement>(
            db, QStringLiteral("insert into ") + quoteIdentifier(w) +
                    QStringLiteral(
                        " (货位,编码,数量,金额,日期,标记,组合库存) values (?,?,0,0,'2026-01-01',0,'0')")));
    for (int i = 0; i < goods; ++i) {
        // For example, i = 7 gives code B0101000007, barcode 6900000000007 and price 8.07, which
        // fills every price column.
        const QString code = QStringLiteral("B0101%1").arg(i, 6, 10, QLatin1Char('0'));
        const QString barcode = QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0'));
        const QString price = QStringLiteral("%1.%2").arg(1 + i % 90).arg(i % 100, 2, 10, QLatin1Char('0'));
        goodsRow.exec({code, barcode, QStringLiteral("商品%1号 可乐 330ml").arg(i), price, price, price,
                       price, price, barcode});
        // Every goods item in stock, so that the stock query lists them all.
        const QString quantity = QStringLiteral("%1.5").arg(1 + i % 40);
        const QString amount = QStringLiteral("%1.37").arg(10 + i % 997);
        total.exec({code, quantity, amount});
        copy.exec({code, quantity, amount});
        // Each warehouse row has zero quantity and zero amount, with its own name as 货位.
        for (size_t w = 0; w < perWarehouse.size(); ++w)
            perWarehouse[w]->exec({names.at(int(w)), code});
    }
    tx.commit();
    std::printf("  %-62s %9.1f s\n",
                qPrintable(QStringLiteral("build %1 goods, %2 warehouses").arg(goods).arg(warehouses)),
                t.nsecsElapsed() / 1e9);
}

// The columns of the stock grid. Only 数量 and 金额 sum in the footer, and footerIsExact checks
// exactly those two.
QList<GridColumn> stockColumns()
{
    return {
        {.field = QStringLiteral("编码"), .title = QStringLiteral("商品编码"), .kind = ColumnKind::Text},
        {.field = QStringLiteral("品名"),
         .title = QStringLiteral("品名规格"),
         .width = 240,
         .footer = FooterKind::Label,
         .footerText = QStringLiteral("合计")},
        {.field = QStringLiteral("单位"), .kind = ColumnKind::Text},
        {.field = QStringLiteral("数量"), .picture = QStringLiteral("0.##"), .footer = FooterKind::Sum},
        {.field = QStringLiteral("金额"), .picture = QStringLiteral("#,##0.00"), .footer = FooterKind::Sum},
        {.field = QStringLiteral("进价"), .picture = QStringLiteral("0.00")},
        {.field = QStringLiteral("售价"), .picture = QStringLiteral("0.00")},
        {.field = QStringLiteral("条码"), .kind = ColumnKind::Text},
        {.field = QStringLiteral("柜组"), .title = QStringLiteral("商品规格"), .kind = ColumnKind::Text},
    };
}

// Joins 库存 to 商品 on the code and sorts by name. The same text serves both the whole read and the
// streamed read.
const QString stockSql =
    QStringLiteral("select 库存.编码, 品名, 单位, 数量, 金额, 进价, 售价, 条码, 柜组 from 库存,商品 "
                   "where 商品.编码=库存.编码 and 数量>0 order by 品名");

// The exact sums of the stock query, for checking the footer.
QString exactSum(const Rows& rows, const QString& field)
{
    Decimal sum;
    for (const Row& r : rows)
        sum += Decimal::fromVariant(r.value(field));
    return sum.toString();
}

// Compares 数量 as a decimal. For 金额, it drops the thousands separators from the footer text and
// compares that with the exact sum formatted as 0.00.
bool footerIsExact(const DataGrid& grid, const QString& quantity, const QString& amount)
{
    return Decimal::fromText(grid.footerText(QStringLiteral("数量"))) == Decimal::fromText(quantity) &&
           grid.footerText(QStringLiteral("金额")).remove(QLatin1Char(',')) ==
               Decimal::fromText(amount).format(QStringLiteral("0.00"));
}

// The blocks run in this order: goods list read whole, goods list streamed, goods window, then
// stock query read whole and streamed. The streamed stock block reuses the exact sums taken in the
// whole-read block.
void runBackend(int goods)
{
    test::TestSession s;
    Database& db = s.db();
    buildData(db, goods, 20);
    Stopwatch t;

    std::printf(" goods list, read whole\n");
    {
        const double base = residentMb();
        GoodsList list(s.session());
        t.start();
        Rows rows = list.ListGoods();
        const auto query = t.elapsed();
        report(QStringLiteral("GoodsList::ListGoods, %1 rows").arg(rows.size()), query);
        reportMemory(QStringLiteral("resident with the rows read"), base);
        DataGridModel model;
        t.start();
        model.setRows(rows);
        const auto fill = t.elapsed();
        report(QStringLiteral("DataGridModel::setRows"), fill);
        report(QStringLiteral("query + model fill"), query + fill);
        // Clearing the local copy leaves the model as the only holder of the rows when memory is
        // read.
        rows.clear();
        reportMemory(QStringLiteral("resident with the model holding every row"), base);
    }
    std::printf(" goods list, streamed\n");
    {
        const double base = residentMb();
        GoodsList list(s.session());
        DataGridModel model;
        t.start();
        // setStream loads only the first screen, so rowCount here is that first batch; fetchAll
        // then reads the rest.
        model.setStream(list.OpenGoods());
        report(QStringLiteral("GoodsList::OpenGoods + model, first %1 rows").arg(model.rowCount()),
               t.elapsed());
        t.start();
        model.fetchAll();
        report(QStringLiteral("the rest, %1 rows").arg(model.rowCount()), t.elapsed());
        reportMemory(QStringLiteral("resident with the model holding every row"), base);
    }
    {
        const double base = residentMb();
        t.start();
        auto window = std::make_unique<Tfrm_spzl>(s.session());
        settle(*window);
        // The grid is the window's first DataGrid child.
        DataGrid* grid = window->findChild<DataGrid*>();
        report(
            QStringLiteral("goods window (Tfrm_spzl) open and painted, %1 rows shown").arg(grid->rowCount()),
            t.elapsed());
        t.start();
        // The window keeps reading while idle. If it is still loading, this waits up to 60 seconds
        // for loadFinished; otherwise the rest was already in.
        if (grid->isLoading()) {
            QSignalSpy finished(grid, &DataGrid::loadFinished);
            finished.wait(60000);
        }
        report(QStringLiteral("the rest read while idle, %1 rows").arg(grid->rowCount()), t.elapsed());
        reportMemory(QStringLiteral("resident with the goods window open, every row in"), base);
        t.start();
        // Sorts the loaded rows by the 品名 column, as a click on its title would.
        grid->toggleSort(grid->columnIndex(QStringLiteral("品名")));
        QApplication::processEvents();
        report(QStringLiteral("title click on 品名 (sort %1 rows)").arg(grid->rowCount()), t.elapsed());
        t.start();
        grid->view()->scrollToBottom();
        // Settling after the scroll paints the last screen, so the time includes that paint.
        settle(*window);
        report(QStringLiteral("scroll to the last row"), t.elapsed());
        t.start();
        // The window's own sort by name, timed up to its first painted screen.
        window->sortByName();
        settle(*window);
        report(QStringLiteral("按品名排序 (list by name), first screen"), t.elapsed());
        reportMemory(QStringLiteral("resident after scrolling and sorting"), base);
    }

    std::printf(" stock query (库存 joined with 商品, 数量>0, by 品名)\n");
    QString quantity;
    QString amount;
    {
        const double base = residentMb();
        t.start();
        Rows rows = db.query(stockSql);
        const auto query = t.elapsed();
        report(QStringLiteral("query read whole, %1 rows").arg(rows.size()), query);
        quantity = exactSum(rows, QStringLiteral("数量"));
        amount = exactSum(rows, QStringLiteral("金额"));
        reportMemory(QStringLiteral("resident with the rows read"), base);
        DataGrid grid;
        grid.resize(1000, 600);
        grid.setColumns(stockColumns());
        t.start();
        grid.setRows(rows);
        settle(grid);
        const auto fill = t.elapsed();
        report(QStringLiteral("DataGrid fill and first paint"), fill);
        report(QStringLiteral("query + grid, first screen"), query + fill);
        // Clearing the rows leaves the grid as their only holder when memory is read.
        rows.clear();
        reportMemory(QStringLiteral("resident with the grid holding every row"), base);
        std::printf("  footer 数量 %s, 金额 %s (exact sums %s, %s): %s\n",
                    qPrintable(grid.footerText(QStringLiteral("数量"))),
                    qPrintable(grid.footerText(QStringLiteral("金额"))), qPrintable(quantity),
                    qPrintable(amount), footerIsExact(grid, quantity, amount) ? "exact" : "WRONG");
    }
    {
        const double base = residentMb();
        DataGrid grid;
        grid.resize(1000, 600);
        grid.setColumns(stockColumns());
        t.start();
        // The streamed grid's footer is checked after fetchAll against the sums of the whole read,
        // so it must cover every row to read "exact".
        grid.setStream(db.stream(stockSql));
        settle(grid);
        report(QStringLiteral("streamed: query + grid, first screen (%1 rows)").arg(grid.rowCount()),
               t.elapsed());
        t.start();
        grid.fetchAll();
        report(QStringLiteral("streamed: the rest, %1 rows").arg(grid.rowCount()), t.elapsed());
        reportMemory(QStringLiteral("resident with the grid holding every row"), base);
        std::printf("  footer 数量 %s, 金额 %s: %s\n", qPrintable(grid.footerText(QStringLiteral("数量"))),
                    qPrintable(grid.footerText(QStringLiteral("金额"))),
                    footerIsExact(grid, quantity, amount) ? "exact" : "WRONG");
    }
}

// The fixture's passes choose the backend: SQLite, then PostgreSQL when MZT_TEST_PG is set.
class ListsBench final : public QObject
{
    Q_OBJECT
public:
    explicit ListsBench(int goods) : m_goods(goods) {}

private slots:
    void lists()
    {
        std::printf("%s, resident at start %.1f MB\n", qPrintable(test::backendName()), residentMb());
        runBackend(m_goods);
    }

private:
    int m_goods;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int goods = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    ListsBench bench(goods);
    char* args[] = {argv[0], nullptr};
    return test::runOnEveryBackend(&bench, 1, args);
}

#include "bench_lists.moc"
