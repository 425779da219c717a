/*
 * Builds the filter part of a query from search inputs. Each adding call appends one SQL term to
 * m_terms and its bound values to m_values in step, so the values bind in the order of the "?"
 * marks. where() or andTerms() then joins the terms with "and".
 */
#include "filters.h"

namespace mzt {

FilterBuilder& FilterBuilder::contains(const QString& column, const QString& text)
{
    // Whitespace-only text adds no term, so a blank search box leaves the filter unchanged.
    const QString t = text.trimmed();
    if (column.isEmpty() || t.isEmpty())
        return *this;
    m_terms << m_dialect.likeInsensitive(column) + QStringLiteral(" escape '!'");
    m_values << ContainsPattern(t);
    return *this;
}

FilterBuilder& FilterBuilder::containsIn(const QString& table, const QString& column, const QString& text)
{
    const QString t = text.trimmed();
    if (column.isEmpty() || t.isEmpty())
        return *this;
    // Table and column go into the SQL as given; only the typed text is bound.
    m_terms << column + QStringLiteral(" in (select ") + column + QStringLiteral(" from ") + table +
                   QStringLiteral(" where ") + m_dialect.likeInsensitive(column) + QStringLiteral(" escape '!')");
    m_values << ContainsPattern(t);
    return *this;
}

FilterBuilder& FilterBuilder::compare(const QString& column, const char* op, const QVariant& value)
{
    // The operator is joined directly: compare("qty", ">=", 5) gives "qty>=?" with 5 bound.
    m_terms << column + QLatin1String(op) + QLatin1Char('?');
    m_values << value;
    return *this;
}

FilterBuilder& FilterBuilder::equalsChoice(const QString& column, const QString& text, const QString& allText)
{
    const QString t = text.trimmed();
    // Text equal to allText means no restriction, as does blank text.
    if (t.isEmpty() || (!allText.isEmpty() && t == allText))
        return *this;
    return compare(column, "=", t);
}

FilterBuilder& FilterBuilder::dateRange(const QString& column, const QDate& from, const QDate& to)
{
    // Either date may be invalid, leaving that end of the range open.
    if (from.isValid())
        compare(column, ">=", day(from));
    if (to.isValid())
        compare(column, "<=", day(to));
    return *this;
}

FilterBuilder& FilterBuilder::raw(const QString& condition, const QVariantList& values)
{
    m_terms << condition;
    // The caller must pass as many values as the condition has "?" marks.
    m_values << values;
    return *this;
}

QString FilterBuilder::where() const
{
    return m_terms.isEmpty() ? QString() : QStringLiteral(" where ") + m_terms.join(QStringLiteral(" and "));
}

QString FilterBuilder::andTerms() const
{
    // This is for a statement that already has a where clause.
    return m_terms.isEmpty() ? QString() : QStringLiteral(" and ") + m_terms.join(QStringLiteral(" and "));
}

} // namespace mzt
