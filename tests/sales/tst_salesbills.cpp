/*
 * Tests sales bills and sales returns end to end through BillEngine against a fresh test database:
 * saving, auditing, unauditing, customer prices, linked orders, stock checks, required customer,
 * printing, querying, rights, arrears and the default discount. Each slot builds its own Fixture,
 * makes a BillEngine for salesOutboundKind or salesReturnKind and calls open() before saving
 * through saveBill. It then reads the stored rows back with SQL through the helpers in the
 * anonymous namespace. Prompts go to a scripted prompter that records what was shown and gives the
 * answers a test sets. Unauditing is always preceded by openFromQuery to load the bill. Two tests
 * use a second database connection to act as another workstation.
 */
#include "testdb.h"

#include "billtestkit.h"

#include "billengine.h"
#include "decimal.h"
#include "report.h"
#include "salesbills.h"
#include "schema.h"

#include <QThread>

#include <future>
#include <thread>

using namespace mzt;
using namespace mzt::test;
using test::ScriptedPrompter;

namespace {

// The fixed "now" passed to saveNewBill. The bill number follows from it: a sale saved at this
// time is X20260302120000 and a return is XT20260302120000. Later bills pass noon.addSecs(...) so
// that each gets its own time.
const QDateTime noon(QDate(2026, 3, 2), QTime(12, 0, 0));
// Passed to AuditBill. The receivable's dates and a completed order's 日期 come out as this day in
// text form, not as the save time.
const QDate auditDay(2026, 3, 5);
const QString auditDayText = QStringLiteral("2026-03-05");

// setStock fills these three tables alike. stockPrint and expectedStock walk them in this same
// order, so their strings can be compared directly.
const QStringList stockTables{QStringLiteral("一号仓"), QStringLiteral("库存"), QStringLiteral("库存2")};

// One warehouse, one customer and one goods item G1 "方便面": 1件*12袋*24包, the smallest unit
// 包 (288 to a 件, 24 to a 袋), 进价 0.5 a 包; 1000 包 worth 500 in every stock table.
struct Fixture : BillFixture
{
    Fixture()
    {
        Database& db = tdb.db();
        addWarehouse(db, QStringLiteral("一号仓"));
        // Customer C1 has 性质 批价. That same class is passed in CustomerPricing when the price
        // proposals are tested.
        db.exec(QStringLiteral("insert into 客户(编码,公司名,性质) values('C1','甲商店','批价')"));
        addGoods(db, noodleGoods());
        // 1000 包 worth 500 gives a cost of 0.5 a 包. An audited sale of 576 包 therefore takes out
        // 288, leaving 424/212.
        setStock(db, stockTables, 1000, 500);
    }
};

// A line of G1 in 一号仓.
struct SaleLine
{
    // The texts a user would type in the grid. saveBill copies them unchanged into a LineInput.
    QString unit{}, quantity{}, price{};
    QString remark{};
};

// A new bill for customer C1 with G1 lines in 一号仓, saved; its number, or empty.
QString saveBill(BillEngine& e, const QList<SaleLine>& lines, const HeaderValues& header = {},
                 const QDateTime& now = noon)
{
    // These are the defaults for customer C1. The caller's values are inserted over them, so a
    // test such as customerNeeded can blank the code or the name.
    HeaderValues h{{QStringLiteral("客户编码"), QStringLiteral("C1")},
                   {QStringLiteral("客户名称"), QStringLiteral("甲商店")}};
    h.insert(header);
    QList<LineInput> typed;
    for (const SaleLine& in : lines)
        typed << LineInput{.code = QStringLiteral("G1"),
                           .unit = in.unit,
                           .quantity = in.quantity,
                           .warehouse = QStringLiteral("一号仓"),
                           .price = in.price,
                           .remark = in.remark};
    // Returns the new bill number, or empty when the save was refused.
    return saveNewBill(e, typed, now, h);
}

// Renders the G1 row of each stock table as "table=数量/金额", joined by spaces. Going through
// Decimal::toString gives plain texts such as "424", which is what expectedStock builds. A table
// without a G1 row adds nothing to the string.
QString stockPrint(Database& db)
{
    QStringList out;
    for (const QString& t : stockTables) {
        for (const Row& r : db.query(QStringLiteral("select 数量,金额 from ") + quoteIdentifier(t) +
                                     QStringLiteral(" where 编码='G1'")))
            out << t + QLatin1Char('=') + Decimal::fromVariant(r.value(0)).toString() + QLatin1Char('/') +
                       Decimal::fromVariant(r.value(1)).toString();
    }
    return out.join(QLatin1Char(' '));
}

// Builds the string stockPrint should give when every stock table holds the same quantity and
// amount.
QString expectedStock(const QString& quantity, const QString& amount)
{
    QStringList out;
    for (const QString& t : stockTables)
        out << t + QLatin1Char('=') + quantity + QLatin1Char('/') + amount;
    return out.join(QLatin1Char(' '));
}

// The receivable of a bill as "应收款/去零头/已收款/欠款/付清状态"; empty when there is none.
QString receivable(Database& db, const QString& number)
{
    // Only the first matching row is rendered.
    const Rows rows = db.query(
        QStringLiteral("select 应收款,去零头,已收款,欠款,付清状态 from 销售应收款表 where 处理单据=?"),
        {number});
    if (rows.isEmpty())
        return {};
    const Row& r = rows.first();
    return QStringList{Decimal::fromVariant(r.value(0)).toString(),
                       Decimal::fromVariant(r.value(1)).toString(),
                       Decimal::fromVariant(r.value(2)).toString(),
                       Decimal::fromVariant(r.value(3)).toString(), r.value(4).toString()}
        .join(QLatin1Char('/'));
}

// When there is no price row, value_or hands a null QVariant to Decimal::fromVariant.
Decimal lastPrice(Database& db)
{
    return Decimal::fromVariant(
        db.scalar(QStringLiteral("select 最近售价 from 客户售价 where 客户编码='C1' and 商品编码='G1'"))
            .value_or(QVariant()));
}

// 2 件 at 100 a 件 is 576 包 worth 200, with the remark 快销. Most tests use this line.
const SaleLine twoCases{QStringLiteral("件"), QStringLiteral("2"), QStringLiteral("100"),
                        QStringLiteral("快销")};

} // namespace

class TestSalesBills final : public QObject
{
    Q_OBJECT

private slots:
    // Saving only writes the bill: the line keeps both the 件 figures and the smallest-unit
    // quantity, and stock stays unchanged until audit.
    void saleStoresWhatTheLineMeans()
    {
        Fixture f;
        BillEngine e(f.session(), salesOutboundKind());
        e.open();
        BillLineModel& m = e.lines();
        // The goods' production date is set before saving, so the saved line picks it up.
        f.db().exec(QStringLiteral("update 商品 set 生产日期='2026-01-10' where 编码='G1'"));
        const QString n = saveBill(e, {twoCases}, {{QStringLiteral("本次收款"), QStringLiteral("5")}});
        QCOMPARE(n, QStringLiteral("X20260302120000"));
        const Rows lines = f.db().query(QStringLiteral("select * from 销售子 where 单号=?"), {n});
        QCOMPARE(lines.size(), 1);
        const Row& l = lines.first();
        QCOMPARE(l.value("单位").toString(), QStringLiteral("个"));
        QCOMPARE(l.value("大单位").toString(), QStringLiteral("件"));
        // 2 件 × 288 包 a 件 = 576.
        QCOMPARE(Decimal::fromVariant(l.value("数量")), Decimal(576));
        QCOMPARE(Decimal::fromVariant(l.value("件数量")), Decimal(2));
        QCOMPARE(Decimal::fromVariant(l.value("件售价")), Decimal(100));
        // The price was entered per 件, so 件售价 holds 100 and the per-unit 售价 stays 0, while 金额 is 2
        // × 100 = 200.
        QCOMPARE(Decimal::fromVariant(l.value("售价")), Decimal(0));
        QCOMPARE(Decimal::fromVariant(l.value("金额")), Decimal(200));
        QCOMPARE(Decimal::fromVariant(l.value("成本价")), Decimal::fromText(u"0.5"));
        QCOMPARE(l.value("出货仓库").toString(), QStringLiteral("一号仓"));
        // The production date is kept in 备注 and the remark in 有效期.
        QCOMPARE(l.value("备注").toString(), QStringLiteral("2026-01-10"));
        QCOMPARE(l.value("有效期").toString(), QStringLiteral("快销"));
        QCOMPARE(l.value("客户编码").toString(), QStringLiteral("C1"));
        const Rows header = f.db().query(QStringLiteral("select * from 销售主 where 单号=?"), {n});
        // 本次收款 of 5 is below the total of 200, so the bill is not settled.
        QCOMPARE(header.first().value("结算标志").toString(), QStringLiteral("未付清"));
        QCOMPARE(Decimal::fromVariant(header.first().value("本次收款")), Decimal(5));
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 日志 where 操作内容=?"),
                       {QString(QStringLiteral("新增销售单据,单据号为:") + n)}),
                 1);
        // Stock is still untouched after the save. It only moves on audit.
        QCOMPARE(stockPrint(f.db()), expectedStock(QStringLiteral("1000"), QStringLiteral("500")));
        // Loading puts the production date and the remark back into their columns.
        QVERIFY(e.openFromQuery(n, false));
        QCOMPARE(m.cell(0, LineRole::ProductionDate), QStringLiteral("2026-01-10"));
        QCOMPARE(m.cell(0, LineRole::Remark), QStringLiteral("快销"));
    }

    // The rounding value is entered as the header's 本次收款, and it comes back in the receivable as
    // 去零头. The receivable column reads 应收款/去零头/已收款/欠款/付清状态.
    void auditMakesTheReceivableAndUnauditTakesItBack_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("rounding"); // 去零头
        QTest::addColumn<QString>("settled");  // 结算标志
        QTest::addColumn<QString>("receivable");
        QTest::addColumn<QString>("done");
        // 2 件 at 100 is 200. With 5 taken off, 欠款 is 195.
        QTest::newRow("with rounding")
            << QStringLiteral("100") << QStringLiteral("5") << QStringLiteral("未付清")
            << QStringLiteral("200/5/0/195/未付清") << QStringLiteral("应收款已生成!审核成功.");
        // When the rounding equals the total, the bill itself is marked 已付清. The receivable is
        // still created, owing 0 and marked 未付清.
        QTest::newRow("rounding equal to the total")
            << QStringLiteral("100") << QStringLiteral("200") << QStringLiteral("已付清")
            << QStringLiteral("200/200/0/0/未付清") << QStringLiteral("应收款已生成!审核成功.");
        // At price 0 the amount is 0, so no receivable is made and the audit reports that instead.
        QTest::newRow("free goods: no receivable")
            << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("已付清") << QString()
            << QStringLiteral("金额为零,无应收款生成!审核成功.");
    }
    void auditMakesTheReceivableAndUnauditTakesItBack()
    {
        QFETCH(QString, price);
        QFETCH(QString, rounding);
        QFETCH(QString, settled);
        QFETCH(QString, receivable);
        QFETCH(QString, done);
        Fixture f;
        BillEngine e(f.session(), salesOutboundKind());
        e.open();
        const QString n = saveBill(
            e, {{QStringLiteral("件"), QStringLiteral("2"), price}},
            {{QStringLiteral("本次收款"), rounding}, {QStringLiteral("发票号码"), QStringLiteral("FP-7")}});
        QVERIFY(!n.isEmpty());
        QCOMPARE(f.db().scalar(QStringLiteral("select 结算标志 from 销售主 where 单号=?"), {n})->toString(),
                 settled);

        // The scripted answer No declines the confirmation. AuditBill then returns false and the
        // bill stays unaudited.
        f.prompter().clear();
        f.prompter().answers = {false};
        QVERIFY(!e.AuditBill(auditDay));
        QCOMPARE(f.prompter().shown.first().text,
                 QStringLiteral("单据审核后将不能修改数据,您确实要审核单据吗？？"));
        QCOMPARE(auditFlag(f.db(), salesOutboundKind(), n), 0);

        // This second call audits: the flag becomes 1 and stock drops.
        QVERIFY(e.AuditBill(auditDay));
        QCOMPARE(f.prompter().last(), done);
        QCOMPARE(auditFlag(f.db(), salesOutboundKind(), n), 1);
        // 2 件 = 576 包 leave at 进价 0.5.
        QCOMPARE(stockPrint(f.db()), expectedStock(QStringLiteral("424"), QStringLiteral("212")));
        // The leading :: reaches the helper function, because the local QString fetched as
        // receivable hides it.
        QCOMPARE(::receivable(f.db(), n), receivable);
        if (!receivable.isEmpty()) {
            const Rows r = f.db().query(QStringLiteral("select * from 销售应收款表 where 处理单据=?"), {n});
            QCOMPARE(r.first().value("客户名称").toString(), QStringLiteral("甲商店"));
            // Receivable codes carry the YS prefix.
            QVERIFY(r.first().value("应收款编码").toString().startsWith(QStringLiteral("YS")));
            QCOMPARE(r.first().value("发生日期").toString(), auditDayText);
            QCOMPARE(r.first().value("收款日期").toString(), auditDayText);
            QCOMPARE(r.first().value("录入日期").toString(), auditDayText);
            // The invoice number is copied from the header's 发票号码. No order was named on this
            // bill, so 订单号 stays empty.
            QCOMPARE(r.first().value("发票号").toString(), QStringLiteral("FP-7"));
            QCOMPARE(r.first().value("订单号").toString(), QString());
        }

        // The bill is reloaded before it can be unaudited.
        QVERIFY(e.openFromQuery(n, false));
        f.prompter().clear();
        QVERIFY(e.UnauditBill());
        QCOMPARE(f.prompter().shown.first().text,
                 QStringLiteral("真的要反审单据吗？(如果存在相应的应收款也会被同时删除)"));
        QCOMPARE(f.prompter().last(), QStringLiteral("反审核成功!"));
        QCOMPARE(auditFlag(f.db(), salesOutboundKind(), n), 0);
        // Unaudit returns the 576 包 to every stock table and deletes the receivable, even in the
        // case where no receivable was made.
        QCOMPARE(stockPrint(f.db()), expectedStock(QStringLiteral("1000"), QStringLiteral("500")));
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 销售应收款表")), 0);
    }

    // Each row touches the receivable after audit, either by changing it or by adding a receipt
    // that names the bill. It then gives the exact message the refused unaudit must show.
    void unauditRefusedOnceTheReceivableIsTouched_data()
    {
        QTest::addColumn<bool>("isReturn");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusal");
        const QString receipt =
            QStringLiteral("对不起,此单据已经有对应的收款业务发生,不能反审单据,如果你一定要反审,\r"
                           "请您先将此单据对应的收款单据删除后再反审!");
        // The ? is bound to the bill number, both here and in the update statements below.
        const QString receiptSql = QStringLiteral(
            "insert into 销售收款表(客户名称,收款单编码,收款金额,处理单号) values('甲商店','SK1',10,?)");
        QTest::newRow("sale, a receipt names it") << false << receiptSql << receipt;
        QTest::newRow("sale, partly settled")
            << false << QStringLiteral("update 销售应收款表 set 已收款=50, 欠款=欠款-50 where 处理单据=?")
            << receivableTouchedText();
        QTest::newRow("sale, owed amount changed")
            << false << QStringLiteral("update 销售应收款表 set 欠款=欠款-1 where 处理单据=?")
            << receivableTouchedText();
        QTest::newRow("sale, marked paid")
            << false << QStringLiteral("update 销售应收款表 set 付清状态='已付清' where 处理单据=?")
            << receivableTouchedText();
        QTest::newRow("return, a receipt names it") << true << receiptSql << receipt;
        // A return's receivable is negative. Using part of the credit therefore moves 已收款 below
        // zero and 欠款 up.
        QTest::newRow("return, credit partly used")
            << true << QStringLiteral("update 销售应收款表 set 已收款=-10, 欠款=欠款+10 where 处理单据=?")
            << receivableTouchedText();
    }
    void unauditRefusedOnceTheReceivableIsTouched()
    {
        QFETCH(bool, isReturn);
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        Fixture f;
        const BillKind& kind = isReturn ? salesReturnKind() : salesOutboundKind();
        BillEngine e(f.session(), kind);
        e.open();
        const QString n = saveBill(e, {twoCases}, {{QStringLiteral("本次收款"), QStringLiteral("5")}});
        QVERIFY(e.AuditBill(auditDay));
        // These are snapshots taken after the audit and after the change. A refusal must leave
        // both exactly as they were, including the change this test made.
        const QString audited = stockPrint(f.db());
        const QString before = receivable(f.db(), n);
        QVERIFY(!before.isEmpty());
        f.db().exec(change, {n});
        const QString touched = receivable(f.db(), n);

        QVERIFY(e.openFromQuery(n, false));
        f.prompter().clear();
        QVERIFY(!e.UnauditBill());
        QCOMPARE(f.prompter().texts(), QStringList{refusal});
        QCOMPARE(auditFlag(f.db(), kind, n), 1);
        QCOMPARE(stockPrint(f.db()), audited);
        QCOMPARE(receivable(f.db(), n), touched);
        // A refused unaudit writes no 反审核 entry to the log.
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 日志 where 操作内容 like '反审核%'")), 0);
    }

    void unauditRefusedWhenTouchedAfterTheQuestion()
    {
        // The receivable is settled on another workstation while the question is open: the
        // check inside the transaction refuses all the same.
        Fixture f;
        // A separate connection that plays the other workstation.
        std::unique_ptr<Database> other = f.tdb.secondConnection();
        BillEngine e(f.session(), salesOutboundKind());
        e.open();
        const QString n = saveBill(e, {twoCases});
        QVERIFY(e.AuditBill(auditDay));

        // ask() runs onAsk and then answers yes, so the other connection's update lands after the
        // question and before the unaudit works. message() keeps every text that is shown.
        struct SettlingPrompter final : Prompter
        {
            std::function<void()> onAsk;
            QStringList texts;
            void message(const QString& text, const QString&, MessageKind) override { texts << text; }
            bool ask(const QString&, const QString&) override
            {
                if (onAsk)
                    onAsk();
                return true;
            }
        } prompter;
        prompter.onAsk = [&other, &n] {
            other->exec(QStringLiteral("update 销售应收款表 set 已收款=200, 欠款=0, 付清状态='已付清' "
                                       "where 处理单据=?"),
                        {n});
        };
        // A session on the same database and workstation settings, but using this prompter in
        // place of the fixture's.
        Session session{f.db(), prompter, f.ws.login, *f.ws.settings, f.tdb.folder()};
        BillEngine u(session, salesOutboundKind());
        u.open();
        QVERIFY(u.openFromQuery(n, false));
        QVERIFY(!u.UnauditBill());
        QCOMPARE(prompter.texts, QStringList{receivableTouchedText()});
        QCOMPARE(auditFlag(f.db(), salesOutboundKind(), n), 1);
        QCOMPARE(stockPrint(f.db()), expectedStock(QStringLiteral("424"), QStringLiteral("212")));
        // The other station's settlement survives. 去零头 is 0 because this bill was saved without
        // 本次收款.
        QCOMPARE(receivable(f.db(), n), QStringLiteral("200/0/200/0/已付清"));
    }

    // The price history is stored per smallest unit: FillLine proposes it and rescales it when the
    // unit changes. A later save updates the row, while free lines and returns leave it as it is.
    void customerPriceKeptPerSmallestUnit()
    {
        Fixture f;
        BillEngine e(f.session(), salesOutboundKind());
        e.open();
        // 288 a 件 is 1 a 包.
        QVERIFY(!saveBill(e, {{QStringLiteral("件"), QStringLiteral("1"), QStringLiteral("288")}}).isEmpty());
        // 288 ÷ 288 包 a 件 = 1.
        QCOMPARE(lastPrice(f.db()), Decimal(1));
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 客户售价")), 1);

        // The next bill proposes it, per 包 and converted to a 袋.
        e.NewBill(noon.addSecs(10));
        BillLineModel& m = e.lines();
        // With the third field true, the proposal comes from the customer's last price.
        m.setCustomer(CustomerPricing{QStringLiteral("C1"), QStringLiteral("批价"), true});
        QVERIFY(m.FillLine(0, QStringLiteral("G1"), true));
        // The proposal is made in the smallest unit, 包, at the stored price.
        QCOMPARE(m.cell(0, LineRole::Unit), QStringLiteral("包"));
        QCOMPARE(Decimal::fromText(m.cell(0, LineRole::Price)), Decimal(1));
        // Switching the unit to 袋 and leaving the cell rescales the price: 1 × 24 包 a 袋 = 24.
        m.setCell(0, e.kind().lines.editor.layout.columnOf(LineRole::Unit), QStringLiteral("袋"));
        QVERIFY(m.LeaveUnitCell(0));
        QCOMPARE(Decimal::fromText(m.cell(0, LineRole::Price)), Decimal(24));
        // Without the history the customer's price class is proposed.
        m.setCustomer(CustomerPricing{QStringLiteral("C1"), QStringLiteral("批价"), false});
        QVERIFY(m.FillLine(0, QStringLiteral("G1"), true));
        QCOMPARE(Decimal::fromText(m.cell(0, LineRole::Price)), Decimal::fromText(u"0.8"));
        // The hand-filled bill is dropped before saveBill starts another one.
        e.CancelEdit();

        // Sold again at 30 a 袋: updated in place, not added.
        QVERIFY(!saveBill(e, {{QStringLiteral("袋"), QStringLiteral("1"), QStringLiteral("30")}}, {},
                          noon.addSecs(20))
                     .isEmpty());
        // 30 a 袋 ÷ 24 = 1.25 a 包, and it replaces the stored 1.
        QCOMPARE(lastPrice(f.db()), Decimal::fromText(u"1.25"));
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 客户售价")), 1);
        // A free line keeps the last price.
        QVERIFY(!saveBill(e, {{QStringLiteral("包"), QStringLiteral("3"), QStringLiteral("0")}}, {},
                          noon.addSecs(30))
                     .isEmpty());
        QCOMPARE(lastPrice(f.db()), Decimal::fromText(u"1.25"));
        // Returns leave the history alone.
        BillEngine r(f.session(), salesReturnKind());
        r.open();
        QVERIFY(!saveBill(r, {{QStringLiteral("包"), QStringLiteral("1"), QStringLiteral("9")}}).isEmpty());
        QCOMPARE(lastPrice(f.db()), Decimal::fromText(u"1.25"));
    }

    // Station B has written its price in a transaction still open when station A saves the
    // same customer and goods: A waits for B and then moves B's row, so one row remains with
    // A's (the later) price.
    void customerPriceAtTwoWorkstations()
    {
        Fixture f;
        // bWrote tells the main thread that B has saved inside its still-open transaction. bDone
        // carries B's failure text, which is empty on success.
        std::promise<void> bWrote;
        std::future<void> bWroteFuture = bWrote.get_future();
        std::promise<QString> bDone;
        std::future<QString> bDoneFuture = bDone.get_future();
        std::thread stationB([&] {
            QString failure;
            bool signalled = false;
            try {
                std::unique_ptr<Database> db = f.tdb.secondConnection();
                Workstation b(*db, f.tdb.folder());
                BillEngine e(*b.session, salesOutboundKind());
                e.open();
                // The guard keeps B's save uncommitted until commit(). That is what makes A's save
                // meet B's row while it is still open.
                TransactionGuard held(*db);
                if (saveBill(e, {{QStringLiteral("包"), QStringLiteral("1"), QStringLiteral("3")}}).isEmpty())
                    failure = QStringLiteral("station B could not save: ") + b.prompter.last();
                bWrote.set_value();
                signalled = true;
                // Holds the transaction open long enough for A to reach its own save meanwhile.
                QThread::msleep(300);
                held.commit();
            } catch (const DbError& e) {
                failure = e.message();
            }
            // Signals even when B threw before saving, so that bWroteFuture.wait() cannot block
            // forever.
            if (!signalled)
                bWrote.set_value();
            bDone.set_value(failure);
        });
        bWroteFuture.wait();
        BillEngine a(f.session(), salesOutboundKind());
        a.open();
        // A saves 60 seconds after B's noon, so the two bills get different numbers.
        const QString n = saveBill(a, {{QStringLiteral("包"), QStringLiteral("1"), QStringLiteral("4")}}, {},
                                   noon.addSecs(60));
        // B's result is taken before the join, so its failure appears in the test output rather
        // than being lost.
        const QString failure = bDoneFuture.get();
        stationB.join();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(!n.isEmpty(), qPrintable(f.prompter().last()));
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 销售主")), 2);
        // One row, holding A's price of 4 rather than B's 3.
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 客户售价")), 1);
        QCOMPARE(lastPrice(f.db()), Decimal(4));
    }

    // A database that stored pairs twice before prices became unique keeps one row per pair,
    // and a pair can no longer be added twice.
    void customerPricesMadeUniqueOnUpgrade()
    {
        Fixture f;
        Database& db = f.db();
        // Replaces the unique index with a plain one, so the duplicate pairs below can be stored.
        db.exec(QStringLiteral("drop index ux_khsj_kehu_shangpin"));
        db.exec(QStringLiteral("create index ix_khsj_kehu_shangpin on 客户售价 (客户编码, 商品编码)"));
        // Four rows for C1/G1 and one for C2/G1.
        for (const char* price : {"1.5", "2", "2", "1"})
            db.exec(QStringLiteral("insert into 客户售价(商品编码,客户编码,最近售价) values('G1','C1',?)"),
                    {QString::fromUtf8(price)});
        db.exec(QStringLiteral("insert into 客户售价(商品编码,客户编码,最近售价) values('G1','C2',7)"));
        // Setting the schema version to 3 makes install() run the upgrades from there up to the
        // latest.
        db.exec(QStringLiteral("delete from 架构版本"));
        db.exec(QStringLiteral("insert into 架构版本 (版本) values (3)"));
        QCOMPARE(SchemaInstaller::install(db), SchemaInstaller::latestVersion());
        // One row is left per pair. C1/G1 keeps the price 2 out of 1.5, 2, 2 and 1.
        QCOMPARE(count(db, QStringLiteral("select count(*) from 客户售价")), 2);
        QCOMPARE(lastPrice(db), Decimal(2));
        // After the upgrade the index rejects a second C1/G1 row.
        QVERIFY_THROWS_EXCEPTION(
            DbError,
            db.exec(QStringLiteral("insert into 客户售价(商品编码,客户编码,最近售价) values('G1','C1',3)")));
    }

    // An order named in the bill's 发票号 is marked audited and complete on the audit day, and its
    // number goes into the receivable's 订单号. Unaudit resets the flags but keeps the new date. DD2
    // is there to show that only the named order changes.
    void orderNamedOnTheSaleIsCompletedAndReopened()
    {
        Fixture f;
        f.db().exec(QStringLiteral("insert into 客户订单主(单号,客户名称,审核标志,完成标志,日期) "
                                   "values('DD1','甲商店',0,'未完成','2026-02-01')"));
        f.db().exec(QStringLiteral("insert into 客户订单主(单号,客户名称,审核标志,完成标志,日期) "
                                   "values('DD2','甲商店',0,'未完成','2026-02-01')"));
        BillEngine e(f.session(), salesOutboundKind());
        e.open();
        const QString n = saveBill(e, {twoCases}, {{QStringLiteral("发票号"), QStringLiteral("DD1")}});
        QVERIFY(e.AuditBill(auditDay));
        // Renders an order as 审核标志/完成标志/日期, or "missing" when there is no row.
        auto order = [&f](const char* number) -> QString {
            const Rows r =
                f.db().query(QStringLiteral("select 审核标志,完成标志,日期 from 客户订单主 where 单号=?"),
                             {QString::fromUtf8(number)});
            if (r.isEmpty())
                return QStringLiteral("missing");
            return r.first().value(0).toString() + QLatin1Char('/') + r.first().value(1).toString() +
                   QLatin1Char('/') + r.first().value(2).toString();
        };
        QCOMPARE(order("DD1"), QStringLiteral("1/已完成/2026-03-05"));
        QCOMPARE(order("DD2"), QStringLiteral("0/未完成/2026-02-01"));
        QCOMPARE(f.db()
                     .scalar(QStringLiteral("select 订单号 from 销售应收款表 where 处理单据=?"), {n})
                     .value_or(QVariant())
                     .toString(),
                 QStringLiteral("DD1"));
        QVERIFY(e.openFromQuery(n, false));
        QVERIFY(e.UnauditBill());
        QCOMPARE(order("DD1"), QStringLiteral("0/未完成/2026-03-05"));
        QCOMPARE(order("DD2"), QStringLiteral("0/未完成/2026-02-01"));
    }

    // Stock is 1000 包. 3 件 is 864 包, which fits; 4 件 is 1152 包, which does not.
    void stockCheckAtSave_data()
    {
        QTest::addColumn<bool>("check"); // "允许零库存销售" unticked
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<bool>("saved");
        QTest::newRow("zero stock allowed, more than in stock") << false << QStringLiteral("4") << true;
        QTest::newRow("checked, within stock") << true << QStringLiteral("3") << true;
        QTest::newRow("checked, more than in stock") << true << QStringLiteral("4") << false;
    }
    void stockCheckAtSave()
    {
        QFETCH(bool, check);
        QFETCH(QString, quantity);
        QFETCH(bool, saved);
        Fixture f;
        BillEngine e(f.session(), salesOutboundKind());
        e.open();
        // stockCheck starts false, so sales beyond stock are allowed until a test turns it on.
        QVERIFY(!e.lines().config().stockCheck); // the switch starts ticked
        e.lines().setStockCheck(check);
        f.prompter().clear();
        const QString n = saveBill(e, {{QStringLiteral("件"), quantity, QStringLiteral("100")}});
        QCOMPARE(!n.isEmpty(), saved);
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 销售主")), saved ? 1 : 0);
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 销售子")), saved ? 1 : 0);
        // A refusal shows a single warning naming the warehouse and goods. The engine stays in
        // Editing and nothing is written.
        if (!saved) {
            QCOMPARE(f.prompter().shown.size(), 1);
            QVERIFY2(f.prompter().last().startsWith(QStringLiteral("警告:[一号仓]的商品[G1 方便面]库存已经不够")),
                     qPrintable(f.prompter().last()));
            QCOMPARE(e.state(), BillState::Editing);
        }
    }

    void customerNeeded_data()
    {
        QTest::addColumn<bool>("isReturn");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("saved");
        // A name of only a space, with no code, counts as no customer.
        QTest::newRow("sale, neither") << false << QString() << QStringLiteral(" ") << false;
        QTest::newRow("sale, code only") << false << QStringLiteral("C1") << QString() << true;
        // For a sale, either the code or the name is enough.
        QTest::newRow("sale, name only") << false << QString() << QStringLiteral("散客") << true;
        QTest::newRow("return, neither") << true << QString() << QString() << false;
    }
    void customerNeeded()
    {
        QFETCH(bool, isReturn);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(bool, saved);
        Fixture f;
        const BillKind& kind = isReturn ? salesReturnKind() : salesOutboundKind();
        BillEngine e(f.session(), kind);
        e.open();
        f.prompter().clear();
        const QString n =
            saveBill(e, {twoCases}, {{QStringLiteral("客户编码"), code}, {QStringLiteral("客户名称"), name}});
        QCOMPARE(!n.isEmpty(), saved);
        // The header table depends on the kind, so the sale and return rows each count their own
        // table.
        QCOMPARE(
            count(f.db(), QStringLiteral("select count(*) from ") + quoteIdentifier(kind.id.headerTable)),
            saved ? 1 : 0);
        if (!saved)
            QCOMPARE(f.prompter().texts(), QStringList{QStringLiteral("请正确输入客户名称!")});
    }

    void returnRoundTripWithItsCredit()
    {
        Fixture f;
        BillEngine e(f.session(), salesReturnKind());
        e.open();
        // 1 袋 = 24 包 at 30, 去零头 2.
        const QString n = saveBill(
            e, {{QStringLiteral("袋"), QStringLiteral("1"), QStringLiteral("30"), QStringLiteral("破损")}},
            {{QStringLiteral("本次收款"), QStringLiteral("2")}});
        // A return's number carries the XT prefix at the same save time.
        QCOMPARE(n, QStringLiteral("XT20260302120000"));
        const Rows lines = f.db().query(QStringLiteral("select * from 销售退货子 where 单号=?"), {n});
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().value("出货仓库").toString(), QStringLiteral("一号仓"));
        // On a return, 备注 holds the line's remark, whereas on a sale it holds the production date.
        QCOMPARE(lines.first().value("备注").toString(), QStringLiteral("破损"));
        QCOMPARE(Decimal::fromVariant(lines.first().value("数量")), Decimal(24));
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 日志 where 操作内容=?"),
                       {QString(QStringLiteral("新增客户退货单据,单据号为:") + n)}),
                 1);

        // A return asks before it is audited, as every other bill does; No leaves it as it is.
        f.prompter().clear();
        f.prompter().answers = {false};
        QVERIFY(!e.AuditBill(auditDay));
        QCOMPARE(f.prompter().texts(),
                 QStringList{QStringLiteral("单据审核后将不能修改数据,您确实要审核单据吗？")});
        QCOMPARE(auditFlag(f.db(), salesReturnKind(), n), 0);
        QCOMPARE(stockPrint(f.db()), expectedStock(QStringLiteral("1000"), QStringLiteral("500")));

        f.prompter().clear();
        QVERIFY(e.AuditBill(auditDay));
        QCOMPARE(f.prompter().texts(), (QStringList{QStringLiteral("单据审核后将不能修改数据,您确实要审核单据吗？"),
                                                    QStringLiteral("应收款已生成!审核成功.")}));
        // The 24 包 come back in at 0.5, giving 1024/512.
        QCOMPARE(stockPrint(f.db()), expectedStock(QStringLiteral("1024"), QStringLiteral("512")));
        // The amount is -30 and the rounding -2, so -28 is owed, which is a credit to the
        // customer.
        QCOMPARE(receivable(f.db(), n), QStringLiteral("-30/-2/0/-28/未付清"));
        // That credit is the only receivable the customer has, so it is also the customer's whole
        // balance.
        QCOMPARE(Decimal::fromVariant(
                     f.db()
                         .scalar(QStringLiteral("select sum(欠款) from 销售应收款表 where 客户名称='甲商店'"))
                         .value_or(QVariant())),
                 Decimal(-28));

        QVERIFY(e.openFromQuery(n, false));
        QVERIFY(e.UnauditBill());
        QCOMPARE(auditFlag(f.db(), salesReturnKind(), n), 0);
        QCOMPARE(stockPrint(f.db()), expectedStock(QStringLiteral("1000"), QStringLiteral("500")));
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 销售应收款表")), 0);
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 日志 where 操作内容=?"),
                       {QString(QStringLiteral("反审核客户退货单据,单据号为:") + n)}),
                 1);
    }

    // The remark column is the text that must appear in print. On a sale it is the line's 快销; on a
    // return it is the header's 备注.
    void printsTheStoredBill_data()
    {
        QTest::addColumn<bool>("isReturn");
        QTest::addColumn<QString>("remark"); // the line's on a sale, the bill's on a return
        QTest::newRow("sale") << false << QStringLiteral("快销");
        QTest::newRow("return") << true << QStringLiteral("整箱退回");
    }
    void printsTheStoredBill()
    {
        QFETCH(bool, isReturn);
        QFETCH(QString, remark);
        Fixture f;
        const BillKind& kind = isReturn ? salesReturnKind() : salesOutboundKind();
        // Puts the kind's print template into the test folder so that PreparePrint can find it.
        QVERIFY(installTemplate(f.tdb.folder(), kind.print.templateFile));
        f.db().exec(QStringLiteral("insert into 报表参数(公司名) values('铭泽商贸')"));
        // The customer window keeps the telephone in 负责人 (电话一 is the address).
        f.db().exec(QStringLiteral("update 客户 set 负责人='555-0101',电话一='解放路8号' where 编码='C1'"));

        BillEngine e(f.session(), kind);
        e.open();
        // The header 备注 is set on both kinds. Only a return is expected to print it.
        const QString n = saveBill(e, {twoCases}, {{QStringLiteral("备注"), QStringLiteral("整箱退回")}});
        Report report;
        // This overload prints the bill currently held by the engine.
        QVERIFY(e.PreparePrint(report));
        QCOMPARE(report.title(), kind.print.title);
        QCOMPARE(report.dataSet().rowCount(), 1);
        const QList<ReportPage> pages = report.layout();
        QCOMPARE(pages.size(), 1);
        const QString text = pages.first().texts().join(QLatin1Char('|'));
        // 贰佰圆整 is the total of 200 written in capital numerals. The telephone is printed from 负责人.
        for (const QString& part :
             {QStringLiteral("铭泽商贸"), n, QStringLiteral("方便面"), QStringLiteral("甲商店"),
              QStringLiteral("电话：555-0101"), QStringLiteral("贰佰圆整"), remark})
            QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral(" not in ") + text));
        // The address in 电话一 must not be printed as the telephone.
        QVERIFY2(!text.contains(QStringLiteral("解放路8号")), qPrintable(text));

        Report fromQuery;
        // This overload prints a stored bill fetched by its number.
        QVERIFY(e.PreparePrint(fromQuery, n, true));
        QCOMPARE(fromQuery.dataSet().rowCount(), 1);
    }

    void queryFindsTheBills_data()
    {
        QTest::addColumn<bool>("isReturn");
        QTest::newRow("sales") << false;
        QTest::newRow("returns") << true;
    }
    void queryFindsTheBills()
    {
        QFETCH(bool, isReturn);
        Fixture f;
        f.db().exec(QStringLiteral("insert into 客户(编码,公司名,性质) values('C2','乙超市','售价')"));
        const BillKind& kind = isReturn ? salesReturnKind() : salesOutboundKind();
        BillEngine e(f.session(), kind);
        e.open();
        // The first bill is for C1 at noon. The second is for C2 five seconds later and is the one
        // AuditBill audits, since it is the engine's current bill.
        const QString first = saveBill(e, {twoCases});
        const QString second = saveBill(e, {{QStringLiteral("包"), QStringLiteral("5"), QStringLiteral("1")}},
                                        {{QStringLiteral("客户编码"), QStringLiteral("C2")},
                                         {QStringLiteral("客户名称"), QStringLiteral("乙超市")}},
                                        noon.addSecs(5));
        QVERIFY(e.AuditBill(auditDay));
        BillQuery q(f.session(), kind);
        BillQueryFilter filter;
        filter.from = QDate(2026, 1, 1);
        filter.to = QDate(2026, 12, 31);
        QStringList got;
        for (const Row& r : q.run(filter))
            got << r.value("单号").toString() + QLatin1Char('/') + r.value("审核标志").toString();
        // Ordered by 客户名称 unless another order is chosen.
        QCOMPARE(got, (QStringList{second + QStringLiteral("/1"), first + QStringLiteral("/0")}));
        // A partial name: 甲 matches only C1's bill.
        filter.partnerName = QStringLiteral("甲");
        const Rows found = q.run(filter);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().value("单号").toString(), first);
        const Rows lines = q.lines(first);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().value("出货仓库").toString(), QStringLiteral("一号仓"));
        // The statement uses the narrowed filter, so it holds only C1's bill, with 金额合计 200.
        const Rows statement = q.statementRows(filter);
        QCOMPARE(statement.size(), 1);
        QCOMPARE(Decimal::fromVariant(statement.first().value("金额合计")), Decimal(200));
        // None of the calls above showed an error message.
        for (const ScriptedPrompter::Shown& shown : f.prompter().shown)
            QVERIFY2(shown.kind != MessageKind::Error, qPrintable(shown.text));
    }

    void missingRightsRefuse_data()
    {
        QTest::addColumn<bool>("isReturn");
        QTest::addColumn<QString>("auditTitle");
        QTest::newRow("sale") << false << QStringLiteral("提示");
        QTest::newRow("return") << true << QStringLiteral("操作提示");
    }
    void missingRightsRefuse()
    {
        QFETCH(bool, isReturn);
        QFETCH(QString, auditTitle);
        Fixture f;
        const BillKind& kind = isReturn ? salesReturnKind() : salesOutboundKind();
        BillEngine e(f.session(), kind);
        e.open();
        const QString n = saveBill(e, {twoCases});
        // Takes the audit right away from user 888. The refused audit shows one no-right message,
        // titled differently for sales and returns.
        f.db().exec(QStringLiteral("update 权限密码 set 审核单据=0 where 工号='888'"));
        f.prompter().clear();
        QVERIFY(!e.AuditBill(auditDay));
        QCOMPARE(f.prompter().texts(), QStringList{noRightText()});
        QCOMPARE(f.prompter().shown.first().title, auditTitle);
        QCOMPARE(auditFlag(f.db(), kind, n), 0);

        // Gives back the audit right and removes the unaudit right. The refused unaudit uses the
        // title 操作提示 for both kinds and leaves the receivable in place.
        f.db().exec(QStringLiteral("update 权限密码 set 审核单据=1, 反审单据=0 where 工号='888'"));
        QVERIFY(e.AuditBill(auditDay));
        QVERIFY(e.openFromQuery(n, false));
        f.prompter().clear();
        QVERIFY(!e.UnauditBill());
        QCOMPARE(f.prompter().texts(), QStringList{noRightText()});
        QCOMPARE(f.prompter().shown.first().title, QStringLiteral("操作提示"));
        QCOMPARE(auditFlag(f.db(), kind, n), 1);
        QVERIFY(!receivable(f.db(), n).isEmpty());
    }

    // Arrears are the customer's 欠款 summed over sales and returns. A customer with no receivables,
    // known or not, gives 0.
    void arrearsOfACustomer()
    {
        Fixture f;
        QCOMPARE(CustomerArrears(f.db(), QStringLiteral("甲商店")), Decimal(0));
        BillEngine sale(f.session(), salesOutboundKind());
        sale.open();
        QVERIFY(!saveBill(sale, {twoCases}, {{QStringLiteral("本次收款"), QStringLiteral("5")}}).isEmpty());
        QVERIFY(sale.AuditBill(auditDay));
        BillEngine back(f.session(), salesReturnKind());
        back.open();
        QVERIFY(!saveBill(back, {{QStringLiteral("袋"), QStringLiteral("1"), QStringLiteral("30")}},
                          {{QStringLiteral("本次收款"), QStringLiteral("2")}})
                     .isEmpty());
        QVERIFY(back.AuditBill(auditDay));
        // 195 owed on the sale, 28 credited by the return.
        QCOMPARE(CustomerArrears(f.db(), QStringLiteral("甲商店")), Decimal(167));
        QCOMPARE(CustomerArrears(f.db(), QStringLiteral("乙超市")), Decimal(0));
    }

    void defaultDiscountFromTheSettings_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expected");
        QTest::newRow("never set") << QString() << QStringLiteral("1");
        QTest::newRow("set") << QStringLiteral("0.95") << QStringLiteral("0.95");
    }
    void defaultDiscountFromTheSettings()
    {
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        Fixture f;
        // The "never set" row leaves the settings untouched, so the sale falls back to "1".
        if (!setting.isEmpty())
            f.ws.settings->setSalesDiscount(setting);
        BillEngine e(f.session(), salesOutboundKind());
        QCOMPARE(e.lines().config().defaultDiscount, expected);
        // Returns have no discount key.
        BillEngine r(f.session(), salesReturnKind());
        // The return's default stays "1.00" whatever the sales setting is.
        QCOMPARE(r.lines().config().defaultDiscount, QStringLiteral("1.00"));
    }
};

MZT_TEST_MAIN(TestSalesBills)
#include "tst_salesbills.moc"
