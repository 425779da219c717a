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

namespace {

// The code after `highest` within the same second: suffixes of two-digit groups, "01" … "98",
// then "9901" … "9998", "999901" …, so that every next code sorts after the one before it and
// before the next second's codes, with no limit per second.
QString nextCodeOf(const QString& base, const QString& highest)
{
    if (highest.isEmpty())
        return base;
    QString suffix = highest.mid(base.size());
    if (suffix.isEmpty())
        return base + QStringLiteral("01");
    if (suffix.size() % 2)
        suffix.prepend(QLatin1Char('0')); // never made here; kept in order all the same
    const int last = suffix.right(2).toInt();
    suffix.chop(2);
    if (last < 98)
        return base + suffix + QStringLiteral("%1").arg(last + 1, 2, 10, QLatin1Char('0'));
    return base + suffix + QStringLiteral("9901");
}

} // namespace

QString MakeMoneyCode(Database& db, const QString& prefix, const QStringList& probes, CodeRecord record)
{
    LockMoney(db);
    const QString base = MakeBillNumber(prefix);
    // The next code after the highest one of this second, never a gap below it: a code freed
    // meanwhile (a pending row renumbered at posting, or deleted) must not be handed out again,
    // or a later posting would sort before the earlier ones and break the running balance.
    // A document's code is recorded among the issued numbers, which remember the codes of
    // documents deleted since.
    const QString next = base + QStringLiteral(":"); // sorts after every code of this second
    QString highest;
    QStringList all = probes;
    if (record == CodeRecord::Issued)
        all << QStringLiteral("已发单号.单号");
    for (const QString& probe : all) {
        const qsizetype dot = probe.indexOf(QLatin1Char('.'));
        const QString column = quoteIdentifier(probe.mid(dot + 1));
        const auto v = db.scalar(QStringLiteral("select max(") + column + QStringLiteral(") from ") +
                                     quoteIdentifier(probe.left(dot)) + QStringLiteral(" where ") + column +
                                     QStringLiteral(">=? and ") + column + QStringLiteral("<?"),
                                 {base, next});
        const QString taken = v ? v->toString() : QString();
        if (taken > highest)
            highest = taken;
    }
    QString code = nextCodeOf(base, highest);
    if (record == CodeRecord::Issued) {
        while (!IssueNumber(db, code))
            code = nextCodeOf(base, code);
    }
    return code;
}

CashLedger::CashLedger(Database& db) : m_db(db) {}

QString CashLedger::NewRowCode()
{
    // A row's number is not a document's code: it is not recorded among the issued numbers.
    return MakeMoneyCode(m_db, QStringLiteral("ZDBM"), {QStringLiteral("现金明细表.自动编码")},
                         CodeRecord::RowNumber);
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
    const Rows rows = m_db.query(QStringLiteral("update 银行帐户表 set ") +
                                     RoundedAdd(QStringLiteral("期未额"), 4, QStringLiteral("coalesce(期未额,0)")) +
                                     QStringLiteral(" where 账户名称=? returning 期未额"),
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
