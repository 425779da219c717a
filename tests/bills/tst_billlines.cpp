/*
 * Exercises BillLineModel, the grid of bill lines, with a sales layout. It runs against goods, a
 * customer price and two warehouse stock tables, all written once in initTestCase. Each test gets
 * a fresh model in editing mode and a cleared prompter, then drives it the way the grid would:
 * setCell for typing, then the handler for the key or cell exit, such as EnterCode, LeaveUnitCell,
 * LeaveQuantityCell, NextLine or Recalculate. Free functions are checked beside it: BaseQuantity,
 * SplitIntoPacks, UnitFactor, PackingHasUnit, SearchGoods and SalesPriceRule. The prompter records
 * every message, so tests assert on the exact texts shown.
 */
#include "billlines.h"
#include "lists.h"
#include "packs.h"
#include "stockledger.h"
#include "testdb.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace mzt;
using namespace mzt::test;

namespace {

// Ten columns in the order that the Col enum numbers 1 to 10.
LineLayout salesLayout()
{
    LineLayout l;
    l.columns = {{LineRole::Code, QStringLiteral("速记码")},
                 {LineRole::Unit, QStringLiteral("单位")},
                 {LineRole::Quantity, QStringLiteral("数量")},
                 {LineRole::Warehouse, QStringLiteral("出货仓库")},
                 {LineRole::Discount, QStringLiteral("折扣")},
                 {LineRole::Price, QStringLiteral("售价")},
                 {LineRole::Amount, QStringLiteral("实收金额")},
                 {LineRole::Name, QStringLiteral("品名规格")},
                 {LineRole::ProductionDate, QStringLiteral("生产日期")},
                 {LineRole::Remark, QStringLiteral("备注")}};
    return l;
}

// The sales setup the tests assume: prices from SalesPriceRule in a two-decimal picture, default
// discount 1 and warehouse 仓库A, stock checks on, and production dates filled when a code is
// entered.
LineEditorConfig salesConfig()
{
    LineEditorConfig c;
    c.layout = salesLayout();
    c.priceSource = PriceSource::SalesPriceRule;
    c.pricePicture = QStringLiteral("0.00");
    c.defaultDiscount = QStringLiteral("1");
    c.defaultWarehouse = QStringLiteral("仓库A");
    c.stockCheck = true;
    c.fillProductionDate = true;
    return c;
}

// Sales layout columns.
enum Col
{
    // Starts at 1 because model column 0 holds the line number, which gives a column count of 11.
    Code = 1,
    Unit,
    Quantity,
    Warehouse,
    Discount,
    Price,
    Amount,
    Name,
    Date,
    Remark
};

// One goods record as initTestCase writes it. smallPack equals the number of smallest units in the
// big unit that the packing gives: for A001, 288 = 12 × 24 in 1件*12袋*24包.
struct GoodsRow
{
    const char* code;
    const char* quickCode;
    const char* name;
    const char* unit;
    const char* bigUnit;
    int smallPack;
    const char* packing;
    const char* names;
    const char* retail;
    const char* discontinued;
    const char* barcode;
};

void insertGoods(Database& db, const GoodsRow& g)
{
    // The eleven values bind in order to the first eleven listed columns; 批价 0.45, 进价 0.4 and the
    // production date are the same for every goods.
    QVariantList v{
        QString::fromUtf8(g.code),         QString::fromUtf8(g.quickCode), QString::fromUtf8(g.name),
        QString::fromUtf8(g.unit),         QString::fromUtf8(g.bigUnit),   g.smallPack,
        QString::fromUtf8(g.packing),      QString::fromUtf8(g.names),     QString::fromUtf8(g.retail),
        QString::fromUtf8(g.discontinued), QString::fromUtf8(g.barcode)};
    QString prices;
    QString marks;
    // 价格一 … 价格十 are 0.61 … 0.70, 价格11 … 价格20 are 0.71 … 0.80.
    const QStringList columns =
        QStringLiteral("价格一,价格二,价格三,价格四,价格五,价格六,价格七,价格八,价格九,价格十,"
                       "价格11,价格12,价格13,价格14,价格15,价格16,价格17,价格18,价格19,价格20")
            .split(QLatin1Char(','));
    // Column names, placeholders and values grow in step, so the twenty prices line up with their
    // columns.
    for (int i = 0; i < columns.size(); ++i) {
        prices += QLatin1Char(',') + columns.at(i);
        marks += QStringLiteral(",?");
        v << QStringLiteral("0.%1").arg(61 + i);
    }
    db.exec(
        QStringLiteral("insert into 商品 "
                       "(编码,条码,品名,单位,大包装,小包装,柜组,换算数,售价,淘汰否,备注,批价,进价,生产日期") +
            prices + QStringLiteral(") values (?,?,?,?,?,?,?,?,?,?,?,0.45,0.4,'2026-01-01'") + marks +
            QStringLiteral(")"),
        v);
}

void addWarehouse(Database& db, const QString& name)
{
    db.exec(QStringLiteral("insert into 货位 (货位编码, 货位名称) values (?, ?)"), {name, name});
    // Built as a temporary for its effect alone; initTestCase then writes stock rows into a table
    // named after the warehouse.
    StockSnapshotTable(db, 1, name);
}

GoodsSelectionEntry entry(const char* code, const char* unit, const char* price)
{
    GoodsSelectionEntry e;
    e.code = QString::fromUtf8(code);
    e.unit = QString::fromUtf8(unit);
    // Every entry comes from 仓库A; quantity, discount and the other fields stay at
    // GoodsSelectionEntry's defaults.
    e.warehouse = QStringLiteral("仓库A");
    e.price = QString::fromUtf8(price);
    return e;
}

} // namespace

class TestBillLines final : public QObject
{
    Q_OBJECT

private:
    // The session and its goods are shared by every test and live until cleanupTestCase, while
    // init rebuilds the model before each test.
    std::unique_ptr<TestSession> m_s;
    std::unique_ptr<BillLineModel> m_model;

    BillLineModel& model() { return *m_model; }
    ScriptedPrompter& prompter() { return m_s->prompter(); }

    // Types a code and presses Enter on it.
    EnterCodeResult enterCode(int row, const QString& code)
    {
        model().setCell(row, Code, code);
        return model().EnterCode(row);
    }

private slots:
    void initTestCase()
    {
        m_s = std::make_unique<TestSession>();
        Database& db = m_s->db();
        // The six goods cover three units (A001), one unit (B001), a discontinued item (C001), two
        // units with stock (D001), a two-character unit (K001), and a quick code that contains
        // another code (Z900).
        const GoodsRow goods[] = {
            {"A001", "KQS", "矿泉水", "包*24", "件", 288, "1件*12袋*24包", "件袋包", "0.5", "否",
             "6901234500011"},
            {"B001", "ZJYL", "整件饮料", "件*1", "件", 1, "1件", "件", "10", "否", "6901234500028"},
            {"C001", "JKYL", "旧款饮料", "瓶*1", "瓶", 1, "1瓶", "瓶", "3", "是", "6909999900001"},
            {"D001", "BG", "饼干", "包*12", "件", 12, "1件*12包", "件包", "1", "否", "6901234500035"},
            // A unit of two characters.
            {"K001", "DAMI", "大米", "公斤*10", "袋", 10, "1袋*10公斤", "袋公斤", "6", "否", "6901234500042"},
            // Its quick code holds A001 and sorts before A001's.
            {"Z900", "A001X", "杂货", "个*1", "个", 1, "1个", "个", "9", "否", "333"},
        };
        for (const GoodsRow& g : goods)
            insertGoods(db, g);
        // A last sales price for A001 to customer K01 only; the history rows of salesPriceRule
        // read it.
        db.exec(QStringLiteral(
            "insert into 客户售价 (商品编码, 客户编码, 最近售价) values ('A001', 'K01', 0.55)"));
        addWarehouse(db, QStringLiteral("仓库A"));
        addWarehouse(db, QStringLiteral("仓库B"));
        // D001 stock is 50 in 仓库A and 100 in 仓库B, counted in its smallest unit 包 as the stock
        // warning shows. Table names are quoted because they are warehouse names.
        for (const auto& [w, stock] : {std::pair{"仓库A", 50}, std::pair{"仓库B", 100}})
            db.exec(QStringLiteral("insert into ") + quoteIdentifier(QString::fromUtf8(w)) +
                        QStringLiteral(" (货位, 编码, 数量, 金额) values (?, 'D001', ?, 0)"),
                    {QString::fromUtf8(w), stock});
    }
    void cleanupTestCase()
    {
        // The model is released before the session it was built from.
        m_model.reset();
        m_s.reset();
    }
    void init()
    {
        m_model = std::make_unique<BillLineModel>(m_s->session(), salesConfig());
        // Editing is switched on because, while browsing, the model accepts no edits and EnterCode
        // fills nothing (browsingChangesNothing).
        m_model->setEditing(true);
        // Messages from the previous test are cleared, so texts() holds only this test's.
        prompter().clear();
    }

    void modelPassesTheTester()
    {
        // The tester checks the model's consistency on each change signal and fails through
        // QtTest; the calls below run edits, inserts, loading and clearing under it.
        QAbstractItemModelTester tester(&model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        enterCode(0, QStringLiteral("A001"));
        model().setCell(0, Quantity, QStringLiteral("2"));
        model().LeaveQuantityCell(0);
        const int next = model().NextLine(0);
        enterCode(next, QStringLiteral("饮料"));
        model().ClearLine(next);
        model().Recalculate();
        model().PrepareLinesForSave();
        model().loadLines({{QStringLiteral("A001"), QStringLiteral("包"), QStringLiteral("3")}});
        model().setEditing(false);
        // Clearing still leaves one empty line, and the columns are the line number plus the ten
        // layout columns.
        model().clearLines();
        QCOMPARE(model().rowCount(), 1);
        QCOMPARE(model().columnCount(), 11);
        QCOMPARE(model().headerData(Amount, Qt::Horizontal).toString(), QStringLiteral("实收金额"));
    }

    void enterCodeFillsTheLine()
    {
        // A001 is entered by exact code. The line takes its smallest unit from the packing, its
        // name, the production date from the goods row, retail 0.5 shown as 0.50, and the default
        // discount 1. The amount waits for Recalculate, so recalcPending is set.
        const EnterCodeResult r = enterCode(0, QStringLiteral("A001"));
        QVERIFY(r.filled);
        QVERIFY(!r.openSearch);
        QCOMPARE(model().cell(0, Code), QStringLiteral("A001"));
        QCOMPARE(model().cell(0, Unit), QStringLiteral("包"));
        QCOMPARE(model().cell(0, Name), QStringLiteral("矿泉水"));
        QCOMPARE(model().cell(0, Date), QStringLiteral("2026-01-01"));
        QCOMPARE(model().cell(0, Price), QStringLiteral("0.50"));
        QCOMPARE(model().cell(0, Discount), QStringLiteral("1"));
        QCOMPARE(model().line(0).baseUnit, QStringLiteral("包"));
        QCOMPARE(model().line(0).basePrice, std::optional<Decimal>(Decimal::fromText(u"0.5")));
        QVERIFY(model().recalcPending());
    }

    // The exact code wins over goods whose quick code merely contains it.
    void enterCodeTakesExactlyTheCode()
    {
        // Z900's quick code A001X also contains A001 and sorts first, yet the exact code A001 is
        // taken.
        QVERIFY(enterCode(0, QStringLiteral("A001")).filled);
        QCOMPARE(model().cell(0, Name), QStringLiteral("矿泉水"));
    }

    void enterCodeWithSeveralOrNoMatches()
    {
        // 饮料 matches both B001 and C001 by name, so the line is not filled and a search opens on
        // the typed text.
        EnterCodeResult r = enterCode(0, QStringLiteral("饮料"));
        QVERIFY(!r.filled);
        QVERIFY(r.openSearch);
        QCOMPARE(r.searchText, QStringLiteral("饮料"));
        // Filled from the first match by quick code until the user picks: JKYL < ZJYL.
        QCOMPARE(model().cell(0, Code), QStringLiteral("C001"));

        // The pick replaces the provisional C001 and prices B001 at 10.00.
        model().TakeSearchPick(0, QStringLiteral("B001"));
        QCOMPARE(model().cell(0, Code), QStringLiteral("B001"));
        QCOMPARE(model().cell(0, Name), QStringLiteral("整件饮料"));
        QCOMPARE(model().cell(0, Price), QStringLiteral("10.00"));

        const int next = model().NextLine(0);
        // An unknown code stays in the cell with no name and opens a search.
        r = enterCode(next, QStringLiteral("没有这个"));
        QVERIFY(r.openSearch);
        QCOMPARE(model().cell(1, Code), QStringLiteral("没有这个"));
        QCOMPARE(model().cell(1, Name), QString());

        // An empty code just moves on.
        r = enterCode(1, QString());
        QVERIFY(!r.openSearch && !r.filled);
    }

    void enterCodeByBarcode()
    {
        // A barcode finds the goods just as a code does.
        QVERIFY(enterCode(0, QStringLiteral("6901234500035")).filled);
        QCOMPARE(model().cell(0, Code), QStringLiteral("D001"));
    }

    void discountKeptWhenPositive()
    {
        // A positive discount typed before the code is kept, while 0 is replaced by the default 1.
        model().setCell(0, Discount, QStringLiteral("0.8"));
        enterCode(0, QStringLiteral("A001"));
        QCOMPARE(model().cell(0, Discount), QStringLiteral("0.8"));
        model().setCell(0, Discount, QStringLiteral("0"));
        enterCode(0, QStringLiteral("A001"));
        QCOMPARE(model().cell(0, Discount), QStringLiteral("1"));
    }

    void unitConversion_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("price");
        // Keys 1, 2 and 3 name A001's units from largest to smallest. Prices follow from 0.5 per
        // 包: a 件 is 0.5 × 288 = 144.00 and a 袋 is 0.5 × 24 = 12.00.
        QTest::newRow("largest") << "1"
                                 << "件"
                                 << "144.00";
        QTest::newRow("middle") << "2"
                                << "袋"
                                << "12.00";
        QTest::newRow("smallest") << "3"
                                  << "包"
                                  << "0.50";
    }

    void unitConversion()
    {
        QFETCH(QString, key);
        QFETCH(QString, unit);
        QFETCH(QString, price);
        enterCode(0, QStringLiteral("A001"));
        // Through another unit first, so that every row also converts back.
        model().setCell(0, Unit, key == QLatin1String("1") ? QStringLiteral("2") : QStringLiteral("1"));
        // LeaveUnitCell turns a typed key into the unit's name and reprices the line; true means
        // the unit was accepted.
        QVERIFY(model().LeaveUnitCell(0));
        model().setCell(0, Unit, key);
        QVERIFY(model().LeaveUnitCell(0));
        QCOMPARE(model().cell(0, Unit), unit);
        QCOMPARE(model().cell(0, Price), price);
        QCOMPARE(model().line(0).baseUnit, unit);
        // A valid unit change shows no message.
        QVERIFY(prompter().shown.isEmpty());
    }

    void unitConversionInThePricePicture()
    {
        LineEditorConfig c = salesConfig();
        c.pricePicture = QStringLiteral("0.000");
        BillLineModel m(m_s->session(), c);
        m.setEditing(true);
        m.setCell(0, Code, QStringLiteral("A001"));
        m.EnterCode(0);
        // With the picture 0.000 the same prices show three decimals: 0.500 here, then 0.5 × 24 =
        // 12.000 for 袋.
        QCOMPARE(m.cell(0, Price), QStringLiteral("0.500"));
        m.setCell(0, Unit, QStringLiteral("2"));
        QVERIFY(m.LeaveUnitCell(0));
        QCOMPARE(m.cell(0, Price), QStringLiteral("12.000"));
    }

    void baseQuantity_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("expected");
        // Quantities in the base unit 包: 2 件 × 288 = 576, 3 袋 × 24 = 72, and 5 包 stay 5.
        QTest::newRow("largest") << "件"
                                 << "2"
                                 << "576";
        QTest::newRow("middle") << "袋"
                                << "3"
                                << "72";
        QTest::newRow("smallest") << "包"
                                  << "5"
                                  << "5";
    }

    void baseQuantity()
    {
        QFETCH(QString, unit);
        QFETCH(QString, quantity);
        QFETCH(QString, expected);
        // read gives no value for an unknown code, so the check requires A001 to be found.
        const auto goods = GoodsUnits::read(m_s->db(), QStringLiteral("A001"));
        QVERIFY(goods);
        QCOMPARE(BaseQuantity(*goods, unit, Decimal::fromText(quantity)), Decimal::fromText(expected));
    }

    void undefinedUnitsAreRefused_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("typed");
        // Key 2 or 3 on one-unit goods, key 4 on three-unit goods, and a unit name absent from the
        // packing are all refused.
        QTest::newRow("one unit, key 2") << "B001"
                                         << "2";
        QTest::newRow("one unit, key 3") << "B001"
                                         << "3";
        QTest::newRow("three units, key 4") << "A001"
                                            << "4";
        QTest::newRow("a name not in the packing") << "A001"
                                                   << "箱";
    }

    void undefinedUnitsAreRefused()
    {
        QFETCH(QString, code);
        QFETCH(QString, typed);
        enterCode(0, code);
        const QString unit = model().cell(0, Unit);
        const QString price = model().cell(0, Price);
        model().setCell(0, Unit, typed);
        QVERIFY(!model().LeaveUnitCell(0));
        // A refusal shows exactly this one message and puts back the unit and price the line had.
        QCOMPARE(prompter().texts(), QStringList{QStringLiteral("此产品没有定义此单位！")});
        QCOMPARE(model().cell(0, Unit), unit);
        QCOMPARE(model().cell(0, Price), price);
    }

    void oneUnitGoodsTakeKeyOne()
    {
        // For one-unit goods, key 1 still works and names that unit.
        enterCode(0, QStringLiteral("B001"));
        model().setCell(0, Unit, QStringLiteral("1"));
        QVERIFY(model().LeaveUnitCell(0));
        QCOMPARE(model().cell(0, Unit), QStringLiteral("件"));
        QCOMPARE(model().cell(0, Price), QStringLiteral("10.00"));
    }

    void unitHint()
    {
        // An empty line has no hint; otherwise each key in the hint stands for one unit of the
        // packing, largest first.
        QCOMPARE(model().unitHint(0), QString());
        enterCode(0, QStringLiteral("A001"));
        QCOMPARE(model().unitHint(0), QStringLiteral("单位转换:按1为 件/  按2为 袋/  按3为 包"));
        enterCode(0, QStringLiteral("D001"));
        QCOMPARE(model().unitHint(0), QStringLiteral("单位转换:按1为 件/  按2为 包"));
        enterCode(0, QStringLiteral("B001"));
        QCOMPARE(model().unitHint(0), QStringLiteral("单位转换:按1为 件"));
    }

    // 公斤 is one unit, not 公 and 斤: the hint, the keys, a typed name and the quantity.
    void unitsOfSeveralCharacters()
    {
        // K001's smallest unit 公斤 becomes the line's unit. A 袋 holds 10 公斤, so 6 per 公斤 gives
        // 60.00 per 袋.
        enterCode(0, QStringLiteral("K001"));
        QCOMPARE(model().cell(0, Unit), QStringLiteral("公斤"));
        QCOMPARE(model().unitHint(0), QStringLiteral("单位转换:按1为 袋/  按2为 公斤"));
        model().setCell(0, Unit, QStringLiteral("1"));
        QVERIFY(model().LeaveUnitCell(0));
        QCOMPARE(model().cell(0, Unit), QStringLiteral("袋"));
        QCOMPARE(model().cell(0, Price), QStringLiteral("60.00"));
        model().setCell(0, Unit, QStringLiteral("2"));
        QVERIFY(model().LeaveUnitCell(0));
        QCOMPARE(model().cell(0, Unit), QStringLiteral("公斤"));
        QCOMPARE(model().cell(0, Price), QStringLiteral("6.00"));
        // 斤 is refused although it is the last character of 公斤.
        model().setCell(0, Unit, QStringLiteral("斤"));
        QVERIFY(!model().LeaveUnitCell(0));
        QCOMPARE(model().cell(0, Unit), QStringLiteral("公斤"));

        const auto goods = GoodsUnits::read(m_s->db(), QStringLiteral("K001"));
        QVERIFY(goods);
        QCOMPARE(goods->smallestUnit(), QStringLiteral("公斤"));
        // 3 袋 are 30 公斤; 35 公斤 split into packs read 3袋5公斤; and in 1箱*4袋*10公斤 a 袋 counts 10
        // smallest units.
        QCOMPARE(BaseQuantity(*goods, QStringLiteral("袋"), Decimal(3)), Decimal(30));
        QCOMPARE(BaseQuantity(*goods, QStringLiteral("公斤"), Decimal(3)), Decimal(3));
        QCOMPARE(SplitIntoPacks(Decimal(35), goods->packing, goods->names), QStringLiteral("3袋5公斤"));
        QCOMPARE(UnitFactor(QStringLiteral("1箱*4袋*10公斤"), QStringLiteral("袋")), Decimal(10));
        QVERIFY(!PackingHasUnit(goods->packing, QStringLiteral("斤")));
    }

    // A stored line has no base price: a unit change asks the price rule again.
    void unitChangeOnAStoredLine()
    {
        // Loaded lines carry codes, units and prices but no base price.
        model().loadLines(
            {{QStringLiteral("A001"), QStringLiteral("包"), QStringLiteral("3"), QStringLiteral("仓库A"),
              QStringLiteral("1"), QStringLiteral("0.5"), QStringLiteral("1.5"), QStringLiteral("矿泉水")}});
        QVERIFY(!model().line(0).basePrice);
        model().setCell(0, Unit, QStringLiteral("1"));
        QVERIFY(model().LeaveUnitCell(0));
        // With no base price the rule is asked again: retail 0.5 per 包 times 288 gives 144.00 for
        // 件.
        QCOMPARE(model().cell(0, Price), QStringLiteral("144.00"));
    }

    void recalculate_data()
    {
        QTest::addColumn<QStringList>("before"); // quantity, discount, price, amount
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("total");
        // A zero discount gives amount 0.00; an empty or zero quantity keeps the amount already
        // typed, and that amount counts in the total.
        QTest::newRow("discount 0") << QStringList{"2", "0", "3", ""}
                                    << QStringList{"2", "0.00", "3.00", "0.00"} << "0";
        QTest::newRow("empty quantity keeps the amount")
            << QStringList{"", "1", "3", "7.50"} << QStringList{"0", "1.00", "3.00", "7.50"} << "7.5";
        QTest::newRow("quantity 0 keeps the amount")
            << QStringList{"0.0", "1", "3", "7.50"} << QStringList{"0", "1.00", "3.00", "7.50"} << "7.5";
        QTest::newRow("empty price and discount")
            << QStringList{"2", "", "", "9"} << QStringList{"2", "0.00", "0.00", "0.00"} << "0";
        // Text that is not a number leaves the whole line as typed, yet its amount of 1.25 still
        // counts in the total.
        QTest::newRow("not a number leaves the line")
            << QStringList{"2x", "1", "3", "1.25"} << QStringList{"2x", "1", "3", "1.25"} << "1.25";
        // 1.5 × 0.9 × 3.33 gives 4.50 to two decimals in the cell, while the total text drops
        // trailing zeros: 4.5 here, and 10 for 4 × 2.5.
        QTest::newRow("rounded cells, plain total")
            << QStringList{"1.5", "0.9", "3.333", ""} << QStringList{"1.5", "0.90", "3.33", "4.50"} << "4.5";
        QTest::newRow("whole total") << QStringList{"4", "1", "2.5", ""}
                                     << QStringList{"4", "1.00", "2.50", "10.00"} << "10";
    }

    void recalculate()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QString, total);
        const int cols[] = {Quantity, Discount, Price, Amount};
        for (int i = 0; i < 4; ++i)
            model().setCell(0, cols[i], before.at(i));
        // The spy is created after the cells are set, so it sees only the signal from Recalculate,
        // and its last argument must be the total text.
        QSignalSpy spy(&model(), &BillLineModel::totalChanged);
        QCOMPARE(model().Recalculate(), Decimal::fromText(total));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(model().cell(0, cols[i]), after.at(i));
        QCOMPARE(model().totalText(), total);
        QVERIFY(!spy.isEmpty());
        QCOMPARE(spy.last().at(0).toString(), total);
        // Recalculate clears the pending flag.
        QVERIFY(!model().recalcPending());
    }

    // Other lines are recalculated although one line holds text that is no number.
    void recalculateSkipsOnlyTheBadLine()
    {
        model().setCell(0, Quantity, QStringLiteral("abc"));
        model().setCell(0, Amount, QStringLiteral("1.00"));
        const int next = model().NextLine(0);
        model().setCell(next, Quantity, QStringLiteral("2"));
        model().setCell(next, Price, QStringLiteral("3"));
        model().setCell(next, Discount, QStringLiteral("1"));
        // The bad line keeps its amount of 1.00 and the good one gets 2 × 3 × 1 = 6.00, so the
        // total is 7.
        QCOMPARE(model().Recalculate(), Decimal(7));
        QCOMPARE(model().cell(next, Amount), QStringLiteral("6.00"));
    }

    void leaveQuantityComputesTheAmount()
    {
        enterCode(0, QStringLiteral("A001"));
        model().setCell(0, Discount, QStringLiteral("0.9"));
        model().setCell(0, Quantity, QStringLiteral("3"));
        // Leaving the quantity cell computes 3 × 0.9 × 0.50 = 1.35 and updates the total at once.
        model().LeaveQuantityCell(0);
        QCOMPARE(model().cell(0, Amount), QStringLiteral("1.35"));
        QCOMPARE(model().totalText(), QStringLiteral("1.35"));
    }

    void stockCheck_data()
    {
        QTest::addColumn<QStringList>("lines"); // unit:quantity:warehouse per line of D001
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QString>("message");
        // D001 packs 12 包 in a 件. Two 件 lines out of 仓库A need 36 + 24 = 60 包 against a stock of
        // 50, so the check fails; 24 包 out of 仓库B count only against 仓库B.
        QTest::newRow("the lines of the code out of that warehouse count together")
            << QStringList{"件:3:仓库A", "件:2:仓库A"} << false
            << "警告:[仓库A]的商品[D001 饼干]库存已经不够你现在要出货的数量了,现在库存为：50包";
        QTest::newRow("lines of another warehouse do not count against this one")
            << QStringList{"件:3:仓库A", "件:2:仓库B"} << true << "";
        QTest::newRow("enough") << QStringList{"件:3:仓库A", "包:14:仓库B"} << true << "";
        // 4 件 and 2 包 make 48 + 2 = 50 包, exactly the stock, which passes.
        QTest::newRow("exactly the stock") << QStringList{"件:4:仓库A", "包:2:仓库A"} << true << "";
        // A warehouse with no stock table is not checked.
        QTest::newRow("a table that does not exist passes") << QStringList{"件:30:仓库X"} << true << "";
    }

    void stockCheck()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, passes);
        QFETCH(QString, message);
        int row = 0;
        for (const QString& l : lines) {
            const QStringList parts = l.split(QLatin1Char(':'));
            enterCode(row, QStringLiteral("D001"));
            model().setCell(row, Unit, parts.at(0));
            model().setCell(row, Quantity, parts.at(1));
            model().setCell(row, Warehouse, parts.at(2));
            row = model().NextLine(row);
        }
        // CheckStock(0) counts every line with row 0's code and warehouse together; on failure it
        // zeroes row 0's quantity and shows the warning, with the stock given in base units.
        QCOMPARE(model().CheckStock(0), passes);
        QCOMPARE(model().cell(0, Quantity),
                 passes ? lines.first().split(QLatin1Char(':')).at(1) : QStringLiteral("0"));
        QCOMPARE(prompter().texts(), message.isEmpty() ? QStringList() : QStringList{message});
        // After that zeroing, or when row 0 passed, all lines together pass.
        QCOMPARE(model().CheckAllStock(), true);
    }

    void discontinuedGoodsAreDroppedAtSave()
    {
        // The name finds C001 although it is discontinued, and entering it fills the line.
        const Rows found = SearchGoods(m_s->db(), QStringLiteral("旧款"));
        QCOMPARE(found.size(), 1);
        QVERIFY(enterCode(0, QStringLiteral("旧款饮料")).filled);
        QCOMPARE(model().cell(0, Code), QStringLiteral("C001"));
        model().setCell(0, Quantity, QStringLiteral("2"));
        int row = model().NextLine(0);
        enterCode(row, QStringLiteral("A001"));
        model().setCell(row, Quantity, QStringLiteral("1"));
        row = model().NextLine(row);
        model().setCell(row, Code, QStringLiteral("NOPE")); // unknown
        model().NextLine(row);                              // and an empty last line

        // Only row 1, the A001 line, stays valid. The discontinued line is marked dropped, with
        // its code, name and remark set to 0, and the total counts only A001's 1 × 0.5.
        QCOMPARE(model().PrepareLinesForSave(), 3);
        QCOMPARE(model().validRows(), QList<int>{1});
        QVERIFY(model().line(0).dropped);
        QCOMPARE(model().cell(0, Code), QStringLiteral("0"));
        QCOMPARE(model().cell(0, Name), QStringLiteral("0"));
        QCOMPARE(model().cell(0, Remark), QStringLiteral("0"));
        QCOMPARE(model().totalText(), QStringLiteral("0.5"));
    }

    void everyLineEmptiedKeepsNothing()
    {
        enterCode(0, QStringLiteral("A001"));
        model().ClearLine(0);
        // A single emptied line leaves no valid rows.
        QCOMPARE(model().PrepareLinesForSave(), 1);
        QVERIFY(model().validRows().isEmpty());
    }

    void nextLineAppendsAndNumbers()
    {
        // NextLine on the last line appends one; on an earlier line it only returns the next row.
        QCOMPARE(model().NextLine(0), 1);
        QCOMPARE(model().NextLine(1), 2);
        QCOMPARE(model().lineCount(), 3);
        QCOMPARE(model().NextLine(0), 1);
        QCOMPARE(model().lineCount(), 3);
        // Column 0 numbers the lines from 1.
        for (int row = 0; row < 3; ++row)
            QCOMPARE(model().data(model().index(row, 0)).toString(), QString::number(row + 1));
        model().setEditing(false);
        // While browsing, NextLine stays on the last line and appends nothing.
        QCOMPARE(model().NextLine(2), 2);
        QCOMPARE(model().lineCount(), 3);
    }

    void clearLineAndRepeatCode()
    {
        enterCode(0, QStringLiteral("A001"));
        model().setCell(0, Quantity, QStringLiteral("2"));
        model().setCell(0, Remark, QStringLiteral("急"));
        const int next = model().NextLine(0);
        // RepeatPreviousCode copies the code from the line above; row 0 has no line above, and
        // A001 stays.
        model().RepeatPreviousCode(next);
        QCOMPARE(model().cell(next, Code), QStringLiteral("A001"));
        model().RepeatPreviousCode(0);
        QCOMPARE(model().cell(0, Code), QStringLiteral("A001"));

        model().ClearLine(0);
        // On a cleared line, quantity, discount, price and amount read 0.00 and the text cells are
        // empty; the base price is gone too.
        const QStringList expected{"", "", "0.00", "", "0.00", "0.00", "0.00", "", "", ""};
        for (int c = Code; c <= Remark; ++c)
            QCOMPARE(model().cell(0, c), expected.at(c - 1));
        QVERIFY(!model().line(0).basePrice);
    }

    void defaultWarehouse()
    {
        // An empty warehouse or 0 gets the default 仓库A, while any other name is kept.
        model().fillDefaultWarehouse(0);
        QCOMPARE(model().cell(0, Warehouse), QStringLiteral("仓库A"));
        model().setCell(0, Warehouse, QStringLiteral("0"));
        model().fillDefaultWarehouse(0);
        QCOMPARE(model().cell(0, Warehouse), QStringLiteral("仓库A"));
        model().setCell(0, Warehouse, QStringLiteral("仓库B"));
        model().fillDefaultWarehouse(0);
        QCOMPARE(model().cell(0, Warehouse), QStringLiteral("仓库B"));
    }

    void importSelection()
    {
        GoodsSelectionList selection;
        selection.add(entry("A001", "包", "0.5"));
        selection.add(entry("B001", "件", "10"));
        // Two entries fill rows 0 and 1 and leave a new empty row 2. Each gets quantity 1 and
        // discount 1.00, so its amount equals its price, and the total is 0.5 + 10 = 10.5.
        QCOMPARE(model().ImportSelection(0, selection), 2);
        QCOMPARE(model().lineCount(), 3);
        QCOMPARE(model().cell(0, Code), QStringLiteral("A001"));
        QCOMPARE(model().cell(0, Quantity), QStringLiteral("1"));
        QCOMPARE(model().cell(0, Warehouse), QStringLiteral("仓库A"));
        QCOMPARE(model().cell(0, Discount), QStringLiteral("1.00"));
        QCOMPARE(model().cell(0, Price), QStringLiteral("0.50"));
        QCOMPARE(model().cell(0, Amount), QStringLiteral("0.50"));
        QCOMPARE(model().cell(1, Name), QStringLiteral("整件饮料"));
        QCOMPARE(model().cell(1, Amount), QStringLiteral("10.00"));
        QCOMPARE(model().cell(2, Code), QString());
        QCOMPARE(model().totalText(), QStringLiteral("10.5"));
    }

    // The entry a search-list row adds to the selection.
    void selectionEntryOfASearchRow()
    {
        const Rows rows = SearchGoods(m_s->db(), QStringLiteral("矿泉水"));
        QCOMPARE(rows.size(), 1);
        // A001's search row gives an entry with unit 包, quantity 1, warehouse 仓库A and price 0.5;
        // its text form is compared whole.
        const GoodsSelectionEntry e = model().selectionEntry(rows.first());
        QCOMPARE(e.toText(), QStringLiteral("$11#A001$22#包$33#1$55#仓库A$66#$77#1$88#0.5$99#矿泉水$00#"));
    }

    void salesPriceRule_data()
    {
        // Each row gives the customer, the price class, whether sales history is used, whether the
        // restricted order applies, the goods, and the expected price, empty for none.
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("priceClass");
        QTest::addColumn<bool>("useHistory");
        QTest::addColumn<bool>("restricted");
        QTest::addColumn<QString>("goods");
        QTest::addColumn<QString>("expected"); // empty: no price
        QTest::newRow("no customer: retail") << ""
                                             << "批价" << true << false << "A001"
                                             << "0.5";
        // K01's last price of 0.55 beats its class. With history off, or for goods K01 never
        // bought, the class 批价 gives 0.45.
        QTest::newRow("history") << "K01"
                                 << "批价" << true << false << "A001"
                                 << "0.55";
        QTest::newRow("history switched off") << "K01"
                                              << "批价" << false << false << "A001"
                                              << "0.45";
        QTest::newRow("no history for this goods") << "K01"
                                                   << "批价" << true << false << "D001"
                                                   << "0.45";
        // 售价 and 进价 read the retail and cost prices.
        QTest::newRow("retail class") << "K02"
                                      << "售价" << true << false << "A001"
                                      << "0.5";
        QTest::newRow("cost class") << "K02"
                                    << "进价" << true << false << "A001"
                                    << "0.4";
        QTest::newRow("价格一") << "K02"
                                << "价格一" << true << false << "A001"
                                << "0.61";
        QTest::newRow("价格五") << "K02"
                                << "价格五" << true << false << "A001"
                                << "0.65";
        // A digit suffix reads the same column as the Chinese numeral, so 价格6 and 价格10 give 0.66
        // and 0.7; 价格11 to 价格20 are column names as they stand.
        QTest::newRow("价格6 reads 价格六") << "K02"
                                            << "价格6" << true << false << "A001"
                                            << "0.66";
        QTest::newRow("价格10 reads 价格十") << "K02"
                                             << "价格10" << true << false << "A001"
                                             << "0.7";
        QTest::newRow("价格11") << "K02"
                                << "价格11" << true << false << "A001"
                                << "0.71";
        QTest::newRow("价格20") << "K02"
                                << "价格20" << true << false << "A001"
                                << "0.8";
        // An unknown or empty class, discontinued goods and unknown goods all give no price.
        QTest::newRow("unknown class") << "K02"
                                       << "会员价" << true << false << "A001"
                                       << "";
        QTest::newRow("empty class") << "K02"
                                     << "" << true << false << "A001"
                                     << "";
        QTest::newRow("discontinued goods") << ""
                                            << "" << true << false << "C001"
                                            << "";
        QTest::newRow("unknown goods") << ""
                                       << "" << true << false << "XXXX"
                                       << "";
        // Under the restricted order, history still wins and 价格五 still reads its column, but 价格6
        // and 价格11 give nothing.
        QTest::newRow("order: history") << "K01"
                                        << "价格8" << true << true << "A001"
                                        << "0.55";
        QTest::newRow("order: 价格五") << "K02"
                                       << "价格五" << true << true << "A001"
                                       << "0.65";
        QTest::newRow("order: 价格6 names nothing") << "K02"
                                                    << "价格6" << true << true << "A001"
                                                    << "";
        QTest::newRow("order: 价格11 names nothing") << "K02"
                                                     << "价格11" << true << true << "A001"
                                                     << "";
    }

    void salesPriceRule()
    {
        QFETCH(QString, customer);
        QFETCH(QString, priceClass);
        QFETCH(bool, useHistory);
        QFETCH(bool, restricted);
        QFETCH(QString, goods);
        QFETCH(QString, expected);
        const auto price =
            SalesPriceRule(m_s->db(), CustomerPricing{customer, priceClass, useHistory}, goods, restricted);
        // has_value is compared first, so a missing price fails on that comparison before any
        // dereference.
        QCOMPARE(price.has_value(), !expected.isEmpty());
        if (price)
            QCOMPARE(*price, Decimal::fromText(expected));
    }

    // A class that names no price leaves the line's price as it was.
    void customerClassWithoutPriceKeepsTheCell()
    {
        model().setCustomer(CustomerPricing{QStringLiteral("K02"), QStringLiteral("会员价"), true});
        model().setCell(0, Price, QStringLiteral("7"));
        enterCode(0, QStringLiteral("A001"));
        // The unknown class 会员价 yields no price, so the 7 typed earlier stays and no base price is
        // set.
        QCOMPARE(model().cell(0, Price), QStringLiteral("7"));
        QVERIFY(!model().line(0).basePrice);
        model().setCustomer(CustomerPricing{QStringLiteral("K02"), QStringLiteral("价格6"), true});
        enterCode(0, QStringLiteral("A001"));
        // Entering the code again under class 价格6 prices it at 0.66.
        QCOMPARE(model().cell(0, Price), QStringLiteral("0.66"));
    }

    void priceSources_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("useRetail");
        QTest::addColumn<QString>("price");
        // Each source on A001: cost gives 0.40, retail 0.50 and wholesale 0.45, while
        // RetailOrWholesale follows the retail switch.
        QTest::newRow("cost") << int(PriceSource::CostPrice) << true << "0.40";
        QTest::newRow("retail") << int(PriceSource::RetailPrice) << true << "0.50";
        QTest::newRow("wholesale") << int(PriceSource::WholesalePrice) << true << "0.45";
        QTest::newRow("retail switch on") << int(PriceSource::RetailOrWholesale) << true << "0.50";
        QTest::newRow("retail switch off") << int(PriceSource::RetailOrWholesale) << false << "0.45";
    }

    void priceSources()
    {
        QFETCH(int, source);
        QFETCH(bool, useRetail);
        QFETCH(QString, price);
        LineEditorConfig c = salesConfig();
        c.priceSource = PriceSource(source);
        BillLineModel m(m_s->session(), c);
        // The switch is set before the code is entered, so EnterCode already sees it.
        m.setUseRetailPrice(useRetail);
        m.setEditing(true);
        m.setCell(0, Code, QStringLiteral("A001"));
        m.EnterCode(0);
        QCOMPARE(m.cell(0, Price), price);
    }

    void browsingChangesNothing()
    {
        model().setEditing(false);
        model().setCell(0, Code, QStringLiteral("A001"));
        // While browsing, EnterCode fills nothing, no cell is editable and setData refuses.
        QVERIFY(!model().EnterCode(0).filled);
        QCOMPARE(model().cell(0, Name), QString());
        QVERIFY(!(model().flags(model().index(0, Code)) & Qt::ItemIsEditable));
        QVERIFY(!model().setData(model().index(0, Code), QStringLiteral("B001")));
        model().setEditing(true);
        QVERIFY(model().flags(model().index(0, Code)) & Qt::ItemIsEditable);
        // Even while editing, the amount, name and line-number columns stay read-only.
        QVERIFY(!(model().flags(model().index(0, Amount)) & Qt::ItemIsEditable));
        QVERIFY(!(model().flags(model().index(0, Name)) & Qt::ItemIsEditable));
        QVERIFY(!(model().flags(model().index(0, 0)) & Qt::ItemIsEditable));
    }

    void loadLinesKeepsStoredAmounts()
    {
        model().setEditing(false);
        model().loadLines(
            {{QStringLiteral("A001"), QStringLiteral("件"), QStringLiteral("2"), QStringLiteral("仓库A"),
              QStringLiteral("1"), QStringLiteral("144"), QStringLiteral("288.00"), QStringLiteral("矿泉水")},
             {QStringLiteral("B001"), QStringLiteral("件"), QStringLiteral("1"), QStringLiteral("仓库A"),
              QStringLiteral("0.9"), QStringLiteral("10"), QStringLiteral("9.50"),
              QStringLiteral("整件饮料")},
             // Amounts as the database gives them back: shown in the money picture unless
             // that would change them.
             {QStringLiteral("A001"), QStringLiteral("包"), QStringLiteral("24"), QStringLiteral("仓库A"),
              QStringLiteral("1"), QStringLiteral("0.6"), QStringLiteral("14.4"), QStringLiteral("矿泉水")},
             {QStringLiteral("A001"), QStringLiteral("包"), QStringLiteral("1"), QStringLiteral("仓库A"),
              QStringLiteral("1"), QStringLiteral("1.235"), QStringLiteral("1.235"), QStringLiteral("矿泉水")}});
        QCOMPARE(model().lineCount(), 4);
        // 14.4 shows as 14.40, since two decimals keep its value; 1.235 would change if rounded,
        // so it stays 1.235.
        QCOMPARE(model().cell(2, Amount), QStringLiteral("14.40"));
        QCOMPARE(model().cell(3, Amount), QStringLiteral("1.235"));
        QCOMPARE(model().cell(0, Price), QStringLiteral("144.00"));
        QCOMPARE(model().cell(1, Discount), QStringLiteral("0.90"));
        QCOMPARE(model().cell(1, Amount), QStringLiteral("9.50"));
        // The total sums the stored amounts, 288 + 9.5 + 14.4 + 1.235 = 313.135, shown with the
        // three decimals it needs.
        QCOMPARE(model().totalText(), QStringLiteral("313.135"));
        // A loaded line's base unit is its own unit.
        QCOMPARE(model().line(0).baseUnit, QStringLiteral("件"));
        QCOMPARE(model().data(model().index(1, 0)).toString(), QStringLiteral("2"));
    }
};

MZT_TEST_MAIN(TestBillLines)
#include "tst_billlines.moc"
