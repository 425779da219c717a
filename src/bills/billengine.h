#pragma once

#include "refusal.h"

// The life of a bill, the same for every kind: new, edit, save, delete, paging through the
// unaudited bills, audit, un-audit, print. Each action that writes runs in one transaction;
// audit and un-audit change 审核标志 with a conditional update that must change exactly one
// row, and post what is stored, never what the window shows.

#include "billkind.h"
#include "billlines.h"
#include "billservice.h"
#include "database.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

namespace mzt {

struct Session;
class Report;

enum class BillState
{
    Empty,       // nothing on screen, or a bill just audited
    Browsing,    // a stored unaudited bill on screen
    AuditMode,   // opened from the query window to be audited
    UnauditMode, // an audited bill opened from the query window to be un-audited
    Editing,     // new or modify, until save or cancel
};

// The toolbar buttons of every bill window.
enum class BillButton
{
    New,
    Modify,
    Save,
    Cancel,
    Delete,
    Print,
    First,
    Prior,
    Next,
    Last,
    Query,
    Audit,
    Unaudit,
    Exit,
};

struct ToolbarState
{
    QHash<BillButton, bool> enabled;
    bool auditVisible = true;    // "审核单据" shown
    bool unauditVisible = false; // "反审核单据" shown instead
    bool isEnabled(BillButton b) const { return enabled.value(b, false); }
};

// The toolbar rule of a state (the same for every kind).
ToolbarState toolbarFor(BillState state);

class BillEngine final : public QObject
{
    Q_OBJECT
public:
    BillEngine(Session& session, const BillKind& kind, QObject* parent = nullptr);
    ~BillEngine() override;

    const BillKind& kind() const { return m_kind; }
    BillLineModel& lines() { return *m_lines; }
    BillState state() const { return m_state; }
    ToolbarState toolbar() const { return toolbarFor(m_state); }
    bool isNewBill() const { return m_newBill; }

    // The header on screen: every column of the kind's header plus the footer fields.
    const HeaderValues& header() const { return m_header; }
    QVariant headerValue(const QString& column) const { return m_header.value(column); }
    void setHeaderValue(const QString& column, const QVariant& value);
    QString number() const { return m_header.value(QStringLiteral("单号")).toString(); }
    bool isAudited() const;    // the bill on screen is audited ("已审核")
    QString auditText() const; // "未审核" / "已审核"

    // Opening: the unaudited list, the last bill of it shown (Empty when there is none).
    void open();

    // "新增单据": the kind's new number (BillService::NumberAt), 日期, 时间, operator, total 0, one empty line.
    void NewBill(const QDateTime& now = QDateTime::currentDateTime());
    // "修改单据": the bill on screen is reloaded for editing, an empty line appended (see the
    // kind's modifyAppendLimit), 日期 and 时间 := now. Refused when the bill is audited.
    bool ModifyBill(const QDateTime& now = QDateTime::currentDateTime());
    // "放弃此单据".
    void CancelEdit();
    // "保存单据": kind checks, lines prepared (invalid ones dropped), then in one transaction:
    // a changed bill is refused when audited meanwhile; log row; old rows deleted; header and
    // lines inserted (a number taken meanwhile moves on to the next free one); kind's afterSave.
    // A bill whose every line was dropped is not kept (a changed one is removed), unless the
    // kind keeps bills without lines. Returns true when the bill was stored; a refusal or an
    // error leaves the bill in editing.
    bool SaveBill();
    // "删除当前单据": question, then in one transaction the unaudited bill and its lines and the
    // log row; "删除成功!". Refused when the bill was audited meanwhile.
    bool DeleteBill();
    // "审核单据": right, "没有记录可审核!", the kind's question, then in one transaction: log,
    // 审核标志 0→1 and 日期 := today on exactly one row, the stored lines posted, the kind's
    // afterAudit. Warnings for missing warehouses after the commit, then the done text.
    bool AuditBill(const QDate& today = QDate::currentDate());
    // "反审核单据" (UnauditMode only): right, the kind's refusal, question, then in one
    // transaction: log, 审核标志 1→0 on exactly one row, the kind's beforeUnaudit, the stored
    // lines posted back. "反审核成功!"; the window then closes.
    bool UnauditBill();
    // The audit's writes alone, inside the caller's transaction and without a question or a
    // message: log, 审核标志 0→1 and the audit date on exactly one row (else BillRefusal), the
    // stored lines posted through the caller's poster (made before the transaction began, so
    // its statements outlive it), the kind's afterAudit. Returns the stored header. An action
    // that moves more than the bill (a counter sale paid at once) builds on it.
    HeaderValues AuditStored(const QString& number, const QDate& today, StockPoster& poster);
    // The service beneath: the same actions by number, with results instead of messages.
    BillService& service();
    // The number the last successful SaveBill stored the bill under (a new bill's number may
    // have moved on); empty before.
    QString savedNumber() const;

    // The unaudited bills read again, nothing shown (the next bill is a new one anyway).
    void ReloadUnaudited();

    // Paging through the unaudited bills (or the one bill the query window opened).
    void First();
    void Prior();
    void Next();
    void Last();
    // A stored unaudited bill of the list shown by its number; false (nothing changed) while
    // editing or when the list does not hold it.
    bool ShowBill(const QString& number);
    int listSize() const;
    int listPosition() const;

    // The query window opens a bill: the list becomes that one bill; an audited bill opens in
    // UnauditMode, an unaudited one in AuditMode (forAudit) or Browsing.
    bool openFromQuery(const QString& number, bool forAudit);
    // The unaudited bills a condition admits (" and …" with its bound values, after the kind's
    // own listCondition), read once and its first bill shown; paging stays within them until
    // the list is read again (a save, delete or audit reads every unaudited bill). False (and
    // nothing changed) while editing; false and Empty when none is found.
    bool ShowNarrowedList(const QString& condition, const QVariantList& values);

    // The bill print: template, title, data set, company data and the template functions.
    // false (nothing to print) when the template cannot be read.
    bool PreparePrint(Report& report, const QString& number = {}, bool fromQuery = false);

    // Closing the window: true when it may close (asks the kind's question while editing).
    bool CanClose();

    // The default warehouse of the kind: its bdchange.ini key when that names a warehouse,
    // else empty; kinds without a key use LoginContext's.
    QString defaultWarehouse() const;

signals:
    void stateChanged(BillState state);
    // The header or the lines on screen were replaced.
    void billChanged();
    // After a successful un-audit: the window closes.
    void closeRequested();

private:
    struct Impl;
    void setState(BillState state);
    // The unaudited bills (or the one opened from the query window) read again; a narrowing
    // condition (" and …") admits only some of the unaudited bills.
    void reloadList(const QString& narrowing = {}, const QVariantList& narrowingValues = {});
    // Shows the bill at a list position; false when it is no longer stored.
    bool showAt(int position);
    // The list read again and its last bill shown; Empty when there is none.
    void showLastBill();
    // The warnings for warehouses whose stock table is gone, when the kind shows them.
    void warnMissingWarehouses(const QStringList& missing);
    // Header and lines of a stored bill onto the screen; false when it is not stored.
    bool loadBill(const QString& number);
    void clearScreen();
    // The version of the bill on screen as it was loaded; nullopt for a new bill.
    std::optional<int> loadedVersion() const;
    // A refused or failed action's text, shown as a warning or as the server's error.
    void showResultFailure(const BillResult& result);

    Session& m_session;
    const BillKind& m_kind;
    std::unique_ptr<BillLineModel> m_lines;
    std::unique_ptr<Impl> d;
    HeaderValues m_header;
    BillState m_state = BillState::Empty;
    bool m_newBill = false;
};

// The query window of a bill kind: filters, the header list and the lines of a bill.
struct BillQueryFilter
{
    QString number;
    QString remark;
    QString partnerCode;
    QString partnerName;
    QDate from = QDate::currentDate().addDays(-30);
    QDate to = QDate::currentDate();
    QString sort; // one of the kind's sortChoices; empty: the kind's default
};

class BillQuery final
{
public:
    BillQuery(Session& session, const BillKind& kind);

    // Headers matching the filter: each non-empty text filter as like '%text%' (wildcards in
    // the text taken literally), the date range on 日期, ordered by the chosen column.
    Rows run(const BillQueryFilter& filter);
    // The lines of one bill, in 序号 order.
    Rows lines(const QString& number);
    // The statement print ("打印对账单") rows for the same filter, in the list's order.
    Rows statementRows(const BillQueryFilter& filter);
    // The statement as a report: template, title, rows, the sums as "合计", the company data
    // and the two dates. false (nothing to show) when the kind has none or the template
    // cannot be read.
    bool PrepareStatementPrint(Report& report, const BillQueryFilter& filter);

private:
    Rows readStatementRows(const BillQueryFilter& filter);
    Row readStatementTotals(const BillQueryFilter& filter);

    Session& m_session;
    const BillKind& m_kind;
};

} // namespace mzt
