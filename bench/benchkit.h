#pragma once

// What every bench program prints: one figure a line, in milliseconds, and the median of
// repeated runs.

#include "database.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace mzt::bench {

inline void report(const QString& what, qint64 ns)
{
    std::printf("%-64s %10.3f ms\n", qPrintable(what), ns / 1e6);
    std::fflush(stdout);
}

// The middle of the runs; 0 for none.
inline qint64 median(std::vector<qint64> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Rows inserted many to a statement (fixtures of a bench).
class BulkInsert final
{
public:
    BulkInsert(Database& db, const QString& table, const QStringList& columns, int perStatement = 400)
        : m_db(db), m_head(QStringLiteral("insert into ") + quoteIdentifier(table) + QLatin1Char('(') + columns.join(QLatin1Char(',')) +
                          QStringLiteral(") values ")),
          m_columns(int(columns.size())), m_per(perStatement)
    {
    }
    ~BulkInsert() { flush(); }
    void add(const QVariantList& row)
    {
        m_values << row;
        if (++m_rows == m_per)
            flush();
    }
    void flush()
    {
        if (m_rows == 0)
            return;
        QString one = QStringLiteral("(") + QStringList(m_columns, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
        m_db.exec(m_head + QStringList(m_rows, one).join(QLatin1Char(',')), m_values);
        m_values.clear();
        m_rows = 0;
    }

private:
    Database& m_db;
    QString m_head;
    int m_columns;
    int m_per;
    int m_rows = 0;
    QVariantList m_values;
};

} // namespace mzt::bench
