// The warehouse at a distributor's size: 100,000 goods in 20 warehouses. Prints the audit and
// un-audit of a 200-line stock transfer and of a 200-line stock-take, each beside the same
// stock statements run bare in one transaction (no bill, no journal, no checks), the stock
// alarm's first screen over the totals and the adjustment list of one warehouse. Runs on
// SQLite, then on PostgreSQL when MZT_TEST_PG is set.
//   bench_warehouse [goods]   (default 100000)

#include "benchkit.h"
#include "billservice.h"
#include "datagrid.h"
#include "kcbj_frm.h"
#include "queryscreen.h"
#include "stockadjust.h"
#include "stockalarm.h"
#include "stockledger.h"
#include "stocktables.h"
#include "stocktake.h"
#include "testdb.h"
#include "transferbills.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTest>

#include <functional>

using namespace mzt;
using namespace mzt::test;
using namespace mzt::bench;

namespace {

constexpr int warehouseCount = 20;
constexpr int billLines = 200;
// Every goods item holds this much in each warehouse (at 进价 2), the totals the sum.
constexpr int perWarehouse = 100;

QString warehouse(int n)
{
    return QStringLiteral("仓库%1").arg(n + 1, 2, 10, QLatin1Char('0'));
}

QString code(int i)
{
    return QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0'));
}

// Goods of 12 个 to a 件 at 进价 2. Even goods: limits 2..10 件 (24..120 个), so the totals
// (2000 个) lie above and each warehouse (100 个) within; odd goods: 180..200 件, so both lie
// below. The alarm over the totals lists every goods item, over a warehouse half of them.
void build(Database& db, int goods)
{
    QElapsedTimer t;
    t.start();
    {
        TransactionGuard tx(db);
        BulkInsert g(db, QStringLiteral("商品"), {QStringLiteral("编码"), QStringLiteral("条码"), QStringLiteral("品名"), QStringLiteral("单位"),
                                                QStringLiteral("大包装"), QStringLiteral("小包装"), QStringLiteral("柜组"),
                                                QStringLiteral("换算数"), QStringLiteral("进价"), QStringLiteral("上限"),
                                                QStringLiteral("下限"), QStringLiteral("淘汰否")});
        BulkInsert k(db, QStringLiteral("库存"), {QStringLiteral("货位"), QStringLiteral("编码"), QStringLiteral("数量"), QStringLiteral("金额"),
                                                QStringLiteral("标记"), QStringLiteral("组合库存")});
        BulkInsert k2(db, QStringLiteral("库存2"), {QStringLiteral("货位"), QStringLiteral("编码"), QStringLiteral("数量"), QStringLiteral("金额"),
                                                  QStringLiteral("标记"), QStringLiteral("组合库存")});
        const int total = perWarehouse * warehouseCount;
        for (int i = 0; i < goods; ++i) {
            const bool even = i % 2 == 0;
            g.add({code(i), code(i), QStringLiteral("商品%1").arg(i), QStringLiteral("个*12"), QStringLiteral("件"), 12,
                   QStringLiteral("1件*12个"), QStringLiteral("件个"), 2, even ? 10 : 200, even ? 2 : 180, QStringLiteral("否")});
            k.add({QStringLiteral("库存"), code(i), total, total * 2, 0, QStringLiteral("0")});
            k2.add({QStringLiteral("库存2"), code(i), total, total * 2, 0, QStringLiteral("0")});
        }
        tx.commit();
    }
    for (int w = 0; w < warehouseCount; ++w) {
        TransactionGuard tx(db);
        db.exec(QStringLiteral("insert into 货位(货位编码,货位名称) values(?,?)"),
                {QStringLiteral("%1").arg(w + 1, 2, 10, QLatin1Char('0')), warehouse(w)});
        StockTables::CreateWarehouseTable(db, warehouse(w));
        db.exec(QStringLiteral("update ") + quoteIdentifier(warehouse(w)) + QStringLiteral(" set 数量=?,金额=?"),
                {perWarehouse, perWarehouse * 2});
        tx.commit();
    }
    if (db.dialect().isSqlite())
        db.exec(QStringLiteral("analyze"));
    else
        db.exec(QStringLiteral("vacuum analyze"));
    report(QStringLiteral("build: %1 goods in %2 warehouses").arg(goods).arg(warehouseCount), t.nsecsElapsed());
}

// The offscreen platform's note on every window shown is no figure.
QtMessageHandler previousHandler = nullptr;
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (!text.contains(QStringLiteral("propagateSizeHints")))
        previousHandler(type, context, text);
}

qint64 timed(const std::function<void()>& f, int rounds = 5)
{
    std::vector<qint64> runs;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        runs.push_back(t.nsecsElapsed());
    }
    return median(runs);
}

// Times an audit and the un-audit after it, several times over on the same bill.
std::pair<qint64, qint64> auditAndUnaudit(BillService& service, const QString& number, int rounds = 5)
{
    std::vector<qint64> audits, unaudits;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        const BillResult a = service.Audit(number);
        audits.push_back(t.nsecsElapsed());
        if (!a.done())
            qFatal("audit refused: %s", qPrintable(a.text));
        t.start();
        const BillResult u = service.Unaudit(number);
        unaudits.push_back(t.nsecsElapsed());
        if (!u.done())
            qFatal("un-audit refused: %s", qPrintable(u.text));
    }
    return {median(audits), median(unaudits)};
}

} // namespace

class WarehouseBench final : public QObject
{
    Q_OBJECT
public:
    explicit WarehouseBench(int goods) : m_goods(goods) {}

private slots:
    void figures()
    {
        // Over the test library's handler, which is installed when the run begins.
        previousHandler = qInstallMessageHandler(quietHandler);
        TestSession s;
        Database& db = s.db();
        build(db, m_goods);
        const QString engine = backendName();
        const int step = std::max(1, m_goods / billLines);

        // --- a 200-line stock transfer from the first warehouse into the second
        {
            BillService service(s.session(), stockTransferKind());
            BillDraft d;
            for (int n = 0; n < billLines; ++n) {
                BillLineInput l;
                l.code = code((n * step) % m_goods);
                l.unit = QStringLiteral("个");
                l.quantity = Decimal(1 + n % 5);
                l.warehouse = warehouse(0);
                l.targetWarehouse = warehouse(1);
                d.lines << l;
            }
            const BillResult saved = service.Save(d);
            if (!saved.done())
                qFatal("transfer not saved: %s", qPrintable(saved.text));
            const auto [audit, unaudit] = auditAndUnaudit(service, saved.number);
            report(engine + QStringLiteral(" 库存调拨 %1 lines: audit").arg(billLines), audit);
            report(engine + QStringLiteral(" 库存调拨 %1 lines: un-audit").arg(billLines), unaudit);
            // The same moves bare: two relative updates a line, prepared once, one transaction.
            const auto bare = [&](int sign) {
                TransactionGuard tx(db);
                auto move = [&](int w) {
                    return Statement(db, QStringLiteral("update ") + quoteIdentifier(warehouse(w)) + QStringLiteral(" set ") +
                                             RoundedAdd(QStringLiteral("数量"), 6) + QLatin1Char(',') +
                                             RoundedAdd(QStringLiteral("金额"), 4) + QStringLiteral(" where 编码=?"));
                };
                Statement out = move(0), in = move(1);
                for (const BillLineInput& l : std::as_const(d.lines)) {
                    const Decimal q = l.quantity * Decimal(sign);
                    const Decimal a = q * Decimal(2);
                    out.exec({(-q).toVariant(), (-a).toVariant(), l.code});
                    in.exec({q.toVariant(), a.toVariant(), l.code});
                }
                tx.commit();
            };
            std::vector<qint64> forth, back;
            for (int i = 0; i < 5; ++i) {
                forth.push_back(timed([&] { bare(1); }, 1));
                back.push_back(timed([&] { bare(-1); }, 1));
            }
            report(engine + QStringLiteral("   the same statements bare, forth"), median(forth));
            report(engine + QStringLiteral("   the same statements bare, back"), median(back));
            report(engine + QStringLiteral("   audit / bare: %1×").arg(double(audit) / double(std::max<qint64>(1, median(forth))), 0, 'f', 2), 0);
            // Between the two: the posting core alone (both rows and 组合库存 of each, the
            // journal), without the bill around it.
            const auto core = [&](StockDirection direction) {
                StockPoster poster(db);
                TransactionGuard tx(db);
                poster.setDocument({QStringLiteral("DB"), QStringLiteral("BENCH"), QStringLiteral("888")});
                int sequence = 0;
                for (const BillLineInput& l : std::as_const(d.lines)) {
                    StockLine line;
                    line.warehouse = l.warehouse;
                    line.targetWarehouse = l.targetWarehouse;
                    line.code = l.code;
                    line.unit = l.unit;
                    line.quantity = l.quantity;
                    line.baseQuantity = l.quantity;
                    line.sequence = ++sequence;
                    poster.AddLine(StockEffect::transfer(), direction, line);
                }
                poster.Post();
                tx.commit();
            };
            forth.clear();
            back.clear();
            for (int i = 0; i < 5; ++i) {
                forth.push_back(timed([&] { core(StockDirection::Audit); }, 1));
                back.push_back(timed([&] { core(StockDirection::Unaudit); }, 1));
            }
            report(engine + QStringLiteral("   the posting core alone (StockPoster), forth"), median(forth));
            report(engine + QStringLiteral("   the posting core alone (StockPoster), back"), median(back));
        }

        // --- a 200-line stock-take of the third warehouse
        {
            BillService service(s.session(), stockTakeKind());
            BillDraft d;
            d.header.insert(QStringLiteral("货位"), warehouse(2));
            for (int n = 0; n < billLines; ++n) {
                BillLineInput l;
                l.code = code((n * step + 1) % m_goods);
                l.unit = QStringLiteral("个");
                l.quantity = Decimal(perWarehouse + 3 - n % 7);
                d.lines << l;
            }
            const BillResult saved = service.Save(d);
            if (!saved.done())
                qFatal("stock-take not saved: %s", qPrintable(saved.text));
            const auto [audit, unaudit] = auditAndUnaudit(service, saved.number);
            report(engine + QStringLiteral(" 库存盘点 %1 lines: audit").arg(billLines), audit);
            report(engine + QStringLiteral(" 库存盘点 %1 lines: un-audit").arg(billLines), unaudit);
            // The same bare: the warehouse row read under its lock, set to the count, and the
            // totals moved by the difference; then back to the book figures the same way.
            const QString w = quoteIdentifier(warehouse(2));
            const auto bare = [&](bool toCount) {
                TransactionGuard tx(db);
                Statement read(db, QStringLiteral("select 数量,金额 from ") + w + QStringLiteral(" where 编码=?") + db.dialect().forUpdate());
                Statement set(db, QStringLiteral("update ") + w + QStringLiteral(" set 数量=?,金额=? where 编码=?"));
                Statement totals(db, QStringLiteral("update 库存 set ") + RoundedAdd(QStringLiteral("数量"), 6) + QLatin1Char(',') +
                                         RoundedAdd(QStringLiteral("金额"), 4) + QStringLiteral(" where 编码=?"));
                for (const BillLineInput& l : std::as_const(d.lines)) {
                    const Rows r = read.query({l.code});
                    const Decimal q = Decimal::fromVariant(r.first().value(0));
                    const Decimal a = Decimal::fromVariant(r.first().value(1));
                    const Decimal nq = toCount ? l.quantity : Decimal(perWarehouse);
                    const Decimal na = nq * Decimal(2);
                    set.exec({nq.toVariant(), na.toVariant(), l.code});
                    totals.exec({(nq - q).toVariant(), (na - a).toVariant(), l.code});
                }
                tx.commit();
            };
            std::vector<qint64> forth, back;
            for (int i = 0; i < 5; ++i) {
                forth.push_back(timed([&] { bare(true); }, 1));
                back.push_back(timed([&] { bare(false); }, 1));
            }
            report(engine + QStringLiteral("   the same statements bare, to the count"), median(forth));
            report(engine + QStringLiteral("   the same statements bare, back"), median(back));
            report(engine + QStringLiteral("   audit / bare: %1×").arg(double(audit) / double(std::max<qint64>(1, median(forth))), 0, 'f', 2), 0);
        }

        // --- the stock alarm over the totals: every goods item lies outside its limits
        {
            qsizetype rows = 0;
            report(engine + QStringLiteral(" 库存报警, the totals: StockAlarm()"), timed([&] { rows = StockAlarm(db, {}).size(); }));
            report(engine + QStringLiteral("   (%1 rows)").arg(rows), 0);
            report(engine + QStringLiteral(" 库存报警, one warehouse: StockAlarm()"),
                   timed([&] { rows = StockAlarm(db, warehouse(0)).size(); }));
            report(engine + QStringLiteral("   (%1 rows)").arg(rows), 0);
            report(engine + QStringLiteral(" 库存报警, the totals: its first %1 rows").arg(DataGridModel::firstRows),
                   timed([&] { rows = StockAlarm(db, {}, AlarmFilter::All, DataGridModel::firstRows).size(); }));
            // The screen shown offscreen: as it was, the whole list read before anything shows;
            // now its first screen (read, put in the grid and drawn), then the whole list.
            std::vector<qint64> whole, first, rest;
            for (int i = 0; i < 5; ++i) {
                QueryScreenSetup setup = StockAlarmScreen();
                setup.firstScreen = nullptr;
                QueryScreen before(s.session(), setup);
                before.show();
                QElapsedTimer t;
                t.start();
                before.runQuery();
                before.grid()->view()->viewport()->repaint();
                whole.push_back(t.nsecsElapsed());
            }
            for (int i = 0; i < 5; ++i) {
                QueryScreen screen(s.session(), StockAlarmScreen());
                screen.show();
                QElapsedTimer t;
                t.start();
                screen.runQuery();
                screen.grid()->view()->viewport()->repaint();
                first.push_back(t.nsecsElapsed());
                rows = screen.grid()->rowCount();
                t.start();
                screen.finishLoading();
                rest.push_back(t.nsecsElapsed());
                if (screen.rows().size() != StockAlarm(db, {}).size())
                    qFatal("the alarm screen lost rows");
            }
            report(engine + QStringLiteral(" 库存报警管理 (Tfrm_kcbj), whole list before showing"), median(whole));
            report(engine + QStringLiteral(" 库存报警管理 (Tfrm_kcbj), first screen shown"), median(first));
            report(engine + QStringLiteral("   (%1 rows in it)").arg(rows), 0);
            report(engine + QStringLiteral(" 库存报警管理 (Tfrm_kcbj), then the whole list"), median(rest));
        }

        // --- the adjustment list of one warehouse
        {
            qsizetype rows = 0;
            report(engine + QStringLiteral(" 库存调整管理 list, one warehouse, all"),
                   timed([&] { rows = AdjustmentList(db, warehouse(0), AdjustListFilter::All).size(); }));
            report(engine + QStringLiteral("   (%1 rows)").arg(rows), 0);
            report(engine + QStringLiteral(" 库存调整管理 list, one warehouse, name part"),
                   timed([&] { rows = AdjustmentList(db, warehouse(0), AdjustListFilter::Positive, QStringLiteral("商品99")).size(); }));
            report(engine + QStringLiteral("   (%1 rows)").arg(rows), 0);
        }
        qInstallMessageHandler(previousHandler);
    }

private:
    int m_goods;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int goods = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    qputenv("QTEST_FUNCTION_TIMEOUT", "86400000");
    WarehouseBench bench(goods);
    char* args[] = {argv[0]};
    return runOnEveryBackend(&bench, 1, args);
}

#include "bench_warehouse.moc"
