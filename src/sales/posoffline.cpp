/*
 * Keeps a point-of-sale till working while the server is away, using a local SQLite file. That
 * file holds a copy of the tables the counter needs, the paid sales waiting for upload, and the
 * fingerprints used to refresh the copy. RefreshPosLocalCopy runs one TableCopier per copied
 * table; each copier compares the server's table, bucket and row fingerprints with the kept ones
 * and reads only what moved, or the whole table. QueuePaidPosSale marks a local sale paid and
 * queues it as 待上传. UploadQueuedSales posts each pending sale to the server in its own transaction
 * and marks it 已上传 or 异常.
 */
#include "posoffline.h"

#include "billservice.h"
#include "cashledger.h"
#include "inifile.h"
#include "numbers.h"
#include "pos.h"
#include "prompter.h"
#include "refusal.h"
#include "rights.h"
#include "schema.h"
#include "session.h"
#include "stockledger.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSysInfo>

#include <algorithm>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mzt {

namespace {

// Section and key of posset.ini that hold the till number.
const QString iniSection = QStringLiteral("currensys");
const QString tillKey = QStringLiteral("收银机号");

// Texts stored in 离线收银队列.状态. stateOf maps any other text, empty included, to Pending.
const QString pendingState = QStringLiteral("待上传");
const QString postedState = QStringLiteral("已上传");
const QString exceptionState = QStringLiteral("异常");

// Failures other than a lost connection a sale may meet before it waits as an exception.
constexpr int failuresBeforeException = 3;

// Keeps only letters and digits, upper-cased, then cuts the result to `longest` characters. For
// example, "pos-01 a" with 20 gives "POS01A".
QString tillCodeOf(const QString& text, int longest)
{
    QString code;
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            code += c.toUpper();
    }
    return code.left(longest);
}

QString stateText(PosQueueState state)
{
    switch (state) {
    case PosQueueState::Pending:
        return pendingState;
    case PosQueueState::Posted:
        return postedState;
    case PosQueueState::Exception:
        return exceptionState;
    }
    // Reached only with a value outside the enumeration; it falls back to the pending text.
    return pendingState;
}

PosQueueState stateOf(const QString& text)
{
    if (text == postedState)
        return PosQueueState::Posted;
    if (text == exceptionState)
        return PosQueueState::Exception;
    return PosQueueState::Pending;
}

QString lostText()
{
    return QStringLiteral("服务器连接中断");
}

QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// For example, 3 gives "?,?,?". The in-lists built here are only made for non-empty key or bucket
// lists.
QString placeholders(qsizetype count)
{
    return QStringList(count, QStringLiteral("?")).join(QLatin1Char(','));
}

// ---- The copied tables ------------------------------------------------------------------------

// A table of the copy: its key (empty: rows have no key, the table is copied whole when it
// changed) and which of its rows the counter needs (filter column = value, or all).
struct CopiedTable
{
    QString table;
    // Empty for a keyless table: its rows are told apart only by their fingerprint, and run()
    // copies it whole whenever its aggregate moved.
    QString key;
    // Restricts the server reads and also the local delete of a whole copy, so local rows outside
    // the filter are left as they are.
    QString filterColumn;
    QVariant filterValue;
};

// 商品 copies only goods whose 淘汰否 is 否, and 客户 only the walk-in customer's rows. 报表参数 has no key
// and is copied whole when changed. The tables are refreshed in this order.
QList<CopiedTable> copiedTables()
{
    return {
        {QStringLiteral("商品"), QStringLiteral("编码"), QStringLiteral("淘汰否"), QStringLiteral("否")},
        {QStringLiteral("会员"), QStringLiteral("快捷码"), {}, {}},
        {QStringLiteral("会员活动"), QStringLiteral("会员类型"), {}, {}},
        {QStringLiteral("默认资料表"), QStringLiteral("指针"), {}, {}},
        {QStringLiteral("货位"), QStringLiteral("货位名称"), {}, {}},
        {QStringLiteral("银行帐户表"), QStringLiteral("账户名称"), {}, {}},
        {QStringLiteral("业务员"), QStringLiteral("ID"), {}, {}},
        {QStringLiteral("权限密码"), QStringLiteral("工号"), {}, {}},
        {QStringLiteral("站点"), QStringLiteral("站点名称"), {}, {}},
        {QStringLiteral("客户"), QStringLiteral("ID"), QStringLiteral("公司名"), walkInCustomerName()},
        {QStringLiteral("报表参数"), {}, {}, {}},
    };
}

QString keyText(const QVariant& v)
{
    // A NULL key and an empty key give the same text, so they share one listing entry.
    return v.isNull() ? QString() : v.toString().trimmed();
}

// Changed rows beyond this many (and beyond half the table) are read by copying the table whole.
constexpr int wholeCopyAbove = 1000;

// Copies one table of the server into the local file. Every row has a fingerprint: on
// PostgreSQL hashtextextended of the row's text, made by the server; on SQLite the row's
// values quoted and joined by the server, hashed here. The table's fingerprint is the count
// and the sum (PostgreSQL) or the hash of the sorted row fingerprints (SQLite).
class TableCopier
{
public:
    // `full` forces a whole copy even when the fingerprints match. `out` collects counts across
    // all tables of one refresh.
    TableCopier(Database& server, Database& local, const CopiedTable& t, bool full, PosCopyRefresh& out)
        : m_server(server), m_local(local), m_t(t), m_full(full), m_out(out)
    {
    }

    // An empty stored aggregate means the table was never copied, or PreparePosLocalFile cleared
    // 离线副本表. In that case the table is always copied whole.
    void run()
    {
        resolveColumns();
        const QString stored = storedAggregate();
        const QString aggregate = serverAggregate();
        if (!m_full && !stored.isEmpty() && stored == aggregate)
            return;
        // The buckets' fingerprints as they are before anything is read: a row changed later
        // moves its bucket's fingerprint away from the one kept, and is read next time.
        const QHash<int, QString> buckets = serverBuckets();
        // Lets tablesChanged count this table only when this run copied or removed rows.
        const qint64 before = m_out.rowsCopied + m_out.rowsRemoved;
        // A keyless table has no per-row fingerprints to compare against, so it is always copied
        // whole.
        if (m_full || stored.isEmpty() || m_t.key.isEmpty())
            copyWhole();
        else
            copyChanges(buckets);
        if (m_out.rowsCopied + m_out.rowsRemoved > before)
            ++m_out.tablesChanged;
        // Bucket and table fingerprints are stored only after the rows were written. If writing
        // the rows throws, the old fingerprints stay, and the next run still sees the table as
        // changed.
        TransactionGuard tx(m_local);
        m_local.exec(QStringLiteral("delete from 离线副本分桶 where 表名=?"), {m_t.table});
        {
            Statement bucket(m_local, QStringLiteral("insert into 离线副本分桶(表名,桶,指纹) values(?,?,?)"));
            for (auto it = buckets.cbegin(); it != buckets.cend(); ++it)
                bucket.exec({m_t.table, it.key(), it.value()});
        }
        m_local.exec(QStringLiteral("delete from 离线副本表 where 表名=?"), {m_t.table});
        // The row count is the part of the aggregate before ':', which both dialects put first.
        // For example, "1200:987654" stores 1200.
        m_local.exec(
            QStringLiteral("insert into 离线副本表(表名,指纹,行数,刷新时间) values(?,?,?,?)"),
            {m_t.table, aggregate, aggregate.section(QLatin1Char(':'), 0, 0).toLongLong(), nowText()});
        tx.commit();
    }

private:
    bool sqliteServer() const { return m_server.dialect().isSqlite(); }
    // Only the table name is quoted; filter and key column names are spliced into the SQL as they
    // are.
    QString table() const { return quoteIdentifier(m_t.table); }
    // " where t.<filter>=?" on the server (aliased t), " where <filter>=?" locally.
    QString serverWhere() const
    {
        return m_t.filterColumn.isEmpty()
                   ? QString()
                   : QStringLiteral(" where t.") + m_t.filterColumn + QStringLiteral("=?");
    }
    QString localWhere() const
    {
        return m_t.filterColumn.isEmpty()
                   ? QString()
                   : QStringLiteral(" where ") + m_t.filterColumn + QStringLiteral("=?");
    }
    QVariantList filterValues() const
    {
        return m_t.filterColumn.isEmpty() ? QVariantList() : QVariantList{m_t.filterValue};
    }

    // The columns both have, as each spells them (PostgreSQL keeps unquoted names in lower
    // case), the server's select list and the local insert list made of them, and the
    // server's expression of a row's fingerprint.
    void resolveColumns()
    {
        QHash<QString, QString> server;
        QStringList quoted;
        for (const QString& c : m_server.columns(m_t.table)) {
            server.insert(c.toLower(), c);
            quoted << QStringLiteral("quote(t.") + quoteIdentifier(c) + QLatin1Char(')');
        }
        QStringList selected, inserted;
        for (const QString& c : m_local.columns(m_t.table)) {
            const auto it = server.constFind(c.toLower());
            if (it == server.constEnd())
                continue;
            m_columns << c;
            selected << QStringLiteral("t.") + quoteIdentifier(*it);
            inserted << quoteIdentifier(c);
        }
        m_selectList = selected.join(QLatin1Char(','));
        m_insertList = inserted.join(QLatin1Char(','));
        // On SQLite the server returns the quote() texts of all columns joined by ','; digestOf
        // hashes that text here.
        m_digest = sqliteServer() ? quoted.join(QStringLiteral("||','||"))
                                  : QStringLiteral("hashtextextended(t::text, 0)::text");
        // Position of the key within m_columns. copyWhole uses it to read each streamed row's key.
        m_keyIndex = int(m_columns.indexOf(m_t.key));
    }

    // On SQLite, the first 16 hex digits of the MD5 of the joined text. On PostgreSQL, the
    // server's 64-bit hash as text.
    QString digestOf(const QVariant& v) const
    {
        if (!sqliteServer())
            return v.toString();
        return QString::fromLatin1(
            QCryptographicHash::hash(v.toString().toUtf8(), QCryptographicHash::Md5).toHex().left(16));
    }

    // Empty when 离线副本表 has no row for this table.
    QString storedAggregate()
    {
        return m_local.scalar(QStringLiteral("select 指纹 from 离线副本表 where 表名=?"), {m_t.table})
            .value_or(QVariant())
            .toString();
    }

    QString serverAggregate()
    {
        // coalesce turns the sum of an empty set into 0, so an empty table reads "0:0" rather than
        // "0:".
        if (!sqliteServer()) {
            const Rows r = m_server.query(
                QStringLiteral("select count(*), coalesce(sum(hashtextextended(t::text, 0)), 0) from ") +
                    table() + QStringLiteral(" t") + serverWhere(),
                filterValues());
            return r.first().value(0).toString() + QLatin1Char(':') + r.first().value(1).toString();
        }
        // Fills m_listing with every row of the server. Because list() runs only once per copier,
        // a later copyChanges reuses this full listing.
        list();
        QStringList entries;
        entries.reserve(m_listing.size());
        for (auto it = m_listing.cbegin(); it != m_listing.cend(); ++it)
            entries << it.key() + QLatin1Char('\x1e') + it.value();
        // Sorting makes the hash independent of row order. The \x1e and \x1f separators keep key,
        // fingerprint and entry boundaries apart, so neighbouring texts cannot run together.
        entries.sort();
        QCryptographicHash all(QCryptographicHash::Md5);
        for (const QString& e : entries) {
            all.addData(e.toUtf8());
            all.addData(QByteArrayView("\x1f"));
        }
        return QString::number(m_rows) + QLatin1Char(':') + QString::fromLatin1(all.result().toHex());
    }

    // PostgreSQL splits the rows of a keyed table into 256 buckets by their key, each with its
    // own fingerprint, so that a few changed rows are looked for in their buckets only.
    bool bucketed() const { return !sqliteServer() && !m_t.key.isEmpty(); }
    QString bucketExpression() const
    {
        // "& 255" maps hashtext onto buckets 0 to 255, and a NULL key hashes as ''. hashtext is
        // PostgreSQL's, which is why bucketed() excludes SQLite servers.
        return QStringLiteral("(hashtext(coalesce(t.") + m_t.key + QStringLiteral("::text, '')) & 255)");
    }

    // Buckets with no rows are absent from the result. A bucket that lost its last row therefore
    // differs from its kept fingerprint in copyChanges.
    QHash<int, QString> serverBuckets()
    {
        QHash<int, QString> out;
        if (!bucketed())
            return out;
        for (const Row& r : m_server.query(
                 QStringLiteral("select ") + bucketExpression() +
                     QStringLiteral(", count(*), sum(hashtextextended(t::text, 0)) from ") + table() +
                     QStringLiteral(" t") + serverWhere() + QStringLiteral(" group by 1"),
                 filterValues()))
            out.insert(r.value(0).toInt(), r.value(1).toString() + QLatin1Char(':') + r.value(2).toString());
        return out;
    }

    // Key and fingerprint of every row of the server (rows without a key: their fingerprint
    // is their key); only: the rows of these buckets.
    void list(const QList<int>& only = {})
    {
        // Runs once per copier: a second call keeps the first listing, whatever `only` it is
        // given.
        if (m_listed)
            return;
        m_listed = true;
        // A keyless table selects '' as key and then uses each row's fingerprint as its key, so
        // identical rows fall into one entry.
        const QString key = m_t.key.isEmpty() ? QStringLiteral("''") : QStringLiteral("t.") + m_t.key;
        QString where = serverWhere();
        QVariantList values = filterValues();
        // The bucket numbers are bound after the filter value, in the same order as the
        // placeholders appear in the where text.
        if (!only.isEmpty()) {
            where += (where.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ")) +
                     bucketExpression() + QStringLiteral(" in (") + placeholders(only.size()) +
                     QLatin1Char(')');
            for (const int b : only)
                values << b;
        }
        const Rows rows =
            m_server.query(QStringLiteral("select ") + key + QLatin1Char(',') + m_digest +
                               (bucketed() ? QLatin1Char(',') + bucketExpression() : QString()) +
                               QStringLiteral(" from ") + table() + QStringLiteral(" t") + where,
                           values);
        // Counts every row read, including rows that share a key with another.
        m_rows = rows.size();
        m_listing.reserve(rows.size());
        for (const Row& r : rows) {
            const QString digest = digestOf(r.value(1));
            const QString k = m_t.key.isEmpty() ? digest : keyText(r.value(0));
            if (bucketed())
                m_bucketOf.insert(k, r.value(2).toInt());
            auto it = m_listing.find(k);
            if (it == m_listing.end()) {
                m_listing.insert(k, digest);
                // The key's own value, not its trimmed text, is kept so it can be bound unchanged
                // in later server and local queries.
                m_keys.insert(k, r.value(0));
            } else {
                // Two rows under one key are one entry: both are read and written together.
                *it = QString::fromLatin1(
                    QCryptographicHash::hash((*it + digest).toLatin1(), QCryptographicHash::Md5)
                        .toHex()
                        .left(16));
            }
        }
    }

    // The whole table again, in one local transaction (a counter reading it meanwhile sees the
    // old copy until the commit). The goods' search index is rebuilt once at the end instead of
    // row by row.
    void copyWhole()
    {
        // The row fingerprint follows the n copied columns at index n, and on PostgreSQL the
        // bucket follows at n + 1.
        std::unique_ptr<RowStream> stream =
            m_server.stream(QStringLiteral("select ") + m_selectList + QLatin1Char(',') + m_digest +
                                (bucketed() ? QLatin1Char(',') + bucketExpression() : QString()) +
                                QStringLiteral(" from ") + table() + QStringLiteral(" t") + serverWhere(),
                            filterValues());
        const bool goods = m_t.table == QStringLiteral("商品");
        TransactionGuard tx(m_local);
        QStringList triggers;
        // The 商品 triggers whose names start with 商品检索 are saved as their create statements and
        // dropped for the copy. They are recreated after the index rebuild, so the index is not
        // updated row by row.
        if (goods) {
            triggers = m_local.column(
                QStringLiteral("select sql from sqlite_master where type='trigger' and tbl_name='商品' "
                               "and name like '商品检索%'"));
            for (const QString& name :
                 m_local.column(QStringLiteral("select name from sqlite_master where type='trigger' "
                                               "and tbl_name='商品' and name like '商品检索%'")))
                m_local.exec(QStringLiteral("drop trigger ") + quoteIdentifier(name));
        }
        // The number of local rows deleted within the filter, compared with the copied count at
        // the end.
        const int removed =
            m_local.exec(QStringLiteral("delete from ") + table() + localWhere(), filterValues());
        // All kept row fingerprints of the table are dropped and rewritten from the streamed rows.
        m_local.exec(QStringLiteral("delete from 离线副本指纹 where 表名=?"), {m_t.table});
        qint64 copied = 0;
        {
            Statement insert(m_local, QStringLiteral("insert into ") + table() + QLatin1Char('(') +
                                          m_insertList + QStringLiteral(") values(") +
                                          placeholders(m_columns.size()) + QLatin1Char(')'));
            Statement digest(
                m_local,
                QStringLiteral("insert or replace into 离线副本指纹(表名,键,指纹,桶) values(?,?,?,?)"));
            QHash<QString, QString> digests;
            QHash<QString, QVariant> bucketOf;
            QVariantList values;
            const int n = int(m_columns.size());
            for (;;) {
                // Reads the stream in parts of 2000 rows and stops at the first empty part.
                const Rows part = stream->fetch(2000);
                if (part.isEmpty())
                    break;
                for (const Row& r : part) {
                    values.clear();
                    for (int c = 0; c < n; ++c)
                        values << r.value(c);
                    insert.exec(values);
                    ++copied;
                    // A keyless table keeps no per-row fingerprints; only its aggregate tells
                    // whether it changed.
                    if (m_t.key.isEmpty())
                        continue;
                    const QString k = keyText(r.value(m_keyIndex));
                    const QString d = digestOf(r.value(n));
                    if (bucketed())
                        bucketOf.insert(k, r.value(n + 1));
                    // Rows under one key are combined as in list(), so copyChanges compares
                    // fingerprints made the same way.
                    auto it = digests.find(k);
                    if (it == digests.end())
                        digests.insert(k, d);
                    else
                        *it = QString::fromLatin1(
                            QCryptographicHash::hash((*it + d).toLatin1(), QCryptographicHash::Md5)
                                .toHex()
                                .left(16));
                }
            }
            // Written after every row is in. For a table without buckets, bucketOf gives an empty
            // QVariant as the bucket.
            for (auto it = digests.cbegin(); it != digests.cend(); ++it)
                digest.exec({m_t.table, it.key(), it.value(), bucketOf.value(it.key())});
        }
        if (goods) {
            // The SQLite full-text "rebuild" command: it rebuilds the 商品检索 index from its content
            // in one pass.
            m_local.exec(QStringLiteral("insert into 商品检索(商品检索) values('rebuild')"));
            for (const QString& sql : triggers)
                m_local.exec(sql);
        }
        tx.commit();
        m_out.rowsCopied += copied;
        // Only the net loss counts as removed. For example, 1000 deleted and 950 copied adds 50,
        // while 900 deleted and 950 copied adds 0.
        m_out.rowsRemoved += std::max<qint64>(0, removed - copied);
    }

    void copyChanges(const QHash<int, QString>& buckets)
    {
        // The buckets whose fingerprint moved since the last copy; all rows without them.
        QList<int> only;
        // PostgreSQL keyed tables only. On SQLite `only` stays empty and every row of the listing
        // is compared.
        if (bucketed()) {
            QHash<int, QString> kept;
            for (const Row& r :
                 m_local.query(QStringLiteral("select 桶,指纹 from 离线副本分桶 where 表名=?"), {m_t.table}))
                kept.insert(r.value(0).toInt(), r.value(1).toString());
            // With no kept buckets, as after the 桶 column was added, `only` stays empty and every
            // row is listed and compared.
            if (!kept.isEmpty()) {
                // The union of both sides, so a bucket that appeared or vanished is also compared.
                QSet<int> all(buckets.keyBegin(), buckets.keyEnd());
                for (auto it = kept.cbegin(); it != kept.cend(); ++it)
                    all.insert(it.key());
                for (const int b : all) {
                    // value() of a missing bucket is an empty text, so a bucket present on one
                    // side only always differs.
                    if (buckets.value(b) != kept.value(b))
                        only << b;
                }
                // No bucket moved even though the aggregate did, so nothing is read; run() still
                // stores the new fingerprints.
                if (only.isEmpty())
                    return;
            }
        }
        list(only);
        QHash<QString, QString> kept;
        // The kept fingerprints are limited to the same buckets as the listing. Rows of unmoved
        // buckets are then seen neither as changed nor as removed.
        QVariantList keptValues{m_t.table};
        for (const int b : only)
            keptValues << b;
        for (const Row& r :
             m_local.query(QStringLiteral("select 键,指纹 from 离线副本指纹 where 表名=?") +
                               (only.isEmpty() ? QString()
                                               : QStringLiteral(" and 桶 in (") + placeholders(only.size()) +
                                                     QLatin1Char(')')),
                           keptValues))
            kept.insert(r.value(0).toString(), r.value(1).toString());
        QStringList changed;
        for (auto it = m_listing.cbegin(); it != m_listing.cend(); ++it) {
            // A key with no kept fingerprint compares against an empty text, so new rows count as
            // changed.
            if (kept.value(it.key()) != it.value())
                changed << it.key();
        }
        // Both bounds must be passed. For example, 1500 changed of 2000 listed copies the table
        // whole, while 1500 of 5000 is read key by key. The listing may hold only the moved
        // buckets' rows.
        if (changed.size() > wholeCopyAbove && changed.size() * 2 > m_listing.size()) {
            copyWhole();
            return;
        }
        QStringList removed;
        // A kept key missing from the listing is a row gone from the server, or one no longer
        // inside the filter.
        for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
            if (!m_listing.contains(it.key()))
                removed << it.key();
        }
        // Keys are handled 500 at a time, so each statement has at most 500 key placeholders.
        for (qsizetype i = 0; i < removed.size(); i += 500) {
            const QStringList part = removed.mid(i, 500);
            // The kept keys are bound as their stored texts, for both the row delete and the
            // fingerprint delete.
            QVariantList keys, texts{m_t.table};
            for (const QString& k : part) {
                keys << k;
                texts << k;
            }
            TransactionGuard tx(m_local);
            m_out.rowsRemoved +=
                m_local.exec(QStringLiteral("delete from ") + table() + QStringLiteral(" where ") + m_t.key +
                                 QStringLiteral(" in (") + placeholders(part.size()) + QLatin1Char(')'),
                             keys);
            m_local.exec(QStringLiteral("delete from 离线副本指纹 where 表名=? and 键 in (") +
                             placeholders(part.size()) + QLatin1Char(')'),
                         texts);
            tx.commit();
        }
        for (qsizetype i = 0; i < changed.size(); i += 500) {
            const QStringList part = changed.mid(i, 500);
            // The filter value is bound first because serverWhere() precedes the key list in the
            // query text.
            QVariantList keys = filterValues();
            // m_keys holds the server's own key values, so a numeric key is bound as a number
            // rather than as text.
            for (const QString& k : part)
                keys << m_keys.value(k);
            const Rows rows =
                m_server.query(QStringLiteral("select ") + m_selectList + QLatin1Char(',') + m_digest +
                                   QStringLiteral(" from ") + table() + QStringLiteral(" t") +
                                   (serverWhere().isEmpty() ? QStringLiteral(" where ")
                                                            : serverWhere() + QStringLiteral(" and ")) +
                                   QStringLiteral("t.") + m_t.key + QStringLiteral(" in (") +
                                   placeholders(part.size()) + QLatin1Char(')'),
                               keys);
            write(part, rows);
        }
    }

    // The rows of the server under these keys written over the local ones, with their
    // fingerprints, in one local transaction.
    void write(const QStringList& keys, const Rows& rows)
    {
        QVariantList bound, texts{m_t.table};
        for (const QString& k : keys) {
            // The local rows are deleted by the server's key values, and their fingerprints by the
            // key texts.
            bound << m_keys.value(k);
            texts << k;
        }
        TransactionGuard tx(m_local);
        m_local.exec(QStringLiteral("delete from ") + table() + QStringLiteral(" where ") + m_t.key +
                         QStringLiteral(" in (") + placeholders(keys.size()) + QLatin1Char(')'),
                     bound);
        m_local.exec(QStringLiteral("delete from 离线副本指纹 where 表名=? and 键 in (") +
                         placeholders(keys.size()) + QLatin1Char(')'),
                     texts);
        {
            Statement insert(m_local, QStringLiteral("insert into ") + table() + QLatin1Char('(') +
                                          m_insertList + QStringLiteral(") values(") +
                                          placeholders(m_columns.size()) + QLatin1Char(')'));
            Statement digest(
                m_local,
                QStringLiteral("insert or replace into 离线副本指纹(表名,键,指纹,桶) values(?,?,?,?)"));
            QVariantList values;
            const int n = int(m_columns.size());
            for (const Row& r : rows) {
                values.clear();
                for (int c = 0; c < n; ++c)
                    values << r.value(c);
                insert.exec(values);
                // Counts inserted rows. A key that vanished from the server after list() is
                // deleted here but not inserted, though its listed fingerprint is still stored.
                ++m_out.rowsCopied;
            }
            // The fingerprint of the listing: rows changed again since are read next time.
            for (const QString& k : keys)
                digest.exec({m_t.table, k, m_listing.value(k), m_bucketOf.value(k)});
        }
        tx.commit();
    }

    Database& m_server;
    Database& m_local;
    const CopiedTable& m_t;
    bool m_full;
    PosCopyRefresh& m_out;
    QStringList m_columns;
    QString m_selectList;
    QString m_insertList;
    QString m_digest;
    int m_keyIndex = -1;
    bool m_listed = false;
    qint64 m_rows = 0;
    QHash<QString, QString> m_listing;
    QHash<QString, QVariant> m_keys;
    QHash<QString, QVariant> m_bucketOf;
};

QString serverIdentity(const Database& server)
{
    // The file's absolute path, or host, port and database name. RefreshPosLocalCopy copies
    // everything afresh when this differs from the stored identity.
    const ConnectionSettings& c = server.settings();
    if (server.dialect().isSqlite())
        return QStringLiteral("sqlite:") + QFileInfo(c.sqliteFile).absoluteFilePath();
    return QStringLiteral("postgresql:%1:%2/%3").arg(c.host).arg(c.port).arg(c.name);
}

QString localInfo(Database& local, const QString& item)
{
    return local.scalar(QStringLiteral("select 值 from 离线收银信息 where 项目=?"), {item})
        .value_or(QVariant())
        .toString();
}

// A delete followed by an insert. RefreshPosLocalCopy wraps both calls in its transaction.
void setLocalInfo(Database& local, const QString& item, const QString& value)
{
    local.exec(QStringLiteral("delete from 离线收银信息 where 项目=?"), {item});
    local.exec(QStringLiteral("insert into 离线收银信息(项目,值) values(?,?)"), {item, value});
}

const QString lastRefreshItem = QStringLiteral("上次刷新");
const QString serverItem = QStringLiteral("服务器");

// ---- Posting --------------------------------------------------------------------------------

PosPostResult refusedResult(BillRefusalKind kind, const QString& text)
{
    // A refusal with the given kind and text, as returned by PostPaidPosSale and RepostQueuedSale.
    PosPostResult r;
    r.outcome = PosPostOutcome::Refused;
    r.refusal = kind;
    r.text = text;
    return r;
}

QString dateText(const QDateTime& moment)
{
    return moment.date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString timeText(const QDateTime& moment)
{
    return moment.time().toString(QStringLiteral("HH:mm:ss"));
}

// Whether the bill stored under the sale's number is this sale: its day, time, total and
// lines (goods and quantities in their order).
bool isThisSale(Database& db, const Row& stored, const PosSaleValues& sale)
{
    // Only the first 10 characters of 日期 are compared, so a stored date with a time part still
    // matches. The total must be equal as a Decimal.
    if (stored.value(QStringLiteral("日期")).toString().trimmed().left(10) != dateText(sale.moment) ||
        stored.value(QStringLiteral("时间")).toString().trimmed() != timeText(sale.moment) ||
        Decimal::fromVariant(stored.value(QStringLiteral("金额合计"))) != sale.total)
        return false;
    const Rows lines =
        db.query(QStringLiteral("select 编码,件数量 from 销售子 where 单号=? order by 序号"), {sale.number});
    // The line count, and each line's code and quantity in 序号 order, must match exactly.
    if (lines.size() != sale.lines.size())
        return false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).value(0).toString().trimmed() != sale.lines.at(i).code ||
            Decimal::fromVariant(lines.at(i).value(1)) != sale.lines.at(i).quantity)
            return false;
    }
    return true;
}

// The posting inside the caller's transaction. Returns true when posted, false when the number
// was handed out before (posted already); refusals are thrown.
bool postInside(Session& s, const PosSaleValues& sale, StockPoster& poster, QString& note)
{
    Database& db = s.db;
    LockMoney(db);
    // A number in 已发单号 was handed out before. Either this sale was posted already, or another bill
    // holds the same number.
    if (db.exists(QStringLiteral("select 1 from 已发单号 where 单号=?"), {sale.number})) {
        const Rows stored = db.query(
            QStringLiteral("select 日期,时间,金额合计,审核标志 from 销售主 where 单号=?"), {sale.number});
        // A stored bill that differs from this sale is refused as a number clash. A matching bill,
        // or none at all, counts as already posted and returns false.
        if (!stored.isEmpty() && !isThisSale(db, stored.first(), sale))
            throw BillRefusal(QStringLiteral("单号%1已经被另一张单据使用(日期、时间或金额不同),"
                                             "请检查各收银机的收银机号(posset.ini 收银机号)是否重复!")
                                  .arg(sale.number),
                              BillRefusalKind::NumberTaken);
        note = stored.isEmpty() ? QStringLiteral("此单据已经上传过,服务器上已经没有这张单据(已被删除)")
                                : QStringLiteral("此单据已经上传过");
        return false;
    }
    // A sale without lines is refused before any goods are looked up.
    if (sale.lines.isEmpty())
        throw BillRefusal(QStringLiteral("离线单据%1没有商品,不能上传!").arg(sale.number),
                          BillRefusalKind::NoLines);
    // Goods gone or retired meanwhile: the line would be dropped silently by the save.
    for (const PosSaleLine& line : sale.lines) {
        const Rows goods = db.query(QStringLiteral("select 淘汰否 from 商品 where 编码=?"), {line.code});
        const QString named = line.code + (line.name.isEmpty() ? QString() : QLatin1Char(' ') + line.name);
        if (goods.isEmpty())
            throw BillRefusal(
                QStringLiteral("第%1行的商品[%2]已经被删除,不能上传!").arg(line.sequence).arg(named),
                BillRefusalKind::Goods);
        if (goods.first().value(0).toString().trimmed() != QStringLiteral("否"))
            throw BillRefusal(
                QStringLiteral("第%1行的商品[%2]已经淘汰,不能上传!").arg(line.sequence).arg(named),
                BillRefusalKind::Goods);
    }
    // The account must still exist on the server, since PostPaidPosSale later posts the payment to
    // it.
    if (!db.exists(QStringLiteral("select 1 from 银行帐户表 where 账户名称=?"), {sale.account}))
        throw BillRefusal(QStringLiteral("收款去向[%1]已经不存在,不能上传!").arg(sale.account));

    BillDraft draft;
    draft.number = sale.number;
    draft.newUnderNumber = true;
    draft.moment = sale.moment;
    // 帐户 and 货位 are left empty. 本次收款 carries the forgiven amount, 发票号 the member card, and POS仓库
    // the sale's warehouse.
    draft.header = {
        {QStringLiteral("客户编码"), sale.customerCode},
        {QStringLiteral("客户名称"), sale.customerName},
        {QStringLiteral("摘要"), QStringLiteral("销售")},
        {QStringLiteral("帐户"), QString()},
        {QStringLiteral("货位"), QString()},
        {QStringLiteral("备注"), QString()},
        {QStringLiteral("操作员"), sale.operatorName},
        {QStringLiteral("业务员"), sale.salesperson},
        {QStringLiteral("发票号"), sale.memberCard},
        {QStringLiteral("发票号码"), sale.invoiceNumber},
        {QStringLiteral("本次收款"), sale.forgiven.toString()},
        {QStringLiteral("POS仓库"), sale.warehouse},
        {QStringLiteral("会员等级"), sale.memberLevel},
    };
    for (const PosSaleLine& line : sale.lines) {
        BillLineInput in;
        in.code = line.code;
        in.unit = line.unit;
        in.quantity = line.quantity;
        in.price = line.price;
        in.discount = line.discount;
        draft.lines << in;
    }
    // newUnderNumber makes the service save the bill under the till's own number.
    const BillResult saved = BillService(s, posSaleKind()).Save(draft);
    // A failed save is rethrown as DbError, so PostPaidPosSale reports it as a failure. Any other
    // result that is not done becomes a refusal with the service's kind.
    if (saved.outcome == BillOutcome::Failed)
        throw DbError(saved.text);
    if (!saved.done())
        throw BillRefusal(saved.text.isEmpty() ? QStringLiteral("离线单据%1不能保存!").arg(sale.number)
                                               : saved.text,
                          saved.refusal);
    if (!saved.stored)
        throw BillRefusal(QStringLiteral("离线单据%1没有可以保存的商品,不能上传!").arg(sale.number),
                          BillRefusalKind::Goods);
    // The server's own total and line count, as stored by the save, are read back for the
    // comparison below.
    const Rows stored =
        db.query(QStringLiteral("select 金额合计,(select count(*) from 销售子 where 单号=?) from 销售主 "
                                "where 单号=?"),
                 {sale.number, sale.number});
    const Decimal total = Decimal::fromVariant(stored.first().value(0));
    // A mismatch throws, which skips the caller's commit and discards the saved bill along with
    // it.
    if (total != sale.total || stored.first().value(1).toInt() != sale.lines.size())
        throw BillRefusal(QStringLiteral("离线单据%1在服务器上算出的金额%2与收银时的金额%3不符,不能上传!")
                              .arg(sale.number, total.format(QStringLiteral("0.00")),
                                   sale.total.format(QStringLiteral("0.00"))));
    // The payment is posted last, inside the same transaction as the bill.
    PostPosPayment(s, sale.number, sale.due(), sale.account, sale.operatorName, sale.moment.date(), poster);
    return true;
}

void markQueued(Database& local, const QString& number, PosQueueState state, const QString& text,
                bool attempt)
{
    TransactionGuard tx(local);
    // 上传时间 is set only for Posted and cleared for any other state. `attempt` adds 1 to 尝试次数.
    local.exec(QStringLiteral(
                   "update 离线收银队列 set 状态=?, 说明=?, 上传时间=?, 尝试次数=尝试次数+? where 单号=?"),
               {stateText(state), text,
                state == PosQueueState::Posted ? QVariant(nowText()) : QVariant(QString()), attempt ? 1 : 0,
                number});
    tx.commit();
}

// A correction of an exception: the right, then the sale must be one.
QString correctionRefusal(Session& server, Database& local, const QString& number)
{
    try {
        // The right is checked on the server, and a server error there becomes the refusal text.
        // Only a queue row in the 异常 state may then be corrected.
        if (!HasRight(server.db, server.login.JobNo, PosExceptionRight()))
            return noRightText();
    } catch (const DbError& e) {
        return e.message();
    }
    const std::optional<QVariant> state =
        local.scalar(QStringLiteral("select 状态 from 离线收银队列 where 单号=?"), {number});
    if (!state)
        return QStringLiteral("没有找到离线单据%1!").arg(number);
    if (state->toString() != exceptionState)
        return QStringLiteral("离线单据%1不在异常单据里,不能更正!").arg(number);
    return {};
}

// The total of a local sale again from its lines, and its queue row's due with it.
void retotal(Database& local, const QString& number)
{
    // Sums 金额 of the remaining lines. For example, lines of 30 and 20 with 本次收款 10 give 金额合计 50
    // and 应收 40; with 本次收款 60 it becomes 0 and 应收 is 50.
    const Decimal total = Decimal::fromVariant(
        local.scalar(QStringLiteral("select coalesce(sum(金额),0) from 销售子 where 单号=?"), {number})
            .value_or(QVariant()));
    Decimal forgiven = Decimal::fromVariant(
        local.scalar(QStringLiteral("select 本次收款 from 销售主 where 单号=?"), {number})
            .value_or(QVariant()));
    // What the sale forgave can never be more than what is left of it.
    if (forgiven > total)
        forgiven = Decimal();
    local.exec(QStringLiteral("update 销售主 set 金额合计=?, 本次收款=? where 单号=?"),
               {total.toVariant(), forgiven.toVariant(), number});
    local.exec(QStringLiteral("update 离线收银队列 set 应收=? where 单号=?"),
               {(total - forgiven).toVariant(), number});
}

// ---- The outage ----------------------------------------------------------------------------------

bool portAnswers(const QString& host, int port, int timeoutMs)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // A failed name lookup answers false without trying any address.
    if (getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return false;
    bool answered = false;
    // Each resolved address is tried in turn, waiting up to timeoutMs for each, until one answers.
    for (addrinfo* a = found; a && !answered; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (rc == 0) {
            answered = true;
        } else if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, timeoutMs) == 1) {
                int error = 0;
                socklen_t length = sizeof error;
                answered = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
            }
        }
        ::close(fd);
    }
    freeaddrinfo(found);
    return answered;
}

} // namespace

// ---- The till --------------------------------------------------------------------------------------

QString PosTillCode(const QString& programFolder)
{
    const IniFile ini(QDir(programFolder).filePath(QStringLiteral("posset.ini")));
    // The ini value, cleaned and cut to 20 characters. Without one, the host name cut to 10 is
    // used, for example "shop-pc-01" gives "SHOPPC01". "POS" is the last fallback.
    QString code = tillCodeOf(ini.value(iniSection, tillKey), 20);
    if (code.isEmpty())
        code = tillCodeOf(QSysInfo::machineHostName(), 10);
    return code.isEmpty() ? QStringLiteral("POS") : code;
}

bool SavePosTillCode(const QString& programFolder, const QString& code)
{
    // Nothing is saved when no letter or digit remains. Otherwise the result is whatever
    // ini.save() returns.
    const QString c = tillCodeOf(code, 20);
    if (c.isEmpty())
        return false;
    IniFile ini(QDir(programFolder).filePath(QStringLiteral("posset.ini")));
    ini.setValue(iniSection, tillKey, c);
    return ini.save();
}

QString OfflinePosNumber(const QDateTime& moment, const QString& till, const QString& site)
{
    // Appends the till and the site to the bill number, so sales from different tills differ in
    // their numbers. postInside reports a clash when two tills share a till code.
    return MakeBillNumber(QStringLiteral("POS"), moment) + QLatin1Char('-') + till + QLatin1Char('(') + site +
           QLatin1Char(')');
}

// ---- The local copy ------------------------------------------------------------------------------

QString PosLocalCopy::filePath(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("data/pos_local.db"));
}

ConnectionSettings PosLocalCopy::settingsFor(const QString& programFolder)
{
    ConnectionSettings c;
    c.driver = QStringLiteral("sqlite");
    c.sqliteFile = filePath(programFolder);
    return c;
}

PosLocalCopy::PosLocalCopy(const QString& programFolder, const QString& connectionName)
    : m_folder(programFolder)
{
    // The data folder is created before the database file is opened in it.
    QDir().mkpath(QFileInfo(filePath(programFolder)).absolutePath());
    m_db = std::make_unique<Database>(settingsFor(programFolder), connectionName);
    // The file is prepared on every open, so the copy and queue tables exist before any use.
    PreparePosLocalFile(*m_db);
}

PosLocalCopy::~PosLocalCopy() = default;

void PreparePosLocalFile(Database& local)
{
    // A paid sale is on the disk when PayPosSale returns, power cut or not.
    local.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    // The schema is installed only when the file's version is older than the latest.
    if (SchemaInstaller::currentVersion(local) < SchemaInstaller::latestVersion())
        SchemaInstaller::install(local);
    TransactionGuard tx(local);
    // The short-term goods search index would make a copy of 100,000 goods take minutes; the
    // counter scans by code and barcode.
    for (const char* trigger : {"商品字组_新增", "商品字组_删除", "商品字组_修改"})
        local.exec(QStringLiteral("drop trigger if exists ") + quoteIdentifier(QString::fromUtf8(trigger)));
    // Its triggers were dropped above, so the table is emptied rather than left stale.
    local.exec(QStringLiteral("delete from 商品字组"));
    // 单号 is unique, so each sale has at most one queue row. 尝试次数 starts at 0.
    local.exec(
        QStringLiteral("create table if not exists 离线收银队列 ("
                       "序号 INTEGER PRIMARY KEY AUTOINCREMENT, 单号 TEXT NOT NULL UNIQUE, "
                       "状态 TEXT NOT NULL, 收银机号 TEXT, 站点 TEXT, 工号 TEXT, 操作员 TEXT, 仓库 TEXT, "
                       "收款去向 TEXT, 应收 NUMERIC(19,4), 实收 NUMERIC(19,4), 收款时间 TEXT, "
                       "尝试次数 INTEGER NOT NULL DEFAULT 0, 说明 TEXT, 上传时间 TEXT)"));
    // Serves the queries that list queue rows of one state in 序号 order.
    local.exec(QStringLiteral("create index if not exists ix_lixian_zhuangtai on 离线收银队列 (状态, 序号)"));
    local.exec(
        QStringLiteral("create table if not exists 离线副本表 (表名 TEXT NOT NULL PRIMARY KEY, 指纹 TEXT, "
                       "行数 INTEGER, 刷新时间 TEXT)"));
    local.exec(
        QStringLiteral("create table if not exists 离线副本指纹 (表名 TEXT NOT NULL, 键 TEXT NOT NULL, "
                       "指纹 TEXT, 桶 INTEGER, primary key (表名, 键)) without rowid"));
    // A copy made before the buckets: its fingerprints get theirs at the next whole copy.
    if (!local.columns(QStringLiteral("离线副本指纹")).contains(QStringLiteral("桶"))) {
        local.exec(QStringLiteral("alter table 离线副本指纹 add column 桶 INTEGER"));
        // Emptying 离线副本表 clears every stored aggregate, so each table's next refresh is a whole
        // copy.
        local.exec(QStringLiteral("delete from 离线副本表"));
    }
    local.exec(QStringLiteral("create index if not exists ix_lixian_zhiwen_tong on 离线副本指纹 (表名, 桶)"));
    local.exec(
        QStringLiteral("create table if not exists 离线副本分桶 (表名 TEXT NOT NULL, 桶 INTEGER NOT NULL, "
                       "指纹 TEXT, primary key (表名, 桶)) without rowid"));
    local.exec(
        QStringLiteral("create table if not exists 离线收银信息 (项目 TEXT NOT NULL PRIMARY KEY, 值 TEXT)"));
    tx.commit();
}

QDateTime PosLocalCopy::lastRefresh()
{
    // An empty or unreadable stored text gives an invalid QDateTime.
    return QDateTime::fromString(localInfo(*m_db, lastRefreshItem), Qt::ISODate);
}

bool PosLocalCopy::usable()
{
    // Usable only after a refresh was recorded and with at least one goods row and one defaults
    // row.
    return lastRefresh().isValid() && m_db->exists(QStringLiteral("select 1 from 商品")) &&
           m_db->exists(QStringLiteral("select 1 from 默认资料表"));
}

int PosLocalCopy::pendingCount()
{
    return m_db->scalar(QStringLiteral("select count(*) from 离线收银队列 where 状态=?"), {pendingState})
        .value_or(QVariant(0))
        .toInt();
}

int PosLocalCopy::exceptionCount()
{
    return m_db->scalar(QStringLiteral("select count(*) from 离线收银队列 where 状态=?"), {exceptionState})
        .value_or(QVariant(0))
        .toInt();
}

PosCopyRefresh RefreshPosLocalCopy(Database& server, Database& local, bool full)
{
    PosCopyRefresh out;
    try {
        const QString identity = serverIdentity(server);
        // A copy of another server is copied afresh.
        if (localInfo(local, serverItem) != identity)
            full = true;
        // A throw stops the refresh midway. Tables copied before it keep their new rows, but 上次刷新
        // is not updated.
        for (const CopiedTable& t : copiedTables())
            TableCopier(server, local, t, full, out).run();
        out.at = QDateTime::currentDateTime();
        TransactionGuard tx(local);
        // The server and the refresh time are stored only after every table succeeded.
        setLocalInfo(local, serverItem, identity);
        setLocalInfo(local, lastRefreshItem, out.at.toString(Qt::ISODate));
        tx.commit();
        out.done = true;
    } catch (const DbError& e) {
        // Lost when the error looks like it, or when the server connection is no longer open.
        out.connectionLost = ConnectionLost(e, server);
        // A lost connection without a message gets the fixed text instead of an empty one.
        out.text = e.message().isEmpty() && out.connectionLost ? lostText() : e.message();
    }
    return out;
}

PosCopyRefresh RefreshPosLocalCopy(const ConnectionSettings& server, const QString& programFolder, bool full)
{
    PosCopyRefresh out;
    try {
        // This overload opens its own connections. A failure opening either one lands in the catch
        // below, where only the error itself can tell a lost connection.
        Database serverDb(server);
        PosLocalCopy local(programFolder);
        out = RefreshPosLocalCopy(serverDb, local.db(), full);
    } catch (const DbError& e) {
        out.text = e.message();
        out.connectionLost = ConnectionLost(e);
    }
    return out;
}

// ---- The queue ---------------------------------------------------------------------------------------

void QueuePaidPosSale(Session& local, const QString& number, const Decimal& due, const Decimal& tendered,
                      const QString& warehouse, const QString& account, const QDateTime& paidAt)
{
    Database& db = local.db;
    // The read, the checks, the audit mark and the queue insert commit together or not at all.
    TransactionGuard tx(db);
    const Rows stored =
        db.query(QStringLiteral("select 金额合计,本次收款,审核标志 from 销售主 where 单号=?"), {number});
    if (stored.isEmpty())
        throw BillRefusal(QStringLiteral("此单据已经被删除,不能收银!"), BillRefusalKind::Deleted);
    // What the customer pays: 金额合计 less 本次收款.
    const Decimal paid =
        Decimal::fromVariant(stored.first().value(0)) - Decimal::fromVariant(stored.first().value(1));
    // An unaudited sale must still ask for the amount the till showed. For example, total 100 with
    // 5 forgiven accepts a due of 95 but refuses 96 as stale.
    if (Decimal::fromVariant(stored.first().value(2)).isZero() && paid != due)
        throw BillRefusal(QStringLiteral("此单据已经在其他地方被修改,请重新收银!"), BillRefusalKind::Stale);
    // The update changes a row only while 审核标志 is 0. A sale already paid changes none, which
    // refuses a second payment.
    if (db.exec(QStringLiteral("update 销售主 set 审核标志=1, 版本=版本+1 where 单号=? and 审核标志=0"),
                {number}) != 1)
        throw BillRefusal(QStringLiteral("此单据已经收银,不能重复收银!"), BillRefusalKind::Audited);
    // The queue row records the till code at payment time, and the paid amount as 应收.
    db.exec(
        QStringLiteral(
            "insert into 离线收银队列(单号,状态,收银机号,站点,工号,操作员,仓库,收款去向,应收,实收,收款时间) "
            "values(?,?,?,?,?,?,?,?,?,?,?)"),
        {number, pendingState, PosTillCode(local.programFolder), local.login.SalesSite, local.login.JobNo,
         local.login.OperatorName, warehouse, account, paid.toVariant(), tendered.toVariant(),
         paidAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    tx.commit();
}

std::optional<QueuedPosSale> ReadQueuedPosSale(Database& local, const QString& number)
{
    // The join needs the sale's 销售主 row; a queue row without one gives nullopt.
    const Rows rows = local.query(
        QStringLiteral(
            "select q.状态,q.收银机号,q.站点,q.工号,q.操作员,q.仓库,q.收款去向,q.实收,q.收款时间,q.尝试次数,"
            "q.说明,q.上传时间,h.日期,h.时间,h.客户编码,h.客户名称,h.发票号,h.业务员,h.发票号码,h.金额合计,"
            "h.本次收款,h.操作员 as 开单人 from 离线收银队列 q join 销售主 h on h.单号=q.单号 where "
            "q.单号=?"),
        {number});
    if (rows.isEmpty())
        return std::nullopt;
    const Row& r = rows.first();
    const auto text = [&](const char* column) {
        return r.value(QString::fromUtf8(column)).toString().trimmed();
    };
    QueuedPosSale q;
    q.state = stateOf(text("状态"));
    q.text = text("说明");
    q.attempts = r.value(QStringLiteral("尝试次数")).toInt();
    q.postedAt = QDateTime::fromString(text("上传时间"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    PosSaleValues& s = q.sale;
    s.number = number;
    s.moment = QDateTime(QDate::fromString(text("日期").left(10), QStringLiteral("yyyy-MM-dd")),
                         QTime::fromString(text("时间"), QStringLiteral("HH:mm:ss")));
    s.paidAt = QDateTime::fromString(text("收款时间"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    s.till = text("收银机号");
    s.site = text("站点");
    s.jobNo = text("工号");
    // The bill's own 操作员 is preferred; the queue row's operator is used only when it is empty.
    s.operatorName = text("开单人").isEmpty() ? text("操作员") : text("开单人");
    s.customerCode = text("客户编码");
    s.customerName = text("客户名称");
    s.memberCard = text("发票号");
    s.salesperson = text("业务员");
    s.invoiceNumber = text("发票号码");
    s.warehouse = text("仓库");
    s.account = text("收款去向");
    s.total = Decimal::fromVariant(r.value(QStringLiteral("金额合计")));
    s.forgiven = Decimal::fromVariant(r.value(QStringLiteral("本次收款")));
    s.tendered = Decimal::fromVariant(r.value(QStringLiteral("实收")));
    for (const Row& l :
         local.query(QStringLiteral("select 序号,编码,品名,大单位,件数量,件售价,进率,金额,客户编码,出货仓库 "
                                    "from 销售子 where 单号=? order by 序号"),
                     {number})) {
        PosSaleLine line;
        line.sequence = l.value(0).toInt();
        line.code = l.value(1).toString().trimmed();
        line.name = l.value(2).toString().trimmed();
        line.unit = l.value(3).toString().trimmed();
        line.quantity = Decimal::fromVariant(l.value(4));
        line.price = Decimal::fromVariant(l.value(5));
        line.discount = Decimal::fromVariant(l.value(6));
        line.amount = Decimal::fromVariant(l.value(7));
        // The member level, and a warehouse missing from the queue row, come from the first line
        // that has one.
        if (s.memberLevel.isEmpty())
            s.memberLevel = l.value(8).toString().trimmed();
        if (s.warehouse.isEmpty())
            s.warehouse = l.value(9).toString().trimmed();
        s.lines << line;
    }
    return q;
}

QList<QueuedPosSale> QueuedPosSales(Database& local, PosQueueState state)
{
    QList<QueuedPosSale> out;
    for (const QString& n :
         local.column(QStringLiteral("select 单号 from 离线收银队列 where 状态=? order by 序号"),
                      {stateText(state)})) {
        // A row whose sale is gone between the two queries is skipped.
        if (std::optional<QueuedPosSale> q = ReadQueuedPosSale(local, n))
            out << *q;
    }
    return out;
}

// ---- Posting ---------------------------------------------------------------------------------------

PosPostResult PostPaidPosSale(Session& server, const PosSaleValues& sale)
{
    Database& db = server.db;
    // A retry happens only when this call opened the outermost transaction, only once, and only
    // for an error the DbError calls transient.
    const bool outermost = !db.inTransaction();
    for (int attempt = 0;; ++attempt) {
        PosPostResult r;
        try {
            StockPoster poster(db); // its statements outlive the transaction
            TransactionGuard tx(db);
            QString note;
            const bool posted = postInside(server, sale, poster, note);
            // An already posted sale is not committed, so the guard leaves the server unchanged.
            if (posted)
                tx.commit();
            r.outcome = posted ? PosPostOutcome::Posted : PosPostOutcome::AlreadyPosted;
            r.text = note;
            return r;
        } catch (const BillRefusal& e) {
            return refusedResult(e.kind(), e.text());
        } catch (const ActionRefusal& e) {
            return refusedResult(BillRefusalKind::Other, e.text());
        } catch (const DbError& e) {
            if (outermost && attempt == 0 && e.isTransient())
                continue;
            r.outcome = PosPostOutcome::Failed;
            r.connectionLost = ConnectionLost(e, db);
            r.text = e.message().isEmpty() && r.connectionLost ? lostText() : e.message();
            return r;
        } catch (const std::exception& e) {
            r.outcome = PosPostOutcome::Failed;
            r.text = QString::fromUtf8(e.what());
            return r;
        }
    }
}

PosUploadResult UploadQueuedSales(Session& server, Database& local,
                                  const std::function<bool(const QString&, const PosPostResult&)>& progress)
{
    PosUploadResult out;
    try {
        // The numbers are read once. Each row is then read again and skipped unless it is still
        // pending.
        const QStringList numbers = local.column(
            QStringLiteral("select 单号 from 离线收银队列 where 状态=? order by 序号"), {pendingState});
        for (const QString& n : numbers) {
            const std::optional<QueuedPosSale> q = ReadQueuedPosSale(local, n);
            if (!q || q->state != PosQueueState::Pending)
                continue;
            const PosPostResult r = PostPaidPosSale(server, q->sale);
            // progress is called after each post and before the row is marked. Returning false
            // stops the loop once this sale is marked.
            const bool goOn = !progress || progress(n, r);
            switch (r.outcome) {
            case PosPostOutcome::Posted:
                ++out.posted;
                markQueued(local, n, PosQueueState::Posted, QStringLiteral("已上传"), true);
                break;
            case PosPostOutcome::AlreadyPosted:
                ++out.alreadyPosted;
                markQueued(local, n, PosQueueState::Posted, r.text, true);
                break;
            case PosPostOutcome::Refused:
                ++out.refused;
                markQueued(local, n, PosQueueState::Exception, r.text, true);
                break;
            // On a lost connection the sale stays pending with its attempts unchanged, and the
            // loop stops after it.
            case PosPostOutcome::Failed:
                out.text = r.text;
                if (r.connectionLost) {
                    out.connectionLost = true;
                    break;
                }
                ++out.failed;
                // For example, a sale with 2 earlier attempts becomes an exception now (2 + 1 >=
                // 3); one with 0 stays pending with 1.
                markQueued(local, n,
                           q->attempts + 1 >= failuresBeforeException ? PosQueueState::Exception
                                                                      : PosQueueState::Pending,
                           r.text, true);
                break;
            }
            if (out.connectionLost || !goOn)
                break;
        }
        // Counted after the loop, so the numbers include rows this run did not reach.
        out.pending =
            local.scalar(QStringLiteral("select count(*) from 离线收银队列 where 状态=?"), {pendingState})
                .value_or(QVariant(0))
                .toInt();
        out.exceptions =
            local.scalar(QStringLiteral("select count(*) from 离线收银队列 where 状态=?"), {exceptionState})
                .value_or(QVariant(0))
                .toInt();
    } catch (const DbError& e) {
        // The local file failed: a sale the server took but not marked here is found posted
        // by its number next time.
        out.text = e.message();
    }
    return out;
}

// ---- Exceptions --------------------------------------------------------------------------------

QString PosExceptionRight()
{
    // The audit right of the POS sale kind also guards the exception corrections.
    return posSaleKind().id.auditRight;
}

QString ReplaceQueuedLineGoods(Session& server, Database& local, const QString& number, int sequence,
                               const QString& goodsCode)
{
    try {
        if (const QString why = correctionRefusal(server, local, number); !why.isEmpty())
            return why;
        // The replacement goods are checked on the server, not in the local copy, and the name is
        // copied from the server.
        const Rows goods = server.db.query(QStringLiteral("select 品名,淘汰否 from 商品 where 编码=?"),
                                           {goodsCode.trimmed()});
        if (goods.isEmpty())
            return QStringLiteral("没有编码为[%1]的商品!").arg(goodsCode.trimmed());
        if (goods.first().value(1).toString().trimmed() != QStringLiteral("否"))
            return QStringLiteral("商品[%1]已经淘汰,不能用来更正!").arg(goodsCode.trimmed());
        TransactionGuard tx(local);
        // Exactly one line must change. A wrong sequence returns before commit, so nothing is
        // kept.
        if (local.exec(QStringLiteral("update 销售子 set 编码=?, 品名=? where 单号=? and 序号=?"),
                       {goodsCode.trimmed(), goods.first().value(0).toString(), number, sequence}) != 1)
            return QStringLiteral("离线单据%1没有第%2行!").arg(number).arg(sequence);
        // The state stays 异常; only RepostQueuedSale moves the sale on.
        local.exec(
            QStringLiteral("update 离线收银队列 set 说明=? where 单号=?"),
            {QStringLiteral("第%1行已更正为商品[%2],等待重新上传").arg(sequence).arg(goodsCode.trimmed()),
             number});
        tx.commit();
    } catch (const DbError& e) {
        return e.message();
    }
    return {};
}

QString RemoveQueuedLine(Session& server, Database& local, const QString& number, int sequence)
{
    try {
        if (const QString why = correctionRefusal(server, local, number); !why.isEmpty())
            return why;
        TransactionGuard tx(local);
        // A sale must keep at least one line, so the delete is refused when one or none is left.
        if (local.scalar(QStringLiteral("select count(*) from 销售子 where 单号=?"), {number})
                .value_or(QVariant(0))
                .toInt() <= 1)
            return QStringLiteral("离线单据%1只剩这一行商品,不能删除!").arg(number);
        if (local.exec(QStringLiteral("delete from 销售子 where 单号=? and 序号=?"), {number, sequence}) != 1)
            return QStringLiteral("离线单据%1没有第%2行!").arg(number).arg(sequence);
        // The totals are recomputed inside the same transaction as the delete.
        retotal(local, number);
        local.exec(QStringLiteral("update 离线收银队列 set 说明=? where 单号=?"),
                   {QStringLiteral("第%1行已删除,等待重新上传").arg(sequence), number});
        tx.commit();
    } catch (const DbError& e) {
        return e.message();
    }
    return {};
}

PosPostResult RepostQueuedSale(Session& server, Database& local, const QString& number)
{
    try {
        if (const QString why = correctionRefusal(server, local, number); !why.isEmpty())
            return refusedResult(BillRefusalKind::NoRight, why);
        const std::optional<QueuedPosSale> q = ReadQueuedPosSale(local, number);
        const PosPostResult r = PostPaidPosSale(server, q->sale);
        // A done result marks the sale posted. Any other result keeps it an exception with the
        // result's text. Both add an attempt.
        if (r.done())
            markQueued(local, number, PosQueueState::Posted,
                       r.text.isEmpty() ? QStringLiteral("已上传") : r.text, true);
        else
            markQueued(local, number, PosQueueState::Exception, r.text, true);
        return r;
    } catch (const DbError& e) {
        // A local file error returns its message in an otherwise default result.
        PosPostResult r;
        r.text = e.message();
        return r;
    }
}

// ---- The outage ------------------------------------------------------------------------------------

bool ConnectionLost(const DbError& error)
{
    const QString code = error.code();
    // Connection exceptions, and the server shutting down or starting up.
    if (code.startsWith(QStringLiteral("08")) || code == QStringLiteral("57P01") ||
        code == QStringLiteral("57P02") || code == QStringLiteral("57P03"))
        return true;
    // Falls back to the message, lower-cased and compared with the lower-case signs below.
    const QString text = error.message().toLower();
    static const char* const signs[] = {
        "server closed the connection",
        "no connection to the server",
        "could not connect",
        "connection refused",
        "terminating connection",
        "connection to server",
        "could not send data",
        "could not receive data",
        "broken pipe",
        "connection reset",
        "connection timed out",
        "timeout expired",
        "ssl syscall error",
        "eof detected",
        "the database system is shutting down",
        "the database system is starting up",
        "the database system is in recovery mode",
        "unable to open database file",
        "connection not open",
        "driver not loaded",
        "无法连接数据库",
    };
    for (const char* sign : signs) {
        if (text.contains(QString::fromUtf8(sign)))
            return true;
    }
    return false;
}

bool ConnectionLost(const DbError& error, Database& db)
{
    // Also lost when the connection no longer reports itself open.
    return ConnectionLost(error) || !db.connection().isOpen();
}

bool ConnectionGone(Database& db)
{
    try {
        // A trivial query probes the connection. An error that is not a lost connection answers
        // false.
        db.scalar(QStringLiteral("select 1"));
        return false;
    } catch (const DbError& e) {
        return ConnectionLost(e, db);
    }
}

bool ServerReachable(const ConnectionSettings& server, int timeoutMs)
{
    // For a non-PostgreSQL server, reachable only means the SQLite file exists.
    if (server.driver != QStringLiteral("postgresql"))
        return QFileInfo::exists(server.sqliteFile);
    // A host beginning with '/' is a Unix socket directory, so the TCP probe is skipped. A real
    // connection and query follow in every case.
    if (!server.host.startsWith(QLatin1Char('/')) && !portAnswers(server.host, server.port, timeoutMs))
        return false;
    try {
        Database probe(server);
        probe.scalar(QStringLiteral("select 1"));
        return true;
    } catch (const DbError&) {
        return false;
    }
}

bool ReconnectServer(Database& server, int timeoutMs)
{
    // An unreachable server returns false before reopen() touches the existing connection.
    if (!ServerReachable(server.settings(), timeoutMs))
        return false;
    try {
        server.reopen();
        server.scalar(QStringLiteral("select 1"));
        return true;
    } catch (const DbError&) {
        return false;
    }
}

} // namespace mzt
