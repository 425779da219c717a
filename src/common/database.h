#pragma once

#include <QByteArray>
#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <stdexcept>

class QSqlQuery;

namespace mzt {

// A refused statement or connection; message() is the server's own text.
class DbError : public std::runtime_error
{
public:
    DbError(const QString& message, const QString& statement = {});
    DbError(const QSqlError& error, const QString& statement);
    const QString& message() const { return m_message; }
    const QString& statement() const { return m_statement; }
    // The server's error code (SQLSTATE on PostgreSQL); empty when not from the server.
    const QString& code() const { return m_code; }
    // A deadlock or serialisation failure: nothing was kept and the action may be run again.
    bool isTransient() const;

private:
    QString m_message;
    QString m_statement;
    QString m_code;
};

// A name the database cannot take as a table or column name.
class InvalidNameError final : public DbError
{
public:
    explicit InvalidNameError(const QString& name, const QString& why);
    const QString& name() const { return m_name; }

private:
    QString m_name;
};

enum class DialectKind { Sqlite, Postgres };

// Every SQLite/PostgreSQL difference lives here; nothing else looks at the driver.
class Dialect final
{
public:
    explicit Dialect(DialectKind kind) : m_kind(kind) {}
    DialectKind kind() const { return m_kind; }
    bool isSqlite() const { return m_kind == DialectKind::Sqlite; }

    // The identifier-quoting helper: the only way a run-time name reaches SQL.
    // Throws InvalidNameError for a name the database cannot take.
    static QString quoteIdentifier(const QString& name);
    // Empty when the name is acceptable, else the reason it is not.
    static QString identifierProblem(const QString& name);

    // Column definition of an auto-numbered key column.
    QString identityColumn() const;
    // Statement listing the columns of a table (one row per column, column "cname").
    QString columnsQuery() const;
    QString tableExistsQuery() const;
    QString viewExistsQuery() const;
    // Whether a table, index or trigger of this name exists (one bound name).
    QString objectExistsQuery() const;
    // Row lock clause for select ... for update; empty where the engine locks on write.
    QString forUpdate() const;
    // Statement beginning a read-only transaction that sees one consistent state of the whole
    // database however long it reads (SQLite: a deferred transaction, whose first read fixes
    // the snapshot in WAL mode; PostgreSQL: repeatable read).
    QString beginSnapshot() const;
    // Statement locking a whole table (quoted) until the end of the transaction: exclusive
    // lets others read only, otherwise (share) nobody writes; empty where BEGIN IMMEDIATE
    // already queues every writer.
    QString lockTable(const QString& quotedTable, bool exclusive) const;
    // Statement taking the lock that queues changes to the set of stock rows (goods rows
    // created, warehouse tables created or dropped) until the end of the transaction; empty
    // where BEGIN IMMEDIATE already queues every writer.
    QString stockStructureLock() const;
    // Statement taking the lock that queues money actions (codes made, balances moved) until
    // the end of the transaction; empty where BEGIN IMMEDIATE already queues every writer.
    QString moneyCodeLock() const;
    // Statement taking the lock that lets one workstation at a time install schema steps;
    // empty where BEGIN IMMEDIATE already queues every writer.
    QString schemaInstallLock() const;
    // Expression for text concatenation.
    QString concat(const QStringList& parts) const;
    // Case-insensitive LIKE on both engines.
    QString likeInsensitive(const QString& column, const QString& placeholder = QStringLiteral("?")) const;
    // Text column types used by the schema files, keyed by placeholder.
    QString expandTypes(QString ddl) const;

private:
    DialectKind m_kind;
};

struct ConnectionSettings
{
    QString driver = QStringLiteral("sqlite"); // "sqlite" or "postgresql"
    QString sqliteFile;                         // absolute path of the database file
    QString host = QStringLiteral("localhost");
    int port = 5432;
    QString name = QStringLiteral("zcxslj");
    QString user = QStringLiteral("qrvotn");
    QString password = QStringLiteral("qrvotn");
};

class RowHeader;

// One row of a result. The field names and types live once per result and are shared by
// all its rows; a row holds only its values, packed into one block. It reads like the
// QSqlRecord it replaces: value(i), value(name), count(), fieldName(i), indexOf(name) …
// Names are found without regard to letter case, and "table.column" finds a column of
// that table, as QSqlRecord does.
class Row final
{
public:
    Row();
    Row(const QSqlRecord& record); // NOLINT: rows from QSqlRecord where a caller has one
    Row(const Row&);
    Row(Row&&) noexcept;
    Row& operator=(const Row&);
    Row& operator=(Row&&) noexcept;
    ~Row();

    int count() const;
    bool isEmpty() const { return count() == 0; }
    QVariant value(int index) const;
    QVariant value(const QString& name) const;
    QString fieldName(int index) const;
    int indexOf(const QString& name) const;
    bool contains(const QString& name) const { return indexOf(name) >= 0; }
    bool isNull(int index) const;
    bool isNull(const QString& name) const { return isNull(indexOf(name)); }
    // The field with its driver type and this row's value.
    QSqlField field(int index) const;
    QSqlField field(const QString& name) const { return field(indexOf(name)); }
    // The type value(index) comes back with, without building the value.
    QMetaType valueType(int index) const;
    // The names of the fields in their order.
    QStringList fieldNames() const;
    QSqlRecord record() const;

    void append(const QSqlField& field);
    void setValue(int index, const QVariant& value);
    void setValue(const QString& name, const QVariant& value) { setValue(indexOf(name), value); }
    void setNull(int index) { setValue(index, QVariant()); }
    void setNull(const QString& name) { setNull(indexOf(name)); }
    void clear();

    bool operator==(const Row& other) const;
    bool operator!=(const Row& other) const { return !(*this == other); }

private:
    friend class RowBuilder;
    Row(const QExplicitlySharedDataPointer<RowHeader>& header, QByteArray values);
    void rebuild(const QVariantList& values);
    QVariantList values() const;

    QExplicitlySharedDataPointer<RowHeader> m_header;
    QByteArray m_values;
};

using Rows = QList<Row>;

// Packs values into rows that share one header: for results read from a query and for rows
// made up in code (the grid's setValues).
class RowBuilder final
{
public:
    explicit RowBuilder(const QSqlRecord& fields);
    explicit RowBuilder(const QStringList& names);
    ~RowBuilder();
    int count() const;
    // Values beyond the header's count are dropped, missing ones are null.
    Row make(const QVariantList& values);
    // The same, reading value(i) of a query positioned on a row.
    Row make(const QSqlQuery& query);

private:
    friend class Row;
    template <typename Get> Row build(int n, Get get);
    QExplicitlySharedDataPointer<RowHeader> m_header;
    QByteArray m_scratch;
};

class Database;

// The rows of one query, handed out as they are wanted, so that a list shows its first
// screen while the rest is still coming. Outside a transaction it reads on the database's
// reading connection: statements run meanwhile on the main connection neither disturb it
// nor wait for it. Inside a transaction it reads everything at once on the main connection,
// so that the rows include what the transaction wrote. When a second stream starts, the
// first one reads its rest ahead, so at most one result is open on the server; so does any
// statement run through exec(), and a transaction as it begins.
class RowStream final
{
public:
    ~RowStream();
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    // Up to count further rows; fewer, or none, at the end.
    Rows fetch(qsizetype count);
    Rows fetchAll();
    bool atEnd() const;
    // The names of the columns, known even when no row comes.
    QStringList fieldNames() const;

private:
    friend class Database;
    struct Impl;
    explicit RowStream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m;
};

// A statement prepared once and run many times (statements in loops).
class Statement final
{
public:
    Statement(Database& db, const QString& sql);
    ~Statement();
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) = delete;
    // Runs with the given values; returns the number of rows affected.
    int exec(const QVariantList& values = {});
    Rows query(const QVariantList& values = {});

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// Owns the one connection of the program.
class Database final
{
public:
    // Opens the connection; throws DbError with the driver's text on failure.
    explicit Database(const ConnectionSettings& settings, const QString& connectionName = {});
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const Dialect& dialect() const { return m_dialect; }
    const ConnectionSettings& settings() const { return m_settings; }
    QSqlDatabase& connection() { return m_db; }

    // Runs a statement with bound values; returns the number of rows affected.
    int exec(const QString& sql, const QVariantList& values = {});
    // Runs a query and reads every row.
    Rows query(const QString& sql, const QVariantList& values = {});
    // Runs a query whose rows are read as they are fetched (lists of many rows).
    std::unique_ptr<RowStream> stream(const QString& sql, const QVariantList& values = {});
    // The first column of the first row, or nullopt when no row comes back.
    std::optional<QVariant> scalar(const QString& sql, const QVariantList& values = {});
    // The first column of every row, as text.
    QStringList column(const QString& sql, const QVariantList& values = {});
    bool exists(const QString& sql, const QVariantList& values = {});

    // The column names of a table, in their order.
    QStringList columns(const QString& table);
    bool tableExists(const QString& table);
    bool viewExists(const QString& view);
    // Number of rows of a table named at run time.
    qint64 countRows(const QString& table);

    // Transactions nest: only the outermost begin/commit reaches the server.
    void begin();
    // Begins a read-only transaction over one snapshot (Dialect::beginSnapshot); ended by
    // commit() or rollback() like any other. Refused inside a transaction.
    void beginSnapshot();
    void commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }

    // Closes the reading connection of the lists (opened again when a list needs it), so that
    // the server sees only the main connection of this program.
    void closeReader();
    // Closes every connection and opens the main one again with the same settings, after the
    // database was replaced under its name. Statements prepared before are gone.
    void reopen();
    // Closes every connection; the next statement fails until reopen().
    void close() { closeAll(); }
    // SQLite: the open connection's sqlite3 handle for the backup interface; nullptr otherwise.
    void* sqliteHandle();

private:
    void closeAll();
    friend class Statement;
    friend class RowStream;
    QSqlDatabase openConnection(const QString& name, bool readOnly);
    bool openReader();
    // Reads the rest of an open stream ahead. A statement that may write or lock comes
    // first: it must never wait for a reader that only this thread moves on (a dropped
    // table on PostgreSQL, any write to a SQLite file outside WAL mode).
    void settleStream();

    ConnectionSettings m_settings;
    QString m_name;
    QSqlDatabase m_db;
    QSqlDatabase m_reader; // opened for the first stream
    bool m_readerFailed = false;
    RowStream::Impl* m_openStream = nullptr;
    Dialect m_dialect;
    int m_depth = 0;
    bool m_rollbackOnly = false;
};

// Begins a transaction; rolls it back unless commit() was called.
class TransactionGuard final
{
public:
    explicit TransactionGuard(Database& db) : m_db(db) { m_db.begin(); }
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;
    void commit();

private:
    Database& m_db;
    bool m_done = false;
};

// "column=round(column+?,decimals)": a relative update that keeps the column at its exact
// decimal value. SQLite holds NUMERIC columns as binary floating point; rounded at every
// update, millions of small movements never add up an error. `expression` is the column
// (or an expression over it) the change is added to.
inline QString RoundedAdd(const QString& column, int decimals, const QString& expression = {})
{
    return column + QStringLiteral("=round(") + (expression.isEmpty() ? column : expression) +
           QStringLiteral("+?,") + QString::number(decimals) + QLatin1Char(')');
}

// Shorthand for the identifier-quoting helper.
inline QString quoteIdentifier(const QString& name) { return Dialect::quoteIdentifier(name); }

// A text for "... like ? escape '!'" that matches itself only (its wildcards and '!' escaped).
inline QString LikeLiteral(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('!');
        escaped += c;
    }
    return escaped;
}

// Binds a typed text as a "contains" pattern for "... like ? escape '!'".
inline QString ContainsPattern(const QString& text)
{
    return QLatin1Char('%') + LikeLiteral(text) + QLatin1Char('%');
}

} // namespace mzt

Q_DECLARE_TYPEINFO(mzt::Row, Q_RELOCATABLE_TYPE);
