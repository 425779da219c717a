/*
 * Wraps Qt SQL: Database owns a main connection and a second read-only connection for streams
 * outside transactions, and turns every failure into DbError. Result rows are Row values, each a
 * packed byte array of tagged cells plus a RowHeader of names, tables and types shared by all rows
 * one RowBuilder makes. At most one RowStream is tracked as open on the reader. Before the main
 * connection runs a write, or before a new stream opens on the reader, settleStream reads that
 * stream's remaining rows into its buffer. Transactions nest by depth, and an inner rollback turns
 * the outer commit into a rollback.
 */
#include "database.h"

#include "decimal.h"

#include <QDate>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVarLengthArray>

#include <cstring>
#include <limits>

namespace mzt {

namespace {

// Prefers the driver's own text, then Qt's text, then a fixed message, so a DbError built from a
// QSqlError never has an empty message.
QString errorText(const QSqlError& e)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("数据库操作失败");
    return text;
}

// Binds by position: values.at(0) goes to the first placeholder, and so on.
void bindAll(QSqlQuery& q, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
}

// A statement that returns no result set gives no rows.
Rows readAll(QSqlQuery& q)
{
    Rows rows;
    if (!q.isSelect())
        return rows;
    // The names and types come once per result, not once per row.
    RowBuilder builder(q.record());
    while (q.next())
        rows.append(builder.make(q));
    return rows;
}

// How a value is packed: a tag byte, then its bytes (the cell's length tells how many).
enum Tag : uchar
{
    NullString, // a null of type QString, as SQLite gives every NULL
    NullOf,     // a null of another type: the type id follows
    // Numeric tags carry their fixed-size value in host byte order, written by put and read by
    // get.
    Int32,
    Int64,
    UInt64,
    Double,
    False,
    True,
    Latin1,     // text whose characters all fit in one byte
    Utf16,      // any other text
    Bytes,      // QByteArray
    JulianDay,  // QDate
    Millionths, // Decimal
    Boxed,      // any other value, kept whole in the header: its index follows
};

// Appends the raw bytes of v. get reads them back with memcpy, so a cell needs no alignment inside
// the byte array.
template <typename T> void put(QByteArray& out, const T& v)
{
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

template <typename T> T get(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Rows

class RowHeader final : public QSharedData
{
public:
    // These are parallel lists with one entry per column, in result order.
    QStringList names;
    QStringList tables;
    QList<QMetaType> types;
    QHash<QString, int> byName; // the names as written; the first of a repeated name counts
    QVariantList boxed;         // values of types that are not packed

    void add(const QString& name, QMetaType type, const QString& table)
    {
        // byName keeps the first index of a repeated name, so when two columns share a name, a
        // lookup by that name gives the earlier one.
        if (!byName.contains(name))
            byName.insert(name, int(names.size()));
        names.append(name);
        tables.append(table);
        types.append(type);
    }

    // Tries the exact name through the hash, then a case-insensitive scan, then a table.column
    // form split at the first dot. For "goods.Name" it looks for a column matching Name whose
    // table is goods, ignoring case in both. It returns -1 when nothing matches.
    int find(const QString& name) const
    {
        const auto it = byName.constFind(name);
        if (it != byName.cend())
            return *it;
        for (int i = 0; i < names.size(); ++i) {
            if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        if (dot < 0)
            return -1;
        const QStringView table = QStringView(name).left(dot);
        const QStringView column = QStringView(name).mid(dot + 1);
        for (int i = 0; i < names.size(); ++i) {
            if (column.compare(names.at(i), Qt::CaseInsensitive) == 0 &&
                table.compare(tables.at(i), Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }

    // Appends the packed value to out.
    void pack(QByteArray& out, const QVariant& v)
    {
        if (v.isNull()) {
            // The type of a null is kept, so unpack and unpackedType give back a null of the same
            // type. A QString null costs a one-byte cell.
            if (v.typeId() == QMetaType::QString) {
                out.append(char(NullString));
            } else {
                out.append(char(NullOf));
                put<qint32>(out, v.typeId());
            }
            return;
        }
        switch (v.typeId()) {
        case QMetaType::Int:
            out.append(char(Int32));
            put<qint32>(out, v.toInt());
            return;
        case QMetaType::LongLong:
            out.append(char(Int64));
            put<qint64>(out, v.toLongLong());
            return;
        case QMetaType::ULongLong:
            out.append(char(UInt64));
            put<quint64>(out, v.toULongLong());
            return;
        case QMetaType::Double:
            out.append(char(Double));
            put<double>(out, v.toDouble());
            return;
        case QMetaType::Bool:
            out.append(char(v.toBool() ? True : False));
            return;
        case QMetaType::QString: {
            // Text takes one byte per character when every character is at most U+00FF, and raw
            // UTF-16 code units otherwise. For example "abc" needs 4 bytes (tag plus 3) instead of
            // 7.
            const QString& text = *static_cast<const QString*>(v.constData());
            bool narrow = true;
            for (const QChar c : text) {
                if (c.unicode() > 0xff) {
                    narrow = false;
                    break;
                }
            }
            if (narrow) {
                out.append(char(Latin1));
                const qsizetype at = out.size();
                out.resize(at + text.size());
                char* p = out.data() + at;
                for (const QChar c : text)
                    *p++ = char(c.unicode());
            } else {
                out.append(char(Utf16));
                out.append(reinterpret_cast<const char*>(text.utf16()),
                           text.size() * qsizetype(sizeof(char16_t)));
            }
            return;
        }
        case QMetaType::QByteArray:
            out.append(char(Bytes));
            out.append(*static_cast<const QByteArray*>(v.constData()));
            return;
        case QMetaType::QDate:
            out.append(char(JulianDay));
            put<qint64>(out, v.toDate().toJulianDay());
            return;
        default:
            // A Decimal is stored as its integer millionths. Any other type is kept whole in
            // boxed, and the cell holds only its index, so boxed grows with every such value of
            // every row that shares this header.
            if (v.metaType() == QMetaType::fromType<Decimal>()) {
                out.append(char(Millionths));
                put<qint64>(out, static_cast<const Decimal*>(v.constData())->millionths());
                return;
            }
            out.append(char(Boxed));
            put<qint32>(out, qint32(boxed.size()));
            boxed.append(v);
            return;
        }
    }

    // p points at the cell's tag byte, and size is the whole cell length including it, as
    // PackedRow::cell gives it. Text and byte cells take their length from size - 1.
    QVariant unpack(const char* p, qsizetype size) const
    {
        const char* d = p + 1;
        switch (Tag(uchar(*p))) {
        case NullString:
            return QVariant(QMetaType::fromType<QString>());
        case NullOf:
            return QVariant(QMetaType(get<qint32>(d)));
        case Int32:
            return QVariant(get<qint32>(d));
        case Int64:
            return QVariant(get<qint64>(d));
        case UInt64:
            return QVariant(get<quint64>(d));
        case Double:
            return QVariant(get<double>(d));
        case False:
            return QVariant(false);
        case True:
            return QVariant(true);
        case Latin1:
            return QVariant(QString::fromLatin1(d, size - 1));
        case Utf16: {
            // The size - 1 bytes hold whole UTF-16 code units, so the character count is half of
            // that.
            QString text((size - 1) / qsizetype(sizeof(char16_t)), Qt::Uninitialized);
            std::memcpy(text.data(), d, size_t(text.size()) * sizeof(char16_t));
            return QVariant(text);
        }
        case Bytes:
            return QVariant(QByteArray(d, size - 1));
        case JulianDay:
            return QVariant(QDate::fromJulianDay(get<qint64>(d)));
        case Millionths:
            return QVariant::fromValue(Decimal::fromMillionths(get<qint64>(d)));
        case Boxed:
            return boxed.value(get<qint32>(d));
        }
        return {};
    }

    // Gives the cell's type without building its value, except for a boxed value, which has to be
    // looked up.
    QMetaType unpackedType(const char* p) const
    {
        switch (Tag(uchar(*p))) {
        case NullString:
        case Latin1:
        case Utf16:
            return QMetaType::fromType<QString>();
        case NullOf:
            return QMetaType(get<qint32>(p + 1));
        case Int32:
            return QMetaType::fromType<int>();
        case Int64:
            return QMetaType::fromType<qlonglong>();
        case UInt64:
            return QMetaType::fromType<qulonglong>();
        case Double:
            return QMetaType::fromType<double>();
        case False:
        case True:
            return QMetaType::fromType<bool>();
        case Bytes:
            return QMetaType::fromType<QByteArray>();
        case JulianDay:
            return QMetaType::fromType<QDate>();
        case Millionths:
            return QMetaType::fromType<Decimal>();
        case Boxed:
            return boxed.value(get<qint32>(p + 1)).metaType();
        }
        return {};
    }
};

namespace {

// A packed row: one byte giving the width of the offsets (2 or 4), the offset of every
// cell after the offset table, then the cells.
struct PackedRow
{
    // data and size cover the whole packed row. count is the column count from the header, because
    // the packed bytes do not store it.
    const char* data;
    qsizetype size;
    int count;

    int width() const { return uchar(data[0]); }
    qsizetype cellsStart() const { return 1 + qsizetype(count) * width(); }
    qsizetype offset(int i) const
    {
        const char* p = data + 1 + qsizetype(i) * width();
        return width() == 2 ? qsizetype(get<quint16>(p)) : qsizetype(get<quint32>(p));
    }
    // Start and length of cell i.
    std::pair<const char*, qsizetype> cell(int i) const
    {
        // Take an Int32 cell holding 5 (tag plus 4 bytes) and a Latin1 cell "ab" (tag plus 2). The
        // cells take 8 bytes, the width is 2, the offsets are 0 and 5 and the row is 13 bytes
        // long. cell(1) starts at 5 + 5 = 10 and runs to the end, a length of 3.
        const qsizetype start = cellsStart() + offset(i);
        const qsizetype end = i + 1 < count ? cellsStart() + offset(i + 1) : size;
        return {data + start, end - start};
    }
};

} // namespace

Row::Row() = default;
Row::Row(const Row&) = default;
Row::Row(Row&&) noexcept = default;
Row& Row::operator=(const Row&) = default;
Row& Row::operator=(Row&&) noexcept = default;
Row::~Row() = default;

Row::Row(const QExplicitlySharedDataPointer<RowHeader>& header, QByteArray values)
    : m_header(header), m_values(std::move(values))
{
}

// Builds a header of its own from the record and packs the record's values, so this row shares its
// header with no other row.
Row::Row(const QSqlRecord& record)
{
    RowBuilder builder(record);
    QVariantList values;
    for (int i = 0; i < record.count(); ++i)
        values.append(record.value(i));
    *this = builder.make(values);
}

int Row::count() const
{
    // A default or cleared row has no header and counts no columns.
    return m_header ? int(m_header->names.size()) : 0;
}

QVariant Row::value(int index) const
{
    if (index < 0 || index >= count())
        return {};
    // Each read finds the cell through the offset table and unpacks it again; nothing is cached.
    const auto [p, size] = PackedRow{m_values.constData(), m_values.size(), count()}.cell(index);
    return m_header->unpack(p, size);
}

QVariant Row::value(const QString& name) const
{
    return value(indexOf(name));
}

QString Row::fieldName(int index) const
{
    return index >= 0 && index < count() ? m_header->names.at(index) : QString();
}

int Row::indexOf(const QString& name) const
{
    return m_header ? m_header->find(name) : -1;
}

bool Row::isNull(int index) const
{
    // An index out of range counts as null. Packed nulls are known from the tag alone, and only a
    // boxed value has to be unpacked to tell.
    if (index < 0 || index >= count())
        return true;
    const char* p = PackedRow{m_values.constData(), m_values.size(), count()}.cell(index).first;
    const Tag tag = Tag(uchar(*p));
    if (tag == NullString || tag == NullOf)
        return true;
    return tag == Boxed && value(index).isNull();
}

QMetaType Row::valueType(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return m_header->unpackedType(
        PackedRow{m_values.constData(), m_values.size(), count()}.cell(index).first);
}

QSqlField Row::field(int index) const
{
    if (index < 0 || index >= count())
        return QSqlField();
    // The declared type comes from the header and the value from the packed cell. For columns made
    // from plain names the declared type is an invalid QMetaType.
    QSqlField f(m_header->names.at(index), m_header->types.at(index), m_header->tables.at(index));
    f.setValue(value(index));
    return f;
}

QStringList Row::fieldNames() const
{
    return m_header ? m_header->names : QStringList();
}

QSqlRecord Row::record() const
{
    QSqlRecord r;
    for (int i = 0; i < count(); ++i)
        r.append(field(i));
    return r;
}

QVariantList Row::values() const
{
    QVariantList out;
    out.reserve(count());
    for (int i = 0; i < count(); ++i)
        out.append(value(i));
    return out;
}

void Row::rebuild(const QVariantList& values)
{
    // The header may be shared with other rows; this row gets its own.
    QExplicitlySharedDataPointer<RowHeader> header(new RowHeader);
    header->names = m_header->names;
    header->tables = m_header->tables;
    header->types = m_header->types;
    header->byName = m_header->byName;
    // The builder starts with no columns and then takes the copied header, so make packs the new
    // values against it. boxed starts empty and ends up holding only this row's boxed values.
    RowBuilder builder{QStringList()};
    builder.m_header = std::move(header);
    *this = builder.make(values);
}

void Row::append(const QSqlField& field)
{
    // Every change repacks the whole row: the values are read out, edited and packed again.
    QVariantList v = values();
    if (!m_header)
        m_header = new RowHeader;
    QExplicitlySharedDataPointer<RowHeader> old = m_header;
    // A fresh copy of the header is taken before the column is added, so rows sharing the old
    // header keep their column list.
    m_header = QExplicitlySharedDataPointer<RowHeader>(new RowHeader(*old));
    m_header->boxed.clear();
    m_header->add(field.name(), field.metaType(), field.tableName());
    v.append(field.value());
    rebuild(v);
}

void Row::setValue(int index, const QVariant& value)
{
    // An index out of range leaves the row as it is.
    if (index < 0 || index >= count())
        return;
    QVariantList v = values();
    v[index] = value;
    rebuild(v);
}

void Row::clear()
{
    m_header.reset();
    m_values.clear();
}

bool Row::operator==(const Row& other) const
{
    // Compares names and values column by column. Tables, declared types and which header is
    // shared are not compared.
    if (count() != other.count())
        return false;
    for (int i = 0; i < count(); ++i) {
        if (fieldName(i) != other.fieldName(i) || value(i) != other.value(i))
            return false;
    }
    return true;
}

RowBuilder::RowBuilder(const QSqlRecord& fields) : m_header(new RowHeader)
{
    for (int i = 0; i < fields.count(); ++i) {
        const QSqlField f = fields.field(i);
        m_header->add(f.name(), f.metaType(), f.tableName());
    }
}

// Columns that have only a name, with invalid types and no table. rebuild uses this with an empty
// list and then swaps in its own header.
RowBuilder::RowBuilder(const QStringList& names) : m_header(new RowHeader)
{
    for (const QString& name : names)
        m_header->add(name, QMetaType(), QString());
}

RowBuilder::~RowBuilder() = default;

int RowBuilder::count() const
{
    return int(m_header->names.size());
}

template <typename Get> Row RowBuilder::build(int n, Get get)
{
    const int count = this->count();
    // Cells first, with their offsets; the offset table is put in front once its width is known.
    m_scratch.resize(0);
    // Up to 64 offsets stay on the stack before QVarLengthArray allocates.
    QVarLengthArray<quint32, 64> offsets(count);
    for (int i = 0; i < count; ++i) {
        offsets[i] = quint32(m_scratch.size());
        // Columns beyond n are packed from an invalid QVariant, which gives a NullOf cell. Values
        // beyond the column count are ignored.
        m_header->pack(m_scratch, i < n ? get(i) : QVariant());
    }
    // Offsets count from the start of the cells, and each is smaller than the cells' total size,
    // so two bytes are enough while the cells fit in 65535 bytes.
    const int width = m_scratch.size() <= 0xffff ? 2 : 4;
    QByteArray packed(1 + qsizetype(count) * width + m_scratch.size(), Qt::Uninitialized);
    char* p = packed.data();
    *p++ = char(width);
    for (int i = 0; i < count; ++i) {
        if (width == 2) {
            const quint16 o = quint16(offsets[i]);
            std::memcpy(p, &o, 2);
        } else {
            std::memcpy(p, &offsets[i], 4);
        }
        p += width;
    }
    std::memcpy(p, m_scratch.constData(), size_t(m_scratch.size()));
    return Row(m_header, std::move(packed));
}

Row RowBuilder::make(const QVariantList& values)
{
    // A list shorter than the header leaves the remaining columns null.
    return build(int(values.size()), [&values](int i) -> const QVariant& { return values.at(i); });
}

Row RowBuilder::make(const QSqlQuery& query)
{
    // Reads every column of the query's current row.
    return build(count(), [&query](int i) { return query.value(i); });
}

DbError::DbError(const QString& message, const QString& statement)
    : std::runtime_error(message.toStdString()), m_message(message), m_statement(statement)
{
}

DbError::DbError(const QSqlError& error, const QString& statement)
    : DbError(errorText(error), statement)
{
    // The native code is kept only for errors that come from the driver; isTransient tests it.
    m_code = error.nativeErrorCode();
}

bool DbError::isTransient() const
{
    // PostgreSQL's deadlock_detected and serialization_failure: the whole action may be run again.
    return m_code == QLatin1String("40P01") || m_code == QLatin1String("40001");
}

InvalidNameError::InvalidNameError(const QString& name, const QString& why)
    : DbError(QStringLiteral("名称“%1”不能用作数据表名:%2").arg(name, why)), m_name(name)
{
}

QString Dialect::identifierProblem(const QString& name)
{
    // Returns an empty string when the name can be used, and otherwise the reason as text. The
    // checks run in order, so only the first problem found is reported.
    if (name.trimmed().isEmpty())
        return QStringLiteral("名称不能为空");
    if (name != name.trimmed())
        return QStringLiteral("名称的开头或结尾不能是空格");
    for (const QChar c : name) {
        // Codes below 0x20 and 0x7f are tested directly, and other Unicode control characters
        // through their category.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control)
            return QStringLiteral("名称不能含有控制字符");
    }
    // PostgreSQL keeps 63 bytes of a name and silently cuts the rest.
    if (name.toUtf8().size() > 63)
        return QStringLiteral("名称太长(最多63个字节,一个汉字占3个字节)");
    if (name.startsWith(QStringLiteral("sqlite_"), Qt::CaseInsensitive)
        || name.startsWith(QStringLiteral("pg_"), Qt::CaseInsensitive))
        return QStringLiteral("名称不能以 sqlite_ 或 pg_ 开头");
    return {};
}

// Validates the name, doubles any inner double quote and wraps the result in double quotes, so a"b
// becomes "a""b". A name that fails validation throws InvalidNameError instead of being quoted.
QString Dialect::quoteIdentifier(const QString& name)
{
    const QString problem = identifierProblem(name);
    if (!problem.isEmpty())
        throw InvalidNameError(name, problem);
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// expandTypes puts this text in place of {ID} in DDL.
QString Dialect::identityColumn() const
{
    return isSqlite() ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                      : QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
}

QString Dialect::columnsQuery() const
{
    return isSqlite() ? QStringLiteral("select name as cname from pragma_table_info(?) order by cid")
                      // The system catalogue directly: information_schema's views cost milliseconds
                      // to plan at every prepare, and postings look at each warehouse table.
                      : QStringLiteral("select a.attname::text as cname from pg_catalog.pg_attribute a "
                                       "join pg_catalog.pg_class c on c.oid = a.attrelid "
                                       "where c.relnamespace = current_schema()::regnamespace "
                                       "and c.relkind in ('r','p','v','m','f') and c.relname = cast(? as name) "
                                       "and a.attnum > 0 and not a.attisdropped order by a.attnum");
}

QString Dialect::tableExistsQuery() const
{
    // Only tables count here, and on PostgreSQL partitioned tables too. objectExistsQuery also
    // matches indexes, views, sequences and trigger names.
    return isSqlite() ? QStringLiteral("select 1 from sqlite_master where type = 'table' and name = ?")
                      : QStringLiteral("select 1 from pg_catalog.pg_class c where c.relnamespace = "
                                       "current_schema()::regnamespace and c.relkind in ('r','p') "
                                       "and c.relname = cast(? as name)");
}

QString Dialect::objectExistsQuery() const
{
    return isSqlite() ? QStringLiteral("select 1 from sqlite_master where name = ?")
                      : QStringLiteral("select 1 from (select c.relname as name from pg_catalog.pg_class c "
                                       "where c.relnamespace = current_schema()::regnamespace "
                                       "union all select t.tgname from pg_catalog.pg_trigger t) o "
                                       "where o.name = cast(? as name)");
}

QString Dialect::viewExistsQuery() const
{
    return isSqlite() ? QStringLiteral("select 1 from sqlite_master where type = 'view' and name = ?")
                      : QStringLiteral("select 1 from information_schema.views where table_schema = "
                                       "current_schema() and table_name = ?");
}

QString Dialect::forUpdate() const
{
    // SQLite takes the write lock with BEGIN IMMEDIATE instead.
    return isSqlite() ? QString() : QStringLiteral(" for update");
}

QString Dialect::beginSnapshot() const
{
    return isSqlite() ? QStringLiteral("BEGIN DEFERRED")
                      : QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
}

QString Dialect::lockTable(const QString& quotedTable, bool exclusive) const
{
    // SQLite has no LOCK TABLE, so it gets an empty string.
    if (isSqlite())
        return {};
    return QStringLiteral("lock table ") + quotedTable +
           (exclusive ? QStringLiteral(" in exclusive mode") : QStringLiteral(" in share mode"));
}

QString Dialect::stockStructureLock() const
{
    // One fixed key of the transaction-scoped advisory locks, for this one purpose.
    return isSqlite() ? QString() : QStringLiteral("select pg_advisory_xact_lock(7361001)");
}

QString Dialect::moneyCodeLock() const
{
    // Each lock here uses a key of its own, so the stock structure, money code and schema install
    // locks never wait on each other.
    return isSqlite() ? QString() : QStringLiteral("select pg_advisory_xact_lock(7361002)");
}

QString Dialect::schemaInstallLock() const
{
    return isSqlite() ? QString() : QStringLiteral("select pg_advisory_xact_lock(7361003)");
}

QString Dialect::concat(const QStringList& parts) const
{
    // The parts are joined with ||, which both dialects use for string concatenation. The
    // parentheses let the result sit inside a larger expression.
    return QLatin1Char('(') + parts.join(QStringLiteral(" || ")) + QLatin1Char(')');
}

QString Dialect::likeInsensitive(const QString& column, const QString& placeholder) const
{
    // Case is folded by applying upper() to both the column and the pattern.
    return QStringLiteral("upper(%1) like upper(%2)").arg(column, placeholder);
}

QString Dialect::expandTypes(QString ddl) const
{
    ddl.replace(QStringLiteral("{ID}"), identityColumn());
    return ddl;
}

struct Statement::Impl
{
    Database& db;
    QString sql;
    QSqlQuery q;
    // The query runs on the database's main connection.
    Impl(Database& d, const QString& s) : db(d), sql(s), q(d.connection()) {}
};

// The statement is prepared once, here, so bad SQL throws at construction rather than at the first
// exec.
Statement::Statement(Database& db, const QString& sql) : m(std::make_unique<Impl>(db, sql))
{
    if (!m->q.prepare(sql))
        throw DbError(m->q.lastError(), sql);
}

Statement::~Statement() = default;
Statement::Statement(Statement&&) noexcept = default;

int Statement::exec(const QVariantList& values)
{
    // A write first drains any stream still open on the reader.
    m->db.settleStream();
    bindAll(m->q, values);
    if (!m->q.exec())
        throw DbError(m->q.lastError(), m->sql);
    const int n = m->q.numRowsAffected();
    // finish() releases the result, so the prepared statement can run again with new values.
    m->q.finish();
    return n;
}

Rows Statement::query(const QVariantList& values)
{
    bindAll(m->q, values);
    if (!m->q.exec())
        throw DbError(m->q.lastError(), m->sql);
    // All rows are read before returning, and the query is then released for reuse.
    Rows rows = readAll(m->q);
    m->q.finish();
    return rows;
}

// A driver named postgresql or pg, in any letter case, selects PostgreSQL, and every other name
// selects SQLite. With no name given, a random UUID keeps the connection name unique in Qt's
// registry.
Database::Database(const ConnectionSettings& settings, const QString& connectionName)
    : m_settings(settings),
      m_name(connectionName.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : connectionName),
      m_dialect(settings.driver.compare(QStringLiteral("postgresql"), Qt::CaseInsensitive) == 0
                        || settings.driver.compare(QStringLiteral("pg"), Qt::CaseInsensitive) == 0
                    ? DialectKind::Postgres
                    : DialectKind::Sqlite)
{
    m_db = openConnection(m_name, false);
    // SQLite switches to write-ahead logging, and PostgreSQL is asked to report only warnings and
    // above.
    if (m_dialect.isSqlite())
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    else
        exec(QStringLiteral("SET client_min_messages TO warning"));
}

QSqlDatabase Database::openConnection(const QString& name, bool readOnly)
{
    QSqlDatabase db;
    if (m_dialect.isSqlite()) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_settings.sqliteFile);
        // A busy SQLite database is waited on for up to 15 seconds before a statement fails. The
        // reader connection opens read-only.
        db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000;QSQLITE_OPEN_READONLY")
                                      : QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(m_settings.host);
        db.setPort(m_settings.port);
        db.setDatabaseName(m_settings.name);
        db.setUserName(m_settings.user);
        db.setPassword(m_settings.password);
        // A server or network that vanishes without closing the connection (a cable pulled, a
        // machine switched off) is noticed within seconds, not when TCP gives up minutes later:
        // the counter goes on without its server, other windows show the failure.
        db.setConnectOptions(QStringLiteral("connect_timeout=10;keepalives=1;keepalives_idle=10;"
                                            "keepalives_interval=3;keepalives_count=3;tcp_user_timeout=15000"));
    }
    // HighPrecision keeps numeric columns from being converted to double, so decimal values keep
    // all their digits.
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!db.isValid() || !db.open()) {
        const QString text = errorText(db.lastError());
        // The handle is dropped before removeDatabase, so the connection name is freed and can be
        // registered again on the next attempt.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw DbError(QStringLiteral("无法连接数据库:") + text);
    }
    return db;
}

bool Database::openReader()
{
    if (m_reader.isOpen())
        return true;
    // A failure is remembered, and no new attempt is made until closeReader clears the flag.
    if (m_readerFailed)
        return false;
    try {
        m_reader = openConnection(m_name + QStringLiteral("-reader"), true);
        if (!m_dialect.isSqlite()) {
            QSqlQuery q(m_reader);
            q.exec(QStringLiteral("SET client_min_messages TO warning"));
        }
        return true;
    } catch (const DbError&) {
        // Streams then read on the main connection, all at once.
        m_readerFailed = true;
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Streams

struct RowStream::Impl
{
    Database* db = nullptr; // while its query is open on the reading connection
    std::optional<QSqlQuery> query;
    std::optional<RowBuilder> builder;
    QString sql;
    QStringList names;
    Rows ahead; // rows read before they were asked for
    // Index in ahead of the next row not yet returned.
    qsizetype next = 0;
    std::optional<DbError> error; // met while reading ahead

    // Reads one more row from the server into out; false at the end.
    bool readOne(Rows& out)
    {
        if (!query)
            return false;
        if (query->next()) {
            out.append(builder->make(*query));
            return true;
        }
        // At the end or on an error the query is closed first, so a failing stream reports its
        // error once and afterwards reads as ended.
        const QSqlError error = query->lastError();
        close();
        if (error.isValid())
            throw DbError(error, sql);
        return false;
    }

    void readAhead()
    {
        // Rows already handed out are dropped before the rest is buffered, so ahead holds only
        // rows not yet returned.
        if (next > 0) {
            ahead.remove(0, next);
            next = 0;
        }
        while (readOne(ahead)) {
        }
    }

    void close()
    {
        if (query) {
            query->finish();
            query.reset();
        }
        // The stream unregisters only if it is still the one the Database tracks as open.
        if (db && db->m_openStream == this)
            db->m_openStream = nullptr;
        db = nullptr;
    }
};

RowStream::RowStream(std::unique_ptr<Impl> impl) : m(std::move(impl)) {}

RowStream::~RowStream()
{
    m->close();
}

// Buffered rows come first, then live rows from the server, up to count in all. A stored
// read-ahead error is thrown only once a call finds no rows left, so every row read before the
// failure is returned first.
Rows RowStream::fetch(qsizetype count)
{
    Rows out;
    while (out.size() < count && m->next < m->ahead.size())
        out.append(m->ahead.at(m->next++));
    // Once the buffer is used up it is emptied, so a later readAhead starts from a clean list.
    if (m->next >= m->ahead.size()) {
        m->ahead.clear();
        m->next = 0;
    }
    while (out.size() < count && m->readOne(out)) {
    }
    if (out.isEmpty() && count > 0 && m->error) {
        const DbError e = *m->error;
        m->error.reset();
        throw e;
    }
    return out;
}

Rows RowStream::fetchAll()
{
    return fetch(std::numeric_limits<qsizetype>::max());
}

bool RowStream::atEnd() const
{
    // A stream has ended only when its query is closed, its buffer is drained and no error is
    // waiting to be thrown.
    return !m->query && m->next >= m->ahead.size() && !m->error;
}

QStringList RowStream::fieldNames() const
{
    return m->names;
}

std::unique_ptr<RowStream> Database::stream(const QString& sql, const QVariantList& values)
{
    auto impl = std::make_unique<RowStream::Impl>();
    impl->sql = sql;
    // Inside a transaction only the main connection sees what it wrote.
    const bool onReader = m_depth == 0 && openReader();
    // Only one stream is tracked as open on the reader, so the previous one is drained first.
    if (onReader)
        settleStream();
    QSqlQuery q(onReader ? m_reader : m_db);
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    if (ok) {
        bindAll(q, values);
        ok = q.exec();
    }
    if (!ok)
        throw DbError(q.lastError(), sql);
    const QSqlRecord record = q.record();
    for (int i = 0; i < record.count(); ++i)
        impl->names.append(record.fieldName(i));
    impl->builder.emplace(record);
    impl->query.emplace(std::move(q));
    if (onReader) {
        impl->db = this;
        m_openStream = impl.get();
    } else {
        // On the main connection the whole result is read now and the query closed. db stays null,
        // so the Database never settles or closes this stream.
        impl->readAhead();
    }
    return std::unique_ptr<RowStream>(new RowStream(std::move(impl)));
}

Database::~Database()
{
    closeAll();
}

void Database::closeReader()
{
    // The open stream keeps the rows read so far, and later fetches return them. Clearing
    // m_readerFailed lets the next stream try to open the reader again.
    settleStream();
    if (m_openStream)
        m_openStream->close();
    if (m_reader.isOpen())
        m_reader.close();
    m_reader = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name + QStringLiteral("-reader"));
    m_readerFailed = false;
}

void Database::closeAll()
{
    // A list still reading keeps its rows.
    if (m_openStream) {
        try {
            m_openStream->readAhead();
        } catch (const DbError&) {
        }
        if (m_openStream)
            m_openStream->close();
    }
    if (m_reader.isOpen())
        m_reader.close();
    m_reader = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name + QStringLiteral("-reader"));
    if (m_db.isOpen()) {
        // An open transaction is rolled back before the connection closes. The depth and rollback
        // flag are reset so the next connection starts with no transaction.
        if (m_depth > 0) {
            QSqlQuery q(m_db);
            q.exec(QStringLiteral("ROLLBACK"));
        }
        m_db.close();
    }
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
    m_depth = 0;
    m_rollbackOnly = false;
}

void Database::reopen()
{
    // Reconnecting is refused inside a transaction; otherwise everything is closed and the main
    // connection is opened with the same setup as the constructor.
    if (m_depth > 0)
        throw DbError(QStringLiteral("事务进行中,不能重新连接数据库"));
    closeAll();
    m_db = openConnection(m_name, false);
    if (m_dialect.isSqlite())
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    else
        exec(QStringLiteral("SET client_min_messages TO warning"));
}

void* Database::sqliteHandle()
{
    if (!m_dialect.isSqlite() || !m_db.isOpen())
        return nullptr;
    const QVariant v = m_db.driver()->handle();
    // A handle is returned only when the driver reports its type name as sqlite3*.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<void* const*>(v.constData());
}

void Database::settleStream()
{
    RowStream::Impl* open = m_openStream;
    if (!open)
        return;
    try {
        open->readAhead();
    } catch (const DbError& e) {
        // The list's own failure; it is told when it asks for the rows it lost.
        open->error.emplace(e);
    }
}

int Database::exec(const QString& sql, const QVariantList& values)
{
    settleStream();
    QSqlQuery q(m_db);
    bool ok;
    // Without values the SQL runs unprepared; with values it is prepared and bound by position.
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        if (ok) {
            bindAll(q, values);
            ok = q.exec();
        }
    }
    if (!ok)
        throw DbError(q.lastError(), sql);
    return q.numRowsAffected();
}

Rows Database::query(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    bool ok;
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        if (ok) {
            bindAll(q, values);
            ok = q.exec();
        }
    }
    if (!ok)
        throw DbError(q.lastError(), sql);
    return readAll(q);
}

std::optional<QVariant> Database::scalar(const QString& sql, const QVariantList& values)
{
    const Rows rows = query(sql, values);
    // Gives nullopt when there is no row or the first row has no columns. A NULL in the first cell
    // is returned as a null QVariant.
    if (rows.isEmpty() || rows.first().isEmpty())
        return std::nullopt;
    return rows.first().value(0);
}

QStringList Database::column(const QString& sql, const QVariantList& values)
{
    QStringList out;
    for (const Row& r : query(sql, values))
        out.append(r.value(0).toString());
    return out;
}

bool Database::exists(const QString& sql, const QVariantList& values)
{
    return !query(sql, values).isEmpty();
}

QStringList Database::columns(const QString& table)
{
    return column(m_dialect.columnsQuery(), {table});
}

bool Database::tableExists(const QString& table)
{
    return exists(m_dialect.tableExistsQuery(), {table});
}

bool Database::viewExists(const QString& view)
{
    return exists(m_dialect.viewExistsQuery(), {view});
}

qint64 Database::countRows(const QString& table)
{
    // The table name goes through quoteIdentifier, which throws for a name that cannot be used. A
    // missing result counts as 0.
    const auto n = scalar(QStringLiteral("select count(*) from ") + quoteIdentifier(table));
    return n ? n->toLongLong() : 0;
}

void Database::begin()
{
    // Only the outermost begin sends a statement. SQLite's BEGIN IMMEDIATE takes the write lock at
    // once, which is why forUpdate is empty there.
    if (m_depth == 0) {
        exec(m_dialect.isSqlite() ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        m_rollbackOnly = false;
    }
    ++m_depth;
}

void Database::beginSnapshot()
{
    // A snapshot cannot nest inside another transaction. It opens at depth 1, so a single commit
    // or rollback ends it.
    if (m_depth > 0)
        throw DbError(QStringLiteral("一致读取不能在进行中的事务里开始"));
    exec(m_dialect.beginSnapshot());
    m_rollbackOnly = false;
    m_depth = 1;
}

void Database::commit()
{
    if (m_depth <= 0)
        throw DbError(QStringLiteral("没有进行中的事务"));
    // Inner commits only count down. For example, begin, begin, rollback leaves depth 1 with
    // m_rollbackOnly set, so the final commit rolls back and throws.
    if (--m_depth > 0)
        return;
    if (m_rollbackOnly) {
        m_rollbackOnly = false;
        exec(QStringLiteral("ROLLBACK"));
        throw DbError(QStringLiteral("操作未完成,所有更改已撤销"));
    }
    try {
        exec(QStringLiteral("COMMIT"));
    } catch (const DbError&) {
        // A failed COMMIT is followed by a ROLLBACK so the connection is not left inside a failed
        // transaction, and the error is then rethrown. The depth is already 0.
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

void Database::rollback()
{
    // Without an open transaction this does nothing. An inner rollback only marks the outer
    // transaction so that its commit rolls back.
    if (m_depth <= 0)
        return;
    if (--m_depth > 0) {
        m_rollbackOnly = true;
        return;
    }
    m_rollbackOnly = false;
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("ROLLBACK"));
}

TransactionGuard::~TransactionGuard()
{
    // A guard that was never committed rolls back one level when it goes out of scope, including
    // during exception unwinding.
    if (!m_done)
        m_db.rollback();
}

void TransactionGuard::commit()
{
    // m_done is set before committing so that, if commit throws, the destructor does not roll back
    // again. commit has already sent its own ROLLBACK on those paths.
    m_done = true;
    m_db.commit();
}

} // namespace mzt
