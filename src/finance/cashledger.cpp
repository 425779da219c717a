#include "cashledger.h"

#include "database.h"
#include "numbers.h"

namespace mzt {

void LockMoney(Database& db)
{
    const QString lock = db.dialect().moneyCodeLock();
    if (!lock.isEmpty())
        db.query(lock);
}

QString MakeMoneyCode(Database& db, const QString& prefix, const QStringList& probes)
{
    LockMoney(db);
    const QString base = MakeBillNumber(prefix);
    // The next code after the highest one of this second, never a gap below it: a code freed
    // meanwhile (a pending row renumbered at posting, or deleted) must not be handed out again,
    // or a later posting would sort before the earlier ones and break the running balance.
    // The record of issued numbers remembers codes whose documents are gone.
    const QString last = base + QStringLiteral("99");
    QString highest;
    QStringList all = probes;
    all << QStringLiteral("已发单号.单号");
    for (const QString& probe : all) {
        const qsizetype dot = probe.indexOf(QLatin1Char('.'));
        const QString column = quoteIdentifier(probe.mid(dot + 1));
        const auto v = db.scalar(QStringLiteral("select max(") + column + QStringLiteral(") from ") +
                                     quoteIdentifier(probe.left(dot)) + QStringLiteral(" where ") + column +
                                     QStringLiteral(">=? and ") + column + QStringLiteral("<=?"),
                                 {base, last});
        const QString taken = v ? v->toString() : QString();
        if (taken > highest)
            highest = taken;
    }
    int next = highest.isEmpty() ? 0 : highest == base ? 1 : highest.mid(base.size()).toInt() + 1;
    for (;; ++next) {
        if (next > 99)
            throw MoneyRefusal(QStringLiteral("同一秒内生成的编码过多,请稍后再试!"));
        const QString code = next == 0 ? base : base + QStringLiteral("%1").arg(next, 2, 10, QLatin1Char('0'));
        if (IssueNumber(db, code))
            return code;
    }
}

CashLedger::CashLedger(Database& db) : m_db(db) {}

QString CashLedger::NewRowCode()
{
    return MakeMoneyCode(m_db, QStringLiteral("ZDBM"), {QStringLiteral("现金明细表.自动编码")});
}

bool CashLedger::AccountExists(const QString& account)
{
    return m_db.exists(QStringLiteral("select 1 from 银行帐户表 where 账户名称=?"), {account});
}

Decimal CashLedger::Balance(const QString& account)
{
    const auto v = m_db.scalar(QStringLiteral("select 期未额 from 银行帐户表 where 账户名称=?"), {account});
    if (!v)
        throw MoneyRefusal(QStringLiteral("账户\"%1\"不存在,请先在基础资料中设置!").arg(account));
    return Decimal::fromVariant(*v);
}

// The update locks the account row until the commit; the balance after it comes back from
// the same statement, so nothing posted meanwhile at another workstation can slip between.
Decimal CashLedger::moveBalance(const QString& account, const Decimal& delta)
{
    LockMoney(m_db);
    const Rows rows = m_db.query(QStringLiteral("update 银行帐户表 set 期未额=coalesce(期未额,0)+? "
                                                "where 账户名称=? returning 期未额"),
                                 {delta.toVariant(), account});
    if (rows.isEmpty())
        throw MoneyRefusal(QStringLiteral("账户\"%1\"不存在,请先在基础资料中设置!").arg(account));
    if (rows.size() > 1)
        throw MoneyRefusal(QStringLiteral("账户\"%1\"重复,请先在基础资料中更正!").arg(account));
    return Decimal::fromVariant(rows.first().value(0));
}

static Decimal signedAmount(const CashMovement& m)
{
    return m.side == CashSide::Debit ? m.amount : -m.amount;
}

static QVariantList ledgerValues(const QString& rowCode, const CashMovement& m, const Decimal& balance, int state)
{
    const Decimal zero;
    return {rowCode,
            m.document,
            m.date,
            m.kind,
            (m.side == CashSide::Debit ? m.amount : zero).toVariant(),
            (m.side == CashSide::Credit ? m.amount : zero).toVariant(),
            balance.toVariant(),
            m.voucher,
            m.account,
            state};
}

static const QString insertLedger = QStringLiteral(
    "insert into 现金明细表(自动编码,编码,日期,业务类型,借方发生,贷方发生,余额,票据号码,备注,审核状态) "
    "values(?,?,?,?,?,?,?,?,?,?)");

Decimal CashLedger::Post(const CashMovement& m)
{
    if (m.amount < Decimal())
        throw MoneyRefusal(QStringLiteral("记账金额不能为负数!"));
    const Decimal balance = moveBalance(m.account, signedAmount(m));
    m_db.exec(insertLedger, ledgerValues(NewRowCode(), m, balance, 1));
    return balance;
}

QString CashLedger::WritePending(const CashMovement& m)
{
    if (m.amount < Decimal())
        throw MoneyRefusal(QStringLiteral("记账金额不能为负数!"));
    const Decimal provisional = Balance(m.account) + signedAmount(m);
    const QString code = NewRowCode();
    m_db.exec(insertLedger, ledgerValues(code, m, provisional, 0));
    return code;
}

Decimal CashLedger::PostPending(const QString& rowCode)
{
    const Rows rows = m_db.query(QStringLiteral("select 借方发生,贷方发生,备注 from 现金明细表 "
                                                "where 自动编码=? and 审核状态=0") +
                                     m_db.dialect().forUpdate(),
                                 {rowCode});
    if (rows.isEmpty())
        throw MoneyRefusal(QStringLiteral("现金明细记录%1已经记账或已被删除!").arg(rowCode));
    const Decimal in = Decimal::fromVariant(rows.first().value(0));
    const Decimal out = Decimal::fromVariant(rows.first().value(1));
    const QString account = rows.first().value(2).toString();
    const Decimal balance = moveBalance(account, in - out);
    const int n = m_db.exec(QStringLiteral("update 现金明细表 set 自动编码=?,余额=?,审核状态=1 "
                                           "where 自动编码=? and 审核状态=0"),
                            {NewRowCode(), balance.toVariant(), rowCode});
    if (n != 1)
        throw MoneyRefusal(QStringLiteral("现金明细记录%1已经记账或已被删除!").arg(rowCode));
    return balance;
}

} // namespace mzt
