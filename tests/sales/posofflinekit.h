#pragma once

// What the tests of the counter without its server share: a shop on the server (the counter's
// warehouse, cash account, goods, members and defaults), a till with its own program folder and
// local copy, selling as the counter window does, and probes of what the server posted.

#include "billtestkit.h"

#include "decimal.h"
#include "inifile.h"
#include "pos.h"
#include "posoffline.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace mzt::test {

// The counter's warehouse 门店 and a second one 总仓, the cash account 前台现金 holding 100, the
// counter's defaults, three goods: G1 (包, barcode 6901, 售价 0.9), G2 (个, barcode 6902, 售价
// 12.5), G3 (个, barcode 6903, 售价 20), 1000 of each everywhere; the member VIP1 (普通会员,
// 0.9 off).
inline void setUpShop(Database& d)
{
    for (const QString& w : {QStringLiteral("门店"), QStringLiteral("总仓")})
        addWarehouse(d, w);
    d.exec(QStringLiteral(
        "insert into 银行帐户表(编号,账户名称,期初额,期未额) values('01','前台现金',100,100)"));
    GoodsItem noodles = noodleGoods();
    noodles.remark = QStringLiteral("6901");
    addGoods(d, noodles);
    GoodsItem cup{.code = QStringLiteral("G2"),
                  .name = QStringLiteral("保温杯"),
                  .unit = QStringLiteral("个"),
                  .bigUnit = QStringLiteral("个"),
                  .smallPack = 1,
                  .packing = QStringLiteral("1个"),
                  .unitNames = QStringLiteral("个"),
                  .cost = 8,
                  .wholesale = 10,
                  .retail = QStringLiteral("12.5"),
                  .remark = QStringLiteral("6902")};
    addGoods(d, cup);
    cup.code = QStringLiteral("G3");
    cup.name = QStringLiteral("水壶");
    cup.retail = 20;
    cup.remark = QStringLiteral("6903");
    addGoods(d, cup);
    setStock(d, {QStringLiteral("门店"), QStringLiteral("总仓"), QStringLiteral("库存")}, 1000, 5000);
    d.exec(QStringLiteral(
        "insert into 会员(快捷码,持卡人姓名,卡号,会员售价) values('ZS','张三','VIP1','普通会员')"));
    d.exec(QStringLiteral("insert into 会员活动(会员类型,折扣) values('普通会员折扣',0.9)"));
    d.exec(QStringLiteral(
        "insert into 默认资料表(指针,POS仓库,收款去向,POS打印小票) values('商场POS','门店','前台现金',0)"));
}

// One till: its program folder (posset.ini with its 收银机号), its local copy and "888" selling
// on it. close() and open() are the program ending and starting again.
struct Till
{
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    LoginContext login;
    std::unique_ptr<BdChangeSettings> settings;
    std::unique_ptr<PosLocalCopy> copy;
    std::unique_ptr<Session> session;

    explicit Till(const QString& code, const QString& site = {})
    {
        IniFile ini(QDir(dir.path()).filePath(QStringLiteral("posset.ini")));
        ini.setValue(QStringLiteral("currensys"), QStringLiteral("收银机号"), code);
        ini.save();
        login.JobNo = QStringLiteral("888");
        login.OperatorName = QStringLiteral("系统管理员");
        login.SalesSite = site;
        login.loggedIn = true;
        open();
    }
    void open()
    {
        settings = std::make_unique<BdChangeSettings>(dir.path());
        copy = std::make_unique<PosLocalCopy>(dir.path());
        session = std::make_unique<Session>(Session{copy->db(), prompter, login, *settings, dir.path()});
    }
    void close()
    {
        session.reset();
        copy.reset();
        settings.reset();
    }
    Database& db() { return copy->db(); }

    // A sale as the counter makes it offline: the entries scanned (barcodes, "[[card" for a
    // member), what is forgiven, checked out and paid with the cash given. Its number, or
    // empty when it was not paid.
    QString sell(const QStringList& entries, const QDateTime& at,
                 const QString& forgiven = QStringLiteral("0"), const Decimal& tendered = Decimal(1000))
    {
        PosSale pos(*session, QStringLiteral("门店"), QStringLiteral("前台现金"), nullptr, PosMode::Offline);
        if (!pos.open(at))
            return {};
        for (const QString& e : entries)
            pos.HandleEntry(e);
        pos.setRounding(forgiven);
        const PosCheckout c = pos.Checkout(at);
        if (!c.payable || !pos.PayPosSale(c.number, c.due, tendered, at.date()))
            return {};
        return c.number;
    }
};

inline Decimal figure(Database& db, const QString& sql, const QVariantList& values = {})
{
    return Decimal::fromVariant(db.scalar(sql, values).value_or(QVariant()));
}

inline Decimal cashBalance(Database& db)
{
    return figure(db, QStringLiteral("select 期未额 from 银行帐户表 where 账户名称='前台现金'"));
}

// How often a sale was posted on the server: bills, receipts, ledger rows, receivables.
inline QString postedTimes(Database& db, const QString& n)
{
    return QStringList{
        QString::number(
            count(db, QStringLiteral("select count(*) from 销售主 where 单号=? and 审核标志=1"), {n})),
        QString::number(count(db, QStringLiteral("select count(*) from 销售收款表 where 处理单号=?"), {n})),
        QString::number(count(db,
                              QStringLiteral("select count(*) from 现金明细表 where 编码 in "
                                             "(select 收款单编码 from 销售收款表 where 处理单号=?)"),
                              {n})),
        QString::number(count(db, QStringLiteral("select count(*) from 销售应收款表 where 处理单据=?"), {n}))}
        .join(QLatin1Char('/'));
}

// The server's books agree with the sales posted: every receipt equals its sale's total less
// what it forgave, the receivables are settled, the cash moved by the receipts, and the
// counter's stock fell by the goods the audited POS lines took out. Empty, or what disagrees.
inline QString booksDisagreement(Database& db, const Decimal& cashBefore,
                                 const QMap<QString, Decimal>& stockBefore)
{
    QStringList out;
    const Decimal due = figure(db, QStringLiteral("select coalesce(sum(金额合计-本次收款),0) from 销售主 "
                                                  "where 单号 like 'POS%' and 审核标志=1"));
    const Decimal received = figure(db, QStringLiteral("select coalesce(sum(收款金额),0) from 销售收款表"));
    if (due != received)
        out << QStringLiteral("due %1 received %2").arg(due.toString(), received.toString());
    if (cashBalance(db) != cashBefore + received)
        out << QStringLiteral("cash %1").arg(cashBalance(db).toString());
    const Decimal owed = figure(db, QStringLiteral("select coalesce(sum(欠款),0) from 销售应收款表"));
    if (!owed.isZero())
        out << QStringLiteral("owed %1").arg(owed.toString());
    for (auto it = stockBefore.cbegin(); it != stockBefore.cend(); ++it) {
        const Decimal sold =
            figure(db,
                   QStringLiteral("select coalesce(sum(l.数量),0) from 销售子 l join 销售主 h on "
                                  "h.单号=l.单号 where h.审核标志=1 and l.编码=?"),
                   {it.key()});
        for (const QString& table : {QStringLiteral("门店"), QStringLiteral("库存")}) {
            const Decimal now = stockValue(db, table, it.key(), QStringLiteral("数量"));
            if (now != it.value() - sold)
                out << QStringLiteral("%1 %2: %3 after selling %4 of %5")
                           .arg(table, it.key(), now.toString(), sold.toString(), it.value().toString());
        }
    }
    return out.join(QStringLiteral("; "));
}

} // namespace mzt::test
