/*
 * Loads, filters, saves and deletes the rows of the one table a MasterListConfig describes, with
 * every statement sent through the session's database and every message or question through its
 * prompter. Each load method first stores its where clause in m_lastCondition and then hands it to
 * select(), which puts the SQL together. save() trims its input, checks required and number boxes,
 * finds the row by the save keys, lets checkBeforeSave refuse, asks, and then inserts or updates.
 * remove() deletes by the delete keys. Both write their operation-log row and run the subclass
 * hooks inside one TransactionGuard. Column and table names are spliced only through
 * quoteIdentifier, and typed values are always bound.
 */
#include "masterlist.h"

#include "numbers.h"
#include "rights.h"

#include <exception>
#include <utility>

namespace mzt {

namespace {

// Accepts only a column of the config and returns its quoted name, so the result can be spliced
// into an order or where clause; any other name throws InvalidNameError.
QString fieldOrThrow(const MasterListConfig& config, const QString& field)
{
    if (!config.column(field))
        throw InvalidNameError(field, QStringLiteral("不是本资料的列"));
    return quoteIdentifier(field);
}

// The server's text of a refused statement, else the text of whatever a hook threw.
QString errorText(const std::exception& e)
{
    // A DbError gives the server's own message; any other exception, such as one thrown by a hook,
    // gives what() read as UTF-8.
    if (const auto* db = dynamic_cast<const DbError*>(&e))
        return db->message();
    return QString::fromUtf8(e.what());
}

// The box's label without its marks: "期初应付：" gives "期初应付".
QString plainLabel(const MasterColumn& c)
{
    QString label = c.caption.isEmpty() ? c.field : c.caption;
    // The marks are removed wherever they occur, not only at the end: "会员卡号*" gives "会员卡号", and an
    // empty caption falls back to the field name.
    for (const QString& mark : {QStringLiteral("："), QStringLiteral(":"), QStringLiteral("*")})
        label.remove(mark);
    return label.trimmed();
}

} // namespace

// Only the values are trimmed; keys are copied unchanged, and an empty map gives an empty map.
FieldValues trimmedValues(const FieldValues& values)
{
    FieldValues out;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        out.insert(it.key(), it.value().trimmed());
    return out;
}

// Linear scan in column order; with duplicate field names the first one wins. The pointer refers
// into columns.
const MasterColumn* MasterListConfig::column(const QString& field) const
{
    for (const MasterColumn& c : columns) {
        if (c.field == field)
            return &c;
    }
    return nullptr;
}

QStringList MasterListConfig::fields() const
{
    QStringList out;
    for (const MasterColumn& c : columns)
        out << c.field;
    return out;
}

// Keeps the order of columns. save() inserts exactly these and updates them minus the Box-sourced
// keys.
QStringList MasterListConfig::savedFields() const
{
    QStringList out;
    for (const MasterColumn& c : columns) {
        if (c.saved)
            out << c.field;
    }
    return out;
}

MasterListLogic::MasterListLogic(Session& session, MasterListConfig config)
    : m_session(session), m_config(std::move(config))
{
    // The results are thrown away; each name only passes through quoteIdentifier once, at
    // construction, before any query is built from it.
    quoteIdentifier(m_config.table);
    for (const MasterColumn& c : m_config.columns)
        quoteIdentifier(c.field);
}

MasterListLogic::~MasterListLogic() = default;

// Every configured column is selected, including those with inList false, in config order and
// quoted.
QString MasterListLogic::selectList() const
{
    QStringList parts;
    for (const MasterColumn& c : m_config.columns)
        parts << quoteIdentifier(c.field);
    return parts.join(QLatin1Char(','));
}

QString MasterListLogic::baseSelect() const
{
    return QStringLiteral("select ") + selectList() + QStringLiteral(" from ") +
           quoteIdentifier(m_config.table);
}

QString MasterListLogic::likeLiteral(const QString& text)
{
    return LikeLiteral(text);
}

QString MasterListLogic::containsPattern(const QString& text)
{
    return ContainsPattern(text);
}

// selectList and orderBy are inserted as written; only condition.values are bound. An empty
// condition selects every row, and an empty orderBy leaves the order to the database.
Rows MasterListLogic::select(const QString& selectList, const SqlCondition& condition, const QString& orderBy)
{
    QString sql =
        QStringLiteral("select ") + selectList + QStringLiteral(" from ") + quoteIdentifier(m_config.table);
    if (!condition.sql.isEmpty())
        sql += QStringLiteral(" where ") + condition.sql;
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" order by ") + orderBy;
    return m_session.db.query(sql, condition.values);
}

Rows MasterListLogic::loadOpening()
{
    // listCondition carries no bound values, so lastCondition() then describes the unfiltered
    // list.
    m_lastCondition = {m_config.listCondition, {}};
    return select(selectList(), m_lastCondition, m_config.openOrderBy);
}

Rows MasterListLogic::loadAll()
{
    m_lastCondition = {m_config.listCondition, {}};
    return select(selectList(), m_lastCondition, m_config.orderBy);
}

Rows MasterListLogic::loadOrdered(const QString& field, bool ascending)
{
    // Example: field 快捷码 with ascending false gives the quoted name followed by " desc".
    const QString order =
        fieldOrThrow(m_config, field) + (ascending ? QStringLiteral(" asc") : QStringLiteral(" desc"));
    m_lastCondition = {m_config.listCondition, {}};
    return select(selectList(), m_lastCondition, order);
}

Rows MasterListLogic::loadWhereEquals(const QString& field, const QString& value)
{
    // Replaces listCondition instead of adding to it, and binds the trimmed value: " A01 " matches
    // "A01".
    m_lastCondition = {fieldOrThrow(m_config, field) + QStringLiteral("=?"), {value.trimmed()}};
    return select(selectList(), m_lastCondition, m_config.orderBy);
}

SqlCondition MasterListLogic::filterCondition(const FieldValues& boxes) const
{
    SqlCondition c;
    QStringList terms;
    const Dialect& dialect = m_session.db.dialect();
    // Columns with filter false, and boxes that are empty after trimming, add no term. Values are
    // appended in the same order as their "?" terms. When no box is filled, sql is empty, so every
    // row matches and listCondition is not applied.
    for (const MasterColumn& col : m_config.columns) {
        if (!col.filter)
            continue;
        const QString text = boxes.value(col.field).trimmed();
        if (text.isEmpty())
            continue;
        // The dialect wraps the column for a case-insensitive like. '!' is the escape character,
        // matching what containsPattern produces.
        terms << dialect.likeInsensitive(quoteIdentifier(col.field)) + QStringLiteral(" escape '!'");
        c.values << containsPattern(text);
    }
    c.sql = terms.join(QStringLiteral(" and "));
    return c;
}

Rows MasterListLogic::filter(const FieldValues& boxes)
{
    m_lastCondition = filterCondition(boxes);
    return select(selectList(), m_lastCondition, m_config.orderBy);
}

SqlCondition MasterListLogic::keyCondition(const QStringList& fields, const FieldValues& values) const
{
    SqlCondition c;
    QStringList terms;
    // A field missing from values binds an empty string, not NULL. Example: {快捷码} with {快捷码:"A1 "}
    // gives quoted-快捷码=? bound to "A1".
    for (const QString& f : fields) {
        terms << quoteIdentifier(f) + QStringLiteral("=?");
        c.values << values.value(f).trimmed();
    }
    c.sql = terms.join(QStringLiteral(" and "));
    return c;
}

void MasterListLogic::log(const QString& text, const FieldValues& boxes)
{
    // An empty text writes nothing. Otherwise the trimmed logNameField box is appended, or nothing
    // when that box is absent.
    if (text.isEmpty())
        return;
    const LoginContext& login = m_session.login;
    WriteOperationLog(m_session.db, login.ComputerName, login.OperatorName, login.JobNo,
                      QStringLiteral("重要"), text + boxes.value(m_config.logNameField).trimmed());
}

bool MasterListLogic::checkBeforeSave(const FieldValues&, const FieldValues&, bool)
{
    return true;
}
void MasterListLogic::beforeInsert(const FieldValues&) {}
void MasterListLogic::afterInsert(const FieldValues&) {}
void MasterListLogic::afterUpdate(const FieldValues&, const FieldValues&) {}
void MasterListLogic::beforeDelete(const FieldValues&) {}
void MasterListLogic::afterDelete(const FieldValues&) {}

SaveResult MasterListLogic::save(const FieldValues& rawBoxes, const FieldValues& rawCurrentRow)
{
    Prompter& prompter = m_session.prompter;
    Database& db = m_session.db;
    const FieldValues boxes = trimmedValues(rawBoxes);
    const FieldValues currentRow = trimmedValues(rawCurrentRow);

    // Cleared on every call, so missingField() only reports the save just made.
    m_missingField.clear();
    for (const MasterColumn& c : m_config.columns) {
        // Stops at the first empty required column in config order. missingField is set even when
        // requiredMessage is empty and nothing is shown.
        if (c.required && boxes.value(c.field).isEmpty()) {
            m_missingField = c.field;
            if (!m_config.requiredMessage.isEmpty())
                prompter.message(missingFieldText(m_config.requiredMessage, plainLabel(c)),
                                 m_config.requiredTitle, MessageKind::Warning);
            return SaveResult::Refused;
        }
    }

    // A number box may have been filled around its validator (pasted, imported layouts).
    for (const MasterColumn& c : m_config.columns) {
        const QString text = boxes.value(c.field);
        // Only saved number columns with text are checked; an empty number box passes.
        if (c.kind == BoxKind::Number && c.saved && !text.isEmpty() && !IsValidNumber(text)) {
            prompter.warn(QStringLiteral("请在[") + plainLabel(c) + QStringLiteral("]中输入正确的数字!"),
                          m_config.messageTitle);
            return SaveResult::Refused;
        }
    }

    // The row being saved: key values from the boxes or from the row being edited.
    FieldValues keys;
    QStringList keyFields;
    for (const MasterKey& k : m_config.saveKeys) {
        keyFields << k.field;
        // A new row (none being edited) is matched by what was typed, never by a selected one.
        const bool fromBox = k.source == KeySource::Box || currentRow.isEmpty();
        keys.insert(k.field, fromBox ? boxes.value(k.field) : currentRow.value(k.field));
    }
    const SqlCondition where = keyCondition(keyFields, keys);

    bool found = false;
    // A failed look-up ends the save before any check or question.
    try {
        found = db.exists(QStringLiteral("select 1 from ") + quoteIdentifier(m_config.table) +
                              QStringLiteral(" where ") + where.sql,
                          where.values);
    } catch (const DbError& e) {
        prompter.error(e.message(), m_config.messageTitle);
        return SaveResult::Failed;
    }

    // inserting is true when the look-up found no row.
    if (!checkBeforeSave(boxes, currentRow, !found))
        return SaveResult::Refused;

    const QStringList saved = m_config.savedFields();
    if (!found) {
        // The question is asked before the transaction opens, so No writes nothing.
        if (!m_config.askInsertText.isEmpty() &&
            !prompter.ask(m_config.askInsertText, m_config.askInsertTitle))
            return SaveResult::Cancelled;
        try {
            TransactionGuard tx(db);
            // The log row is written inside the transaction, so a failing insert or hook discards
            // it as well.
            log(m_config.logInsert, boxes);
            beforeInsert(boxes);
            QStringList names;
            QStringList marks;
            QVariantList values;
            // Every saved column is written, and an absent box binds an empty string. names, marks
            // and values stay in the same order.
            for (const QString& f : saved) {
                names << quoteIdentifier(f);
                marks << QStringLiteral("?");
                values << boxes.value(f);
            }
            db.exec(QStringLiteral("insert into ") + quoteIdentifier(m_config.table) + QLatin1Char('(') +
                        names.join(QLatin1Char(',')) + QStringLiteral(") values(") +
                        marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                    values);
            afterInsert(boxes);
            tx.commit();
        } catch (const std::exception& e) {
            // std::exception also catches hook throws. The configured text, non-empty by default,
            // takes precedence over the database's text.
            prompter.error(m_config.insertFailedMessage.isEmpty() ? errorText(e)
                                                                  : m_config.insertFailedMessage,
                           m_config.messageTitle);
            return SaveResult::Failed;
        }
        if (!m_config.insertedMessage.isEmpty())
            prompter.message(m_config.insertedMessage, m_config.messageTitle);
        return SaveResult::Inserted;
    }

    if (!m_config.askUpdateText.isEmpty() && !prompter.ask(m_config.askUpdateText, m_config.askUpdateTitle))
        return SaveResult::Cancelled;
    // Asked only when a new, typed row matched a stored one; editing a list row skips this
    // question.
    if (currentRow.isEmpty() && !m_config.askReplaceText.isEmpty() &&
        !prompter.ask(m_config.askReplaceText, m_config.askReplaceTitle))
        return SaveResult::Cancelled;
    try {
        TransactionGuard tx(db);
        log(m_config.logUpdate, boxes);
        // Key columns matched by their own box hold that value already.
        QStringList sets;
        QVariantList values;
        for (const QString& f : saved) {
            bool boxKey = false;
            // A Box key already equals its box value through the where clause, so it is not set. A
            // CurrentRow key is set, which lets the update rename it: "张" becomes "李".
            for (const MasterKey& k : m_config.saveKeys)
                boxKey = boxKey || (k.field == f && k.source == KeySource::Box);
            if (boxKey)
                continue;
            sets << quoteIdentifier(f) + QStringLiteral("=?");
            values << boxes.value(f);
        }
        // When every saved column is a Box key, no statement runs, yet afterUpdate still runs, the
        // transaction commits and Updated is returned.
        if (!sets.isEmpty()) {
            db.exec(QStringLiteral("update ") + quoteIdentifier(m_config.table) + QStringLiteral(" set ") +
                        sets.join(QLatin1Char(',')) + QStringLiteral(" where ") + where.sql,
                    values + where.values);
        }
        afterUpdate(boxes, keys);
        tx.commit();
    } catch (const std::exception& e) {
        prompter.error(m_config.updateFailedMessage.isEmpty() ? errorText(e) : m_config.updateFailedMessage,
                       m_config.messageTitle);
        return SaveResult::Failed;
    }
    if (!m_config.updatedMessage.isEmpty())
        prompter.message(m_config.updatedMessage, m_config.messageTitle);
    return SaveResult::Updated;
}

DeleteResult MasterListLogic::remove(const FieldValues& rawCurrentRow, const FieldValues& rawBoxes,
                                     bool askFirst)
{
    Prompter& prompter = m_session.prompter;
    Database& db = m_session.db;
    const FieldValues row = trimmedValues(rawCurrentRow);
    const FieldValues boxes = trimmedValues(rawBoxes);

    // deleteKeys takes precedence; the saveKeys' fields are used only when it is empty.
    QStringList keyFields = m_config.deleteKeys;
    if (keyFields.isEmpty()) {
        for (const MasterKey& k : m_config.saveKeys)
            keyFields << k.field;
    }
    // Checked before the question, so with no row nothing is asked.
    if (row.isEmpty()) {
        if (!m_config.nothingToDeleteMessage.isEmpty())
            prompter.message(m_config.nothingToDeleteMessage, m_config.messageTitle);
        return DeleteResult::NoRow;
    }
    if (askFirst && !m_config.askDeleteText.isEmpty() &&
        !prompter.ask(m_config.askDeleteText, m_config.askDeleteTitle))
        return DeleteResult::Cancelled;

    const SqlCondition where = keyCondition(keyFields, row);
    try {
        TransactionGuard tx(db);
        // Only the log text comes from the boxes; the where clause and the hooks use the current
        // row.
        log(m_config.logDelete, boxes);
        beforeDelete(row);
        const int n = db.exec(QStringLiteral("delete from ") + quoteIdentifier(m_config.table) +
                                  QStringLiteral(" where ") + where.sql,
                              where.values);
        // Returns from inside the guard without commit(), so the log row and beforeDelete's work
        // are not committed.
        if (n == 0) {
            // The row went away meanwhile (another workstation): nothing to report as deleted.
            if (!m_config.nothingToDeleteMessage.isEmpty())
                prompter.message(m_config.nothingToDeleteMessage, m_config.messageTitle);
            return DeleteResult::NoRow;
        }
        afterDelete(row);
        tx.commit();
    } catch (const std::exception& e) {
        // A configured text wins; otherwise the database text is shown only when showDeleteError
        // is set, and without it the failure is silent.
        if (!m_config.deleteFailedMessage.isEmpty())
            prompter.error(m_config.deleteFailedMessage, m_config.messageTitle);
        else if (m_config.showDeleteError)
            prompter.error(errorText(e), m_config.messageTitle);
        return DeleteResult::Failed;
    }
    if (!m_config.deletedMessage.isEmpty())
        prompter.message(m_config.deletedMessage, m_config.messageTitle);
    return DeleteResult::Deleted;
}

} // namespace mzt
