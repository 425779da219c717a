/*
 * Exercises the operation-log viewer and purge against a test database. Queries filter by an
 * inclusive date range, an exact job number and a nature. Deletion asks first, logs itself, and
 * refuses when matching rows arrive between the question and the answer or when the user lacks the
 * right. Each test builds a fresh TestSession, seeds five log rows through addRows, wraps the
 * session in an OperationLog, then compares the returned rows, the prompter's recorded messages
 * and the rows left in 日志. In the deletion tests the prompter's first shown entry is the question
 * and the last is the outcome.
 */
#include "operationlog.h"
#include "rights.h"
#include "testdb.h"

#include <QTest>

#include <functional>

using namespace mzt;
using namespace mzt::test;

namespace {

// Fixed reference day, so every offset in the data tables maps to one known date whenever the
// tests run.
const QDate day(2024, 3, 10);

QString dayText(int offset)
{
    // Formats dates as yyyy-MM-dd, the text form the rows are written with and the form the
    // deletion's log line is expected to quote.
    return day.addDays(offset).toString(QStringLiteral("yyyy-MM-dd"));
}

// One log row; its content names it in the assertions.
void addLog(Database& db, int offset, const QString& time, const QString& job, const QString& nature,
            const QString& content)
{
    // Workstation and operator are fixed, so only date, time, job number, nature and content vary
    // and the filters can be checked on those alone.
    db.exec(QStringLiteral("insert into 日志(日期,时间,操作电脑名,操作员,操作内容,性质,工号) values(?,?,'PC1','某人',?,?,?)"),
            {dayText(offset), time, content, nature, job});
}

// Jobs 1, 10 and 21 over three days, both natures.
void addRows(Database& db)
{
    // Sorted by date then time, the rows read e (day -1), b (08:00), a (09:00), c (day +1), d (day
    // +2), and job 1 owns a, d and e.
    addLog(db, 0, QStringLiteral("09:00:00"), QStringLiteral("1"), QStringLiteral("重要"), QStringLiteral("a"));
    // Job numbers 10 and 21 both contain the digit 1, so a job-1 filter that matched by substring
    // would wrongly pick up b or c.
    addLog(db, 0, QStringLiteral("08:00:00"), QStringLiteral("10"), QStringLiteral("一般"), QStringLiteral("b"));
    addLog(db, 1, QStringLiteral("10:00:00"), QStringLiteral("21"), QStringLiteral("重要"), QStringLiteral("c"));
    addLog(db, 2, QStringLiteral("07:00:00"), QStringLiteral("1"), QStringLiteral("一般"), QStringLiteral("d"));
    // A late time on the day before: sorting by time alone would put e last, so e coming first in
    // the results shows that date orders before time.
    addLog(db, -1, QStringLiteral("23:59:59"), QStringLiteral("1"), QStringLiteral("重要"), QStringLiteral("e"));
}

// Keeps the order in which the rows arrive, so the query test checks ordering as well as
// membership.
QStringList contents(Rows rows)
{
    QStringList out;
    for (const Row& r : rows)
        out << r.value(QStringLiteral("操作内容")).toString();
    return out;
}

QStringList allContents(Database& db)
{
    // Sorted by content, so comparisons of what remains do not depend on the table's storage
    // order.
    return db.column(QStringLiteral("select 操作内容 from 日志 order by 操作内容"));
}

// Answers the question after running a step, as when another workstation acts meanwhile.
class StepPrompter final : public Prompter
{
public:
    // Runs inside ask before the answer, to change the database between the question and the
    // deletion.
    std::function<void()> beforeAnswer;
    // Every message and question text, in order; the last one is the outcome of the call.
    QStringList texts;
    void message(const QString& text, const QString&, MessageKind) override { texts << text; }
    bool ask(const QString& text, const QString&) override
    {
        texts << text;
        if (beforeAnswer)
            beforeAnswer();
        // Always answers yes, so a refusal can only come from the change made in beforeAnswer.
        return true;
    }
};

} // namespace

class TestOperationLog final : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void query_data();
    void query();
    void deleteMatchesExactly_data();
    void deleteMatchesExactly();
    void deleteAnsweredNoOrNothingToDelete();
    void deleteRefusedWhenRowsArriveMeanwhile();
    void deleteNeedsTheRight();
};

void TestOperationLog::defaults()
{
    TestSession s;
    s.db().exec(QStringLiteral("insert into 权限密码(工号,姓名) values('101','张三')"));
    OperationLog log(s.session());
    // Job choices are the users in 权限密码 (101 plus the 888 row the session already holds), followed
    // by the 全部 entry that turns the filter off.
    QCOMPARE(log.jobNumbers(), (QStringList{"101", "888", "全部"}));
    QCOMPARE(OperationLog::natures(), (QStringList{"重要", "一般", "全部"}));
    const LogFilter q = OperationLog::defaultQuery(day);
    QCOMPARE(q.from, day.addDays(-30));
    QCOMPARE(q.to, day);
    // Deletion defaults stop ten days before the given day, so recent entries are kept unless the
    // range is widened; queries run up to the day itself.
    const LogFilter d = OperationLog::defaultDeletion(day);
    QCOMPARE(d.from, day.addDays(-30));
    QCOMPARE(d.to, day.addDays(-10));
}

void TestOperationLog::query_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("nature");
    QTest::addColumn<QStringList>("found");
    // Empty and 全部 both mean no filter on that field, and the result is ordered by date, then
    // time.
    QTest::newRow("nothing chosen: by date and time") << -5 << 5 << "" << "" << QStringList{"e", "b", "a", "c", "d"};
    QTest::newRow("全部 on both") << -5 << 5 << "全部" << "全部" << QStringList{"e", "b", "a", "c", "d"};
    QTest::newRow("job 1 is not 10 or 21") << -5 << 5 << "1" << "" << QStringList{"e", "a", "d"};
    QTest::newRow("job 10") << -5 << 5 << "10" << "全部" << QStringList{"b"};
    QTest::newRow("nature") << -5 << 5 << "" << "一般" << QStringList{"b", "d"};
    QTest::newRow("both") << -5 << 5 << "1" << "重要" << QStringList{"e", "a"};
    QTest::newRow("range ends included") << 0 << 1 << "" << "" << QStringList{"b", "a", "c"};
    QTest::newRow("one day") << 2 << 2 << "" << "" << QStringList{"d"};
    // A start after the end matches nothing; the ends are not swapped.
    QTest::newRow("reversed range") << 2 << 0 << "" << "" << QStringList{};
    // % would match every job in a LIKE pattern, so the empty result shows the job number is
    // compared as plain text.
    QTest::newRow("a wildcard is no pattern") << -5 << 5 << "%" << "" << QStringList{};
}

void TestOperationLog::query()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, job);
    QFETCH(QString, nature);
    QFETCH(QStringList, found);
    TestSession s;
    addRows(s.db());
    OperationLog log(s.session());
    std::unique_ptr<RowStream> rows = log.QueryLog({day.addDays(from), day.addDays(to), job, nature});
    QVERIFY(rows);
    // The column order is fixed and does not depend on the filter.
    QCOMPARE(rows->fieldNames(),
             (QStringList{"日期", "时间", "操作电脑名", "操作员", "操作内容", "性质", "工号"}));
    QCOMPARE(contents(rows->fetchAll()), found);
}

void TestOperationLog::deleteMatchesExactly_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("nature");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QStringList>("left");
    // Job 1 removes a, d and e, leaving only b (job 10) and c (job 21).
    QTest::newRow("job 1 leaves 10 and 21") << -5 << 5 << "1" << "" << 3 << QStringList{"b", "c"};
    // Days 0 to 2 with 重要 hold a and c; e is 重要 too but lies on day -1, outside the range.
    QTest::newRow("nature within a range") << 0 << 2 << "全部" << "重要" << 2 << QStringList{"b", "d", "e"};
    // Days -1 to 0 hold e, b and a, while c and d lie later.
    QTest::newRow("everything in range") << -1 << 0 << "" << "" << 3 << QStringList{"c", "d"};
}

void TestOperationLog::deleteMatchesExactly()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, job);
    QFETCH(QString, nature);
    QFETCH(int, deleted);
    QFETCH(QStringList, left);
    TestSession s;
    addRows(s.db());
    OperationLog log(s.session());
    QVERIFY(log.DeleteLog({day.addDays(from), day.addDays(to), job, nature}));
    const auto& shown = s.prompter().shown;
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown.first().question);
    // The count in the question is the number of matching rows, for example 3 for job 1.
    QVERIFY2(shown.first().text.contains(QStringLiteral(" %1 条").arg(deleted)), qPrintable(shown.first().text));
    QCOMPARE(shown.last().text, QStringLiteral("删除日志成功!"));
    // The deletion itself is logged after it, naming its range.
    const Rows written = s.db().query(QStringLiteral("select 操作内容,性质,工号 from 日志 where 操作内容 like '删除系统日志%'"));
    QCOMPARE(written.size(), 1);
    const QString text = written.first().value(QStringLiteral("操作内容")).toString();
    QVERIFY2(text.contains(dayText(from) + QStringLiteral(" 至 ") + dayText(to)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("共 %1 条").arg(deleted)), qPrintable(text));
    // The deletion is logged as 重要 under the session's job number 888, not under the filter's job.
    QCOMPARE(written.first().value(QStringLiteral("性质")).toString(), QStringLiteral("重要"));
    QCOMPARE(written.first().value(QStringLiteral("工号")).toString(), QStringLiteral("888"));
    // Removes the deletion's own log row, so the remainder is compared with the seeded rows only.
    s.db().exec(QStringLiteral("delete from 日志 where 操作内容 like '删除系统日志%'"));
    QCOMPARE(allContents(s.db()), left);
}

void TestOperationLog::deleteAnsweredNoOrNothingToDelete()
{
    TestSession s;
    addRows(s.db());
    OperationLog log(s.session());
    // The one scripted answer is No, so the question is asked and the table is left alone.
    s.prompter().answers = {false};
    QVERIFY(!log.DeleteLog({day.addDays(-5), day.addDays(5), {}, {}}));
    QVERIFY(s.prompter().shown.last().question);
    QCOMPARE(allContents(s.db()).size(), 5);

    s.prompter().clear();
    // No row has job 2, so the user gets a plain message and is never asked.
    QVERIFY(!log.DeleteLog({day.addDays(-5), day.addDays(5), QStringLiteral("2"), {}}));
    QCOMPARE(s.prompter().shown.size(), 1);
    QVERIFY(!s.prompter().shown.first().question);
    QCOMPARE(s.prompter().last(), QStringLiteral("没有符合条件的日志可以删除!"));
    QCOMPARE(allContents(s.db()).size(), 5);
}

void TestOperationLog::deleteRefusedWhenRowsArriveMeanwhile()
{
    TestSession s;
    addRows(s.db());
    StepPrompter prompter;
    // Adds a sixth row matching job 1 after the question is shown, as another workstation would.
    prompter.beforeAnswer = [&] {
        addLog(s.db(), 0, QStringLiteral("12:00:00"), QStringLiteral("1"), QStringLiteral("重要"),
               QStringLiteral("f"));
    };
    Session session{s.db(), prompter, s.login(), s.settings(), s.folder()};
    OperationLog log(session);
    QVERIFY(!log.DeleteLog({day.addDays(-5), day.addDays(5), QStringLiteral("1"), {}}));
    // The whole deletion is dropped: even the three rows counted in the question (a, d, e) remain
    // alongside f.
    QCOMPARE(prompter.texts.last(), QStringLiteral("日志已经在其他地方发生了变化,请重新删除!"));
    QCOMPARE(allContents(s.db()), (QStringList{"a", "b", "c", "d", "e", "f"}));
}

void TestOperationLog::deleteNeedsTheRight()
{
    TestSession s;
    addRows(s.db());
    s.db().exec(QStringLiteral("insert into 权限密码(工号,姓名) values('101','张三')"));
    // Job 101 exists with no rights set, so DeleteLog stops at the right check, which 888 passes
    // in the other tests.
    s.login().JobNo = QStringLiteral("101");
    OperationLog log(s.session());
    QVERIFY(!log.DeleteLog({day.addDays(-5), day.addDays(5), {}, {}}));
    QCOMPARE(s.prompter().last(), noRightText());
    QCOMPARE(allContents(s.db()).size(), 5);
}

MZT_TEST_MAIN(TestOperationLog)
#include "tst_operationlog.moc"
