/*
 * Tests stock posting: unit factors from a goods' unit fields and packing text, and
 * StockPoster::PostStockLine, which moves one bill line into the warehouse table, 库存 and 库存2.
 * Goods from addGoods have 件 = 12 盒 = 120 个 at 进价 2.5 a 个. A rule's sign gives the direction, and
 * its value kind chooses the line amount or quantity × 进价 as read when posting; un-audit reverses
 * audit. The cases also cover the recomputed 组合库存 text, missing warehouse tables or rows, unknown
 * goods, negative stock and many lines through one poster in one transaction.
 */
#include "testdb.h"

#include "decimal.h"
#include "stockledger.h"
#include "stocktables.h"

using namespace mzt;

namespace {

// The fixed date is passed to AddGoodsRows, so the created rows do not depend on the clock.
const QDate today(2024, 5, 6);
const QString wh = QStringLiteral("一号仓");
// These are the three tables a posting to wh touches; most checks loop over all of them.
const QString tables[] = {QStringLiteral("一号仓"), QStringLiteral("库存"), QStringLiteral("库存2")};

// Goods with three units: 件 of 12 盒, 盒 of 10 个; 进价 per 个.
void addGoods(Database& db, const QString& code, const QString& cost = QStringLiteral("2.5"))
{
    db.exec(QStringLiteral("insert into 商品(编码,品名,单位,大包装,小包装,柜组,换算数,进价) "
                           "values(?,?,'个*10','件',120,'1件*12盒*10个','件盒个',?)"),
            {code, QString(QStringLiteral("品") + code), cost});
    StockTables::AddGoodsRows(db, code, today);
}

// A warehouse as the warehouse window makes it: its table and its 货位 row.
void addWarehouse(Database& db, const QString& name)
{
    StockTables::CreateWarehouseTable(db, name);
    db.exec(QStringLiteral("insert into 货位(货位编码,货位名称) values(?,?)"),
            {QString(QStringLiteral("C-") + name), name});
}

// The three columns read back from a stock table. The defaulted == compares all three, so one
// QCOMPARE checks quantity, value and packs text together.
struct StockRow
{
    Decimal quantity;
    Decimal value;
    QString packs;
    bool operator==(const StockRow&) const = default;
};

// Returns nullopt when the table has no row for the code, which the missing-row tests rely on.
std::optional<StockRow> stockRow(Database& db, const QString& table, const QString& code)
{
    const Rows rows = db.query(QStringLiteral("select 数量,金额,组合库存 from ") + quoteIdentifier(table) +
                                   QStringLiteral(" where 编码=?"),
                               {code});
    if (rows.isEmpty())
        return std::nullopt;
    return StockRow{Decimal::fromVariant(rows.first().value(0)), Decimal::fromVariant(rows.first().value(1)),
                    rows.first().value(2).toString()};
}

void setStock(Database& db, const QString& table, const QString& code, const Decimal& q, const Decimal& a)
{
    db.exec(QStringLiteral("update ") + quoteIdentifier(table) +
                QStringLiteral(" set 数量=?,金额=? where 编码=?"),
            {q.toVariant(), a.toVariant(), code});
}

StockLine line(const QString& code, const QString& unit, const Decimal& quantity, const Decimal& amount,
               const QString& warehouse = wh)
{
    StockLine l;
    l.warehouse = warehouse;
    l.code = code;
    l.unit = unit;
    l.quantity = quantity;
    l.amount = amount;
    return l;
}

// Only the sign and the value kind are set; every other field keeps its default, such as
// warehouseWord.
StockRule rule(int sign, StockValue value)
{
    StockRule r;
    r.auditSign = sign;
    r.value = value;
    return r;
}

Decimal dec(const char* text)
{
    return Decimal::fromText(QString::fromLatin1(text));
}

} // namespace

namespace QTest {
// Makes a failed StockRow comparison print as quantity/value/packs. qstrdup is used because QTest
// releases the returned string with delete[].
template <> inline char* toString(const StockRow& r)
{
    return qstrdup(QStringLiteral("%1/%2/%3")
                       .arg(r.quantity.toString(), r.value.toString(), r.packs)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

class TestStockLedger final : public QObject
{
    Q_OBJECT

private slots:
    void unitFactors_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("goodsUnit");
        QTest::addColumn<QString>("bigUnit");
        QTest::addColumn<QString>("smallPack");
        QTest::addColumn<QString>("expected");
        // The cases show the rule: the goods' own unit gives 1, the big unit gives 小包装, and any
        // other unit gives the number after '*' in 单位, or 1 when there is none.
        QTest::newRow("smallest unit") << "个"
                                       << "个*10"
                                       << "件"
                                       << "120"
                                       << "1";
        QTest::newRow("big unit") << "件"
                                  << "个*10"
                                  << "件"
                                  << "120"
                                  << "120";
        // The stored big unit is matched after trimming blanks.
        QTest::newRow("big unit stored with blanks") << "件"
                                                     << "个*10"
                                                     << " 件 "
                                                     << "120"
                                                     << "120";
        QTest::newRow("middle unit: number after *") << "盒"
                                                     << "个*10"
                                                     << "件"
                                                     << "120"
                                                     << "10";
        QTest::newRow("two units, big") << "箱"
                                        << "瓶"
                                        << "箱"
                                        << "24"
                                        << "24";
        QTest::newRow("middle unit without *") << "盒"
                                               << "个"
                                               << "件"
                                               << "120"
                                               << "1";
    }
    void unitFactors()
    {
        QFETCH(QString, unit);
        QFETCH(QString, goodsUnit);
        QFETCH(QString, bigUnit);
        QFETCH(QString, smallPack);
        QFETCH(QString, expected);
        GoodsUnits g;
        g.unit = goodsUnit;
        g.bigUnit = bigUnit;
        g.smallPack = Decimal::fromText(smallPack);
        QCOMPARE(g.factor(unit), Decimal::fromText(expected));
        // BaseQuantity is factor × quantity; for 2 件 that is 120 × 2 = 240.
        QCOMPARE(BaseQuantity(g, unit, Decimal(2)), Decimal::fromText(expected) * Decimal(2));
    }

    void packingFactors_data()
    {
        QTest::addColumn<QString>("packing");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("has");
        // A unit's factor is the product of the counts of the units below it: 件 = 12 × 24 = 288, 袋
        // = 24 and 包 = 1.
        QTest::newRow("largest") << "1件*12袋*24包"
                                 << "件" << 288 << true;
        QTest::newRow("middle") << "1件*12袋*24包"
                                << "袋" << 24 << true;
        QTest::newRow("smallest") << "1件*12袋*24包"
                                  << "包" << 1 << true;
        QTest::newRow("absent") << "1件*12袋*24包"
                                << "箱" << 1 << false;
        // A trailing number with no unit after it counts for nothing: 袋 gets 1 and 件 gets only 12.
        QTest::newRow("trailing number counts nothing") << "1件*12袋*24"
                                                        << "袋" << 1 << true;
        QTest::newRow("trailing number after two") << "1件*12袋*24"
                                                   << "件" << 12 << true;
        QTest::newRow("empty unit") << "1件*12袋"
                                    << "" << 1 << false;
    }
    void packingFactors()
    {
        QFETCH(QString, packing);
        QFETCH(QString, unit);
        QFETCH(int, expected);
        QFETCH(bool, has);
        // An absent unit also has factor 1, so only PackingHasUnit tells an absent unit from the
        // smallest one.
        QCOMPARE(UnitFactor(packing, unit), Decimal(expected));
        QCOMPARE(PackingHasUnit(packing, unit), has);
    }

    void readGoods()
    {
        test::TestDatabase t;
        Database& db = t.db();
        addGoods(db, QStringLiteral("G1"), QStringLiteral("2.75"));
        // Units are read from 商品: the smallest unit is the part of 单位 before '*', names is 换算数 and
        // cost is 进价. An unknown code gives no value.
        const auto g = GoodsUnits::read(db, QStringLiteral("G1"));
        QVERIFY(g);
        QCOMPARE(g->smallestUnit(), QStringLiteral("个"));
        QCOMPARE(g->smallPack, Decimal(120));
        QCOMPARE(g->cost, dec("2.75"));
        QCOMPARE(g->names, QStringLiteral("件盒个"));
        QVERIFY(!GoodsUnits::read(db, QStringLiteral("NOPE")));
    }

    // Sign and value by bill kind; un-audit gives back exactly what audit posted.
    void signAndValue_data()
    {
        QTest::addColumn<int>("sign");
        QTest::addColumn<bool>("atCost");
        QTest::addColumn<QString>("quantity"); // signed change in smallest units
        QTest::addColumn<QString>("value");
        // 2 件 = 240 个; line amount 600.5; at cost 240 × 2.5 = 600.
        QTest::newRow("receipt: + at line amount") << 1 << false << "240"
                                                   << "600.5";
        QTest::newRow("purchase return: - at line amount") << -1 << false << "-240"
                                                           << "-600.5";
        QTest::newRow("issue: - at cost") << -1 << true << "-240"
                                          << "-600";
        QTest::newRow("sales return: + at cost") << 1 << true << "240"
                                                 << "600";
    }
    void signAndValue()
    {
        QFETCH(int, sign);
        QFETCH(bool, atCost);
        QFETCH(QString, quantity);
        QFETCH(QString, value);
        test::TestDatabase t;
        Database& db = t.db();
        addWarehouse(db, wh);
        addGoods(db, QStringLiteral("G1"));
        // All three tables start at 500 and 1000, so one expected row fits every table after
        // posting.
        for (const QString& table : tables)
            setStock(db, table, QStringLiteral("G1"), Decimal(500), Decimal(1000));
        std::map<QString, StockRow> before;
        for (const QString& table : tables)
            before[table] = *stockRow(db, table, QStringLiteral("G1"));

        const StockRule r = rule(sign, atCost ? StockValue::CostPrice : StockValue::LineAmount);
        const StockLine l = line(QStringLiteral("G1"), QStringLiteral("件"), Decimal(2), dec("600.5"));
        {
            TransactionGuard tx(db);
            StockPoster poster(db);
            const PostOutcome o = poster.PostStockLine(r, StockDirection::Audit, l);
            QVERIFY(o.goodsFound);
            QVERIFY(o.warehousePosted);
            QVERIFY(o.totalsPosted);
            QVERIFY(!o.warehouseMissing);
            QCOMPARE(o.quantity, Decimal::fromText(quantity));
            QCOMPARE(o.value, Decimal::fromText(value));
            tx.commit();
        }
        // The new quantity is 500 + 240 = 740 for receipts and sales returns, and 500 − 240 = 260
        // for issues and purchase returns.
        const Decimal q = Decimal(500) + Decimal::fromText(quantity);
        // 740 = 6件2盒, 260 = 2件2盒.
        const QString packs = q == Decimal(740) ? QStringLiteral("6件2盒") : QStringLiteral("2件2盒");
        // The value becomes 1000 plus or minus 600.5 at line amount, or 600 at cost.
        for (const QString& table : tables)
            QCOMPARE(*stockRow(db, table, QStringLiteral("G1")),
                     (StockRow{q, Decimal(1000) + Decimal::fromText(value), packs}));

        {
            TransactionGuard tx(db);
            StockPoster poster(db);
            const PostOutcome o = poster.PostStockLine(r, StockDirection::Unaudit, l);
            // Un-audit posts the exact negative of what audit posted.
            QCOMPARE(o.quantity, -Decimal::fromText(quantity));
            tx.commit();
        }
        // setStock wrote the numbers but not 组合库存, so after the two postings only the packs text
        // differs from the starting row.
        for (const QString& table : tables) {
            StockRow expected = before[table];
            expected.packs = QStringLiteral("4件2盒"); // 500, recomputed by the posting
            QCOMPARE(*stockRow(db, table, QStringLiteral("G1")), expected);
        }
    }

    // Audit then un-audit of 3 盒 = 30 个 brings every table back to zero, with the packs text
    // reading "0".
    void auditThenUnauditRestoresZeroRow()
    {
        test::TestDatabase t;
        Database& db = t.db();
        addWarehouse(db, wh);
        addGoods(db, QStringLiteral("G1"));
        StockPoster poster(db);
        const StockLine l = line(QStringLiteral("G1"), QStringLiteral("盒"), Decimal(3), dec("12.34"));
        poster.PostStockLine(rule(1, StockValue::LineAmount), StockDirection::Audit, l);
        QCOMPARE(*stockRow(db, wh, QStringLiteral("G1")),
                 (StockRow{Decimal(30), dec("12.34"), QStringLiteral("3盒")}));
        poster.PostStockLine(rule(1, StockValue::LineAmount), StockDirection::Unaudit, l);
        for (const QString& table : tables)
            QCOMPARE(*stockRow(db, table, QStringLiteral("G1")),
                     (StockRow{Decimal(0), Decimal(0), QStringLiteral("0")}));
    }

    // 进价 is read at posting time: un-auditing an issue after 进价 changed leaves 金额 off by
    // exactly q × the change.
    void unauditAtNewCost()
    {
        test::TestDatabase t;
        Database& db = t.db();
        addWarehouse(db, wh);
        addGoods(db, QStringLiteral("G1"), QStringLiteral("2.5"));
        const StockRule issue = rule(-1, StockValue::CostPrice);
        const StockLine l = line(QStringLiteral("G1"), QStringLiteral("个"), Decimal(7), Decimal(0));
        StockPoster(db).PostStockLine(issue, StockDirection::Audit, l);
        // The issue takes out 7 × 2.5 = 17.5 at the cost read when posting.
        QCOMPARE(stockRow(db, QStringLiteral("库存"), QStringLiteral("G1"))->value, dec("-17.5"));
        // With 进价 raised to 3.1, un-audit puts back 7 × 3.1 = 21.7, leaving −17.5 + 21.7 = 4.2 in
        // 金额 while the quantity returns to 0.
        db.exec(QStringLiteral("update 商品 set 进价=? where 编码='G1'"), {dec("3.1").toVariant()});
        StockPoster(db).PostStockLine(issue, StockDirection::Unaudit, l);
        for (const QString& table : tables) {
            const StockRow r = *stockRow(db, table, QStringLiteral("G1"));
            QCOMPARE(r.quantity, Decimal(0));
            QCOMPARE(r.value, Decimal(7) * (dec("3.1") - dec("2.5")));
        }
    }

    void unitsOfTheLine_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("packs");
        // B1 has 箱 = 小包装 12 and 盒 = 6 from '瓶*6'. So 2 箱 is 24, 3 盒 is 18 = 1箱 + 1盒, and 5 瓶 is 5.
        QTest::newRow("2 big units of 12") << "箱"
                                           << "2" << 24 << "2箱";
        QTest::newRow("middle unit after *") << "盒"
                                             << "3" << 18 << "1箱1盒";
        QTest::newRow("smallest unit") << "瓶"
                                       << "5" << 5 << "5瓶";
    }
    void unitsOfTheLine()
    {
        QFETCH(QString, unit);
        QFETCH(QString, quantity);
        QFETCH(int, expected);
        QFETCH(QString, packs);
        test::TestDatabase t;
        Database& db = t.db();
        addWarehouse(db, wh);
        // 小包装 12 and a middle unit of 6 bottles.
        db.exec(QStringLiteral("insert into 商品(编码,品名,单位,大包装,小包装,柜组,换算数,进价) "
                               "values('B1','水','瓶*6','箱',12,'1箱*2盒*6瓶','箱盒瓶',1)"));
        StockTables::AddGoodsRows(db, QStringLiteral("B1"), today);
        StockPoster(db).PostStockLine(
            rule(1, StockValue::LineAmount), StockDirection::Audit,
            line(QStringLiteral("B1"), unit, Decimal::fromText(quantity), Decimal(10)));
        for (const QString& table : tables)
            QCOMPARE(*stockRow(db, table, QStringLiteral("B1")),
                     (StockRow{Decimal(expected), Decimal(10), packs}));
    }

    void compositeTextAfterUpdate()
    {
        test::TestDatabase t;
        Database& db = t.db();
        addWarehouse(db, wh);
        addGoods(db, QStringLiteral("G1"));
        // Only the warehouse row starts at 200; 库存 and 库存2 stay at zero.
        setStock(db, wh, QStringLiteral("G1"), Decimal(200), Decimal(0));
        StockLine l = line(QStringLiteral("G1"), QStringLiteral("个"), Decimal(50), Decimal(0));
        StockPoster(db).PostStockLine(rule(1, StockValue::LineAmount), StockDirection::Audit, l);
        // 250 = 2件 (240) + 1盒 (10), from the row's own quantity after the update.
        QCOMPARE(stockRow(db, wh, QStringLiteral("G1"))->packs, QStringLiteral("2件1盒"));
        // The totals hold only the 50 个 just posted, written as 5盒.
        QCOMPARE(stockRow(db, QStringLiteral("库存"), QStringLiteral("G1"))->packs, QStringLiteral("5盒"));
        QCOMPARE(stockRow(db, QStringLiteral("库存2"), QStringLiteral("G1"))->packs, QStringLiteral("5盒"));
    }

    void storedBaseQuantityWins()
    {
        test::TestDatabase t;
        Database& db = t.db();
        addWarehouse(db, wh);
        addGoods(db, QStringLiteral("G1"));
        StockLine l = line(QStringLiteral("G1"), QStringLiteral("件"), Decimal(2), Decimal(5));
        // A stored base quantity replaces the 2 件 = 240. The posting moves 13, and at cost the
        // value is 13 × 2.5 = 32.5 rather than the line amount 5.
        l.baseQuantity = Decimal(13);
        const PostOutcome o =
            StockPoster(db).PostStockLine(rule(1, StockValue::CostPrice), StockDirection::Audit, l);
        QCOMPARE(o.quantity, Decimal(13));
        QCOMPARE(o.value, dec("32.5"));
        QCOMPARE(stockRow(db, wh, QStringLiteral("G1"))->quantity, Decimal(13));
    }

    // A warehouse whose table is gone: the totals still move, the warehouse is named once, and
    // on PostgreSQL the surrounding transaction is still usable.
    void missingWarehouseTable_data()
    {
        QTest::addColumn<QString>("warehouse");
        QTest::newRow("dropped table") << QStringLiteral("旧仓");
        QTest::newRow("never existed") << QStringLiteral("无此仓");
        QTest::newRow("the totals table named as a warehouse") << QStringLiteral("库存");
        QTest::newRow("goods table named as a warehouse") << QStringLiteral("商品");
    }
    void missingWarehouseTable()
    {
        QFETCH(QString, warehouse);
        test::TestDatabase t;
        Database& db = t.db();
        addWarehouse(db, wh);
        // 旧仓 is created and then its table is dropped, leaving its 货位 row. The other names never
        // had a warehouse of their own, and 库存 and 商品 are tables that must not take warehouse
        // postings.
        if (warehouse == QStringLiteral("旧仓")) {
            addWarehouse(db, warehouse);
            addGoods(db, QStringLiteral("G1"));
            StockTables::DropWarehouseTable(db, warehouse);
        } else {
            addGoods(db, QStringLiteral("G1"));
        }
        const StockRule receipt = rule(1, StockValue::LineAmount);
        {
            TransactionGuard tx(db);
            StockPoster poster(db);
            // Posting twice to the same missing warehouse checks that it is listed only once.
            for (int i = 0; i < 2; ++i) {
                const PostOutcome o = poster.PostStockLine(
                    receipt, StockDirection::Audit,
                    line(QStringLiteral("G1"), QStringLiteral("个"), Decimal(4), Decimal(8), warehouse));
                QVERIFY(o.warehouseMissing);
                QVERIFY(!o.warehousePosted);
                QVERIFY(o.totalsPosted);
            }
            // A last line to wh, inside the same transaction, shows that posting still works after
            // the misses.
            poster.PostStockLine(receipt, StockDirection::Audit,
                                 line(QStringLiteral("G1"), QStringLiteral("个"), Decimal(1), Decimal(1)));
            QCOMPARE(poster.missingWarehouses(), QStringList{warehouse});
            tx.commit();
        }
        // The totals take 4 + 4 + 1 = 9 in quantity and 8 + 8 + 1 = 17 in value, while wh gets
        // only 1 and 1.
        QCOMPARE(*stockRow(db, QStringLiteral("库存"), QStringLiteral("G1")),
                 (StockRow{Decimal(9), Decimal(17), QStringLiteral("9个")}));
        QCOMPARE(*stockRow(db, QStringLiteral("库存2"), QStringLiteral("G1")),
                 (StockRow{Decimal(9), Decimal(17), QStringLiteral("9个")}));
        QCOMPARE(*stockRow(db, wh, QStringLiteral("G1")),
                 (StockRow{Decimal(1), Decimal(1), QStringLiteral("1个")}));
        // The warning uses the rule's warehouseWord; a default rule words it as 存放仓库.
        QCOMPARE(StockPoster::missingWarehouseText(receipt, warehouse),
                 QStringLiteral("警告：下面的存放仓库--[%1]已经被删除!").arg(warehouse));
        StockRule issue = rule(-1, StockValue::CostPrice);
        issue.warehouseWord = QStringLiteral("出货仓库");
        QCOMPARE(StockPoster::missingWarehouseText(issue, QStringLiteral("x")),
                 QStringLiteral("警告：下面的出货仓库--[x]已经被删除!"));
    }

    // A code without a row in a table leaves that table alone; no row is created.
    void codeMissingFromOneTable_data()
    {
        QTest::addColumn<QString>("without");
        QTest::newRow("not in the warehouse") << QStringLiteral("一号仓");
        QTest::newRow("not in 库存") << QStringLiteral("库存");
        QTest::newRow("not in 库存2") << QStringLiteral("库存2");
    }
    void codeMissingFromOneTable()
    {
        QFETCH(QString, without);
        test::TestDatabase t;
        Database& db = t.db();
        addWarehouse(db, wh);
        addGoods(db, QStringLiteral("G1"));
        // Deletes G1's row from just one of the three tables.
        db.exec(QStringLiteral("delete from ") + quoteIdentifier(without) +
                QStringLiteral(" where 编码='G1'"));
        const PostOutcome o = StockPoster(db).PostStockLine(
            rule(1, StockValue::LineAmount), StockDirection::Audit,
            line(QStringLiteral("G1"), QStringLiteral("个"), Decimal(3), Decimal(6)));
        // The outcome flags report which tables moved.
        QCOMPARE(o.warehousePosted, without != wh);
        QCOMPARE(o.totalsPosted, without != QStringLiteral("库存"));
        // The missing row is not recreated by the posting.
        QVERIFY(!stockRow(db, without, QStringLiteral("G1")));
        // 库存2 follows 库存: it moves only when 库存 did.
        for (const QString& table : tables) {
            if (table == without)
                continue;
            const bool moved = !(without == QStringLiteral("库存") && table == QStringLiteral("库存2"));
            QCOMPARE(stockRow(db, table, QStringLiteral("G1"))->quantity, moved ? Decimal(3) : Decimal(0));
        }
    }

    void unknownGoodsPostsNothing()
    {
        test::TestDatabase t;
        Database& db = t.db();
        addWarehouse(db, wh);
        addGoods(db, QStringLiteral("G1"));
        // The goods row is removed but its stock rows stay, so the zeros below show that nothing
        // was posted anywhere.
        db.exec(QStringLiteral("delete from 商品 where 编码='G1'"));
        StockPoster poster(db);
        const PostOutcome o =
            poster.PostStockLine(rule(1, StockValue::LineAmount), StockDirection::Audit,
                                 line(QStringLiteral("G1"), QStringLiteral("个"), Decimal(3), Decimal(6)));
        QVERIFY(!o.goodsFound);
        QVERIFY(!o.totalsPosted);
        // The same poster, given an empty code, also reports the goods as not found.
        const PostOutcome empty =
            poster.PostStockLine(rule(1, StockValue::LineAmount), StockDirection::Audit,
                                 line(QString(), QStringLiteral("个"), Decimal(3), Decimal(6)));
        QVERIFY(!empty.goodsFound);
        for (const QString& table : tables)
            QCOMPARE(stockRow(db, table, QStringLiteral("G1"))->quantity, Decimal(0));
    }

    void negativeStockAllowed()
    {
        test::TestDatabase t;
        Database& db = t.db();
        addWarehouse(db, wh);
        addGoods(db, QStringLiteral("G1"));
        // The warehouse starts at 5 and 10, the totals at zero. Issuing 1 盒 = 10 个 at cost 2.5 =
        // 25 leaves the warehouse at −5 and −15, and 库存 at −10, with no refusal.
        setStock(db, wh, QStringLiteral("G1"), Decimal(5), Decimal(10));
        StockPoster(db).PostStockLine(
            rule(-1, StockValue::CostPrice), StockDirection::Audit,
            line(QStringLiteral("G1"), QStringLiteral("盒"), Decimal(1), Decimal(0)));
        QCOMPARE(stockRow(db, wh, QStringLiteral("G1"))->quantity, Decimal(-5));
        QCOMPARE(stockRow(db, wh, QStringLiteral("G1"))->value, Decimal(-15));
        QCOMPARE(stockRow(db, QStringLiteral("库存"), QStringLiteral("G1"))->quantity, Decimal(-10));
    }

    // Many lines through one poster: every line lands, with statements reused per table.
    void manyLinesOneTransaction()
    {
        test::TestDatabase t;
        Database& db = t.db();
        addWarehouse(db, wh);
        addWarehouse(db, QStringLiteral("二号仓"));
        for (int i = 0; i < 20; ++i)
            addGoods(db, QStringLiteral("M%1").arg(i));
        {
            TransactionGuard tx(db);
            StockPoster poster(db);
            // Goods M0 to M19 take 200 lines in turn, odd lines going to wh and even ones to 二号仓.
            // M1 only ever falls on odd lines and M0 on even ones, so each gets 10 in one
            // warehouse.
            for (int i = 0; i < 200; ++i)
                poster.PostStockLine(rule(1, StockValue::LineAmount), StockDirection::Audit,
                                     line(QStringLiteral("M%1").arg(i % 20), QStringLiteral("个"), Decimal(1),
                                          Decimal(2), i % 2 ? wh : QStringLiteral("二号仓")));
            tx.commit();
        }
        QCOMPARE(Decimal::fromVariant(db.scalar(QStringLiteral("select sum(数量) from 库存"))->toString()),
                 Decimal(200));
        QCOMPARE(stockRow(db, wh, QStringLiteral("M1"))->quantity, Decimal(10));
        QCOMPARE(stockRow(db, QStringLiteral("二号仓"), QStringLiteral("M0"))->quantity, Decimal(10));
        // The 10 个 of M0 in 库存2 make exactly 1盒.
        QCOMPARE(stockRow(db, QStringLiteral("库存2"), QStringLiteral("M0"))->packs, QStringLiteral("1盒"));
    }
};

MZT_TEST_MAIN(TestStockLedger)
#include "tst_stockledger.moc"
