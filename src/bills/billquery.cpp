/*
 * Builds and runs the bill query window's statements for one bill kind. filterCondition turns the
 * filter boxes into a where clause with bound values, and orderBy picks a sort column from the
 * kind's own list; the listing, the line reader and the statement readers all share these two. The
 * public readers catch database errors, show them through the session's prompter and return empty
 * rows. readStatementRows and readStatementTotals throw instead, so PrepareStatementPrint can
 * catch once and abandon the report.
 */
#include "billengine.h"

#include "filters.h"
#include "masterlist.h"
#include "prompter.h"
#include "report.h"
#include "session.h"

namespace mzt {

namespace {

// The query window's filters: the date range, then every non-empty text box as a
// case-insensitive "contains" with its wildcards taken literally.
FilterBuilder filterCondition(const BillKind& kind, const Dialect& dialect, const BillQueryFilter& f)
{
    // Conditions accumulate in call order. The where() text and the values() bound to its
    // placeholders must come from this one builder, or they would not line up.
    FilterBuilder c(dialect);
    c.dateRange(kind.header.dateColumn, f.from, f.to);
    c.contains(kind.query.partnerCodeColumn, f.partnerCode);
    c.contains(kind.query.partnerNameColumn, f.partnerName);
    c.contains(kind.query.remarkColumn, f.remark);
    c.contains(QStringLiteral("单号"), f.number);
    return c;
}

// Only a column of the kind's own list reaches the statement, never the text as typed.
QString orderBy(const BillKind& kind, const QString& choice)
{
    // Fallback order: the kind's default sort, then 单号 when that is empty too.
    QString column = kind.query.defaultSort;
    const qsizetype at = kind.query.sortChoices.indexOf(choice.trimmed());
    // Only an exact choice from sortChoices changes the column. It maps through sortColumns, and a
    // choice with no mapping is used as the column name itself. Any other text keeps the default.
    if (!choice.trimmed().isEmpty() && at >= 0)
        column = kind.query.sortColumns.value(kind.query.sortChoices.at(at), kind.query.sortChoices.at(at));
    if (column.isEmpty())
        column = QStringLiteral("单号");
    // 单号 is appended as a tie-breaker so that rows with equal sort values come in a fixed order;
    // it is not repeated when it is already the sort column.
    return QStringLiteral(" order by ") + column +
           (column == QStringLiteral("单号") ? QString() : QStringLiteral(",单号"));
}

} // namespace

BillQuery::BillQuery(Session& session, const BillKind& kind) : m_session(session), m_kind(kind) {}

Rows BillQuery::run(const BillQueryFilter& filter)
{
    try {
        const FilterBuilder c = filterCondition(m_kind, m_session.db.dialect(), filter);
        return m_session.db.query(QStringLiteral("select ") +
                                      m_kind.query.headerColumns.join(QLatin1Char(',')) +
                                      QStringLiteral(" from ") + quoteIdentifier(m_kind.id.headerTable) +
                                      c.where() + orderBy(m_kind, filter.sort),
                                  c.values());
    } catch (const DbError& e) {
        m_session.prompter.error(e.message());
    }
    return {};
}

Rows BillQuery::lines(const QString& number)
{
    try {
        return m_session.db.query(QStringLiteral("select ") +
                                      m_kind.query.lineColumns.join(QLatin1Char(',')) +
                                      QStringLiteral(" from ") + quoteIdentifier(m_kind.id.lineTable) +
                                      QStringLiteral(" where 单号=? order by 序号"),
                                  {number});
    } catch (const DbError& e) {
        m_session.prompter.error(e.message());
    }
    return {};
}

Rows BillQuery::statementRows(const BillQueryFilter& filter)
{
    try {
        return readStatementRows(filter);
    } catch (const DbError& e) {
        m_session.prompter.error(e.message());
    }
    return {};
}

Rows BillQuery::readStatementRows(const BillQueryFilter& filter)
{
    // Kinds without a statement, or with no statement columns, yield no rows instead of issuing a
    // select with an empty column list.
    if (!m_kind.print.hasStatement || m_kind.print.statementColumns.isEmpty())
        return {};
    const FilterBuilder c = filterCondition(m_kind, m_session.db.dialect(), filter);
    return m_session.db.query(QStringLiteral("select ") +
                                  m_kind.print.statementColumns.join(QLatin1Char(',')) +
                                  QStringLiteral(" from ") + quoteIdentifier(m_kind.id.headerTable) + c.where() +
                                  orderBy(m_kind, filter.sort),
                              c.values());
}

Row BillQuery::readStatementTotals(const BillQueryFilter& filter)
{
    if (!m_kind.print.hasStatement)
        return {};
    const FilterBuilder c = filterCondition(m_kind, m_session.db.dialect(), filter);
    // Uses the same filter but no order by. Over zero matching rows, sum gives one row of nulls;
    // an empty result gives an empty Row.
    const Rows rows = m_session.db.query(
        QStringLiteral("select sum(金额合计) as 金额合计,sum(数量合计) as 数量合计 from ") +
            quoteIdentifier(m_kind.id.headerTable) + c.where(),
        c.values());
    return rows.isEmpty() ? Row() : rows.first();
}

bool BillQuery::PrepareStatementPrint(Report& report, const BillQueryFilter& filter)
{
    // The template must load from the program folder first. When it cannot, false is returned
    // without touching the database or the report's other settings.
    if (!m_kind.print.hasStatement || m_kind.print.statementColumns.isEmpty() ||
        !report.load(m_session.programFolder, m_kind.print.statementTemplate))
        return false;
    report.setTitle(m_kind.print.statementTitle);
    report.setDatabase(&m_session.db);
    report.setPeriod(filter.from, filter.to);
    // A database error while filling shows the message and returns false, so the caller must not
    // print the partly filled report.
    try {
        report.setDataSet(readStatementRows(filter));
        report.setNamedRow(QStringLiteral("合计"), readStatementTotals(filter));
        report.setCompanyData(ReadCompanyData(m_session.db));
    } catch (const DbError& e) {
        m_session.prompter.error(e.message());
        return false;
    }
    return true;
}

} // namespace mzt
