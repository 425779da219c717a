/*
 * Tests the operation-log window: its default dates, job and nature boxes and grid headers,
 * querying by keyboard, deleting through the hidden delete panel, and exporting the list. Each
 * test opens a fresh TestSession and seeds rows into the 日志 table with addLog, dated relative to
 * today. The listed and choose helpers read grid contents in display order and pick combo items by
 * text. Messages are checked through the session's prompter, and export goes through an injected
 * path chooser so no dialog opens.
 */
#include "keyboard.h"
#include "testdb.h"

#include "datagrid.h"
#include "option_system_rz_frm.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace mzt;
using namespace mzt::test;

namespace {

// Taken once at start-up and used both to date the seeded rows and to check the window's default
// ranges.
const QDate today = QDate::currentDate();

// The date is stored as yyyy-MM-dd text, daysAgo days before today. For example, 40 lands outside
// the 30-day default query range.
void addLog(Database& db, int daysAgo, const QString& time, const QString& job, const QString& content)
{
    db.exec(QStringLiteral("insert into 日志(日期,时间,操作电脑名,操作员,操作内容,性质,工号) values(?,?,'PC1','某人',?,'重要',?)"),
            {today.addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd")), time, content, job});
}

// Keeps the grid's display order, so the tests compare order as well as content.
QStringList listed(const DataGrid* grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->rowValue(r, QStringLiteral("操作内容")).toString();
    return out;
}

// findText gives -1 for a missing text, and the QVERIFY then records a failure.
void choose(QComboBox* box, const QString& text)
{
    box->setCurrentIndex(box->findText(text));
    QVERIFY(box->currentIndex() >= 0);
}

} // namespace

class TestOperationLogWindow final : public QObject
{
    Q_OBJECT

private slots:
    void opensWithDefaults();
    void queryByKeyboard();
    void deleteThroughPanel();
    void exportList();
};

// With no users seeded, both job boxes hold only 888 and 全部, and nothing is selected. The default
// delete range stops 10 days back, so the newest days are never in it by default.
void TestOperationLogWindow::opensWithDefaults()
{
    TestSession s;
    Tfrm_option_system_rz w(s.session());
    QCOMPARE(w.windowTitle(), QStringLiteral("系统操作日志查询"));
    QCOMPARE(w.fromBox()->date(), today.addDays(-30));
    QCOMPARE(w.toBox()->date(), today);
    QCOMPARE(w.deleteFromBox()->date(), today.addDays(-30));
    QCOMPARE(w.deleteToBox()->date(), today.addDays(-10));
    for (QComboBox* job : {w.jobBox(), w.deleteJobBox()}) {
        QCOMPARE(job->count(), 2);
        QCOMPARE(job->itemText(0), QStringLiteral("888"));
        QCOMPARE(job->itemText(1), QStringLiteral("全部"));
        QCOMPARE(job->currentIndex(), -1);
    }
    QCOMPARE(w.natureBox()->count(), 3);
    QCOMPARE(w.natureBox()->currentIndex(), -1);
    QVERIFY(!w.deleteLogButton()->isEnabled());
    QVERIFY(!w.deletePanel()->isVisibleTo(&w));
    QCOMPARE(w.deletePanel()->title(), QStringLiteral("删除日志选项"));
    QStringList titles;
    for (int c = 0; c < w.grid()->columnCount(); ++c)
        titles << w.grid()->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{"操作日期", "操作时间", "操作所使用的电脑名", "操作内容", "操作员姓名", "操作员工号",
                                  "操作重要性"}));
}

// Return in the from-date box runs the query. An empty result is announced through the prompter
// and keeps deletion off. After seeding, the 40-day-old row stays out, and b, dated yesterday,
// lists before a, dated today.
void TestOperationLogWindow::queryByKeyboard()
{
    TestSession s;
    auto w = std::make_unique<Tfrm_option_system_rz>(s.session());
    showActive(w.get());
    QCOMPARE(focused(), w->fromBox());
    press(Qt::Key_Return);
    QCOMPARE(s.prompter().last(), QStringLiteral("没有查到此日期范围内符合的日志操作"));
    QVERIFY(!w->deleteLogButton()->isEnabled());

    addLog(s.db(), 0, QStringLiteral("09:00:00"), QStringLiteral("1"), QStringLiteral("a"));
    addLog(s.db(), 1, QStringLiteral("10:00:00"), QStringLiteral("10"), QStringLiteral("b"));
    addLog(s.db(), 40, QStringLiteral("10:00:00"), QStringLiteral("1"), QStringLiteral("too old"));
    s.prompter().clear();
    press(Qt::Key_Return);
    QVERIFY(s.prompter().shown.isEmpty());
    QCOMPARE(listed(w->grid()), (QStringList{"b", "a"}));
    QVERIFY(w->deleteLogButton()->isEnabled());
    QCOMPARE(w->statusLabel()->text(), QStringLiteral("记录数：2"));

    // The job box offers only 888 and 全部 here, so job 1 is added by hand. Return from that box
    // re-queries with the filter, leaving only a.
    w->jobBox()->addItem(QStringLiteral("1"));
    choose(w->jobBox(), QStringLiteral("1"));
    w->jobBox()->setFocus();
    press(Qt::Key_Return);
    QCOMPARE(listed(w->grid()), QStringList{QStringLiteral("a")});
}

// The user rows put jobs 1, 10 and 21 into the delete job box; without them choosing job 1 fails.
// In the default 30-to-10-days range, only a (job 1, 20 days old) matches, while recent (job 1, 2
// days old) falls outside.
void TestOperationLogWindow::deleteThroughPanel()
{
    TestSession s;
    for (const QString& job : {QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("21")})
        s.db().exec(QStringLiteral("insert into 权限密码(工号,姓名) values(?,'某人')"), {job});
    addLog(s.db(), 20, QStringLiteral("09:00:00"), QStringLiteral("1"), QStringLiteral("a"));
    addLog(s.db(), 20, QStringLiteral("10:00:00"), QStringLiteral("10"), QStringLiteral("b"));
    addLog(s.db(), 15, QStringLiteral("10:00:00"), QStringLiteral("21"), QStringLiteral("c"));
    addLog(s.db(), 2, QStringLiteral("10:00:00"), QStringLiteral("1"), QStringLiteral("recent"));
    auto w = std::make_unique<Tfrm_option_system_rz>(s.session());
    showActive(w.get());
    w->queryButton()->click();
    QCOMPARE(listed(w->grid()).size(), 4);

    w->deleteLogButton()->click();
    QVERIFY(w->deletePanel()->isVisible());
    QCOMPARE(focused(), w->deleteFromBox());
    press(Qt::Key_Escape); // the panel goes, the window stays
    QVERIFY(!w->deletePanel()->isVisible());
    QVERIFY(w->isVisible());

    w->deleteLogButton()->click();
    choose(w->deleteJobBox(), QStringLiteral("1"));
    w->deleteButton()->click();
    // The message before the success notice is the confirmation, and it must count the single
    // matching row.
    QVERIFY(s.prompter().shown.at(s.prompter().shown.size() - 2).text.contains(QStringLiteral(" 1 条")));
    QCOMPARE(s.prompter().last(), QStringLiteral("删除日志成功!"));
    QVERIFY(!w->deletePanel()->isVisible());
    // The list shows the whole log again: job 10 and 21 kept, the recent row of job 1 too.
    const QStringList after = listed(w->grid());
    QCOMPARE(after.size(), 4);
    QCOMPARE(after.mid(0, 3), (QStringList{"b", "c", "recent"}));
    QVERIFY(after.last().startsWith(QStringLiteral("删除系统日志")));

    // With the panel already gone, Escape now closes the window itself.
    press(Qt::Key_Escape);
    QVERIFY(!w->isVisible());
}

// With nothing queried, export is refused and no file appears. After one queried row, the chooser
// receives the window title as the suggested name and the file is written non-empty.
void TestOperationLogWindow::exportList()
{
    TestSession s;
    Tfrm_option_system_rz w(s.session());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("日志.xls"));
    QString suggested;
    w.setExportPathChooser([&](QWidget*, const QString& name) {
        suggested = name;
        return file;
    });
    w.exportLog();
    QCOMPARE(s.prompter().last(), QStringLiteral("当前无数据可导出!"));
    QVERIFY(!QFileInfo::exists(file));

    addLog(s.db(), 0, QStringLiteral("09:00:00"), QStringLiteral("1"), QStringLiteral("a"));
    w.queryLog();
    w.exportLog();
    QCOMPARE(suggested, QStringLiteral("系统操作日志查询"));
    QVERIFY(QFileInfo(file).size() > 0);
}

MZT_TEST_MAIN(TestOperationLogWindow)
#include "tstui_operationlog.moc"
