#include "keyboard.h"
#include "modal.h"
#include "posofflinekit.h"
#include "testdb.h"

#include "datagrid.h"
#include "goodssearchdialog.h"
#include "lxdjyc_frm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>

using namespace mzt;
using namespace mzt::test;

namespace {

const QDateTime morning(QDate(2026, 3, 2), QTime(9, 30, 0));

// The server with the shop, and a till whose sale of a cup and a kettle (G3, line 2) the
// server refused when it came back: the kettle was deleted or retired meanwhile. A second
// sale of noodles went up.
struct RefusedSale
{
    BillFixture server;
    Till till{QStringLiteral("K1"), QStringLiteral("一店")};
    QString number;
    QString posted;

    explicit RefusedSale(const QString& change)
    {
        setUpShop(server.db());
        const PosCopyRefresh r = RefreshPosLocalCopy(server.db(), till.db());
        QVERIFY2(r.done, qPrintable(r.text));
        number = till.sell({QStringLiteral("6902"), QStringLiteral("6903")}, morning);
        posted = till.sell({QStringLiteral("6901")}, morning.addSecs(10));
        QVERIFY(!number.isEmpty() && !posted.isEmpty());
        server.db().exec(change);
        const PosUploadResult up = UploadQueuedSales(server.session(), till.db());
        QCOMPARE(up.posted, 1);
        QCOMPARE(up.exceptions, 1);
    }
};

// The manager at the server, on the till's program folder.
struct Manager
{
    ScriptedPrompter prompter;
    LoginContext login;
    BdChangeSettings settings;
    Session session;

    Manager(Database& server, const QString& folder, const QString& jobNo = QStringLiteral("888"))
        : settings(folder), session{server, prompter, login, settings, folder}
    {
        login.JobNo = jobNo;
        login.OperatorName = QStringLiteral("店长");
        login.loggedIn = true;
    }
};

int rowOf(DataGrid* grid, const QString& field, const QString& value)
{
    for (int row = 0; row < grid->rowCount(); ++row) {
        if (grid->rowValue(row, field).toString() == value)
            return row;
    }
    return -1;
}

QStringList lineCodes(DataGrid* grid)
{
    QStringList out;
    for (int row = 0; row < grid->rowCount(); ++row)
        out << grid->rowValue(row, QStringLiteral("编码")).toString();
    return out;
}

void saveShot(QWidget& w, const QString& name)
{
    const QString folder = qEnvironmentVariable("MZT_SHOTS");
    if (folder.isEmpty() || onPostgres())
        return;
    QDir().mkpath(folder);
    QVERIFY(w.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

} // namespace

class TestOfflineExceptionsWindow final : public QObject
{
    Q_OBJECT

private slots:
    // A refused sale is listed with the server's reason and its lines; its bad line is given
    // another goods item from the search list, or removed after a question, and the sale goes
    // up once: the list is empty then, and a second 重新上传 posts nothing.
    void correctedAndPostedOnce_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QStringList>("linesAfter");
        QTest::addColumn<QString>("total");
        QTest::newRow("goods deleted: replaced by keyboard from the search list")
            << QStringLiteral("delete from 商品 where 编码='G3'")
            << QStringLiteral("第2行的商品[G3 水壶]已经被删除,不能上传!") << true
            << QStringList{QStringLiteral("G2"), QStringLiteral("G2")} << QStringLiteral("32.5");
        QTest::newRow("goods retired: line removed after a question")
            << QStringLiteral("update 商品 set 淘汰否='是' where 编码='G3'")
            << QStringLiteral("第2行的商品[G3 水壶]已经淘汰,不能上传!") << false
            << QStringList{QStringLiteral("G2")} << QStringLiteral("12.5");
    }
    void correctedAndPostedOnce()
    {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        QFETCH(bool, replace);
        QFETCH(QStringList, linesAfter);
        QFETCH(QString, total);
        RefusedSale f(change);
        if (QTest::currentTestFailed())
            return;
        Manager m(f.server.db(), f.till.dir.path());
        Tfrm_lxdjyc w(m.session);
        // As large as a counter's 1024×768 screen lets it be.
        w.resize(1024, 768);
        showActive(&w);

        QCOMPARE(w.salesGrid()->rowCount(), 1);
        QCOMPARE(w.salesGrid()->rowValue(0, QStringLiteral("单号")).toString(), f.number);
        QCOMPARE(w.salesGrid()->rowValue(0, QStringLiteral("说明")).toString(), reason);
        QCOMPARE(Decimal::fromVariant(w.salesGrid()->rowValue(0, QStringLiteral("金额合计"))),
                 Decimal::fromText(u"32.5"));
        QVERIFY2(w.reasonLabel()->text().contains(reason), qPrintable(w.reasonLabel()->text()));
        QVERIFY(w.stateLabel()->text().contains(QStringLiteral("离线单据异常 1 笔")));
        QCOMPARE(lineCodes(w.linesGrid()), (QStringList{QStringLiteral("G2"), QStringLiteral("G3")}));
        saveShot(w, replace ? QStringLiteral("offline-exceptions-1024x768")
                            : QStringLiteral("offline-exceptions-retired"));

        // The kettle's line, chosen in the lower list.
        const int kettle = rowOf(w.linesGrid(), QStringLiteral("编码"), QStringLiteral("G3"));
        w.linesGrid()->setCurrentRow(kettle);
        w.linesGrid()->view()->setFocus();
        QCOMPARE(w.currentSequence(), 2);

        if (replace) {
            // F2: the search list of the server; G2 typed, Enter looks it up, Enter picks it.
            bool searched = false;
            onNextModal([&searched](QWidget* modal) {
                auto* search = qobject_cast<GoodsSearchDialog*>(modal);
                QVERIFY(search);
                const auto closeLeftOpen = qScopeGuard([search] {
                    if (search->isVisible())
                        search->reject();
                });
                QApplication::setActiveWindow(search);
                QVERIFY(QTest::qWaitForWindowActive(search));
                QCOMPARE(focused(), search->searchBox());
                typeText(QStringLiteral("G2"));
                press(Qt::Key_Return);
                QCOMPARE(search->results().rowCount(), 1);
                QCOMPARE(focused(), search->list());
                press(Qt::Key_Return);
                searched = true;
            });
            press(Qt::Key_F2);
            QVERIFY(searched);
            // The window manager would give the window its focus back.
            showActive(&w);
        } else {
            // Del asks first: No keeps the line, Yes removes it.
            m.prompter.answers = {false, true};
            press(Qt::Key_Delete);
            QCOMPARE(m.prompter.shown.size(), 1);
            QVERIFY(m.prompter.shown.first().question);
            QVERIFY2(m.prompter.last().contains(QStringLiteral("第2行[G3 水壶]")),
                     qPrintable(m.prompter.last()));
            QCOMPARE(lineCodes(w.linesGrid()).size(), 2);
            press(Qt::Key_Delete);
            QCOMPARE(m.prompter.shown.size(), 2);
        }
        QCOMPARE(lineCodes(w.linesGrid()), linesAfter);
        // Still an exception until it is posted; nothing reached the server.
        QCOMPARE(w.salesGrid()->rowCount(), 1);
        QCOMPARE(postedTimes(f.server.db(), f.number), QStringLiteral("0/0/0/0"));
        const qsizetype questions = m.prompter.shown.size();

        press(Qt::Key_F8);
        QCOMPARE(m.prompter.shown.size(), questions + 1);
        QCOMPARE(m.prompter.last(), QStringLiteral("离线单据%1已经上传到服务器。").arg(f.number));
        QCOMPARE(m.prompter.shown.last().kind, MessageKind::Information);
        QCOMPARE(postedTimes(f.server.db(), f.number), QStringLiteral("1/1/1/1"));
        QCOMPARE(
            figure(f.server.db(), QStringLiteral("select 金额合计 from 销售主 where 单号=?"), {f.number}),
            Decimal::fromText(total));
        QCOMPARE(count(f.server.db(),
                       QStringLiteral("select count(*) from 销售子 where 单号=? and 编码='G3'"), {f.number}),
                 0);
        QCOMPARE(w.salesGrid()->rowCount(), 0);
        QCOMPARE(w.linesGrid()->rowCount(), 0);
        QCOMPARE(w.stateLabel()->text(), Tfrm_lxdjyc::noExceptionsText());
        QVERIFY(!w.button(QStringLiteral("重新上传"))->isEnabled());
        QCOMPARE(f.till.copy->exceptionCount(), 0);

        // F8 again finds nothing to post.
        press(Qt::Key_F8);
        QCOMPARE(m.prompter.last(), Tfrm_lxdjyc::noExceptionsText());
        QCOMPARE(postedTimes(f.server.db(), f.number), QStringLiteral("1/1/1/1"));
        QCOMPARE(postedTimes(f.server.db(), f.posted), QStringLiteral("1/1/1/1"));
    }

    // A clerk without the counter's audit right is refused each action with the no-right
    // text, before any question or search list, and the sale stays as it was.
    void refusedWithoutTheRight_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::newRow("更换商品") << QStringLiteral("更换商品");
        QTest::newRow("删除此行") << QStringLiteral("删除此行");
        QTest::newRow("重新上传") << QStringLiteral("重新上传");
    }
    void refusedWithoutTheRight()
    {
        QFETCH(QString, caption);
        RefusedSale f(QStringLiteral("delete from 商品 where 编码='G3'"));
        if (QTest::currentTestFailed())
            return;
        f.server.db().exec(QStringLiteral("insert into 权限密码(工号,姓名) values('101','收银员')"));
        Manager m(f.server.db(), f.till.dir.path(), QStringLiteral("101"));
        Tfrm_lxdjyc w(m.session);
        showActive(&w);
        QCOMPARE(w.salesGrid()->rowCount(), 1);
        w.linesGrid()->setCurrentRow(rowOf(w.linesGrid(), QStringLiteral("编码"), QStringLiteral("G3")));

        QString opened;
        closeNextModal(&opened);
        w.button(caption)->click();
        QCoreApplication::processEvents();
        QCOMPARE(opened, QString());
        QCOMPARE(m.prompter.texts(), QStringList{noRightText()});
        QVERIFY(!m.prompter.shown.first().question);

        QCOMPARE(w.salesGrid()->rowCount(), 1);
        QCOMPARE(lineCodes(w.linesGrid()), (QStringList{QStringLiteral("G2"), QStringLiteral("G3")}));
        const std::optional<QueuedPosSale> q = ReadQueuedPosSale(f.till.db(), f.number);
        QVERIFY(q);
        QCOMPARE(q->state, PosQueueState::Exception);
        QCOMPARE(q->attempts, 1);
        QCOMPARE(postedTimes(f.server.db(), f.number), QStringLiteral("0/0/0/0"));
    }

    // A workstation that never sold offline, or whose sales all went up, says so plainly; a
    // look never makes the till's file.
    void nothingToCorrect_data()
    {
        QTest::addColumn<bool>("sold");
        QTest::newRow("no local copy") << false;
        QTest::newRow("every sale posted") << true;
    }
    void nothingToCorrect()
    {
        QFETCH(bool, sold);
        BillFixture server;
        setUpShop(server.db());
        Till till(QStringLiteral("K1"));
        QString number;
        if (sold) {
            QVERIFY(RefreshPosLocalCopy(server.db(), till.db()).done);
            number = till.sell({QStringLiteral("6902")}, morning);
            QCOMPARE(UploadQueuedSales(server.session(), till.db()).posted, 1);
        }
        // A till without a copy: the fixture made one; the folder of the server has none.
        const QString folder = sold ? till.dir.path() : server.tdb.folder();
        const QString file = PosLocalCopy::filePath(folder);
        QCOMPARE(QFile::exists(file), sold);

        Manager m(server.db(), folder);
        Tfrm_lxdjyc w(m.session);
        showActive(&w);
        QCOMPARE(w.stateLabel()->text(), Tfrm_lxdjyc::noExceptionsText());
        QCOMPARE(w.salesGrid()->rowCount(), 0);
        QCOMPARE(w.linesGrid()->rowCount(), 0);
        for (const QString& caption :
             {QStringLiteral("更换商品"), QStringLiteral("删除此行"), QStringLiteral("重新上传")})
            QVERIFY2(!w.button(caption)->isEnabled(), qPrintable(caption));
        press(Qt::Key_F5);
        press(Qt::Key_F8);
        QCOMPARE(m.prompter.texts(), QStringList{Tfrm_lxdjyc::noExceptionsText()});
        QCOMPARE(QFile::exists(file), sold);
        if (sold)
            QCOMPARE(postedTimes(server.db(), number), QStringLiteral("1/1/1/1"));
    }
};

MZT_TEST_MAIN(TestOfflineExceptionsWindow)
#include "tstui_lxdjyc.moc"
