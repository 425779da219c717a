#pragma once

#include "database.h"

#include <QString>

namespace mzt {

enum class AlarmFilter
{
    All,        // 显示全部
    AboveUpper, // 显示超过库存上限
    BelowLower, // 显示低于库存下限
};

// "库存报警": the goods whose stock lies outside the limits kept with them (商品.上限 and 下限,
// counted in the largest unit; 小包装 smallest units each), over the totals or one warehouse.
// Rows: 编码, 名称, 单位, 当前库存, 库存上限, 库存下限, 超过库存上限, 低于库存下限 (texts with their unit
// names, as the list shows them) and 超出数量, 不足数量 (the numbers, for sorting and filtering).
// A stock equal to a limit is within it. Computed per call; nothing is written.
// limit ≥ 0: the first rows only (at most that many, in the same order), for a first screen.
Rows StockAlarm(Database& db, const QString& warehouse, AlarmFilter filter = AlarmFilter::All, qsizetype limit = -1);

} // namespace mzt
