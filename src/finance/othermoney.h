#pragma once

// Other income and other expenses: money that comes in or goes out outside sales and
// purchasing (rent, wages, interest). Both are one logic over two tables that mirror each
// other; a configuration names the table, its columns, the number prefix, the side of the
// cash ledger an audit books and the texts. Saving a record moves no money; the audit moves
// the account's balance and writes a ledger row, the un-audit writes the reversal.

#include "cashledger.h"
#include "database.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace mzt {

struct Session;

enum class OtherMoneyKind
{
    Income,
    Expense
};

struct OtherMoneyConfig
{
    OtherMoneyKind kind = OtherMoneyKind::Income;

    // The record table and the columns that differ between its two forms.
    QString table;            // 其它费用收入表 / 其它费用支出表
    QString dateColumn;       // 收款日期 / 付款日期
    QString itemColumn;       // 收款项目 / 付款项目
    QString methodColumn;     // 收款方式 / 付款方式
    QString accountColumn;    // 收款去向 / 付款来源
    QString prefix;           // "IN" / "OU"
    int itemListKind = 2;     // FillFinanceList: 2 other-income items, 3 other-expense items
    int itemSettingsPage = 3; // the item page of the basic-settings window
    // The ledger column an audit books (income brings money in); the un-audit books the other.
    CashSide auditSide = CashSide::Debit;

    // Windows.
    QString listCaption;  // "其它费用收入管理"
    QString entryCaption; // "新增其它费用收入"
    QString queryCaption; // "其它费用收入查询"

    // Labels of the entry dialog.
    QString dateLabel;    // "收款日期："
    QString amountLabel;  // "收款金额："
    QString itemLabel;    // "收款项目："
    QString methodLabel;  // "收款方式："
    QString accountLabel; // "收款去向："

    // Printouts and exports.
    QString listTemplate;     // "zcfrf\other_fy_report1.frf"
    QString listReportTitle;  // "其它费用收入管理报表"
    QString listExportName;   // "其它费用收入"
    QString queryTemplate;    // "zcfrf\other_fysl_report1.frf"
    QString queryReportTitle; // "其它费用收入查询报表"
    QString queryExportName;  // "其它费用收入查询"

    // Log texts; the number follows.
    QString logAdd;
    QString logChange;
    QString logDelete;
    QString logAudit;
    QString logUnaudit;
};

const OtherMoneyConfig& otherMoneyConfig(OtherMoneyKind kind);

// One record as the entry dialog edits it.
struct OtherMoneyRecord
{
    QString code; // 编码; empty for a new record
    QDate date;
    QString amount; // as typed
    QString item;
    QString method;  // payment subject
    QString account; // the account the money goes into or comes out of
    QString handler;
    QString related; // 相关单据
    QString remark;
    QString party; // 付款客户
    bool audited = false;
    QString operatorName;
};

enum class AuditFilter
{
    All,
    Unaudited,
    Audited
};

// The conditions of the list; an empty item or remark (or the item "全部") filters nothing.
struct OtherMoneyFilter
{
    QString item;
    AuditFilter status = AuditFilter::All;
    QString remark;
    QDate from;
    QDate to;
};

// The caption of the "any item" entry of the item filters.
inline QString allItemsText()
{
    return QStringLiteral("全部");
}

class OtherMoney final
{
public:
    OtherMoney(Session& session, OtherMoneyKind kind);

    const OtherMoneyConfig& config() const { return m_cfg; }

    // The choices of the lists: items, accounts (银行帐户表), subjects (银行账户), handlers.
    QStringList items();
    QStringList accounts();
    QStringList subjects();
    QStringList handlers();

    // The list window's rows: 编码, 金额, the date, 相关单据, the item, the account, the
    // subject, 审核状态, 经手人, 付款客户, 操作员, 备注. A database error is shown; no rows.
    Rows ListRecords(const OtherMoneyFilter& filter);

    // The stored record; nullopt when it is gone.
    std::optional<OtherMoneyRecord> Load(const QString& code);

    // "修改单据": the stored record for the entry dialog; an audited one is refused with
    // "审核记录，不能修改!".
    std::optional<OtherMoneyRecord> BeginChange(const QString& code);

    // "保存单据": a new record when its code is empty, else the change of an unaudited one.
    // The saved number, after "增加成功!" / "修改成功!"; nullopt when refused or failed (the
    // reason shown, nothing written).
    std::optional<QString> SaveRecord(const OtherMoneyRecord& record);

    // "删除当前记录": asks first; refused for an audited record. True when deleted.
    bool DeleteRecord(const QString& code);

    // "审核记录" (right "审核单据") and "反审核记录" (right "反审单据"): the state change and
    // its posting in one transaction. True when the money moved.
    bool AuditRecord(const QString& code);
    bool UnauditRecord(const QString& code);

    // "银行账户信息增加", needed to open the item, subject, account and handler pages.
    bool MayEditLists();

    // The query windows: audited records only. The detail rows within the dates and the item
    // (empty or "全部": any); the totals per item over all dates.
    Rows QueryDetail(const QDate& from, const QDate& to, const QString& item);
    Rows QuerySummary();

private:
    QStringList financeList(int kind);
    bool setAuditState(const QString& code, bool audit);
    QString amountProblem(const QString& typed, Decimal& amount) const;
    void log(const QString& text, const QString& code);
    // A write on the unaudited record changed no row: refused as audited when the record is
    // still there, else as deleted at another workstation.
    [[noreturn]] void refuseStale(const QString& code, const QString& whenAudited);

    Session& m_s;
    const OtherMoneyConfig& m_cfg;
};

} // namespace mzt
