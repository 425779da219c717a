#pragma once

#include "database.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace mzt {

// The one place that turns a list's filter boxes into bound conditions. An empty box adds no
// condition (so rows whose column is NULL stay in the list); "contains" is case-insensitive
// on both engines and takes % and _ literally; dates compare as the stored 'yyyy-MM-dd' text.
// Column arguments are SQL expressions written by the caller (quote run-time names with
// quoteIdentifier); only values are bound.
class FilterBuilder final
{
public:
    explicit FilterBuilder(const Dialect& dialect) : m_dialect(dialect) {}

    // column contains the trimmed text.
    FilterBuilder& contains(const QString& column, const QString& text);
    // The same test made on the distinct values of an indexed column of another table first:
    // column in (select column from table where column contains text).
    FilterBuilder& containsIn(const QString& table, const QString& column, const QString& text);
    // column op value ("=", ">=" …); always added.
    FilterBuilder& compare(const QString& column, const char* op, const QVariant& value);
    // column = the trimmed text, unless the text is empty or allText ("全部").
    FilterBuilder& equalsChoice(const QString& column, const QString& text, const QString& allText = {});
    // from <= column <= to, each bound only when valid.
    FilterBuilder& dateRange(const QString& column, const QDate& from, const QDate& to);
    // A condition written by the caller, with its values.
    FilterBuilder& raw(const QString& condition, const QVariantList& values = {});

    bool isEmpty() const { return m_terms.isEmpty(); }
    // " where a and b", or nothing.
    QString where() const;
    // " and a and b", or nothing: more terms after a where of the caller's.
    QString andTerms() const;
    const QVariantList& values() const { return m_values; }

    static QString day(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

private:
    const Dialect& m_dialect;
    QStringList m_terms;
    QVariantList m_values;
};

} // namespace mzt
