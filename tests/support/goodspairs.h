#pragma once

// The short-term search index of the goods, as stored and as it must be, for tests that compare
// the two after goods were added, changed, imported or the schema upgraded.

#include "database.h"

#include <QSet>
#include <QStringList>

namespace mzt::test {

// The rows of the pair index, as "字组|商品ID", sorted.
inline QStringList storedPairs(Database& db)
{
    QStringList out;
    for (const Row& r : db.query(QStringLiteral("select 字组, 商品ID from 商品字组")))
        out << r.value(0).toString() + QLatin1Char('|') + r.value(1).toString();
    out.sort();
    return out;
}

// The pair index worked out from the goods rows: every code point and pair of code points of
// 编码, 条码 and 品名 upper-cased by the database, once per item.
inline QStringList expectedPairs(Database& db)
{
    QSet<QString> out;
    for (const Row& r :
         db.query(QStringLiteral("select ID, upper(编码), upper(条码), upper(品名) from 商品"))) {
        for (int c = 1; c <= 3; ++c) {
            const QList<uint> text = r.value(c).toString().toUcs4();
            for (qsizetype i = 0; i < text.size(); ++i)
                for (qsizetype n = 1; n <= qMin<qsizetype>(2, text.size() - i); ++n)
                    out.insert(QString::fromUcs4(reinterpret_cast<const char32_t*>(text.constData() + i), n) +
                               QLatin1Char('|') + r.value(0).toString());
        }
    }
    QStringList list(out.cbegin(), out.cend());
    list.sort();
    return list;
}

} // namespace mzt::test
