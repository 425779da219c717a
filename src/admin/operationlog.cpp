/*
 * Reads and deletes rows of 日志 through one shared translation of the filter. condition turns a
 * LogFilter into a FilterBuilder, and its where text and bound values feed the streamed query, the
 * count and the delete alike. Deletion checks the right, counts the rows, asks with that number,
 * and then deletes inside a transaction. The transaction must remove exactly that many rows and
 * records the deletion in the log itself.
 */
#include "operationlog.h"

#include "filters.h"
#include "refusal.h"
#include "rights.h"
#include "users.h"

namespace mzt {

namespace {

const QString deleteTitle = QStringLiteral("删除日志");
const QString columns = QStringLiteral("select 日期,时间,操作电脑名,操作员,操作内容,性质,工号 from 日志");

bool takesAll(const QString& choice)
{
    // A blank choice, a whitespace-only one, or "全部" sets no condition.
    return choice.trimmed().isEmpty() || choice.trimmed() == OperationLog::all();
}

// 日期 is stored as 'yyyy-MM-dd' text, so the range compares as text in the same form; a chosen
// job number or nature is matched exactly.
FilterBuilder condition(const Dialect& dialect, const LogFilter& f)
{
    FilterBuilder where(dialect);
    where.dateRange(QStringLiteral("日期"), f.from, f.to)
        .equalsChoice(QStringLiteral("工号"), f.jobNo, OperationLog::all())
        .equalsChoice(QStringLiteral("性质"), f.nature, OperationLog::all());
    return where;
}

QString choiceText(const QString& choice)
{
    // Used only in the deletion's log text, which names "全部" rather than a blank choice.
    return takesAll(choice) ? OperationLog::all() : choice.trimmed();
}

} // namespace

QStringList OperationLog::jobNumbers()
{
    return ListThen(m_s, QStringLiteral("select 工号 from 权限密码 order by 工号"), all());
}

LogFilter OperationLog::defaultQuery(const QDate& today)
{
    return {today.addDays(-30), today, {}, {}};
}

LogFilter OperationLog::defaultDeletion(const QDate& today)
{
    return {today.addDays(-30), today.addDays(-10), {}, {}};
}

std::unique_ptr<RowStream> OperationLog::stream(const QString& where, const QVariantList& values)
{
    try {
        // The where text is appended straight after the table name. It is therefore either empty,
        // as from QueryAll, or a complete clause from FilterBuilder.
        return m_s.db.stream(columns + where + QStringLiteral(" order by 日期,时间"), values);
    } catch (const DbError& e) {
        // The error is shown here, so callers only need to test for nullptr.
        m_s.prompter.error(e.message());
        return nullptr;
    }
}

std::unique_ptr<RowStream> OperationLog::QueryLog(const LogFilter& filter)
{
    const FilterBuilder where = condition(m_s.db.dialect(), filter);
    return stream(where.where(), where.values());
}

std::unique_ptr<RowStream> OperationLog::QueryAll()
{
    return stream({}, {});
}

void OperationLog::NothingFound()
{
    m_s.prompter.warn(QStringLiteral("没有查到此日期范围内符合的日志操作"), QStringLiteral("日志查询"));
}

bool OperationLog::DeleteLog(const LogFilter& filter)
{
    // Deleting requires the same right as viewing the log.
    if (!CheckRight(m_s, QStringLiteral("查看系统日志"), MessageKind::Warning, deleteTitle))
        return false;
    const FilterBuilder where = condition(m_s.db.dialect(), filter);
    qint64 count = 0;
    try {
        // The count uses the same clause and values as the delete, so the number in the question
        // is the number of rows the delete must remove.
        count = m_s.db.scalar(QStringLiteral("select count(*) from 日志") + where.where(), where.values())->toLongLong();
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
        return false;
    }
    // When nothing matches, the user gets a message and no question, and the function returns
    // false.
    if (count == 0) {
        m_s.prompter.message(QStringLiteral("没有符合条件的日志可以删除!"), deleteTitle);
        return false;
    }
    if (!m_s.prompter.ask(QStringLiteral("将要删除 %1 条系统日志,删除后不能恢复,确定删除吗？").arg(count),
                          deleteTitle))
        return false;
    try {
        TransactionGuard tx(m_s.db);
        // Rows written meanwhile in the range would be deleted unasked.
        if (m_s.db.exec(QStringLiteral("delete from 日志") + where.where(), where.values()) != count)
            throw ActionRefusal(QStringLiteral("日志已经在其他地方发生了变化,请重新删除!"), deleteTitle);
        // Written after the delete, so the new entry is never among the rows removed. It persists
        // only if the deletion commits.
        WriteOperationLog(m_s.db, m_s.login.ComputerName, m_s.login.OperatorName, m_s.login.JobNo,
                          QStringLiteral("重要"),
                          QStringLiteral("删除系统日志,日期范围：%1 至 %2,工号：%3,性质：%4,共 %5 条")
                              .arg(FilterBuilder::day(filter.from), FilterBuilder::day(filter.to), choiceText(filter.jobNo),
                                   choiceText(filter.nature))
                              .arg(count));
        tx.commit();
    } catch (...) {
        ShowFailure(m_s.prompter);
        return false;
    }
    m_s.prompter.message(QStringLiteral("删除日志成功!"), deleteTitle);
    return true;
}

} // namespace mzt
