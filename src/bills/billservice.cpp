/*
 * Carries out save, delete, audit and un-audit for one bill kind against the database, with no
 * window. Save rebuilds the lines in a BillLineModel driven through a prompter that collects
 * warnings, then Store rewrites the header and lines in one transaction. Audit and Unaudit flip
 * 审核标志 with a guarded update and post the stock and debt effects. Each action goes through run,
 * which turns refusals and errors into a BillResult and retries once on a transient database error
 * when it opened the transaction itself. A version column guards every change against edits made
 * elsewhere.
 */
#include "billservice.h"

#include "database.h"
#include "numbers.h"
#include "prompter.h"
#include "rights.h"
#include "session.h"
#include "settings.h"

namespace mzt {

namespace {

const QString numberColumn = QStringLiteral("单号");
const QString flagColumn = QStringLiteral("审核标志");
const QString codeColumn = QStringLiteral("编码");

// Joins count "?" marks with commas: 3 gives "?,?,?" and 0 gives an empty string.
QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// What the kind's checks and the line editor say while the service works with no window: the
// first warning becomes the refusal's text; a question is answered no.
class CollectingPrompter final : public Prompter
{
public:
    // Only the first non-Information message is kept. Later warnings and all information messages
    // are dropped, so a refusal names the earliest problem.
    void message(const QString& text, const QString&, MessageKind kind) override
    {
        if (kind != MessageKind::Information && first.isEmpty())
            first = text;
    }
    // Every confirmation asked by the line editor or the kind's checks takes its declining branch.
    bool ask(const QString&, const QString&) override { return false; }
    QString first;
};

// Each entry is tagged "重要" and carries the login's computer name, operator name and job number.
void writeLog(Session& s, const QString& text)
{
    WriteOperationLog(s.db, s.login.ComputerName, s.login.OperatorName, s.login.JobNo, QStringLiteral("重要"),
                      text);
}

const QString staleText = QStringLiteral("此单据已经在其他地方被修改,请重新打开后再操作!");

} // namespace

HeaderValues HeaderValuesOf(const Row& row)
{
    HeaderValues values;
    for (int i = 0; i < row.count(); ++i)
        values.insert(row.fieldName(i), row.value(i));
    return values;
}

bool IsAuditedFlag(const QVariant& flag)
{
    // A boolean column is taken as it is. Any other value counts as audited only when it reads as
    // the number 1, so 0 or 2 do not.
    if (flag.typeId() == QMetaType::Bool)
        return flag.toBool();
    return Decimal::fromVariant(flag) == Decimal(1);
}

bool IsGoodsCode(const QString& code)
{
    const QString c = code.trimmed();
    // The code is trimmed first. A "0" code marks a cleared or dropped line, and
    // PrepareLinesForSave writes "0" into every cell of a dropped line.
    return !c.isEmpty() && c != QStringLiteral("0");
}

BillResult BillResult::refused(BillRefusalKind kind, const QString& text, const QString& number)
{
    BillResult r;
    r.outcome = BillOutcome::Refused;
    r.refusal = kind;
    r.text = text;
    r.number = number;
    return r;
}

BillResult BillResult::failed(const QString& text)
{
    BillResult r;
    r.outcome = BillOutcome::Failed;
    r.text = text;
    return r;
}

int BillResult::version() const
{
    // toInt gives 0 when 版本 is missing or not a number.
    return header.value(QStringLiteral("版本")).toInt();
}

LineEditorConfig LineEditorConfigOf(Session& session, const BillKind& kind)
{
    LineEditorConfig config = kind.lines.editor;
    // Kinds that do not use the price picture always show two decimals.
    config.pricePicture =
        kind.lines.usePricePicture ? session.settings.pricePicture() : QStringLiteral("0.00");
    // The stored setting replaces the kind's default discount only when the kind names a settings
    // key, with the kind's own value as the fallback.
    if (!kind.lines.defaultDiscountKey.isEmpty())
        config.defaultDiscount =
            session.settings.value(kind.lines.defaultDiscountKey, config.defaultDiscount);
    config.defaultWarehouse = KindDefaultWarehouse(session, kind);
    return config;
}

QString KindDefaultWarehouse(Session& session, const BillKind& kind)
{
    try {
        // Without a kind-specific key, the login's default warehouse wins when it is set. With a
        // key, the stored name counts only while it is still a row of 货位.
        if (kind.lines.defaultWarehouseKey.isEmpty()) {
            if (!session.login.DefaultWarehouse.isEmpty())
                return session.login.DefaultWarehouse;
        } else {
            const QString name = session.settings.defaultWarehouse(kind.lines.defaultWarehouseKey);
            if (session.db.exists(QStringLiteral("select 1 from 货位 where 货位名称=?"), {name}))
                return name;
        }
        // Until the user sets one, the first warehouse: a line never goes without one.
        return session.db
            .scalar(QStringLiteral("select 货位名称 from 货位 where 货位名称 is not null and 货位名称<>'' "
                                   "order by 货位编码, 货位名称 limit 1"))
            .value_or(QVariant())
            .toString();
    } catch (const DbError&) {
        // No warehouse list: no default.
    }
    // Reached only when a warehouse query throws.
    return {};
}

void TypeLineInputs(BillLineModel& lines, const LineLayout& layout, const QList<BillLineInput>& inputs)
{
    // Roles the layout lacks are skipped without a message, so one input type serves every kind.
    auto setRole = [&](int row, LineRole role, const QString& text) {
        if (layout.has(role))
            lines.setCell(row, layout.columnOf(role), text);
    };
    int row = 0;
    for (const BillLineInput& in : inputs) {
        // Each input beyond the existing lines appends one by NextLine on the last row. clearLines
        // leaves a single empty line for the first input.
        if (row >= lines.lineCount())
            lines.NextLine(lines.lineCount() - 1);
        // The order matters. The code comes first so that FillLine sets unit, price and discount
        // from the goods. The unit follows so that LeaveUnitCell converts the price. Explicit
        // discount and price then override the proposals, and LeaveQuantityCell comes last to
        // compute the amount.
        setRole(row, LineRole::Code, in.code);
        // With fromPick, only an exact code or barcode match fills the line. With no match the
        // line stays as typed, and PrepareLinesForSave later drops it as no active goods item.
        lines.FillLine(row, in.code, true);
        if (!in.unit.isEmpty()) {
            setRole(row, LineRole::Unit, in.unit);
            lines.LeaveUnitCell(row);
        }
        if (in.discount)
            setRole(row, LineRole::Discount, in.discount->toString());
        if (in.price)
            setRole(row, LineRole::Price, in.price->toString());
        setRole(row, LineRole::Quantity, in.quantity.toString());
        setRole(row, LineRole::Warehouse, in.warehouse);
        // An empty warehouse cell is then replaced by the default warehouse.
        if (in.warehouse.isEmpty())
            lines.fillDefaultWarehouse(row);
        setRole(row, LineRole::TargetWarehouse, in.targetWarehouse);
        if (!in.remark.isEmpty())
            setRole(row, LineRole::Remark, in.remark);
        if (!in.productionDate.isEmpty())
            setRole(row, LineRole::ProductionDate, in.productionDate);
        // Sets amount = discount × quantity × price from the cells typed above.
        lines.LeaveQuantityCell(row);
        ++row;
    }
}

BillService::BillService(Session& session, const BillKind& kind) : m_session(session), m_kind(kind) {}

template <typename Action>
BillResult BillService::run(const QString& number, Action&& action)
{
    BillResult result;
    result.number = number;
    // A retry is allowed only when this call owns the transaction. Inside a caller's transaction,
    // a transient error is reported as Failed.
    const bool outermost = !m_session.db.inTransaction();
    // The loop runs at most twice; the second pass happens only after a transient DbError on
    // attempt 0.
    for (int attempt = 0;; ++attempt) {
        try {
            action(result);
            result.outcome = BillOutcome::Done;
            return result;
        } catch (const BillRefusal& r) {
            result.outcome = BillOutcome::Refused;
            result.refusal = r.kind();
            result.text = r.text();
        } catch (const ActionRefusal& r) {
            result.outcome = BillOutcome::Refused;
            result.refusal = BillRefusalKind::Other;
            result.text = r.text();
        } catch (const DbError& e) {
            if (outermost && attempt == 0 && e.isTransient()) {
                // Whatever the failed attempt wrote into result is discarded, so the retry starts
                // from a fresh result with the same number.
                result = BillResult();
                result.number = number;
                continue;
            }
            result.outcome = BillOutcome::Failed;
            result.text = e.message();
        } catch (const std::exception& e) {
            result.outcome = BillOutcome::Failed;
            result.text = QString::fromUtf8(e.what());
        }
        return result;
    }
}

void BillService::requireRight(const QString& right)
{
    if (!HasRight(m_session.db, m_session.login.JobNo, right))
        throw BillRefusal(noRightText(), BillRefusalKind::NoRight);
}

QString BillService::versionCondition(std::optional<int> version, QVariantList& values) const
{
    // Without a version the condition is empty and nothing is bound. With version 7 it appends "
    // and <versionColumn>=?" and binds 7 after the values already in the list, so callers add
    // their own values first.
    if (!version)
        return {};
    values << *version;
    return QStringLiteral(" and ") + m_kind.header.versionColumn + QStringLiteral("=?");
}

void BillService::refuseStateChange(const QString& number, bool wantAudited, const QString& auditedText,
                                    const QString& notAuditedText, const QString& deletedText)
{
    // Called only after a guarded update or delete touched no row. It reads the current flag to
    // tell which state blocked the change, and it throws in every case.
    const Rows rows =
        m_session.db.query(QStringLiteral("select 审核标志 from ") + quoteIdentifier(m_kind.id.headerTable) +
                               QStringLiteral(" where 单号=?"),
                           {number});
    if (rows.isEmpty())
        throw BillRefusal(deletedText, BillRefusalKind::Deleted);
    const bool audited = IsAuditedFlag(rows.first().value(0));
    if (audited && !wantAudited)
        throw BillRefusal(auditedText, BillRefusalKind::Audited);
    if (!audited && wantAudited)
        throw BillRefusal(notAuditedText, BillRefusalKind::NotAudited);
    // The row exists in the wanted state, so the version condition, or a change in between,
    // stopped the statement.
    throw BillRefusal(staleText, BillRefusalKind::Stale);
}

HeaderValues BillService::readHeader(const QString& number)
{
    const Rows header =
        m_session.db.query(QStringLiteral("select * from ") + quoteIdentifier(m_kind.id.headerTable) +
                               QStringLiteral(" where 单号=?"),
                           {number});
    // Gives an empty map when the bill no longer exists.
    return header.isEmpty() ? HeaderValues() : HeaderValuesOf(header.first());
}

// ---- Save -------------------------------------------------------------------------------

bool BillService::CheckBeforeSave(Session& session, const HeaderValues& header, BillLineModel& lines)
{
    // A kind without a checkBeforeSave hook accepts every draft.
    return !m_kind.lines.checkBeforeSave || m_kind.lines.checkBeforeSave(session, header, lines);
}

BillResult BillService::Save(const BillDraft& draft)
{
    Session& s = m_session;
    // Line-editing messages go to this collector instead of the user's prompter. silent shares the
    // real session's database, login, settings and program folder.
    CollectingPrompter quiet;
    Session silent{s.db, quiet, s.login, s.settings, s.programFolder};
    // A fresh model tied to no window, configured like the kind's editor with the session's
    // settings applied.
    BillLineModel lines(silent, LineEditorConfigOf(s, m_kind));
    const LineLayout& layout = m_kind.lines.editor.layout;

    // newUnderNumber stores a new bill under the caller's number instead of a generated one.
    const bool isNew = draft.number.isEmpty() || draft.newUnderNumber;
    HeaderValues header;
    try {
        lines.setEditing(true);
        lines.clearLines();
        TypeLineInputs(lines, layout, draft.lines);
        lines.Recalculate();
        // Any warning raised while typing the lines refuses the save with that warning's text,
        // before anything is written.
        if (!quiet.first.isEmpty()) // a unit the goods item does not have, and the like
            return BillResult::refused(BillRefusalKind::Invalid, quiet.first, draft.number);

        // The header as the window would hold it: the kind's columns and defaults, then the
        // caller's values; a stored bill keeps its number.
        for (const QString& c : m_kind.header.insertColumns)
            header.insert(c, m_kind.header.defaults.value(c, QString()));
        // Caller values override the kind's defaults. The number, date, time and flag set below
        // override the caller's values.
        for (auto it = draft.header.cbegin(); it != draft.header.cend(); ++it)
            header.insert(it.key(), it.value());
        // A new bill gets a number made from the draft moment; Store may still move it on when
        // that number is taken.
        header.insert(numberColumn, isNew && !draft.newUnderNumber ? NumberAt(draft.moment) : draft.number);
        header.insert(m_kind.header.dateColumn, draft.moment.date().toString(QStringLiteral("yyyy-MM-dd")));
        header.insert(m_kind.header.timeColumn, draft.moment.time().toString(QStringLiteral("HH:mm:ss")));
        // A caller-supplied operator is kept; otherwise the logged-in operator is used.
        if (!draft.header.contains(m_kind.header.operatorColumn))
            header.insert(m_kind.header.operatorColumn, s.login.OperatorName);
        // A saved bill is always unaudited.
        header.insert(flagColumn, 0);

        // The check runs with the silent session, so its warnings land in quiet.first and become
        // the refusal text.
        if (!CheckBeforeSave(silent, header, lines))
            return BillResult::refused(BillRefusalKind::Invalid, quiet.first, draft.number);
    } catch (const DbError& e) {
        return BillResult::failed(e.message());
    }
    // A newUnderNumber draft passes no old number, so Store treats it as new. Because keepNumber
    // is set, a taken number is refused instead of renumbered.
    return Store(header, lines, isNew, draft.newUnderNumber ? QString() : draft.number, draft.version, draft.moment,
                 draft.newUnderNumber);
}

BillResult BillService::Store(const HeaderValues& screenHeader, BillLineModel& lines, bool isNew,
                              const QString& oldNumber, std::optional<int> version, const QDateTime& moment,
                              bool keepNumber)
{
    Session& s = m_session;
    Database& db = s.db;
    QString problem;
    try {
        // Dropping and the save check run before run and outside any transaction. A problem
        // refuses with the old number, and nothing is written.
        lines.PrepareLinesForSave();
        problem = lines.SaveProblem();
    } catch (const DbError& e) {
        return BillResult::failed(e.message());
    }
    if (!problem.isEmpty())
        return BillResult::refused(BillRefusalKind::Invalid, problem, oldNumber);
    // The row indexes to store are fixed before the transaction, so a retry reuses the same rows.
    const QList<int> rows = lines.validRows();

    // Prepared statements go after the transaction has ended (PostgreSQL cannot free them
    // inside an aborted one).
    std::optional<Statement> insertHeader;
    std::optional<Statement> insertLine;
    std::optional<GoodsUnitsReader> goodsReader;
    // A new bill passes no number to run; the number actually stored is put into result at the
    // end.
    return run(isNew ? QString() : oldNumber, [&](BillResult& result) {
        HeaderValues header = screenHeader;
        TransactionGuard tx(db);
        int nextVersion = 0;
        // A number that the kind's id marks as foreign is refused with the kind's text before any
        // read.
        if (!isNew && m_kind.id.isForeign(oldNumber))
            throw BillRefusal(m_kind.id.foreignText, BillRefusalKind::Other);
        if (!isNew) {
            // Only the unaudited bill this window loaded is replaced; one audited, deleted or
            // changed meanwhile is left alone.
            const Rows stored =
                db.query(QStringLiteral("select 审核标志,") + m_kind.header.versionColumn +
                             QStringLiteral(" from ") + quoteIdentifier(m_kind.id.headerTable) +
                             QStringLiteral(" where 单号=?") + db.dialect().forUpdate(),
                         {oldNumber});
            // The row locked by forUpdate decides the outcome: gone, audited, or a version
            // different from the draft's each refuses.
            if (stored.isEmpty())
                throw BillRefusal(QStringLiteral("此单据已经被删除,不能保存!"), BillRefusalKind::Deleted);
            if (IsAuditedFlag(stored.first().value(0)))
                throw BillRefusal(QStringLiteral("此单据已经审核,不能修改!"), BillRefusalKind::Audited);
            const int storedVersion = stored.first().value(1).toInt();
            // Without a version from the caller, the stored version is accepted as it is.
            if (version && *version != storedVersion)
                throw BillRefusal(staleText, BillRefusalKind::Stale);
            // The replacement gets the next version, so a holder of the old version is refused as
            // stale.
            nextVersion = storedVersion + 1;
            // Header and lines are deleted and inserted again instead of updated. The 审核标志=0 guard
            // repeats the check made above under the lock.
            db.exec(QStringLiteral("delete from ") + quoteIdentifier(m_kind.id.headerTable) +
                        QStringLiteral(" where 单号=? and 审核标志=0"),
                    {oldNumber});
            db.exec(QStringLiteral("delete from ") + quoteIdentifier(m_kind.id.lineTable) +
                        QStringLiteral(" where 单号=?"),
                    {oldNumber});
        }

        // The stored values of every line whose goods still exist; the total is theirs.
        QList<HeaderValues> pending;
        // The total sums only the lines stored here, not the model's total.
        Decimal total;
        const QString amountColumn = m_kind.stock.columns.amount;
        goodsReader.emplace(db);
        for (const int row : rows) {
            const QString code = lines.cell(row, LineRole::Code).trimmed();
            const std::optional<GoodsUnits> goods = goodsReader->read(code);
            // A code that no longer reads as goods at this point is skipped: it is neither stored
            // nor counted.
            if (!goods)
                continue;
            const SaveLineContext ctx{s,      header, lines.line(row), m_kind.lines.editor.layout,
                                      *goods, row + 1};
            // The kind builds each line's column values from the context. 序号 defaults to the grid
            // row + 1, so row 0 becomes 序号 1, and rows that are not stored leave gaps.
            HeaderValues values = m_kind.lines.values(ctx);
            if (!values.contains(QStringLiteral("序号")))
                values.insert(QStringLiteral("序号"), row + 1);
            // When the kind supplies the amount column, that value is added; otherwise the line's
            // Amount cell is used.
            total += values.contains(amountColumn) ? Decimal::fromVariant(values.value(amountColumn))
                                                   : ctx.number(LineRole::Amount);
            pending.append(values);
        }

        // The lines are empty and the kind does not keep such bills. A replaced bill stays deleted
        // and is logged as a change, a new one is never inserted, and result.stored is false.
        if (pending.isEmpty() && !m_kind.lines.keepWithoutLines) {
            // Nothing worth keeping: a new bill leaves no trace, a changed one is gone.
            if (!isNew)
                writeLog(s, QStringLiteral("修改") + m_kind.id.noun + QStringLiteral("单据,单据号为:") +
                                oldNumber);
            tx.commit();
            result.stored = false;
            result.header = header;
            return;
        }

        // The header total is recomputed from the stored lines, replacing whatever the caller
        // sent.
        header.insert(m_kind.header.totalColumn, total.toVariant());
        header.insert(flagColumn, 0);
        // Each insert column except number, total and flag is normalised against its default. A
        // default that parses as a number makes the column numeric.
        for (const QString& c : m_kind.header.insertColumns) {
            if (c == numberColumn || c == m_kind.header.totalColumn || c == flagColumn)
                continue;
            const QVariant v = header.value(c);
            const QVariant def = m_kind.header.defaults.value(c);
            const QString text = v.isNull() ? QString() : v.toString().trimmed();
            const bool numeric = def.isValid() && Decimal::parse(def.toString()).has_value();
            // Empty text, or non-numeric text in a numeric column, falls back to the default, or
            // to empty text when there is none. For example, default "0" with text "abc" stores
            // the default, and text " 12.50 " is stored as a decimal.
            if (text.isEmpty() || (numeric && !Decimal::parse(text)))
                header.insert(c, def.isValid() ? def : QVariant(QString()));
            else
                header.insert(c, numeric ? Decimal::fromText(text).toVariant() : QVariant(v.toString()));
        }
        // The kind's hook runs after normalisation and can change any header value before the
        // version is set.
        if (m_kind.header.prepareHeader)
            m_kind.header.prepareHeader(s, header);
        // New bills start at version 0, replaced ones at the stored version + 1.
        header.insert(m_kind.header.versionColumn, nextVersion);

        QStringList columns = m_kind.header.insertColumns;
        columns << m_kind.header.versionColumn;
        // A number once handed out names its document for ever: a new bill whose number was
        // taken (by a bill stored meanwhile, or by one deleted since) moves on to the next one.
        // The insert skips a taken number instead of failing, so the transaction stays usable.
        insertHeader.emplace(db, QStringLiteral("insert into ") + quoteIdentifier(m_kind.id.headerTable) +
                                     QLatin1Char('(') + columns.join(QLatin1Char(',')) +
                                     QStringLiteral(") values(") + placeholders(columns.size()) +
                                     QStringLiteral(") on conflict (单号) do nothing"));
        // A replaced bill keeps its old number; a new one starts from the number Save put into the
        // header.
        QString n = isNew ? header.value(numberColumn).toString() : oldNumber;
        QDateTime at = moment.isValid() ? moment : QDateTime::currentDateTime();
        // For a new bill, each failed try moves the moment on by one second and asks NumberAt for
        // the next number. It gives up after attempt 86400. A replaced bill, or keepNumber,
        // refuses at the first failure.
        for (int attempt = 0;; ++attempt) {
            header.insert(numberColumn, n);
            // IssueNumber must accept n before the insert is tried; a rejected number moves on
            // like a taken one.
            if (!isNew || IssueNumber(db, n)) {
                QVariantList values;
                for (const QString& c : columns)
                    values << header.value(c);
                if (insertHeader->exec(values) == 1)
                    break;
            }
            if (!isNew || keepNumber || attempt >= 86400)
                throw BillRefusal(QStringLiteral("单据号") + n + QStringLiteral("已经存在,不能保存!"),
                                  BillRefusalKind::NumberTaken);
            at = at.addSecs(1);
            n = NumberAt(at);
        }

        // The log names the final number, which may differ from the one Save proposed.
        writeLog(s, (isNew ? QStringLiteral("新增") : QStringLiteral("修改")) + m_kind.id.noun +
                        QStringLiteral("单据,单据号为:") + n);

        insertLine.emplace(db, QStringLiteral("insert into ") + quoteIdentifier(m_kind.id.lineTable) +
                                   QLatin1Char('(') + m_kind.lines.insertColumns.join(QLatin1Char(',')) +
                                   QStringLiteral(") values(") +
                                   placeholders(m_kind.lines.insertColumns.size()) + QLatin1Char(')'));
        for (HeaderValues& p : pending) {
            // Every line takes the number the header finally got.
            p.insert(numberColumn, n);
            QVariantList values;
            for (const QString& c : m_kind.lines.insertColumns)
                values << p.value(c);
            insertLine->exec(values);
        }
        // afterSave runs inside the transaction, so its writes commit or roll back together with
        // the bill.
        if (m_kind.lines.afterSave)
            m_kind.lines.afterSave(s, header, lines);
        tx.commit();
        result.stored = true;
        result.number = n;
        result.header = header;
    });
}

// ---- Delete -----------------------------------------------------------------------------

BillResult BillService::Delete(const QString& number, std::optional<int> version)
{
    Session& s = m_session;
    return run(number, [&](BillResult&) {
        // Checked before the transaction opens, so a foreign bill is never deleted here.
        if (m_kind.id.isForeign(number))
            throw BillRefusal(m_kind.id.foreignText, BillRefusalKind::Other);
        TransactionGuard tx(s.db);
        QVariantList values{number};
        const QString versioned = versionCondition(version, values);
        // The header delete carries every guard: the row must be unaudited and, when a version is
        // given, still at that version. Lines are deleted only after it removed exactly one row.
        const int removed =
            s.db.exec(QStringLiteral("delete from ") + quoteIdentifier(m_kind.id.headerTable) +
                          QStringLiteral(" where 单号=? and 审核标志=0") + versioned,
                      values);
        // refuseStateChange always throws, so the line delete below runs only after a successful
        // header delete.
        if (removed != 1)
            refuseStateChange(number, false, QStringLiteral("此单据已经审核,不能删除!"), QString(),
                              QStringLiteral("此单据已经被删除!"));
        s.db.exec(QStringLiteral("delete from ") + quoteIdentifier(m_kind.id.lineTable) +
                      QStringLiteral(" where 单号=?"),
                  {number});
        writeLog(s, QStringLiteral("删除") + m_kind.id.noun + QStringLiteral("单据,单据号为:") + number);
        tx.commit();
    });
}

// ---- Audit and un-audit -----------------------------------------------------------------

// The stored lines of a bill as the stock ledger sees them, staged in one direction and
// posted together in the ledger's lock order. A line whose goods item is gone cannot be
// valued: the audit refuses it; an un-audit finds nothing left to give back (the goods' stock
// rows went with it) and passes it by.
void BillService::postStoredLines(const QString& number, const HeaderValues& header, StockPoster& poster,
                                  StockDirection direction)
{
    // Kinds with no stock effect post nothing, so audit and un-audit change only the flag and what
    // follows.
    if (!m_kind.stock.effect)
        return;
    Session& s = m_session;
    // Every staged line is posted under this document's kind key, number and operator.
    poster.setDocument({m_kind.id.key, number, s.login.OperatorName});
    const StockEffect& effect = *m_kind.stock.effect;
    // A count's un-audit gives back exactly what its audit moved, as the stock journal holds
    // it. Every other kind posts its stored lines back by its rule (a value at cost is read
    // again at the un-audit).
    if (direction == StockDirection::Unaudit && effect.kind == StockEffectKind::Count) {
        poster.AddJournalReversal(true, false); // 库存2 was not moved by the count
        poster.Post();
        return;
    }
    const StockLineColumns& c = m_kind.stock.columns;
    // A kind whose lines name no warehouse posts them all into the header's.
    const bool ownWarehouse = !c.warehouse.isEmpty();
    // headerWarehouse is read once and used for every line when the kind's lines have no warehouse
    // column.
    const QString headerWarehouse = ownWarehouse ? QString() : header.value(c.headerWarehouse).toString().trimmed();
    // The select always starts with six fixed positions: warehouse or the literal '', code, unit,
    // quantity, amount and 序号. Optional columns follow, with their positions kept in base and
    // target: 6 and 7 when both exist, target 6 when only it does.
    QStringList columns{ownWarehouse ? c.warehouse : QStringLiteral("''"), codeColumn, c.unit, c.quantity, c.amount,
                        QStringLiteral("序号")};
    const int base = c.baseQuantity.isEmpty() ? -1 : int(columns.size());
    if (base >= 0)
        columns << c.baseQuantity;
    const int target = c.targetWarehouse.isEmpty() ? -1 : int(columns.size());
    if (target >= 0)
        columns << c.targetWarehouse;
    const Rows lines =
        s.db.query(QStringLiteral("select ") + columns.join(QLatin1Char(',')) + QStringLiteral(" from ") +
                       quoteIdentifier(m_kind.id.lineTable) + QStringLiteral(" where 单号=? order by 序号"),
                   {number});
    for (const Row& r : lines) {
        StockLine line;
        line.warehouse = ownWarehouse ? r.value(0).toString() : headerWarehouse;
        line.code = r.value(1).toString().trimmed();
        // Lines with an empty or "0" code are not posted.
        if (!IsGoodsCode(line.code))
            continue;
        line.unit = r.value(2).toString();
        line.quantity = Decimal::fromVariant(r.value(3));
        line.amount = Decimal::fromVariant(r.value(4));
        line.sequence = r.value(5).toInt();
        if (base >= 0)
            line.baseQuantity = Decimal::fromVariant(r.value(base));
        if (target >= 0)
            line.targetWarehouse = r.value(target).toString();
        // AddLine only stages the line; the staged lines go to the ledger together at Post, after
        // every line has been read.
        const PostOutcome out = poster.AddLine(effect, direction, line);
        if (!out.goodsFound && direction == StockDirection::Audit)
            throw BillRefusal(QStringLiteral("商品[") + line.code + QStringLiteral("]已经不存在,不能审核!"),
                              BillRefusalKind::Goods);
    }
    poster.Post();
}

// Runs inside the caller's transaction, so any throw here also rolls back the flag change and the
// log row.
HeaderValues BillService::AuditInside(const QString& n, const QDate& today, StockPoster& poster,
                                      std::optional<int> version)
{
    Session& s = m_session;
    if (m_kind.id.isForeign(n))
        throw BillRefusal(m_kind.id.foreignText, BillRefusalKind::Other);
    const QString date = today.toString(QStringLiteral("yyyy-MM-dd"));
    QVariantList values{date, n};
    const QString versioned = versionCondition(version, values);
    // One guarded update sets the flag and the audit date and bumps the version. Only an unaudited
    // row, at the given version when one is passed, changes.
    const int changed = s.db.exec(QStringLiteral("update ") + quoteIdentifier(m_kind.id.headerTable) +
                                      QStringLiteral(" set 审核标志=1, ") + m_kind.header.auditDateColumn +
                                      QStringLiteral("=?, ") + m_kind.header.versionColumn +
                                      QLatin1Char('=') + m_kind.header.versionColumn +
                                      QStringLiteral("+1 where 单号=? and 审核标志=0") + versioned,
                                  values);
    // Zero rows changed means the bill is already audited, deleted or changed; refuseStateChange
    // decides which and throws.
    if (changed != 1)
        refuseStateChange(n, false, QStringLiteral("此单据已经审核,不能重复审核!"), QString(),
                          QStringLiteral("此单据已经被删除,不能审核!"));
    writeLog(s, QStringLiteral("审核") + m_kind.id.noun + QStringLiteral("单据,单据号为:") + n);
    // Read again after the update, so the hooks and the poster see the new flag, audit date and
    // version.
    const HeaderValues stored = readHeader(n);
    // The kind's order check runs after the flag is set, so its refusal undoes the audit through
    // the rollback.
    if (m_kind.order.auditRefusal) {
        const QString why = m_kind.order.auditRefusal(s, n, stored);
        if (!why.isEmpty())
            throw BillRefusal(why, BillRefusalKind::Other);
    }
    postStoredLines(n, stored, poster, StockDirection::Audit);
    // The debt is written at audit only for kinds that ask for it, after the stock has been
    // posted.
    if (m_kind.money.debt && m_kind.money.debt->writtenAtAudit)
        WriteBillDebt(s.db, *m_kind.money.debt, n, stored);
    if (m_kind.order.afterAudit) {
        AuditContext ctx{s, n, stored, poster, StockDirection::Audit};
        m_kind.order.afterAudit(ctx);
    }
    return stored;
}

BillResult BillService::Audit(const QString& number, std::optional<int> version, const QDate& today)
{
    Session& s = m_session;
    return run(number, [&](BillResult& result) {
        requireRight(m_kind.id.auditRight);
        // A bill with no goods line is refused here only while it is still unaudited. An audited
        // or missing bill goes on to AuditInside, which refuses it with its state's text.
        if (!s.db.exists(QStringLiteral("select 1 from ") + quoteIdentifier(m_kind.id.lineTable) +
                             QStringLiteral(" where 单号=? and 编码 is not null and 编码<>'' and 编码<>'0'"),
                         {number}) &&
            s.db.exists(QStringLiteral("select 1 from ") + quoteIdentifier(m_kind.id.headerTable) +
                            QStringLiteral(" where 单号=? and 审核标志=0"),
                        {number}))
            throw BillRefusal(QStringLiteral("没有记录可审核!"), BillRefusalKind::NoLines);
        // The poster's prepared statements go after the transaction has ended.
        StockPoster poster(s.db);
        TransactionGuard tx(s.db);
        // result.header holds the header as read right after the flag change.
        result.header = AuditInside(number, today, poster, version);
        // Warehouses the poster could not find are passed back to the caller with the result.
        result.missingWarehouses = poster.missingWarehouses();
        tx.commit();
    });
}

QString BillService::NumberAt(const QDateTime& moment) const
{
    // The kind's own number maker wins; otherwise the number comes from the kind's prefix and the
    // moment.
    return m_kind.header.makeNumber ? m_kind.header.makeNumber(m_session, moment)
                                    : MakeBillNumber(m_kind.id.prefix, moment);
}

// Asks the order hook first, then the debt check. The first non-empty text is the refusal; an
// empty result means the un-audit may proceed. It opens no transaction.
QString BillService::UnauditRefusal(const QString& number, const HeaderValues& header)
{
    if (m_kind.order.unauditRefusal) {
        const QString why = m_kind.order.unauditRefusal(m_session, number, header);
        if (!why.isEmpty())
            return why;
    }
    return m_kind.money.debt ? BillDebtRefusal(m_session.db, *m_kind.money.debt, number) : QString();
}

BillResult BillService::Unaudit(const QString& number, std::optional<int> version)
{
    Session& s = m_session;
    const QString logText =
        QStringLiteral("反审核") + m_kind.id.noun + QStringLiteral("单据,单据号为:") + number;
    return run(number, [&](BillResult& result) {
        requireRight(m_kind.id.unauditRight);
        std::optional<StockPoster> poster; // outlives the transaction
        poster.emplace(s.db);
        TransactionGuard tx(s.db);
        // A kind that logs "before" has its row first in the same transaction, so a refused or
        // failed un-audit leaves no log row behind.
        if (m_kind.texts.logUnauditBeforeQuestion)
            writeLog(s, logText);
        QVariantList values{number};
        const QString versioned = versionCondition(version, values);
        // Mirrors the audit update: only an audited row, at the given version when one is passed,
        // is flipped back and has its version bumped.
        const int changed = s.db.exec(QStringLiteral("update ") + quoteIdentifier(m_kind.id.headerTable) +
                                          QStringLiteral(" set 审核标志=0, ") + m_kind.header.versionColumn +
                                          QLatin1Char('=') + m_kind.header.versionColumn +
                                          QStringLiteral("+1 where 单号=? and 审核标志=1") + versioned,
                                      values);
        // auditedText is empty because wantAudited is true, so that branch cannot be taken here.
        if (changed != 1)
            refuseStateChange(number, true, QString(), QStringLiteral("此单据已经反审核,不能重复反审核!"),
                              QStringLiteral("此单据已经被删除,不能反审核!"));
        // Kinds that log afterwards write their row only once the flag change has succeeded.
        if (!m_kind.texts.logUnauditBeforeQuestion)
            writeLog(s, logText);
        const HeaderValues stored = readHeader(number);
        // A refusal after the flag change rolls the flip back with the transaction.
        if (m_kind.order.unauditRefusal) {
            const QString why = m_kind.order.unauditRefusal(s, number, stored);
            if (!why.isEmpty())
                throw BillRefusal(why, BillRefusalKind::Other);
        }
        // Stock first, then the debt: the global lock order.
        postStoredLines(number, stored, *poster, StockDirection::Unaudit);
        // The debt check runs after stock was given back. A debt that cannot be removed refuses
        // the whole un-audit, stock included.
        if (m_kind.money.debt) {
            if (const QString why = BillDebtRefusal(s.db, *m_kind.money.debt, number); !why.isEmpty())
                throw BillRefusal(why, BillRefusalKind::Debt);
            RemoveBillDebt(s.db, *m_kind.money.debt, number);
        }
        // beforeUnaudit runs after stock and debt are reversed, still inside the transaction.
        if (m_kind.order.beforeUnaudit) {
            AuditContext ctx{s, number, stored, *poster, StockDirection::Unaudit};
            m_kind.order.beforeUnaudit(ctx);
        }
        result.missingWarehouses = poster->missingWarehouses();
        // Read again so the result carries the new version that the caller's next guarded call
        // needs.
        result.header = readHeader(number);
        tx.commit();
    });
}

} // namespace mzt
