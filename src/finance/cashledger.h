#pragma once

#include "decimal.h"
#include "refusal.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace mzt {

class Database;

// A money action refused inside its transaction (an account that is gone, a row changed at
// another workstation meanwhile). The caller rolls back and shows text().
class MoneyRefusal final : public ActionRefusal
{
public:
    explicit MoneyRefusal(const QString& message) : ActionRefusal(message) {}
};

// Every money action takes this lock as the first statement of its transaction (PostgreSQL; on
// SQLite BEGIN IMMEDIATE already serialises writers). Codes are made and balances moved under
// it, so a code tested free stays free, and no two actions wait on each other's rows in
// opposite order. Taking it again in the same transaction is harmless.
void LockMoney(Database& db);

// Whether a code names a document (recorded among the issued numbers, never handed out again
// even once its document is deleted) or only numbers a row.
enum class CodeRecord
{
    Issued,
    RowNumber,
};

// A fresh code: MakeBillNumber(prefix) when no probed column (and, for a document, no issued
// number) holds a code of this second yet, else the code after the highest one taken: the
// suffixes "01" … "98", then "9901" … "9998", "999901" …, so codes sort in the order they were
// made (a suffix sorts after the plain code and before the next second's) with no limit per
// second. Takes LockMoney first, so it must run inside the transaction that inserts the code.
// Each probe is "table.column".
QString MakeMoneyCode(Database& db, const QString& prefix, const QStringList& probes,
                      CodeRecord record = CodeRecord::Issued);

// Which column of 现金明细表 a movement books: 借方发生 (money into the account) or
// 贷方发生 (money out of it).
enum class CashSide
{
    Debit,
    Credit
};

inline CashSide opposite(CashSide s)
{
    return s == CashSide::Debit ? CashSide::Credit : CashSide::Debit;
}

// One movement of one account.
struct CashMovement
{
    QString document; // 编码: the transfer, receipt, payment or income/expense number
    QString date;     // 日期, yyyy-MM-dd
    QString kind;     // 业务类型
    CashSide side = CashSide::Debit;
    Decimal amount;  // never negative; the side says the direction
    QString voucher; // 票据号码
    QString account; // 账户名称, stored in 备注
};

// The one writer of the cash ledger. Every posting moves the account's 期未额 by a relative
// update and writes the ledger row with 余额 taken from the balance after that update, in the
// caller's transaction; the account row stays locked until the commit, so two workstations
// posting to one account at once both count and each row's 余额 is the running balance.
// Rows are numbered (自动编码 "ZDBM…") when they are posted, so their order is the posting order.
class CashLedger final
{
public:
    explicit CashLedger(Database& db);

    // Posts a movement: balance moved, audited row (审核状态 1) written. Returns the new
    // balance. Must run inside a transaction (it takes LockMoney). Throws MoneyRefusal when the account does
    // not exist, DbError on a database error.
    Decimal Post(const CashMovement& m);

    // A pending row (审核状态 0) with a provisional 余额 (the balance as it would be after the
    // movement); nothing is moved. Returns its 自动编码.
    QString WritePending(const CashMovement& m);

    // Posts the pending row rowCode: moves the balance by its side and amount, renumbers the
    // row, marks it audited and writes the balance after into 余额. Returns the new balance.
    // Throws MoneyRefusal when the row is not pending or its account is gone.
    Decimal PostPending(const QString& rowCode);

    // The stored balance of an account; nullopt-like: MoneyRefusal when the account is missing.
    Decimal Balance(const QString& account);
    bool AccountExists(const QString& account);

    // A fresh 自动编码.
    QString NewRowCode();

private:
    Decimal moveBalance(const QString& account, const Decimal& delta);
    Database& m_db;
};

} // namespace mzt
