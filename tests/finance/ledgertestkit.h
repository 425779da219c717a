#pragma once

// Accounts and ledger probes shared by the cash ledger and transfer tests.

#include "database.h"
#include "decimal.h"
#include "prompter.h"

#include <QStringList>
#include <QTest>

#include <functional>

namespace mzt::test {

// A prompter that runs a step when asked, as another workstation acting while the question
// is open; it answers Yes and records every text.
struct ActingPrompter final : Prompter
{
    std::function<void()> onAsk;
    QStringList texts;
    void message(const QString& text, const QString&, MessageKind) override { texts << text; }
    bool ask(const QString& text, const QString&) override
    {
        texts << text;
        if (onAsk)
            onAsk();
        return true;
    }
};

inline void addAccount(Database& db, const QString& name, const QString& opening)
{
    const qint64 n = db.scalar(QStringLiteral("select count(*) from 银行帐户表"))->toLongLong() + 1;
    db.exec(QStringLiteral("insert into 银行帐户表(编号,账户名称,期初额,期未额) values(?,?,?,?)"),
            {QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')), name, opening, opening});
}

inline Decimal accountBalance(Database& db, const QString& name)
{
    return Decimal::fromVariant(
        db.scalar(QStringLiteral("select 期未额 from 银行帐户表 where 账户名称=?"), {name})
            .value_or(QVariant()));
}

inline qint64 ledgerRowCount(Database& db)
{
    return db.scalar(QStringLiteral("select count(*) from 现金明细表"))->toLongLong();
}

// The ledger rows of one document as "业务类型 借方/贷方/余额 审核状态", in 自动编码 order.
inline QStringList ledgerRows(Database& db, const QString& document)
{
    QStringList out;
    for (const Row& r :
         db.query(QStringLiteral("select 业务类型,借方发生,贷方发生,余额,审核状态,备注 from 现金明细表 "
                                 "where 编码=? order by 自动编码"),
                  {document}))
        out << QStringLiteral("%1 %2 %3/%4/%5 %6")
                   .arg(r.value(0).toString(), r.value(5).toString(),
                        Decimal::fromVariant(r.value(1)).toFixed(2),
                        Decimal::fromVariant(r.value(2)).toFixed(2),
                        Decimal::fromVariant(r.value(3)).toFixed(2), r.value(4).toString());
    return out;
}

// The posted rows of an account in 自动编码 order: each 余额 is the opening amount plus every
// earlier movement, and the account's 期未额 is where the last row left it.
inline void verifyRunningBalance(Database& db, const QString& account)
{
    const Rows acc =
        db.query(QStringLiteral("select 期初额,期未额 from 银行帐户表 where 账户名称=?"), {account});
    QVERIFY2(!acc.isEmpty(), qPrintable(account));
    Decimal running = Decimal::fromVariant(acc.first().value(0));
    const Rows rows = db.query(QStringLiteral("select 自动编码,借方发生,贷方发生,余额 from 现金明细表 "
                                              "where 备注=? and 审核状态=1 order by 自动编码"),
                               {account});
    for (const Row& r : rows) {
        running += Decimal::fromVariant(r.value(1)) - Decimal::fromVariant(r.value(2));
        QVERIFY2(Decimal::fromVariant(r.value(3)) == running,
                 qPrintable(r.value(0).toString() + QStringLiteral(" 余额 ") + r.value(3).toString() +
                            QStringLiteral(" expected ") + running.toString()));
    }
    QCOMPARE(Decimal::fromVariant(acc.first().value(1)), running);
}

} // namespace mzt::test
