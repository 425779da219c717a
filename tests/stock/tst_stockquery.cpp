/*
 * Exercises the stock list query and its helpers against a test database that fill seeds with five
 * goods items, one warehouse table and three goods receipts. Each test slot builds its own
 * test::TestDatabase, fills it, sets fields of a StockQuery and reads the ReportData that
 * QueryStock returns, finding cells by the column names of StockListFields. Stored values and
 * weighted-average costing are checked side by side. Under FIFO, the statement from StockListSql
 * must also give the same rows in the same order. The remaining slots cover the shipped print
 * template, the per-warehouse distribution and the goods finder.
 */
#include "testdb.h"

#include "decimal.h"
#include "stockquery.h"
#include "stocktables.h"

using namespace mzt;

namespace {

// Date handed to StockTables::AddGoodsRows for every seeded goods item.
const QDate today(2024, 5, 6);
// The one warehouse: the same text names its stock table and its 货位 row, and tests pass it as
// StockQuery::warehouse.
const QString wh = QStringLiteral("一号仓");

// One seeded goods item; fill writes its figures into both 库存 and the warehouse table.
struct Goods
{
    const char* code;
    const char* name;
    const char* supplier; // nullptr: no supplier
    // 数量 written to 库存.
    int total;
    // 金额 written to 库存; for A1 it is 25 for 10, so the stored value differs from the weighted one.
    int totalValue;
    // 数量 written to the warehouse table; fill writes twice this as its 金额, so A3's -5 gives -10.
    int inWarehouse;
};

// Five goods items with stock in 库存 and in one warehouse.
const Goods goods[] = {
    {"A1", "苹果", "甲公司", 10, 25, 4}, {"A2", "香蕉", "乙公司", 0, 0, 0},
    {"A3", "橙子", nullptr, -5, -9, -5}, {"A4", "苹果汁", "甲公司", 3, 12, 0},
    {"A5", "梨", "丙公司", 7, 14, 7},
};

// Every line gets 编码 'X', so the only link between a receipt line and a goods item is 品名. This is
// what lets the weighted-average tests tell 苹果 from 苹果汁. Each entry must contain a '/', or
// parts.at(1) is out of range.
void addReceipt(Database& db, const QString& number, int audited,
                const QList<std::pair<QString, QString>>& lines)
{
    // lines: 品名 → "数量/金额"
    db.exec(QStringLiteral("insert into 进货主(单号,审核标志) values(?,?)"), {number, audited});
    // 序号 restarts at 1 for each receipt.
    int i = 0;
    for (const auto& [name, qa] : lines) {
        const QStringList parts = qa.split(QLatin1Char('/'));
        db.exec(QStringLiteral("insert into 进货子(序号,单号,编码,品名,数量,金额) values(?,?,?,?,?,?)"),
                {++i, number, QStringLiteral("X"), name, parts.at(0), parts.at(1)});
    }
}

// Every goods item gets 进价 1, 批价 2 and 售价 3. 条码 holds "q" plus the lower-case code and 备注 holds
// "69000" plus the code, e.g. A1 gets qa1 and 69000A1.
void fill(Database& db)
{
    StockTables::CreateWarehouseTable(db, wh);
    db.exec(QStringLiteral("insert into 货位(货位编码,货位名称) values('01',?)"), {wh});
    for (const Goods& g : goods) {
        db.exec(QStringLiteral("insert into 商品(编码,条码,品名,单位,公司名,备注,淘汰否,进价,批价,售价) "
                               "values(?,?,?,'个',?,?,'否',1,2,3)"),
                {QString::fromLatin1(g.code),
                 QString(QStringLiteral("q") + QString::fromLatin1(g.code).toLower()),
                 QString::fromUtf8(g.name), g.supplier ? QVariant(QString::fromUtf8(g.supplier)) : QVariant(),
                 QString(QStringLiteral("69000") + QString::fromLatin1(g.code))});
        // The two updates below change existing rows only, so the 库存 and warehouse rows for the
        // code must exist after this call.
        StockTables::AddGoodsRows(db, QString::fromLatin1(g.code), today);
        db.exec(QStringLiteral("update 库存 set 数量=?,金额=? where 编码=?"),
                {g.total, g.totalValue, QString::fromLatin1(g.code)});
        db.exec(QStringLiteral("update 一号仓 set 数量=?,金额=? where 编码=?"),
                {g.inWarehouse, g.inWarehouse * 2, QString::fromLatin1(g.code)});
    }
    // 苹果: 20.5 for 9 → 2.277778 (rounded), not a round number.
    addReceipt(db, QStringLiteral("J1"), 1,
               {{QStringLiteral("苹果"), QStringLiteral("3/10")},
                {QStringLiteral("苹果"), QStringLiteral("6/10.5")},
                {QStringLiteral("梨"), QStringLiteral("4/10")},
                {QStringLiteral("香蕉"), QStringLiteral("0/5")}});
    // Unaudited receipts count for nothing.
    addReceipt(db, QStringLiteral("J2"), 0, {{QStringLiteral("苹果"), QStringLiteral("100/1000")}});
    // With J1, 梨 has 10 audited for 25, the 2.5 price that A5 expects; J2 adds nothing.
    addReceipt(db, QStringLiteral("J3"), 1, {{QStringLiteral("梨"), QStringLiteral("6/15")}});
}

// The name must be one of StockListFields; indexOf gives -1 otherwise, and r.at(-1) is out of
// range.
int field(const char* name)
{
    return int(StockListFields().indexOf(QString::fromUtf8(name)));
}

// Sorted by default so filter tests ignore row order; order() passes false to keep the query's
// order.
QStringList codes(const ReportData& data, bool sorted = true)
{
    QStringList out;
    for (const QVariantList& r : data.rows)
        out << r.at(field("编码")).toString();
    if (sorted)
        out.sort();
    return out;
}

// Reads the cell from the first row with the given code, or returns an invalid QVariant when no
// row has that code.
QVariant valueOf(const ReportData& data, const QString& code, const char* name)
{
    for (const QVariantList& r : data.rows)
        if (r.at(field("编码")).toString() == code)
            return r.at(field(name));
    return {};
}

Decimal dec(const char* text)
{
    return Decimal::fromText(QString::fromLatin1(text));
}

} // namespace

class TestStockQuery final : public QObject
{
    Q_OBJECT

private slots:
    void filters_data()
    {
        QTest::addColumn<QString>("warehouse");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fuzzy");
        QTest::addColumn<QStringList>("expected");
        // StockFilter values travel through the data table as int, and filters() casts them back.
        const int zero = int(StockFilter::Zero), neg = int(StockFilter::Negative),
                  pos = int(StockFilter::Positive), all = int(StockFilter::All),
                  byName = int(StockFilter::Goods);
        // An empty QString puts no restriction on warehouse, supplier or name.
        const QString none;
        // Over 库存 totals, A1 10, A4 3 and A5 7 are positive; A2 is 0 and A3 is -5.
        QTest::newRow("totals, >0") << none << pos << none << none << false << QStringList{"A1", "A4", "A5"};
        QTest::newRow("totals, =0") << none << zero << none << none << false << QStringList{"A2"};
        QTest::newRow("totals, <0") << none << neg << none << none << false << QStringList{"A3"};
        // A3 has a null 公司名 and must still appear, so the supplier condition must not drop rows
        // when no supplier is asked for.
        QTest::newRow("totals, all, also without supplier")
            << none << all << none << none << false << QStringList{"A1", "A2", "A3", "A4", "A5"};
        QTest::newRow("supplier part")
            << none << pos << QStringLiteral("甲") << none << false << QStringList{"A1", "A4"};
        // The supplier is matched by part of its name, yet '%' must not act as a wildcard; no
        // supplier contains it.
        QTest::newRow("supplier wildcard is literal")
            << none << all << QStringLiteral("%") << none << false << QStringList{};
        QTest::newRow("name exact") << none << byName << none << QStringLiteral("苹果") << false
                                    << QStringList{"A1"};
        // Fuzzy matching also finds 苹果汁 (A4), while exact matching finds only 苹果.
        QTest::newRow("name fuzzy") << none << byName << none << QStringLiteral("苹果") << true
                                    << QStringList{"A1", "A4"};
        // 乙 supplies only 香蕉, so supplier and name conditions combine and nothing matches.
        QTest::newRow("name fuzzy with supplier")
            << none << byName << QStringLiteral("乙") << QStringLiteral("苹") << true << QStringList{};
        QTest::newRow("name empty lists all")
            << none << byName << none << none << false << QStringList{"A1", "A2", "A3", "A4", "A5"};
        // Warehouse quantities are A1 4, A4 0 and A5 7, so A4 is positive in 库存 yet zero here.
        QTest::newRow("warehouse, >0") << wh << pos << none << none << false << QStringList{"A1", "A5"};
        QTest::newRow("warehouse, =0") << wh << zero << none << none << false << QStringList{"A2", "A4"};
        QTest::newRow("warehouse, <0") << wh << neg << none << none << false << QStringList{"A3"};
    }
    void filters()
    {
        QFETCH(QString, warehouse);
        QFETCH(int, filter);
        QFETCH(QString, supplier);
        QFETCH(QString, name);
        QFETCH(bool, fuzzy);
        QFETCH(QStringList, expected);
        test::TestDatabase t;
        fill(t.db());
        StockQuery q;
        q.warehouse = warehouse;
        q.filter = StockFilter(filter);
        q.supplier = supplier;
        q.name = name;
        q.fuzzy = fuzzy;
        // Each case runs under both cost methods; costing must change neither the columns nor
        // which rows are listed.
        for (const CostMethod cost : {CostMethod::Fifo, CostMethod::WeightedAverage}) {
            q.cost = cost;
            const ReportData data = QueryStock(t.db(), q);
            QCOMPARE(data.columns, StockListFields());
            QCOMPARE(codes(data), expected);
        }
    }

    // A quantity moved back to zero through fractions counts as zero stock.
    void fractionsBackToZero()
    {
        test::TestDatabase t;
        Database& db = t.db();
        fill(db);
        // Steps are passed as text and added by the SQL itself; in binary floating point 0.1 + 0.2
        // - 0.3 leaves about 5.6e-17, not 0.
        for (const char* step : {"0.1", "0.2", "-0.3"})
            db.exec(QStringLiteral("update 库存 set 数量=数量+? where 编码='A2'"),
                    {QString::fromLatin1(step)});
        StockQuery q;
        q.filter = StockFilter::Zero;
        QCOMPARE(codes(QueryStock(db, q)), QStringList{"A2"});
        q.filter = StockFilter::Positive;
        // If any leftover above zero were kept, a plain greater-than test would list A2 as
        // positive.
        QVERIFY(!codes(QueryStock(db, q)).contains(QStringLiteral("A2")));
    }

    // Checks values read straight from 库存 and the warehouse table with q.cost left as constructed,
    // where no 加权价 is filled in.
    void storedValues()
    {
        test::TestDatabase t;
        fill(t.db());
        StockQuery q;
        q.filter = StockFilter::All;
        ReportData data = QueryStock(t.db(), q);
        QCOMPARE(valueOf(data, QStringLiteral("A1"), "数量").value<Decimal>(), Decimal(10));
        QCOMPARE(valueOf(data, QStringLiteral("A1"), "金额").value<Decimal>(), Decimal(25));
        // 备注 passes through unchanged, since fill wrote 69000A1.
        QCOMPARE(valueOf(data, QStringLiteral("A1"), "备注").toString(), QStringLiteral("69000A1"));
        QCOMPARE(valueOf(data, QStringLiteral("A1"), "批价").value<Decimal>(), Decimal(2));
        QVERIFY(!valueOf(data, QStringLiteral("A1"), "加权价").isValid());
        q.warehouse = wh;
        data = QueryStock(t.db(), q);
        QCOMPARE(valueOf(data, QStringLiteral("A3"), "数量").value<Decimal>(), Decimal(-5));
        // -10 is the warehouse table's 金额 (twice its quantity), not 库存's -9.
        QCOMPARE(valueOf(data, QStringLiteral("A3"), "金额").value<Decimal>(), Decimal(-10));
    }

    void weightedAverage_data()
    {
        QTest::addColumn<QString>("warehouse");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("note"); // 计价
        // The note that marks a value taken from the current 进价 rather than from receipts.
        const QString current = CurrentCostNote();
        // 20.5 / 9 = 2.2777…, kept to six decimals; 金额 = 数量 × that price.
        QTest::newRow("not a round price") << QString() << "A1" << "2.277778" << "22.77778" << QString();
        // 梨 has 4 for 10 and 6 for 15 in J1 and J3, so 25 for 10 gives 2.5, and 7 in stock × 2.5 =
        // 17.5.
        QTest::newRow("two audited receipts") << QString() << "A5" << "2.5" << "17.5" << QString();
        // No audited goods receipt of the name: the current 进价 (1 for every goods item here),
        // marked, so the total is not short by their value.
        QTest::newRow("no audited receipt: current 进价") << QString() << "A3" << "1" << "-5" << current;
        // 香蕉's only audited line is 0 for 5; no price comes from a zero quantity, so 0 × 1 = 0.
        QTest::newRow("receipts of zero quantity: current 进价") << QString() << "A2" << "1" << "0" << current;
        // The 苹果 receipts must not be taken for 苹果汁, so A4 gets 1, and 3 × 1 = 3.
        QTest::newRow("same name only, not a longer one") << QString() << "A4" << "1" << "3" << current;
        // In the warehouse, 4 × 2.277778 = 9.111112.
        QTest::newRow("warehouse quantity") << wh << "A1" << "2.277778" << "9.111112" << QString();
        QTest::newRow("warehouse quantity, current 进价") << wh << "A3" << "1" << "-5" << current;
    }
    void weightedAverage()
    {
        QFETCH(QString, warehouse);
        QFETCH(QString, code);
        QFETCH(QString, price);
        QFETCH(QString, value);
        QFETCH(QString, note);
        test::TestDatabase t;
        fill(t.db());
        StockQuery q;
        q.warehouse = warehouse;
        q.filter = StockFilter::All;
        q.cost = CostMethod::WeightedAverage;
        const ReportData data = QueryStock(t.db(), q);
        const QVariant p = valueOf(data, code, "加权价");
        const QVariant v = valueOf(data, code, "金额");
        QCOMPARE(p.value<Decimal>(), Decimal::fromText(price));
        QCOMPARE(v.value<Decimal>(), Decimal::fromText(value));
        QCOMPARE(valueOf(data, code, "计价").toString(), note);
        // The stored values carry no note.
        q.cost = CostMethod::Fifo;
        QCOMPARE(valueOf(QueryStock(t.db(), q), code, "计价").toString(), QString());
    }

    void order_data()
    {
        QTest::addColumn<int>("cost");
        QTest::addColumn<QString>("orderField");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("expected");
        const int fifo = int(CostMethod::Fifo), avg = int(CostMethod::WeightedAverage);
        // Stored 数量 are A3 -5, A2 0, A4 3, A5 7 and A1 10.
        QTest::newRow("数量 asc") << fifo << "数量" << false << QStringList{"A3", "A2", "A4", "A5", "A1"};
        QTest::newRow("数量 desc") << fifo << "数量" << true << QStringList{"A1", "A5", "A4", "A2", "A3"};
        // Stored 金额 are 25, 14, 12, 0 and -9 for A1, A5, A4, A2 and A3.
        QTest::newRow("stored 金额 desc")
            << fifo << "金额" << true << QStringList{"A1", "A5", "A4", "A2", "A3"};
        QTest::newRow("编码 desc") << fifo << "编码" << true << QStringList{"A5", "A4", "A3", "A2", "A1"};
        // A2, A3 and A4 are valued at their 进价 (0, -5 and 3).
        QTest::newRow("weighted 金额 asc")
            << avg << "金额" << false << QStringList{"A3", "A2", "A4", "A5", "A1"};
        QTest::newRow("weighted 金额 desc")
            << avg << "金额" << true << QStringList{"A1", "A5", "A4", "A2", "A3"};
        // A5 at 2.5 and A1 at 2.277778 lead; A4, A3 and A2 tie at 1, and the expected list fixes
        // their order as A4, A3, A2.
        QTest::newRow("weighted 加权价 desc")
            << avg << "加权价" << true << QStringList{"A5", "A1", "A4", "A3", "A2"};
    }
    void order()
    {
        QFETCH(int, cost);
        QFETCH(QString, orderField);
        QFETCH(bool, descending);
        QFETCH(QStringList, expected);
        test::TestDatabase t;
        fill(t.db());
        StockQuery q;
        q.filter = StockFilter::All;
        q.cost = CostMethod(cost);
        q.orderField = orderField;
        q.descending = descending;
        QCOMPARE(codes(QueryStock(t.db(), q), false), expected);

        // The list the window streams gives the same rows in the same order; the weighted
        // values are never streamed.
        const std::optional<StockListStatement> st = StockListSql(t.db(), q);
        // StockListSql returns a statement only under FIFO costing.
        QCOMPARE(st.has_value(), q.cost == CostMethod::Fifo);
        if (st) {
            QStringList streamed;
            for (const Row& r : t.db().query(st->sql, st->values))
                streamed << r.value(QStringLiteral("编码")).toString();
            QCOMPARE(streamed, expected);
        }
    }

    void refusals()
    {
        test::TestDatabase t;
        fill(t.db());
        StockQuery q;
        // An order field that is not a field name must raise DbError; the check at the end shows
        // 库存 is still there.
        q.orderField = QStringLiteral("1;drop table 库存");
        QVERIFY_THROWS_EXCEPTION(DbError, QueryStock(t.db(), q));
        q.orderField.clear();
        // 商品 exists but has no 货位 row, and 库存2 does not exist; both are refused.
        q.warehouse = QStringLiteral("商品");
        QVERIFY_THROWS_EXCEPTION(DbError, QueryStock(t.db(), q));
        q.warehouse = QStringLiteral("库存2");
        QVERIFY_THROWS_EXCEPTION(DbError, QueryStock(t.db(), q));
        QVERIFY(t.db().tableExists(QStringLiteral("库存")));
    }

    // The shipped template prints the list with its title and the totals.
    // The unit as its name, and the quantity of smallest units in whole packs beside it.
    void unitAndPacks_data()
    {
        QTest::addColumn<int>("cost");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("packs");
        QTest::newRow("stored values") << int(CostMethod::Fifo) << "个" << "2件5盒";
        QTest::newRow("weighted average") << int(CostMethod::WeightedAverage) << "个" << "2件5盒";
    }
    void unitAndPacks()
    {
        QFETCH(int, cost);
        QFETCH(QString, unit);
        QFETCH(QString, packs);
        test::TestDatabase t;
        fill(t.db());
        // 1件 = 12盒 = 120个: 290个 are 2件5盒.
        t.db().exec(QStringLiteral("update 商品 set 单位='个*10',柜组='1件*12盒*10个',换算数='件盒个' where 编码='A1'"));
        t.db().exec(QStringLiteral("update 库存 set 数量=290 where 编码='A1'"));
        StockQuery q;
        q.cost = CostMethod(cost);
        const ReportData data = QueryStock(t.db(), q);
        // 单位 is stored as '个*10' but comes back as 个.
        QCOMPARE(valueOf(data, QStringLiteral("A1"), "单位").toString(), unit);
        QCOMPARE(valueOf(data, QStringLiteral("A1"), "数量").value<Decimal>(), Decimal(290));
        QCOMPARE(valueOf(data, QStringLiteral("A1"), "件数").toString(), packs);
        // A goods item of one unit has no pack text.
        QCOMPARE(valueOf(data, QStringLiteral("A5"), "件数").toString(), QString());
        QCOMPARE(valueOf(data, QStringLiteral("A5"), "单位").toString(), QStringLiteral("个"));
        // The stored list, read as it is shown, carries what the two texts are made of.
        if (const std::optional<StockListStatement> st = StockListSql(t.db(), q)) {
            const Rows rows = t.db().query(st->sql, st->values);
            const auto a1It = std::find_if(rows.cbegin(), rows.cend(), [](const Row& r) {
                // Column 0 of the streamed row is read as the code.
                return r.value(0).toString() == QStringLiteral("A1");
            });
            QVERIFY(a1It != rows.cend());
            const Row& a1 = *a1It;
            QCOMPARE(StockUnitText(a1.value(QStringLiteral("单位")).toString()), unit);
            QCOMPARE(StockPackText(a1.value(QStringLiteral("数量")), a1.value(QStringLiteral("柜组")).toString(),
                                   a1.value(QStringLiteral("换算数")).toString()),
                     packs);
        }
    }

    void printTemplate_data()
    {
        QTest::addColumn<QString>("warehouse");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("valueTotal");
        QTest::addColumn<QString>("quantityTotal"); // must not be printed
        QTest::newRow("totals") << QString() << "库存查询信息报表(全部仓库)"
                                << "51.00"  // 25 + 12 + 14
                                << "20.00"; // 10 个 + 3 个 + 7 公斤
        QTest::newRow("one warehouse") << QString(wh) << "库存查询信息报表(一号仓)"
                                       << "22.00"  // 8 + 14
                                       << "11.00"; // 4 个 + 7 公斤
    }
    // Lays out the shipped template with the query's title and data, requires exactly one page,
    // and searches the texts on it.
    void printTemplate()
    {
        QFETCH(QString, warehouse);
        QFETCH(QString, title);
        QFETCH(QString, valueTotal);
        QFETCH(QString, quantityTotal);
        // QFINDTESTDATA gives an empty path when the file is not found, and the next check turns
        // that into a failure.
        const QString path = QFINDTESTDATA(QStringLiteral("../../templates/zcfrf/kccx_report.frf"));
        QVERIFY(!path.isEmpty());
        test::TestDatabase t;
        fill(t.db());
        // Without this every listed goods item would be in 个, and a quantity total would not mix
        // units.
        t.db().exec(QStringLiteral("update 商品 set 单位='公斤' where 编码='A5'"));
        StockQuery q;
        // q.filter is left as constructed; the expected totals leave out A2 (0) and A3 (-9).
        q.warehouse = warehouse;
        Report report;
        QVERIFY(report.loadFile(path));
        report.setTitle(StockReportTitle(q));
        report.setDataSet(QueryStock(t.db(), q));
        const QList<ReportPage> pages = report.layout();
        QCOMPARE(pages.size(), 1);
        const QStringList texts = pages.first().texts();
        // The joined text serves only as the failure message.
        const QString all = texts.join(u'|');
        QVERIFY2(texts.contains(title), qPrintable(all));
        QVERIFY(texts.contains(QStringLiteral("苹果")));
        QVERIFY(texts.contains(QStringLiteral("69000A5")));
        QVERIFY(texts.contains(QStringLiteral("公斤")));
        QVERIFY(texts.contains(QStringLiteral("甲公司")));
        QVERIFY2(texts.contains(valueTotal), qPrintable(all));
        // Quantities of different units are never added into one total.
        QVERIFY2(!texts.contains(quantityTotal), qPrintable(all));
    }

    void distribution()
    {
        test::TestDatabase t;
        Database& db = t.db();
        fill(db);
        // A second warehouse, holding A1 at 6 for 3.
        StockTables::CreateWarehouseTable(db, QStringLiteral("二号仓"));
        db.exec(QStringLiteral("insert into 货位(货位编码,货位名称) values('02','二号仓')"));
        db.exec(QStringLiteral("update 二号仓 set 数量=6,金额=3 where 编码='A1'"));
        // A warehouse whose table is gone is left out.
        db.exec(QStringLiteral("insert into 货位(货位编码,货位名称) values('03','旧仓')"));

        const Rows rows = StockDistribution(db, QStringLiteral("A1"));
        // 旧仓 has no table, so only two rows come back.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value(QStringLiteral("货位")).toString(), wh);
        QCOMPARE(Decimal::fromVariant(rows.at(0).value(QStringLiteral("数量"))), Decimal(4));
        QCOMPARE(rows.at(1).value(QStringLiteral("货位")).toString(), QStringLiteral("二号仓"));
        QCOMPARE(Decimal::fromVariant(rows.at(1).value(QStringLiteral("数量"))), Decimal(6));
        QCOMPARE(Decimal::fromVariant(rows.at(1).value(QStringLiteral("金额"))), Decimal(3));
        // 品名 and 备注 come from 商品 alongside each warehouse row.
        QCOMPARE(rows.at(1).value(QStringLiteral("品名")).toString(), QStringLiteral("苹果"));
        QCOMPARE(rows.at(1).value(QStringLiteral("备注")).toString(), QStringLiteral("69000A1"));
        // An unknown code gives no rows rather than an error.
        QVERIFY(StockDistribution(db, QStringLiteral("NOPE")).isEmpty());
    }

    void finder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // 编码, 条码 (quick code), 品名, 备注 (barcode)
        QTest::newRow("digit, short: in the name") << "12" << QStringList{"1000001", "1000002"};
        QTest::newRow("digit, 6 chars: in the name") << "123456" << QStringList{"1000002"};
        QTest::newRow("digit, 7 chars: the code") << "1000001" << QStringList{"1000001"};
        QTest::newRow("digit, 8+ chars: the barcode") << "6901234567" << QStringList{"1000003"};
        QTest::newRow("letter: quick code, any case") << "PG" << QStringList{"1000001", "1000003"};
        QTest::newRow("other: quick code, name or code") << "苹" << QStringList{"1000001", "1000003"};
        // 1000005 is the only row with 淘汰否 '是'; its name also contains 苹, yet it is left out of
        // that case too.
        QTest::newRow("retired goods never listed") << "旧" << QStringList{};
        // "00003" has five digits, so the names are searched first and none match. The broader
        // search then finds it in code 1000003, the only field of any row that contains it.
        QTest::newRow("nothing found: broader search") << "00003" << QStringList{"1000003"};
        // No field of any row contains '%', so an empty result shows it is matched as itself.
        QTest::newRow("wildcards are literal") << "%" << QStringList{};
        QTest::newRow("empty text: every goods item")
            << "" << QStringList{"1000001", "1000002", "1000003", "1000004"};
    }
    void finder()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        test::TestDatabase t;
        Database& db = t.db();
        const char* rows[][5] = {
            {"1000001", "pgg", "苹果12", "6900000000001", "否"},
            {"1000002", "xj", "香蕉123456", "6900000000002", "否"},
            {"1000003", "pgz", "苹果汁", "6901234567", "否"},
            {"1000004", "ab", "梨", "6900000000004", "否"},
            {"1000005", "old", "旧苹果", "6900000000005", "是"},
        };
        for (const auto& r : rows)
            db.exec(QStringLiteral("insert into 商品(编码,条码,品名,备注,淘汰否) values(?,?,?,?,?)"),
                    {QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2]),
                     QString::fromUtf8(r[3]), QString::fromUtf8(r[4])});
        QStringList found;
        for (const Row& r : FindGoodsForStock(db, text))
            found << r.value(QStringLiteral("编码")).toString();
        // Compared in the order FindGoodsForStock returns them.
        QCOMPARE(found, expected);
    }
};

MZT_TEST_MAIN(TestStockQuery)
#include "tst_stockquery.moc"
