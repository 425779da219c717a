#pragma once

// What the bill tests share: a second workstation on one database and probes of the stored
// stock and bill state. Header-only: only tests that link the bill engine include it.

#include "billkind.h"
#include "database.h"
#include "decimal.h"
#include "scriptedprompter.h"
#include "session.h"
#include "settings.h"

#include <QStringList>

#include <memory>

namespace mzt::test {

// "888" logged in on a connection of its own choosing, with its own prompter and settings.
struct Workstation
{
    ScriptedPrompter prompter;
    LoginContext login;
    std::unique_ptr<BdChangeSettings> settings;
    std::unique_ptr<Session> session;

    Workstation(Database& db, const QString& folder)
    {
        settings = std::make_unique<BdChangeSettings>(folder);
        login.JobNo = QStringLiteral("888");
        login.OperatorName = QStringLiteral("系统管理员");
        login.loggedIn = true;
        session = std::make_unique<Session>(Session{db, prompter, login, *settings, folder});
    }
};

// 数量 and 金额 of every code in each of the tables, as one text to compare.
inline QString stockPrint(Database& db, const QStringList& tables)
{
    QStringList out;
    for (const QString& t : tables) {
        for (const Row& r : db.query(QStringLiteral("select 编码,数量,金额 from ") + quoteIdentifier(t) +
                                     QStringLiteral(" order by 编码")))
            out << t + QLatin1Char(':') + r.value(0).toString() + QLatin1Char('=') +
                       Decimal::fromVariant(r.value(1)).toString() + QLatin1Char('/') +
                       Decimal::fromVariant(r.value(2)).toString();
    }
    return out.join(QLatin1Char(' '));
}

inline Decimal stockValue(Database& db, const QString& table, const QString& code, const QString& column)
{
    return Decimal::fromVariant(db.scalar(QStringLiteral("select ") + column + QStringLiteral(" from ") +
                                              quoteIdentifier(table) + QStringLiteral(" where 编码=?"),
                                          {code})
                                    .value_or(QVariant()));
}

// The stored 审核标志 of a bill; -1 when the bill is not stored.
inline int auditFlag(Database& db, const BillKind& k, const QString& number)
{
    return db
        .scalar(QStringLiteral("select 审核标志 from ") + quoteIdentifier(k.headerTable) +
                    QStringLiteral(" where 单号=?"),
                {number})
        .value_or(QVariant(-1))
        .toInt();
}

inline qint64 count(Database& db, const QString& sql, const QVariantList& values = {})
{
    return db.scalar(sql, values).value_or(QVariant(0)).toLongLong();
}

} // namespace mzt::test
