/*
 * Runs the cash-flow queries of a Session's database over 现金明细表 and 银行帐户表. detailSql builds one
 * statement with its bound values, which StreamDetail and Detail both use, so the streamed and the
 * fetched rows always match.
 */
#include "cashflow.h"

#include "lists.h"
#include "session.h"

namespace mzt {

CashFlowQuery::CashFlowQuery(Session& session) : m_s(session) {}

QString CashFlowQuery::detailSql(const CashFlowFilter& filter, QVariantList& values)
{
    QString sql =
        QStringLiteral("select 自动编码,编码,日期,业务类型,借方发生,贷方发生,余额,票据号码,备注,审核状态 "
                       "from 现金明细表 where 日期>=? and 审核状态=1 and 日期<=?");
    // Dates are bound as yyyy-MM-dd text, and both ends of the range are inclusive.
    values = {filter.from.toString(QStringLiteral("yyyy-MM-dd")),
              filter.to.toString(QStringLiteral("yyyy-MM-dd"))};
    // One account is that account only, never also the accounts whose names contain it.
    if (!filter.account.isEmpty() && filter.account != QStringLiteral("全部")) {
        sql += QStringLiteral(" and 备注=?");
        values << filter.account;
    }
    // Ledger codes are issued in time order, so descending code puts the newest rows first.
    return sql + QStringLiteral(" order by 自动编码 desc");
}

std::unique_ptr<RowStream> CashFlowQuery::StreamDetail(const CashFlowFilter& filter)
{
    QVariantList values;
    const QString sql = detailSql(filter, values);
    return m_s.db.stream(sql, values);
}

Rows CashFlowQuery::Detail(const CashFlowFilter& filter)
{
    QVariantList values;
    const QString sql = detailSql(filter, values);
    return m_s.db.query(sql, values);
}

Rows CashFlowQuery::Balances()
{
    return m_s.db.query(
        QStringLiteral("select 编号,账户名称,期初额,期未额 from 银行帐户表 order by 编号,账户名称"));
}

QStringList CashFlowQuery::AccountChoices()
{
    QStringList names;
    FillFinanceList(m_s.db, 1, names);
    // 全部 goes first, the value CashFlowFilter treats as every account.
    names.prepend(QStringLiteral("全部"));
    return names;
}

} // namespace mzt
