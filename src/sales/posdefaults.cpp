/*
 * Reads, checks and replaces the rows of 默认资料表 that hold the sales, receipt and counter defaults,
 * one row per 指针 value. LoadPosDefaults fills each field from the row whose 指针 matches and ignores
 * rows under any other 指针. PosDefaultsProblem checks only the counter row against 货位 and 银行帐户表.
 * SavePosDefaults trims the input and refuses it with the first failing check. Otherwise it
 * deletes the table's rows and inserts the three rows in one transaction, reporting every outcome
 * through the session's prompter.
 */
#include "posdefaults.h"

#include "database.h"
#include "prompter.h"
#include "session.h"

namespace mzt {

namespace {

// The 指针 values that key the three rows. Load, Problem and Save all compare against these same
// texts, so a row stored under another spelling is never read back.
const QString kSalesKey = QStringLiteral("销售管理");
const QString kReceiptKey = QStringLiteral("进货管理");
const QString kPosKey = QStringLiteral("商场POS");

// True when 货位 has a row of exactly this name. An empty name is looked up like any other, which is
// how PosDefaultsProblem treats a NULL column.
bool warehouseExists(Database& db, const QString& name)
{
    return db.exists(QStringLiteral("select 货位名称 from 货位 where 货位名称=?"), {name});
}

bool accountExists(Database& db, const QString& name)
{
    return db.exists(QStringLiteral("select 账户名称 from 银行帐户表 where 账户名称=?"), {name});
}

// A stored text, or an empty one for NULL (the 进货管理 row has no account).
QString text(const Row& r, const QString& column)
{
    // A column missing from the row, or holding NULL, reads as a null QString. Otherwise the value
    // is trimmed, so padded fixed-width text compares equal to the keys.
    return r.isNull(r.indexOf(column)) ? QString() : r.value(column).toString().trimmed();
}

// Trimmed and never null: a value not chosen is stored as '', not as NULL.
QString stored(const QString& value)
{
    const QString t = value.trimmed();
    return t.isNull() ? QStringLiteral("") : t;
}

// Applies stored() to the five text fields; printReceipt is copied as it is.
PosDefaults trimmed(const PosDefaults& d)
{
    PosDefaults t = d;
    t.salesWarehouse = stored(d.salesWarehouse);
    t.salesAccount = stored(d.salesAccount);
    t.receiptWarehouse = stored(d.receiptWarehouse);
    t.posWarehouse = stored(d.posWarehouse);
    t.posAccount = stored(d.posAccount);
    return t;
}

// The first reason not to store the defaults, or an empty text.
QString refusal(Database& db, const PosDefaults& d)
{
    // The counter's warehouse and account are required. The sales and receipt fields are checked
    // only when non-empty, so an empty one passes and is stored as ''. The checks run in a fixed
    // order and only the first failure is returned.
    if (d.posWarehouse.isEmpty())
        return QStringLiteral("请选择默认出货仓库!");
    if (d.posAccount.isEmpty())
        return QStringLiteral("请选择默认收款去向!");
    if (!warehouseExists(db, d.posWarehouse))
        return QStringLiteral("默认出货仓库[%1]不存在!").arg(d.posWarehouse);
    if (!accountExists(db, d.posAccount))
        return QStringLiteral("默认收款去向[%1]不存在!").arg(d.posAccount);
    if (!d.salesWarehouse.isEmpty() && !warehouseExists(db, d.salesWarehouse))
        return QStringLiteral("销售单默认仓库[%1]不存在!").arg(d.salesWarehouse);
    if (!d.salesAccount.isEmpty() && !accountExists(db, d.salesAccount))
        return QStringLiteral("销售单默认收款去向[%1]不存在!").arg(d.salesAccount);
    if (!d.receiptWarehouse.isEmpty() && !warehouseExists(db, d.receiptWarehouse))
        return QStringLiteral("进货单默认仓库[%1]不存在!").arg(d.receiptWarehouse);
    return {};
}

} // namespace

PosDefaults LoadPosDefaults(Database& db)
{
    PosDefaults d;
    // Every row is read. If a 指针 value repeats, the later row's values overwrite the earlier ones.
    const Rows rows = db.query(QStringLiteral("select 指针,POS仓库,收款去向,POS打印小票 from 默认资料表"));
    for (const Row& r : rows) {
        const QString key = text(r, QStringLiteral("指针"));
        if (key == kSalesKey) {
            d.salesWarehouse = text(r, QStringLiteral("POS仓库"));
            d.salesAccount = text(r, QStringLiteral("收款去向"));
        } else if (key == kReceiptKey) {
            d.receiptWarehouse = text(r, QStringLiteral("POS仓库"));
        } else if (key == kPosKey) {
            d.posWarehouse = text(r, QStringLiteral("POS仓库"));
            d.posAccount = text(r, QStringLiteral("收款去向"));
            // The switch is on only for a stored 1: NULL and 0 both mean "no receipt".
            d.printReceipt = r.value(QStringLiteral("POS打印小票")).toInt() != 0;
        }
    }
    return d;
}

// Only the first row under the counter key is checked. A missing row, and a row naming a warehouse
// or account that no longer exists, both give the same text.
QString PosDefaultsProblem(Database& db)
{
    const Rows rows =
        db.query(QStringLiteral("select 收款去向,POS仓库,指针 from 默认资料表 where 指针=?"), {kPosKey});
    const QString problem = QStringLiteral("请先设置POS前台销售的初始资料!");
    if (rows.isEmpty())
        return problem;
    const Row& r = rows.first();
    if (!warehouseExists(db, text(r, QStringLiteral("POS仓库"))) ||
        !accountExists(db, text(r, QStringLiteral("收款去向"))))
        return problem;
    return {};
}

bool SavePosDefaults(Session& session, const PosDefaults& defaults)
{
    // Trimming happens before the checks, so the existence lookups and the inserted rows use the
    // same values.
    const PosDefaults d = trimmed(defaults);
    // The try also covers the existence checks, so a database error while checking is shown
    // through the prompter and returns false instead of propagating.
    try {
        const QString why = refusal(session.db, d);
        if (!why.isEmpty()) {
            session.prompter.warn(why);
            return false;
        }
        // The delete and the three inserts share this transaction. A throw from any of them skips
        // commit().
        TransactionGuard tx(session.db);
        // Removes every row of the table, including rows under other 指针 values, which are not
        // written back.
        session.db.exec(QStringLiteral("delete from 默认资料表"));
        session.db.exec(QStringLiteral("insert into 默认资料表(指针,POS仓库,收款去向)values(?,?,?)"),
                        {kSalesKey, d.salesWarehouse, d.salesAccount});
        // The receipt row has no 收款去向 in its column list, so that column is left to its default.
        // Load reads a NULL there as empty.
        session.db.exec(QStringLiteral("insert into 默认资料表(指针,POS仓库)values(?,?)"),
                        {kReceiptKey, d.receiptWarehouse});
        // The print switch is stored as 1 or 0.
        session.db.exec(
            QStringLiteral("insert into 默认资料表(指针,POS仓库,收款去向,POS打印小票)values(?,?,?,?)"),
            {kPosKey, d.posWarehouse, d.posAccount, d.printReceipt ? 1 : 0});
        tx.commit();
    } catch (const DbError& e) {
        session.prompter.error(e.message());
        return false;
    }
    // Shown only after commit() returned without throwing.
    session.prompter.message(QStringLiteral("保存设置成功！"));
    return true;
}

} // namespace mzt
