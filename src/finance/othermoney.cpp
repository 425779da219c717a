/*
 * Keeps other-income and other-expense records. The same code reads and writes either table
 * through the OtherMoneyConfig chosen in the constructor, and that config's table and column names
 * are spliced into every SQL text. Save and delete act only while 审核状态 is 0, and they move no
 * money. setAuditState flips the flag and, in the same transaction, posts the stored record
 * through CashLedger, so the flag and the balance commit together. Each write takes LockMoney
 * first and writes its operation-log line before commit. The list, query and write methods catch
 * any failure and show it through the session's prompter instead of throwing; Load and financeList
 * let errors reach the caller.
 */
#include "othermoney.h"

#include "filters.h"

#include "decimal.h"
#include "lists.h"
#include "numbers.h"
#include "prompter.h"
#include "refusal.h"
#include "rights.h"
#include "session.h"

namespace mzt {

namespace {

// Every date written to the tables uses this form. Load parses only the first 10 characters of a
// stored date with it, so a time part returned by the database does not stop the parse.
const QString dateForm = QStringLiteral("yyyy-MM-dd");
// The importance passed with every operation-log line that log writes.
const QString importantLog = QStringLiteral("重要");

// Income brings money into an account, so its audit books the debit (借方发生) side. Its items come
// from finance list 2 and its codes start with IN.
OtherMoneyConfig makeIncome()
{
    return OtherMoneyConfig{
        .kind = OtherMoneyKind::Income,
        .table = QStringLiteral("其它费用收入表"),
        .dateColumn = QStringLiteral("收款日期"),
        .itemColumn = QStringLiteral("收款项目"),
        .methodColumn = QStringLiteral("收款方式"),
        .accountColumn = QStringLiteral("收款去向"),
        .prefix = QStringLiteral("IN"),
        .itemListKind = 2,
        .itemSettingsPage = 3,
        .auditSide = CashSide::Debit,
        .listCaption = QStringLiteral("其它费用收入管理"),
        .entryCaption = QStringLiteral("新增其它费用收入"),
        .queryCaption = QStringLiteral("其它费用收入查询"),
        .dateLabel = QStringLiteral("收款日期："),
        .amountLabel = QStringLiteral("收款金额："),
        .itemLabel = QStringLiteral("收款项目："),
        .methodLabel = QStringLiteral("收款方式："),
        .accountLabel = QStringLiteral("收款去向："),
        .listTemplate = QStringLiteral("zcfrf\\other_fy_report1.frf"),
        .listReportTitle = QStringLiteral("其它费用收入管理报表"),
        .listExportName = QStringLiteral("其它费用收入"),
        .queryTemplate = QStringLiteral("zcfrf\\other_fysl_report1.frf"),
        .queryReportTitle = QStringLiteral("其它费用收入查询报表"),
        .queryExportName = QStringLiteral("其它费用收入查询"),
        .logAdd = QStringLiteral("新增其它费用收入,单据号为:"),
        .logChange = QStringLiteral("修改其它费用收入,单据号为:"),
        .logDelete = QStringLiteral("删除其它费用收入记录,编码为:"),
        .logAudit = QStringLiteral("审核其它费用收入记录,编码为:"),
        .logUnaudit = QStringLiteral("反审核其它费用收入记录,编码为:"),
    };
}

// Expense mirrors income on the 付款 columns, with prefix OU and finance list 3. Its audit books the
// credit side, so the audit takes money out of the account named in 付款来源.
OtherMoneyConfig makeExpense()
{
    return OtherMoneyConfig{
        .kind = OtherMoneyKind::Expense,
        .table = QStringLiteral("其它费用支出表"),
        .dateColumn = QStringLiteral("付款日期"),
        .itemColumn = QStringLiteral("付款项目"),
        .methodColumn = QStringLiteral("付款方式"),
        .accountColumn = QStringLiteral("付款来源"),
        .prefix = QStringLiteral("OU"),
        .itemListKind = 3,
        .itemSettingsPage = 2,
        .auditSide = CashSide::Credit,
        .listCaption = QStringLiteral("其它费用支出管理"),
        .entryCaption = QStringLiteral("新增其它费用支出"),
        .queryCaption = QStringLiteral("其它费用支出查询"),
        .dateLabel = QStringLiteral("付款日期："),
        .amountLabel = QStringLiteral("付款金额："),
        .itemLabel = QStringLiteral("付款项目："),
        .methodLabel = QStringLiteral("付款方式："),
        .accountLabel = QStringLiteral("付款来源："),
        .listTemplate = QStringLiteral("zcfrf\\other_fy_report2.frf"),
        .listReportTitle = QStringLiteral("其它费用支出管理报表"),
        .listExportName = QStringLiteral("其它费用支出"),
        .queryTemplate = QStringLiteral("zcfrf\\other_fysl_report2.frf"),
        .queryReportTitle = QStringLiteral("其它费用支出查询报表"),
        .queryExportName = QStringLiteral("其它费用支出查询"),
        .logAdd = QStringLiteral("新增其它费用支出记录,单据号为:"),
        .logChange = QStringLiteral("修改其它费用支出记录,单据号为:"),
        .logDelete = QStringLiteral("删除其它费用支出记录,编码为:"),
        .logAudit = QStringLiteral("审核其它费用支出记录,编码为:"),
        .logUnaudit = QStringLiteral("反审核其它费用支出记录,编码为:"),
    };
}

// An item filter puts no condition on the query when it is blank after trimming or equal to the 全部
// entry. Because the test runs on the trimmed text, " 全部 " also counts as all items.
bool isAllItems(const QString& item)
{
    const QString t = item.trimmed();
    return t.isEmpty() || t == allItemsText();
}

// Money is kept to the cent, as every money amount; what is stored is what an audit posts.
constexpr int storedDecimals = 2;

} // namespace

// Both configurations are built once, on the first call, as function-local statics. The reference
// returned, which OtherMoney keeps in m_cfg, therefore stays valid for the rest of the program.
const OtherMoneyConfig& otherMoneyConfig(OtherMoneyKind kind)
{
    static const OtherMoneyConfig income = makeIncome();
    static const OtherMoneyConfig expense = makeExpense();
    return kind == OtherMoneyKind::Income ? income : expense;
}

OtherMoney::OtherMoney(Session& session, OtherMoneyKind kind) : m_s(session), m_cfg(otherMoneyConfig(kind)) {}

// FillFinanceList fills the list chosen by kind. The callers below pass 1 for accounts, 4 for
// subjects, 0 for handlers and the configured itemListKind for items. A database error here is not
// caught and reaches the caller.
QStringList OtherMoney::financeList(int kind)
{
    QStringList list;
    FillFinanceList(m_s.db, kind, list);
    return list;
}

QStringList OtherMoney::items()
{
    return financeList(m_cfg.itemListKind);
}

QStringList OtherMoney::accounts()
{
    return financeList(1);
}

QStringList OtherMoney::subjects()
{
    return financeList(4);
}

QStringList OtherMoney::handlers()
{
    return financeList(0);
}

Rows OtherMoney::ListRecords(const OtherMoneyFilter& f)
{
    // Each condition is added only when its filter is set. The item term is skipped for the
    // all-items choice. The state term is skipped for AuditFilter::All; otherwise Audited becomes
    // 审核状态=1 and Unaudited becomes 审核状态=0.
    FilterBuilder terms(m_s.db.dialect());
    terms.dateRange(m_cfg.dateColumn, f.from, f.to);
    terms.contains(QStringLiteral("备注"), f.remark);
    if (!isAllItems(f.item))
        terms.contains(m_cfg.itemColumn, f.item);
    if (f.status != AuditFilter::All)
        terms.compare(QStringLiteral("审核状态"), "=", f.status == AuditFilter::Audited ? 1 : 0);
    const QVariantList values = terms.values();
    // Rows sort by date, then code. Codes from MakeMoneyCode sort in the order they were made, so
    // the records of one day appear in creation order.
    const QString sql =
        QStringLiteral("select 编码,金额,") + m_cfg.dateColumn + QStringLiteral(",相关单据,") +
        m_cfg.itemColumn + QLatin1Char(',') + m_cfg.accountColumn + QLatin1Char(',') + m_cfg.methodColumn +
        QStringLiteral(",审核状态,经手人,付款客户,操作员,备注 from ") + m_cfg.table + terms.where() +
        QStringLiteral(" order by ") + m_cfg.dateColumn + QStringLiteral(",编码");
    // Any exception, not only a database error, is shown through the prompter, and the window then
    // gets an empty list.
    try {
        return m_s.db.query(sql, values);
    } catch (...) {
        ShowFailure(m_s.prompter);
        return {};
    }
}

std::optional<OtherMoneyRecord> OtherMoney::Load(const QString& code)
{
    // Columns are read by position below, so this select list and the value(n) indices must change
    // together. Errors are not caught here: BeginChange, DeleteRecord and refuseStale rely on
    // their own catch blocks.
    const Rows rows = m_s.db.query(
        QStringLiteral("select 编码,") + m_cfg.dateColumn + QStringLiteral(",金额,") + m_cfg.itemColumn +
            QLatin1Char(',') + m_cfg.methodColumn + QLatin1Char(',') + m_cfg.accountColumn +
            QStringLiteral(",经手人,相关单据,备注,付款客户,审核状态,操作员 from ") + m_cfg.table +
            QStringLiteral(" where 编码=?"),
        {code});
    if (rows.isEmpty())
        return std::nullopt;
    const Row& r = rows.first();
    OtherMoneyRecord rec;
    rec.code = r.value(0).toString();
    // An unparsable or NULL date yields an invalid QDate. SaveRecord replaces an invalid date with
    // today.
    rec.date = QDate::fromString(r.value(1).toString().left(10), dateForm);
    // The amount is kept as text, because the dialog edits it as typed. setAuditState turns it
    // back into a Decimal with Decimal::fromText before posting.
    rec.amount = Decimal::fromVariant(r.value(2)).toString();
    rec.item = r.value(3).toString();
    rec.method = r.value(4).toString();
    rec.account = r.value(5).toString();
    rec.handler = r.value(6).toString();
    rec.related = r.value(7).toString();
    rec.remark = r.value(8).toString();
    rec.party = r.value(9).toString();
    // Only the value 1 counts as audited; any other stored value reads as unaudited.
    rec.audited = r.value(10).toInt() == 1;
    rec.operatorName = r.value(11).toString();
    return rec;
}

// This check only decides whether the dialog opens, and it locks nothing. SaveRecord checks the
// unaudited state again through the 审核状态=0 condition of its update, in case the record was audited
// in between.
std::optional<OtherMoneyRecord> OtherMoney::BeginChange(const QString& code)
{
    std::optional<OtherMoneyRecord> rec;
    try {
        rec = Load(code);
    } catch (...) {
        ShowFailure(m_s.prompter);
        return std::nullopt;
    }
    if (!rec) {
        m_s.prompter.message(QStringLiteral("该记录已被删除,请刷新后再试!"));
        return std::nullopt;
    }
    if (rec->audited) {
        m_s.prompter.message(QStringLiteral("审核记录，不能修改!"));
        return std::nullopt;
    }
    return rec;
}

// Empty when the typed amount is a positive number the amount column can hold; it comes back
// rounded to the column's decimals.
QString OtherMoney::amountProblem(const QString& typed, Decimal& amount) const
{
    const QString refused = QStringLiteral("请输入金额,且金额不能小于或等于零!");
    const QString t = typed.trimmed();
    // Text must pass IsValidNumber and then also parse as a Decimal. Both failures give the same
    // refusal text that an empty box gives.
    if (t.isEmpty() || !IsValidNumber(t))
        return refused;
    const std::optional<Decimal> d = Decimal::parse(t);
    if (!d)
        return refused;
    // The amount is rounded before the positivity test. A typed 0.001 therefore becomes 0.00 and
    // is refused, although the text itself was positive. The stored amount is the rounded one, and
    // that is the amount an audit later posts.
    amount = d->round(storedDecimals);
    if (amount <= Decimal())
        return refused;
    return {};
}

void OtherMoney::refuseStale(const QString& code, const QString& whenAudited)
{
    // Load runs inside the caller's transaction. A row that is still there means the conditional
    // write failed because 审核状态 was no longer 0, so whenAudited is shown. A row that is gone gets
    // the deleted-elsewhere text. The throw leaves the transaction uncommitted and reaches the
    // caller's catch.
    throw MoneyRefusal(Load(code) ? whenAudited : QStringLiteral("该记录已被删除,请刷新后再试!"));
}

void OtherMoney::log(const QString& text, const QString& code)
{
    // Each log line is the configured text followed directly by the record code.
    WriteOperationLog(m_s.db, m_s.login.ComputerName, m_s.login.OperatorName, m_s.login.JobNo, importantLog,
                      text + code);
}

std::optional<QString> OtherMoney::SaveRecord(const OtherMoneyRecord& r)
{
    const QString item = r.item.trimmed();
    const QString account = r.account.trimmed();
    const QString handler = r.handler.trimmed();
    const QString method = r.method.trimmed();
    // Item, account, handler and method are required once trimmed. Remark, related document and
    // party may be empty.
    if (item.isEmpty() || account.isEmpty() || handler.isEmpty() || method.isEmpty()) {
        m_s.prompter.message(QStringLiteral("请确保：带红色*号的资料不为空!"));
        return std::nullopt;
    }
    Decimal amount;
    if (const QString problem = amountProblem(r.amount, amount); !problem.isEmpty()) {
        m_s.prompter.message(problem);
        return std::nullopt;
    }
    // An invalid date, including an unset one, is saved as today.
    const QString date = (r.date.isValid() ? r.date : QDate::currentDate()).toString(dateForm);
    // A code of only spaces also counts as a new record, because the test runs on the trimmed
    // code.
    const bool isNew = r.code.trimmed().isEmpty();
    QString code = r.code.trimmed();
    try {
        TransactionGuard tx(m_s.db);
        // The lock is taken before MakeMoneyCode, so a code found free cannot be taken by another
        // workstation before this insert commits. MakeMoneyCode takes the lock again, which is
        // harmless.
        LockMoney(m_s.db);
        if (isNew) {
            // Only this table's 编码 column is probed. The code is recorded as issued, so it is
            // never handed out again, even after the record is deleted.
            code = MakeMoneyCode(m_s.db, m_cfg.prefix, {m_cfg.table + QStringLiteral(".编码")});
            // The log line is written before the insert and in the same transaction, so it commits
            // only together with the insert. Each new record starts unaudited (审核状态 0) and records
            // the logged-in operator.
            log(m_cfg.logAdd, code);
            m_s.db.exec(QStringLiteral("insert into ") + m_cfg.table + QStringLiteral("(编码,") +
                            m_cfg.dateColumn + QLatin1Char(',') + m_cfg.itemColumn +
                            QStringLiteral(",金额,") + m_cfg.methodColumn + QLatin1Char(',') +
                            m_cfg.accountColumn +
                            QStringLiteral(",经手人,审核状态,备注,相关单据,操作员,付款客户) "
                                           "values(?,?,?,?,?,?,?,0,?,?,?,?)"),
                        {code, date, item, amount.toVariant(), method, account, handler, r.remark.trimmed(),
                         r.related.trimmed(), m_s.login.OperatorName, r.party.trimmed()});
        } else {
            // Only while it is unaudited: an audit at another workstation meanwhile wins.
            const int changed = m_s.db.exec(
                QStringLiteral("update ") + m_cfg.table + QStringLiteral(" set ") + m_cfg.dateColumn +
                    QStringLiteral("=?,金额=?,") + m_cfg.itemColumn + QStringLiteral("=?,") +
                    m_cfg.methodColumn + QStringLiteral("=?,") + m_cfg.accountColumn +
                    QStringLiteral("=?,经手人=?,备注=?,相关单据=?,付款客户=? where 编码=? and 审核状态=0"),
                {date, amount.toVariant(), item, method, account, handler, r.remark.trimmed(),
                 r.related.trimmed(), r.party.trimmed(), code});
            // changed is 0 when another workstation audited or deleted the record after it was
            // loaded. refuseStale chooses which of the two to report.
            if (changed != 1)
                refuseStale(code, QStringLiteral("审核记录，不能修改!"));
            log(m_cfg.logChange, code);
        }
        tx.commit();
    } catch (...) {
        ShowFailure(m_s.prompter);
        return std::nullopt;
    }
    // Success is announced only after commit. A refused or failed save has already returned
    // nullopt with its reason shown.
    m_s.prompter.message(isNew ? QStringLiteral("增加成功!") : QStringLiteral("修改成功!"));
    return code;
}

bool OtherMoney::DeleteRecord(const QString& code)
{
    try {
        // This pre-check refuses a deleted or audited record without asking the question. The
        // delete below repeats the rule through 审核状态=0, because the record may change while the
        // question is open.
        const std::optional<OtherMoneyRecord> rec = Load(code);
        if (!rec) {
            m_s.prompter.message(QStringLiteral("该记录已被删除,请刷新后再试!"));
            return false;
        }
        if (rec->audited) {
            m_s.prompter.message(QStringLiteral("审核单据，不能删除!"));
            return false;
        }
    } catch (...) {
        ShowFailure(m_s.prompter);
        return false;
    }
    if (!m_s.prompter.ask(QStringLiteral("确实要删除当前选择的记录吗"), QStringLiteral("记录删除")))
        return false;
    try {
        TransactionGuard tx(m_s.db);
        LockMoney(m_s.db);
        // Audited at another workstation since the question: it stays; deleted there: said so.
        if (m_s.db.exec(QStringLiteral("delete from ") + m_cfg.table +
                            QStringLiteral(" where 编码=? and 审核状态=0"),
                        {code}) != 1)
            refuseStale(code, QStringLiteral("审核单据，不能删除!"));
        log(m_cfg.logDelete, code);
        tx.commit();
    } catch (...) {
        ShowFailure(m_s.prompter);
        return false;
    }
    m_s.prompter.message(QStringLiteral("删除成功!"));
    return true;
}

bool OtherMoney::AuditRecord(const QString& code)
{
    return setAuditState(code, true);
}

bool OtherMoney::UnauditRecord(const QString& code)
{
    return setAuditState(code, false);
}

// The state turns by a conditional update that must change exactly one row, so a record
// audited from a stale list at two workstations posts once; then the stored record is posted.
bool OtherMoney::setAuditState(const QString& code, bool audit)
{
    // The right is checked before any transaction is opened: 审核单据 to audit, 反审单据 to un-audit.
    if (!CheckRight(m_s, audit ? QStringLiteral("审核单据") : QStringLiteral("反审单据"),
                    MessageKind::Information))
        return false;
    try {
        TransactionGuard tx(m_s.db);
        LockMoney(m_s.db);
        // The expected current state is the opposite of the target. Auditing an audited record, or
        // un-auditing an unaudited one, therefore changes no row and is refused; a record audited
        // from two stale lists at once posts only one time.
        const int changed = m_s.db.exec(QStringLiteral("update ") + m_cfg.table +
                                            QStringLiteral(" set 审核状态=? "
                                                           "where 编码=? and 审核状态=?"),
                                        {audit ? 1 : 0, code, audit ? 0 : 1});
        if (changed != 1)
            throw MoneyRefusal(audit ? QStringLiteral("该记录已经审核或已被删除,请刷新后再试!")
                                     : QStringLiteral("该记录没有审核或已被删除,请刷新后再试!"));
        // The record is read after the flag turned and inside the same transaction, so the posted
        // amount, account and date are the stored ones, not those of the list row.
        const std::optional<OtherMoneyRecord> rec = Load(code);
        CashMovement m;
        m.document = code;
        m.date = rec->date.toString(dateForm);
        // The reversal row's business type is the item with 反冲现金流 appended, which marks it apart
        // from the audit row in the ledger.
        m.kind = audit ? rec->item : rec->item + QStringLiteral("反冲现金流");
        // The reversal books the other column, so that the ledger's sums agree with the balance.
        m.side = audit ? m_cfg.auditSide : opposite(m_cfg.auditSide);
        // The stored amount was rounded to cents when saved, so the ledger moves those exact
        // cents. For example, auditing a 100.00 income to account A books debit 100.00 and raises
        // A by 100.00; the un-audit books credit 100.00 and lowers it back. If the account is
        // gone, Post throws MoneyRefusal and the flag change is never committed.
        m.amount = Decimal::fromText(rec->amount);
        m.voucher = rec->related;
        m.account = rec->account;
        CashLedger(m_s.db).Post(m);
        log(audit ? m_cfg.logAudit : m_cfg.logUnaudit, code);
        tx.commit();
    } catch (...) {
        ShowFailure(m_s.prompter);
        return false;
    }
    return true;
}

bool OtherMoney::MayEditLists()
{
    // One right, 银行账户信息增加, opens all four list pages: items, subjects, accounts and handlers.
    return CheckRight(m_s, QStringLiteral("银行账户信息增加"), MessageKind::Information);
}

Rows OtherMoney::QueryDetail(const QDate& from, const QDate& to, const QString& item)
{
    // Only audited records are selected. The two dates are always bound first, in that order,
    // ahead of any item term.
    QString sql = QStringLiteral("select 编码,经手人,") + m_cfg.dateColumn + QLatin1Char(',') +
                  m_cfg.itemColumn + QStringLiteral(",金额,") + m_cfg.methodColumn + QLatin1Char(',') +
                  m_cfg.accountColumn + QStringLiteral(",相关单据,备注,操作员 from ") + m_cfg.table +
                  QStringLiteral(" where 审核状态=1 and ") + m_cfg.dateColumn + QStringLiteral(">=? and ") +
                  m_cfg.dateColumn + QStringLiteral("<=?");
    FilterBuilder terms(m_s.db.dialect());
    if (!isAllItems(item))
        terms.contains(m_cfg.itemColumn, item);
    // andTerms appends the item condition after the fixed date conditions, and values() is
    // appended after the two dates, so the parameters line up with the placeholders.
    sql += terms.andTerms();
    QVariantList values{from.toString(dateForm), to.toString(dateForm)};
    values << terms.values();
    sql += QStringLiteral(" order by ") + m_cfg.dateColumn + QStringLiteral(",编码");
    try {
        return m_s.db.query(sql, values);
    } catch (...) {
        ShowFailure(m_s.prompter);
        return {};
    }
}

Rows OtherMoney::QuerySummary()
{
    try {
        // Totals cover audited records only, across all dates, and sum 金额 per item in the
        // database's own arithmetic. A database error shows and yields no rows.
        return m_s.db.query(QStringLiteral("select ") + m_cfg.itemColumn +
                            QStringLiteral(",sum(金额) as 金额 from ") + m_cfg.table +
                            QStringLiteral(" where 审核状态=1 group by ") + m_cfg.itemColumn +
                            QStringLiteral(" order by ") + m_cfg.itemColumn);
    } catch (...) {
        ShowFailure(m_s.prompter);
        return {};
    }
}

} // namespace mzt
