// The master data import at a wholesaler's size: 10,000 goods rows from an .xls and from an
// .xlsx worksheet into a database with 20 warehouses (every imported goods item gets its row
// in 库存 and in each warehouse), read and imported in one transaction; and 10,000 customers.
// Runs on SQLite, then on PostgreSQL when MZT_TEST_PG is set.
//   bench_import [rows]   (default 10000)

#include "benchkit.h"
#include "dataimport.h"
#include "stocktables.h"
#include "testdb.h"
#include "xlsworkbook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace mzt;
using namespace mzt::test;
using namespace mzt::bench;

namespace {

// The last warehouse is named 仓库20, which is the table whose row count is checked after each goods
// import.
constexpr int warehouseCount = 20;

// Writes a title row, then rows goods rows, in the format that formatOf picks from the file name.
// For example, i = 3 gives 商品3, 瓶, 103ml, 进价 1.3, 售价 2.3, 供应商3.
QString writeGoods(const QTemporaryDir& dir, const QString& name, int rows)
{
    const QString path = dir.filePath(name);
    XlsWorkbookWriter w(QStringLiteral("商品"), XlsWorkbookWriter::formatOf(path));
    w.appendRow({XlsCell("品名"), XlsCell("单位"), XlsCell("规格"), XlsCell("进价"), XlsCell("售价"), XlsCell("供应商")}, true);
    for (int i = 0; i < rows; ++i)
        w.appendRow({XlsCell(QStringLiteral("商品%1").arg(i)), XlsCell(i % 2 ? "瓶" : "个"),
                     XlsCell(QStringLiteral("%1ml").arg(100 + i % 7)), XlsCell(1 + (i % 50) / 10.0),
                     XlsCell(2 + (i % 50) / 10.0), XlsCell(QStringLiteral("供应商%1").arg(i % 40))});
    // A file that cannot be written ends the process.
    if (!w.save(path))
        qFatal("%s", qPrintable(w.errorString()));
    return path;
}

// Writes rows customers with no title row. The phone number is 138 followed by i padded to eight
// digits, so i = 42 gives 13800000042.
QString writeCustomers(const QTemporaryDir& dir, int rows)
{
    const QString path = dir.filePath(QStringLiteral("customers.xlsx"));
    XlsWorkbookWriter w(QStringLiteral("客户"), XlsWorkbookWriter::Format::Xlsx);
    for (int i = 0; i < rows; ++i)
        w.appendRow({XlsCell(QStringLiteral("客户%1商行").arg(i)), XlsCell(QStringLiteral("联系人%1").arg(i % 300)),
                     XlsCell(QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')))});
    if (!w.save(path))
        qFatal("%s", qPrintable(w.errorString()));
    return path;
}

} // namespace

class ImportBench final : public QObject
{
    Q_OBJECT
public:
    explicit ImportBench(int rows) : m_rows(rows) {}

private slots:
    void figures()
    {
        const QString engine = backendName();
        QTemporaryDir dir;
        // Each file format gets its own TestSession, so both imports start from the same empty
        // database with the same 20 warehouses.
        for (const QString& file : {QStringLiteral("goods.xls"), QStringLiteral("goods.xlsx")}) {
            TestSession s;
            Database& db = s.db();
            for (int w = 0; w < warehouseCount; ++w) {
                // Produces the names 仓库01 to 仓库20. Each name serves as both the table name and the
                // 货位 code and name.
                const QString name = QStringLiteral("仓库%1").arg(w + 1, 2, 10, QLatin1Char('0'));
                StockTables::CreateWarehouseTable(db, name);
                db.exec(QStringLiteral("insert into 货位(货位编码,货位名称) values(?,?)"), {name, name});
            }
            const QString path = writeGoods(dir, file, m_rows);
            QElapsedTimer t;
            t.start();
            QString error;
            // The read time covers only parsing the worksheet, not the import.
            const std::optional<ImportSheet> sheet = ReadImportSheet(path, QStringLiteral("商品"), &error);
            if (!sheet)
                qFatal("%s", qPrintable(error));
            const qint64 read = t.nsecsElapsed();
            ImportSheet rows = *sheet;
            // With the title row removed, firstRowNumber = 2 keeps reported row numbers in step
            // with the worksheet's own rows.
            rows.rows.removeFirst(); // the titles
            const QStringList entries{QStringLiteral("品名"), QStringLiteral("单位"), QStringLiteral("规格"),
                                      QStringLiteral("进价"), QStringLiteral("售价"), QStringLiteral("供应商")};
            // entries gives, column by column, the goods field each worksheet column fills.
            ImportRequest request{importSpec(ImportTarget::Goods), entries, ImportPreview(rows, entries)};
            request.firstRowNumber = 2;
            request.categoryCode = QStringLiteral("01");
            t.restart();
            const ImportReport report = RunImport(s.session(), request);
            const qint64 imported = t.nsecsElapsed();
            // The import must finish and bring in exactly m_rows rows; anything else ends the
            // process with its failure text.
            if (!report.done() || report.imported != m_rows)
                qFatal("import: %s %s", qPrintable(report.failure), qPrintable(report.text()));
            report_(engine + QStringLiteral(" %1 goods rows from %2: read").arg(m_rows).arg(file), read);
            report_(engine + QStringLiteral("   imported with their rows in 库存 and %1 warehouses").arg(warehouseCount),
                    imported);
            report_(engine + QStringLiteral("   in all"), read + imported);
            // Each imported goods item should have one row in every warehouse table, and the last
            // one stands for them all.
            const qint64 stockRows = db.countRows(QStringLiteral("仓库20"));
            if (stockRows != m_rows)
                qFatal("stock rows: %lld", stockRows);
        }
        {
            TestSession s;
            const QString path = writeCustomers(dir, m_rows);
            QElapsedTimer t;
            // The customer figure times reading and importing together.
            t.start();
            const std::optional<ImportSheet> sheet = ReadImportSheet(path, QStringLiteral("客户"));
            const QStringList entries{QStringLiteral("公司名"), QStringLiteral("联系人"), QStringLiteral("手机")};
            const ImportReport report =
                RunImport(s.session(), ImportRequest{importSpec(ImportTarget::Customers), entries, ImportPreview(*sheet, entries)});
            if (!report.done())
                qFatal("%s", qPrintable(report.failure));
            report_(engine + QStringLiteral(" %1 customers from .xlsx, read and imported").arg(m_rows), t.nsecsElapsed());
        }
    }

private:
    // Forwards to the benchkit report that takes a label and nanoseconds.
    static void report_(const QString& what, qint64 ns) { report(what, ns); }
    int m_rows;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Defaults to 10,000 rows. An argument that is not a number gives 0.
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    // Lifts QTest's per-function time limit so large row counts are not stopped midway.
    qputenv("QTEST_FUNCTION_TIMEOUT", "86400000");
    ImportBench bench(rows);
    char* args[] = {argv[0]};
    return runOnEveryBackend(&bench, 1, args);
}

#include "bench_import.moc"
