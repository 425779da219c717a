/*
 * Turns a quantity of smallest units into pack text by reading unit names and ratios from a goods
 * item's packing text. packingRatios reads the counts of the packing and PackUnitNames reads its
 * names, SplitIntoPacks combines the two, and the Goods* functions fetch 柜组, 换算数 or 小包装 by 编码 and
 * hand them on. Each public function except SmallestUnitOf catches every exception and returns
 * empty text.
 */
#include "packs.h"

#include "database.h"

#include <QList>

#include <optional>

namespace mzt {

namespace {

// The ratios of a packing text: each run of digits, in order. A run that ends the
// text is not followed by a unit name and is left out. A run too long to be a sensible
// ratio is kept as unknown so that the places of the others do not shift.
QList<std::optional<qint64>> packingRatios(const QString& packing)
{
    QList<std::optional<qint64>> numbers;
    const qsizetype n = packing.size();
    qsizetype i = 0;
    while (i < n) {
        if (!(packing[i] >= u'0' && packing[i] <= u'9')) {
            ++i;
            continue;
        }
        qint64 value = 0;
        int digits = 0;
        for (; i < n && packing[i] >= u'0' && packing[i] <= u'9'; ++i) {
            // Only the first 18 digits accumulate, so value cannot overflow qint64; a longer run
            // is recorded as nullopt below.
            if (digits < 18)
                value = value * 10 + (packing[i].unicode() - u'0');
            ++digits;
        }
        // A run that reaches the end of the text is dropped: "1件*12" yields only the 1.
        if (i == n)
            break;
        if (digits <= 18)
            numbers.append(value);
        else
            numbers.append(std::nullopt);
    }
    return numbers;
}

// A usable ratio at that place: present and not zero.
std::optional<qint64> ratio(const QList<std::optional<qint64>>& numbers, int index)
{
    // nullopt for a missing place, an overlong run or a zero, which keeps the divisions in
    // SplitIntoPacks from dividing by zero.
    if (index >= numbers.size() || !numbers.at(index) || *numbers.at(index) == 0)
        return std::nullopt;
    return numbers.at(index);
}

void appendPart(QString& text, __int128 count, const QString& unit)
{
    if (count != 0)
        text += QString::number(qint64(count)) + unit;
}

// One character of a text, a surrogate pair kept whole.
QStringList characters(const QString& text)
{
    QStringList out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate that ends the text has no partner and is kept alone as one character.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size()) {
            out.append(text.mid(i, 2));
            ++i;
        } else {
            out.append(QString(text.at(i)));
        }
    }
    return out;
}

} // namespace

QStringList PackUnitNames(const QString& packing, const QString& names)
{
    const QString stored = names.trimmed();
    // Up to three '*'-separated parts, each made of digits and then a name: "1公斤*12袋" gives 公斤 and
    // 袋.
    const QStringList parts = packing.trimmed().split(QLatin1Char('*'));
    QStringList fromPacking;
    bool readable = !packing.trimmed().isEmpty() && parts.size() <= 3;
    for (const QString& part : parts) {
        if (!readable)
            break;
        qsizetype i = 0;
        while (i < part.size() && part.at(i) >= u'0' && part.at(i) <= u'9')
            ++i;
        const QString name = part.mid(i).trimmed();
        // A part without leading digits or without a name makes the whole packing unreadable.
        if (i == 0 || name.isEmpty())
            readable = false;
        else
            fromPacking.append(name);
    }
    // The packing's names are used only when 换算数 is blank or spells the same names joined;
    // otherwise each character of 换算数 is one unit.
    if (readable && (stored.isEmpty() || fromPacking.join(QString()) == stored))
        return fromPacking;
    return characters(stored);
}

QString SmallestUnitOf(const QString& unitText)
{
    const QString t = unitText.trimmed();
    const qsizetype star = t.indexOf(QLatin1Char('*'));
    return (star < 0 ? t : t.left(star)).trimmed();
}

QString SplitIntoPacks(const Decimal& q, const QString& packing, const QString& names)
{
    try {
        // Blank names give an empty list, so the result is empty.
        const QStringList unitNames =
            names.trimmed().isEmpty() ? QStringList() : PackUnitNames(packing, names);
        const qsizetype units = unitNames.size();
        if (units < 1 || units > 3 || q.isZero())
            return {};
        const auto numbers = packingRatios(packing);
        const QString u1 = unitNames.at(0);
        QString text;
        if (units == 3) {
            // Ratio 0 is the largest unit's own count, so the conversions start at place 1. With
            // 1件*12袋*24包, n1 = 12 and n2 = 24.
            const auto n1 = ratio(numbers, 1);
            const auto n2 = ratio(numbers, 2);
            if (!n1 || !n2 || !q.isWhole())
                return {};
            const __int128 whole = q.truncated();
            // __int128 keeps the product of two qint64 ratios from overflowing. For 3600, perBig =
            // 288, big = 12, mid = 150 % 12 = 6 and small = 0.
            const __int128 perBig = __int128(*n1) * *n2;
            const __int128 big = whole / perBig;
            const __int128 mid = (whole / *n2) % *n1;
            const __int128 small = whole - big * perBig - mid * *n2;
            appendPart(text, big, u1);
            appendPart(text, mid, unitNames.at(1));
            appendPart(text, small, unitNames.at(2));
        } else if (units == 2) {
            const auto n1 = ratio(numbers, 1);
            if (!n1)
                return {};
            if (!q.isWhole())
                return q.toString() + unitNames.at(1);
            const qint64 whole = q.truncated();
            // With 1箱*12袋, 30 gives 2箱 and 6袋.
            appendPart(text, whole / *n1, u1);
            appendPart(text, whole % *n1, unitNames.at(1));
        } else {
            // The first run is used as read, not through ratio(), so only a missing or overlong
            // run gives empty text here.
            if (numbers.isEmpty() || !numbers.first())
                return {};
            text = (Decimal(*numbers.first()) * q).toFixed(6) + u1;
        }
        return text;
    } catch (...) {
        // A product beyond the range of Decimal: no pack text rather than an error.
        return {};
    }
}

QString GoodsPackText(Database& db, const Decimal& q, const QString& code)
{
    try {
        const Rows rows =
            db.query(QStringLiteral("select 柜组,换算数,小包装 from 商品 where 编码=?"), {code});
        if (rows.isEmpty())
            return {};
        const Row& r = rows.first();
        return SplitIntoPacks(q, r.value(QStringLiteral("柜组")).toString(),
                              r.value(QStringLiteral("换算数")).toString());
    } catch (...) {
        return {};
    }
}

QString GoodsUnitPriceText(Database& db, const Decimal& x, const Decimal& y, const QString& code)
{
    try {
        const Rows rows =
            db.query(QStringLiteral("select 柜组,换算数 from 商品 where 编码=?"), {code});
        if (rows.isEmpty())
            return {};
        const QStringList names = PackUnitNames(rows.first().value(QStringLiteral("柜组")).toString(),
                                                rows.first().value(QStringLiteral("换算数")).toString());
        // The last unit name is the smallest; the division runs inside the try, so any exception
        // it throws gives empty text.
        return (x / y).toString() + (names.isEmpty() ? QString() : names.last());
    } catch (...) {
        return {};
    }
}

QString GoodsPackPriceText(Database& db, const Decimal& p, const QString& code)
{
    try {
        const auto pack = db.scalar(QStringLiteral("select 小包装 from 商品 where 编码=?"), {code});
        if (!pack)
            return {};
        Decimal perPack;
        // Text columns are parsed strictly; other types go through Decimal::fromVariant. Blank
        // text leaves perPack default-constructed.
        if (pack->typeId() == QMetaType::QString || pack->typeId() == QMetaType::QByteArray) {
            // Stored text that is not a number is a failure, not a zero.
            const QString t = pack->toString();
            if (!t.trimmed().isEmpty()) {
                const auto parsed = Decimal::parse(t);
                if (!parsed)
                    return {};
                perPack = *parsed;
            }
        } else {
            perPack = Decimal::fromVariant(*pack);
        }
        // The product is rounded to three decimals before the 元 suffix is appended.
        return (p * perPack).round(3).toString() + QStringLiteral("元");
    } catch (...) {
        return {};
    }
}

} // namespace mzt
