#pragma once

// The stock query screens' logic: the stock list of the totals or of one warehouse, where a
// goods item lies, and the goods finder of the name box. All of it only reads.

#include "database.h"
#include "report.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace mzt {

// The radios of the "商品过滤区" group.
enum class StockFilter
{
    Zero,     // "零库存"
    Negative, // "小于0库存"
    Positive, // "大于0库存", the default
    All,      // "全部"
    Goods,    // "商品": the name box
};

enum class CostMethod
{
    Fifo,            // "采用先进先出算法": the stored 金额
    WeightedAverage, // "采用加权平均算法": 数量 × the weighted price of the audited receipts
};

struct StockQuery
{
    QString warehouse; // empty: the totals (库存)
    StockFilter filter = StockFilter::Positive;
    QString supplier; // part of 公司名; empty matches every goods item
    QString name;     // 品名, used by the "商品" radio only
    bool fuzzy = false;
    CostMethod cost = CostMethod::Fifo;
    QString orderField; // a field of the result; empty: 品名
    bool descending = false;
};

// The fields of a stock list, in order: 编码, 备注 (the barcode), 品名, 单位, 数量, 加权价, 金额,
// 进价, 批价, 售价, 公司名, 计价, 柜组 (the packing), 换算数 (its unit names), 件数. Numbers are
// Decimals; 加权价 is empty with the stored values. 单位 is the unit name (StockUnitText)
// and 件数 the quantity in whole packs (StockPackText).
// With the weighted average, goods whose name no audited goods receipt brought in (other
// receipts only, or none) are valued at the current 进价, and their 计价 reads
// CurrentCostNote(); 计价 is empty on every other row.
const QStringList& StockListFields();
inline QString CurrentCostNote()
{
    return QStringLiteral("按当前进价计");
}

// The unit name of 商品.单位 as stored ("个*10" → "个"): the unit 数量 counts.
QString StockUnitText(const QString& storedUnit);
// A stock quantity of smallest units in whole packs ("2件5盒"; SplitIntoPacks with 商品.柜组
// and 商品.换算数); empty when the goods item has a single unit or the packing is unreadable.
QString StockPackText(const QVariant& quantity, const QString& packing, const QString& names);

// One stock list. 数量 and 金额 of the warehouse's own table, or of 库存 for the totals. The
// weighted price is Σ 金额 ÷ Σ 数量 of the audited goods-receipt lines of the same 品名,
// rounded to six decimals (the current 进价 when there are none), and 金额 = 数量 × that price. Throws DbError; an unknown
// warehouse or order field is refused before anything runs.
ReportData QueryStock(Database& db, const StockQuery& query);

// The title of the printed stock list: it names the warehouse listed, "全部仓库" for the totals.
QString StockReportTitle(const StockQuery& query);

// The statement of a stock list with the stored values, to be read as the list is shown: the
// rows and order of QueryStock with CostMethod::Fifo, the same field names (without 加权价).
// nullopt for the weighted average, whose values are computed after reading.
struct StockListStatement
{
    QString sql;
    QVariantList values;
};
std::optional<StockListStatement> StockListSql(Database& db, const StockQuery& query);

// Where the goods item lies: one row per warehouse whose table holds the code, in 货位's
// order, with the fields 编码, 备注, 品名, 数量, 金额, 货位. Warehouses whose table is gone are
// skipped.
Rows StockDistribution(Database& db, const QString& code);

// The goods finder: non-retired goods (编码, 条码, 品名, 批价, 售价) found by the text:
// a digit first and up to 6 characters looks in 品名, 7 characters is a 编码, 8 or more a
// barcode (备注); a Latin letter first looks in the quick code (条码); anything else in quick
// code, name or code. When that finds nothing, one broader search runs (quick code, name or
// code containing the text, or the barcode equal to it). Empty text lists every goods item.
Rows FindGoodsForStock(Database& db, const QString& text);

} // namespace mzt
