/*
 * Reads and writes the 借货人表 rows behind the Borrowers class. List and Find share one select list
 * and one name order. Save trims the entry and refuses it without a code or name. It then inserts
 * or updates depending on whether the code exists, in one transaction with its log row. Remove
 * deletes by code and name together, and every write logs through log() with the session's login
 * before commit.
 */
#include "borrowers.h"

#include "masterlist.h"
#include "rights.h"
#include "session.h"

namespace mzt {

namespace {

const QString selectList = QStringLiteral("select 编码,联系人,电话,住址 from 借货人表");
const QString byName = QStringLiteral(" order by 联系人,编码");

// Reads one named column of a row as text. The name is given as UTF-8 because the column names are
// Chinese.
QString text(const Row& row, const char* column)
{
    return row.value(QString::fromUtf8(column)).toString();
}

} // namespace

Borrower Borrower::fromRow(const Row& row)
{
    return {text(row, "编码"), text(row, "联系人"), text(row, "电话"), text(row, "住址")};
}

Borrowers::Borrowers(Session& session) : m_s(session) {}

Rows Borrowers::List()
{
    return m_s.db.query(selectList + byName);
}

Rows Borrowers::Find(const QString& text)
{
    // The trimmed text becomes a contains pattern from MasterListLogic. The statement declares '!'
    // as the escape character and binds the pattern once for 编码 and once for 联系人.
    const QString pattern = MasterListLogic::containsPattern(text.trimmed());
    const Dialect& d = m_s.db.dialect();
    return m_s.db.query(selectList + QStringLiteral(" where ") + d.likeInsensitive(QStringLiteral("编码")) +
                            QStringLiteral(" escape '!' or ") + d.likeInsensitive(QStringLiteral("联系人")) +
                            QStringLiteral(" escape '!'") + byName,
                        {pattern, pattern});
}

BorrowerSave Borrowers::Save(const Borrower& borrower)
{
    const Borrower b{borrower.code.trimmed(), borrower.name.trimmed(), borrower.phone.trimmed(),
                     borrower.address.trimmed()};
    if (b.code.isEmpty() || b.name.isEmpty())
        return BorrowerSave::Refused;
    Database& db = m_s.db;
    // The existence check, the write and the log row share this transaction. If any of them
    // throws, the commit below is never reached.
    TransactionGuard tx(db);
    const bool found = db.exists(QStringLiteral("select 编码 from 借货人表 where 编码=?"), {b.code});
    if (found) {
        db.exec(QStringLiteral("update 借货人表 set 联系人=?,电话=?,住址=? where 编码=?"),
                {b.name, b.phone, b.address, b.code});
        log(QStringLiteral("一般"), QStringLiteral("修改借货人资料,借货人名:") + b.name);
    } else {
        db.exec(QStringLiteral("insert into 借货人表(编码,联系人,电话,住址)values(?,?,?,?)"),
                {b.code, b.name, b.phone, b.address});
        log(QStringLiteral("一般"), QStringLiteral("新增加借货人资料,借货人名:") + b.name);
    }
    tx.commit();
    return found ? BorrowerSave::Updated : BorrowerSave::Inserted;
}

bool Borrowers::Remove(const QString& code, const QString& name)
{
    Database& db = m_s.db;
    TransactionGuard tx(db);
    // The row must match both code and name. When nothing is deleted, the method returns before
    // logging or committing.
    if (db.exec(QStringLiteral("delete from 借货人表 where 编码=? and 联系人=?"), {code, name}) == 0)
        return false;
    log(QStringLiteral("重要"), QStringLiteral("删除借货人资料,借货人名:") + name);
    tx.commit();
    return true;
}

void Borrowers::log(const QString& nature, const QString& text)
{
    WriteOperationLog(m_s.db, m_s.login.ComputerName, m_s.login.OperatorName, m_s.login.JobNo, nature, text);
}

} // namespace mzt
