#include "operationlog.h"

#include "refusal.h"
#include "rights.h"

namespace mzt {

namespace {

const QString deleteTitle = QStringLiteral("删除日志");
const QString columns = QStringLiteral("select 日期,时间,操作电脑名,操作员,操作内容,性质,工号 from 日志");

bool takesAll(const QString& choice)
{
    return choice.trimmed().isEmpty() || choice.trimmed() == OperationLog::all();
}

QString dateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// 日期 is stored as 'yyyy-MM-dd' text, so the range compares as text in the same form.
QString condition(const LogFilter& f, QVariantList& values)
{
    QString where = QStringLiteral(" where 日期>=? and 日期<=?");
    values = {dateText(f.from), dateText(f.to)};
    if (!takesAll(f.jobNo)) {
        where += QStringLiteral(" and 工号=?");
        values.append(f.jobNo.trimmed());
    }
    if (!takesAll(f.nature)) {
        where += QStringLiteral(" and 性质=?");
        values.append(f.nature.trimmed());
    }
    return where;
}

QString choiceText(const QString& choice)
{
    return takesAll(choice) ? OperationLog::all() : choice.trimmed();
}

} // namespace

QStringList OperationLog::jobNumbers()
{
    QStringList jobs;
    try {
        jobs = m_s.db.column(QStringLiteral("select 工号 from 权限密码 order by 工号"));
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
    jobs.append(all());
    return jobs;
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
        return m_s.db.stream(columns + where + QStringLiteral(" order by 日期,时间"), values);
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
        return nullptr;
    }
}

std::unique_ptr<RowStream> OperationLog::QueryLog(const LogFilter& filter)
{
    QVariantList values;
    const QString where = condition(filter, values);
    return stream(where, values);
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
    if (!CheckRight(m_s, QStringLiteral("查看系统日志"), MessageKind::Warning, deleteTitle))
        return false;
    QVariantList values;
    const QString where = condition(filter, values);
    qint64 count = 0;
    try {
        count = m_s.db.scalar(QStringLiteral("select count(*) from 日志") + where, values)->toLongLong();
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
        return false;
    }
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
        if (m_s.db.exec(QStringLiteral("delete from 日志") + where, values) != count)
            throw ActionRefusal(QStringLiteral("日志已经在其他地方发生了变化,请重新删除!"), deleteTitle);
        WriteOperationLog(m_s.db, m_s.login.ComputerName, m_s.login.OperatorName, m_s.login.JobNo,
                          QStringLiteral("重要"),
                          QStringLiteral("删除系统日志,日期范围：%1 至 %2,工号：%3,性质：%4,共 %5 条")
                              .arg(dateText(filter.from), dateText(filter.to), choiceText(filter.jobNo),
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
