/*
 * Carries out the bank transfer work behind the list window and the entry dialog: checking and
 * saving a transfer with its two pending cash-ledger rows, auditing it by posting those rows,
 * un-auditing it by posting reversals and writing fresh pending rows, and deleting an unaudited
 * one. Each write runs inside runAction, opens a TransactionGuard, takes LockMoney first and
 * changes 审核状态 only through a conditional statement, so two workstations acting on the same
 * transfer cannot both succeed. A transfer's pending rows are found by its 单据 in 编码 together with
 * the kinds from transferOutKind and transferInKind.
 */
#include "transfers.h"

#include "filters.h"

#include "cashledger.h"
#include "lists.h"
#include "prompter.h"
#include "rights.h"
#include "session.h"

namespace mzt {

namespace {

// Dates are written and filtered as text in this form, so the list's range filter and the stored
// 日期 use the same format.
const QString dateFormat = QStringLiteral("yyyy-MM-dd");
const QString allAccounts = QStringLiteral("全部");

// Runs one action; a refusal or a database error is shown once its transaction has ended.
template <typename Action> bool runAction(Prompter& prompter, Action action)
{
    // Any std::exception thrown by the action ends up here, MoneyRefusal included; stack unwinding
    // has already destroyed the action's TransactionGuard, and the caller only sees false.
    try {
        action();
        return true;
    } catch (const std::exception&) {
        ShowFailure(prompter);
    }
    return false;
}

// The audit state of a stored transfer: nullopt when it is gone.
std::optional<int> auditState(Database& db, const QString& number)
{
    // scalar yields no value when no row matches, which is how a deleted transfer is told apart
    // from one with state 0.
    const auto v = db.scalar(QStringLiteral("select 审核状态 from 存取款表 where 单据=?"), {number});
    if (!v)
        return std::nullopt;
    return v->toInt();
}

} // namespace

QString transferOutKind()
{
    return QStringLiteral("银行存取款(转出)");
}
QString transferInKind()
{
    return QStringLiteral("银行存取款(转入)");
}
QString transferOutReversalKind()
{
    return QStringLiteral("银行存取款(转出)反冲现金流");
}
QString transferInReversalKind()
{
    return QStringLiteral("银行存取款(转入)反冲现金流");
}

// Leading and trailing spaces are ignored, and the zero check is made on the amount already
// rounded to cents, so a text that rounds to 0.00 is refused just like 0 or a negative number.
std::optional<Decimal> TransferAmount(const QString& text)
{
    const std::optional<Decimal> parsed = Decimal::parse(text.trimmed());
    if (!parsed)
        return std::nullopt;
    const Decimal amount = parsed->round(2);
    if (amount <= Decimal())
        return std::nullopt;
    return amount;
}

BankTransfers::BankTransfers(Session& session) : m_s(session) {}

QString BankTransfers::listSql(const TransferFilter& filter, QVariantList& values) const
{
    FilterBuilder f(m_s.db.dialect());
    // Both ends of the range are inclusive and are compared with the stored text dates.
    f.compare(QStringLiteral("日期"), ">=", filter.from.toString(dateFormat));
    f.compare(QStringLiteral("日期"), "<=", filter.to.toString(dateFormat));
    f.contains(QStringLiteral("备注"), filter.remark);
    // One account is that account only: a name never picks up the rows of a longer name.
    f.equalsChoice(filter.direction == TransferDirection::Out ? QStringLiteral("转出帐户") : QStringLiteral("转入帐户"),
                   filter.account, allAccounts);
    // TransferAuditFilter::All adds no condition; Audited becomes 审核状态=1 and Unaudited 审核状态=0.
    if (filter.audit != TransferAuditFilter::All)
        f.compare(QStringLiteral("审核状态"), "=", filter.audit == TransferAuditFilter::Audited ? 1 : 0);
    // The bound values come out in the order their placeholders appear in the where clause, so the
    // statement and the values are taken from the same builder.
    values = f.values();
    // 审核状态 is returned as the text 已审核 or 未审核 instead of the number; the list window styles rows
    // and shows its un-audit button by matching that text.
    return QStringLiteral("select 单据,金额,日期,相关单据,转出帐户,转入帐户,经手人,"
                          "case when 审核状态=1 then '已审核' else '未审核' end as 审核状态,操作员,备注 "
                          "from 存取款表") +
           f.where() + QStringLiteral(" order by 单据");
}

Rows BankTransfers::ListTransfers(const TransferFilter& filter)
{
    QVariantList values;
    const QString sql = listSql(filter, values);
    return m_s.db.query(sql, values);
}

QStringList BankTransfers::AccountNames()
{
    QStringList names;
    // Only the second argument of FillFinanceList differs from HandlerNames.
    FillFinanceList(m_s.db, 1, names);
    return names;
}

QStringList BankTransfers::HandlerNames()
{
    QStringList names;
    FillFinanceList(m_s.db, 0, names);
    return names;
}

std::optional<TransferEntry> BankTransfers::LoadTransfer(const QString& number)
{
    // The column order of this select is the order of the value() indexes read below.
    const Rows rows =
        m_s.db.query(QStringLiteral("select 单据,日期,金额,转出帐户,转入帐户,经手人,备注,相关单据 "
                                    "from 存取款表 where 单据=?"),
                     {number});
    if (rows.isEmpty())
        return std::nullopt;
    const Row& r = rows.first();
    TransferEntry e;
    e.number = r.value(0).toString();
    e.date = QDate::fromString(r.value(1).toString(), dateFormat);
    // The amount goes back to text with two decimals, the form the entry dialog edits and
    // TransferAmount parses again on save.
    e.amount = Decimal::fromVariant(r.value(2)).toFixed(2);
    e.from = r.value(3).toString();
    e.to = r.value(4).toString();
    e.handler = r.value(5).toString();
    e.remark = r.value(6).toString();
    e.related = r.value(7).toString();
    return e;
}

bool BankTransfers::IsAudited(const QString& number)
{
    // A transfer that no longer exists counts as not audited here.
    return auditState(m_s.db, number).value_or(0) == 1;
}

std::optional<TransferEntry> BankTransfers::OpenForChange(const QString& number)
{
    std::optional<TransferEntry> entry;
    std::optional<int> state;
    // Both reads run inside runAction, so a database error is shown and yields nullopt; the state
    // read here can be outdated by the time the dialog saves, which is why SaveTransfer reads it
    // again under the lock.
    const bool read = runAction(m_s.prompter, [&] {
        state = auditState(m_s.db, number);
        entry = LoadTransfer(number);
    });
    if (!read)
        return std::nullopt;
    if (!state || !entry) {
        m_s.prompter.warn(QStringLiteral("当前没有记录可修改!"));
        return std::nullopt;
    }
    if (*state == 1) {
        m_s.prompter.warn(QStringLiteral("审核记录，不能修改!"));
        return std::nullopt;
    }
    return entry;
}

void BankTransfers::writeLog(const QString& text)
{
    WriteOperationLog(m_s.db, m_s.login.ComputerName, m_s.login.OperatorName, m_s.login.JobNo,
                      QStringLiteral("重要"), text);
}

void BankTransfers::writePendingRows(const QString& number, const QString& date, const Decimal& amount,
                                     const QString& from, const QString& to, const QString& related)
{
    CashLedger ledger(m_s.db);
    // The leaving account gets a credit row and the entering account a debit row of the same
    // amount, both pending until the audit posts them.
    ledger.WritePending({number, date, transferOutKind(), CashSide::Credit, amount, related, from});
    ledger.WritePending({number, date, transferInKind(), CashSide::Debit, amount, related, to});
}

QString BankTransfers::SaveTransfer(const TransferEntry& entry)
{
    const QString from = entry.from.trimmed();
    const QString to = entry.to.trimmed();
    const QString handler = entry.handler.trimmed();
    // This check runs before the empty check, so two empty accounts get the same-account message.
    if (from == to) {
        m_s.prompter.warn(QStringLiteral("转出账户不能和转入账户相同!"));
        return {};
    }
    if (from.isEmpty() || to.isEmpty() || handler.isEmpty()) {
        m_s.prompter.warn(QStringLiteral("请确保：转入转出账户和经手人资料不为空!"));
        return {};
    }
    // Both balances must be there to be read; the ledger reads them again under the lock.
    if (!runAction(m_s.prompter, [&] {
            CashLedger ledger(m_s.db);
            ledger.Balance(from);
            ledger.Balance(to);
        }))
        return {};
    // The amount is checked only after the accounts, so an account that cannot be read is reported
    // before a bad amount.
    const std::optional<Decimal> amount = TransferAmount(entry.amount);
    if (!amount) {
        m_s.prompter.warn(QStringLiteral("请输入金额,且金额不能小于或等于零!"));
        return {};
    }

    const bool isNew = entry.number.isEmpty();
    const QString date = entry.date.toString(dateFormat);
    // Captured by reference in the action below, so a number generated for a new transfer is what
    // the method returns.
    QString number = entry.number;
    const bool saved = runAction(m_s.prompter, [&] {
        TransactionGuard tx(m_s.db);
        // LockMoney comes first in every write of this file, before anything is read or generated
        // inside the transaction.
        LockMoney(m_s.db);
        if (isNew) {
            number = MakeMoneyCode(m_s.db, QStringLiteral("BK"), {QStringLiteral("存取款表.单据")});
            writeLog(QStringLiteral("新增银行存取款记录,单据号为:") + number);
            m_s.db.exec(
                QStringLiteral("insert into 存取款表(单据,日期,金额,转出帐户,转入帐户,经手人,审核状态,"
                               "备注,相关单据,操作员) values(?,?,?,?,?,?,0,?,?,?)"),
                {number, date, amount->toVariant(), from, to, handler, entry.remark, entry.related,
                 m_s.login.OperatorName});
        } else {
            // The state is read again under the lock; a missing row and an audited row get
            // different refusals, and either one rolls back the log row written so far.
            const std::optional<int> state = auditState(m_s.db, number);
            if (!state)
                throw MoneyRefusal(QStringLiteral("此单据已经被删除,不能修改!"));
            if (*state == 1)
                throw MoneyRefusal(QStringLiteral("审核记录，不能修改!"));
            writeLog(QStringLiteral("修改银行存取款记录,单据号为:") + number);
            // The 审核状态=0 condition makes the update itself the last check: if the transfer was
            // audited after the read above, no row changes and the refusal undoes the transaction.
            const int changed = m_s.db.exec(
                QStringLiteral("update 存取款表 set 日期=?,金额=?,转出帐户=?,转入帐户=?,经手人=?,"
                               "备注=?,相关单据=? where 单据=? and 审核状态=0"),
                {date, amount->toVariant(), from, to, handler, entry.remark, entry.related, number});
            if (changed != 1)
                throw MoneyRefusal(QStringLiteral("审核记录，不能修改!"));
            // The old pending rows of both kinds are removed before new ones are written with the
            // changed date, amount and accounts; the state and kind conditions leave posted and
            // reversal rows alone.
            m_s.db.exec(
                QStringLiteral("delete from 现金明细表 where 编码=? and 审核状态=0 and 业务类型 in (?,?)"),
                {number, transferOutKind(), transferInKind()});
        }
        writePendingRows(number, date, *amount, from, to, entry.related);
        tx.commit();
    });
    // An empty number tells the caller nothing was saved; the reason has already been shown.
    if (!saved)
        return {};
    m_s.prompter.message(isNew ? QStringLiteral("增加成功!") : QStringLiteral("修改成功!"));
    return number;
}

bool BankTransfers::changeAuditState(const QString& number, bool audit, const std::function<void()>& post)
{
    // Auditing needs 审核单据 and un-auditing 反审单据; without the right no transaction is opened.
    if (!CheckRight(m_s, audit ? QStringLiteral("审核单据") : QStringLiteral("反审单据")))
        return false;
    if (number.isEmpty()) {
        m_s.prompter.warn(audit ? QStringLiteral("当前无记录可审核") : QStringLiteral("当前无记录可反审核"));
        return false;
    }
    return runAction(m_s.prompter, [&] {
        TransactionGuard tx(m_s.db);
        LockMoney(m_s.db);
        // Turned at one workstation only: the second one finds the state already changed.
        const int changed =
            m_s.db.exec(QStringLiteral("update 存取款表 set 审核状态=? where 单据=? and 审核状态=?"),
                        {audit ? 1 : 0, number, audit ? 0 : 1});
        // No row matched: a row that still exists was already in the target state, otherwise it
        // has been deleted.
        if (changed != 1) {
            const bool exists = auditState(m_s.db, number).has_value();
            throw MoneyRefusal(audit ? (exists ? QStringLiteral("此单据已经审核,不能重复审核!")
                                               : QStringLiteral("此单据已经被删除,不能审核!"))
                                     : (exists ? QStringLiteral("此单据已经反审核,不能重复反审核!")
                                               : QStringLiteral("此单据已经被删除,不能反审核!")));
        }
        writeLog((audit ? QStringLiteral("审核银行存取款,单据号为:")
                        : QStringLiteral("反审核银行存取款,单据号为:")) +
                 number);
        // Runs after the state change in the same transaction, so a refusal thrown by the postings
        // also undoes the state change and the log row.
        post();
        tx.commit();
    });
}

bool BankTransfers::AuditTransfer(const QString& number)
{
    return changeAuditState(number, true, [&] {
        // Rows of a deleted account are gone with it: such a transfer must be saved again.
        const auto pendingRow = [&](const QString& kind) {
            const QStringList rows =
                m_s.db.column(QStringLiteral("select 自动编码 from 现金明细表 "
                                             "where 编码=? and 审核状态=0 and 业务类型=?"),
                              {number, kind});
            // Exactly one pending row of each kind is required; none or a duplicate refuses the
            // audit and rolls back the state change.
            if (rows.size() != 1)
                throw MoneyRefusal(QStringLiteral("此单据的现金明细记录不完整,请重新保存后再审核!"));
            return rows.first();
        };
        const QString outRow = pendingRow(transferOutKind());
        const QString inRow = pendingRow(transferInKind());
        // The leaving account first, then the entering one.
        CashLedger ledger(m_s.db);
        ledger.PostPending(outRow);
        ledger.PostPending(inRow);
    });
}

bool BankTransfers::UnauditTransfer(const QString& number)
{
    return changeAuditState(number, false, [&] {
        const Rows rows = m_s.db.query(
            QStringLiteral("select 日期,金额,转出帐户,转入帐户,相关单据 from 存取款表 where 单据=?"),
            {number});
        // The conditional update in changeAuditState has just matched this row inside the same
        // transaction, so the select returns it.
        const Row& t = rows.first();
        const QString date = t.value(0).toString();
        const Decimal amount = Decimal::fromVariant(t.value(1));
        const QString from = t.value(2).toString();
        const QString to = t.value(3).toString();
        const QString related = t.value(4).toString();
        // The posted rows stay; reversals in the opposite columns bring both balances back.
        CashLedger ledger(m_s.db);
        // The out reversal is a debit to the leaving account and the in reversal a credit to the
        // entering one, the opposite sides of the rows writePendingRows writes.
        ledger.Post({number, date, transferOutReversalKind(), CashSide::Debit, amount, related, from});
        ledger.Post({number, date, transferInReversalKind(), CashSide::Credit, amount, related, to});
        // Fresh pending rows bring back the state of a saved, unaudited transfer, so a later audit
        // again finds exactly one pending row of each kind.
        writePendingRows(number, date, amount, from, to, related);
    });
}

bool BankTransfers::DeleteTransfer(const QString& number)
{
    if (number.isEmpty()) {
        m_s.prompter.warn(QStringLiteral("当前没有记录可删除!"));
        return false;
    }
    std::optional<int> state;
    // This check runs outside a transaction only to give a message before the question; the delete
    // below checks the state again under the lock.
    if (!runAction(m_s.prompter, [&] { state = auditState(m_s.db, number); }))
        return false;
    if (!state) {
        m_s.prompter.warn(QStringLiteral("当前没有记录可删除!"));
        return false;
    }
    if (*state == 1) {
        m_s.prompter.warn(QStringLiteral("审核单据，不能删除!"));
        return false;
    }
    // Answering No ends here with nothing written and no message.
    if (!m_s.prompter.ask(QStringLiteral("确实要删除当前选择的记录吗"), QStringLiteral("记录删除")))
        return false;
    const bool deleted = runAction(m_s.prompter, [&] {
        TransactionGuard tx(m_s.db);
        LockMoney(m_s.db);
        writeLog(QStringLiteral("删除银行存取款,单据号为:") + number);
        // Audited at another workstation since the question: nothing is deleted.
        const int changed =
            m_s.db.exec(QStringLiteral("delete from 存取款表 where 单据=? and 审核状态=0"), {number});
        // Nothing deleted: a row that still exists was audited after the question, otherwise it is
        // already gone.
        if (changed != 1)
            throw MoneyRefusal(auditState(m_s.db, number) ? QStringLiteral("审核单据，不能删除!")
                                                          : QStringLiteral("此单据已经被删除!"));
        // Only the unaudited rows of the two pending kinds are removed; ledger rows already posted
        // under this number stay.
        m_s.db.exec(
            QStringLiteral("delete from 现金明细表 where 编码=? and 审核状态=0 and 业务类型 in (?,?)"),
            {number, transferOutKind(), transferInKind()});
        tx.commit();
    });
    if (deleted)
        m_s.prompter.message(QStringLiteral("删除成功!"));
    return deleted;
}

bool BankTransfers::MayAddListEntries()
{
    return CheckRight(m_s, QStringLiteral("银行账户信息增加"));
}

} // namespace mzt
