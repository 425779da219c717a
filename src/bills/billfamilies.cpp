/*
 * Builds the column lists and stored line rows shared by the purchase-side and customer-side bill
 * kinds. Each line builder reads the entered unit, quantity and price from the grid through
 * SaveLineContext, keeps them as entered in 大单位 and 件数量, and stores 数量 in smallest units through
 * BaseQuantity.
 */
#include "billfamilies.h"

namespace mzt {

QStringList ColumnList(const char* commaList)
{
    // Parts are neither trimmed nor dropped when empty: "单号, 日期" gives "单号" and " 日期", so lists
    // must be written without spaces.
    return QString::fromUtf8(commaList).split(QLatin1Char(','));
}

Decimal PricePerSmallestUnit(const Decimal& price, const Decimal& factor)
{
    // A price of 12 per case of factor 6 gives 2 per piece; a factor of 0 returns 12 rather than
    // dividing by zero.
    return factor.isZero() ? price : price / factor;
}

HeaderValues PurchaseLineValues(const SaveLineContext& c, const QString& warehouseColumn)
{
    const QString unit = c.cell(LineRole::Unit);
    const Decimal quantity = c.number(LineRole::Quantity);
    const Decimal price = c.number(LineRole::Price);
    // Empty or non-numeric cells read as 0, so such a line stores quantity and price 0 rather than
    // failing; only the code is trimmed.
    return HeaderValues{
        {QStringLiteral("编码"), c.cell(LineRole::Code).trimmed()},
        {QStringLiteral("条码"), QStringLiteral(" ")},
        {QStringLiteral("品名"), c.cell(LineRole::Name)},
        {QStringLiteral("单位"), QString()},
        {QStringLiteral("进价"), PricePerSmallestUnit(price, c.goods.factor(unit)).toVariant()},
        {warehouseColumn, c.cell(LineRole::Warehouse)},
        {QStringLiteral("数量"), BaseQuantity(c.goods, unit, quantity).toVariant()},
        {QStringLiteral("金额"), c.number(LineRole::Amount).toVariant()},
        {QStringLiteral("新进"), QStringLiteral("0")},
        {QStringLiteral("大单位"), unit},
        {QStringLiteral("件数量"), quantity.toVariant()},
        {QStringLiteral("进率"), c.number(LineRole::Discount).toVariant()},
        {QStringLiteral("件进价"), price.toVariant()},
        {QStringLiteral("原进价"), QStringLiteral("0")},
    };
}

HeaderValues CustomerLineValues(const SaveLineContext& c, LineRole remarkRole)
{
    const QString unit = c.cell(LineRole::Unit);
    const Decimal quantity = c.number(LineRole::Quantity);
    // 客户编码 is taken from the header being stored, not from the line, so every line of the bill
    // carries the same customer.
    return HeaderValues{
        {QStringLiteral("编码"), c.cell(LineRole::Code).trimmed()},
        {QStringLiteral("品名"), c.cell(LineRole::Name)},
        // "件" is kept as "个" in 单位; 大单位 has the unit as entered.
        {QStringLiteral("单位"), unit == QStringLiteral("件") ? QStringLiteral("个") : unit},
        {QStringLiteral("售价"), QStringLiteral("0")},
        {QStringLiteral("数量"), BaseQuantity(c.goods, unit, quantity).toVariant()},
        {QStringLiteral("金额"), c.number(LineRole::Amount).toVariant()},
        {QStringLiteral("大单位"), unit},
        {QStringLiteral("件数量"), quantity.toVariant()},
        {QStringLiteral("进率"), c.number(LineRole::Discount).toVariant()},
        {QStringLiteral("件售价"), c.number(LineRole::Price).toVariant()},
        {QStringLiteral("原售价"), QStringLiteral("0")},
        {QStringLiteral("出货仓库"), c.cell(LineRole::Warehouse)},
        {QStringLiteral("备注"), c.cell(remarkRole)},
        {QStringLiteral("成本价"), c.goods.cost.toVariant()},
        {QStringLiteral("客户编码"), c.header.value(QStringLiteral("客户编码")).toString().trimmed()},
    };
}

} // namespace mzt
