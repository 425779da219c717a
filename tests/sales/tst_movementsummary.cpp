#include "billservice.h"
#include "billtestkit.h"
#include "movementsummary.h"
#include "otherbills.h"
#include "purchasebills.h"
#include "salesbills.h"
#include "testdb.h"

#include <QThread>
#include <QTest>

#include <atomic>

using namespace mzt;
using namespace mzt::test;

namespace {

const QString w1 = QStringLiteral("一号仓");
const QString w2 = QStringLiteral("二号仓");

HeaderValues partyHeader(const BillKind& k)
{
    if (k.query.partnerNameColumn == QStringLiteral("客户名称"))
        return {{QStringLiteral("客户编码"), QStringLiteral("C1")}, {QStringLiteral("客户名称"), QStringLiteral("甲商店")}};
    if (k.query.partnerNameColumn == QStringLiteral("公司名"))
        return {{QStringLiteral("供应商"), QStringLiteral("S01")}, {QStringLiteral("公司名"), QStringLiteral("宏达商行")}};
    return {};
}

BillLineInput line(const QString& code, const QString& unit, int quantity, const QString& price,
                   const QString& warehouse = w1)
{
    return serviceLine(code, unit, quantity, price, warehouse);
}

// A bill of the kind with the lines, saved and (unless told otherwise) audited; its number.
QString post(Session& s, const BillKind& k, const QList<BillLineInput>& lines, bool audit = true)
{
    return postBill(s, k, partyHeader(k), lines, audit);
}

// Two goods, 1000 of each in each of two warehouses since the first of January (the journal's
// opening rows), a customer and a supplier.
void fill(Database& db)
{
    addWarehouse(db, w1);
    addWarehouse(db, w2);
    addGoods(db, colaGoods());
    addGoods(db, biscuitGoods());
    db.exec(QStringLiteral("insert into 客户(编码,公司名,性质) values('C1','甲商店','批价')"));
    db.exec(QStringLiteral("insert into 供应商(编码,公司名) values('S01','宏达商行')"));
    setStock(db, {w1, w2}, 1000, 1000);
    setStock(db, {QStringLiteral("库存"), QStringLiteral("库存2")}, 2000, 2000);
    for (const QString& code : {QStringLiteral("G1"), QStringLiteral("G2")})
        for (const QString& w : {w1, w2})
            db.exec(QStringLiteral("insert into 库存流水(编码,仓库,单据类型,单号,序号,数量,金额,时间,操作员) "
                                   "values(?,?,'期初','',0,1000,1000,'2026-01-01 08:00:00','')"),
                    {code, w});
}

// The bills of the fixture; figures worked out by hand in the test.
struct Bills
{
    QString earlyReceipt;
};

Bills postBills(Session& s)
{
    Bills b;
    // Before the period: 1 件 of G1 (12 个, 24.00), dated and posted in January.
    b.earlyReceipt = post(s, goodsReceiptKind(), {line(QStringLiteral("G1"), QStringLiteral("件"), 1, QStringLiteral("24"))});
    s.db.exec(QStringLiteral("update 进货主 set 日期='2026-01-15' where 单号=?"), {b.earlyReceipt});
    s.db.exec(QStringLiteral("update 库存流水 set 时间='2026-01-15 10:00:00' where 单号=?"), {b.earlyReceipt});
    // In the period.
    post(s, goodsReceiptKind(), {line(QStringLiteral("G1"), QStringLiteral("件"), 2, QStringLiteral("24"))}); // 24 个, 48
    post(s, purchaseReturnKind(), {line(QStringLiteral("G1"), QStringLiteral("个"), 3, QStringLiteral("2"))}); // 3, 6
    post(s, salesOutboundKind(),
         {line(QStringLiteral("G1"), QStringLiteral("个"), 5, QStringLiteral("3")),                       // 5, 15
          line(QStringLiteral("G2"), QStringLiteral("包"), 10, QStringLiteral("0"), w2)});                // free goods
    post(s, salesReturnKind(), {line(QStringLiteral("G1"), QStringLiteral("个"), 1, QStringLiteral("3"))}); // 1, 3
    post(s, otherIssueKind(), {line(QStringLiteral("G2"), QStringLiteral("包"), 4, QStringLiteral("1"))});  // 4, 4
    post(s, otherReceiptKind(), {line(QStringLiteral("G2"), QStringLiteral("包"), 6, QStringLiteral("1"))}); // 6, 6
    // Not audited: counts for nothing.
    post(s, salesOutboundKind(), {line(QStringLiteral("G1"), QStringLiteral("个"), 100, QStringLiteral("3"))}, false);
    return b;
}

QString figure(const Row& r, const char* column)
{
    const QVariant v = r.value(QString::fromUtf8(column));
    return v.isNull() ? QStringLiteral("-") : Decimal::fromVariant(v).round(4).toString();
}

// A row as "期初 | the twelve sums | 其它变动 | 期末".
QString print(const Row& r)
{
    QStringList parts{figure(r, "期初数量") + QLatin1Char('/') + figure(r, "期初金额")};
    for (const MovementSummary::Movement& m : MovementSummary::Movements())
        parts << figure(r, m.quantity.toUtf8().constData()) + QLatin1Char('/') + figure(r, m.amount.toUtf8().constData());
    parts << figure(r, "其它变动数量") << figure(r, "期末数量") + QLatin1Char('/') + figure(r, "期末金额");
    return parts.join(QLatin1Char(' '));
}

QMap<QString, QString> run(Session& s, const MovementFilter& f)
{
    QMap<QString, QString> out;
    for (const Row& r : MovementSummary(s).Run(f))
        out.insert(r.value(QStringLiteral("编码")).toString(), print(r));
    return out;
}

MovementFilter period(const QString& warehouse = {}, const QString& name = {})
{
    return {QDate::currentDate().addDays(-30), QDate::currentDate(), warehouse, name};
}

} // namespace

class TestMovementSummary final : public QObject
{
    Q_OBJECT

private slots:
    // The figures of each goods item worked out by hand; 期初 + movements + 其它变动 = 期末.
    void sumsByHand_data()
    {
        QTest::addColumn<QString>("warehouse");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("g1");
        QTest::addColumn<QString>("g2");
        // G1: 2000 at the start of the year, 12 received in January; in the period +24 -3 -5 +1.
        // Its values: receipts at their line amount, issues and returns at the 进价 of the day (the
        // receipt of the period made it 2.00 a 个).
        QTest::newRow("all warehouses") << "" << ""
                                        << "2012/2024 24/48 3/6 5/15 1/3 -/- -/- 0 2029/2058"
                                        << "2000/2000 -/- -/- 10/0 -/- 4/4 6/6 0 1992/1994.8";
        QTest::newRow("the second warehouse") << w2 << ""
                                              << "1000/1000 -/- -/- -/- -/- -/- -/- 0 1000/1000"
                                              << "1000/1000 -/- -/- 10/0 -/- -/- -/- 0 990/992";
        QTest::newRow("a name") << "" << "饼"
                                << ""
                                << "2000/2000 -/- -/- 10/0 -/- 4/4 6/6 0 1992/1994.8";
    }
    void sumsByHand()
    {
        QFETCH(QString, warehouse);
        QFETCH(QString, name);
        QFETCH(QString, g1);
        QFETCH(QString, g2);
        TestSession s;
        fill(s.db());
        postBills(s.session());
        const QMap<QString, QString> rows = run(s.session(), period(warehouse, name));
        QCOMPARE(rows.value(QStringLiteral("G1")), g1);
        QCOMPARE(rows.value(QStringLiteral("G2")), g2);
        QCOMPARE(rows.size(), int(!g1.isEmpty()) + int(!g2.isEmpty()));
    }

    // A bill of before the period un-audited in it: the bills do not explain the change, the
    // journal does, and the row still adds up.
    void whatTheBillsDoNotExplain()
    {
        TestSession s;
        fill(s.db());
        const Bills b = postBills(s.session());
        QVERIFY(BillService(s.session(), goodsReceiptKind()).Unaudit(b.earlyReceipt).done());
        const QMap<QString, QString> rows = run(s.session(), period());
        QCOMPARE(rows.value(QStringLiteral("G1")), QStringLiteral("2012/2024 24/48 3/6 5/15 1/3 -/- -/- -12 2017/2034"));
    }

    // A period with no bills lists the stock that is there, moving nothing.
    void periodWithoutBills()
    {
        TestSession s;
        fill(s.db());
        const MovementFilter f{QDate(2026, 2, 1), QDate(2026, 2, 28), {}, {}};
        const QMap<QString, QString> rows = run(s.session(), f);
        QCOMPARE(rows.value(QStringLiteral("G1")), QStringLiteral("2000/2000 -/- -/- -/- -/- -/- -/- 0 2000/2000"));
        QCOMPARE(MovementSummary(s.session()).JournalBegins(), QDate(2026, 1, 1));
    }

    // Two workstations running it at once with different filters each see their own figures.
    void twoConnectionsAtOnce()
    {
        TestDatabase t;
        ScriptedPrompter prompter;
        LoginContext login;
        login.JobNo = QStringLiteral("888");
        BdChangeSettings settings(t.folder());
        Session s{t.db(), prompter, login, settings, t.folder()};
        fill(t.db());
        postBills(s);
        const QMap<QString, QString> all = run(s, period());
        const QMap<QString, QString> second = run(s, period(w2));
        std::atomic<int> wrong = 0;
        auto worker = [&](bool secondWarehouse) {
            const std::unique_ptr<Database> db = t.secondConnection();
            ScriptedPrompter p;
            LoginContext l;
            Session own{*db, p, l, settings, t.folder()};
            for (int i = 0; i < 10; ++i)
                if (run(own, secondWarehouse ? period(w2) : period()) != (secondWarehouse ? second : all))
                    ++wrong;
        };
        QThread* a = QThread::create(worker, false);
        QThread* b = QThread::create(worker, true);
        a->start();
        b->start();
        a->wait();
        b->wait();
        delete a;
        delete b;
        QCOMPARE(wrong.load(), 0);
    }
};

MZT_TEST_MAIN(TestMovementSummary)
#include "tst_movementsummary.moc"
