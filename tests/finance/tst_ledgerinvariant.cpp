// Every writer of the cash ledger together: receipts and payments, transfers, other income and
// expenses, their audits, un-audits and deletions, on one set of accounts. Whatever the order,
// each account's 期未额 equals its 期初额 plus the posted debits minus the posted credits, and
// each posted row's 余额 is the running balance in posting order.

#include "testdb.h"

#include "ledgertestkit.h"
#include "othermoney.h"
#include "settlement.h"
#include "transfers.h"

#include <QDate>

using namespace mzt;
using namespace mzt::test;

namespace {

const QString cash = QStringLiteral("现金");
const QString bank = QStringLiteral("工商银行");
const QString customer = QStringLiteral("甲商店");
const QString supplier = QStringLiteral("乙公司");

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

void addDebt(Database& db, const SettlementConfig& c, const QString& party, const QString& document,
             const QString& amount)
{
    db.exec(QStringLiteral("insert into ") + quoteIdentifier(c.debtTable) + QStringLiteral("(处理单据,") +
                quoteIdentifier(c.debtParty) + QLatin1Char(',') + quoteIdentifier(c.debtCode) +
                QStringLiteral(",发生日期,") + quoteIdentifier(c.dueDate) + QLatin1Char(',') +
                quoteIdentifier(c.amount) + QStringLiteral(",去零头,") + quoteIdentifier(c.paid) +
                QLatin1Char(',') + quoteIdentifier(c.owed) +
                QStringLiteral(",录入日期,付清状态,订单号) values(?,?,?,?,?,?,0,0,?,?,'未付清','')"),
            {document, party, QString(QStringLiteral("C") + document), today(), today(), amount, amount,
             today()});
}

QString lastCode(Database& db, const QString& table, const QString& column)
{
    return db
        .scalar(QStringLiteral("select max(") + quoteIdentifier(column) + QStringLiteral(") from ") +
                quoteIdentifier(table))
        .value_or(QVariant())
        .toString();
}

// One desk payment of the whole amount still owed on a debt row, written unaudited.
bool payWhole(Settlement& s, const QString& party, const QString& document, const QString& account)
{
    const auto figures = s.OpenCashier(party, {document, QStringLiteral("C") + document});
    if (!figures)
        return false;
    DeskHeader h;
    h.date = QDate::currentDate();
    h.method = QStringLiteral("现金支付");
    h.account = account;
    return s.TakePayment(h, party, *figures, figures->owedNow.toString()) == TakeResult::Paid;
}

OtherMoneyRecord record(OtherMoneyKind kind, const QString& amount, const QString& account)
{
    OtherMoneyRecord r;
    r.date = QDate::currentDate();
    r.amount = amount;
    r.item = kind == OtherMoneyKind::Income ? QStringLiteral("房租收入") : QStringLiteral("水电费");
    r.method = QStringLiteral("现金支付");
    r.account = account;
    r.handler = QStringLiteral("张三");
    return r;
}

TransferEntry transfer(const QString& amount, const QString& from, const QString& to)
{
    TransferEntry e;
    e.amount = amount;
    e.from = from;
    e.to = to;
    e.handler = QStringLiteral("张三");
    return e;
}

} // namespace

class TestLedgerInvariant final : public QObject
{
    Q_OBJECT

private slots:
    void mixedSequenceKeepsEveryBalance()
    {
        TestSession ts;
        Database& db = ts.db();
        addAccount(db, cash, QStringLiteral("1000"));
        addAccount(db, bank, QStringLiteral("5000"));

        Settlement receipts(ts.session(), ReceivablesConfig());
        Settlement payments(ts.session(), PayablesConfig());
        BankTransfers transfers(ts.session());
        OtherMoney income(ts.session(), OtherMoneyKind::Income);
        OtherMoney expense(ts.session(), OtherMoneyKind::Expense);

        addDebt(db, ReceivablesConfig(), customer, QStringLiteral("X1"), QStringLiteral("500"));
        addDebt(db, ReceivablesConfig(), customer, QStringLiteral("X2"), QStringLiteral("120.50"));
        addDebt(db, PayablesConfig(), supplier, QStringLiteral("J1"), QStringLiteral("300"));
        addDebt(db, PayablesConfig(), supplier, QStringLiteral("J2"), QStringLiteral("80"));

        auto receiptCode = [&] {
            return lastCode(db, QStringLiteral("销售收款表"), QStringLiteral("收款单编码"));
        };
        auto paymentCode = [&] {
            return lastCode(db, QStringLiteral("采购付款表"), QStringLiteral("付款单编码"));
        };

        // Receipts into cash: one audited, one audited and then deleted, one deleted unaudited.
        QVERIFY(payWhole(receipts, customer, QStringLiteral("X1"), cash));
        const QString r1 = receiptCode();
        QVERIFY(!r1.isEmpty());
        QVERIFY(receipts.AuditPayment(r1));
        QVERIFY(payWhole(receipts, customer, QStringLiteral("X2"), bank));
        const QString r2 = receiptCode();
        QVERIFY(r2 != r1);
        QVERIFY(receipts.AuditPayment(r2));

        // A transfer audited, un-audited and audited again; a second one deleted unaudited.
        const QString t1 = transfers.SaveTransfer(transfer(QStringLiteral("250"), cash, bank));
        QVERIFY(!t1.isEmpty());
        QVERIFY(transfers.AuditTransfer(t1));
        QVERIFY(receipts.DeletePayment(r2));
        QVERIFY(transfers.UnauditTransfer(t1));
        const QString t2 = transfers.SaveTransfer(transfer(QStringLiteral("40"), bank, cash));
        QVERIFY(!t2.isEmpty());
        QVERIFY(transfers.AuditTransfer(t1));
        QVERIFY(transfers.DeleteTransfer(t2));

        // Payments out of the bank: one audited, one left unaudited and deleted.
        QVERIFY(payWhole(payments, supplier, QStringLiteral("J1"), bank));
        const QString p1 = paymentCode();
        QVERIFY(!p1.isEmpty());
        QVERIFY(payments.AuditPayment(p1));
        QVERIFY(payWhole(payments, supplier, QStringLiteral("J2"), cash));
        const QString p2 = paymentCode();
        QVERIFY(p2 != p1);
        QVERIFY(payments.DeletePayment(p2));

        // Other income and expenses, audited and un-audited in between.
        const QString in1 = income.SaveRecord(record(OtherMoneyKind::Income, QStringLiteral("200"), cash))
                                .value_or(QString());
        QVERIFY(!in1.isEmpty());
        QVERIFY(income.AuditRecord(in1));
        const QString ex1 = expense.SaveRecord(record(OtherMoneyKind::Expense, QStringLiteral("75.25"), bank))
                                .value_or(QString());
        QVERIFY(!ex1.isEmpty());
        QVERIFY(expense.AuditRecord(ex1));
        QVERIFY(income.UnauditRecord(in1));
        QVERIFY(expense.UnauditRecord(ex1));
        QVERIFY(expense.AuditRecord(ex1));

        // Where the money is: cash 1000 + 500 (r1) − 250 (t1) = 1250 (income in and back out);
        // bank 5000 + 120.50 − 120.50 (r2 and its deletion) + 250 − 300 (p1) − 75.25 = 4874.75.
        QCOMPARE(accountBalance(db, cash), Decimal::fromText(u"1250"));
        QCOMPARE(accountBalance(db, bank), Decimal::fromText(u"4874.75"));
        verifyRunningBalance(db, cash);
        verifyRunningBalance(db, bank);

        // Nothing unaudited moved money: the deleted unaudited payment left no ledger row.
        QCOMPARE(
            db.scalar(QStringLiteral("select count(*) from 现金明细表 where 编码=?"), {p2})->toLongLong(), 0);
        QCOMPARE(
            db.scalar(QStringLiteral("select count(*) from 现金明细表 where 编码=?"), {t2})->toLongLong(), 0);
        // The posted sums agree with the balances over all accounts.
        const Decimal opening = Decimal::fromText(u"6000");
        const Decimal in = Decimal::fromVariant(
            db.scalar(QStringLiteral("select sum(借方发生) from 现金明细表 where 审核状态=1"))
                .value_or(QVariant()));
        const Decimal out = Decimal::fromVariant(
            db.scalar(QStringLiteral("select sum(贷方发生) from 现金明细表 where 审核状态=1"))
                .value_or(QVariant()));
        QCOMPARE(opening + in - out, Decimal::fromText(u"6124.75"));
    }
};

MZT_TEST_MAIN(TestLedgerInvariant)
#include "tst_ledgerinvariant.moc"
