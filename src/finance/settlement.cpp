/*
 * Settles receivables (销售应收款表 with 销售收款表) and payables (采购应付款表 with 采购付款表) with one logic driven
 * by a SettlementConfig, which names each side's tables, columns, prefixes, ledger side and texts.
 * A debt row is keyed by 处理单据 plus its debt code and carries amount, rounding, paid and owed; a
 * negative owed makes the row a credit of the party. The desk pays one row through OpenCashier and
 * then TakePayment: it nets the party's credits against that row, writes a payment, and records
 * every row change in 往来核销 so that DeletePayment or DeleteDebt can take the change back exactly.
 * Money reaches the cash ledger only when AuditPayment posts a payment, and it is booked back when
 * an audited payment is deleted. Every write runs in a transaction that takes LockMoney first and
 * re-reads its rows with row locks.
 */
#include "settlement.h"

#include "filters.h"

#include "prompter.h"
#include "rights.h"
#include "session.h"

#include <stdexcept>

namespace mzt {

namespace {

// The three 付清状态 values: open, fully covered by unaudited payments and awaiting their audit, and
// settled.
const QString openState = QStringLiteral("未付清");
const QString pendingState = QStringLiteral("正待审核");
const QString settledState = QStringLiteral("已付清");
// The state-filter choice that puts no condition on 付清状态.
const QString allStates = QStringLiteral("全部");
// The 备注 given to the remainder row that a netting inserts.
const QString nettingRemark = QStringLiteral("抵扣负数欠款所生成单据");
const QString importantNature = QStringLiteral("重要");
const QString auditTitle = QStringLiteral("审核单据");
const QString deleteTitle = QStringLiteral("记录删除");
const QString documentColumn = QStringLiteral("处理单据");
const QString auditFlagColumn = QStringLiteral("审核标志");

// Lists are written as comma-separated UTF-8 text. Nothing is trimmed, so no spaces may surround
// the commas.
QStringList columnList(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char(','));
}

// The texts both sides show alike.
SettlementConfig sharedTexts()
{
    SettlementConfig c;
    c.dueBeforeDate = QStringLiteral("发生日期不能大于收款日期!");
    c.noParty = QStringLiteral("客户不能为空!");
    c.amountZero = QStringLiteral("应收款不能为零!");
    c.settledNoChange = QStringLiteral("此单据已经结账,不能再进行修改了!");
    c.auditedAlready = QStringLiteral("此单据已经审核");
    c.askAudit = QStringLiteral("单据审核后将不能修改只能删除,你确定审核此单据吗?");
    return c;
}

// On the receivables side a payment brings money in, so audits book the debit side. The 处理单据 of a
// manually added debt starts with ysk, and AmountEditable relies on that prefix.
SettlementConfig makeReceivables()
{
    SettlementConfig c = sharedTexts();
    c.receivables = true;
    c.debtTable = QStringLiteral("销售应收款表");
    c.payTable = QStringLiteral("销售收款表");
    c.debtParty = QStringLiteral("客户名称");
    c.debtCode = QStringLiteral("应收款编码");
    c.dueDate = QStringLiteral("收款日期");
    c.amount = QStringLiteral("应收款");
    c.paid = QStringLiteral("已收款");
    c.owed = QStringLiteral("欠款");
    c.payParty = QStringLiteral("客户名称");
    c.payCode = QStringLiteral("收款单编码");
    c.payDate = QStringLiteral("收款日期");
    c.payAmount = QStringLiteral("收款金额");
    c.payMethod = QStringLiteral("收款方式");
    c.payAccount = QStringLiteral("收款去向");
    c.payDocument = QStringLiteral("处理单号");
    c.debtPrefix = QStringLiteral("YS");
    c.manualPrefix = QStringLiteral("ysk");
    c.payPrefix = QStringLiteral("SK");
    c.auditSide = CashSide::Debit;
    c.auditKind = QStringLiteral("销售收款出入");
    // A negative payment, such as a credit paid back to a customer after a return, posts under
    // these kinds on the opposite ledger side. Deleting an audited payment uses the two 反冲流 kinds.
    c.auditKindNegative = QStringLiteral("客户退货支出");
    c.deleteKind = QStringLiteral("销售收款收入反冲流");
    c.deleteKindNegative = QStringLiteral("客户退货支出反冲流");
    c.listRight = QStringLiteral("销售应收款管理");
    c.payRight = QStringLiteral("销售收款管理");
    c.logAddDebt = QStringLiteral("新增销售应收款记录,应收款编码为:");
    c.logChangeDebt = QStringLiteral("修改销售应收款记录,应收款编码为:");
    c.logDeleteDebt = QStringLiteral("删除销售应收款记录,应收款编码为:");
    c.logAddPay = QStringLiteral("新增销售收款单记录,收款单编码为:");
    c.logAuditPay = QStringLiteral("审核销售收款记录,收款单编码为:");
    c.logDeletePay = QStringLiteral("删除销售收款记录,收款单编码为:");
    c.roundingTooLarge = QStringLiteral("去零头不能大于等于应收款或等于零!如果你要收款请你在收款窗口操作!");
    c.namedByPayment = QStringLiteral("应收款单据: %1 已经发生了收款操作,请你在销售收款窗口中操作!");
    c.cannotDelete = QStringLiteral("此单据已经结账,或已经有收款业务发生了,不能进行删除!"
                                    "如果一定要删除请先将收款业务数据删除");
    c.askDeleteDebt = QStringLiteral("确实要删除当前选择的应收款记录吗");
    c.noOpenDebts = QStringLiteral("此客户没有欠款!");
    c.choosePartyFirst = QStringLiteral("请先选择客户");
    c.methodEmpty = QStringLiteral("请确保收款方式和收款去向不为空!");
    c.badAmount = QStringLiteral("收款金额不能等于0或小于零或大于尚欠款!");
    c.negativeAmount = QStringLiteral("如果本次收款为负数那么金额应为尚欠款");
    c.askDeletePay = QStringLiteral("确实要删除当前选择的收款记录吗");
    c.changedElsewhere = QStringLiteral("此单据的欠款已在其他地方发生变化,请重新选择后再收款!");
    c.debtListColumns =
        columnList("订单号,处理单据,客户名称,应收款编码,发生日期,收款日期,应收款,去零头,已收款,欠款,录入日期,"
                   "付清状态,备注,发票号");
    c.payListColumns = columnList(
        "客户名称,收款单编码,收款日期,收款金额,发票号,经手人,收款方式,收款去向,审核标志,备注,处理单号");
    c.deskColumns = columnList("发生日期,收款日期,应收款,已收款,去零头,欠款,处理单据,订单号,应收款编码");
    return c;
}

// Payables mirror receivables on the purchasing tables. Audits here book the credit side, and the
// payment table names its debt document in 处理单据 rather than 处理单号.
SettlementConfig makePayables()
{
    SettlementConfig c = sharedTexts();
    c.receivables = false;
    c.debtTable = QStringLiteral("采购应付款表");
    c.payTable = QStringLiteral("采购付款表");
    c.debtParty = QStringLiteral("供应商");
    c.debtCode = QStringLiteral("应付款编码");
    c.dueDate = QStringLiteral("付款日期");
    c.amount = QStringLiteral("应付金额");
    c.paid = QStringLiteral("已付金额");
    c.owed = QStringLiteral("还欠进货款");
    c.payParty = QStringLiteral("供应商");
    c.payCode = QStringLiteral("付款单编码");
    c.payDate = QStringLiteral("付款日期");
    c.payAmount = QStringLiteral("付款金额");
    c.payMethod = QStringLiteral("付款方式");
    c.payAccount = QStringLiteral("付款来源");
    c.payDocument = QStringLiteral("处理单据");
    c.debtPrefix = QStringLiteral("YF");
    c.manualPrefix = QStringLiteral("yfk");
    c.payPrefix = QStringLiteral("FK");
    c.auditSide = CashSide::Credit;
    c.auditKind = QStringLiteral("采购付款支出");
    c.auditKindNegative = QStringLiteral("采购退货款收入");
    c.deleteKind = QStringLiteral("采购付款支出反冲流");
    c.deleteKindNegative = QStringLiteral("采购退货款收入反冲流");
    c.listRight = QStringLiteral("采购应付款管理");
    c.payRight = QStringLiteral("采购付款管理");
    c.logAddDebt = QStringLiteral("新增进货应付款记录,应付款编码为:");
    c.logChangeDebt = QStringLiteral("修改进货应付款记录,应付款编码为:");
    c.logDeleteDebt = QStringLiteral("删除进货应付款记录,应付款编码为:");
    c.logAddPay = QStringLiteral("新增采购付款记录,付款编码为:");
    c.logAuditPay = QStringLiteral("审核采购付款记录,付款单编码为:");
    c.logDeletePay = QStringLiteral("删除采购付款记录,付款单编码为:");
    c.roundingTooLarge = QStringLiteral("去零头不能大于等于应付款或等于零!如果你要付款请你在付款窗口操作!");
    c.namedByPayment = QStringLiteral("应付款单据: %1 已经发生了付款操作,请你在采购付款窗口中操作!");
    c.cannotDelete = QStringLiteral("此单据已经结账,或已经有付款业务发生了,不能进行删除!"
                                    "如果一定要删除请先将付款业务数据删除");
    c.askDeleteDebt = QStringLiteral("确实要删除当前选择的应付款记录吗");
    c.noOpenDebts = QStringLiteral("对不起,目前还没有欠此客户货款!");
    c.choosePartyFirst = QStringLiteral("请先选择供应商");
    c.methodEmpty = QStringLiteral("请确保付款方式和付款来源不为空!");
    c.badAmount = QStringLiteral("付款金额不能等于0或小于零或大于尚欠款!");
    c.negativeAmount = QStringLiteral("如果本次付款为负数那么金额应为尚欠款");
    c.askDeletePay = QStringLiteral("确实要删除当前选择的付款记录吗");
    c.changedElsewhere = QStringLiteral("此单据的欠款已在其他地方发生变化,请重新选择后再付款!");
    c.debtListColumns =
        columnList("订单号,供应商,应付款编码,发生日期,付款日期,应付金额,去零头,已付金额,还欠进货款,处理单据,"
                   "录入日期,付清状态,备注,发票号");
    c.payListColumns = columnList(
        "供应商,付款单编码,付款日期,付款金额,发票号,经手人,付款方式,付款来源,审核标志,备注,处理单据");
    c.deskColumns =
        columnList("发生日期,付款日期,应付金额,已付金额,去零头,还欠进货款,处理单据,订单号,应付款编码");
    return c;
}

// An invalid date, such as an unset one, is written as today's date.
QString day(const QDate& d)
{
    return (d.isValid() ? d : QDate::currentDate()).toString(QStringLiteral("yyyy-MM-dd"));
}

// Money compares and is kept to the cent.
Decimal money(const QVariant& v)
{
    // Rounding on every read makes comparisons such as owed.isZero() ignore digits beyond the
    // cent. For example, a stored owed of 0.004 counts as zero.
    return Decimal::fromVariant(v).round(2);
}

// An amount box: empty counts 0; nullopt when the text is no number.
std::optional<Decimal> moneyText(const QString& text)
{
    // An empty box counts as 0, so a blank rounding box means no rounding. Text that does not
    // parse gives nullopt, and each caller turns that into its own refusal.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Decimal();
    const auto d = Decimal::parse(t);
    if (!d)
        return std::nullopt;
    return d->round(2);
}

QString joinColumns(const QStringList& columns)
{
    QStringList quoted;
    // Every name in the list passes through quoteIdentifier before it is spliced into SQL.
    for (const QString& c : columns)
        quoted << quoteIdentifier(c);
    return quoted.join(QLatin1Char(','));
}

// " order by" a column of the list with its direction; anything else gives the default.
QString orderBy(const QStringList& columns, const QString& sort, const QString& fallback)
{
    // sort is either "column" or "column direction". The column must be one of the list's own
    // columns and the direction asc or desc in any case; anything else orders by the fallback
    // column ascending. For example, "应收款 DESC" gives order by 应收款 desc, while "应收款 down" falls
    // back to the default.
    const QStringList parts = sort.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString column = fallback;
    QString direction = QStringLiteral("asc");
    if (!parts.isEmpty() && parts.size() <= 2 && columns.contains(parts.first())) {
        const QString dir = parts.size() == 2 ? parts.at(1).toLower() : QStringLiteral("asc");
        if (dir == QLatin1String("asc") || dir == QLatin1String("desc")) {
            column = parts.first();
            direction = dir;
        }
    }
    return QStringLiteral(" order by ") + quoteIdentifier(column) + QLatin1Char(' ') + direction;
}

// One stored debt row, as the desk and the editor use it.
struct DebtRecord
{
    DebtKey key;
    QString party;
    QString date;
    Decimal amount;
    Decimal rounding;
    Decimal paid;
    Decimal owed;
    Decimal owedStored; // owed as stored, not rounded: what taking the row whole moves
    QString state;
};

DebtRecord debtRecord(const SettlementConfig& c, const Row& r)
{
    DebtRecord d;
    // Values are read by column name, so any select that includes recordColumns can feed this
    // function. Every money field is rounded to the cent except owedStored.
    d.key = {r.value(documentColumn).toString(), r.value(c.debtCode).toString()};
    d.party = r.value(c.debtParty).toString();
    d.date = r.value(QStringLiteral("发生日期")).toString();
    d.amount = money(r.value(c.amount));
    d.rounding = money(r.value(QStringLiteral("去零头")));
    d.paid = money(r.value(c.paid));
    d.owed = money(r.value(c.owed));
    // owedStored is kept unrounded because settling a row whole moves its paid and owed by exactly
    // the stored value. That same value is recorded in 往来核销, so taking the change back restores
    // the row to the last digit.
    d.owedStored = Decimal::fromVariant(r.value(c.owed));
    // The state is trimmed so that it compares equal to the constants above.
    d.state = r.value(QStringLiteral("付清状态")).toString().trimmed();
    return d;
}

QString recordColumns(const SettlementConfig& c)
{
    return joinColumns({documentColumn, c.debtCode, c.debtParty, QStringLiteral("发生日期"), c.amount,
                        QStringLiteral("去零头"), c.paid, c.owed, QStringLiteral("付清状态")});
}

// The stored row of a key, locked until the end of the transaction when lock is set.
std::optional<DebtRecord> readDebt(Database& db, const SettlementConfig& c, const DebtKey& key, bool lock)
{
    // The dialect's row-lock suffix is appended only when lock is set. The lock then holds until
    // the surrounding transaction ends.
    const Rows rows = db.query(QStringLiteral("select ") + recordColumns(c) + QStringLiteral(" from ") +
                                   quoteIdentifier(c.debtTable) + QStringLiteral(" where 处理单据=? and ") +
                                   quoteIdentifier(c.debtCode) + QStringLiteral("=?") +
                                   (lock ? db.dialect().forUpdate() : QString()),
                               {key.document, key.code});
    if (rows.isEmpty())
        return std::nullopt;
    return debtRecord(c, rows.first());
}

// The party's open rows, locked until the end of the transaction when lock is set.
QList<DebtRecord> openRecords(Database& db, const SettlementConfig& c, const QString& party, bool lock)
{
    // Rows come in 处理单据 and code order, so every caller that locks a party's open rows locks them
    // in the same order.
    const Rows rows =
        db.query(QStringLiteral("select ") + recordColumns(c) + QStringLiteral(" from ") +
                     quoteIdentifier(c.debtTable) + QStringLiteral(" where 付清状态=? and ") +
                     quoteIdentifier(c.debtParty) + QStringLiteral("=? order by 处理单据,") +
                     quoteIdentifier(c.debtCode) + (lock ? db.dialect().forUpdate() : QString()),
                 {openState, party});
    QList<DebtRecord> out;
    out.reserve(rows.size());
    for (const Row& r : rows)
        out << debtRecord(c, r);
    return out;
}

bool paymentNames(Database& db, const SettlementConfig& c, const QString& document)
{
    // True when any payment, audited or not, names the document. Such a debt can no longer be
    // edited or deleted, only handled from the payment side.
    return db.exists(QStringLiteral("select 1 from ") + quoteIdentifier(c.payTable) +
                         QStringLiteral(" where ") + quoteIdentifier(c.payDocument) + QStringLiteral("=?"),
                     {document});
}

// The desk's figures of row p among the party's open rows: D is a debt left among them, C the
// sum of their credits; the credits count against p only when p is a debt and D holds.
CashierFigures figuresOf(const DebtRecord& p, const QList<DebtRecord>& open)
{
    CashierFigures f;
    f.key = p.key;
    f.amount = p.amount;
    f.paid = p.paid;
    f.rounding = p.rounding;
    f.date = p.date;
    f.rowOwed = p.owed;
    // For example, a party has open rows owing 300, −50 and −20. For the 300 row, credit is −70,
    // partyHasDebt is true, deduction is −70 and owedNow is 230. For the −50 row the credits do
    // not count, so owedNow stays −50. If the credits exceeded the debt, say −400 against 300,
    // owedNow would be −100, and TakePayment would net.
    for (const DebtRecord& r : open) {
        if (r.owed < Decimal())
            f.credit += r.owed;
        else if (r.owed > Decimal())
            f.partyHasDebt = true;
    }
    const bool creditsCount = f.partyHasDebt && p.owed > Decimal();
    f.deduction = creditsCount ? f.credit : Decimal();
    f.owedNow = p.owed + f.deduction;
    return f;
}

void writeLog(Session& s, const QString& content)
{
    WriteOperationLog(s.db, s.login.ComputerName, s.login.OperatorName, s.login.JobNo, importantNature,
                      content);
}

// The money of a payment: at its audit, or booked back at its deletion.
void postPayment(Database& db, const SettlementConfig& c, const Row& pay, bool reversal)
{
    // A zero payment, such as a debt settled by credits alone, moves no money and writes no ledger
    // row.
    const Decimal a = money(pay.value(c.payAmount));
    if (a.isZero())
        return;
    CashMovement m;
    m.document = pay.value(c.payCode).toString();
    m.date = pay.value(c.payDate).toString();
    m.voucher = pay.value(QStringLiteral("发票号")).toString();
    m.account = pay.value(c.payAccount).toString().trimmed();
    m.amount = a.abs();
    const bool positive = a > Decimal();
    // The audit side applies when the sign and the direction agree. For receivables: auditing 200
    // books debit 200; auditing −50 books credit 50 as auditKindNegative; deleting the audited 200
    // books credit 200; deleting the audited −50 books debit 50. The amount is always the absolute
    // value.
    m.side = positive == !reversal ? c.auditSide : opposite(c.auditSide);
    if (reversal)
        m.kind = positive ? c.deleteKind : c.deleteKindNegative;
    else
        m.kind = positive ? c.auditKind : c.auditKindNegative;
    CashLedger(db).Post(m);
}

Row readPayment(Database& db, const SettlementConfig& c, const QString& code, bool lock)
{
    // The payment list columns include everything postPayment reads: code, date, amount, invoice,
    // account, flag and document. A missing payment gives an empty Row, which callers test with
    // isEmpty.
    const Rows rows =
        db.query(QStringLiteral("select ") + joinColumns(c.payListColumns) + QStringLiteral(" from ") +
                     quoteIdentifier(c.payTable) + QStringLiteral(" where ") + quoteIdentifier(c.payCode) +
                     QStringLiteral("=?") + (lock ? db.dialect().forUpdate() : QString()),
                 {code});
    return rows.isEmpty() ? Row() : rows.first();
}

// What a desk action changed on one debt row, kept in 往来核销 so that it can be taken back.
struct DebtChange
{
    DebtKey key;
    Decimal paid; // added to 已收款 / 已付金额
    Decimal owed; // added to 欠款 / 还欠进货款
    // The 付清状态 the row had before the action, which takeBackChanges restores.
    QString stateBefore;
};

// Records the changes of the action `action` (a payment code, or a netting's remainder 处理单据).
void recordChanges(Database& db, const SettlementConfig& c, const QString& action, const QList<DebtChange>& changes)
{
    // One 往来核销 row is written per changed debt row. Keying by the debt table name as well as the
    // action keeps the receivable and payable records apart.
    for (const DebtChange& ch : changes)
        db.exec(QStringLiteral("insert into 往来核销(往来表,动作单据,处理单据,债务编码,已付增加,欠款增加,原付清状态) "
                               "values(?,?,?,?,?,?,?)"),
                {c.debtTable, action, ch.key.document, ch.key.code, ch.paid.toVariant(), ch.owed.toVariant(),
                 ch.stateBefore});
}

// Takes back what the action recorded: each row by (处理单据, code) and the party, by the
// opposite of its changes, back to its state before; every update must change exactly one row,
// else the changed-elsewhere refusal. Returns the number of rows taken back (0: nothing was
// recorded, as for a payment made before the record was kept).
int takeBackChanges(Database& db, const SettlementConfig& c, const QString& action, const QString& party)
{
    const Rows changes = db.query(QStringLiteral("select 处理单据,债务编码,已付增加,欠款增加,原付清状态 from 往来核销 "
                                                 "where 往来表=? and 动作单据=? order by 处理单据,债务编码"),
                                  {c.debtTable, action});
    if (changes.isEmpty())
        return 0;
    // Each RoundedAdd takes one bound value for its column, so the parameters run as paid change,
    // owed change, state, document, code and party. coalesce(party,'') lets a row with a NULL name
    // match the empty string that callers pass for a nameless party.
    const QString sql = QStringLiteral("update ") + quoteIdentifier(c.debtTable) + QStringLiteral(" set ") +
                        RoundedAdd(quoteIdentifier(c.paid), 4) + QLatin1Char(',') +
                        RoundedAdd(quoteIdentifier(c.owed), 4) +
                        QStringLiteral(",付清状态=? where 处理单据=? and ") + quoteIdentifier(c.debtCode) +
                        QStringLiteral("=? and coalesce(") + quoteIdentifier(c.debtParty) + QStringLiteral(",'')=?");
    for (const Row& r : changes) {
        const Decimal paid = Decimal::fromVariant(r.value(2));
        const Decimal owed = Decimal::fromVariant(r.value(3));
        // The recorded changes are negated. For example, a payment recorded as paid +100 and owed
        // −100 takes back paid −100 and owed +100, and the row returns to its earlier state. Any
        // row not found, or found under another party, refuses the whole action.
        if (db.exec(sql, {(-paid).toVariant(), (-owed).toVariant(), r.value(4), r.value(0), r.value(1), party}) != 1)
            throw ActionRefusal(c.changedElsewhere);
    }
    // The records go only after every row was restored. A refusal midway leaves them in place,
    // inside a transaction that is never committed.
    db.exec(QStringLiteral("delete from 往来核销 where 往来表=? and 动作单据=?"), {c.debtTable, action});
    return int(changes.size());
}

// This text is also shown when a debt row, not only a payment, is no longer found.
const QString paymentGone = QStringLiteral("此单据已经被删除!");

} // namespace

const SettlementConfig& ReceivablesConfig()
{
    // Each configuration is built once, on the first call, and the returned reference stays valid
    // for the rest of the program.
    static const SettlementConfig c = makeReceivables();
    return c;
}

const SettlementConfig& PayablesConfig()
{
    static const SettlementConfig c = makePayables();
    return c;
}

Settlement::Settlement(Session& session, const SettlementConfig& config) : m_s(session), m_c(config) {}

// ---- debt list ----

QString Settlement::DebtListSql(const DebtFilter& f, QVariantList& values) const
{
    // A party's name is looked up on its index first: a list of one party among hundreds of
    // thousands of rows reads its own rows only.
    FilterBuilder t(m_s.db.dialect());
    t.dateRange(QStringLiteral("发生日期"), f.from, f.to);
    t.contains(QStringLiteral("订单号"), f.order);
    t.contains(quoteIdentifier(documentColumn), f.document);
    t.containsIn(quoteIdentifier(m_c.debtTable), quoteIdentifier(m_c.debtParty), f.party);
    t.equalsChoice(QStringLiteral("付清状态"), f.state, allStates);
    values = t.values();
    // The caller's sort is accepted only for a column of debtListColumns; otherwise the list
    // orders by 处理单据.
    return QStringLiteral("select ") + joinColumns(m_c.debtListColumns) + QStringLiteral(" from ") +
           quoteIdentifier(m_c.debtTable) + t.where() + orderBy(m_c.debtListColumns, f.sort, documentColumn);
}

Rows Settlement::ListDebts(const DebtFilter& f)
{
    // Only DbError is caught and shown here; any other exception reaches the caller.
    try {
        QVariantList values;
        const QString sql = DebtListSql(f, values);
        return m_s.db.query(sql, values);
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
        return {};
    }
}

// ---- debt editor ----

Decimal Settlement::OwedOf(const QString& amount, const QString& rounding, const Decimal& storedAmount,
                           const Decimal& storedRounding, const Decimal& storedOwed)
{
    // Previews the owed figure with the same rule SaveDebt applies: the stored owed moves by the
    // change of the amount, less the change of the rounding. For example, stored amount 1000,
    // rounding 0 and owed 400, typed as amount 1200 and rounding 50, give 400 + 200 − 50 = 550. A
    // box that does not parse counts as 0.
    return storedOwed + (moneyText(amount).value_or(Decimal()) - storedAmount) -
           (moneyText(rounding).value_or(Decimal()) - storedRounding);
}

bool Settlement::CanChangeDebt(const DebtKey& key)
{
    try {
        const auto d = readDebt(m_s.db, m_c, key, false);
        if (!d) {
            m_s.prompter.warn(paymentGone);
            return false;
        }
        // Only an owed of exactly zero (to the cent) refuses. A credit row with a negative owed
        // may still be opened for change.
        if (d->owed.isZero()) {
            m_s.prompter.warn(m_c.settledNoChange);
            return false;
        }
        return true;
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
        return false;
    }
}

bool Settlement::AmountEditable(const DebtKey& key) const
{
    // Only manually added debts, whose document starts with ysk or yfk, own their amount; rows
    // made from bills keep the amount their bill gave them.
    return key.document.startsWith(m_c.manualPrefix);
}

std::optional<Row> Settlement::DebtRow(const DebtKey& key)
{
    try {
        const Rows rows = m_s.db.query(QStringLiteral("select ") + joinColumns(m_c.debtListColumns) +
                                           QStringLiteral(" from ") + quoteIdentifier(m_c.debtTable) +
                                           QStringLiteral(" where 处理单据=? and ") +
                                           quoteIdentifier(m_c.debtCode) + QStringLiteral("=?"),
                                       {key.document, key.code});
        if (rows.isEmpty())
            return std::nullopt;
        return rows.first();
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
        return std::nullopt;
    }
}

bool Settlement::SaveDebt(const DebtInput& in)
{
    Session& s = m_s;
    // An empty key adds a manual debt; any other key changes that stored row.
    const bool adding = in.key.isEmpty();
    const QString party = in.party.trimmed();
    const auto roundingIn = moneyText(in.rounding);
    const auto amountIn = moneyText(in.amount);
    QString done;
    try {
        TransactionGuard tx(s.db);
        LockMoney(s.db);
        std::optional<DebtRecord> stored;
        if (!adding) {
            // The row is read again under lock inside the transaction, and the change is worked
            // from these stored figures, not from the ones the dialog showed.
            stored = readDebt(s.db, m_c, in.key, true);
            if (!stored)
                throw ActionRefusal(paymentGone);
            if (stored->owed.isZero())
                throw ActionRefusal(m_c.settledNoChange);
        }
        // A row of a bill keeps the amount its bill gave it.
        const bool ownAmount = adding || AmountEditable(in.key);
        const Decimal amount = ownAmount ? amountIn.value_or(Decimal()) : stored->amount;
        const Decimal rounding = roundingIn.value_or(Decimal());
        const Decimal paid = stored ? stored->paid : Decimal();
        // The rounding must parse, must not be negative and must stay below the amount. Amount 100
        // with rounding 100 is refused; with rounding 99.99 it passes. For a bill's row the amount
        // is the stored one.
        if (!roundingIn || rounding < Decimal() || amount <= rounding)
            throw ActionRefusal(m_c.roundingTooLarge);
        // Once any payment names the document, the debt is changed only through the payment
        // window.
        if (stored && paymentNames(s.db, m_c, in.key.document))
            throw ActionRefusal(m_c.namedByPayment.arg(in.key.code));
        if (in.due < in.date)
            throw ActionRefusal(m_c.dueBeforeDate);
        if (party.isEmpty())
            throw ActionRefusal(m_c.noParty);
        // For a manual amount the text must parse; for every row the amount must be positive.
        if ((ownAmount && !amountIn) || amount <= Decimal())
            throw ActionRefusal(m_c.amountZero);

        // Used only for a new row, where paid is 0, so owed is the amount less the rounding.
        const Decimal owed = amount - rounding - paid;
        // A change moves what is owed by the change of the amount less that of the rounding,
        // never by figures worked out again: what the row owes beyond them (credits netted
        // with it) stays.
        const Decimal owedChange = stored ? (amount - stored->amount) - (rounding - stored->rounding) : Decimal();
        const QString today = day(QDate::currentDate());
        const QString table = quoteIdentifier(m_c.debtTable);
        if (adding) {
            // A manual debt gets two fresh codes: its debt code (YS or YF) and its own 处理单据 (ysk
            // or yfk), each probed only against its own column.
            const QString code =
                MakeMoneyCode(s.db, m_c.debtPrefix, {m_c.debtTable + QLatin1Char('.') + m_c.debtCode});
            const QString document =
                MakeMoneyCode(s.db, m_c.manualPrefix, {m_c.debtTable + QLatin1Char('.') + documentColumn});
            writeLog(s, m_c.logAddDebt + code);
            s.db.exec(QStringLiteral("insert into ") + table + QStringLiteral("(处理单据,") +
                          joinColumns({m_c.debtParty, m_c.debtCode, QStringLiteral("发生日期"), m_c.dueDate,
                                       m_c.amount, QStringLiteral("去零头"), m_c.paid, m_c.owed}) +
                          QStringLiteral(",录入日期,付清状态,备注,订单号) values(?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                      {document, party, code, day(in.date), day(in.due), amount.toVariant(),
                       rounding.toVariant(), Decimal().toVariant(), owed.toVariant(), today, openState,
                       in.remark, in.order.trimmed()});
            done = QStringLiteral("保存成功！");
        } else {
            // Saved as it was shown: nothing is written.
            const Rows now = s.db.query(QStringLiteral("select ") + quoteIdentifier(m_c.dueDate) +
                                            QStringLiteral(",备注 from ") + table +
                                            QStringLiteral(" where 处理单据=? and ") +
                                            quoteIdentifier(m_c.debtCode) + QStringLiteral("=?"),
                                        {in.key.document, in.key.code});
            // The remark is compared exactly as typed, and the dates only by their first 10
            // characters. Party, amount and rounding are compared with the locked row.
            const bool unchanged =
                !now.isEmpty() && party == stored->party && day(in.date) == stored->date.left(10) &&
                day(in.due) == now.first().value(0).toString().left(10) &&
                in.remark == now.first().value(1).toString() && amount == stored->amount &&
                rounding == stored->rounding;
            if (!unchanged) {
                writeLog(s, m_c.logChangeDebt + in.key.code);
                // Paid is not written. Owed moves by owedChange through RoundedAdd, and 录入日期
                // becomes today.
                const int n = s.db.exec(
                    QStringLiteral("update ") + table + QStringLiteral(" set ") + quoteIdentifier(m_c.debtParty) +
                        QStringLiteral("=?,发生日期=?,") + quoteIdentifier(m_c.dueDate) + QStringLiteral("=?,") +
                        quoteIdentifier(m_c.amount) + QStringLiteral("=?,去零头=?,") +
                        RoundedAdd(quoteIdentifier(m_c.owed), 4) +
                        QStringLiteral(",录入日期=?,备注=? where 处理单据=? and ") + quoteIdentifier(m_c.debtCode) +
                        QStringLiteral("=?"),
                    {party, day(in.date), day(in.due), amount.toVariant(), rounding.toVariant(),
                     owedChange.toVariant(), today, in.remark, in.key.document, in.key.code});
                // Another workstation removed or rekeyed the row since it was locked, so the save
                // is refused.
                if (n != 1)
                    throw ActionRefusal(m_c.changedElsewhere);
            }
            done = QStringLiteral("修改成功！");
        }
        tx.commit();
    } catch (...) {
        ShowFailure(s.prompter);
        return false;
    }
    s.prompter.message(done);
    return true;
}

bool Settlement::DeleteDebt(const DebtKey& key)
{
    Session& s = m_s;
    // The row may go only while it is open and no payment names its document; checked again
    // inside the transaction with the row locked.
    auto refusal = [&](bool lock) -> QString {
        const auto d = readDebt(s.db, m_c, key, lock);
        if (!d)
            return paymentGone;
        if (d->owed.isZero() || paymentNames(s.db, m_c, key.document))
            return m_c.cannotDelete;
        return {};
    };
    try {
        // The unlocked check refuses before the question is asked; the same check runs again under
        // lock afterwards.
        const QString why = refusal(false);
        if (!why.isEmpty()) {
            s.prompter.warn(why);
            return false;
        }
    } catch (const DbError& e) {
        s.prompter.error(e.message());
        return false;
    }
    if (!s.prompter.ask(m_c.askDeleteDebt, deleteTitle))
        return false;
    try {
        TransactionGuard tx(s.db);
        LockMoney(s.db);
        const QString why = refusal(true);
        if (!why.isEmpty())
            throw ActionRefusal(why);
        writeLog(s, m_c.logDeleteDebt + key.code);
        // The remainder row of a netting takes the netting back with it: the debt and the
        // credits it settled open again as they were.
        if (const auto d = readDebt(s.db, m_c, key, true))
            takeBackChanges(s.db, m_c, key.document, d->party.isNull() ? QStringLiteral("") : d->party);
        const int n = s.db.exec(QStringLiteral("delete from ") + quoteIdentifier(m_c.debtTable) +
                                    QStringLiteral(" where 处理单据=? and ") + quoteIdentifier(m_c.debtCode) +
                                    QStringLiteral("=?"),
                                {key.document, key.code});
        // 0 means the row went after it was locked and checked, so the delete is refused.
        if (n != 1)
            throw ActionRefusal(m_c.changedElsewhere);
        tx.commit();
    } catch (...) {
        ShowFailure(s.prompter);
        return false;
    }
    s.prompter.message(QStringLiteral("删除成功！"));
    return true;
}

// ---- desk ----

Rows Settlement::OpenDebts(const QString& party, bool showNone)
{
    const QString n = party.trimmed();
    // A blank party lists nothing and warns nothing. With showNone set, a party without open rows
    // gets the no-debts warning.
    if (n.isEmpty())
        return {};
    try {
        const Rows rows =
            m_s.db.query(QStringLiteral("select ") + joinColumns(m_c.deskColumns) + QStringLiteral(" from ") +
                             quoteIdentifier(m_c.debtTable) + QStringLiteral(" where 付清状态=? and ") +
                             quoteIdentifier(m_c.debtParty) +
                             QStringLiteral("=? order by 发生日期,处理单据,") + quoteIdentifier(m_c.debtCode),
                         {openState, n});
        if (rows.isEmpty() && showNone)
            m_s.prompter.warn(m_c.noOpenDebts);
        return rows;
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
        return {};
    }
}

Decimal Settlement::Credit(const QString& party)
{
    try {
        // The sum of the negative owed of the party's open rows, rounded to the cent. On a
        // database error it is shown and a default Decimal is returned.
        return money(m_s.db
                         .scalar(QStringLiteral("select sum(") + quoteIdentifier(m_c.owed) +
                                     QStringLiteral(") from ") + quoteIdentifier(m_c.debtTable) +
                                     QStringLiteral(" where 付清状态=? and ") +
                                     quoteIdentifier(m_c.debtParty) + QStringLiteral("=? and ") +
                                     quoteIdentifier(m_c.owed) + QStringLiteral("<0"),
                                 {openState, party.trimmed()})
                         .value_or(QVariant()));
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
        return {};
    }
}

std::optional<CashierFigures> Settlement::OpenCashier(const QString& party, const DebtKey& key)
{
    const QString n = party.trimmed();
    if (n.isEmpty()) {
        m_s.prompter.warn(m_c.choosePartyFirst, Prompter::defaultTitle());
        return std::nullopt;
    }
    try {
        // Figures are worked from all of the party's open rows, read without locks. TakePayment
        // works them again under lock and refuses when they differ, so these figures are for
        // display.
        const QList<DebtRecord> open = openRecords(m_s.db, m_c, n, false);
        for (const DebtRecord& p : open) {
            if (p.key.document == key.document && p.key.code == key.code)
                return figuresOf(p, open);
        }
        // The chosen row is no longer open for this party.
        m_s.prompter.warn(m_c.changedElsewhere);
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
    return std::nullopt;
}

TakeResult Settlement::TakePayment(const DeskHeader& header, const QString& party,
                                   const CashierFigures& shown, const QString& amountText, QString* paymentCode)
{
    Session& s = m_s;
    const QString n = party.trimmed();
    if (n.isEmpty()) {
        s.prompter.warn(m_c.choosePartyFirst);
        return TakeResult::Refused;
    }
    if (header.method.trimmed().isEmpty() || header.account.trimmed().isEmpty()) {
        s.prompter.warn(m_c.methodEmpty);
        return TakeResult::Refused;
    }
    const auto entered = moneyText(amountText);
    const Decimal shownOwed = shown.owedNow.round(2);
    // The amount is checked against shownOwed, which is owedNow at cents. It must parse; it may be
    // zero only when the shown figure is zero; it may never exceed the shown figure. With 230
    // shown: 0 and 250 are refused, 100 passes. With −100 shown, −50 is refused here and −150 by
    // the next check, so only −100 passes.
    if (!entered || (entered->isZero() && *entered != shownOwed) || *entered > shownOwed) {
        s.prompter.warn(m_c.badAmount);
        return TakeResult::Refused;
    }
    const Decimal e = *entered;
    if (e < Decimal() && e != shownOwed) {
        s.prompter.warn(m_c.negativeAmount);
        return TakeResult::Refused;
    }

    TakeResult result = TakeResult::Refused;
    QString written;
    try {
        TransactionGuard tx(s.db);
        LockMoney(s.db);
        // All of the party's open rows are locked, in a fixed order, before the chosen row is
        // found among them; a key that is no longer open refuses.
        const QList<DebtRecord> open = openRecords(s.db, m_c, n, true);
        const DebtRecord* p = nullptr;
        for (const DebtRecord& r : open) {
            if (r.key.document == shown.key.document && r.key.code == shown.key.code)
                p = &r;
        }
        if (!p)
            throw ActionRefusal(m_c.changedElsewhere);
        const CashierFigures now = figuresOf(*p, open);
        // The shown figures must match the locked ones to the cent: owedNow, the row's owed and
        // the deduction. Any change made at another workstation since OpenCashier refuses.
        if (now.owedNow != shownOwed || now.rowOwed != shown.rowOwed.round(2) ||
            now.deduction != shown.deduction.round(2))
            throw ActionRefusal(m_c.changedElsewhere);
        const Decimal l = now.owedNow;
        // The same test figuresOf uses for counting credits: the party has debt and the chosen row
        // is itself a debt.
        const bool creditsUsed = now.partyHasDebt && p->owed > Decimal();

        const QString table = quoteIdentifier(m_c.debtTable);
        const QString paid = quoteIdentifier(m_c.paid);
        const QString owed = quoteIdentifier(m_c.owed);
        const QString where = QStringLiteral(" where 处理单据=? and ") + quoteIdentifier(m_c.debtCode) +
                              QStringLiteral("=? and 付清状态=?");
        // A row taken whole: what it still owes counts as paid.
        const QString settle = QStringLiteral("update ") + table + QStringLiteral(" set ") + paid +
                               QStringLiteral("=round(") + paid + QLatin1Char('+') + owed + QStringLiteral(",4),") + owed +
                               QStringLiteral("=0,付清状态=?") + where;
        // Each row update must change exactly one row. A row that left the open state after it was
        // locked refuses the whole action.
        auto changeOne = [&](const QString& sql, const QVariantList& values) {
            if (s.db.exec(sql, values) != 1)
                throw ActionRefusal(m_c.changedElsewhere);
        };
        // Every row the action changes, recorded with the action so that it can be taken back.
        QList<DebtChange> changes;
        auto settleWhole = [&](const DebtRecord& r, const QString& state) {
            changeOne(settle, {state, r.key.document, r.key.code, openState});
            // Recorded with the unrounded stored owed, so the take-back restores the row exactly.
            changes << DebtChange{r.key, r.owedStored, -r.owedStored, r.state};
        };
        auto settleCredits = [&] {
            for (const DebtRecord& r : open) {
                if (r.owed < Decimal())
                    settleWhole(r, settledState);
            }
        };

        // Netting happens when the credits exceed the chosen debt. For example, a row owing 300
        // with credits of −400 gives owedNow −100, and the entered amount must be −100. The
        // credits and the row are settled whole, and a new open remainder row with amount and owed
        // −100 is inserted; no payment is written and no money moves.
        const bool netting = l < Decimal() && now.partyHasDebt && p->owed > Decimal();
        const QString today = day(QDate::currentDate());
        bool audited = false;
        if (netting) {
            settleCredits();
            settleWhole(*p, settledState);
            const QString document =
                MakeMoneyCode(s.db, m_c.manualPrefix, {m_c.debtTable + QLatin1Char('.') + documentColumn});
            // The remainder's 处理单据 is also the action key of the recorded changes. DeleteDebt on
            // the remainder finds them through it and reopens the debt and the credits.
            recordChanges(s.db, m_c, document, changes);
            const QString code =
                MakeMoneyCode(s.db, m_c.debtPrefix, {m_c.debtTable + QLatin1Char('.') + m_c.debtCode});
            s.db.exec(QStringLiteral("insert into ") + table + QStringLiteral("(处理单据,") +
                          joinColumns({m_c.debtParty, m_c.debtCode, QStringLiteral("发生日期"), m_c.dueDate,
                                       m_c.amount, QStringLiteral("去零头"), m_c.paid, m_c.owed}) +
                          QStringLiteral(",录入日期,付清状态,备注,订单号) values(?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                      {document, n, code, today, today, e.toVariant(), Decimal().toVariant(),
                       Decimal().toVariant(), e.toVariant(), today, openState, nettingRemark, QString()});
            result = TakeResult::Netted;
        } else {
            if (p->owed >= Decimal()) {
                if (creditsUsed)
                    settleCredits();
                // The credits exactly cover the debt, for example a row owing 300 against credits
                // of −300, so owedNow is 0 and the entered amount must be 0.
                if (l.isZero() && e.isZero()) {
                    // Credits cover the debt: it is settled at once with a zero payment.
                    settleWhole(*p, settledState);
                    audited = true;
                } else {
                    // The row ends up owing l − e, since owed moves from p->owed by owedChange
                    // while paid grows by e only. For example, a row owes 300 with credits of −70,
                    // so l is 230; paying 100 gives owedChange 230 − 100 − 300 = −170, and the row
                    // owes 130. When e equals l the row becomes pending, to be settled when its
                    // payments are audited.
                    const Decimal owedChange = l - e - p->owed;
                    changeOne(QStringLiteral("update ") + table + QStringLiteral(" set ") + RoundedAdd(paid, 4) +
                                  QLatin1Char(',') + RoundedAdd(owed, 4) + QStringLiteral(",付清状态=?") + where,
                              {e.toVariant(), owedChange.toVariant(),
                               e == l ? pendingState : openState, p->key.document, p->key.code, openState});
                    changes << DebtChange{p->key, e, owedChange, p->state};
                }
            } else {
                // A credit paid out: the whole of it, never netted with the party's debts.
                settleWhole(*p, pendingState);
            }
            const QString code =
                MakeMoneyCode(s.db, m_c.payPrefix, {m_c.payTable + QLatin1Char('.') + m_c.payCode});
            // The payment code is the action key of every change recorded above. The zero payment
            // of a credits-only settlement is written already audited; it has no money to post.
            recordChanges(s.db, m_c, code, changes);
            writeLog(s, m_c.logAddPay + code);
            s.db.exec(QStringLiteral("insert into ") + quoteIdentifier(m_c.payTable) + QLatin1Char('(') +
                          joinColumns({m_c.payParty, m_c.payCode, m_c.payDate, m_c.payAmount}) +
                          QStringLiteral(",发票号,经手人,") + joinColumns({m_c.payMethod, m_c.payAccount}) +
                          QStringLiteral(",审核标志,备注,") + quoteIdentifier(m_c.payDocument) +
                          QStringLiteral(") values(?,?,?,?,?,?,?,?,?,?,?)"),
                      {n, code, day(header.date), e.toVariant(), header.invoice.trimmed(),
                       header.handler.trimmed(), header.method.trimmed(), header.account.trimmed(),
                       audited ? 1 : 0, header.remark.trimmed(), p->key.document});
            result = audited ? TakeResult::PaidAudited : TakeResult::Paid;
            written = code;
        }
        tx.commit();
    } catch (...) {
        ShowFailure(s.prompter);
        return TakeResult::Refused;
    }
    // On refusal paymentCode is left untouched; after a netting it receives an empty string.
    if (paymentCode)
        *paymentCode = written;
    return result;
}

// ---- payment list ----

QString Settlement::PaymentListSql(const PaymentFilter& f, QVariantList& values) const
{
    FilterBuilder t(m_s.db.dialect());
    t.dateRange(quoteIdentifier(m_c.payDate), f.from, f.to);
    t.containsIn(quoteIdentifier(m_c.payTable), quoteIdentifier(m_c.payParty), f.party);
    t.contains(QStringLiteral("经手人"), f.handler);
    t.contains(QStringLiteral("备注"), f.remark);
    t.contains(quoteIdentifier(m_c.payDocument), f.document);
    // 已审核 and 未审核 filter on 审核标志; any other text, 全部 included, filters nothing.
    const QString state = f.auditState.trimmed();
    if (state == QStringLiteral("已审核"))
        t.compare(quoteIdentifier(auditFlagColumn), "=", 1);
    else if (state == QStringLiteral("未审核"))
        t.compare(quoteIdentifier(auditFlagColumn), "=", 0);
    values = t.values();
    return QStringLiteral("select ") + joinColumns(m_c.payListColumns) + QStringLiteral(" from ") +
           quoteIdentifier(m_c.payTable) + t.where() + orderBy(m_c.payListColumns, f.sort, m_c.payCode);
}

Rows Settlement::ListPayments(const PaymentFilter& f)
{
    try {
        QVariantList values;
        const QString sql = PaymentListSql(f, values);
        return m_s.db.query(sql, values);
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
        return {};
    }
}

bool Settlement::AuditPayment(const QString& payCode)
{
    Session& s = m_s;
    if (!CheckRight(s, QStringLiteral("审核单据")))
        return false;
    try {
        // Pre-check without a transaction, for early warnings. The conditional update below
        // decides the matter.
        const Row pay = readPayment(s.db, m_c, payCode, false);
        if (pay.isEmpty()) {
            s.prompter.warn(paymentGone, auditTitle);
            return false;
        }
        if (pay.value(auditFlagColumn).toInt() != 0) {
            s.prompter.warn(m_c.auditedAlready, auditTitle);
            return false;
        }
    } catch (const DbError& e) {
        s.prompter.error(e.message());
        return false;
    }
    if (!s.prompter.ask(m_c.askAudit, auditTitle))
        return false;
    try {
        TransactionGuard tx(s.db);
        LockMoney(s.db);
        // A list row read before another workstation audited it posts nothing a second time;
        // the money posted is the stored row's, as the flag turned.
        const Rows turned =
            s.db.query(QStringLiteral("update ") + quoteIdentifier(m_c.payTable) +
                           QStringLiteral(" set 审核标志=1 where ") + quoteIdentifier(m_c.payCode) +
                           QStringLiteral("=? and 审核标志=0 returning ") + joinColumns(m_c.payListColumns),
                       {payCode});
        if (turned.size() != 1) {
            // Tells an already-audited payment apart from a deleted one, for the message.
            const bool exists = !readPayment(s.db, m_c, payCode, false).isEmpty();
            throw ActionRefusal(exists ? m_c.auditedAlready : paymentGone, auditTitle);
        }
        const Row& pay = turned.first();
        writeLog(s, m_c.logAuditPay + payCode);
        // The debt is settled with the last audited payment of its document.
        const QString document = pay.value(m_c.payDocument).toString();
        // The document's pending debt rows become settled only when no unaudited payment of that
        // document is left. Open rows keep their state.
        s.db.exec(QStringLiteral("update ") + quoteIdentifier(m_c.debtTable) +
                      QStringLiteral(
                          " set 付清状态=? where 付清状态=? and 处理单据=? and not exists (select 1 from ") +
                      quoteIdentifier(m_c.payTable) + QStringLiteral(" where ") +
                      quoteIdentifier(m_c.payDocument) + QStringLiteral("=? and 审核标志=0)"),
                  {settledState, pendingState, document, document});
        postPayment(s.db, m_c, pay, false);
        tx.commit();
    } catch (...) {
        ShowFailure(s.prompter);
        return false;
    }
    return true;
}

bool Settlement::DeletePayment(const QString& payCode)
{
    Session& s = m_s;
    if (!s.prompter.ask(m_c.askDeletePay, deleteTitle))
        return false;
    try {
        TransactionGuard tx(s.db);
        LockMoney(s.db);
        const Row pay = readPayment(s.db, m_c, payCode, true);
        if (pay.isEmpty())
            throw ActionRefusal(paymentGone);
        writeLog(s, m_c.logDeletePay + payCode);
        // Only an audited payment has moved money; it is booked back on the other side.
        if (pay.value(auditFlagColumn).toInt() != 0)
            postPayment(s.db, m_c, pay, true);
        // Used only when no changes were recorded for this payment. Every row of the payment's
        // document for the party is then reopened: paid −a, owed +a, state 未付清. For example, a
        // payment of 100 reopens its debt with paid reduced by 100 and owed raised by 100.
        const Decimal a = money(pay.value(m_c.payAmount));
        const QString storedParty = pay.value(m_c.payParty).toString();
        const QString party = storedParty.isNull() ? QStringLiteral("") : storedParty;
        // Every row the payment changed at the desk, the credits it netted included, is taken
        // back exactly. A payment made before the desk recorded its changes reopens its debt by
        // its amount; a payment whose debt cannot be found takes nothing back (a walk-in
        // customer's rows hold an empty name, older ones NULL).
        const int reopened = takeBackChanges(s.db, m_c, payCode, party) > 0 ? 1 : s.db.exec(
            QStringLiteral("update ") + quoteIdentifier(m_c.debtTable) + QStringLiteral(" set 付清状态=?,") +
                RoundedAdd(quoteIdentifier(m_c.paid), 4) + QLatin1Char(',') + RoundedAdd(quoteIdentifier(m_c.owed), 4) +
                QStringLiteral(" where 处理单据=? and coalesce(") + quoteIdentifier(m_c.debtParty) +
                QStringLiteral(",'')=?"),
            {openState, (-a).toVariant(), a.toVariant(), pay.value(m_c.payDocument), party});
        // No row was reopened, so the deletion is refused, and the reversing ledger row posted
        // above is never committed.
        if (reopened == 0)
            throw ActionRefusal(QStringLiteral("此单据对应的欠款记录已经不存在,不能删除!"));
        const int n =
            s.db.exec(QStringLiteral("delete from ") + quoteIdentifier(m_c.payTable) +
                          QStringLiteral(" where ") + quoteIdentifier(m_c.payCode) + QStringLiteral("=?"),
                      {payCode});
        // Another workstation deleted the payment after it was locked and read.
        if (n != 1)
            throw ActionRefusal(paymentGone);
        tx.commit();
    } catch (...) {
        ShowFailure(s.prompter);
        return false;
    }
    s.prompter.message(QStringLiteral("删除成功！"));
    return true;
}

} // namespace mzt
