#pragma once

// What the bill kinds of one family share: the purchase side stores its lines as 进货子 does
// (receipts, purchase orders, returns, other receipts), the customer side as 销售子 does
// (sales, returns, orders, other issues, lending).

#include "billkind.h"

#include <QString>
#include <QStringList>

namespace mzt {

// "单号,日期" → {"单号", "日期"}: column lists written as the statements write them.
QStringList ColumnList(const char* commaList);

// A line price per smallest unit; a factor of 0 (小包装 never filled in) keeps the price.
Decimal PricePerSmallestUnit(const Decimal& price, const Decimal& factor);

// One stored purchase-side line: 条码 ' ', 单位 '', 进价 per smallest unit, 数量 in smallest
// units, 新进 0, 大单位 and 件数量 as entered, 进率 the discount, 件进价 the line price, 原进价 0,
// the line's warehouse in warehouseColumn (入库仓库, 退货仓库).
HeaderValues PurchaseLineValues(const SaveLineContext& c, const QString& warehouseColumn);

// One stored customer-side line: 单位 as entered but "件" kept as "个", 售价 0, 数量 in smallest
// units, 大单位 and 件数量 as entered, 进率 the discount, 件售价 the line price, 原售价 0,
// 出货仓库, 备注 from the grid column remarkRole, 成本价 the goods' 进价 now, and the header's
// 客户编码.
HeaderValues CustomerLineValues(const SaveLineContext& c, LineRole remarkRole);

} // namespace mzt
