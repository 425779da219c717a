#pragma once

#include "database.h"

#include <QString>

namespace mzt {

struct Session;

enum class AdjustListFilter
{
    Zero,     // 零库存
    Negative, // 小于0库存
    Positive, // 大于0库存
    All,      // 全部
};

// The stock rows of one warehouse for "库存调整管理": 编码, 备注 (its barcode), 品名, 单位, 数量, 金额,
// 进价, 批价, 售价, 公司名; by the quantity filter and, when given, the goods name (part of it, or
// the whole name when fuzzy is false). Empty for a name that is no warehouse.
Rows AdjustmentList(Database& db, const QString& warehouse, AdjustListFilter filter, const QString& name = {},
                    bool fuzzy = true);

// "库存调整": sets the goods' quantity in the warehouse to the new figure at the goods' 进价, in one
// transaction with its log row ("执行库存调整操作!,调整的商品是: " + 品名) and its stock journal rows.
// The warehouse row is locked and replaced by the counted figure and 库存 moves by the same
// difference, so that the totals stay the sum of the warehouses whatever was posted meanwhile;
// the copy 库存2 is left as it is.
// Returns empty when done, else the refusal (a quantity that is not a number of zero or more, an
// unknown warehouse or goods); database errors reach the caller, nothing written.
QString AdjustStock(Session& session, const QString& warehouse, const QString& code, const QString& quantity);

} // namespace mzt
