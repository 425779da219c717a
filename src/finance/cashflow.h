#pragma once

#include "database.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>

namespace mzt {

struct Session;

// The conditions of the cash-flow query; an account of "全部" (or empty) takes every account.
struct CashFlowFilter
{
    QDate from = QDate::currentDate();
    QDate to = QDate::currentDate();
    QString account = QStringLiteral("全部");
};

// "银行现金流查询": the posted ledger rows (审核状态 1) of a date range, newest first, and the
// accounts with their opening and current balances. Pending rows of unaudited transfers
// never show.
class CashFlowQuery final
{
public:
    explicit CashFlowQuery(Session& session);

    // The detail statement with its bound values.
    static QString detailSql(const CashFlowFilter& filter, QVariantList& values);
    // The detail rows as they are fetched, for a long range.
    std::unique_ptr<RowStream> StreamDetail(const CashFlowFilter& filter);
    // Every detail row (printing).
    Rows Detail(const CashFlowFilter& filter);
    // "余额账": 账户名称, 期初额, 期未额 of every account.
    Rows Balances();
    // "全部" and the account names.
    QStringList AccountChoices();

private:
    Session& m_s;
};

} // namespace mzt
