#pragma once

#include "cashledger.h"
#include "database.h"
#include "decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace mzt {

struct Session;

// What customers owe and pay (receivables, receipts) and what the business owes and pays its
// suppliers (payables, payments) are one logic: a debt table, a payment table and a desk that
// settles one debt row at a time, netting the party's credits. A configuration names the
// tables, columns, prefixes, signs and texts of each side.
struct SettlementConfig
{
    bool receivables = true;

    // Tables.
    QString debtTable; // 销售应收款表 / 采购应付款表
    QString payTable;  // 销售收款表 / 采购付款表

    // Columns of the debt table.
    QString debtParty; // 客户名称 / 供应商
    QString debtCode;  // 应收款编码 / 应付款编码
    QString dueDate;   // 收款日期 / 付款日期
    QString amount;    // 应收款 / 应付金额
    QString paid;      // 已收款 / 已付金额
    QString owed;      // 欠款 / 还欠进货款

    // Columns of the payment table.
    QString payParty;    // 客户名称 / 供应商
    QString payCode;     // 收款单编码 / 付款单编码
    QString payDate;     // 收款日期 / 付款日期
    QString payAmount;   // 收款金额 / 付款金额
    QString payMethod;   // 收款方式 / 付款方式
    QString payAccount;  // 收款去向 / 付款来源
    QString payDocument; // 处理单号 / 处理单据: the 处理单据 of the debt it pays

    // Codes.
    QString debtPrefix;   // "YS" / "YF"
    QString manualPrefix; // "ysk" / "yfk": 处理单据 of hand-entered and netting rows
    QString payPrefix;    // "SK" / "FK"

    // Money: the column a payment of a positive amount books at its audit (receipts bring money
    // in: 借方; payments take it out: 贷方) and the 业务类型 of the ledger rows.
    CashSide auditSide = CashSide::Debit;
    QString auditKind;          // "销售收款出入" / "采购付款支出"
    QString auditKindNegative;  // "客户退货支出" / "采购退货款收入"
    QString deleteKind;         // "销售收款收入反冲流" / "采购付款支出反冲流"
    QString deleteKindNegative; // "客户退货支出反冲流" / "采购退货款收入反冲流"

    // Rights.
    QString listRight; // "销售应收款管理" / "采购应付款管理"
    QString payRight;  // "销售收款管理" / "采购付款管理"

    // Log texts (the code is appended).
    QString logAddDebt; // "新增销售应收款记录,应收款编码为:" / "新增进货应付款记录,应付款编码为:"
    QString logChangeDebt; // "修改销售应收款记录,应收款编码为:" / "修改进货应付款记录,应付款编码为:"
    QString logDeleteDebt; // "删除销售应收款记录,应收款编码为:" / "删除进货应付款记录,应付款编码为:"
    QString logAddPay; // "新增销售收款单记录,收款单编码为:" / "新增采购付款记录,付款编码为:"
    QString logAuditPay; // "审核销售收款记录,收款单编码为:" / "审核采购付款记录,付款单编码为:"
    QString logDeletePay; // "删除销售收款记录,收款单编码为:" / "删除采购付款记录,付款单编码为:"

    // Messages.
    QString roundingTooLarge; // "去零头不能大于等于应收款或等于零!如果你要收款请你在收款窗口操作!" /
                              // …应付款…付款…
    QString dueBeforeDate;   // "发生日期不能大于收款日期!" (both)
    QString noParty;         // "客户不能为空!" (both)
    QString amountZero;      // "应收款不能为零!" (both)
    QString settledNoChange; // "此单据已经结账,不能再进行修改了!" (both)
    QString
        namedByPayment; // "应收款单据: " + code + " 已经发生了收款操作,请你在销售收款窗口中操作!" (%1 = code)
    QString
        cannotDelete; // "此单据已经结账,或已经有收款业务发生了,不能进行删除!如果一定要删除请先将收款业务数据删除"
    QString askDeleteDebt;    // "确实要删除当前选择的应收款记录吗" / "…应付款记录吗"
    QString noOpenDebts;      // "此客户没有欠款!" / "对不起,目前还没有欠此客户货款!"
    QString choosePartyFirst; // "请先选择客户" / "请先选择供应商"
    QString methodEmpty; // "请确保收款方式和收款去向不为空!" / "请确保付款方式和付款来源不为空!"
    QString badAmount; // "收款金额不能等于0或小于零或大于尚欠款!" / "付款金额不能…"
    QString negativeAmount; // "如果本次收款为负数那么金额应为尚欠款" / "如果本次付款为负数那么金额应为尚欠款"
    QString askDeletePay; // "确实要删除当前选择的收款记录吗" / "确实要删除当前选择的付款记录吗"
    QString auditedAlready; // "此单据已经审核" (both)
    QString askAudit; // "单据审核后将不能修改只能删除,你确定审核此单据吗?" (both)
    QString changedElsewhere; // the desk's figures no longer match what is stored

    // The columns of the debt list, the payment list and the desk's grid, in the order shown.
    QStringList debtListColumns;
    QStringList payListColumns;
    QStringList deskColumns;
};

const SettlementConfig& ReceivablesConfig();
const SettlementConfig& PayablesConfig();

// The filters of the debt list. State: "全部", "已付清", "未付清", "正待审核".
struct DebtFilter
{
    QString order;    // 订单号 like
    QString document; // 处理单据 like
    QString party;    // 客户名称 / 供应商 like
    QDate from;
    QDate to;
    QString state = QStringLiteral("全部");
    QString sort; // " 处理单据 asc" when empty; a column name with " ASC"/" DESC"
};

// The filters of the payment list. Audit state: "全部", "已审核", "未审核".
struct PaymentFilter
{
    QDate from;
    QDate to;
    QString party;
    QString handler;
    QString remark;
    QString document;
    QString auditState = QStringLiteral("全部");
    QString sort; // " 收款单编码 asc" / " 付款单编码 asc" when empty
};

// A debt row is identified by its 处理单据 and its code.
struct DebtKey
{
    QString document;
    QString code;
    bool isEmpty() const { return document.isEmpty() && code.isEmpty(); }
};

// What the debt editor holds. amount and rounding are the boxes' texts ("" counts as 0).
struct DebtInput
{
    DebtKey key; // empty when adding
    QString party;
    QDate date; // 发生日期
    QDate due;  // 收款日期 / 付款日期
    QString amount;
    QString rounding;
    QString remark;
    QString order; // 订单号
};

// The cashier panel for one debt row, computed from the stored rows.
struct CashierFigures
{
    DebtKey key;
    Decimal amount;            // 应收款 / 应付金额
    Decimal paid;              // 已收款 / 已付金额
    Decimal rounding;          // 去零头 (the payment desk shows it negated)
    QString date;              // 发生日期
    Decimal rowOwed;           // the row's 欠款 / 还欠进货款
    Decimal credit;            // C: the party's open credit (sum of negative owed), "应扣款:" when used
    bool partyHasDebt = false; // D
    Decimal owedNow;           // L, "尚欠款:"; proposed as 本次收款 / 本次付款
    Decimal deduction;         // "应扣款:": C when used, else 0
};

// The desk's header fields.
struct DeskHeader
{
    QDate date;
    QString handler = QStringLiteral("系统操作员");
    QString invoice = QStringLiteral("0001");
    QString method;  // 收款方式 / 付款方式
    QString account; // 收款去向 / 付款来源
    QString remark;
};

enum class TakeResult
{
    Refused,     // a message was shown, nothing written
    Netted,      // credits netted against the debt, remainder row made, no payment row
    Paid,        // payment row written unaudited
    PaidAudited, // a zero payment closing a zero balance, written audited
};

// The operations of the debt list, the debt editor, the desk and the payment list. Every write
// is one transaction that begins with LockMoney; refusals are shown through the session's
// prompter with the texts of the configuration; database errors are shown after the rollback
// and the operation returns false (or TakeResult::Refused). Amounts compare as numbers
// rounded to 0.01. Settlement writes changes relative to the stored rows, never figures read
// on screen earlier.
class Settlement final
{
public:
    Settlement(Session& session, const SettlementConfig& config);
    const SettlementConfig& config() const { return m_c; }

    // ---- debt list (`ListReceivables`) ----
    // The rows of today on opening: every column of the debt list, 发生日期 = today.
    QString DebtListSql(const DebtFilter& f, QVariantList& values) const;
    Rows ListDebts(const DebtFilter& f);

    // ---- debt editor (`AddReceivable`, `ChangeReceivable`, `DeleteReceivable`) ----
    // 欠款 of the editor once the boxes hold amount and rounding (empty texts counting 0): the
    // stored 欠款 moved by the change of the amount less the change of the rounding, so that
    // what nobody changed stays as stored. A new row (all stored figures 0) owes amount − rounding.
    static Decimal OwedOf(const QString& amount, const QString& rounding, const Decimal& storedAmount = {},
                          const Decimal& storedRounding = {}, const Decimal& storedOwed = {});
    // True when the row may be opened for change (欠款 not 0), else the message.
    bool CanChangeDebt(const DebtKey& key);
    // True when the amount box is editable: only rows of 处理单据 beginning with the manual prefix.
    bool AmountEditable(const DebtKey& key) const;
    // Reads a stored row for the editor; nullopt when gone.
    std::optional<Row> DebtRow(const DebtKey& key);
    // Saves; true after "保存成功！" / "修改成功！". key empty: a new row. A change moves 欠款
    // by the change of amount and rounding only; saved unchanged, nothing is written.
    bool SaveDebt(const DebtInput& in);
    // Asks, deletes, "删除成功！"; false when refused, answered No or failed. Deleting the
    // remainder row of a netting takes the netting back: its debt and credits open again.
    bool DeleteDebt(const DebtKey& key);

    // ---- desk (`ListOpenReceivables`, `OpenCashier`, `TakeCollection`) ----
    // The party's open rows (发生日期,收款日期,应收款,已收款,去零头,欠款,处理单据,订单号,应收款编码 and
    // their payable twins); "此客户没有欠款!" when none (shown when showNone).
    Rows OpenDebts(const QString& party, bool showNone = true);
    Decimal Credit(const QString& party);
    // The cashier figures of one open row; nullopt (with the message) when the party is empty
    // or the row is no longer open.
    std::optional<CashierFigures> OpenCashier(const QString& party, const DebtKey& key);
    // "确定收银" / "确定付款". shown: the figures the panel showed; amountText: 本次收款.
    // Refused when the stored figures differ from shown (changed at another workstation).
    // The code of the payment written (Paid, PaidAudited) goes into *paymentCode when given.
    TakeResult TakePayment(const DeskHeader& header, const QString& party, const CashierFigures& shown,
                           const QString& amountText, QString* paymentCode = nullptr);

    // ---- payment list (`ListCollections`, `AuditCollection`, `DeleteCollection`) ----
    QString PaymentListSql(const PaymentFilter& f, QVariantList& values) const;
    Rows ListPayments(const PaymentFilter& f);
    // Right "审核单据", the question, the conditional 0→1, the ledger posting, the debt closed.
    bool AuditPayment(const QString& payCode);
    // The question; an audited payment is booked back with a reversing ledger row, an
    // unaudited one moves no money; every debt row the desk changed with it (the debt and the
    // credits it netted) is taken back exactly as recorded in 往来核销. A payment made before
    // that record was kept reopens its debt by its amount.
    bool DeletePayment(const QString& payCode);

private:
    Session& m_s;
    const SettlementConfig& m_c;
};

} // namespace mzt
