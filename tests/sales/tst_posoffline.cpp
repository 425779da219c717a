#include "testdb.h"

#include "posdefaults.h"
#include "posofflinekit.h"

#include <QMutex>
#include <QSqlError>
#include <QThread>

#include <atomic>

using namespace mzt;
using namespace mzt::test;

namespace {

const QDateTime morning(QDate(2026, 3, 2), QTime(9, 30, 0));

// The server with the shop, "888" working on it, and one till with a fresh copy of it.
struct Shop
{
    BillFixture server;
    Shop() { setUpShop(server.db()); }
    Session& session() { return server.session(); }
    Database& db() { return server.db(); }
    QMap<QString, Decimal> stockNow()
    {
        QMap<QString, Decimal> out;
        for (const QString& code : {QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3")})
            out.insert(code, stockValue(db(), QStringLiteral("门店"), code, QStringLiteral("数量")));
        return out;
    }
};

void refresh(Shop& shop, Till& till)
{
    const PosCopyRefresh r = RefreshPosLocalCopy(shop.db(), till.db());
    QVERIFY2(r.done, qPrintable(r.text));
}

} // namespace

class TestPosOffline final : public QObject
{
    Q_OBJECT

private slots:
    // Sales made on the copy are posted when the server is reached, once, at the prices and
    // discounts they were sold at, though the price changed and the stock ran out meanwhile.
    void queuedSalesArePostedOnceAsSold()
    {
        Shop shop;
        Till till(QStringLiteral("K1"), QStringLiteral("一店"));
        refresh(shop, till);
        QVERIFY(till.copy->usable());

        const QString a =
            till.sell({QStringLiteral("6902"), QStringLiteral("6902"), QStringLiteral("6901")}, morning);
        const QString b = till.sell({QStringLiteral("[[VIP1"), QStringLiteral("6903")}, morning.addSecs(60),
                                    QStringLiteral("0.5"));
        const QString c = till.sell(QStringList(3, QStringLiteral("6902")), morning.addSecs(120));
        QVERIFY2(till.prompter.texts().isEmpty(), qPrintable(till.prompter.texts().join(u'|')));
        QVERIFY(!a.isEmpty() && !b.isEmpty() && !c.isEmpty());
        QCOMPARE(a, QStringLiteral("POS20260302093000-K1(一店)"));
        QCOMPARE(till.copy->pendingCount(), 3);
        // Nothing reached the server yet.
        QCOMPARE(count(shop.db(), QStringLiteral("select count(*) from 销售主")), 0);

        // Meanwhile the cup costs more and only 2 are left at the counter.
        shop.db().exec(QStringLiteral("update 商品 set 售价=99 where 编码='G2'"));
        shop.db().exec(QStringLiteral("update 门店 set 数量=2 where 编码='G2'"));
        shop.db().exec(QStringLiteral("update 库存 set 数量=2 where 编码='G2'"));
        const QMap<QString, Decimal> stockBefore = shop.stockNow();
        const Decimal cashBefore = cashBalance(shop.db());

        const PosUploadResult up = UploadQueuedSales(shop.session(), till.db());
        QCOMPARE(up.posted, 3);
        QCOMPARE(up.refused + up.failed + up.pending + up.exceptions, 0);
        QVERIFY(!up.connectionLost);
        for (const QString& n : {a, b, c})
            QCOMPARE(postedTimes(shop.db(), n), QStringLiteral("1/1/1/1"));
        QCOMPARE(booksDisagreement(shop.db(), cashBefore, stockBefore), QString());

        // As sold: the cup at 12.5, the member's kettle at 20 × 0.9 less 0.5 forgiven.
        QCOMPARE(figure(shop.db(), QStringLiteral("select 金额合计 from 销售主 where 单号=?"), {a}),
                 Decimal::fromText(u"25.9"));
        QCOMPARE(
            figure(shop.db(), QStringLiteral("select 件售价 from 销售子 where 单号=? and 编码='G2'"), {c}),
            Decimal::fromText(u"12.5"));
        QCOMPARE(figure(shop.db(), QStringLiteral("select 收款金额 from 销售收款表 where 处理单号=?"), {b}),
                 Decimal::fromText(u"17.5"));
        const Rows header = shop.db().query(
            QStringLiteral("select 日期,时间,操作员,发票号,客户名称 from 销售主 where 单号=?"), {b});
        QCOMPARE(header.first().value(0).toString(), QStringLiteral("2026-03-02"));
        QCOMPARE(header.first().value(1).toString(), QStringLiteral("09:31:00"));
        QCOMPARE(header.first().value(2).toString(), QStringLiteral("系统管理员"));
        QCOMPARE(header.first().value(3).toString(), QStringLiteral("VIP1"));
        QCOMPARE(header.first().value(4).toString(), walkInCustomerName());
        QCOMPARE(shop.db()
                     .scalar(QStringLiteral("select 客户名称 from 销售收款表 where 处理单号=?"), {b})
                     ->toString(),
                 QStringLiteral("张三"));
        // The sales went out though the counter had too few: the stock is negative.
        QCOMPARE(stockValue(shop.db(), QStringLiteral("门店"), QStringLiteral("G2"), QStringLiteral("数量")),
                 Decimal(-3));

        // The queue is done: a second run posts nothing.
        const PosUploadResult again = UploadQueuedSales(shop.session(), till.db());
        QCOMPARE(again.posted + again.alreadyPosted, 0);
        QCOMPARE(QueuedPosSales(till.db(), PosQueueState::Posted).size(), 3);
        QCOMPARE(postedTimes(shop.db(), a), QStringLiteral("1/1/1/1"));
    }

    // The server committed a sale but the till never heard: the next run finds its number
    // handed out and posts nothing again.
    void aSaleWhoseAnswerWasLostIsNotPostedAgain()
    {
        Shop shop;
        Till till(QStringLiteral("K1"));
        refresh(shop, till);
        const QString n = till.sell({QStringLiteral("6902"), QStringLiteral("6901")}, morning);
        const QString m = till.sell({QStringLiteral("6903")}, morning.addSecs(5));
        const QMap<QString, Decimal> stockBefore = shop.stockNow();
        const Decimal cashBefore = cashBalance(shop.db());

        const std::optional<QueuedPosSale> q = ReadQueuedPosSale(till.db(), n);
        QVERIFY(q);
        QCOMPARE(PostPaidPosSale(shop.session(), q->sale).outcome, PosPostOutcome::Posted);
        // Its answer lost: the local file still holds it as queued.
        QCOMPARE(till.copy->pendingCount(), 2);

        const PosUploadResult up = UploadQueuedSales(shop.session(), till.db());
        QCOMPARE(up.alreadyPosted, 1);
        QCOMPARE(up.posted, 1);
        QCOMPARE(up.pending, 0);
        QCOMPARE(postedTimes(shop.db(), n), QStringLiteral("1/1/1/1"));
        QCOMPARE(postedTimes(shop.db(), m), QStringLiteral("1/1/1/1"));
        QCOMPARE(booksDisagreement(shop.db(), cashBefore, stockBefore), QString());
        // Posting it once more by hand changes nothing either.
        QCOMPARE(PostPaidPosSale(shop.session(), q->sale).outcome, PosPostOutcome::AlreadyPosted);
        QCOMPARE(postedTimes(shop.db(), n), QStringLiteral("1/1/1/1"));
    }

    // Two tills selling offline in the same seconds, and the server's own counter in them too:
    // no number is met twice and every sale is posted under its own.
    void tillsNeverShareANumber()
    {
        Shop shop;
        Till first(QStringLiteral("K1"), QStringLiteral("一店"));
        Till second(QStringLiteral("K2"), QStringLiteral("一店"));
        refresh(shop, first);
        refresh(shop, second);
        QStringList numbers;
        for (int i = 0; i < 2; ++i) {
            numbers << first.sell({QStringLiteral("6902")}, morning);
            numbers << second.sell({QStringLiteral("6901")}, morning);
        }
        shop.server.ws.login.SalesSite = QStringLiteral("一店");
        PosSale online(shop.session(), QStringLiteral("门店"), QStringLiteral("前台现金"));
        QVERIFY(online.open(morning));
        online.HandleEntry(QStringLiteral("6903"));
        const PosCheckout c = online.Checkout(morning);
        QVERIFY(online.PayPosSale(c.number, c.due, Decimal(100), morning.date()));
        numbers << c.number;

        QCOMPARE(QSet<QString>(numbers.cbegin(), numbers.cend()).size(), 5);
        for (const QString& n : numbers)
            QVERIFY2(n.startsWith(QStringLiteral("POS20260302093")) && n.endsWith(QStringLiteral("(一店)")),
                     qPrintable(n));

        QCOMPARE(UploadQueuedSales(shop.session(), first.db()).posted, 2);
        QCOMPARE(UploadQueuedSales(shop.session(), second.db()).posted, 2);
        for (const QString& n : numbers)
            QCOMPARE(postedTimes(shop.db(), n), QStringLiteral("1/1/1/1"));
        // The counter's lists find them by prefix and site.
        QCOMPARE(count(shop.db(), QStringLiteral("select count(*) from 销售主 where 单号 like 'POS%(一店)'")),
                 5);
    }

    // Two uploaders posting one till's queue at the same time (the background upload and a
    // manager's run), each on connections of its own: every sale is posted once.
    void twoUploadsAtOnceStillPostEachSaleOnce()
    {
        Shop shop;
        Till till(QStringLiteral("K1"));
        refresh(shop, till);
        QStringList numbers;
        for (int i = 0; i < 12; ++i)
            numbers << till.sell({QStringLiteral("6902"), QStringLiteral("6901")}, morning.addSecs(i));
        QVERIFY(!numbers.contains(QString()));
        const QMap<QString, Decimal> stockBefore = shop.stockNow();
        const Decimal cashBefore = cashBalance(shop.db());

        std::atomic<int> posted{0};
        std::atomic<int> found{0};
        QStringList problems;
        QMutex lock;
        auto upload = [&] {
            try {
                const std::unique_ptr<Database> server = shop.server.tdb.secondConnection();
                Workstation ws(*server, shop.server.tdb.folder());
                PosLocalCopy local(till.dir.path());
                const PosUploadResult r = UploadQueuedSales(*ws.session, local.db());
                posted += r.posted;
                found += r.alreadyPosted;
                if (r.failed + r.refused > 0 || r.connectionLost) {
                    const QMutexLocker hold(&lock);
                    problems << r.text;
                }
            } catch (const DbError& e) {
                const QMutexLocker hold(&lock);
                problems << e.message();
            }
        };
        std::unique_ptr<QThread> a(QThread::create(upload));
        std::unique_ptr<QThread> b(QThread::create(upload));
        a->start();
        b->start();
        QVERIFY(a->wait(120000));
        QVERIFY(b->wait(120000));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'|')));
        QCOMPARE(posted.load(), 12);
        for (const QString& n : numbers)
            QCOMPARE(postedTimes(shop.db(), n), QStringLiteral("1/1/1/1"));
        QCOMPARE(till.copy->pendingCount(), 0);
        QCOMPARE(booksDisagreement(shop.db(), cashBefore, stockBefore), QString());
    }

    // Two tills given the same 收银机号 make the same number in the same second: the second
    // sale is not taken for posted (it is another sale) but waits as an exception.
    void aTillCodeUsedTwiceIsRefusedNotTakenForPosted()
    {
        Shop shop;
        Till first(QStringLiteral("K1"));
        Till clone(QStringLiteral("K1"));
        refresh(shop, first);
        refresh(shop, clone);
        // Different goods at the same price.
        shop.db().exec(QStringLiteral("update 商品 set 售价=12.5 where 编码='G3'"));
        refresh(shop, clone);
        const QString a = first.sell({QStringLiteral("6902")}, morning);
        const QString b = clone.sell({QStringLiteral("6903")}, morning);
        QCOMPARE(a, b);
        QCOMPARE(UploadQueuedSales(shop.session(), first.db()).posted, 1);
        const PosUploadResult up = UploadQueuedSales(shop.session(), clone.db());
        QCOMPARE(up.posted + up.alreadyPosted, 0);
        QCOMPARE(up.exceptions, 1);
        QVERIFY2(QueuedPosSales(clone.db(), PosQueueState::Exception)
                     .first()
                     .text.contains(QStringLiteral("收银机号")),
                 qPrintable(QueuedPosSales(clone.db(), PosQueueState::Exception).first().text));
        QCOMPARE(postedTimes(shop.db(), a), QStringLiteral("1/1/1/1"));
        QCOMPARE(figure(shop.db(), QStringLiteral("select 金额合计 from 销售主 where 单号=?"), {a}),
                 Decimal::fromText(u"12.5"));
    }

    // A sale the server refuses waits in the exceptions with the reason, holds nothing on the
    // server, and goes up once a manager has corrected it.
    void refusedSalesWaitAsExceptionsUntilCorrected_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("replace");
        QTest::newRow("goods deleted, line replaced")
            << QStringLiteral("delete from 商品 where 编码='G3'")
            << QStringLiteral("第2行的商品[G3 水壶]已经被删除,不能上传!") << true;
        QTest::newRow("goods retired, line removed")
            << QStringLiteral("update 商品 set 淘汰否='是' where 编码='G3'")
            << QStringLiteral("第2行的商品[G3 水壶]已经淘汰,不能上传!") << false;
    }
    void refusedSalesWaitAsExceptionsUntilCorrected()
    {
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        QFETCH(bool, replace);
        Shop shop;
        Till till(QStringLiteral("K1"));
        refresh(shop, till);
        const QString bad = till.sell({QStringLiteral("6902"), QStringLiteral("6903")}, morning);
        const QString good = till.sell({QStringLiteral("6901")}, morning.addSecs(10));
        shop.db().exec(change);

        const PosUploadResult up = UploadQueuedSales(shop.session(), till.db());
        QCOMPARE(up.refused, 1);
        QCOMPARE(up.posted, 1);
        QCOMPARE(up.exceptions, 1);
        QCOMPARE(till.copy->exceptionCount(), 1);
        const QList<QueuedPosSale> exceptions = QueuedPosSales(till.db(), PosQueueState::Exception);
        QCOMPARE(exceptions.size(), 1);
        QCOMPARE(exceptions.first().sale.number, bad);
        QCOMPARE(exceptions.first().text, refusal);
        QCOMPARE(count(shop.db(), QStringLiteral("select count(*) from 已发单号 where 单号=?"), {bad}), 0);
        QCOMPARE(postedTimes(shop.db(), bad), QStringLiteral("0/0/0/0"));
        QCOMPARE(postedTimes(shop.db(), good), QStringLiteral("1/1/1/1"));
        // A later run leaves it where it is.
        QCOMPARE(UploadQueuedSales(shop.session(), till.db()).refused, 0);

        const Decimal cashBefore = cashBalance(shop.db());

        // Without the right nothing is corrected.
        shop.server.ws.login.JobNo = QStringLiteral("nobody");
        QCOMPARE(RemoveQueuedLine(shop.session(), till.db(), bad, 2), noRightText());
        QCOMPARE(RepostQueuedSale(shop.session(), till.db(), bad).outcome, PosPostOutcome::Refused);
        shop.server.ws.login.JobNo = QStringLiteral("888");

        const QString corrected =
            replace ? ReplaceQueuedLineGoods(shop.session(), till.db(), bad, 2, QStringLiteral("G2"))
                    : RemoveQueuedLine(shop.session(), till.db(), bad, 2);
        QCOMPARE(corrected, QString());
        const PosPostResult again = RepostQueuedSale(shop.session(), till.db(), bad);
        QVERIFY2(again.outcome == PosPostOutcome::Posted, qPrintable(again.text));
        QCOMPARE(postedTimes(shop.db(), bad), QStringLiteral("1/1/1/1"));
        QCOMPARE(till.copy->exceptionCount(), 0);
        // Replaced: the line keeps what it was sold for under the other goods; removed: the
        // sale is the cup alone.
        QCOMPARE(figure(shop.db(), QStringLiteral("select 金额合计 from 销售主 where 单号=?"), {bad}),
                 replace ? Decimal::fromText(u"32.5") : Decimal::fromText(u"12.5"));
        QCOMPARE(cashBalance(shop.db()),
                 cashBefore + (replace ? Decimal::fromText(u"32.5") : Decimal::fromText(u"12.5")));
    }

    // The copy follows the server: the first refresh takes everything the counter reads, the
    // next ones only what changed, and the sales on the copy stay whatever happens.
    void refreshCopiesWhatChangedAndKeepsTheSales()
    {
        Shop shop;
        Till till(QStringLiteral("K1"));
        QVERIFY(!till.copy->usable());
        QVERIFY(!till.copy->lastRefresh().isValid());
        const PosCopyRefresh first = RefreshPosLocalCopy(shop.db(), till.db());
        QVERIFY2(first.done, qPrintable(first.text));
        QVERIFY(till.copy->lastRefresh().isValid());
        QCOMPARE(count(till.db(), QStringLiteral("select count(*) from 商品")), 3);
        QCOMPARE(PosDefaultsProblem(till.db()), QString());
        const QString sold = till.sell({QStringLiteral("6902")}, morning);
        QVERIFY(!sold.isEmpty());

        const PosCopyRefresh unchanged = RefreshPosLocalCopy(shop.db(), till.db());
        QVERIFY(unchanged.done);
        QCOMPARE(unchanged.rowsCopied + unchanged.rowsRemoved, 0);

        Database& s = shop.db();
        s.exec(QStringLiteral("update 商品 set 售价=13, 备注='7002' where 编码='G2'"));
        s.exec(QStringLiteral("update 商品 set 淘汰否='是' where 编码='G3'"));
        addGoods(s, {.code = QStringLiteral("G4"),
                     .name = QStringLiteral("茶杯"),
                     .unit = QStringLiteral("个"),
                     .retail = 6,
                     .remark = QStringLiteral("6904")});
        s.exec(QStringLiteral("delete from 会员 where 卡号='VIP1'"));
        s.exec(QStringLiteral("update 会员活动 set 折扣=0.8"));
        const PosCopyRefresh changed = RefreshPosLocalCopy(s, till.db());
        QVERIFY2(changed.done, qPrintable(changed.text));
        QCOMPARE(changed.tablesChanged, 3);
        QCOMPARE(changed.rowsCopied, 3);  // G2, G4 and the discount
        QCOMPARE(changed.rowsRemoved, 2); // G3 retired, the member gone
        QCOMPARE(till.db().column(QStringLiteral("select 编码 from 商品 order by 编码")),
                 QStringList({QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G4")}));
        QCOMPARE(figure(till.db(), QStringLiteral("select 售价 from 商品 where 备注='7002'")), Decimal(13));
        QCOMPARE(count(till.db(), QStringLiteral("select count(*) from 会员")), 0);
        QCOMPARE(figure(till.db(), QStringLiteral("select 折扣 from 会员活动")), Decimal::fromText(u"0.8"));
        // The sale made on the copy is still there, queued.
        QCOMPARE(till.copy->pendingCount(), 1);
        QCOMPARE(count(till.db(), QStringLiteral("select count(*) from 销售子 where 单号=?"), {sold}), 1);

        // On a worker thread with connections of its own, while the counter's stays open.
        s.exec(QStringLiteral("update 商品 set 售价=14 where 编码='G2'"));
        PosCopyRefresh threaded;
        std::unique_ptr<QThread> worker(
            QThread::create([&] { threaded = RefreshPosLocalCopy(s.settings(), till.dir.path()); }));
        worker->start();
        QVERIFY(worker->wait(60000));
        QVERIFY2(threaded.done, qPrintable(threaded.text));
        QCOMPARE(threaded.rowsCopied, 1);
        QCOMPARE(figure(till.db(), QStringLiteral("select 售价 from 商品 where 编码='G2'")), Decimal(14));

        // A full refresh reads everything again and ends with the same copy.
        const PosCopyRefresh full = RefreshPosLocalCopy(s, till.db(), true);
        QVERIFY(full.done);
        QCOMPARE(till.db().column(QStringLiteral("select 编码 from 商品 order by 编码")),
                 s.column(QStringLiteral("select 编码 from 商品 where 淘汰否='否' order by 编码")));
        QCOMPARE(count(till.db(), QStringLiteral("select count(*) from 商品")), 3);
        QCOMPARE(till.copy->pendingCount(), 1);
    }

    void tillCodeAndOfflineNumber_data()
    {
        QTest::addColumn<QString>("written"); // 收银机号 in posset.ini; "-" for none
        QTest::addColumn<QString>("code");
        QTest::newRow("as written") << QStringLiteral("K7") << QStringLiteral("K7");
        QTest::newRow("only letters and digits, upper case")
            << QStringLiteral(" k-7 (前) ") << QStringLiteral("K7前");
        QTest::newRow("none: from the machine name") << QStringLiteral("-") << QString();
    }
    void tillCodeAndOfflineNumber()
    {
        QFETCH(QString, written);
        QFETCH(QString, code);
        QTemporaryDir dir;
        if (written != QStringLiteral("-")) {
            IniFile ini(QDir(dir.path()).filePath(QStringLiteral("posset.ini")));
            ini.setValue(QStringLiteral("currensys"), QStringLiteral("收银机号"), written);
            QVERIFY(ini.save());
        }
        const QString till = PosTillCode(dir.path());
        if (!code.isEmpty()) {
            QCOMPARE(till, code);
        } else {
            QVERIFY(!till.isEmpty());
            for (const QChar c : till)
                QVERIFY(c.isLetterOrNumber() && c == c.toUpper());
        }
        QCOMPARE(OfflinePosNumber(morning, till, QStringLiteral("一店")),
                 QStringLiteral("POS20260302093000-") + till + QStringLiteral("(一店)"));
    }

    void connectionLostTellsAnOutageFromAFailedStatement_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("lost");
        QTest::newRow("server gone") << QStringLiteral("server closed the connection unexpectedly")
                                     << QString() << true;
        QTest::newRow("connection failure")
            << QStringLiteral("could not send data to server") << QStringLiteral("08006") << true;
        QTest::newRow("administrator shutdown")
            << QStringLiteral("terminating connection due to administrator command")
            << QStringLiteral("57P01") << true;
        QTest::newRow("refused at connect")
            << QStringLiteral("无法连接数据库:Connection refused") << QString() << true;
        QTest::newRow("missing table")
            << QStringLiteral("relation \"x\" does not exist") << QStringLiteral("42P01") << false;
        QTest::newRow("unique key") << QStringLiteral("duplicate key value violates unique constraint")
                                    << QStringLiteral("23505") << false;
    }
    void connectionLostTellsAnOutageFromAFailedStatement()
    {
        QFETCH(QString, message);
        QFETCH(QString, code);
        QFETCH(bool, lost);
        const DbError e(QSqlError(QString(), message, QSqlError::StatementError, code),
                        QStringLiteral("select 1"));
        QCOMPARE(ConnectionLost(e), lost);
    }
};

MZT_TEST_MAIN(TestPosOffline)
#include "tst_posoffline.moc"
