/*
 * Drives the screen of one bill kind. BillEngine holds the header values and a BillLineModel for
 * the lines. Impl holds a navigation list of unaudited bills, or the one bill opened from a query
 * window, plus the row on screen. New, modify, save, delete, audit, unaudit and navigation move
 * the engine between BillState values, each change announced through stateChanged and billChanged,
 * and toolbarFor turns a state into enabled buttons. Storing and checks go through the BillService
 * in Impl. Stored bills are re-read before changes, and the list is reloaded after them.
 */
#include "billengine.h"

#include "numbers.h"
#include "prompter.h"
#include "report.h"
#include "rights.h"
#include "session.h"
#include "settings.h"

#include <stdexcept>

namespace mzt {

namespace {

// Column names every bill kind's tables share, and the title used for confirmation prompts.
const QString numberColumn = QStringLiteral("单号");
const QString flagColumn = QStringLiteral("审核标志");
const QString codeColumn = QStringLiteral("编码");
const QString programTitle = QStringLiteral("进销存软件");

// Lines whose stored values in these roles are normalized through Decimal when a bill is loaded.
bool isNumberRole(LineRole role)
{
    return role == LineRole::Quantity || role == LineRole::Discount || role == LineRole::Price ||
           role == LineRole::Amount;
}

} // namespace

// Buttons not inserted are absent from enabled. Audit is hidden and Unaudit shown only in
// UnauditMode.
ToolbarState toolbarFor(BillState state)
{
    using B = BillButton;
    ToolbarState t;
    auto enable = [&t](std::initializer_list<BillButton> buttons) {
        for (BillButton b : buttons)
            t.enabled.insert(b, true);
    };
    switch (state) {
    case BillState::Empty:
        // Empty allows no modify, delete, print or audit, only starting a bill, moving and
        // querying.
        enable({B::New, B::First, B::Prior, B::Next, B::Last, B::Query, B::Exit});
        break;
    case BillState::Browsing:
    case BillState::AuditMode:
        // Browsing and AuditMode enable the same buttons; they differ only in how showAt reached
        // them.
        enable({B::New, B::Modify, B::Delete, B::Print, B::First, B::Prior, B::Next, B::Last, B::Query,
                B::Audit, B::Exit});
        break;
    case BillState::UnauditMode:
        // An audited bill can be printed and unaudited, but not modified, deleted or audited
        // again.
        enable({B::New, B::Print, B::First, B::Prior, B::Next, B::Last, B::Query, B::Unaudit, B::Exit});
        t.auditVisible = false;
        t.unauditVisible = true;
        break;
    case BillState::Editing:
        // While editing only Save and Cancel are on, so navigation cannot abandon unsaved lines.
        enable({B::Save, B::Cancel});
        break;
    }
    return t;
}

struct BillEngine::Impl
{
    Impl(Session& session, const BillKind& kind) : service(session, kind) {}
    BillService service;
    Rows list;                  // the navigation rows
    int position = -1;          // the list row on screen; -1: none
    QString singleNumber;       // the list is this one bill (opened from the query window)
    bool forAudit = false;      // … opened there for auditing
    bool orderByNumber = false; // once the query window opened a bill, the list goes "order by 单号"
    // SaveBill hands this moment to Store so the stored number matches the one NewBill built. When
    // it is invalid (never set), the current time is used.
    QDateTime numberMoment;     // the moment the new bill's number was made of
    QString savedNumber;        // the number the last save stored
};

BillEngine::BillEngine(Session& session, const BillKind& kind, QObject* parent)
    : QObject(parent), m_session(session), m_kind(kind), d(std::make_unique<Impl>(session, kind))
{
    // The line editor's configuration is derived from the bill kind through the session.
    m_lines = std::make_unique<BillLineModel>(session, LineEditorConfigOf(session, kind));
}

BillEngine::~BillEngine() = default;

void BillEngine::setHeaderValue(const QString& column, const QVariant& value)
{
    m_header.insert(column, value);
}

bool BillEngine::isAudited() const
{
    // A header without the flag column passes a null QVariant to IsAuditedFlag.
    return IsAuditedFlag(m_header.value(flagColumn));
}

QString BillEngine::auditText() const
{
    return isAudited() ? QStringLiteral("已审核") : QStringLiteral("未审核");
}

void BillEngine::setState(BillState state)
{
    m_state = state;
    // Emits on every call, even when the state does not change.
    emit stateChanged(state);
}

// Rebuilds the navigation list and resets the position to -1, so callers show a row afterwards. In
// single-number mode only that bill is read, whatever its audit flag. Otherwise it reads unaudited
// bills, narrowed by the kind's listCondition and the caller's narrowing, minus foreign-prefixed
// numbers. Both are appended straight after the flag test, so each must begin with its own
// connective such as " and ".
void BillEngine::reloadList(const QString& narrowing, const QVariantList& narrowingValues)
{
    const QString head = QStringLiteral("select ") + m_kind.header.navigationColumns.join(QLatin1Char(',')) +
                         QStringLiteral(" from ") + quoteIdentifier(m_kind.id.headerTable);
    // Date, then time, then number keeps bills stamped in the same second in number order.
    const QString byTime = QStringLiteral(" order by ") + m_kind.header.dateColumn + QLatin1Char(',') +
                           m_kind.header.timeColumn + QStringLiteral(",单号");
    if (!d->singleNumber.isEmpty()) {
        d->list = m_session.db.query(head + QStringLiteral(" where 单号=?") + byTime, {d->singleNumber});
    } else {
        QString where = QStringLiteral(" where 审核标志=0");
        QVariantList values;
        if (m_kind.query.listCondition) {
            const auto [condition, bound] = m_kind.query.listCondition(m_session);
            where += condition;
            values = bound;
        }
        where += narrowing;
        values += narrowingValues;
        // With foreign prefix "X", the bound value is "X%" and every number beginning with X is
        // left out.
        if (!m_kind.id.foreignPrefix.isEmpty()) {
            where += QStringLiteral(" and 单号 not like ?");
            values << QVariant(m_kind.id.foreignPrefix + QLatin1Char('%'));
        }
        // By number when the engine or the kind asks for it; otherwise by date and time.
        const bool byNumber = d->orderByNumber || m_kind.query.listByNumber;
        d->list =
            m_session.db.query(head + where + (byNumber ? QStringLiteral(" order by 单号") : byTime), values);
    }
    d->position = -1;
}

// Reads one bill's header and lines. Returns false and leaves the screen untouched when the header
// row no longer exists. Lines come in sequence order; numeric roles are normalized through
// Decimal, other cells become strings with NULL as empty.
bool BillEngine::loadBill(const QString& number)
{
    Database& db = m_session.db;
    const Rows header = db.query(QStringLiteral("select * from ") + quoteIdentifier(m_kind.id.headerTable) +
                                     QStringLiteral(" where 单号=?"),
                                 {number});
    if (header.isEmpty())
        return false;
    const Rows stored = db.query(QStringLiteral("select ") + m_kind.lines.loadColumns.join(QLatin1Char(',')) +
                                     QStringLiteral(" from ") + quoteIdentifier(m_kind.id.lineTable) +
                                     QStringLiteral(" where 单号=? order by 序号"),
                                 {number});
    QList<QStringList> cells;
    cells.reserve(stored.size());
    for (const Row& r : stored) {
        QStringList line;
        for (int i = 0; i < r.count(); ++i) {
            const QVariant v = r.value(i);
            // Layout roles are 1-based: column 0 of loadColumns uses roleAt(1). Columns beyond the
            // layout's count are treated as text.
            const bool number = i < m_kind.lines.editor.layout.count() &&
                                isNumberRole(m_kind.lines.editor.layout.roleAt(i + 1));
            line << (number ? Decimal::fromVariant(v).toString() : (v.isNull() ? QString() : v.toString()));
        }
        cells << line;
    }
    m_header = HeaderValuesOf(header.first());
    // A loaded bill is read-only until ModifyBill turns editing on again.
    m_lines->setEditing(false);
    m_lines->loadLines(cells);
    m_newBill = false;
    return true;
}

void BillEngine::clearScreen()
{
    m_header.clear();
    m_lines->setEditing(false);
    m_lines->clearLines();
    m_newBill = false;
}

// Out of range, including any position in an empty list, returns false without touching the
// screen.
bool BillEngine::showAt(int position)
{
    try {
        if (position < 0 || position >= d->list.size())
            return false;
        bool shown = loadBill(d->list.at(position).value(numberColumn).toString());
        if (!shown) {
            // Deleted or audited at another workstation since the list was read.
            reloadList();
            // Clamps to the shrunken list: position 4 with 3 rows left shows row 2. If the list is
            // now empty, -1 fails the test below and the screen is cleared.
            position = qMin(position, int(d->list.size()) - 1);
            shown = position >= 0 && loadBill(d->list.at(position).value(numberColumn).toString());
        }
        if (!shown) {
            clearScreen();
            setState(BillState::Empty);
            emit billChanged();
            return false;
        }
        d->position = position;
        // The bill is re-read by number, so it may have been audited since the list was read. In
        // the ordinary list such a bill gets Empty, with no edit buttons. Opened from a query, it
        // gets UnauditMode instead.
        if (isAudited())
            setState(d->singleNumber.isEmpty() ? BillState::Empty : BillState::UnauditMode);
        else if (!d->singleNumber.isEmpty() && d->forAudit)
            setState(BillState::AuditMode);
        else
            setState(BillState::Browsing);
        emit billChanged();
        return true;
    } catch (const DbError& e) {
        m_session.prompter.error(e.message());
    } catch (const std::exception& e) {
        m_session.prompter.error(QString::fromUtf8(e.what()));
    }
    return false;
}

void BillEngine::open()
{
    d->singleNumber.clear();
    // Kinds that do not open empty show the last unaudited bill. The others load the list but
    // leave the screen blank.
    if (!m_kind.query.opensEmpty) {
        showLastBill();
        return;
    }
    try {
        reloadList();
    } catch (const DbError& e) {
        d->list.clear();
        m_session.prompter.error(e.message());
    }
    clearScreen();
    setState(BillState::Empty);
    emit billChanged();
}

void BillEngine::warnMissingWarehouses(const QStringList& missing)
{
    // Warnings only when the kind asks for them and has a stock effect whose rule supplies the
    // text.
    if (!m_kind.stock.warnMissingWarehouse || !m_kind.stock.effect)
        return;
    for (const QString& w : missing)
        m_session.prompter.warn(StockPoster::missingWarehouseText(m_kind.stock.effect->rule, w));
}

void BillEngine::showLastBill()
{
    try {
        // If reading the list fails, the list is cleared, so showAt(-1) below fails and the screen
        // goes empty.
        reloadList();
    } catch (const DbError& e) {
        d->list.clear();
        m_session.prompter.error(e.message());
    }
    if (!showAt(int(d->list.size()) - 1)) {
        clearScreen();
        setState(BillState::Empty);
        emit billChanged();
    }
}

void BillEngine::NewBill(const QDateTime& now)
{
    // A fresh bill leaves the query window's one-bill mode; a failed reload just empties the list,
    // without a message.
    if (!d->singleNumber.isEmpty()) {
        // The one bill of the query window gives way to the unaudited bills again.
        d->singleNumber.clear();
        try {
            reloadList();
        } catch (const DbError&) {
            d->list.clear();
        }
    }
    d->numberMoment = now;
    HeaderValues kept;
    // The newBillKeeps values are inserted after the kind's defaults, so they override them.
    // Example: a kept warehouse column survives while the total is reset to "0".
    for (const QString& c : m_kind.header.newBillKeeps) {
        if (m_header.contains(c))
            kept.insert(c, m_header.value(c));
    }
    m_header.clear();
    for (const QString& c : m_kind.header.insertColumns)
        m_header.insert(c, m_kind.header.defaults.value(c, QString()));
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        m_header.insert(it.key(), it.value());
    // The number is derived from now, the same moment saved in numberMoment for SaveBill.
    m_header.insert(numberColumn, d->service.NumberAt(now));
    m_header.insert(m_kind.header.dateColumn, now.date().toString(QStringLiteral("yyyy-MM-dd")));
    m_header.insert(m_kind.header.timeColumn, now.time().toString(QStringLiteral("HH:mm:ss")));
    m_header.insert(m_kind.header.operatorColumn, m_session.login.OperatorName);
    m_header.insert(m_kind.header.totalColumn, QStringLiteral("0"));
    m_header.insert(flagColumn, 0);
    // The line model gets the default warehouse before editing starts, so new lines can take it.
    m_lines->setDefaultWarehouse(defaultWarehouse());
    m_lines->setEditing(true);
    m_lines->clearLines();
    m_newBill = true;
    // -1: the new bill is not a row of the list.
    d->position = -1;
    setState(BillState::Editing);
    emit billChanged();
}

bool BillEngine::ModifyBill(const QDateTime& now)
{
    if (m_state != BillState::Browsing && m_state != BillState::AuditMode)
        return false;
    const QString n = number();
    if (n.isEmpty())
        return false;
    // Foreign-prefixed numbers, which reloadList keeps out of the ordinary list, can't be
    // modified.
    if (m_kind.id.isForeign(n)) {
        m_session.prompter.warn(m_kind.id.foreignText);
        return false;
    }
    try {
        // The stored bill, not what the screen held: another workstation may have changed it.
        if (!loadBill(n)) {
            m_session.prompter.warn(QStringLiteral("此单据已经被删除,不能修改!"));
            // The bill is gone; open() rebuilds the screen as when the window first opened.
            open();
            return false;
        }
    } catch (const DbError& e) {
        m_session.prompter.error(e.message());
        return false;
    }
    if (isAudited()) {
        m_session.prompter.warn(QStringLiteral("审核单据，不能修改！"));
        setState(d->singleNumber.isEmpty() ? BillState::Empty : BillState::UnauditMode);
        emit billChanged();
        return false;
    }
    m_lines->setEditing(true);
    const int count = m_lines->lineCount();
    // NextLine is called on the last line only when it holds a goods code and the count is within
    // modifyAppendLimit. Example: limit 20 and 3 lines with a goods code on the last gives
    // NextLine(2).
    if (count > 0 && count <= m_kind.lines.modifyAppendLimit &&
        IsGoodsCode(m_lines->cell(count - 1, LineRole::Code)))
        m_lines->NextLine(count - 1);
    // Modifying restamps the bill's date and time with now.
    m_header.insert(m_kind.header.dateColumn, now.date().toString(QStringLiteral("yyyy-MM-dd")));
    m_header.insert(m_kind.header.timeColumn, now.time().toString(QStringLiteral("HH:mm:ss")));
    m_newBill = false;
    setState(BillState::Editing);
    emit billChanged();
    return true;
}

void BillEngine::CancelEdit()
{
    if (m_state != BillState::Editing)
        return;
    clearScreen();
    setState(BillState::Empty);
    emit billChanged();
}

// Returns whether something was stored. A refused check or failure leaves the state at Editing so
// the user can correct the bill.
bool BillEngine::SaveBill()
{
    if (m_state != BillState::Editing)
        return false;
    Session& s = m_session;
    const bool isNew = m_newBill;
    BillResult result;
    try {
        if (!d->service.CheckBeforeSave(s, m_header, *m_lines))
            return false;
        // Existing bills send the version read at load to Store; new bills send none.
        std::optional<int> version;
        if (!isNew && m_header.contains(m_kind.header.versionColumn))
            version = m_header.value(m_kind.header.versionColumn).toInt();
        result = d->service.Store(m_header, *m_lines, isNew, number(), version,
                                  d->numberMoment.isValid() ? d->numberMoment : QDateTime::currentDateTime());
    } catch (...) {
        ShowFailure(s.prompter);
        return false;
    }
    if (!result.done()) {
        showResultFailure(result);
        return false;
    }
    // done() can hold without stored, so savedNumber changes only for an actual store.
    if (result.stored)
        d->savedNumber = result.number;

    // Back to browsing the unaudited bills, on the last one.
    m_header = result.header;
    m_newBill = false;
    m_lines->setEditing(false);
    d->singleNumber.clear();
    if (m_kind.query.reloadByNumberAfterSave)
        d->orderByNumber = true;
    // The saved bill stays on screen, also when another workstation's bill now comes last.
    showLastBill();
    // showLastBill shows the list's last row. If that is not the saved bill (another workstation's
    // later bill, or number ordering), the saved bill is searched in the list and shown.
    if (result.stored && number() != result.number) {
        const auto at = std::find_if(d->list.cbegin(), d->list.cend(), [&result](const Row& r) {
            return r.value(numberColumn).toString() == result.number;
        });
        if (at != d->list.cend())
            showAt(int(at - d->list.cbegin()));
    }
    return result.stored;
}

bool BillEngine::DeleteBill()
{
    if (m_state != BillState::Browsing && m_state != BillState::AuditMode)
        return false;
    Session& s = m_session;
    const QString n = number();
    // The user is asked before the number is tested.
    if (!s.prompter.ask(QStringLiteral("确定要删除本单据吗？"), programTitle) || n.isEmpty())
        return false;
    // The version read with the bill goes to the service together with the number.
    const BillResult result = d->service.Delete(n, loadedVersion());
    if (!result.done()) {
        showResultFailure(result);
        return false;
    }
    s.prompter.message(QStringLiteral("删除成功!"));
    d->singleNumber.clear();
    showLastBill();
    return true;
}

bool BillEngine::AuditBill(const QDate& today)
{
    Session& s = m_session;
    // Empty passes this test but is refused below with a warning, as is a bill whose first line
    // holds no goods code.
    if (m_state == BillState::Editing || m_state == BillState::UnauditMode)
        return false;
    const QString n = number();
    QStringList missing;
    HeaderValues stored;
    // The audit right is checked before any other test or prompt.
    if (!CheckRight(s, m_kind.id.auditRight, MessageKind::Warning, m_kind.id.auditRightTitle))
        return false;
    try {
        if (m_state == BillState::Empty || n.isEmpty() || m_lines->lineCount() == 0 ||
            !IsGoodsCode(m_lines->cell(0, LineRole::Code))) {
            s.prompter.warn(QStringLiteral("没有记录可审核!"));
            return false;
        }
        // A kind-specific refusal text stops the audit; an empty text lets it go on.
        if (m_kind.order.auditRefusal) {
            const QString why = m_kind.order.auditRefusal(s, n, m_header);
            if (!why.isEmpty()) {
                s.prompter.warn(why);
                return false;
            }
        }
        if (!m_kind.texts.auditQuestion.isEmpty() &&
            !s.prompter.ask(m_kind.texts.auditQuestion, QStringLiteral("单据审核")))
            return false;

    } catch (...) {
        ShowFailure(s.prompter);
        return false;
    }
    const BillResult result = d->service.Audit(n, loadedVersion(), today);
    if (!result.done()) {
        showResultFailure(result);
        return false;
    }
    stored = result.header;
    missing = result.missingWarehouses;

    // The audited bill stays on screen; the list behind it holds the unaudited bills again.
    m_header = stored.isEmpty() ? m_header : stored;
    d->singleNumber.clear();
    try {
        reloadList();
    } catch (const DbError&) {
        d->list.clear();
    }
    // Empty even though the audited bill stays visible, so only New, navigation and Query stay
    // enabled.
    setState(BillState::Empty);
    emit billChanged();

    warnMissingWarehouses(missing);
    // A kind's auditDoneText function, which sees the stored header, takes precedence over its
    // fixed auditDone text.
    const QString done =
        m_kind.texts.auditDoneText ? m_kind.texts.auditDoneText(m_header) : m_kind.texts.auditDone;
    if (!done.isEmpty())
        s.prompter.message(done);
    return true;
}

// Audits through a poster supplied by the caller, with no prompts, state change or list reload.
HeaderValues BillEngine::AuditStored(const QString& n, const QDate& today, StockPoster& poster)
{
    return d->service.AuditInside(n, today, poster);
}

BillService& BillEngine::service()
{
    return d->service;
}

std::optional<int> BillEngine::loadedVersion() const
{
    // nullopt when the header carries no version column.
    if (!m_header.contains(m_kind.header.versionColumn))
        return std::nullopt;
    return m_header.value(m_kind.header.versionColumn).toInt();
}

void BillEngine::showResultFailure(const BillResult& result)
{
    // Failed outcomes show an error; other outcomes show a warning only when they carry text.
    if (result.outcome == BillOutcome::Failed)
        m_session.prompter.error(result.text);
    else if (!result.text.isEmpty())
        m_session.prompter.warn(result.text);
}

QString BillEngine::savedNumber() const
{
    return d->savedNumber;
}

bool BillEngine::UnauditBill()
{
    Session& s = m_session;
    // UnauditMode comes only from an audited bill opened from a query window, so unauditing starts
    // from there.
    if (m_state != BillState::UnauditMode)
        return false;
    const QString n = number();
    if (!CheckRight(s, m_kind.id.unauditRight, MessageKind::Warning, m_kind.id.unauditRightTitle))
        return false;
    try {
        const QString why = d->service.UnauditRefusal(n, m_header);
        if (!why.isEmpty()) {
            s.prompter.warn(why);
            return false;
        }
        if (!s.prompter.ask(m_kind.texts.unauditQuestion, QStringLiteral("单据反审")))
            return false;
    } catch (...) {
        ShowFailure(s.prompter);
        return false;
    }
    const BillResult result = d->service.Unaudit(n, loadedVersion());
    if (!result.done()) {
        showResultFailure(result);
        return false;
    }
    m_header = result.header;
    const QStringList missing = result.missingWarehouses;

    warnMissingWarehouses(missing);
    s.prompter.message(QStringLiteral("反审核成功!"));
    d->singleNumber.clear();
    try {
        reloadList();
    } catch (const DbError&) {
        d->list.clear();
    }
    setState(BillState::Empty);
    emit billChanged();
    // After a successful unaudit the form is asked to close.
    emit closeRequested();
    return true;
}

// Leaves the screen and state as they are and only rebuilds the list of unaudited bills; the
// position drops to -1.
void BillEngine::ReloadUnaudited()
{
    d->singleNumber.clear();
    try {
        reloadList();
    } catch (const DbError& e) {
        d->list.clear();
        m_session.prompter.error(e.message());
    }
}

void BillEngine::First()
{
    if (m_state != BillState::Editing)
        showAt(0);
}

void BillEngine::Prior()
{
    if (m_state == BillState::Editing)
        return;
    // With no row on screen (-1), Prior goes to the last row; otherwise one back, stopping at 0.
    // Example: 5 rows at -1 gives 4, and at 0 stays 0.
    showAt(d->position < 0 ? int(d->list.size()) - 1 : qMax(0, d->position - 1));
}

void BillEngine::Next()
{
    if (m_state == BillState::Editing)
        return;
    // -1 goes to row 0; at the end it stays on size-1. In an empty list qMin gives -1 and showAt
    // refuses.
    showAt(d->position < 0 ? 0 : qMin(int(d->list.size()) - 1, d->position + 1));
}

void BillEngine::Last()
{
    if (m_state != BillState::Editing)
        showAt(int(d->list.size()) - 1);
}

bool BillEngine::ShowBill(const QString& number)
{
    if (m_state == BillState::Editing || number.isEmpty())
        return false;
    // Searches only the current list, so bills outside it (audited, foreign or narrowed away) are
    // not found.
    for (int i = 0; i < d->list.size(); ++i) {
        if (d->list.at(i).value(numberColumn).toString() == number)
            return showAt(i);
    }
    return false;
}

int BillEngine::listSize() const
{
    return int(d->list.size());
}

int BillEngine::listPosition() const
{
    return d->position;
}

bool BillEngine::openFromQuery(const QString& number, bool forAudit)
{
    if (m_state == BillState::Editing || number.isEmpty())
        return false;
    // On failure the previous single number is restored; forAudit keeps the new value.
    const QString previous = d->singleNumber;
    d->singleNumber = number;
    d->forAudit = forAudit;
    try {
        reloadList();
    } catch (const DbError& e) {
        m_session.prompter.error(e.message());
        d->singleNumber = previous;
        return false;
    }
    // The bill does not exist, so the previous list is rebuilt; a failure there empties the list
    // silently.
    if (d->list.isEmpty()) {
        d->singleNumber = previous;
        try {
            reloadList();
        } catch (const DbError&) {
            d->list.clear();
        }
        return false;
    }
    // Set only after the bill was found; it stays set for later reloads of the ordinary list.
    d->orderByNumber = true;
    return showAt(0);
}

bool BillEngine::ShowNarrowedList(const QString& condition, const QVariantList& values)
{
    if (m_state == BillState::Editing)
        return false;
    d->singleNumber.clear();
    try {
        // The condition is appended to the unaudited list's where clause by reloadList.
        reloadList(condition, values);
    } catch (const DbError& e) {
        d->list.clear();
        m_session.prompter.error(e.message());
    }
    if (showAt(0))
        return true;
    clearScreen();
    setState(BillState::Empty);
    emit billChanged();
    return false;
}

bool BillEngine::PreparePrint(Report& report, const QString& number, bool fromQuery)
{
    Session& s = m_session;
    // An empty number means the bill on screen.
    const QString n = number.isEmpty() ? this->number() : number;
    if (n.isEmpty())
        return false;
    if (m_kind.print.refusal) {
        QString refusal;
        try {
            const Rows stored =
                s.db.query(QStringLiteral("select * from ") + quoteIdentifier(m_kind.id.headerTable) +
                               QStringLiteral(" where 单号=?"),
                           {n});
            // The refusal sees the stored header (empty if the bill is gone), not the values on
            // screen.
            refusal = m_kind.print.refusal(stored.isEmpty() ? HeaderValues() : HeaderValuesOf(stored.first()));
        } catch (const DbError& e) {
            s.prompter.error(e.message());
            return false;
        }
        if (!refusal.isEmpty()) {
            s.prompter.warn(refusal);
            return false;
        }
    }
    // A template that fails to load returns false with no message from here.
    if (!report.load(s.programFolder, m_kind.print.templateFile))
        return false;
    report.setTitle(m_kind.print.title);
    report.setDatabase(&s.db);
    try {
        const QString sql =
            fromQuery && !m_kind.print.querySql.isEmpty() ? m_kind.print.querySql : m_kind.print.sql;
        report.setDataSet(s.db.query(sql, {n}));
        report.setCompanyData(ReadCompanyData(s.db));
        if (!m_kind.query.partnerNameColumn.isEmpty()) {
            QString party;
            // For the bill on screen the party name comes from the header in memory, which may
            // hold unsaved edits. Any other number reads it from the table, with a missing row
            // giving an empty name.
            if (n == this->number()) {
                party = m_header.value(m_kind.query.partnerNameColumn).toString();
            } else {
                party = s.db.scalar(QStringLiteral("select ") + m_kind.query.partnerNameColumn +
                                        QStringLiteral(" from ") + quoteIdentifier(m_kind.id.headerTable) +
                                        QStringLiteral(" where 单号=?"),
                                    {n})
                            .value_or(QVariant())
                            .toString();
            }
            report.setPartyName(party);
        }
        if (m_kind.print.prepareReport) {
            HeaderValues header = m_header;
            // prepareReport gets the screen's header for the bill on screen and the stored header
            // otherwise.
            if (n != this->number()) {
                const Rows stored =
                    s.db.query(QStringLiteral("select * from ") + quoteIdentifier(m_kind.id.headerTable) +
                                   QStringLiteral(" where 单号=?"),
                               {n});
                header = stored.isEmpty() ? HeaderValues() : HeaderValuesOf(stored.first());
            }
            m_kind.print.prepareReport(s, report, header);
        }
    } catch (const DbError& e) {
        s.prompter.error(e.message());
        return false;
    }
    return true;
}

bool BillEngine::CanClose()
{
    // Asks only while editing and only when the kind has a close question; otherwise closing is
    // allowed.
    if (m_state != BillState::Editing || m_kind.texts.closeQuestion.isEmpty())
        return true;
    return m_session.prompter.ask(m_kind.texts.closeQuestion, programTitle);
}

QString BillEngine::defaultWarehouse() const
{
    // Resolved per kind through the session each time NewBill calls it.
    return KindDefaultWarehouse(m_session, m_kind);
}

} // namespace mzt
