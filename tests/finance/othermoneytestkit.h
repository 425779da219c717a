#pragma once

// The lists and accounts the other income and expense tests start from.

#include "ledgertestkit.h"
#include "othermoney.h"

#include <QTest>

Q_DECLARE_METATYPE(mzt::OtherMoneyKind)

namespace mzt::test {

inline const QString otherMoneyCash = QStringLiteral("现金");
inline const QString otherMoneyBank = QStringLiteral("工商银行");

// Two items of each kind, two subjects, two handlers and two accounts with 1000 in each.
inline void fillOtherMoneyLists(Database& db)
{
    db.exec(QStringLiteral("insert into 其它收入(编号,账户名称) values('01','房租收入'),('02','利息收入')"));
    db.exec(QStringLiteral("insert into 其它支出(编号,账户名称) values('01','水电费'),('02','工资')"));
    db.exec(QStringLiteral(
        "insert into 银行账户(科目编码,科目名称,期初额) values('01','现金支付',0),('02','转账',0)"));
    db.exec(QStringLiteral("insert into 经手人(编号,经手人) values('01','张三'),('02','李四')"));
    addAccount(db, otherMoneyCash, QStringLiteral("1000"));
    addAccount(db, otherMoneyBank, QStringLiteral("1000"));
}

// Item n of the lists above.
inline QString otherMoneyItem(OtherMoneyKind kind, int n = 0)
{
    static const char* const items[2][2] = {{"房租收入", "利息收入"}, {"水电费", "工资"}};
    return QString::fromUtf8(items[kind == OtherMoneyKind::Income ? 0 : 1][n]);
}

// A record of the first item into the cash account, its texts with blanks around them.
inline OtherMoneyRecord otherMoneyEntry(OtherMoneyKind kind, const QString& amount, const QDate& date)
{
    OtherMoneyRecord r;
    r.date = date;
    r.amount = amount;
    r.item = otherMoneyItem(kind);
    r.method = QStringLiteral("现金支付");
    r.account = otherMoneyCash;
    r.handler = QStringLiteral("张三");
    r.related = QStringLiteral(" XS001 ");
    r.remark = QStringLiteral(" 五月 ");
    r.party = QStringLiteral(" 李四商店 ");
    return r;
}

inline const QList<OtherMoneyKind>& otherMoneyKinds()
{
    static const QList<OtherMoneyKind> kinds{OtherMoneyKind::Income, OtherMoneyKind::Expense};
    return kinds;
}

// A data row named after the kind.
inline QTestData& newKindRow(OtherMoneyKind kind, const char* name)
{
    QByteArray tag(kind == OtherMoneyKind::Income ? "income" : "expense");
    if (*name)
        tag += QByteArray(" ") + name;
    return QTest::newRow(tag.constData()) << kind;
}

// One row per kind, in a column "kind".
inline void addOtherMoneyKindRows()
{
    QTest::addColumn<OtherMoneyKind>("kind");
    for (OtherMoneyKind k : otherMoneyKinds())
        newKindRow(k, "");
}

} // namespace mzt::test
