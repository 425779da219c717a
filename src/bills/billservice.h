#pragma once

// The bill service: a bill saved from plain values, audited, un-audited and deleted by its
// number, each in one transaction, each returning what happened instead of asking or showing
// anything. The bill window's engine, the counter, imports and tests all post through it.

#include "billkind.h"
#include "billlines.h"
#include "refusal.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace mzt {

struct Session;

// Why an action was refused.
enum class BillRefusalKind
{
    None,
    Invalid,    // the bill's own data does not pass the kind's checks (no customer, no stock …)
    NoRight,    // the user lacks the right
    NoLines,    // nothing to audit
    Audited,    // already audited (audit, modify, delete)
    NotAudited, // not audited (un-audit)
    Deleted,    // no longer stored
    Stale,      // changed at another workstation since it was loaded
    NumberTaken,
    Debt,  // its receivable or payable was paid on or changed
    Goods, // a line's goods item is gone
    Other, // a kind's own refusal
};

// A refusal found inside an action's transaction: the transaction is rolled back first, then
// the text is shown (or returned).
class BillRefusal final : public ActionRefusal
{
public:
    explicit BillRefusal(const QString& text, BillRefusalKind kind = BillRefusalKind::Other)
        : ActionRefusal(text), m_kind(kind)
    {
    }
    BillRefusalKind kind() const { return m_kind; }

private:
    BillRefusalKind m_kind;
};

enum class BillOutcome
{
    Done,
    Refused, // the action was refused: refusal and text say why, nothing was written
    Failed,  // a database failure: text holds the server's message, nothing was written
};

struct BillResult
{
    static BillResult refused(BillRefusalKind kind, const QString& text, const QString& number = {});
    static BillResult failed(const QString& text);

    BillOutcome outcome = BillOutcome::Done;
    BillRefusalKind refusal = BillRefusalKind::None;
    QString text;
    QString number;             // the bill acted on (a new bill: the number it was stored under)
    HeaderValues header;        // the stored header after the action (save, audit, un-audit)
    bool stored = false;        // save: the bill is stored (false: every line was dropped)
    QStringList missingWarehouses; // warehouses whose stock table is gone, met while posting

    bool done() const { return outcome == BillOutcome::Done; }
    int version() const;
};

// One line as a caller gives it; what the line editor derives (name, base quantity, amount,
// the proposed price when none is given) the service derives the same way.
struct BillLineInput
{
    QString code;
    QString unit; // empty: the goods item's smallest unit
    Decimal quantity;
    std::optional<Decimal> price;    // per unit given; nullopt: the kind's proposed price
    std::optional<Decimal> discount; // nullopt: the kind's default
    QString warehouse;               // empty: the kind's default warehouse
    QString targetWarehouse;         // transfers
    QString remark;
    QString productionDate;
};

struct BillDraft
{
    QString number;              // empty: a new bill
    std::optional<int> version;  // of a stored bill as the caller loaded it; nullopt: not compared
    HeaderValues header;         // the header's columns (partner, account, remarks …)
    QList<BillLineInput> lines;
    QDateTime moment = QDateTime::currentDateTime(); // the new bill's number, 日期 and 时间
    // A new bill stored under exactly `number` (made elsewhere, such as a counter's sale made
    // while the server was away), refused as NumberTaken when that number was ever handed out.
    bool newUnderNumber = false;
};

// The line editor settings of a kind on this workstation: the kind's lines.editor with the
// A stored row by column name.
HeaderValues HeaderValuesOf(const Row& row);
// 审核标志 read as audited (1, or true).
bool IsAuditedFlag(const QVariant& flag);
// A line's goods code that names goods: neither empty nor "0".
bool IsGoodsCode(const QString& code);

// price picture, the default discount and the default warehouse resolved here.
LineEditorConfig LineEditorConfigOf(Session& session, const BillKind& kind);
// Lines given as values typed into a line model that is being edited, from its first row on,
// as the user would type them: the goods filled, then unit, discount, price, quantity,
// warehouse (the default one when none is given), remark and production date.
void TypeLineInputs(BillLineModel& lines, const LineLayout& layout, const QList<BillLineInput>& inputs);
// The default warehouse of a kind: its bdchange.ini key when that names a warehouse, else
// empty; kinds without a key use the login's.
QString KindDefaultWarehouse(Session& session, const BillKind& kind);

class BillService final
{
public:
    BillService(Session& session, const BillKind& kind);

    // A bill from values: a new one (number empty) or a stored unaudited one replaced.
    BillResult Save(const BillDraft& draft);
    BillResult Audit(const QString& number, std::optional<int> version = {},
                     const QDate& today = QDate::currentDate());
    BillResult Unaudit(const QString& number, std::optional<int> version = {});
    BillResult Delete(const QString& number, std::optional<int> version = {});

    // What the window's engine calls. The kind's checks before saving, through the session's
    // prompter (they may say why they refuse): false refuses.
    bool CheckBeforeSave(Session& session, const HeaderValues& header, BillLineModel& lines);
    // The lines of the editor stored under the header: the transaction of a save.
    // keepNumber: a new bill takes the header's number or is refused, never the next free one.
    BillResult Store(const HeaderValues& header, BillLineModel& lines, bool isNew, const QString& oldNumber,
                     std::optional<int> version, const QDateTime& moment, bool keepNumber = false);
    // The number a new bill of this kind gets at a moment (the kind's own rule, else the
    // prefix with the date and time).
    QString NumberAt(const QDateTime& moment) const;
    // Why the un-audit of the stored bill would be refused (the kind's own reason, then its
    // debt); empty when it may go ahead. Read before asking the user.
    QString UnauditRefusal(const QString& number, const HeaderValues& header);

    // The audit's writes alone, inside the caller's transaction: 审核标志 0→1 and the audit
    // date on exactly one row (else BillRefusal), the log row, the stored lines posted, the
    // debt written and the kind's afterAudit. Returns the stored header. The poster is made
    // before the caller's transaction began, so that its statements outlive it.
    HeaderValues AuditInside(const QString& number, const QDate& today, StockPoster& poster,
                             std::optional<int> version = {});

private:
    // Runs an action in its own transaction, once more on a deadlock or serialisation failure
    // (a safety net: postings take their locks in one order), and turns what was thrown into
    // a result.
    template <typename Action>
    BillResult run(const QString& number, Action&& action);
    // Why a conditional state change found no row: deleted, already in the state, or changed.
    [[noreturn]] void refuseStateChange(const QString& number, bool wantAudited, const QString& auditedText,
                                        const QString& notAuditedText, const QString& deletedText);
    void postStoredLines(const QString& number, const HeaderValues& header, StockPoster& poster,
                         StockDirection direction);
    HeaderValues readHeader(const QString& number);
    QString versionCondition(std::optional<int> version, QVariantList& values) const;
    // BillRefusal (NoRight) unless the user has the right.
    void requireRight(const QString& right);

    Session& m_session;
    const BillKind& m_kind;
};

} // namespace mzt
