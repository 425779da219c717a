#pragma once

#include "database.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace mzt {

// The life of the stock rows outside postings: every goods code has one row in 库存, one in
// 库存2 and one in the stock table of each warehouse (a table named exactly after the
// warehouse's 货位名称). None of these opens a transaction: the caller wraps the goods or
// warehouse change and these rows in one. Failures throw DbError (InvalidNameError for a
// name the database cannot take) with a message fit for the user.
class StockTables final
{
public:
    // The seven columns every stock table has, in order.
    static const QStringList& columns();

    // The warehouse names of 货位, in name order.
    static QStringList warehouseNames(Database& db);

    // Zero rows for a new goods code: 库存 (labelled '库存'), 库存2 ('库存2') and every
    // warehouse table (labelled with the warehouse name); 数量 0, 金额 0, 日期 today,
    // 标记 0, 组合库存 '0'. Refused when any of these tables already holds the code.
    static void AddGoodsRows(Database& db, const QString& code, const QDate& today = QDate::currentDate());
    // The same for goods read by the spreadsheet import, which makes no 库存2 row.
    static void AddImportedGoodsRows(Database& db, const QString& code,
                                     const QDate& today = QDate::currentDate());
    // The same for many goods codes at once (an import of thousands of goods), the codes read
    // from their 商品 rows: a few statements per table. Refused when any table already holds
    // one of the codes.
    static void AddImportedGoodsRows(Database& db, const QStringList& codes,
                                     const QDate& today = QDate::currentDate());
    // Removes the code from 库存, 库存2, every warehouse table and 期初库存表.
    static void DeleteGoodsRows(Database& db, const QString& code);

    // Empty when the name can become a new warehouse stock table, else the reason it cannot:
    // not a valid name, or the name of an existing table, view or index (in any letter case).
    static QString warehouseNameProblem(Database& db, const QString& name);
    // Creates the warehouse's stock table with one zero row per goods code of 库存.
    static void CreateWarehouseTable(Database& db, const QString& name);
    // True when the name is a warehouse of 货位 and its table is a stock table (never 库存,
    // 库存2 or any other table of the program).
    static bool isWarehouseTable(Database& db, const QString& name);
    // Drops a warehouse's stock table; refuses every other name. Call it while the
    // warehouse's 货位 row still exists.
    static void DropWarehouseTable(Database& db, const QString& name);

    // True when the code has a 数量 or 金额 other than zero in 库存 or in a warehouse table.
    // Inside a transaction the rows read are locked first (PostgreSQL), so that a posting
    // cannot slip in between this look and the goods item's deletion.
    static bool goodsHoldStock(Database& db, const QString& code);
    // True when any row of the warehouse's table holds a 数量 or 金额 other than zero. Every
    // row is locked first, so that no posting lands between this look and the drop.
    static bool warehouseHoldsStock(Database& db, const QString& name);

    // Initialisation: every row of 库存, 库存2 and each warehouse table back to 0 / '0'
    // with the given date.
    static void ResetAll(Database& db, const QDate& today);

private:
    // Creating goods rows and creating or dropping a warehouse table queue behind one lock,
    // held to the end of the transaction: otherwise a warehouse filled from 库存 while a new
    // goods item is being saved on another workstation would miss that item's row.
    static void lockStructure(Database& db);
    static void addRows(Database& db, const QString& code, const QDate& today, bool withCopy);
};

} // namespace mzt
