// Figures of the counter at a shop's size: a barcode scan among 100,000 goods; paying a sale
// of 30 lines (PosSale::PayPosSale: money lock, audit, stock out, receivable, receipt, cash)
// against the floor, the same statements as plain SQL in one transaction; opening the counter
// over 20,000 sales of the day, parked and paid. Runs on SQLite, then on PostgreSQL when
// MZT_TEST_PG is set. Arguments: [goods] [rounds] [sales of the day].
#include "benchkit.h"
#include "testdb.h"

#include "cashledger.h"
#include "decimal.h"
#include "pos.h"
#include "posreceipt.h"
#include "stocktables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace mzt;
using mzt::bench::median;
using mzt::bench::report;

namespace {

// This name is at once the 货位 code, its name and the warehouse table that every sale ships from.
const QString warehouse = QStringLiteral("门店");
const QString account = QStringLiteral("前台现金");

// goodsCode and barcode map the same index to one goods item. For example, 5 gives B0101000005 and
// 6900000000005, so scans and generated sales find the goods that build inserted.
QString goodsCode(int i)
{
    return QStringLiteral("B0101%1").arg(i, 6, 10, QLatin1Char('0'));
}

QString barcode(int i)
{
    return QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0'));
}

// Goods with their stock rows in 门店, 库存 and 库存2; the warehouse and the cash account.
void build(Database& db, int goods)
{
    QElapsedTimer t;
    t.start();
    // Everything goes into one transaction. Each goods item gets quantity 100000 and amount 150000
    // in 门店, 库存 and 库存2.
    TransactionGuard tx(db);
    db.exec(QStringLiteral("insert into 货位 (货位编码, 货位名称) values (?, ?)"), {warehouse, warehouse});
    StockTables::CreateWarehouseTable(db, warehouse);
    db.exec(QStringLiteral("insert into 银行帐户表(编号,账户名称,期初额,期未额) values('01',?,0,0)"),
            {account});
    Statement goodsRow(
        db, QStringLiteral("insert into 商品 (编码, 条码, 品名, 单位, 大包装, 小包装, 进价, 批价, 售价, "
                           "淘汰否, 柜组, 换算数, 备注) values (?, ?, ?, '包*24', '件', 288, 1.5, 2, "
                           "2.5, '否', '1件*12袋*24包', '件袋包', ?)"));
    Statement shop(
        db, QStringLiteral("insert into ") + quoteIdentifier(warehouse) +
                QStringLiteral(" (货位,编码,数量,金额,日期,标记,组合库存) values (?,?,100000,150000,'2026-01-"
                               "01',0,'0')"));
    Statement total(db, QStringLiteral("insert into 库存 (货位,编码,数量,金额,日期,标记,组合库存) "
                                       "values ('库存',?,100000,150000,'2026-01-01',0,'0')"));
    Statement copy(db, QStringLiteral("insert into 库存2 (货位,编码,数量,金额,日期,标记,组合库存) "
                                      "values ('库存2',?,100000,150000,'2026-01-01',0,'0')"));
    for (int i = 0; i < goods; ++i) {
        const QString code = goodsCode(i);
        goodsRow.exec({code, barcode(i), QStringLiteral("商品%1号 可乐").arg(i), barcode(i)});
        shop.exec({warehouse, code});
        total.exec({code});
        copy.exec({code});
    }
    tx.commit();
    // Only PostgreSQL is given fresh statistics after the bulk load.
    if (!db.dialect().isSqlite())
        db.exec(QStringLiteral("analyze"));
    report(QStringLiteral("build %1 goods").arg(goods), t.nsecsElapsed());
}

// A parked sale of `lines` goods spread over the list; its number.
QString parkSale(PosSale& pos, int lines, int goods, int round, const QDateTime& now)
{
    pos.NewSale(now);
    for (int l = 0; l < lines; ++l)
        pos.ScanBarcode(barcode((round * 7919 + l * 3301) % goods));
    // A failed park is printed, and the returned number is still whatever savedNumber holds.
    if (!pos.ParkSale(now))
        std::printf("the sale was not parked\n");
    return pos.engine().savedNumber();
}

// The statements of a paid sale as plain SQL in one transaction: the money lock, the stored
// header, the flag, the log, per line the goods with the warehouse row and the updates of the
// warehouse, 库存 and 库存2, the receivable, the receipt with its code, the balance and the
// ledger row.
void floorPay(Database& db, const QString& number, int round)
{
    // Replays the statements of a payment by hand. A sale missing from 销售主 is printed and the
    // function returns before commit.
    TransactionGuard tx(db);
    LockMoney(db);
    const Rows header = db.query(
        QStringLiteral("select 金额合计,本次收款,发票号码,审核标志 from 销售主 where 单号=?"), {number});
    if (header.isEmpty()) {
        std::printf("the floor's sale %s is not stored\n", qPrintable(number));
        return;
    }
    const QVariant total = header.first().value(0);
    db.exec(QStringLiteral("update 销售主 set 审核标志=1,日期=? where 单号=? and 审核标志=0"),
            {QStringLiteral("2026-03-02"), number});
    db.exec(QStringLiteral("insert into 日志 (日期, 时间, 操作电脑名, 操作员, 操作内容, 性质, 工号) values "
                           "('2026-03-02','12:00:00','本地计算机','系统管理员',?,'重要','888')"),
            {QString(QStringLiteral("审核销售单据,单据号为:") + number)});
    // The header is read again and the result dropped, so the floor pays the same reads as the
    // payment.
    db.query(QStringLiteral("select * from 销售主 where 单号=?"), {number});
    const Rows lines = db.query(
        QStringLiteral("select 出货仓库,编码,大单位,件数量,金额,数量 from 销售子 where 单号=? order by 序号"),
        {number});
    const QString w = quoteIdentifier(warehouse);
    // The stock reads and updates are prepared once per call and reused for each line.
    Statement readShop(db, QStringLiteral("select 进价,小包装,") + w +
                               QStringLiteral(".数量,柜组,换算数,单位,大包装,小包装 from 商品,") + w +
                               QStringLiteral(" where ") + w + QStringLiteral(".编码=商品.编码 and ") + w +
                               QStringLiteral(".编码=?"));
    Statement readTotal(db, QStringLiteral("select 进价,小包装,库存.数量,柜组,换算数 from 商品,库存 where "
                                           "库存.编码=商品.编码 and 库存.编码=?"));
    auto update = [](const QString& table) -> QString {
        return QStringLiteral("update ") + quoteIdentifier(table) +
               QStringLiteral(" set 数量=数量-?,金额=金额-?,组合库存=? where 编码=?");
    };
    Statement updateShop(db, update(warehouse));
    Statement updateTotal(db, update(QStringLiteral("库存")));
    Statement updateCopy(db, update(QStringLiteral("库存2")));
    for (const Row& l : lines) {
        // The values follow the select's column order: 数量 (5) and 金额 (4) are subtracted, 组合库存 is
        // set to "0", and the row is matched on 编码 (1).
        const QVariantList values{l.value(5), l.value(4), QStringLiteral("0"), l.value(1)};
        readShop.query({l.value(1)});
        updateShop.exec(values);
        readTotal.query({l.value(1)});
        updateTotal.exec(values);
        updateCopy.exec(values);
    }
    db.exec(QStringLiteral(
                "insert into 销售应收款表(订单号,处理单据,客户名称,应收款编码,发生日期,收款日期,应收款,"
                "去零头,已收款,欠款,录入日期,付清状态,发票号) values('',?,'',?,'2026-03-02','2026-03-02',"
                "?,0,?,0,'2026-03-02','已付清','')"),
            {number, QStringLiteral("YSF%1").arg(round), total, total});
    // The receipt code is SKF plus the round in six digits, so round 3 gives SKF000003. The max
    // lookup below is run but its result is not used.
    const QString receipt = QStringLiteral("SKF%1").arg(round, 6, 10, QLatin1Char('0'));
    db.query(QStringLiteral("select max(收款单编码) from 销售收款表 where 收款单编码 like ?"),
             {QStringLiteral("SKF%")});
    db.exec(QStringLiteral(
                "insert into 销售收款表(客户名称,收款单编码,收款日期,收款金额,发票号,经手人,收款方式,"
                "收款去向,审核标志,备注,处理单号) values('',?,'2026-03-02',?,'','系统管理员','现金',?,1,"
                "'自动审核生成收款单',?)"),
            {receipt, total, account, number});
    db.exec(QStringLiteral("update 银行帐户表 set 期未额=期未额+? where 账户名称=?"), {total, account});
    // The balance is read after the update, so the ledger row records the account total including
    // this sale.
    const QVariant balance =
        db.scalar(QStringLiteral("select 期未额 from 银行帐户表 where 账户名称=?"), {account})
            .value_or(QVariant());
    db.query(QStringLiteral("select max(自动编码) from 现金明细表 where 自动编码 like ?"),
             {QStringLiteral("ZDBMF%")});
    // The ledger code is ZDBMF plus the round in six digits, which keeps it distinct for each
    // round.
    db.exec(
        QStringLiteral(
            "insert into 现金明细表(自动编码,编码,日期,业务类型,贷方发生,借方发生,余额,票据号码,备注,"
            "审核状态) values(?,?,'2026-03-02','销售收款出入',0,?,?,'',?,1)"),
        {QStringLiteral("ZDBMF%1").arg(round, 6, 10, QLatin1Char('0')), receipt, total, balance, account});
    tx.commit();
}

// `count` POS sales of one day, every `parkedEvery`-th of them parked, two lines each.
void buildDay(Database& db, int count, int parkedEvery, int goods)
{
    QElapsedTimer t;
    t.start();
    TransactionGuard tx(db);
    Statement header(db,
                     QStringLiteral("insert into 销售主(单号,发票号,货位,客户编码,客户名称,数量合计,金额合计,"
                                    "审核标志,日期,时间,操作员,业务员,帐户,本次收款,摘要,备注,预发生款,"
                                    "发票号码) values(?,'','','SCPOS01()','商场POS直接客户','0',5,?,"
                                    "'2026-03-02',?,'系统管理员','','',0,'销售','',0,'')"));
    Statement line(db,
                   QStringLiteral("insert into 销售子(序号,单号,编码,品名,单位,售价,数量,金额,大单位,件数量,"
                                  "进率,件售价,原售价,出货仓库,备注,成本价,客户编码) values(?,?,?,"
                                  "'可乐','包',0,1,2.5,'包',1,1,2.5,0,?,'',1.5,'')"));
    for (int i = 0; i < count; ++i) {
        // Sale i is stamped 08:00 plus i seconds and numbered by that time and i % 100. For
        // example, i = 3661 gives 09:01:01 and the number POS2026030209010161().
        const QTime time = QTime(8, 0).addSecs(i);
        const QString number = QStringLiteral("POS20260302%1%2()")
                                   .arg(time.toString(QStringLiteral("HHmmss")))
                                   .arg(i % 100, 2, 10, QLatin1Char('0'));
        // Sales with i % parkedEvery == 0 get 审核标志 0, the parked ones. With parkedEvery 2, half
        // the day is parked.
        header.exec({number, i % parkedEvery == 0 ? 0 : 1, time.toString(QStringLiteral("HH:mm:ss"))});
        for (int l = 1; l <= 2; ++l)
            line.exec({l, number, goodsCode((i * 13 + l) % goods), warehouse});
    }
    tx.commit();
    if (!db.dialect().isSqlite())
        db.exec(QStringLiteral("analyze"));
    report(QStringLiteral("build %1 POS sales of the day, every %2th parked").arg(count).arg(parkedEvery),
           t.nsecsElapsed());
}

class PosBench final : public QObject
{
    Q_OBJECT
public:
    PosBench(int goods, int rounds, int sales) : m_goods(goods), m_rounds(rounds), m_sales(sales) {}

private slots:
    void counter()
    {
        std::printf("%s\n", qPrintable(test::backendName()));
        test::TestSession s;
        Database& db = s.db();
        build(db, m_goods);
        const QDateTime noon(QDate(2026, 3, 2), QTime(12, 0, 0));

        // One counter serves the scans and all payment rounds.
        PosSale pos(s.session(), warehouse, account);
        pos.open(noon);
        std::vector<qint64> scans;
        QElapsedTimer t;
        for (int i = 0; i < 1000; ++i) {
            // A new sale every 10 scans, so a sale holds at most 10 lines. Only the ScanBarcode
            // call is inside the timing.
            if (i % 10 == 0)
                pos.NewSale(noon);
            const QString code = barcode(i * 97 % m_goods);
            t.start();
            pos.ScanBarcode(code);
            scans.push_back(t.nsecsElapsed());
        }
        report(QStringLiteral("ScanBarcode at %1 goods, median of 1,000").arg(m_goods), median(scans));

        std::vector<qint64> pays, floors, receipts;
        for (int r = 0; r < m_rounds; ++r) {
            // Each round parks two 30-line sales on different goods, rounds 2r and 2r + 1. The
            // first is paid through PayPosSale and the second through floorPay, so both sides do
            // the same amount of work.
            const QDateTime moment = noon.addSecs(2 * r + 1);
            const QString sale = parkSale(pos, 30, m_goods, 2 * r, moment);
            const QString floorSale = parkSale(pos, 30, m_goods, 2 * r + 1, moment.addSecs(1));
            // The amount due is read from the stored header, so the payment is exact.
            const Decimal due = Decimal::fromVariant(
                db.scalar(QStringLiteral("select 金额合计 from 销售主 where 单号=?"), {sale})
                    .value_or(QVariant()));
            t.start();
            // A refused payment prints the prompter's last message and ends this backend's pass.
            if (!pos.PayPosSale(sale, due, due, noon.date())) {
                std::printf("the sale was not paid: %s\n", qPrintable(s.prompter().last()));
                return;
            }
            pays.push_back(t.nsecsElapsed());
            t.start();
            floorPay(db, floorSale, r);
            floors.push_back(t.nsecsElapsed());
            // The receipt copy every save writes (and a payment prints when printing is on).
            t.start();
            WriteAndPrintReceipt(s.folder(), pos.ReceiptOf(sale), LoadPosPrintSettings(s.folder()));
            receipts.push_back(t.nsecsElapsed());
        }
        const qint64 pay = median(pays);
        const qint64 floor = median(floors);
        report(QStringLiteral("PayPosSale, 30 lines, median of %1").arg(m_rounds), pay);
        report(QStringLiteral("floor of the same statements"), floor);
        // The ratio of the two medians is checked against the goal of at most 2.
        std::printf("%-64s %10.2f x\n", "PayPosSale / floor", double(pay) / double(floor));
        report(QStringLiteral("the receipt read back and its copy written (once per save)"),
               median(receipts));

        // Adds the day's sales after the payment rounds, so the counter is opened over them.
        buildDay(db, m_sales, 2, m_goods);
        std::vector<qint64> opens;
        for (int r = 0; r < 5; ++r) {
            t.start();
            // A new counter for each of the five runs, timed from construction through open. The
            // parked count is printed from the first run only.
            PosSale counter(s.session(), warehouse, account);
            counter.open(noon);
            opens.push_back(t.nsecsElapsed());
            if (r == 0)
                std::printf("parked sales listed: %d\n", counter.parkedCount());
        }
        report(QStringLiteral("open the counter over %1 sales of the day, median of 5").arg(m_sales),
               median(opens));
        std::printf("goals: scan < 2 ms, pay <= 2 x floor, open < 300 ms\n");
        std::fflush(stdout);
    }

private:
    int m_goods;
    int m_rounds;
    int m_sales;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int goods = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 15;
    const int sales = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 20000;
    PosBench bench(goods, rounds, sales);
    // Building 100,000 goods on a busy PostgreSQL takes minutes: no watchdog.
    qputenv("QTEST_FUNCTION_TIMEOUT", "86400000");
    // Only the program name is handed on, so the bench's own arguments do not reach QTest.
    std::vector<char*> args{argv[0]};
    return test::runOnEveryBackend(&bench, int(args.size()), args.data());
}

#include "bench_pos.moc"
