// The counter entry of the main window: right, then the defaults check, then the counter
// window; the defaults window instead while the counter's warehouse or account is missing.

#include "testdb.h"

#include "functiontable.h"
#include "main_frm.h"
#include "windowregistry.h"

#include <QDialog>
#include <QTimer>

using namespace mzt;

namespace {

// Names of the requested windows in construction order, compared whole against each row's expected
// list.
QStringList g_opened;

// Records that its window was asked for and closes as soon as it is shown modally.
class ProbeWindow final : public QDialog
{
public:
    // Unlike the probe in the main-window tests, this one always accepts at once and records its
    // name first.
    ProbeWindow(const QString& name, QWidget* parent) : QDialog(parent)
    {
        g_opened.append(name);
        QTimer::singleShot(0, this, &QDialog::accept);
    }
};

// Returns the entry whose window is Action::PosStart, or a default entry if none exists.
FunctionEntry posEntry()
{
    for (const FunctionEntry& f : functionTable())
        if (f.window == Action::PosStart)
            return f;
    return {};
}

} // namespace

class TestPosStart final : public QObject
{
    Q_OBJECT
private slots:
    // Registers only the defaults window and the POS window, each factory capturing its own name
    // for the record.
    void init()
    {
        g_opened.clear();
        WindowRegistry::instance().clear();
        for (const QString& name : {QStringLiteral("Tfrm_Default"), QStringLiteral("Tfrm_sell_pos")})
            WindowRegistry::instance().add(
                name, [name](Session&, QWidget* p, int) { return new ProbeWindow(name, p); });
    }

    void startCheck_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QStringList>("messages"); // "*" stands for the server's text
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<QStringList>("opened");
        // A working setup: a warehouse, an account, and a defaults row that names both of them.
        const QStringList ready{
            QStringLiteral("insert into 货位(货位编码,货位名称) values('01','门市仓')"),
            QStringLiteral("insert into 银行帐户表(编号,账户名称,期初额,期未额) values('01','收银现金',0,0)"),
            QStringLiteral("insert into 默认资料表(指针,POS仓库,收款去向,POS打印小票) "
                           "values('商场POS','门市仓','收银现金',0)")};
        QTest::newRow("set up") << ready << QStringList{} << QList<int>{}
                                << QStringList{QStringLiteral("Tfrm_sell_pos")};
        QTest::newRow("not set up") << QStringList{}
                                    << QStringList{QStringLiteral("请先设置POS前台销售的初始资料!")}
                                    << QList<int>{int(MessageKind::Warning)}
                                    << QStringList{QStringLiteral("Tfrm_Default")};
        // Deleting the account fails the check even though the defaults row still names it, so the
        // defaults window opens with a warning.
        QTest::newRow("account removed")
            << (ready + QStringList{QStringLiteral("delete from 银行帐户表")})
            << QStringList{QStringLiteral("请先设置POS前台销售的初始资料!")}
            << QList<int>{int(MessageKind::Warning)} << QStringList{QStringLiteral("Tfrm_Default")};
        // Without the right, only the warning is shown and nothing opens, so the right is checked
        // before the defaults.
        QTest::newRow("no right")
            << (ready + QStringList{QStringLiteral("update 权限密码 set \"POS前台销售\"=0 where 工号='888'")})
            << QStringList{QStringLiteral("对不起,你没有操作此功能的权限,请您联系-系统管理员")}
            << QList<int>{int(MessageKind::Warning)} << QStringList{};
        // An unreadable defaults table gives an error prompt with the server's text and opens
        // nothing.
        QTest::newRow("defaults table unreadable")
            << QStringList{QStringLiteral("drop table 默认资料表")} << QStringList{QStringLiteral("*")}
            << QList<int>{int(MessageKind::Error)} << QStringList{};
    }
    void startCheck()
    {
        QFETCH(QStringList, setup);
        QFETCH(QStringList, messages);
        QFETCH(QList<int>, kinds);
        QFETCH(QStringList, opened);
        test::TestSession s;
        // Grants the right first, so that the "no right" row's setup can revoke it afterwards.
        s.db().exec(QStringLiteral("update 权限密码 set \"POS前台销售\"=1 where 工号='888'"));
        for (const QString& sql : setup)
            s.db().exec(sql);
        Tfrm_main w(s.session());
        // Runs the entry the way the menu would.
        w.run(posEntry());
        QCOMPARE(g_opened, opened);
        QCOMPARE(s.prompter().shown.size(), messages.size());
        for (int i = 0; i < messages.size(); ++i) {
            const auto& shown = s.prompter().shown.at(i);
            if (messages.at(i) != QStringLiteral("*"))
                QCOMPARE(shown.text, messages.at(i));
            else
                QVERIFY(!shown.text.isEmpty());
            QCOMPARE(int(shown.kind), kinds.at(i));
            // Every prompt carries the same title, whatever its kind.
            QCOMPARE(shown.title, QStringLiteral("操作提示"));
        }
    }
};

MZT_TEST_MAIN(TestPosStart)
#include "tstui_posstart.moc"
