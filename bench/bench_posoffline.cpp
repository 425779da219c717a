// Figures of the counter without its server, at a shop's size: the local copy of 100,000
// goods made from nothing, brought up to date when nothing changed and when a few prices did;
// a barcode scan on the copy; a sale paid offline (queued); 1,000 queued sales posted on the
// server. Runs on SQLite, then on PostgreSQL when MZT_TEST_PG is set (the server's engine; the
// copy is always SQLite). Arguments: [goods] [sales].
#include "benchkit.h"
#include "testdb.h"

#include "decimal.h"
#include "inifile.h"
#include "pos.h"
#include "posoffline.h"
#include "stocktables.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace mzt;
using mzt::bench::median;
using mzt::bench::report;

namespace {

// The counter's warehouse and cash account. build writes them into 货位, 银行帐户表 and 默认资料表, and
// PosSale is opened with these same two names, so they have to stay equal.
const QString warehouse = QStringLiteral("门店");
const QString account = QStringLiteral("前台现金");

// Zero-padded goods code: goodsCode(7) gives B0101000007. The six padded digits keep string order
// equal to numeric order up to 999,999 goods.
QString goodsCode(int i)
{
    return QStringLiteral("B0101%1").arg(i, 6, 10, QLatin1Char('0'));
}

// Barcode of goods i is 69 followed by i padded to 11 digits, so barcode(7) is 6900000000007.
// build stores it in both 条码 and 备注.
QString barcode(int i)
{
    return QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0'));
}

// The server: the counter's warehouse, account and defaults, the goods (stock rows for the
// first `stocked`), members. The short-term goods search index is left out: its triggers
// would make filling 100,000 goods take minutes and the copy does not read it.
void build(Database& db, int goods, int stocked)
{
    QElapsedTimer t;
    t.start();
    // The triggers are dropped before the transaction opens: three names on SQLite, one trigger on
    // 商品 on PostgreSQL. With "if exists", each drop does nothing when that trigger is absent.
    if (db.dialect().isSqlite()) {
        for (const char* trigger : {"商品字组_新增", "商品字组_删除", "商品字组_修改"})
            db.exec(QStringLiteral("drop trigger if exists ") + QString::fromUtf8(trigger));
    } else {
        db.exec(QStringLiteral("drop trigger if exists 商品字组_维护 on 商品"));
    }
    // Everything inserted below commits together. analyze runs only after the commit.
    TransactionGuard tx(db);
    db.exec(QStringLiteral("insert into 货位 (货位编码, 货位名称) values (?, ?)"), {warehouse, warehouse});
    StockTables::CreateWarehouseTable(db, warehouse);
    db.exec(QStringLiteral("insert into 银行帐户表(编号,账户名称,期初额,期未额) values('01',?,0,0)"),
            {account});
    db.exec(
        QStringLiteral("insert into 默认资料表(指针,POS仓库,收款去向,POS打印小票) values('商场POS',?,?,0)"),
        {warehouse, account});
    bench::BulkInsert goodsRows(db, QStringLiteral("商品"),
                                {QStringLiteral("编码"), QStringLiteral("条码"), QStringLiteral("品名"),
                                 QStringLiteral("单位"), QStringLiteral("大包装"), QStringLiteral("小包装"),
                                 QStringLiteral("进价"), QStringLiteral("批价"), QStringLiteral("售价"),
                                 QStringLiteral("淘汰否"), QStringLiteral("柜组"), QStringLiteral("换算数"),
                                 QStringLiteral("备注")},
                                200);
    // Every goods row carries the same prices and packing (purchase 1.5, wholesale 2, sale 2.5).
    // Only the code, name and barcode vary with i.
    for (int i = 0; i < goods; ++i)
        goodsRows.add({goodsCode(i), barcode(i), QStringLiteral("商品%1号 可乐").arg(i),
                       QStringLiteral("包*24"), QStringLiteral("件"), 288, QStringLiteral("1.5"), 2,
                       QStringLiteral("2.5"), QStringLiteral("否"), QStringLiteral("1件*12袋*24包"),
                       QStringLiteral("件袋包"), barcode(i)});
    goodsRows.flush();
    // Only the first `stocked` goods get stock rows, which is why the sales below draw their
    // barcodes from that range only.
    for (int i = 0; i < stocked; ++i)
        StockTables::AddGoodsRows(db, goodsCode(i));
    bench::BulkInsert members(db, QStringLiteral("会员"),
                              {QStringLiteral("快捷码"), QStringLiteral("持卡人姓名"), QStringLiteral("卡号"),
                               QStringLiteral("会员售价")});
    for (int i = 0; i < 5000; ++i)
        members.add({QStringLiteral("M%1").arg(i), QStringLiteral("会员%1").arg(i),
                     QStringLiteral("VIP%1").arg(i), QStringLiteral("普通会员")});
    members.flush();
    db.exec(QStringLiteral("insert into 会员活动(会员类型,折扣) values('普通会员折扣',0.9)"));
    tx.commit();
    // PostgreSQL gets fresh planner statistics after the bulk load; SQLite is left as it is.
    if (!db.dialect().isSqlite())
        db.exec(QStringLiteral("analyze"));
    report(QStringLiteral("build the server: %1 goods, 5,000 members").arg(goods), t.nsecsElapsed());
}

class PosOfflineBench final : public QObject
{
    Q_OBJECT
public:
    PosOfflineBench(int goods, int sales) : m_goods(goods), m_sales(sales) {}

private slots:
    void offline()
    {
        std::printf("%s\n", qPrintable(test::backendName()));
        test::TestSession s;
        Database& server = s.db();
        // At most 1,000 goods are stocked: with 100,000 goods stocked is 1,000, and with 500 goods
        // it is 500.
        const int stocked = std::min(m_goods, 1000);
        build(server, m_goods, stocked);

        QTemporaryDir folder;
        // The ini file sets 收银机号 to B1 under section currensys. It is saved before PosLocalCopy is
        // created on the same folder.
        IniFile ini(QDir(folder.path()).filePath(QStringLiteral("posset.ini")));
        ini.setValue(QStringLiteral("currensys"), QStringLiteral("收银机号"), QStringLiteral("B1"));
        ini.save();
        PosLocalCopy copy(folder.path());
        QElapsedTimer t;

        t.start();
        // The first refresh fills the empty copy. If it fails, the slot stops, because every later
        // figure needs a filled copy.
        PosCopyRefresh r = RefreshPosLocalCopy(server, copy.db());
        report(QStringLiteral("refresh, first (full): %1 rows").arg(r.rowsCopied), t.nsecsElapsed());
        if (!r.done) {
            std::printf("refresh failed: %s\n", qPrintable(r.text));
            return;
        }
        // Five refreshes with no server change. The rows-copied count shown is the one from the
        // last of them.
        std::vector<qint64> same;
        for (int i = 0; i < 5; ++i) {
            t.start();
            r = RefreshPosLocalCopy(server, copy.db());
            same.push_back(t.nsecsElapsed());
        }
        report(QStringLiteral("refresh, nothing changed, median of 5 (%1 rows)").arg(r.rowsCopied),
               median(same));
        std::vector<qint64> few;
        for (int i = 0; i < 5; ++i) {
            // Round i raises the sale price of ten goods not touched before: round 0 changes codes
            // 1 to 10, round 4 codes 41 to 50. So each refresh sees exactly ten changed rows, and
            // the update runs before the timer starts.
            server.exec(QStringLiteral("update 商品 set 售价=售价+1 where 编码 in (?,?,?,?,?,?,?,?,?,?)"),
                        {goodsCode(i * 10 + 1), goodsCode(i * 10 + 2), goodsCode(i * 10 + 3),
                         goodsCode(i * 10 + 4), goodsCode(i * 10 + 5), goodsCode(i * 10 + 6),
                         goodsCode(i * 10 + 7), goodsCode(i * 10 + 8), goodsCode(i * 10 + 9),
                         goodsCode(i * 10 + 10)});
            t.start();
            r = RefreshPosLocalCopy(server, copy.db());
            few.push_back(t.nsecsElapsed());
        }
        report(QStringLiteral("refresh, 10 prices changed, median of 5 (%1 rows)").arg(r.rowsCopied),
               median(few));
        t.start();
        // The true argument asks for a full refresh over a copy that is already filled, as the
        // report label says.
        r = RefreshPosLocalCopy(server, copy.db(), true);
        report(QStringLiteral("refresh, full again over the copy (%1 rows)").arg(r.rowsCopied),
               t.nsecsElapsed());

        // The counter on the copy.
        test::ScriptedPrompter prompter;
        LoginContext login;
        login.JobNo = QStringLiteral("888");
        login.OperatorName = QStringLiteral("系统管理员");
        BdChangeSettings settings(folder.path());
        // The counter's session is built on the local copy's database, not on the server. PosSale
        // is opened in PosMode::Offline.
        Session local{copy.db(), prompter, login, settings, folder.path()};
        const QDateTime noon(QDate(2026, 3, 2), QTime(12, 0, 0));
        PosSale pos(local, warehouse, account, nullptr, PosMode::Offline);
        pos.open(noon);
        std::vector<qint64> scans;
        // A new sale starts every 10 scans, giving 100 sales of 10 lines. At 100,000 goods, i*97
        // reaches at most 96,903 (i=999), so all 1,000 scanned barcodes differ.
        for (int i = 0; i < 1000; ++i) {
            if (i % 10 == 0)
                pos.NewSale(noon);
            const QString code = barcode(i * 97 % m_goods);
            t.start();
            pos.ScanBarcode(code);
            scans.push_back(t.nsecsElapsed());
        }
        report(QStringLiteral("ScanBarcode offline at %1 goods, median of 1,000").arg(m_goods),
               median(scans));

        std::vector<qint64> pays;
        for (int i = 0; i < m_sales; ++i) {
            // Each sale gets its own time, one second after the previous one, starting at noon.
            const QDateTime at = noon.addSecs(i);
            pos.NewSale(at);
            for (int l = 0; l < 3; ++l)
                pos.ScanBarcode(barcode((i * 7 + l * 331) % stocked));
            const PosCheckout c = pos.Checkout(at);
            // The timer starts after Checkout, so only PayPosSale is measured, paying exactly the
            // amount due. If the checkout is not payable or the payment fails, the slot prints the
            // prompter's last message and stops.
            t.start();
            if (!c.payable || !pos.PayPosSale(c.number, c.due, c.due, at.date())) {
                std::printf("the sale was not paid: %s\n", qPrintable(prompter.last()));
                return;
            }
            pays.push_back(t.nsecsElapsed());
        }
        report(QStringLiteral("PayPosSale offline (queued), 3 lines, median of %1").arg(m_sales),
               median(pays));

        t.start();
        // Sends the sales queued in the copy to the server session. The posted, refused and
        // pending counts are reported together with the total time.
        const PosUploadResult up = UploadQueuedSales(s.session(), copy.db());
        const qint64 upload = t.nsecsElapsed();
        report(QStringLiteral("upload %1 queued sales (%2 posted, %3 refused, %4 left)")
                   .arg(m_sales)
                   .arg(up.posted)
                   .arg(up.refused)
                   .arg(up.pending),
               upload);
        // The per-sale figure is printed only when something was posted, which also keeps the
        // division away from zero.
        if (up.posted > 0)
            report(QStringLiteral("  per sale"), upload / up.posted);
        std::printf(
            "goals: scan < 5 ms, full refresh < 10 s, unchanged < 1 s, 1,000 sales uploaded < 60 s\n");
        std::fflush(stdout);
    }

private:
    int m_goods;
    int m_sales;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The goods and sales counts come from the first two arguments, defaulting to 100,000 and
    // 1,000. A non-numeric argument gives 0.
    const int goods = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int sales = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000;
    PosOfflineBench bench(goods, sales);
    // 86,400,000 ms raises QTest's per-function timeout to one day, since this one slot runs the
    // whole benchmark.
    qputenv("QTEST_FUNCTION_TIMEOUT", "86400000");
    // Only the program name is passed on, so the count arguments never reach the QTest command
    // line.
    std::vector<char*> args{argv[0]};
    return test::runOnEveryBackend(&bench, int(args.size()), args.data());
}

#include "bench_posoffline.moc"
