/*
 * Checks what SchemaInstaller builds on SQLite or PostgreSQL: the set of tables, column lists,
 * identities, unique keys, seed rows, rights, how flags and numbers compare and read back,
 * reinstalling, two installs running at once, and adopting a schema whose version row is gone.
 * Most tests share one database that initTestCase installs once. init opens a transaction on it
 * and cleanup rolls it back, so each test starts from the freshly installed state. Tests that
 * reinstall or damage a schema build their own TestDatabase. The helpers above the class even out
 * backend differences: folded for the case of column names, decimalText for how stored numbers
 * come back.
 */
#include "testdb.h"

#include "database.h"
#include "rights.h"
#include "schema.h"

#include <QSemaphore>

#include <array>
#include <memory>
#include <thread>

using namespace mzt;

namespace {

// Every table of a freshly installed database. Per-warehouse stock tables and the
// movement views are made at run time and are not part of it.
const QStringList& expectedTables()
{
    // Built once on first call from one comma-separated literal. The order of names does not
    // matter, because every caller sorts the list before comparing it.
    static const QStringList list =
        QStringLiteral(
            "权限密码,日志,商品,类别,单位,客户,供应商,货位,业务员,会员,会员活动,经手人,站点,报表参数,参数,"
            "销售主,销售子,客户售价,默认资料表,客户订单主,客户订单子,销售退货主,销售退货子,销售应收款表,"
            "销售收款表,其它入库主,其它入库子,其它出库主,其它出库子,盘点主,盘点子,库存调拨主,库存调拨子,"
            "借货人表,归还主,归还子,库存报警表,期初库存表,库存,库存2,进货主,进货子,采购订单主,采购订单子,"
            "退货主,退货子,采购应付款表,采购付款表,银行帐户表,银行账户,存取款表,现金明细表,其它费用收入表,"
            "其它费用支出表,其它收入,其它支出,客户销售汇总表,采购进货汇总表,采购订单报表,采购订单报表1,"
            "销售订单报表,销售订单报表1,已发单号,库存流水,往来核销,商品字组")
            .split(QLatin1Char(','));
    // SQLite's triggers of the goods search pair index read the character positions from a table.
    static const QStringList sqliteList = list + QStringList{QStringLiteral("商品字位")};
    // Returns a reference to one of the two statics, so the caller gets a list that lives for the
    // whole run and must copy it before sorting.
    return test::onPostgres() ? list : sqliteList;
}

// Splits UTF-8 comma-separated names with empty parts kept. An empty input gives a list holding
// one empty string, not an empty list.
QStringList split(const char* names)
{
    return QString::fromUtf8(names).split(QLatin1Char(','));
}

// PostgreSQL folds the unquoted ASCII column ID to lower case; compare names without case.
QStringList folded(QStringList names)
{
    // Takes the list by value, so lowering each name in place leaves the caller's list untouched.
    for (QString& n : names)
        n = n.toLower();
    return names;
}

// A stored number as the shortest plain decimal text at six decimals, the way the program
// reads it back (SQLite hands out floating point values, PostgreSQL exact numeric text).
QString decimalText(const QVariant& v)
{
    // Doubles are formatted with exactly six decimals, which rounds binary noise away: 0.1 + 0.2
    // read back as 0.30000000000000004 becomes "0.300000". Other types, such as PostgreSQL numeric
    // text, only lose surrounding spaces.
    QString s =
        v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'f', 6) : v.toString().trimmed();
    // Zeros are stripped only after a decimal point, so whole values like "20" or "500" keep their
    // own zeros. "0.300000" becomes "0.3", and "288.000000" loses its zeros and then its bare
    // point to become "288".
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    // A tiny negative double rounds to "-0.000000", which strips to "-0". It is reported as "0" so
    // that the sign of a zero sum does not fail a comparison.
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QStringList installedTables(Database& db)
{
    // Both queries return only ordinary tables of the current schema or main database. Views, and
    // SQLite's internal tables, stay out of the list.
    const QString sql =
        test::onPostgres()
            ? QStringLiteral("select table_name from information_schema.tables where table_schema = "
                             "current_schema() and table_type = 'BASE TABLE'")
            // pragma_table_list tells the goods search index and its own tables from real tables.
            : QStringLiteral("select name from pragma_table_list where schema = 'main' and type = 'table' "
                             "and name not like 'sqlite%'");
    QStringList names = db.column(sql);
    // The version table is left out because expectedTables does not list it. Its presence is
    // checked separately by counting its rows.
    names.removeAll(QStringLiteral("架构版本"));
    // Sorted so the result compares equal to a sorted expected list whatever order the catalogue
    // returns.
    names.sort();
    return names;
}

// Builds a TestDatabase constructed with false and runs SchemaInstaller::install on it. Ownership
// passes to the caller, and the database lives as long as the returned pointer.
std::unique_ptr<test::TestDatabase> freshInstall()
{
    auto t = std::make_unique<test::TestDatabase>(false);
    SchemaInstaller::install(t->db());
    return t;
}

} // namespace

// A QtTest object. Its private slots run in declaration order, each bracketed by init and cleanup,
// and each *_data slot feeds rows to the slot of the same name without that suffix.
class TestSchema final : public QObject
{
    Q_OBJECT

private:
    // The one installed database most tests use. It is created in initTestCase and released in
    // cleanupTestCase, so it must not be used outside that span.
    std::unique_ptr<test::TestDatabase> m_shared;

private slots:
    // Installs once for the whole class, so tests that only read or roll back need not pay for a
    // fresh install each.
    void initTestCase() { m_shared = freshInstall(); }
    void cleanupTestCase() { m_shared.reset(); }
    // Every test works on the shared database inside a transaction that is rolled back.
    void init() { m_shared->db().begin(); }
    // Undoes whatever the test wrote, so later tests see only the seeded rows.
    // uniqueKeysRefuseDuplicates ends this transaction early and cleans up after itself.
    void cleanup() { m_shared->db().rollback(); }

    // Compares the full sorted table set, so any table added or dropped by the installer fails
    // this test. It also checks that the recorded version is the latest, that the latest is at
    // least 1, and that no view named input_view exists after install.
    void installCreatesExactlyTheTables()
    {
        QStringList expected = expectedTables();
        expected.sort();
        QCOMPARE(installedTables(m_shared->db()), expected);
        QCOMPARE(SchemaInstaller::currentVersion(m_shared->db()), SchemaInstaller::latestVersion());
        QVERIFY(SchemaInstaller::latestVersion() >= 1);
        QVERIFY(!m_shared->db().viewExists(QStringLiteral("input_view")));
    }

    // Each row gives a table and its expected columns in order. QCOMPARE compares the lists
    // element by element, so a column moved to another position fails just as a missing one does.
    void columnLists_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("stock totals")
            << QStringLiteral("库存") << split("货位,编码,数量,金额,日期,标记,组合库存");
        QTest::newRow("stock copy") << QStringLiteral("库存2")
                                    << split("货位,编码,数量,金额,日期,标记,组合库存");
        QTest::newRow("sales lines")
            << QStringLiteral("销售子")
            << split("序号,单号,编码,品名,单位,售价,数量,金额,大单位,件数量,进率,件售价,"
                     "原售价,出货仓库,备注,成本价,客户编码,有效期,颜色");
        QTest::newRow("customer order lines")
            << QStringLiteral("客户订单子")
            << split("序号,单号,编码,品名,单位,售价,数量,金额,大单位,件数量,进率,件售价,原售价,出货仓库,备注,"
                     "成本价,客户编码,颜色,完成数量,完成金额");
        QTest::newRow("purchase order lines") << QStringLiteral("采购订单子")
                                              << split("序号,单号,编码,条码,品名,单位,进价,入库仓库,数量,"
                                                       "金额,新进,大单位,件数量,进率,件进价,原进价,"
                                                       "完成数量,完成金额,颜色");
        QTest::newRow("receivables")
            << QStringLiteral("销售应收款表")
            << split("订单号,处理单据,客户名称,应收款编码,发生日期,收款日期,应收款,去零头,"
                     "已收款,欠款,录入日期,付清状态,备注,发票号");
        QTest::newRow("warehouses") << QStringLiteral("货位")
                                    << split("货位编码,货位名称,货位性质,管理人员,备注,ID");
        QTest::newRow("pos defaults")
            << QStringLiteral("默认资料表") << split("指针,POS仓库,收款去向,POS打印小票");
        QTest::newRow("order report detail")
            << QStringLiteral("销售订单报表1")
            << split("编码,品名,数量合计,金额合计,完成数量,完成金额,数量合计1,日期");
        // The user table has five fixed columns followed by one column per right, in the order
        // allRightColumns gives them.
        QTest::newRow("users and rights")
            << QStringLiteral("权限密码") << split("工号,姓名,密码,级别,登陆站点") + allRightColumns();
    }

    void columnLists()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        // Both sides are lowered, so an ID column that PostgreSQL returns as id still matches.
        // Order is still compared.
        QCOMPARE(folded(m_shared->db().columns(table)), folded(columns));
    }

    // Each row names a list table and the column used to insert a row into it with only that
    // value.
    void listsCarryAnIdentity_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("keyColumn");
        QTest::newRow("goods") << QStringLiteral("商品") << QStringLiteral("编码");
        QTest::newRow("customers") << QStringLiteral("客户") << QStringLiteral("编码");
        QTest::newRow("suppliers") << QStringLiteral("供应商") << QStringLiteral("编码");
        QTest::newRow("salespeople") << QStringLiteral("业务员") << QStringLiteral("客服代号");
        QTest::newRow("warehouses") << QStringLiteral("货位") << QStringLiteral("货位名称");
    }

    // The identity numbers rows in insertion order, so "the first" row can be ordered by it.
    void listsCarryAnIdentity()
    {
        QFETCH(QString, table);
        QFETCH(QString, keyColumn);
        Database& db = m_shared->db();
        // The id column must exist in lower-case form after folding, which covers both SQLite's
        // and PostgreSQL's spelling.
        QVERIFY(folded(db.columns(table)).contains(QStringLiteral("id")));
        const QString insert = QStringLiteral("insert into ") + table + QStringLiteral(" (") + keyColumn +
                               QStringLiteral(") values (?)");
        // The three keys go in an order that differs from their own sort order. A result that
        // matches the insertion order shows the identity, not the key, is doing the ordering.
        for (const char* key : {"乙", "甲", "丙"})
            db.exec(insert, {QString::fromUtf8(key)});
        QCOMPARE(db.column(QStringLiteral("select ") + keyColumn + QStringLiteral(" from ") + table +
                           QStringLiteral(" order by ID")),
                 split("乙,甲,丙"));
    }

    // Works on its own freshly installed database rather than the shared one, so the reinstall and
    // the rows it checks are not inside the per-test transaction.
    void reinstallChangesNothing()
    {
        auto t = freshInstall();
        Database& db = t->db();
        const int version = SchemaInstaller::currentVersion(db);
        // A log entry and a stock row are written before reinstalling. The row counts afterwards
        // then reveal whether install wiped tables, re-seeded them or left them alone.
        WriteOperationLog(db, QStringLiteral("本地计算机"), QStringLiteral("系统管理员"),
                          QStringLiteral("888"), QStringLiteral("重要"), QStringLiteral("登录"));
        db.exec(QStringLiteral("insert into 库存 (货位, 编码, 数量, 金额, 日期, 标记, 组合库存) values (?, "
                               "?, ?, ?, ?, ?, ?)"),
                {QStringLiteral("库存"), QStringLiteral("B0001"), QStringLiteral("5"), QStringLiteral("10"),
                 QStringLiteral("2024-03-05"), QStringLiteral("0"), QStringLiteral("0")});

        // install returns the version it leaves in place, and this must equal the version found
        // before. The counts below expect one version row, one user (the seeded administrator),
        // one parameter row, the log row just written, and the stock row.
        QCOMPARE(SchemaInstaller::install(db), version);
        QCOMPARE(SchemaInstaller::currentVersion(db), version);
        QCOMPARE(db.countRows(QStringLiteral("架构版本")), 1);
        QCOMPARE(db.countRows(QStringLiteral("权限密码")), 1);
        QCOMPARE(db.countRows(QStringLiteral("参数")), 1);
        QCOMPARE(db.countRows(QStringLiteral("日志")), 1);
        QCOMPARE(db.countRows(QStringLiteral("库存")), 1);
    }

    void seedRows()
    {
        Database& db = m_shared->db();
        // Exactly one user is seeded. Its job number, name, level and site are checked field by
        // field.
        const Rows admin = db.query(QStringLiteral("select 工号, 姓名, 密码, 级别, 登陆站点 from 权限密码"));
        QCOMPARE(admin.size(), 1);
        QCOMPARE(admin[0].value("工号").toString(), QStringLiteral("888"));
        QCOMPARE(admin[0].value("姓名").toString(), QStringLiteral("系统管理员"));
        QCOMPARE(admin[0].value("级别").toString(), QStringLiteral("系统管理员"));
        QCOMPARE(admin[0].value("登陆站点").toString(), QStringLiteral("未设站点"));
        // The password must not be NULL yet must read as empty text. A NULL would break code that
        // compares it with what was typed.
        QVERIFY(!admin[0].value("密码").isNull());
        QCOMPARE(admin[0].value("密码").toString(), QString());

        const Rows counters = db.query(QStringLiteral("select * from 参数"));
        QCOMPARE(counters.size(), 1);
        // The parameter row has exactly 19 columns, and every one must read as zero. Going through
        // decimalText makes 0, 0.0 and "0.000000" all compare as "0".
        QCOMPARE(counters[0].count(), 19);
        for (int i = 0; i < counters[0].count(); ++i)
            QCOMPARE(decimalText(counters[0].value(i)), QStringLiteral("0"));

        // A missing company row and missing POS defaults are normal states the windows handle.
        QCOMPARE(db.countRows(QStringLiteral("报表参数")), 0);
        QCOMPARE(db.countRows(QStringLiteral("默认资料表")), 0);
        QCOMPARE(db.countRows(QStringLiteral("会员活动")), 0);
    }

    void administratorHoldsEveryRight_data()
    {
        QTest::addColumn<QString>("right");
        // One data row per right column, named after the column, so a failure names the right that
        // is not granted.
        for (const QString& r : allRightColumns())
            QTest::newRow(r.toUtf8().constData()) << r;
    }

    void administratorHoldsEveryRight()
    {
        QFETCH(QString, right);
        // 888 is the job number of the seeded administrator checked in seedRows.
        QVERIFY(HasRight(m_shared->db(), QStringLiteral("888"), right));
    }

    void newUserRowStartsWithoutRights()
    {
        Database& db = m_shared->db();
        // Only the five fixed columns are given, so every right column takes its default. That
        // default must grant nothing.
        db.exec(
            QStringLiteral("insert into 权限密码 (工号, 姓名, 密码, 级别, 登陆站点) values (?, ?, ?, ?, ?)"),
            {QStringLiteral("0000"), QStringLiteral("操作员"), QString(), QStringLiteral("级别"),
             QStringLiteral("未设站点")});
        for (const QString& r : allRightColumns())
            QVERIFY2(!HasRight(db, QStringLiteral("0000"), r), qPrintable(r));
    }

    void uniqueKeysRefuseDuplicates_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QVariantList>("values");
        // Key columns arrive as one comma-separated string so a row can name a composite key. The
        // values list must hold one value per key, in the same order.
        const auto row = [](const char* name, const char* table, const char* keys, QVariantList values) {
            QTest::newRow(name) << QString::fromUtf8(table) << split(keys) << values;
        };
        row("sales bill number", "销售主", "单号", {QStringLiteral("X20240305101010")});
        row("sales return number", "销售退货主", "单号", {QStringLiteral("XT20240305101010")});
        row("customer order number", "客户订单主", "单号", {QStringLiteral("DD20240305101010")});
        row("goods receipt number", "进货主", "单号", {QStringLiteral("J20240305101010")});
        row("purchase order number", "采购订单主", "单号", {QStringLiteral("G20240305101010")});
        row("purchase return number", "退货主", "单号", {QStringLiteral("CH20240305101010")});
        row("other receipt number", "其它入库主", "单号", {QStringLiteral("OJ20240305101010")});
        row("other issue number", "其它出库主", "单号", {QStringLiteral("QT20240305101010")});
        row("stock-take number", "盘点主", "单号", {QStringLiteral("PD20240305101010")});
        row("transfer bill number", "库存调拨主", "单号", {QStringLiteral("DBd20240305101010")});
        row("lending number", "归还主", "单号", {QStringLiteral("JC20240305101010")});
        row("bank transfer number", "存取款表", "单据", {QStringLiteral("BK20240305101010")});
        row("other income number", "其它费用收入表", "编码", {QStringLiteral("IN20240305101010")});
        row("other expense number", "其它费用支出表", "编码", {QStringLiteral("OU20240305101010")});
        row("job number", "权限密码", "工号", {QStringLiteral("0000")});
        row("stock totals code", "库存", "编码", {QStringLiteral("B0001")});
        row("stock copy code", "库存2", "编码", {QStringLiteral("B0001")});
        row("goods code", "商品", "编码", {QStringLiteral("B0001")});
        row("category code", "类别", "编码", {QStringLiteral("01")});
        row("warehouse name", "货位", "货位名称", {QStringLiteral("一号仓")});
        row("site name", "站点", "站点名称", {QStringLiteral("东门")});
        row("account name", "银行帐户表", "账户名称", {QStringLiteral("现金")});
        row("borrower code", "借货人表", "编码", {QStringLiteral("J01")});
        row("member key", "会员", "快捷码", {QStringLiteral("ZS")});
        row("pos defaults pointer", "默认资料表", "指针", {QStringLiteral("商场POS")});
        // For the receivable and payable tables, the document and the code are unique only as a
        // pair. numbersUniqueOnlyToTheSecondStillFit shows the code alone may repeat.
        row("receivable code with its document", "销售应收款表", "处理单据,应收款编码",
            {QStringLiteral("X20240305101010"), QStringLiteral("YS20240305101010")});
        row("payable code with its document", "采购应付款表", "处理单据,应付款编码",
            {QStringLiteral("J20240305101010"), QStringLiteral("YF20240305101010")});
    }

    void uniqueKeysRefuseDuplicates()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, keys);
        QFETCH(QVariantList, values);
        Database& db = m_shared->db();
        // A refused statement would abort the surrounding transaction on PostgreSQL.
        db.rollback();
        // Builds one placeholder per key for the insert and one "key = ?" term per key for the
        // delete. Both bind the same values list.
        QStringList marks, terms;
        for (const QString& k : keys) {
            marks << QStringLiteral("?");
            terms << k + QStringLiteral(" = ?");
        }
        const QString insert = QStringLiteral("insert into ") + table + QStringLiteral(" (") +
                               keys.join(u',') + QStringLiteral(") values (") + marks.join(u',') +
                               QStringLiteral(")");
        // exec returns the number of affected rows, so a successful insert yields 1.
        QCOMPARE(db.exec(insert, values), 1);
        // Repeating the identical insert must raise DbError from the unique key.
        QVERIFY_THROWS_EXCEPTION(DbError, db.exec(insert, values));
        // Exactly one row must match the key values. Removing it matters because nothing rolls
        // this committed row back, and a leftover row would collide with later inserts into the
        // same table.
        QCOMPARE(db.exec(QStringLiteral("delete from ") + table + QStringLiteral(" where ") +
                             terms.join(QStringLiteral(" and ")),
                         values),
                 1);
    }

    // Each row is an insert statement with two value lists. Both lists must be accepted, because
    // the rows share only part of what identifies them.
    void numbersUniqueOnlyToTheSecondStillFit_data()
    {
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QVariantList>("first");
        QTest::addColumn<QVariantList>("second");
        // Two bills audited in the same second give their receivables the same code.
        QTest::newRow("receivables of two bills")
            << QStringLiteral("insert into 销售应收款表 (处理单据, 应收款编码) values (?, ?)")
            << QVariantList{QStringLiteral("X20240305101010"), QStringLiteral("YS20240305101011")}
            << QVariantList{QStringLiteral("XT20240305101010"), QStringLiteral("YS20240305101011")};
        QTest::newRow("payables of two bills")
            << QStringLiteral("insert into 采购应付款表 (处理单据, 应付款编码) values (?, ?)")
            << QVariantList{QStringLiteral("J20240305101010"), QStringLiteral("YF20240305101011")}
            << QVariantList{QStringLiteral("CH20240305101010"), QStringLiteral("YF20240305101011")};
        // Customers and suppliers are identified by code and name together.
        QTest::newRow("customers sharing a code")
            << QStringLiteral("insert into 客户 (编码, 公司名) values (?, ?)")
            << QVariantList{QStringLiteral("ZS"), QStringLiteral("张三商行")}
            << QVariantList{QStringLiteral("ZS"), QStringLiteral("中山超市")};
    }

    void numbersUniqueOnlyToTheSecondStillFit()
    {
        QFETCH(QString, insert);
        QFETCH(QVariantList, first);
        QFETCH(QVariantList, second);
        Database& db = m_shared->db();
        QCOMPARE(db.exec(insert, first), 1);
        // Both inserts must each affect one row. A unique key on the repeated column alone would
        // make the second one throw.
        QCOMPARE(db.exec(insert, second), 1);
    }

    // A ledger row, a receipt and a payment are each found by their code alone.
    void moneyCodesAreUnique_data()
    {
        QTest::addColumn<QString>("insert");
        QTest::newRow("ledger rows") << QStringLiteral("insert into 现金明细表 (自动编码, 备注) values (?, ?)");
        QTest::newRow("receipts") << QStringLiteral("insert into 销售收款表 (收款单编码, 客户名称) values (?, ?)");
        QTest::newRow("payments") << QStringLiteral("insert into 采购付款表 (付款单编码, 供应商) values (?, ?)");
    }

    void moneyCodesAreUnique()
    {
        QFETCH(QString, insert);
        Database& db = m_shared->db();
        // The first insert with a code succeeds. The second reuses the code with a different
        // second column and must be refused, showing the code by itself is unique.
        QCOMPARE(db.exec(insert, {QStringLiteral("C20240305101010"), QStringLiteral("a")}), 1);
        QVERIFY_THROWS_EXCEPTION(DbError, db.exec(insert, {QStringLiteral("C20240305101010"), QStringLiteral("b")}));
    }

    // Each row names a table, a key column used to create rows, and a flag column left to its
    // default.
    void flagsCompareAsNumberAndAsText_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("keyColumn");
        QTest::addColumn<QString>("flag");
        QTest::newRow("bill audit flag")
            << QStringLiteral("销售主") << QStringLiteral("单号") << QStringLiteral("审核标志");
        QTest::newRow("receipt audit flag")
            << QStringLiteral("采购付款表") << QStringLiteral("付款单编码") << QStringLiteral("审核标志");
        QTest::newRow("transfer state")
            << QStringLiteral("存取款表") << QStringLiteral("单据") << QStringLiteral("审核状态");
        QTest::newRow("ledger state")
            << QStringLiteral("现金明细表") << QStringLiteral("自动编码") << QStringLiteral("审核状态");
        QTest::newRow("stock mark") << QStringLiteral("库存") << QStringLiteral("编码")
                                    << QStringLiteral("标记");
        QTest::newRow("right column")
            << QStringLiteral("权限密码") << QStringLiteral("工号") << QStringLiteral("审核单据");
    }

    // Bills write flags both as '1' and as 1 and test them with either form.
    void flagsCompareAsNumberAndAsText()
    {
        QFETCH(QString, table);
        QFETCH(QString, keyColumn);
        QFETCH(QString, flag);
        Database& db = m_shared->db();
        // Empties the table inside the test's transaction, so only K1 and K2 exist below. This
        // removes seeded rows too, such as the administrator, and rollback restores them.
        db.exec(QStringLiteral("delete from ") + table);
        db.exec(QStringLiteral("insert into ") + table + QStringLiteral(" (") + keyColumn +
                    QStringLiteral(") values (?)"),
                {QStringLiteral("K1")});
        db.exec(QStringLiteral("insert into ") + table + QStringLiteral(" (") + keyColumn +
                    QStringLiteral(") values (?)"),
                {QStringLiteral("K2")});
        // Both new rows match flag=0, showing the column's default compares equal to the number 0.
        QCOMPARE(db.column(QStringLiteral("select ") + keyColumn + QStringLiteral(" from ") + table +
                           QStringLiteral(" where ") + flag + QStringLiteral("=0 order by ") + keyColumn),
                 QStringList({QStringLiteral("K1"), QStringLiteral("K2")}));

        // K1 is set through a quoted literal in the statement text, K2 through a bound text
        // parameter. These are the two ways bills write the flag.
        db.exec(QStringLiteral("update ") + table + QStringLiteral(" set ") + flag +
                QStringLiteral("='1' where ") + keyColumn + QStringLiteral("='K1'"));
        db.exec(QStringLiteral("update ") + table + QStringLiteral(" set ") + flag +
                    QStringLiteral("=? where ") + keyColumn + QStringLiteral("=?"),
                {QStringLiteral("1"), QStringLiteral("K2")});
        // Each form must match both rows: a numeric comparison, a quoted text comparison and a
        // numeric not-zero test.
        for (const QString& cond : {QStringLiteral("=1"), QStringLiteral("='1'"), QStringLiteral("<>0")}) {
            QCOMPARE(db.column(QStringLiteral("select ") + keyColumn + QStringLiteral(" from ") + table +
                               QStringLiteral(" where ") + flag + cond + QStringLiteral(" order by ") +
                               keyColumn),
                     QStringList({QStringLiteral("K1"), QStringLiteral("K2")}));
        }
        // A bound text "1" in the condition must also match both rows.
        QCOMPARE(db.column(QStringLiteral("select ") + keyColumn + QStringLiteral(" from ") + table +
                               QStringLiteral(" where ") + flag + QStringLiteral("=? order by ") + keyColumn,
                           {QStringLiteral("1")}),
                 QStringList({QStringLiteral("K1"), QStringLiteral("K2")}));
    }

    void lineNumbersSortNumerically()
    {
        Database& db = m_shared->db();
        // Line numbers are bound as text in an order that is neither numeric nor text order.
        for (const char* n : {"10", "2", "1", "11"})
            db.exec(QStringLiteral("insert into 销售子 (序号, 单号, 编码) values (?, 'X1', ?)"),
                    {QString::fromLatin1(n), QString(QStringLiteral("B") + QString::fromLatin1(n))});
        // One line number is written as a quoted literal to cover that path as well.
        db.exec(QStringLiteral("insert into 销售子 (序号, 单号, 编码) values ('3', 'X1', 'B3')"));
        // Numeric ordering gives 1, 2, 3, 10, 11. Had 序号 sorted as text, the order would be 1, 10,
        // 11, 2, 3 and the comparison would fail.
        QCOMPARE(db.column(QStringLiteral("select 编码 from 销售子 where 单号='X1' order by 序号")),
                 split("B1,B2,B3,B10,B11"));
    }

    // Each row gives a column of the sales lines table, the text written to it, and the text
    // expected after decimalText.
    void numbersRoundTripExactly_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("quantity, six decimals") << QStringLiteral("数量") << QStringLiteral("12345678.123456")
                                                << QStringLiteral("12345678.123456");
        QTest::newRow("smallest quantity")
            << QStringLiteral("数量") << QStringLiteral("-0.000001") << QStringLiteral("-0.000001");
        QTest::newRow("whole quantity")
            << QStringLiteral("数量") << QStringLiteral("288") << QStringLiteral("288");
        QTest::newRow("unit price") << QStringLiteral("件售价") << QStringLiteral("0.333333")
                                    << QStringLiteral("0.333333");
        QTest::newRow("cost price") << QStringLiteral("成本价") << QStringLiteral("3.141593")
                                    << QStringLiteral("3.141593");
        QTest::newRow("amount, four decimals") << QStringLiteral("金额") << QStringLiteral("12345678901.1234")
                                               << QStringLiteral("12345678901.1234");
        QTest::newRow("negative amount")
            << QStringLiteral("金额") << QStringLiteral("-72.5") << QStringLiteral("-72.5");
    }

    void numbersRoundTripExactly()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        Database& db = m_shared->db();
        // First round trip: the value is bound as text, and the column's type decides what is
        // stored.
        db.exec(QStringLiteral("insert into 销售子 (序号, 单号, ") + column +
                    QStringLiteral(") values (1, 'X1', ?)"),
                {text});
        const auto bound = db.scalar(QStringLiteral("select ") + column + QStringLiteral(" from 销售子"));
        // scalar may return nothing, so its presence is checked before it is dereferenced.
        QVERIFY(bound);
        QCOMPARE(decimalText(*bound), expected);

        // The same value written into the statement text, as the literal forms of older code do.
        db.exec(QStringLiteral("delete from 销售子"));
        // The value is spliced unquoted into the SQL, so the database parses it as a numeric
        // literal rather than receiving text.
        db.exec(QStringLiteral("insert into 销售子 (序号, 单号, ") + column +
                QStringLiteral(") values (1, 'X1', ") + text + QStringLiteral(")"));
        QCOMPARE(decimalText(*db.scalar(QStringLiteral("select ") + column + QStringLiteral(" from 销售子"))),
                 expected);
    }

    // Each row gives a column, the values inserted, and the expected sum. The cents row adds 0.01
    // + 0.02 + 0.07 + 19.9 = 20, and the millionths row 1 + 2 - 4 = -1 millionths.
    void sumsStayExact_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("sum");
        QTest::newRow("tenths") << QStringLiteral("金额") << split("0.1,0.2") << QStringLiteral("0.3");
        QTest::newRow("cents") << QStringLiteral("金额") << split("0.01,0.02,0.07,19.9")
                               << QStringLiteral("20");
        QTest::newRow("millionths") << QStringLiteral("数量") << split("0.000001,0.000002,-0.000004")
                                    << QStringLiteral("-0.000001");
        QTest::newRow("credit and debt")
            << QStringLiteral("金额") << split("500,-72,-428") << QStringLiteral("0");
    }

    void sumsStayExact()
    {
        QFETCH(QString, column);
        QFETCH(QStringList, values);
        QFETCH(QString, sum);
        Database& db = m_shared->db();
        // One prepared statement is executed once per value. The document number is fixed in the
        // text and only the line number and value are bound.
        Statement st(db, QStringLiteral("insert into 销售子 (序号, 单号, ") + column +
                             QStringLiteral(") values (?, 'X1', ?)"));
        int n = 0;
        for (const QString& v : values)
            st.exec({++n, v});
        QCOMPARE(decimalText(*db.scalar(QStringLiteral("select sum(") + column +
                                        QStringLiteral(") from 销售子 where 单号='X1'"))),
                 sum);
    }

    // Goods creation writes the stock row with today's date as text; postings are relative.
    void stockRowsTakeDateTextAndRelativePostings()
    {
        Database& db = m_shared->db();
        for (const char* table : {"库存", "库存2"}) {
            const QString name = QString::fromUtf8(table);
            // Each stock table gets a row with zero quantity and amount, a date written as text,
            // and the mark and combined-stock columns written as the text '0'. The warehouse
            // column is set to the table's own name.
            db.exec(QStringLiteral("insert into ") + name +
                        QStringLiteral("(货位,编码,数量,金额,日期,标记,组合库存)values(?,?,0,0,?,'0','0')"),
                    {name, QStringLiteral("B0101"), QStringLiteral("2024-03-05")});
            // Postings add to and subtract from the stored values instead of overwriting them. 0 +
            // 2.5 - 0.5 gives 2, and 0 + 7.25 - 1.45 gives 5.8.
            db.exec(QStringLiteral("update ") + name +
                        QStringLiteral(" set 数量=数量+?, 金额=金额+? where 编码=?"),
                    {QStringLiteral("2.5"), QStringLiteral("7.25"), QStringLiteral("B0101")});
            db.exec(QStringLiteral("update ") + name +
                        QStringLiteral(" set 数量=数量-?, 金额=金额-? where 编码=?"),
                    {QStringLiteral("0.5"), QStringLiteral("1.45"), QStringLiteral("B0101")});
            const Rows rows = db.query(QStringLiteral("select 数量, 金额, 日期, 标记 from ") + name +
                                       QStringLiteral(" where 编码='B0101'"));
            QCOMPARE(rows.size(), 1);
            QCOMPARE(decimalText(rows[0].value("数量")), QStringLiteral("2"));
            QCOMPARE(decimalText(rows[0].value("金额")), QStringLiteral("5.8"));
            // Only the start of the date text is checked, so a backend that reads the column back
            // with a time part still passes.
            QVERIFY(rows[0].value("日期").toString().startsWith(QStringLiteral("2024-03-05")));
            // The mark written as the text '0' must read back as the integer 0.
            QCOMPARE(rows[0].value("标记").toInt(), 0);
        }
    }

    // Two workstations starting together on an empty database: one installs, the other waits
    // and finds the schema in place; both open it.
    void concurrentInstallOnAnEmptyDatabase()
    {
        // Constructed with false, which this test treats as an empty database with no schema for
        // the two installers to race over.
        test::TestDatabase empty(false);
        // ready counts workers that have opened their connection. go holds them back so both call
        // install at the same moment.
        QSemaphore ready;
        QSemaphore go;
        struct Outcome
        {
            // -1 means install never returned. It is left that way when the thread failed.
            int version = -1;
            QString error;
        };
        std::array<Outcome, 2> outcomes;
        std::array<std::thread, 2> workers;
        for (std::size_t i = 0; i < workers.size(); ++i) {
            // Each thread captures the shared objects by reference and its own index by value, so
            // it writes only its own Outcome slot.
            workers[i] = std::thread([&, i] {
                try {
                    // Each worker opens its own connection, since one connection is not shared
                    // between threads.
                    std::unique_ptr<Database> db = empty.secondConnection();
                    ready.release();
                    go.acquire();
                    outcomes[i].version = SchemaInstaller::install(*db);
                } catch (const DbError& e) {
                    // ready is released on failure too. If a thread fails before signalling, the
                    // main thread's acquire(2) would otherwise wait forever.
                    ready.release();
                    outcomes[i].error = e.message();
                }
            });
        }
        // Waits until both workers are connected, then lets both go at once.
        ready.acquire(2);
        go.release(2);
        for (std::thread& w : workers)
            w.join();
        // Neither worker may report an error, and both must report the latest version. The one
        // that waited sees the version the other installed.
        for (const Outcome& o : outcomes) {
            QCOMPARE(o.error, QString());
            QCOMPARE(o.version, SchemaInstaller::latestVersion());
        }
        QStringList expected = expectedTables();
        expected.sort();
        QCOMPARE(installedTables(empty.db()), expected);
        // Even with two installers, exactly one version row must remain.
        QCOMPARE(empty.db().scalar(QStringLiteral("select count(*) from 架构版本"))->toInt(), 1);
    }

    // A database whose tables exist but whose version row is missing is taken as it stands;
    // the steps whose objects are missing run.
    void adoptsASchemaWithoutItsVersionRow_data()
    {
        // damage holds statements separated by ';'. restored names an index that install must
        // bring back, or is empty when no index was dropped.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("restored");
        QTest::newRow("row deleted") << "delete from 架构版本" << "";
        QTest::newRow("table dropped") << "drop table 架构版本" << "";
        QTest::newRow("table dropped, last step missing")
            << "drop table 架构版本;drop index ux_khsj_kehu_shangpin" << "ux_khsj_kehu_shangpin";
        QTest::newRow("table dropped, the journal's index missing")
            << "drop table 架构版本;drop index ix_kcls_shijian" << "ix_kcls_shijian";
    }
    void adoptsASchemaWithoutItsVersionRow()
    {
        QFETCH(QString, damage);
        QFETCH(QString, restored);
        // Default-constructed, this database already holds the tables, as the insert into 单位 right
        // after shows.
        test::TestDatabase t;
        // A data row written before the damage shows later that install adopts the existing tables
        // instead of recreating them.
        t.db().exec(QStringLiteral("insert into 单位 (单位名) values (?)"), {QStringLiteral("箱")});
        // The statements are run one at a time, each through its own exec call.
        for (const QString& statement : damage.split(QLatin1Char(';')))
            t.db().exec(statement);
        // With the version row or its table gone, the reported version is 0.
        QCOMPARE(SchemaInstaller::currentVersion(t.db()), 0);
        // install must bring the version to the latest and leave exactly one version row, even
        // though the tables it would create already exist.
        QCOMPARE(SchemaInstaller::install(t.db()), SchemaInstaller::latestVersion());
        QCOMPARE(SchemaInstaller::currentVersion(t.db()), SchemaInstaller::latestVersion());
        QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 架构版本"))->toInt(), 1);
        // The data stays.
        QVERIFY(t.db().exists(QStringLiteral("select 1 from 单位 where 单位名 = ?"), {QStringLiteral("箱")}));
        if (!restored.isEmpty()) {
            // Looks the restored index up in the backend's own catalogue, pg_indexes on PostgreSQL
            // and sqlite_master on SQLite.
            const QString sql = test::onPostgres()
                                    ? QStringLiteral("select 1 from pg_indexes where indexname = ?")
                                    : QStringLiteral("select 1 from sqlite_master where name = ?");
            QVERIFY(t.db().exists(sql, {restored}));
        }
    }
};

MZT_TEST_MAIN(TestSchema)
#include "tst_schema.moc"
