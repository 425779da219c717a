// Figures of the stock query at a distributor's size: 100,000 goods (two thirds with stock),
// a warehouse table and 60,000 audited receipt lines for the weighted average; then an audit of
// 200 lines through the stock ledger beside its bare statements. Runs on SQLite, then on
// PostgreSQL when MZT_TEST_PG is set. An optional argument gives the number of goods.
#include "testdb.h"

#include "decimal.h"
#include "stockledger.h"
#include "stockquery.h"
#include "stocktables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <cstdio>

using namespace mzt;

namespace {

void report(const QString& what, qint64 ns)
{
    // The label is left-aligned in 60 columns and the time is shown in milliseconds to three
    // places. stdout is flushed after each line, so results appear while the bench is still
    // running.
    std::printf("%-60s %10.3f ms\n", qPrintable(what), ns / 1e6);
    std::fflush(stdout);
}

// Creates one warehouse, named in 货位 and given its own table. Each goods gets a 商品 row, a 库存 row
// and a warehouse row with the same quantity, and 金额 = quantity × 1.5. Receipt lines numbering 60%
// of the goods follow, in bills of ten. Everything is one transaction.
void build(Database& db, int goods)
{
    const QString wh = QStringLiteral("一号仓");
    QElapsedTimer t;
    t.start();
    TransactionGuard tx(db);
    db.exec(QStringLiteral("insert into 货位 (货位编码, 货位名称) values ('01', ?)"), {wh});
    // The table takes the warehouse's name, which is why the inserts below quote "一号仓".
    StockTables::CreateWarehouseTable(db, wh);
    // 批价 2, 售价 2.5 and 小包装 288 are fixed for every goods; 进价, 备注 and 公司名 are bound per row.
    Statement goodsRow(
        db, QStringLiteral("insert into 商品 (编码, 条码, 品名, 单位, 进价, 批价, 售价, 淘汰否, 柜组, "
                           "换算数, 小包装, 备注, 公司名) values (?, ?, ?, '件', ?, 2, 2.5, '否', "
                           "'1件*12袋*24包', '件袋包', 288, ?, ?)"));
    Statement total(db, QStringLiteral("insert into 库存 (货位,编码,数量,金额,日期,标记,组合库存) "
                                       "values ('库存',?,?,?,'2026-01-01',0,'0')"));
    Statement inWarehouse(db,
                          QStringLiteral("insert into \"一号仓\" (货位,编码,数量,金额,日期,标记,组合库存) "
                                         "values ('一号仓',?,?,?,'2026-01-01',0,'0')"));
    Statement header(db, QStringLiteral("insert into 进货主 (单号, 审核标志) values (?, ?)"));
    Statement line(
        db,
        QStringLiteral("insert into 进货子 (序号, 单号, 编码, 品名, 数量, 金额) values (?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < goods; ++i) {
        const QString code = QStringLiteral("B0101%1").arg(i, 6, 10, QLatin1Char('0'));
        const QString barcode = QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0'));
        const QString name = QStringLiteral("商品%1号 可乐").arg(i);
        // A third at zero, a few below zero, the rest in stock.
        const int q = i % 3 == 0 ? 0 : (i % 97 == 0 ? -3 : i % 500 + 1);
        // Under the rule above, the i % 3 test comes first. So i = 3 gives 0, i = 97 gives −3, i =
        // 4 gives 5, and i = 291 gives 0. 备注 takes the barcode and 公司名 one of 200 suppliers.
        goodsRow.exec(
            {code, barcode, name, QStringLiteral("1.5"), barcode, QStringLiteral("供应商%1").arg(i % 200)});
        // 金额 is q × 1.5 computed in Decimal, so q = 5 gives 7.5 and q = −3 gives −4.5. The
        // warehouse row repeats the same figures.
        total.exec({code, q, (Decimal(q) * Decimal::fromText(u"1.5")).toVariant()});
        inWarehouse.exec({code, q, (Decimal(q) * Decimal::fromText(u"1.5")).toVariant()});
    }
    // With 100,000 goods this gives 60,000 lines in 6,000 bills.
    const int lines = goods * 6 / 10;
    for (int b = 0; b < lines / 10; ++b) {
        const QString number = QStringLiteral("J%1").arg(b, 8, 10, QLatin1Char('0'));
        // Every tenth bill (b % 10 == 0) is stored with 审核标志 0; all the others are stored as
        // audited.
        header.exec({number, b % 10 == 0 ? 0 : 1});
        for (int k = 0; k < 10; ++k) {
            // Line n = b × 10 + k goes to goods n × 7 % goods, so b = 1, k = 2 gives goods 84.
            // Because 7 shares no factor with 100,000, the 60,000 lines land on 60,000 different
            // goods.
            const int i = (b * 10 + k) * 7 % goods;
            // Quantity is 12 + k and the amount has .37 cents: k = 3 gives 15 and 23.37.
            line.exec({k + 1, number, QStringLiteral("B0101%1").arg(i, 6, 10, QLatin1Char('0')),
                       QStringLiteral("商品%1号 可乐").arg(i), 12 + k, QStringLiteral("%1.37").arg(20 + k)});
        }
    }
    tx.commit();
    report(QStringLiteral("build %1 goods, their stock rows and %2 receipt lines").arg(goods).arg(lines),
           t.nsecsElapsed());
}

void run(Database& db, const QString& label, const StockQuery& q)
{
    // The time covers QueryStock together with building its whole result.
    QElapsedTimer t;
    t.start();
    const ReportData data = QueryStock(db, q);
    report(QStringLiteral("%1 -> %2 rows").arg(label).arg(data.rowCount()), t.nsecsElapsed());
}

// An audit of 200 lines through the ledger, against the bare statements of the same
// posting (read the goods, move the warehouse row, 库存 and 库存2) prepared once.
void postLines(Database& db)
{
    const int lines = 200;
    const auto code = [](int i) {
        return QStringLiteral("B0101%1").arg(i * 37 % 1000, 6, 10, QLatin1Char('0'));
    };
    StockRule receipt;
    QElapsedTimer t;
    // Twice: the first run also warms the rows it touches.
    for (int run = 0; run < 2; ++run) {
        t.restart();
        // Each run is its own transaction with a fresh poster. Every line moves 2 件 with amount 10
        // in the warehouse that build created.
        TransactionGuard tx(db);
        StockPoster poster(db);
        for (int i = 0; i < lines; ++i) {
            StockLine l;
            l.warehouse = QStringLiteral("一号仓");
            l.code = code(i);
            l.unit = QStringLiteral("件");
            l.quantity = Decimal(2);
            l.amount = Decimal(10);
            poster.PostStockLine(receipt, StockDirection::Audit, l);
        }
        tx.commit();
        report(QStringLiteral("audit of %1 lines through StockPoster").arg(lines), t.nsecsElapsed());
    }
    // The bare version prepares its four statements once and runs each of them 200 times inside
    // one transaction.
    t.restart();
    {
        TransactionGuard tx(db);
        Statement goods(db,
                        QStringLiteral("select 进价,小包装,柜组,换算数,单位,大包装 from 商品 where 编码=?"));
        Statement w(db,
                    QStringLiteral("update \"一号仓\" set 数量=数量+?,金额=金额+?,组合库存=? where 编码=?"));
        Statement total(db,
                        QStringLiteral("update 库存 set 数量=数量+?,金额=金额+?,组合库存=? where 编码=?"));
        Statement copy(db,
                       QStringLiteral("update 库存2 set 数量=数量+?,金额=金额+?,组合库存=? where 编码=?"));
        for (int i = 0; i < lines; ++i) {
            // The read's result is not used; it stands in for the poster's read of the goods.
            goods.query({code(i)});
            // The figures are fixed: −576 equals 2 件 at the 288 of 小包装 that build gives every
            // goods, and 组合库存 is set to a constant text.
            w.exec({-576, -10, QStringLiteral("x"), code(i)});
            total.exec({-576, -10, QStringLiteral("x"), code(i)});
            copy.exec({-576, -10, QStringLiteral("x"), code(i)});
        }
        tx.commit();
    }
    report(QStringLiteral("the same %1 lines as bare prepared statements").arg(lines), t.nsecsElapsed());
}

class StockQueryBench final : public QObject
{
    Q_OBJECT
public:
    explicit StockQueryBench(int goods) : m_goods(goods) {}

private slots:
    // The data is built once per backend, and every timing below runs on that same data.
    void stockQuery()
    {
        std::printf("%s\n", qPrintable(test::backendName()));
        test::TestDatabase tdb;
        Database& db = tdb.db();
        build(db, m_goods);
        if (!db.dialect().isSqlite())
            db.exec(QStringLiteral("analyze"));

        {
            // The bare statement of the opening query, rows only stepped through: the floor.
            QElapsedTimer t;
            t.start();
            // A forward-only QSqlQuery on the connection keeps no rows behind it. The loop only
            // steps through rows without reading any column.
            QSqlQuery raw(db.connection());
            raw.setForwardOnly(true);
            raw.exec(
                QStringLiteral("select 库存.编码,商品.备注,商品.品名,商品.单位,库存.数量,库存.金额,商品.进价,"
                               "商品.批价,商品.售价,商品.公司名 from 库存 join 商品 on 商品.编码=库存.编码 "
                               "where 库存.数量>0 order by 商品.品名 asc,库存.编码 asc"));
            int n = 0;
            while (raw.next())
                ++n;
            report(QStringLiteral("bare statement of the opening query -> %1 rows").arg(n), t.nsecsElapsed());
        }
        StockQuery q;
        {
            // What the window shows first: the stored-value list read as it is shown, up to
            // the first screen of 200 rows.
            QElapsedTimer t;
            t.start();
            // The list statement is streamed and only the first 200 rows are fetched, so this time
            // covers the first screen and not the whole result.
            const std::optional<StockListStatement> st = StockListSql(db, q);
            std::unique_ptr<RowStream> stream = db.stream(st->sql, st->values);
            const qsizetype n = stream->fetch(200).size();
            report(QStringLiteral("totals, 大于0库存, first screen streamed -> %1 rows").arg(n), t.nsecsElapsed());
        }
        // The opening query runs twice in a row; the second run meets warmed caches.
        run(db, QStringLiteral("totals, 大于0库存 (opening query)"), q);
        run(db, QStringLiteral("totals, 大于0库存, again"), q);
        // q is changed step by step, and each run keeps every earlier change until the reset
        // below. Here the cost method changes; next the filter does.
        q.cost = CostMethod::WeightedAverage;
        run(db, QStringLiteral("totals, 大于0库存, 加权平均"), q);
        q.cost = CostMethod::Fifo;
        q.filter = StockFilter::All;
        run(db, QStringLiteral("totals, 全部"), q);
        q.filter = StockFilter::Negative;
        run(db, QStringLiteral("totals, 小于0库存"), q);
        q.filter = StockFilter::Positive;
        q.supplier = QStringLiteral("供应商12");
        run(db, QStringLiteral("totals, 大于0库存, supplier 供应商12"), q);
        // The supplier is cleared so the name queries below are not also narrowed by it.
        q.supplier.clear();
        q.filter = StockFilter::Goods;
        q.fuzzy = true;
        q.name = QStringLiteral("1234");
        run(db, QStringLiteral("totals, 商品 fuzzy 1234"), q);
        q.fuzzy = false;
        // This is the exact name that build gave goods 1234.
        q.name = QStringLiteral("商品1234号 可乐");
        run(db, QStringLiteral("totals, 商品 exact"), q);
        // q goes back to its defaults before the warehouse queries.
        q = StockQuery();
        q.warehouse = QStringLiteral("一号仓");
        run(db, QStringLiteral("warehouse, 大于0库存"), q);
        q.orderField = QStringLiteral("数量");
        q.descending = true;
        run(db, QStringLiteral("warehouse, 大于0库存, by 数量 desc"), q);
        q.cost = CostMethod::WeightedAverage;
        q.orderField = QStringLiteral("金额");
        run(db, QStringLiteral("warehouse, 大于0库存, 加权平均, by 金额 desc"), q);

        // Four texts measured against the built data: a word found in every name; the seven
        // characters that begin the codes of goods 0 to 9,999; the barcode built for goods 12,345;
        // and a text found in no row.
        for (const char* text : {"可乐", "B010100", "6900000012345", "没有这个"}) {
            QElapsedTimer t;
            t.start();
            const int n = int(FindGoodsForStock(db, QString::fromUtf8(text)).size());
            report(QStringLiteral("goods finder %1 -> %2 rows").arg(QString::fromUtf8(text)).arg(n),
                   t.nsecsElapsed());
        }
        QElapsedTimer t;
        t.start();
        // B0101000123 is goods 123, whose stock build set to 0 because 123 % 3 is 0.
        const int n = int(StockDistribution(db, QStringLiteral("B0101000123")).size());
        report(QStringLiteral("StockDistribution -> %1 rows").arg(n), t.nsecsElapsed());
        // The posting bench runs last, after every query, because it changes stock rows.
        postLines(db);
    }

private:
    int m_goods;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The default is 100,000 goods; an argument that is not a number gives 0.
    const int goods = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    StockQueryBench bench(goods);
    // Only the program name is passed on, so the count is not read as a Qt Test option.
    char* args[] = {argv[0], nullptr};
    return test::runOnEveryBackend(&bench, 1, args);
}

#include "bench_stockquery.moc"
