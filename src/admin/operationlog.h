#pragma once

// Reading and deleting the operation log 日志 ("系统操作日志查询").

#include "database.h"
#include "session.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>

namespace mzt {

// The rows a query or a deletion takes. An empty job number or nature, or "全部", takes
// every one; a chosen job number names that job number only (1 is not 10 or 21).
struct LogFilter
{
    QDate from;
    QDate to;
    QString jobNo;
    QString nature;
};

class OperationLog final
{
public:
    explicit OperationLog(Session& session) : m_s(session) {}

    static QString all() { return QStringLiteral("全部"); }
    static QStringList natures() { return {QStringLiteral("重要"), QStringLiteral("一般"), all()}; }
    // The job numbers of 权限密码, then "全部".
    QStringList jobNumbers();

    // The default ranges: the last 30 days for a query; for a deletion the same start but
    // the last ten days kept.
    static LogFilter defaultQuery(const QDate& today = QDate::currentDate());
    static LogFilter defaultDeletion(const QDate& today = QDate::currentDate());

    // The rows of the filter by date and time (columns 日期, 时间, 操作电脑名, 操作员, 操作内容,
    // 性质, 工号); nullptr after a database error, which is shown.
    std::unique_ptr<RowStream> QueryLog(const LogFilter& filter);
    // Every row, after a deletion.
    std::unique_ptr<RowStream> QueryAll();
    // Shown when a query finds nothing.
    void NothingFound();
    // Deletes the rows of the filter after a question naming how many they are, in one
    // transaction that then logs the deletion. True once "删除日志成功!" was shown.
    bool DeleteLog(const LogFilter& filter);

private:
    std::unique_ptr<RowStream> stream(const QString& where, const QVariantList& values);

    Session& m_s;
};

} // namespace mzt
