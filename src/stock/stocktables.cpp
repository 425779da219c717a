#include "stocktables.h"

#include <QDateTime>

#include "decimal.h"
#include "lists.h"

namespace mzt {

namespace {

const QString totalTable = QStringLiteral("库存");
const QString copyTable = QStringLiteral("库存2");

QString dateText(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Any relation of that name: tables, views, indexes and sequences share one name space on
// both engines. SQLite ignores ASCII letter case in names; PostgreSQL keeps quoted names
// apart by case, but two warehouses differing only in case would confuse every user, so
// both engines compare without case.
bool relationExists(Database& db, const QString& name)
{
    if (db.dialect().isSqlite())
        return db.exists(QStringLiteral("select 1 from sqlite_master where lower(name) = lower(?)"), {name});
    return db.exists(QStringLiteral("select 1 from pg_catalog.pg_class c join pg_catalog.pg_namespace n "
                                    "on n.oid = c.relnamespace where n.nspname = current_schema() "
                                    "and lower(c.relname) = lower(?)"),
                     {name});
}

void insertZeroRow(Database& db, const QString& table, const QString& label, const QString& code,
                   const QDate& today)
{
    db.exec(QStringLiteral("insert into ") + quoteIdentifier(table) +
                QStringLiteral("(货位,编码,数量,金额,日期,标记,组合库存)values(?,?,0,0,?,0,?)"),
            {label, code, dateText(today), QStringLiteral("0")});
}

void requireNoRow(Database& db, const QString& table, const QString& code)
{
    if (db.exists(QStringLiteral("select 1 from ") + quoteIdentifier(table) + QStringLiteral(" where 编码=?"),
                  {code}))
        throw DbError(QStringLiteral("商品编码“%1”在库存表“%2”中已有记录").arg(code, table));
}

void requireTable(Database& db, const QString& warehouse)
{
    if (!db.tableExists(warehouse))
        throw DbError(QStringLiteral("仓库“%1”的库存表不存在").arg(warehouse));
}

} // namespace

const QStringList& StockTables::columns()
{
    static const QStringList c = {QStringLiteral("货位"),    QStringLiteral("编码"), QStringLiteral("数量"),
                                  QStringLiteral("金额"),    QStringLiteral("日期"), QStringLiteral("标记"),
                                  QStringLiteral("组合库存")};
    return c;
}

QStringList StockTables::warehouseNames(Database& db)
{
    return db.column(QStringLiteral("select 货位名称 from 货位 order by 货位名称"));
}

void StockTables::addRows(Database& db, const QString& rawCode, const QDate& today, bool withCopy)
{
    const QString code = rawCode.trimmed();
    if (code.isEmpty())
        throw DbError(QStringLiteral("商品编码不能为空"));
    lockStructure(db);
    // Read after the lock: a warehouse created meanwhile is seen and gets its row.
    const QStringList warehouses = warehouseNames(db);
    requireNoRow(db, totalTable, code);
    if (withCopy)
        requireNoRow(db, copyTable, code);
    for (const QString& w : warehouses) {
        requireTable(db, w);
        requireNoRow(db, w, code);
    }
    insertZeroRow(db, totalTable, totalTable, code, today);
    if (withCopy)
        insertZeroRow(db, copyTable, copyTable, code, today);
    for (const QString& w : warehouses)
        insertZeroRow(db, w, w, code, today);
}

void StockTables::AddGoodsRows(Database& db, const QString& code, const QDate& today)
{
    addRows(db, code, today, true);
}

void StockTables::AddImportedGoodsRows(Database& db, const QString& code, const QDate& today)
{
    addRows(db, code, today, false);
}

void StockTables::AddImportedGoodsRows(Database& db, const QStringList& codes, const QDate& today)
{
    if (codes.isEmpty())
        return;
    for (const QString& c : codes)
        if (c.trimmed().isEmpty() || c != c.trimmed())
            throw DbError(QStringLiteral("商品编码不能为空"));
    lockStructure(db);
    const QStringList warehouses = warehouseNames(db);
    for (const QString& w : warehouses)
        requireTable(db, w);
    constexpr qsizetype chunk = 100;
    QStringList tables{totalTable};
    tables << warehouses;
    for (qsizetype from = 0; from < codes.size(); from += chunk) {
        const QStringList part = codes.mid(from, chunk);
        const QString in = QStringLiteral(" in (") + QStringList(part.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
                           QLatin1Char(')');
        QVariantList values;
        for (const QString& c : part)
            values << c;
        for (const QString& t : tables) {
            const std::optional<QVariant> taken = db.scalar(
                QStringLiteral("select min(编码) from ") + quoteIdentifier(t) + QStringLiteral(" where 编码") + in, values);
            if (taken && !taken->isNull())
                throw DbError(QStringLiteral("商品编码“%1”在库存表“%2”中已有记录").arg(taken->toString(), t));
        }
        // One statement per table and chunk, the codes taken from the goods rows just written.
        for (const QString& t : tables)
            db.exec(QStringLiteral("insert into ") + quoteIdentifier(t) +
                        QStringLiteral("(货位,编码,数量,金额,日期,标记,组合库存) select ?,编码,0,0,?,0,? from 商品 "
                                       "where 编码") + in,
                    QVariantList{t, dateText(today), QStringLiteral("0")} + values);
    }
}

void StockTables::DeleteGoodsRows(Database& db, const QString& rawCode)
{
    const QString code = rawCode.trimmed();
    QStringList tables = {totalTable, copyTable};
    for (const QString& w : warehouseNames(db)) {
        // A warehouse row whose table is gone holds no stock to remove.
        if (db.tableExists(w))
            tables << w;
    }
    tables << QStringLiteral("期初库存表");
    for (const QString& t : tables)
        db.exec(QStringLiteral("delete from ") + quoteIdentifier(t) + QStringLiteral(" where 编码=?"),
                {code});
}

QString StockTables::warehouseNameProblem(Database& db, const QString& name)
{
    const QString problem = Dialect::identifierProblem(name);
    if (!problem.isEmpty())
        return problem;
    if (relationExists(db, name))
        return QStringLiteral("数据库中已有名为“%1”的表,不能再用作仓库名称").arg(name);
    return {};
}

void StockTables::CreateWarehouseTable(Database& db, const QString& name)
{
    const QString problem = warehouseNameProblem(db, name);
    if (!problem.isEmpty())
        throw InvalidNameError(name, problem);
    // Before the table is filled from 库存, so that goods saved meanwhile are in 库存 by then.
    lockStructure(db);
    StockSnapshotTable(db, 1, name);
    StockSnapshotTable(db, 3, name);
}

bool StockTables::isWarehouseTable(Database& db, const QString& name)
{
    if (name.compare(totalTable, Qt::CaseInsensitive) == 0 ||
        name.compare(copyTable, Qt::CaseInsensitive) == 0)
        return false;
    if (!Dialect::identifierProblem(name).isEmpty())
        return false;
    if (!db.exists(QStringLiteral("select 1 from 货位 where 货位名称=?"), {name}))
        return false;
    if (!db.tableExists(name))
        return false;
    // Only a table of exactly the stock columns is a stock table.
    QStringList cols = db.columns(name);
    for (QString& c : cols)
        c = c.toLower();
    QStringList expected = columns();
    for (QString& c : expected)
        c = c.toLower();
    return cols == expected;
}

void StockTables::DropWarehouseTable(Database& db, const QString& name)
{
    if (!isWarehouseTable(db, name))
        throw DbError(QStringLiteral("“%1”不是仓库的库存表,不能删除").arg(name));
    lockStructure(db);
    StockSnapshotTable(db, 2, name);
}

void StockTables::lockStructure(Database& db)
{
    const QString lock = db.dialect().stockStructureLock();
    if (!lock.isEmpty())
        db.query(lock);
}

bool StockTables::goodsHoldStock(Database& db, const QString& rawCode)
{
    const QString code = rawCode.trimmed();
    QStringList tables = {totalTable};
    for (const QString& w : warehouseNames(db)) {
        if (isWarehouseTable(db, w))
            tables << w;
    }
    for (const QString& t : tables) {
        const Rows rows = db.query(QStringLiteral("select 数量,金额 from ") + quoteIdentifier(t) +
                                       QStringLiteral(" where 编码=?") + db.dialect().forUpdate(),
                                   {code});
        for (const Row& r : rows) {
            if (!Decimal::fromVariant(r.value(0)).isZero() || !Decimal::fromVariant(r.value(1)).isZero())
                return true;
        }
    }
    return false;
}

bool StockTables::warehouseHoldsStock(Database& db, const QString& name)
{
    if (!isWarehouseTable(db, name))
        return false;
    const QString t = quoteIdentifier(name);
    // Takes every row's lock; a posting still open elsewhere is waited for and then counted.
    db.exec(QStringLiteral("update ") + t + QStringLiteral(" set 标记=标记"));
    // Below half a millionth is zero, as everywhere quantities are read.
    return db.exists(QStringLiteral("select 1 from ") + t +
                     QStringLiteral(" where abs(数量)>=0.0000005 or abs(金额)>=0.0000005"));
}

void StockTables::ResetAll(Database& db, const QDate& today)
{
    QStringList tables = {totalTable, copyTable};
    for (const QString& w : warehouseNames(db)) {
        if (db.tableExists(w))
            tables << w;
    }
    // The stock journal keeps its rows; the reset is written into it as its own movements, so
    // that every row still equals its journal: each warehouse row taken to 0, then whatever the
    // journal still holds per goods item (warehouses removed meanwhile) without a warehouse.
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString reset = QStringLiteral("初始化");
    for (const QString& t : tables) {
        if (t == totalTable || t == copyTable)
            continue;
        db.exec(QStringLiteral("insert into 库存流水(编码,仓库,单据类型,单号,序号,数量,金额,时间,操作员) "
                               "select 编码,?,?,'',0,-coalesce(数量,0),-coalesce(金额,0),?,'' from ") +
                    quoteIdentifier(t) + QStringLiteral(" where coalesce(数量,0)<>0 or coalesce(金额,0)<>0"),
                {t, reset, now});
    }
    db.exec(QStringLiteral("insert into 库存流水(编码,仓库,单据类型,单号,序号,数量,金额,时间,操作员) "
                           "select 编码,'',?,'',0,-sum(数量),-sum(金额),?,'' from 库存流水 group by 编码 "
                           "having sum(数量)<>0 or sum(金额)<>0"),
            {reset, now});
    for (const QString& t : tables) {
        db.exec(QStringLiteral("update ") + quoteIdentifier(t) +
                    QStringLiteral(" set 数量=0,金额=0,组合库存=?,日期=?"),
                {QStringLiteral("0"), dateText(today)});
    }
}

} // namespace mzt
