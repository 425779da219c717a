/*
 * Validates and formats the figures the lists show: it checks number text, builds bill numbers
 * from a timestamp, picks the amount or price picture from a column's name, and issues bill
 * numbers once through the 已发单号 table. The price picture lives in one function-local static, so
 * SetPricePicture changes what PricePicture and FigurePicture return for every later call.
 */
#include "numbers.h"

#include "database.h"
#include "decimal.h"

#include <QStringList>

namespace mzt {

bool IsValidNumber(const QString& t) noexcept
{
    try {
        bool ok = false;
        const double v = t.trimmed().toDouble(&ok);
        // NaN fails both comparisons, infinities fail one.
        return ok && v >= -1e18 && v <= 1e18;
    } catch (...) {
        return false;
    }
}

QString MakeBillNumber(const QString& prefix, const QDateTime& now)
{
    return prefix + now.toString(QStringLiteral("yyyyMMdd")) + now.toString(QStringLiteral("HHmmss"));
}

namespace {

QString& pricePictureValue()
{
    static QString picture = QStringLiteral("0.00");
    return picture;
}

} // namespace

QString AmountPicture()
{
    return QStringLiteral("#,##0.00");
}

QString AmountText(const QString& plain)
{
    const std::optional<Decimal> value = Decimal::parse(plain.trimmed());
    return value ? value->format(AmountPicture()) : plain;
}

QString PricePicture()
{
    return pricePictureValue();
}

void SetPricePicture(const QString& picture)
{
    // Blank text restores "0.00", so the price picture is never empty.
    pricePictureValue() = picture.trimmed().isEmpty() ? QStringLiteral("0.00") : picture.trimmed();
}

QString FigurePicture(const QString& field)
{
    static const QStringList amountEnds{
        QStringLiteral("金额"), QStringLiteral("合计"), QStringLiteral("余额"), QStringLiteral("期初额"),
        QStringLiteral("期未额"), QStringLiteral("期末额"), QStringLiteral("发生额"), QStringLiteral("总额"),
        QStringLiteral("差额"), QStringLiteral("借方"), QStringLiteral("贷方"), QStringLiteral("去零头"),
        QStringLiteral("成本"), QStringLiteral("利润"), QStringLiteral("毛利"), QStringLiteral("收款"),
        QStringLiteral("付款"), QStringLiteral("应收"), QStringLiteral("应付"), QStringLiteral("已收"),
        QStringLiteral("已付"), QStringLiteral("未收"), QStringLiteral("未付"), QStringLiteral("欠款"),
        QStringLiteral("货款")};
    const QString f = field.trimmed();
    // Any name ending in 价 (单价, 进价) takes the price picture; otherwise the first amount ending
    // that matches gives the amount picture.
    if (f.endsWith(u'价'))
        return PricePicture();
    for (const QString& end : amountEnds)
        if (f.endsWith(end))
            return AmountPicture();
    return {};
}

bool IssueNumber(Database& db, const QString& number)
{
    // The count is 1 only when the row was inserted; a number already present hits the conflict
    // clause and inserts nothing, which gives false.
    return db.exec(QStringLiteral("insert into 已发单号(单号) values(?) on conflict (单号) do nothing"), {number}) == 1;
}

} // namespace mzt
