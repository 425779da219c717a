#pragma once

#include "database.h"

#include <QString>
#include <QStringList>

namespace mzt {

// Appends (without clearing) the names of kind 0 warehouses, 1 salespersons, 2 account
// subjects, 3 warehouses.
void FillNameList(Database& db, int kind, QStringList& list);
// Replaces the list with kind 0 handlers, 1 bank accounts, 2 other-income items,
// 3 other-expense items, 4 account subjects.
void FillFinanceList(Database& db, int kind, QStringList& list);
// Appends the site names, then "所有站点".
void FillSiteList(Database& db, QStringList& list);

// How a search text is matched against one goods column.
enum class GoodsTextMatch
{
    None,
    Contains, // upper(column) like upper('%text%'), the text trimmed
    Equals,   // column = text, the text as given
};

// A search of 商品 by one text over 编码, 条码, 品名 and 备注, ordered by 条码 (then 编码, so
// that pages of the result never overlap). The 淘汰否 = '否' test binds to the 条码 term only:
// a discontinued goods item is still found by its code, name or barcode.
struct GoodsTextSearch
{
    QString columns = QStringLiteral("编码,条码,品名,批价,售价,进价,单位"); // the select list
    GoodsTextMatch code = GoodsTextMatch::Contains;                         // 编码
    GoodsTextMatch quickCode = GoodsTextMatch::Contains;                    // 条码, only of active goods
    GoodsTextMatch name = GoodsTextMatch::Contains;                         // 品名
    GoodsTextMatch barcode = GoodsTextMatch::Equals;                        // 备注 (it holds the barcode)
};

// The rows of a goods text search, at most `limit` of them (0: all) after skipping `offset`.
// Contains terms of three or more characters read the trigram index of the goods text (an
// FTS5 table on SQLite, pg_trgm indexes on PostgreSQL); terms of one or two characters walk
// the character pair index 商品字组 (编码, 条码 and 品名) in 条码 order. Long terms that match a
// large part of the goods, and short terms searched in 备注 or equal to a 备注, walk the goods
// in 条码 order and stop after `limit` matches.
Rows FindGoodsByText(Database& db, const GoodsTextSearch& search, const QString& text, int limit = 0,
                     int offset = 0);
// The same rows from one plain statement that tests every goods row, without the indexes.
Rows ScanGoodsByText(Database& db, const GoodsTextSearch& search, const QString& text, int limit = 0,
                     int offset = 0);

// Goods whose barcode, name or code contains the text, or whose 备注 equals it.
// The 淘汰否 test binds to the barcode term only, as the bill line editor expects.
// Rows: 编码, 条码, 品名, 批价, 售价, 进价, 单位; a page of them when limit > 0.
Rows SearchGoods(Database& db, const QString& text, int limit = 0, int offset = 0);

// Every active goods item (编码, 条码, 品名, 批价, 售价, 进价, 单位) in 条码 order, a page of them
// when limit > 0.
Rows ActiveGoods(Database& db, int limit = 0, int offset = 0);

// Number of rows of a table named at run time.
qint64 CountRows(Database& db, const QString& table);

// Keeps a warehouse's stock table: 1 creates it, 2 drops it, 3 fills it with one zero
// row per goods code of 库存, labelled with the warehouse's name.
void StockSnapshotTable(Database& db, int action, const QString& warehouse);

} // namespace mzt
