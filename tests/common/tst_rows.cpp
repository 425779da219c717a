/*
 * Checks the Row value type and the ways rows leave a Database: rows built by RowBuilder, rows
 * wrapped around a QSqlRecord, rows edited in code, and rows returned by query and Statement. It
 * also covers rows read piecewise through a RowStream. Most checks compare a Row, field by field
 * and metatype by metatype, with the QSqlRecord or result it should mirror. The stream tests
 * interleave fetches with other statements, transactions, a dropped table and a destroyed
 * connection, and expect the same rows a plain query returns. fillStock seeds the stock table in
 * one committed transaction.
 */
#include "testdb.h"

#include "database.h"
#include "decimal.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

#include <optional>

using namespace mzt;

namespace {

// Compares what a row gives with what the QSqlRecord of the same row gives.
void compareWithRecord(const Row& row, const QSqlRecord& record)
{
    // Counts are compared first, so the loop indexes only positions both sides have.
    QCOMPARE(row.count(), record.count());
    for (int i = 0; i < record.count(); ++i) {
        QCOMPARE(row.fieldName(i), record.fieldName(i));
        QCOMPARE(row.isNull(i), record.isNull(i));
        // Both the value's metatype and valueType are checked, so a row cannot report one type
        // while holding another.
        QCOMPARE(row.value(i).metaType(), record.value(i).metaType());
        QCOMPARE(row.valueType(i), record.value(i).metaType());
        QCOMPARE(row.value(i), record.value(i));
        QCOMPARE(row.field(i).metaType(), record.field(i).metaType());
        // Name lookup must land on the same value as the record's name lookup, not just the same
        // index.
        QCOMPARE(row.value(record.fieldName(i)), record.value(record.fieldName(i)));
    }
}

} // namespace

class TestRows final : public QObject
{
    Q_OBJECT
private slots:
    // Each row places one value in the middle of a three-field row. The values cover integer
    // widths, the unsigned maximum, double, bool, texts in several scripts, typed and typeless
    // nulls, bytes with embedded zeros, dates, a Decimal, and 40000 characters that exceed 64 KB
    // in either UTF-16 (80000 bytes) or UTF-8 (120000 bytes).
    void valueKeepsItsType_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("int") << QVariant(-42);
        QTest::newRow("long long") << QVariant(qlonglong(1) << 40);
        QTest::newRow("unsigned long long") << QVariant(qulonglong(18446744073709551615ULL));
        QTest::newRow("double") << QVariant(12.345678);
        QTest::newRow("true") << QVariant(true);
        QTest::newRow("false") << QVariant(false);
        QTest::newRow("ascii text") << QVariant(QStringLiteral("B0101000123"));
        QTest::newRow("latin-1 text") << QVariant(QStringLiteral("café ÿ"));
        QTest::newRow("chinese text") << QVariant(QStringLiteral("可比克薯片 60g"));
        QTest::newRow("emoji text") << QVariant(QStringLiteral("a\U0001F600b"));
        QTest::newRow("empty text") << QVariant(QStringLiteral(""));
        // A null QString and a null double are typed nulls, distinct from the typeless QVariant
        // below, and the row must keep each one's metatype.
        QTest::newRow("null text") << QVariant(QMetaType::fromType<QString>());
        QTest::newRow("null double") << QVariant(QMetaType::fromType<double>());
        QTest::newRow("no value") << QVariant();
        // The length is given explicitly, so the zero bytes stay part of the array instead of
        // ending the literal.
        QTest::newRow("bytes") << QVariant(QByteArray("\0\1\2xyz", 6));
        QTest::newRow("date") << QVariant(QDate(2026, 12, 12));
        QTest::newRow("date and time") << QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6)));
        QTest::newRow("decimal") << QVariant::fromValue(Decimal::fromText(QStringLiteral("123.456789")));
        // Past 64 KB the row's offsets take four bytes.
        QTest::newRow("long text") << QVariant(QString(40000, QChar(0x5546)));
    }
    void valueKeepsItsType()
    {
        QFETCH(QVariant, value);
        // The builder fixes the field names once; make fills one row from a value list in the same
        // order.
        RowBuilder builder(QStringList{QStringLiteral("编码"), QStringLiteral("值"), QStringLiteral("数量")});
        const Row row = builder.make({QStringLiteral("A1"), value, 7});
        QCOMPARE(row.count(), 3);
        QCOMPARE(row.value(1).metaType(), value.metaType());
        QCOMPARE(row.valueType(1), value.metaType());
        // isNull must match the variant's own null state, so a typed null and an empty string stay
        // distinct.
        QCOMPARE(row.isNull(1), value.isNull());
        QCOMPARE(row.value(1).isNull(), value.isNull());
        QCOMPARE(row.value(1), value);
        QCOMPARE(row.value(QStringLiteral("值")), value);
        // The neighbours are untouched by the value's size.
        QCOMPARE(row.value(0), QVariant(QStringLiteral("A1")));
        QCOMPARE(row.value(2), QVariant(7));
        // A second row of the same builder stands on its own.
        const Row other = builder.make({QStringLiteral("A2"), QVariant(), 8});
        // Rechecking the first row after a second make shows that rows from one builder do not
        // share values.
        QCOMPARE(row.value(1), value);
        QCOMPARE(other.value(0), QVariant(QStringLiteral("A2")));
        QVERIFY(other.isNull(1));
    }

    // Names match regardless of letter case, a repeated name resolves to its first field, and
    // table.column matches only that table's field. Every expectation is also checked against
    // QSqlRecord::indexOf.
    void lookupByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::newRow("as written") << QStringLiteral("品名") << 1;
        QTest::newRow("other letter case") << QStringLiteral("NAME") << 2;
        QTest::newRow("first of a repeated name") << QStringLiteral("编码") << 0;
        QTest::newRow("table and column") << QStringLiteral("库存.数量") << 3;
        // SP.Name matches table sp and field name despite the case.
        QTest::newRow("table and column, other case") << QStringLiteral("SP.Name") << 2;
        QTest::newRow("unknown") << QStringLiteral("单价") << -1;
        QTest::newRow("unknown table") << QStringLiteral("货位.数量") << -1;
        // A null name finds nothing.
        QTest::newRow("empty") << QString() << -1;
    }
    void lookupByName()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        QSqlRecord record;
        // Five fields from three tables, with 编码 present in two of them.
        const std::tuple<QString, QString, QVariant> fields[] = {
            {QStringLiteral("编码"), QStringLiteral("商品"), QStringLiteral("A1")},
            {QStringLiteral("品名"), QStringLiteral("商品"), QStringLiteral("可乐")},
            {QStringLiteral("name"), QStringLiteral("sp"), QStringLiteral("cola")},
            {QStringLiteral("数量"), QStringLiteral("库存"), 12},
            {QStringLiteral("编码"), QStringLiteral("库存"), QStringLiteral("A2")},
        };
        for (const auto& [fieldName, table, value] : fields) {
            // The type comes from the value, and the table name is set so table.column lookups
            // have something to match.
            QSqlField f(fieldName, value.metaType(), table);
            f.setValue(value);
            record.append(f);
        }
        const Row row(record);
        QCOMPARE(row.indexOf(name), record.indexOf(name));
        QCOMPARE(row.indexOf(name), index);
        QCOMPARE(row.contains(name), index >= 0);
        QCOMPARE(row.value(name), index >= 0 ? record.value(index) : QVariant());
        // An unknown name reads as null.
        QCOMPARE(row.isNull(name), index < 0);
        // An unknown name yields a default field, hence the empty name and table.
        QCOMPARE(row.field(name).name(), index >= 0 ? record.fieldName(index) : QString());
        QCOMPARE(row.field(name).tableName(), index >= 0 ? record.field(index).tableName() : QString());
        // The row must hand back a record equal to the one it was built from.
        QCOMPARE(row.record(), record);
    }

    // A default Row answers every lookup, in or out of range, with a null or empty result instead
    // of failing.
    void emptyRow()
    {
        const Row row;
        QVERIFY(row.isEmpty());
        QCOMPARE(row.count(), 0);
        QCOMPARE(row.value(0), QVariant());
        QCOMPARE(row.value(QStringLiteral("编码")), QVariant());
        QCOMPARE(row.fieldName(0), QString());
        QCOMPARE(row.indexOf(QStringLiteral("编码")), -1);
        QVERIFY(row.isNull(0));
        QCOMPARE(row.field(0).name(), QString());
    }

    // Rows made up in code, as reports and tests make them.
    void changesStayInTheirRow()
    {
        // Fields are created from a name alone, given a value, and appended one at a time.
        Row a;
        for (const auto& [name, value] :
             {std::pair<QString, QVariant>{QStringLiteral("公司名"), QStringLiteral("铭泽")},
              {QStringLiteral("电话"), QStringLiteral("0571")}}) {
            QSqlField f(name);
            f.setValue(value);
            a.append(f);
        }
        QCOMPARE(a.count(), 2);
        QCOMPARE(a.value(QStringLiteral("电话")), QVariant(QStringLiteral("0571")));
        // b starts as a copy of a, and none of the edits below may reach a.
        Row b = a;
        b.setValue(QStringLiteral("电话"), QStringLiteral("0572"));
        b.append(QSqlField(QStringLiteral("传真")));
        QCOMPARE(a.value(QStringLiteral("电话")), QVariant(QStringLiteral("0571")));
        QCOMPARE(a.count(), 2);
        QVERIFY(!a.contains(QStringLiteral("传真")));
        QCOMPARE(b.value(QStringLiteral("电话")), QVariant(QStringLiteral("0572")));
        QCOMPARE(b.count(), 3);
        QVERIFY(b.isNull(QStringLiteral("传真")));
        QVERIFY(a != b);
        b.setValue(1, QStringLiteral("0571"));
        b.setNull(2);
        QVERIFY(a != b); // still a field more
        Row c = a;
        QVERIFY(a == c);
        c.setValue(QStringLiteral("没有这个"), 1); // an unknown name changes nothing
        QVERIFY(a == c);
        // clear removes every field, leaving the row empty like a default one.
        c.clear();
        QVERIFY(c.isEmpty());
    }

    // A query's rows give what the driver gives, value for value and type for type.
    void rowsFromQueryAsTheDriverGivesThem()
    {
        test::TestDatabase t;
        Database& db = t.db();
        // Each entry holds the four goods values in the insert's column order, then a stock
        // quantity. The nulls and the null QString check how empty fields come back.
        const QVariantList goods[] = {
            {QStringLiteral("B01001"), QStringLiteral("可比克薯片"), QStringLiteral("1.5"),
             QStringLiteral("12.345678"), 3},
            {QStringLiteral("B01002"), QStringLiteral("Cola 可乐"), QVariant(), QStringLiteral("-0.01"), 0},
            {QStringLiteral("B01003"), QString(), QStringLiteral("1000000.25"), QVariant(), 1},
        };
        for (const QVariantList& g : goods) {
            // mid(0, 4) binds only the goods columns; the fifth value goes to the stock row.
            db.exec(
                QStringLiteral("insert into 商品 (编码, 品名, 进价, 售价, 淘汰否) values (?, ?, ?, ?, '否')"),
                g.mid(0, 4));
            db.exec(QStringLiteral("insert into 库存 (货位,编码,数量,金额,日期,标记,组合库存) "
                                   "values ('库存',?,?,0,'2026-01-02 03:04:05',0,'0')"),
                    {g.at(0), g.at(4)});
        }
        // The select mixes plain columns, a computed product, a window count and a literal null,
        // so the row must carry whatever name and type the driver reports for each.
        const QString sql =
            QStringLiteral("select 商品.编码, 品名, 进价, 售价, 数量, 日期, 标记, 数量 * 2 as 双倍, count(*) "
                           "over () as 行数, "
                           "null as 空 from 商品, 库存 where 商品.编码 = 库存.编码 order by 商品.编码");
        const Rows rows = db.query(sql);
        // The same SQL run through a bare QSqlQuery serves as the reference.
        QSqlQuery q(db.connection());
        QVERIFY(q.exec(sql));
        int n = 0;
        while (q.next()) {
            QVERIFY(n < rows.size());
            compareWithRecord(rows.at(n), q.record());
            ++n;
        }
        QCOMPARE(n, rows.size());
        QCOMPARE(n, 3);
        QCOMPARE(rows.at(1).value(QStringLiteral("编码")).toString(), QStringLiteral("B01002"));
        // The sale price must read back as 12.345678, with all six decimals kept.
        QCOMPARE(Decimal::fromVariant(rows.at(0).value(QStringLiteral("售价"))).toString(),
                 QStringLiteral("12.345678"));
        QVERIFY(rows.at(1).isNull(QStringLiteral("进价")));
        // A prepared statement reads its rows the same way.
        Statement st(db, QStringLiteral("select 编码, 进价 from 商品 where 编码 = ?"));
        // Binding B01003 returns its one row, and the price 1000000.25 must come back whole.
        const Rows one = st.query({QStringLiteral("B01003")});
        QCOMPARE(one.size(), 1);
        QCOMPARE(Decimal::fromVariant(one.first().value(1)).toString(), QStringLiteral("1000000.25"));
        // A query with no match yields an empty list.
        QVERIFY(db.query(QStringLiteral("select 编码 from 商品 where 编码 = 'none'")).isEmpty());
    }

    // Slice sizes range from one row to more than the whole result; one row runs the same read
    // inside a transaction.
    void streamGivesTheRowsOfTheQuery_data()
    {
        QTest::addColumn<int>("slice");
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("one at a time") << 1 << false;
        QTest::newRow("slices of 7") << 7 << false;
        QTest::newRow("all at once") << 100000 << false;
        QTest::newRow("slices of 7 in a transaction") << 7 << true;
    }
    void streamGivesTheRowsOfTheQuery()
    {
        QFETCH(int, slice);
        QFETCH(bool, inTransaction);
        test::TestDatabase t;
        Database& db = t.db();
        // Quantities run from 0 to 249, so quantity > 10 leaves 250 - 11 = 239 rows.
        fillStock(db, 250);
        const QString sql =
            QStringLiteral("select 编码, 数量, 金额, 日期 from 库存 where 数量 > ? order by 编码");
        const Rows all = db.query(sql, {10});
        QCOMPARE(all.size(), 239);
        // The guard is optional, so the same body runs with or without an open transaction. It is
        // never committed.
        std::optional<TransactionGuard> tx;
        if (inTransaction)
            tx.emplace(db);
        const std::unique_ptr<RowStream> stream = db.stream(sql, {10});
        QCOMPARE(stream->fieldNames(), (QStringList{"编码", "数量", "金额", "日期"}));
        Rows got;
        // Each fetch returns at most slice rows, and an empty fetch may happen only once the
        // stream is at its end.
        while (!stream->atEnd()) {
            const Rows part = stream->fetch(slice);
            QVERIFY(part.size() <= slice);
            QVERIFY(!part.isEmpty() || stream->atEnd());
            got.append(part);
        }
        QCOMPARE(got.size(), all.size());
        // Row equality, not just the count, shows the stream gives the same rows in the same order
        // as the plain query.
        for (int i = 0; i < all.size(); ++i)
            QVERIFY2(got.at(i) == all.at(i), qPrintable(QString::number(i)));
        // Fetching past the end keeps returning nothing.
        QVERIFY(stream->fetch(5).isEmpty());
        // No rows: the names are still known.
        const std::unique_ptr<RowStream> none = db.stream(sql, {1000});
        // No quantity exceeds 1000, so this stream is empty from the start.
        QVERIFY(none->fetchAll().isEmpty());
        QVERIFY(none->atEnd());
        QCOMPARE(none->fieldNames().size(), 4);
    }

    // Statements on the main connection while a list is still reading: the list keeps the
    // rows it started with, and the statements neither fail nor wait for it.
    void streamSurvivesOtherStatements()
    {
        test::TestDatabase t;
        Database& db = t.db();
        fillStock(db, 500);
        const QStringList codes = db.column(QStringLiteral("select 编码 from 库存 order by 编码"));
        const std::unique_ptr<RowStream> stream =
            db.stream(QStringLiteral("select 编码 from 库存 order by 编码"));
        // Only 10 of the 500 rows are read before the writes.
        Rows got = stream->fetch(10);
        {
            // A committed transaction on the same connection updates one row and inserts Z9999
            // while the stream is open.
            TransactionGuard tx(db);
            db.exec(QStringLiteral("update 库存 set 数量 = 数量 + 1 where 编码 = ?"),
                    {QStringLiteral("G0001")});
            db.exec(QStringLiteral("insert into 库存 (货位,编码,数量,金额,日期,标记,组合库存) "
                                   "values ('库存','Z9999',1,0,'2026-01-01',0,'0')"));
            tx.commit();
        }
        // The plain query already sees the insert: 500 + 1 = 501 rows.
        QCOMPARE(db.query(QStringLiteral("select 编码 from 库存")).size(), 501);
        Statement one(db, QStringLiteral("select 数量 from 库存 where 编码 = ?"));
        QCOMPARE(one.query({QStringLiteral("G0001")}).size(), 1);
        got.append(stream->fetch(100));
        // A second list meanwhile: the first reads its rest ahead.
        const std::unique_ptr<RowStream> second =
            db.stream(QStringLiteral("select 编码 from 库存 order by 编码"));
        QCOMPARE(second->fetch(3).size(), 3);
        got.append(stream->fetchAll());
        // The second stream started after the insert, so it sees 501 rows, and the 3 already
        // fetched leave 498.
        QCOMPARE(second->fetchAll().size(), 498);
        QStringList gotCodes;
        for (const Row& r : std::as_const(got))
            gotCodes.append(r.value(0).toString());
        // The first stream, pieced together from 10 rows, 100 rows and the rest, matches the codes
        // read before the writes, so Z9999 is absent.
        QCOMPARE(gotCodes, codes);
    }

    // Dropping the table a list still reads neither waits for the list nor cuts it short.
    // The result is larger than what the server can hand over before the list reads on.
    void streamDoesNotHoldUpStatements()
    {
        test::TestDatabase t;
        Database& db = t.db();
        // A lock wait here would otherwise never end.
        if (test::onPostgres())
            db.exec(QStringLiteral("set lock_timeout = '20s'"));
        // 300 rows of 100-character text; the self-join below yields 300 * 300 = 90000 rows, about
        // 9 MB of text.
        db.exec(QStringLiteral("create table 流测试 (编码 TEXT, 说明 TEXT)"));
        {
            TransactionGuard tx(db);
            Statement insert(db, QStringLiteral("insert into 流测试 (编码, 说明) values (?, ?)"));
            // Codes are zero-padded to three digits, K000 to K299, so text order equals numeric
            // order.
            for (int i = 0; i < 300; ++i)
                insert.exec({QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0')), QString(100, QLatin1Char('x'))});
            tx.commit();
        }
        const std::unique_ptr<RowStream> stream = db.stream(
            QStringLiteral("select a.编码, b.说明 from 流测试 a, 流测试 b order by a.编码, b.编码"));
        QCOMPARE(stream->fetch(5).size(), 5);
        // The drop happens after only 5 rows are read; it must neither block nor fail.
        db.exec(QStringLiteral("drop table 流测试"));
        QVERIFY(!db.tableExists(QStringLiteral("流测试")));
        const Rows rest = stream->fetchAll();
        // All remaining rows still arrive: 90000 - 5.
        QCOMPARE(rest.size(), 300 * 300 - 5);
        // The outer code sorts first, so the last row belongs to K299.
        QCOMPARE(rest.last().value(0).toString(), QStringLiteral("K299"));
        QVERIFY(stream->atEnd());
    }

    // Inside a transaction the list sees what the transaction wrote.
    void streamInsideTransaction()
    {
        test::TestDatabase t;
        Database& db = t.db();
        // Three rows, G0000 to G0002. The uncommitted delete of G0001 below must be visible to the
        // stream.
        fillStock(db, 3);
        TransactionGuard tx(db);
        db.exec(QStringLiteral("delete from 库存 where 编码 = 'G0001'"));
        const std::unique_ptr<RowStream> stream =
            db.stream(QStringLiteral("select 编码 from 库存 order by 编码"));
        const Rows rows = stream->fetchAll();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.first().value(0).toString(), QStringLiteral("G0000"));
        QCOMPARE(rows.last().value(0).toString(), QStringLiteral("G0002"));
    }

    void streamErrorsCarryServerText()
    {
        test::TestDatabase t;
        // The error must surface from the stream call itself, before any fetch, carrying a message
        // and the exact statement text.
        try {
            t.db().stream(QStringLiteral("select 没有这列 from 库存"));
            QFAIL("the statement should have failed");
        } catch (const DbError& e) {
            QVERIFY(!e.message().isEmpty());
            QCOMPARE(e.statement(), QStringLiteral("select 没有这列 from 库存"));
        }
    }

    // A list that outlives its connection keeps every row.
    void streamOutlivesTheDatabase()
    {
        test::TestDatabase t;
        fillStock(t.db(), 50);
        // A separate connection is used, so it can be destroyed while t stays usable.
        std::unique_ptr<Database> db = t.secondConnection();
        const std::unique_ptr<RowStream> stream =
            db->stream(QStringLiteral("select 编码 from 库存 order by 编码"));
        QCOMPARE(stream->fetch(5).size(), 5);
        // After the connection is destroyed, the 45 rows left of 50 must still arrive.
        db.reset();
        QCOMPARE(stream->fetchAll().size(), 45);
        QVERIFY(stream->atEnd());
    }

private:
    // Inserts count stock rows coded G0000 upward, with quantity i and amount i.25, in one
    // transaction. Four-digit padding keeps text order equal to numeric order for up to 10000
    // rows.
    static void fillStock(Database& db, int count)
    {
        TransactionGuard tx(db);
        Statement insert(db, QStringLiteral("insert into 库存 (货位,编码,数量,金额,日期,标记,组合库存) "
                                            "values ('库存',?,?,?,'2026-01-01',0,'0')"));
        for (int i = 0; i < count; ++i)
            insert.exec(
                {QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0')), i, QStringLiteral("%1.25").arg(i)});
        tx.commit();
    }
};

// The moc output included after this supplies the meta-object QtTest needs to find this class's
// private slots.
MZT_TEST_MAIN(TestRows)
#include "tst_rows.moc"
