#pragma once

#include "database.h"
#include "decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace mzt {

struct Session;

// The account the list's account filter looks at: "转出" or "转入".
enum class TransferDirection
{
    Out,
    In
};
// "审核标志：" of the list.
enum class TransferAuditFilter
{
    All,
    Unaudited,
    Audited
};

// The conditions of the transfer list; an account of "全部" (or empty) takes every account.
struct TransferFilter
{
    QDate from = QDate::currentDate();
    QDate to = QDate::currentDate();
    TransferDirection direction = TransferDirection::Out;
    QString account = QStringLiteral("全部");
    TransferAuditFilter audit = TransferAuditFilter::All;
    QString remark; // part of 备注; empty takes every row
};

// A transfer as the entry dialog holds it. An empty number is a new transfer.
struct TransferEntry
{
    QString number; // 单据
    QDate date = QDate::currentDate();
    QString amount; // as typed
    QString from;   // 转出帐户
    QString to;     // 转入帐户
    QString handler;
    QString remark;
    QString related; // 相关单据
};

// 业务类型 of the ledger rows a transfer writes.
QString transferOutKind();
QString transferInKind();
QString transferOutReversalKind();
QString transferInReversalKind();

// The amount of a transfer: a number above zero, rounded to cents; nullopt for anything else.
std::optional<Decimal> TransferAmount(const QString& text);

// The transfers between accounts ("银行存取款管理" and its entry dialog). Money moves only at
// audit: a saved transfer holds two pending ledger rows with provisional balances; the audit
// posts them, the un-audit posts two reversals and leaves fresh pending rows, so posted ledger
// rows are never changed or deleted and every later row keeps its running balance. Each action
// is one transaction; messages are shown after it has ended.
class BankTransfers final
{
public:
    explicit BankTransfers(Session& session);

    // The statement of the list, with its bound values. Audited rows read "已审核" in 审核状态.
    QString listSql(const TransferFilter& filter, QVariantList& values) const;
    Rows ListTransfers(const TransferFilter& filter);

    // Names for the dialog's and the filter's lists.
    QStringList AccountNames();
    QStringList HandlerNames();

    // The stored transfer, or nullopt when it is gone.
    std::optional<TransferEntry> LoadTransfer(const QString& number);
    bool IsAudited(const QString& number);

    // "修改单据": the stored transfer when it may be changed; an audited one is refused with
    // "审核记录，不能修改!".
    std::optional<TransferEntry> OpenForChange(const QString& number);

    // "保存单据": checks, then the transfer row and its two pending ledger rows. Returns the
    // transfer's number, empty when refused or failed (the reason shown).
    QString SaveTransfer(const TransferEntry& entry);

    // "审核记录" (right "审核单据"): both balances moved, both ledger rows posted.
    bool AuditTransfer(const QString& number);
    // "反审核记录" (right "反审单据"): reversal rows posted, pending rows written anew.
    bool UnauditTransfer(const QString& number);
    // "删除当前记录": only an unaudited transfer, after the question; its pending rows go with it.
    bool DeleteTransfer(const QString& number);

    // "增加账户>>" and "增加经手人>" need "银行账户信息增加"; false after the refusal.
    bool MayAddListEntries();

private:
    void writePendingRows(const QString& number, const QString& date, const Decimal& amount,
                          const QString& from, const QString& to, const QString& related);
    void writeLog(const QString& text);
    // Audit (true) or un-audit: the right, a chosen transfer, then in one transaction the
    // conditional change of 审核状态, its log row and the postings.
    bool changeAuditState(const QString& number, bool audit, const std::function<void()>& post);

    Session& m_s;
};

} // namespace mzt
