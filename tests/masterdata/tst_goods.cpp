/*
 * Exercises GoodsEditor, GoodsList and the goods selection and print helpers, with a fresh
 * TestSession in each slot. The tests cover how adding and changing goods builds codes and pack
 * specifications, which input is refused and where focus goes, and the stock rows kept in 库存, 库存2
 * and each warehouse table. They also cover the guards on deletion, the list filters and the
 * choice of print template. The helpers write rows straight into the tables, the way older data or
 * an import leaves them, register warehouses with their own tables, build a minimal GoodsForm, and
 * log in a user 101 whose rights are set one column at a time. Each test calls startAdd or
 * startChange before saving and reads every message back through s.prompter().
 */
#include "categories.h"
#include "goods.h"
#include "goodsselection.h"
#include "report.h"
#include "reporttemplate.h"
#include "stocktables.h"
#include "testdb.h"

#include <QDate>
#include <QTest>

using namespace mzt;
using namespace mzt::test;

namespace {

void addWarehouse(Database& db, const QString& name)
{
    // Both steps matter: the warehouse is listed in 货位, and it gets its own stock table under the
    // same name, which is where new goods receive a row.
    db.exec(QStringLiteral("insert into 货位(货位编码,货位名称) values(?,?)"), {name, name});
    StockTables::CreateWarehouseTable(db, name);
}

// A goods row written directly, as older data or an import leaves it.
void insertGoods(Database& db, const QString& code, const QString& name, const QString& barcode = {},
                 const QString& unit = QStringLiteral("件*1"))
{
    // 条码 is always X and the barcode argument goes into 备注; 柜组 is 1件, 进价 is 1 and 售价 is 2.
    db.exec(QStringLiteral(
                "insert into 商品(编码,条码,品名,单位,柜组,换算数,小包装,备注,公司名,淘汰否,进价,售价) "
                "values(?,?,?,?,'1件','件',1,?,'','否',1,2)"),
            {code, QStringLiteral("X"), name, unit, barcode});
    // Only a zero 库存 row is added, never a row in 库存2 or in a warehouse table, which
    // newGoodsStockRows relies on to tell old goods from new ones.
    db.exec(QStringLiteral("insert into 库存(货位,编码,数量,金额,组合库存) values('库存',?,0,0,'0')"),
            {code});
}

GoodsForm goodsForm(const QString& categoryCode, const QString& number,
                    const QString& name = QStringLiteral("可比克"))
{
    // Only the boxes the editor requires are filled: category part, number, name, quick code, and
    // 件 as the single unit, with the other two units set to noUnit.
    GoodsForm f;
    f.categoryPart = Categories::goodsCodePart(categoryCode);
    f.number = number;
    f.name = name;
    f.quickCode = QStringLiteral("KBK");
    f.pack.u1 = QStringLiteral("件");
    f.pack.u2 = PackSpec::noUnit();
    f.pack.u3 = PackSpec::noUnit();
    return f;
}

// A user with only the given rights.
void loginAs(TestSession& s, const QStringList& rights)
{
    // User 101 starts with an empty password, and each right is a column of 权限密码 set to 1; passing
    // no rights sets no column.
    s.db().exec(QStringLiteral("insert into 权限密码(工号,姓名,密码) values('101','张三','')"));
    for (const QString& r : rights)
        s.db().exec(QStringLiteral("update 权限密码 set ") + quoteIdentifier(r) +
                    QStringLiteral("=1 where 工号='101'"));
    // Pointing the session's login at 101 makes the rights checks read this row, so later direct
    // updates to it take effect, as purchasePriceByRight shows.
    s.login().JobNo = QStringLiteral("101");
    s.login().OperatorName = QStringLiteral("张三");
}

qint64 rowsOf(Database& db, const QString& table, const QString& code)
{
    // scalar returns an optional that is dereferenced here; count(*) always yields one row, so a
    // value is there to dereference.
    return db
        .scalar(QStringLiteral("select count(*) from ") + quoteIdentifier(table) +
                    QStringLiteral(" where 编码=?"),
                {code})
        ->toLongLong();
}

} // namespace

class TestGoods final : public QObject
{
    Q_OBJECT

private slots:
    void codeFromCategory_data();
    void codeFromCategory();
    void duplicateCodeRefused_data();
    void duplicateCodeRefused();
    void proposedNumber_data();
    void proposedNumber();
    void packSpecification_data();
    void packSpecification();
    void ratioRefused_data();
    void ratioRefused();
    void newGoodsStockRows();
    void failureHalfWayLeavesNothing();
    void noWarehouseOpensWarehouses();
    void requiredBoxes_data();
    void requiredBoxes();
    void unitNames_data();
    void unitNames();
    void barcodeDuplicates_data();
    void barcodeDuplicates();
    void changeKeepsUntouchedUnits();
    void changeRefusesValuesOutOfRange_data();
    void changeRefusesValuesOutOfRange();
    void changeRecomputesTouchedUnits_data();
    void changeRecomputesTouchedUnits();
    void purchasePriceByRight();
    void rightsRefused();
    void deleteRemovesStockRows();
    void deleteRefusedWhileInUse_data();
    void deleteRefusedWhileInUse();
    void filtersStayLiteral_data();
    void filtersStayLiteral();
    void categoryFilter_data();
    void categoryFilter();
    void selectionEntries();
    void printChoosesTemplate_data();
    void printChoosesTemplate();
    void shippedTemplatesPrintRows_data();
    void shippedTemplatesPrintRows();
};

void TestGoods::changeRefusesValuesOutOfRange_data()
{
    // Each value is written straight into the table, beyond what the editor accepts;
    // 99999999999999.5 is below 1e14 and is still refused.
    QTest::addColumn<QString>("column");
    QTest::addColumn<double>("value");
    QTest::newRow("purchase price") << "进价" << 1e13;
    QTest::newRow("retail price below the range") << "售价" << -1e13;
    QTest::newRow("extra price") << "价格一" << 99999999999999.5;
    QTest::newRow("small pack") << "小包装" << 1e14;
}

// Old or imported data beyond the program's range: an error, the editor stays in add mode.
void TestGoods::changeRefusesValuesOutOfRange()
{
    QFETCH(QString, column);
    QFETCH(double, value);
    TestSession s;
    insertGoods(s.db(), QStringLiteral("B01001"), QStringLiteral("可比克"));
    s.db().exec(QStringLiteral("update 商品 set ") + quoteIdentifier(column) +
                    QStringLiteral(" = ? where 编码 = ?"),
                {value, QStringLiteral("B01001")});
    GoodsEditor editor(s.session());
    // startChange returns false, leaves the editor in add mode with no stored code, and shows
    // exactly one error that names B01001.
    QVERIFY(!editor.startChange(QStringLiteral("B01001")));
    QCOMPARE(editor.mode(), GoodsEditor::Mode::Add);
    QVERIFY(editor.stored().code.isEmpty());
    QCOMPARE(s.prompter().shown.size(), 1);
    QCOMPARE(s.prompter().shown.first().kind, MessageKind::Error);
    QVERIFY(s.prompter().last().contains(QStringLiteral("B01001")));
}

void TestGoods::codeFromCategory_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("code");
    // Code is B, then the four-character category part, then the trimmed number: 01 widens to
    // 0100, so 7 gives B01007, 0101 gives B01017, and ' 12 ' under 02 gives B020012.
    QTest::newRow("two characters get 00") << "01"
                                           << "7"
                                           << "B01007";
    QTest::newRow("four characters stay") << "0101"
                                          << "7"
                                          << "B01017";
    QTest::newRow("number trimmed") << "02"
                                    << " 12 "
                                    << "B020012";
}

void TestGoods::codeFromCategory()
{
    QFETCH(QString, category);
    QFETCH(QString, number);
    QFETCH(QString, code);
    TestSession s;
    // Without a warehouse the add stops with NoWarehouse, so each test that saves first creates
    // one.
    addWarehouse(s.db(), QStringLiteral("一号库"));
    GoodsEditor editor(s.session());
    editor.startAdd();
    const GoodsEditor::SaveResult r = editor.AddGoods(goodsForm(category, number));
    QCOMPARE(r.status, GoodsEditor::SaveStatus::Saved);
    QCOMPARE(r.code, code);
    QCOMPARE(s.db().column(QStringLiteral("select 编码 from 商品")), QStringList{code});
    QCOMPARE(s.prompter().last(), QStringLiteral("增加新商品成功！"));
    // A successful add also writes a log line of kind 重要 that names the goods item.
    QVERIFY(s.db().exists(QStringLiteral("select 1 from 日志 where 操作内容=? and 性质='重要'"),
                          {QStringLiteral("新增商品资料,新增的商品名为:可比克")}));
}

void TestGoods::duplicateCodeRefused_data()
{
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("refused");
    // The new code is B01001 in each row; it is refused when any stored code contains it, as
    // B010010 does, but not for B01011.
    QTest::newRow("same code") << "B01001"
                               << "1" << true;
    QTest::newRow("code containing it") << "B010010"
                                        << "1" << true;
    QTest::newRow("other category part") << "B01011"
                                         << "1" << false;
    // Typed % and _ are matched as plain characters, so B0100%1 and B0100_1 do not match the
    // stored B0100X1.
    QTest::newRow("percent typed stays literal") << "B0100X1"
                                                 << "%1" << false;
    QTest::newRow("underscore typed stays literal") << "B0100X1"
                                                    << "_1" << false;
}

void TestGoods::duplicateCodeRefused()
{
    QFETCH(QString, existing);
    QFETCH(QString, number);
    QFETCH(bool, refused);
    TestSession s;
    addWarehouse(s.db(), QStringLiteral("一号库"));
    insertGoods(s.db(), existing, QStringLiteral("旧商品"));
    GoodsEditor editor(s.session());
    editor.startAdd();
    // isCodeTaken gives the same answer as the check inside AddGoods for the same category part
    // and number.
    QCOMPARE(editor.isCodeTaken(QStringLiteral("0100"), number), refused);
    const GoodsEditor::SaveResult r = editor.AddGoods(goodsForm(QStringLiteral("01"), number));
    if (refused) {
        QCOMPARE(r.status, GoodsEditor::SaveStatus::Refused);
        QCOMPARE(r.focus, GoodsField::Number);
        QCOMPARE(s.prompter().last(), QStringLiteral("对不起商品编码有类似的重复,请你重新输入！"));
        // After a refusal only the one inserted row remains in 商品 and in 库存.
        QCOMPARE(s.db().countRows(QStringLiteral("商品")), 1);
        QCOMPARE(s.db().countRows(QStringLiteral("库存")), 1);
    } else {
        QCOMPARE(r.status, GoodsEditor::SaveStatus::Saved);
        QCOMPARE(s.db().countRows(QStringLiteral("商品")), 2);
    }
}

void TestGoods::proposedNumber_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("proposed"); // empty: the box stays as it is
    // The proposal is the highest number after a category part, counted across all categories,
    // plus one; with no goods it is 1.
    QTest::newRow("no goods") << QStringList{} << "0100"
                              << "1";
    QTest::newRow("highest plus one") << QStringList{"B01001", "B01003", "B01002"} << "0100"
                                      << "4";
    // B02005 counts as 5 although it belongs to 0200, so 0100 is offered 6.
    QTest::newRow("across categories") << QStringList{"B01001", "B02005"} << "0100"
                                       << "6";
    // Numbers compare as numbers, not as text: 10 beats 9, which gives 11.
    QTest::newRow("ten counts above nine") << QStringList{"B01009", "B010010"} << "0100"
                                           << "11";
    // B0100ABC has no digits and is passed over, and 15 gives 16.
    QTest::newRow("non-digit code passed over") << QStringList{"B010015", "B0100ABC"} << "0100"
                                                << "16";
    // 0100KBK does not start with B, so it yields no number and the proposal is 1.
    QTest::newRow("imported codes without B") << QStringList{"0100KBK"} << "0100"
                                              << "1";
    // The highest code is another category's, lower in number than this category's goods.
    QTest::newRow("other category highest, this one's number taken")
        << QStringList{"B02001", "B02002", "B02003", "B03001"} << "0200"
        << "4";
    // B030010 gives 10, while 11 and 12 are taken under 0200, so 13 is proposed.
    QTest::newRow("other category highest, several numbers taken")
        << QStringList{"B02001", "B020011", "B020012", "B030010"} << "0200"
        << "13";
    // B03001 gives 1; 2 would make B02002, which XB02002 contains, so 3 is proposed.
    QTest::newRow("taken by a code containing it")
        << QStringList{"XB02002", "B03001"} << "0200"
        << "3";
    // With no number found the optional is empty, and the box stays as it is.
    QTest::newRow("no code ends in digits") << QStringList{"B0100X"} << "0100"
                                            << "";
}

void TestGoods::proposedNumber()
{
    QFETCH(QStringList, codes);
    QFETCH(QString, part);
    QFETCH(QString, proposed);
    TestSession s;
    for (const QString& c : codes)
        insertGoods(s.db(), c, c);
    GoodsEditor editor(s.session());
    editor.startAdd();
    const std::optional<QString> n = editor.proposeNumber(part);
    QCOMPARE(n.value_or(QString()), proposed);
    QCOMPARE(n.has_value(), !proposed.isEmpty());
}

void TestGoods::packSpecification_data()
{
    QTest::addColumn<QString>("u1");
    QTest::addColumn<QString>("u2");
    QTest::addColumn<QString>("u3");
    QTest::addColumn<QString>("n1");
    QTest::addColumn<QString>("n2");
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("smallPack");
    // Three units: the ratios 12 and 24 multiply to a small pack of 288, and 单位 names the smallest
    // unit with its count, 包*24.
    QTest::newRow("three units") << "件"
                                 << "袋"
                                 << "包"
                                 << "12"
                                 << "24"
                                 << "1件*12袋*24包"
                                 << "件袋包"
                                 << "包*24" << 288;
    QTest::newRow("two units") << "件"
                               << "包"
                               << "无单位"
                               << "24"
                               << ""
                               << "1件*24包"
                               << "件包"
                               << "包*24" << 24;
    // A single unit stores 件*1 and a small pack of 1; any ratios given are ignored.
    QTest::newRow("one unit, ratio left empty") << "件"
                                                << "无单位"
                                                << "无单位"
                                                << ""
                                                << ""
                                                << "1件"
                                                << "件"
                                                << "件*1" << 1;
    QTest::newRow("one unit ignores its ratio") << "件"
                                                << "无单位"
                                                << "无单位"
                                                << "5"
                                                << "7"
                                                << "1件"
                                                << "件"
                                                << "件*1" << 1;
    // A third unit without a second is dropped, and the result is the same as for a single unit.
    QTest::newRow("third unit needs a second") << "件"
                                               << "无单位"
                                               << "包"
                                               << "6"
                                               << "4"
                                               << "1件"
                                               << "件"
                                               << "件*1" << 1;
    // The ratio 012 is stored as 12, and an empty third unit behaves like noUnit.
    QTest::newRow("leading zeros dropped") << "箱"
                                           << "瓶"
                                           << ""
                                           << "012"
                                           << ""
                                           << "1箱*12瓶"
                                           << "箱瓶"
                                           << "瓶*12" << 12;
}

void TestGoods::packSpecification()
{
    QFETCH(QString, u1);
    QFETCH(QString, u2);
    QFETCH(QString, u3);
    QFETCH(QString, n1);
    QFETCH(QString, n2);
    QFETCH(QString, spec);
    QFETCH(QString, names);
    QFETCH(QString, unit);
    QFETCH(int, smallPack);
    TestSession s;
    addWarehouse(s.db(), QStringLiteral("一号库"));
    GoodsEditor editor(s.session());
    editor.startAdd();
    GoodsForm f = goodsForm(QStringLiteral("01"), QStringLiteral("1"));
    f.pack = PackSpec{u1, u2, u3, n1, n2};
    QCOMPARE(editor.AddGoods(f).status, GoodsEditor::SaveStatus::Saved);
    const Rows rows =
        s.db().query(QStringLiteral("select 单位,柜组,换算数,小包装,大包装 from 商品 where 编码='B01001'"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(0).toString(), unit);
    QCOMPARE(rows.first().value(1).toString(), spec);
    QCOMPARE(rows.first().value(2).toString(), names);
    QCOMPARE(Decimal::fromVariant(rows.first().value(3)), Decimal(smallPack));
    // 大包装 always holds the first unit.
    QCOMPARE(rows.first().value(4).toString(), u1);
    // The stored packing reads back as the units it was made from.
    const PackSpec back = PackSpec::fromStored(spec, names);
    QCOMPARE(back.specification(), spec);
    QCOMPARE(back.smallPack(), qint64(smallPack));
}

void TestGoods::ratioRefused_data()
{
    QTest::addColumn<QString>("u3");
    QTest::addColumn<QString>("n1");
    QTest::addColumn<QString>("n2");
    QTest::addColumn<int>("focus");
    // Every ratio must be a whole number from 1 to 999999, so 0, 1.5, a lone point and 1000000 are
    // all refused with focus on Ratio1.
    QTest::newRow("zero") << "无单位"
                          << "0"
                          << "1" << int(GoodsField::Ratio1);
    QTest::newRow("fraction") << "无单位"
                              << "1.5"
                              << "1" << int(GoodsField::Ratio1);
    QTest::newRow("only a point") << "无单位"
                                  << "."
                                  << "1" << int(GoodsField::Ratio1);
    QTest::newRow("too large") << "无单位"
                               << "1000000"
                               << "1" << int(GoodsField::Ratio1);
    // The second ratio is checked only when a third unit is given, which is why these rows set u3
    // to 包.
    QTest::newRow("second ratio zero") << "包"
                                       << "12"
                                       << "0" << int(GoodsField::Ratio2);
    QTest::newRow("second ratio fraction") << "包"
                                           << "12"
                                           << "2.5" << int(GoodsField::Ratio2);
}

void TestGoods::ratioRefused()
{
    QFETCH(QString, u3);
    QFETCH(QString, n1);
    QFETCH(QString, n2);
    QFETCH(int, focus);
    TestSession s;
    addWarehouse(s.db(), QStringLiteral("一号库"));
    GoodsEditor editor(s.session());
    editor.startAdd();
    GoodsForm f = goodsForm(QStringLiteral("01"), QStringLiteral("1"));
    f.pack = PackSpec{QStringLiteral("件"), QStringLiteral("袋"), u3, n1, n2};
    const GoodsEditor::SaveResult r = editor.AddGoods(f);
    QCOMPARE(r.status, GoodsEditor::SaveStatus::Refused);
    // focus is held as an int because the _data table stores the enum cast to int.
    QCOMPARE(int(r.focus), focus);
    QCOMPARE(s.prompter().last(), QStringLiteral("单位换算数必须是1至999999之间的整数,请重新输入!"));
    QCOMPARE(s.db().countRows(QStringLiteral("商品")), 0);
    QCOMPARE(s.db().countRows(QStringLiteral("库存")), 0);
}

void TestGoods::newGoodsStockRows()
{
    TestSession s;
    addWarehouse(s.db(), QStringLiteral("一号库"));
    addWarehouse(s.db(), QStringLiteral("二号库"));
    insertGoods(s.db(), QStringLiteral("B02001"), QStringLiteral("旧商品"));
    GoodsEditor editor(s.session());
    editor.startAdd();
    QCOMPARE(editor.AddGoods(goodsForm(QStringLiteral("01"), QStringLiteral("1"))).status,
             GoodsEditor::SaveStatus::Saved);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Every table gets a row whose 货位 is that table's own name, 库存 and 库存2 included.
    const std::pair<QString, QString> tables[] = {{QStringLiteral("库存"), QStringLiteral("库存")},
                                                  {QStringLiteral("库存2"), QStringLiteral("库存2")},
                                                  {QStringLiteral("一号库"), QStringLiteral("一号库")},
                                                  {QStringLiteral("二号库"), QStringLiteral("二号库")}};
    for (const auto& [table, label] : tables) {
        const Rows rows = s.db().query(QStringLiteral("select 货位,数量,金额,日期,标记,组合库存 from ") +
                                       quoteIdentifier(table) + QStringLiteral(" where 编码='B01001'"));
        QCOMPARE(rows.size(), 1);
        const Row& r = rows.first();
        QCOMPARE(r.value(0).toString(), label);
        QVERIFY(Decimal::fromVariant(r.value(1)).isZero());
        QVERIFY(Decimal::fromVariant(r.value(2)).isZero());
        // Only the first ten characters are compared, so any time part stored with the date is
        // ignored.
        QCOMPARE(r.value(3).toString().left(10), today);
        QCOMPARE(r.value(4).toInt(), 0);
        QCOMPARE(r.value(5).toString(), QStringLiteral("0"));
    }
    // The other goods item keeps its rows as they were.
    QCOMPARE(rowsOf(s.db(), QStringLiteral("库存"), QStringLiteral("B02001")), 1);
    QCOMPARE(rowsOf(s.db(), QStringLiteral("库存2"), QStringLiteral("B02001")), 0);
}

void TestGoods::failureHalfWayLeavesNothing()
{
    TestSession s;
    addWarehouse(s.db(), QStringLiteral("一号库"));
    addWarehouse(s.db(), QStringLiteral("二号库"));
    // The second warehouse's table goes behind the program's back.
    s.db().exec(QStringLiteral("drop table ") + quoteIdentifier(QStringLiteral("二号库")));
    // The log count is taken before the add so the test can show that no log line survives the
    // failure.
    const qint64 logRows = s.db().countRows(QStringLiteral("日志"));
    GoodsEditor editor(s.session());
    editor.startAdd();
    const GoodsEditor::SaveResult r = editor.AddGoods(goodsForm(QStringLiteral("01"), QStringLiteral("1")));
    QCOMPARE(r.status, GoodsEditor::SaveStatus::Failed);
    QCOMPARE(s.prompter().shown.last().kind, MessageKind::Error);
    QVERIFY(!s.prompter().texts().contains(QStringLiteral("增加新商品成功！")));
    // Every write is rolled back, including the goods row, 库存, 库存2, the first warehouse's row and
    // the log line, and no transaction is left open.
    QCOMPARE(s.db().countRows(QStringLiteral("商品")), 0);
    QCOMPARE(s.db().countRows(QStringLiteral("库存")), 0);
    QCOMPARE(s.db().countRows(QStringLiteral("库存2")), 0);
    QCOMPARE(s.db().countRows(QStringLiteral("一号库")), 0);
    QCOMPARE(s.db().countRows(QStringLiteral("日志")), logRows);
    QVERIFY(!s.db().inTransaction());
    // Once the table is back the same goods item saves.
    StockTables::CreateWarehouseTable(s.db(), QStringLiteral("二号库"));
    // The editor is still in add mode after the failure, so the same form saves once the table is
    // back.
    QCOMPARE(editor.AddGoods(goodsForm(QStringLiteral("01"), QStringLiteral("1"))).status,
             GoodsEditor::SaveStatus::Saved);
    QCOMPARE(rowsOf(s.db(), QStringLiteral("二号库"), QStringLiteral("B01001")), 1);
}

void TestGoods::noWarehouseOpensWarehouses()
{
    TestSession s;
    GoodsEditor editor(s.session());
    editor.startAdd();
    const GoodsEditor::SaveResult r = editor.AddGoods(goodsForm(QStringLiteral("01"), QStringLiteral("1")));
    // With no 货位 row the add stops before writing anything and names the missing warehouse.
    QCOMPARE(r.status, GoodsEditor::SaveStatus::NoWarehouse);
    QCOMPARE(s.prompter().last(), QStringLiteral("对不起,当前没有一个仓库信息,请您先增加一个仓库!"));
    QCOMPARE(s.db().countRows(QStringLiteral("商品")), 0);
    QCOMPARE(s.db().countRows(QStringLiteral("库存")), 0);
    // The default session login may open the warehouse screen, unlike the user with no rights in
    // rightsRefused.
    QVERIFY(editor.mayOpenWarehouses());
}

void TestGoods::unitNames_data()
{
    QTest::addColumn<QString>("u1");
    QTest::addColumn<QString>("u2");
    QTest::addColumn<QString>("refusal"); // empty: saved
    QTest::addColumn<QString>("specification");
    QTest::addColumn<QString>("unitText");
    // Two-character unit names are accepted: 10 公斤 to a 袋 stores 1袋*10公斤 and 公斤*10.
    QTest::newRow("two characters") << "袋" << "公斤" << "" << "1袋*10公斤" << "公斤*10";
    // A digit or a * in a unit name would be confused with the numbers and stars in the stored
    // specification, so such names are refused.
    QTest::newRow("a digit") << "袋" << "5斤" << "计量单位的名称不能含有数字或*号,请重新选择!" << "" << "";
    QTest::newRow("a star") << "箱*" << "公斤" << "计量单位的名称不能含有数字或*号,请重新选择!" << "" << "";
    QTest::newRow("one name twice") << "袋" << "袋" << "同一商品的各级计量单位不能同名,请重新选择!" << "" << "";
}

// A unit is stored and read back whole; names that would split or repeat are refused.
void TestGoods::unitNames()
{
    QFETCH(QString, u1);
    QFETCH(QString, u2);
    QFETCH(QString, refusal);
    QFETCH(QString, specification);
    QFETCH(QString, unitText);
    TestSession s;
    addWarehouse(s.db(), QStringLiteral("一号库"));
    GoodsEditor editor(s.session());
    editor.startAdd();
    GoodsForm f = goodsForm(QStringLiteral("01"), QStringLiteral("1"));
    f.pack.u1 = u1;
    f.pack.u2 = u2;
    // The ratio of 10 is needed so that a second unit counts.
    f.pack.n1 = QStringLiteral("10");
    const GoodsEditor::SaveResult r = editor.AddGoods(f);
    if (!refusal.isEmpty()) {
        QCOMPARE(r.status, GoodsEditor::SaveStatus::Refused);
        QCOMPARE(s.prompter().last(), refusal);
        QCOMPARE(s.db().countRows(QStringLiteral("商品")), 0);
        return;
    }
    QCOMPARE(r.status, GoodsEditor::SaveStatus::Saved);
    const Rows rows = s.db().query(QStringLiteral("select 柜组,单位,大包装,换算数 from 商品"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(QStringLiteral("柜组")).toString(), specification);
    QCOMPARE(rows.first().value(QStringLiteral("单位")).toString(), unitText);
    QCOMPARE(rows.first().value(QStringLiteral("大包装")).toString(), u1);
    // The round trip through fromStored must give the two-character name back whole.
    const PackSpec back = PackSpec::fromStored(specification, rows.first().value(QStringLiteral("换算数")).toString());
    QCOMPARE(back.u1, u1);
    QCOMPARE(back.u2, u2);
}

void TestGoods::requiredBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("focus");
    QTest::addColumn<QString>("named"); // the box the message names
    QTest::newRow("category") << "category" << int(GoodsField::Category) << "品类";
    QTest::newRow("number") << "number" << int(GoodsField::Number) << "编号";
    QTest::newRow("name") << "name" << int(GoodsField::Name) << "品名规格";
    QTest::newRow("quick code") << "quick" << int(GoodsField::QuickCode) << "速记码";
    QTest::newRow("first unit") << "unit" << int(GoodsField::Unit1) << "大单位";
}

void TestGoods::requiredBoxes()
{
    QFETCH(QString, box);
    QFETCH(int, focus);
    QFETCH(QString, named);
    TestSession s;
    addWarehouse(s.db(), QStringLiteral("一号库"));
    GoodsEditor editor(s.session());
    editor.startAdd();
    GoodsForm f = goodsForm(QStringLiteral("01"), QStringLiteral("1"));
    // The number and name are set to blanks only, so they count as empty once trimmed; the final
    // else covers the unit case.
    if (box == QLatin1String("category"))
        f.categoryPart.clear();
    else if (box == QLatin1String("number"))
        f.number = QStringLiteral("  ");
    else if (box == QLatin1String("name"))
        f.name = QStringLiteral(" ");
    else if (box == QLatin1String("quick"))
        f.quickCode.clear();
    else
        f.pack.u1 = PackSpec::noUnit();
    const GoodsEditor::SaveResult r = editor.AddGoods(f);
    QCOMPARE(r.status, GoodsEditor::SaveStatus::Refused);
    QCOMPARE(int(r.focus), focus);
    // The message lists the missing box under its screen name after the fixed first line.
    QCOMPARE(s.prompter().last(), QStringLiteral("请您正确输入带 [*] 号的商品资料!\n未填写: ") + named);
    QCOMPARE(s.db().countRows(QStringLiteral("商品")), 0);
}

void TestGoods::barcodeDuplicates_data()
{
    QTest::addColumn<QString>("editing"); // empty: add mode
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<bool>("taken");
    // The barcode is trimmed before the check, so ' 6901234 ' is taken as well, and an empty
    // barcode is never a duplicate.
    QTest::newRow("new goods, used barcode") << ""
                                             << "6901234" << true;
    QTest::newRow("new goods, used barcode with blanks") << ""
                                                         << " 6901234 " << true;
    QTest::newRow("new goods, free barcode") << ""
                                             << "6909999" << false;
    QTest::newRow("empty barcode never taken") << ""
                                               << "" << false;
    // While changing B01001 its own barcode is not a duplicate, but B02002 changing to it is.
    QTest::newRow("own barcode kept") << "B01001"
                                      << "6901234" << false;
    QTest::newRow("other goods' barcode") << "B01002"
                                          << "6901234" << true;
}

void TestGoods::barcodeDuplicates()
{
    QFETCH(QString, editing);
    QFETCH(QString, barcode);
    QFETCH(bool, taken);
    TestSession s;
    addWarehouse(s.db(), QStringLiteral("一号库"));
    // insertGoods puts the barcode in 备注, which is where the duplicate check finds 6901234.
    insertGoods(s.db(), QStringLiteral("B01001"), QStringLiteral("甲"), QStringLiteral("6901234"));
    insertGoods(s.db(), QStringLiteral("B01002"), QStringLiteral("乙"), QStringLiteral(""));
    GoodsEditor editor(s.session());
    GoodsForm f;
    if (editing.isEmpty()) {
        editor.startAdd();
        // Category 02 gives the new item B02001, so its code never clashes with the stored goods.
        f = goodsForm(QStringLiteral("02"), QStringLiteral("1"));
    } else {
        QVERIFY(editor.startChange(editing));
        f = editor.stored();
    }
    f.barcode = barcode;
    QCOMPARE(editor.isBarcodeTaken(barcode), taken);
    // checkBarcode is the opposite of isBarcodeTaken and also shows the duplicate message when the
    // barcode is taken.
    QCOMPARE(editor.checkBarcode(barcode), !taken);
    if (taken)
        QCOMPARE(s.prompter().last(), QStringLiteral("对不起条码有重复，请你重新输入！"));
    // Clearing the prompter makes sure that the message checked after save comes from save itself.
    s.prompter().clear();
    // Saving checks it again: the toolbar button takes no focus from the box.
    const GoodsEditor::SaveResult r = editor.save(f);
    QCOMPARE(r.status == GoodsEditor::SaveStatus::Refused, taken);
    if (taken) {
        QCOMPARE(r.focus, GoodsField::Barcode);
        QCOMPARE(s.prompter().last(), QStringLiteral("对不起条码有重复，请你重新输入！"));
    }
}

void TestGoods::changeKeepsUntouchedUnits()
{
    TestSession s;
    addWarehouse(s.db(), QStringLiteral("乙库"));
    addWarehouse(s.db(), QStringLiteral("甲库"));
    // Stored values that the editor's lists cannot make; untouched units keep them.
    s.db().exec(QStringLiteral(
        "insert into 商品(编码,条码,品名,单位,柜组,换算数,小包装,大包装,备注,淘汰否,进价,售价) "
        "values('B01001','KBK','可比克','包*24','1件*12袋*24包','件袋包',288,'件','','否',3,5)"));
    s.db().exec(
        QStringLiteral("insert into 库存(货位,编码,数量,金额,组合库存) values('库存','B01001',0,0,'0')"));
    GoodsEditor editor(s.session());
    QVERIFY(editor.startChange(QStringLiteral("B01001")));
    GoodsForm f = editor.stored();
    QCOMPARE(f.pack.u1, QStringLiteral("件"));
    QCOMPARE(f.pack.n2, QStringLiteral("24"));
    // packChanged stays false while the units are untouched, which keeps ChangeGoods from
    // rewriting the stored pack columns.
    QCOMPARE(f.packChanged, false);
    f.name = QStringLiteral("可比克薯片");
    f.retailPrice = QStringLiteral("5.5");
    f.discontinued = QStringLiteral("是");
    // prices holds 20 boxes; index 10 is stored in 价格11, and the empty boxes leave 价格一 equal to
    // Decimal().
    f.prices = QStringList(20, QString());
    f.prices[10] = QStringLiteral("4.25");
    const GoodsEditor::SaveResult r = editor.ChangeGoods(f);
    QCOMPARE(r.status, GoodsEditor::SaveStatus::Saved);
    // ChangeGoods first asks for confirmation under the title 记录修改, and the save goes ahead.
    QCOMPARE(s.prompter().shown.first().text, QStringLiteral("确实要修改吗？"));
    QCOMPARE(s.prompter().shown.first().title, QStringLiteral("记录修改"));
    const Row row = s.db().query(QStringLiteral("select * from 商品 where 编码='B01001'")).first();
    QCOMPARE(row.value(QStringLiteral("品名")).toString(), QStringLiteral("可比克薯片"));
    QCOMPARE(row.value(QStringLiteral("单位")).toString(), QStringLiteral("包*24"));
    QCOMPARE(row.value(QStringLiteral("柜组")).toString(), QStringLiteral("1件*12袋*24包"));
    QCOMPARE(row.value(QStringLiteral("换算数")).toString(), QStringLiteral("件袋包"));
    QCOMPARE(Decimal::fromVariant(row.value(QStringLiteral("小包装"))), Decimal(288));
    QCOMPARE(Decimal::fromVariant(row.value(QStringLiteral("售价"))), *Decimal::parse(u"5.5"));
    QCOMPARE(Decimal::fromVariant(row.value(QStringLiteral("价格11"))), *Decimal::parse(u"4.25"));
    QCOMPARE(Decimal::fromVariant(row.value(QStringLiteral("价格一"))), Decimal());
    QCOMPARE(row.value(QStringLiteral("淘汰否")).toString(), QStringLiteral("是"));
    // 库存 is labelled with the first warehouse by name.
    QCOMPARE(s.db().scalar(QStringLiteral("select 货位 from 库存 where 编码='B01001'"))->toString(),
             StockTables::warehouseNames(s.db()).first());
    QVERIFY(s.db().exists(QStringLiteral("select 1 from 日志 where 操作内容=?"),
                          {QStringLiteral("修改商品资料,商品名修改为:可比克薯片")}));
}

void TestGoods::changeRecomputesTouchedUnits_data()
{
    QTest::addColumn<bool>("usedInBill");
    QTest::addColumn<QString>("spec");
    QTest::newRow("not in any bill") << false << "1箱*6瓶";
    QTest::newRow("used in a sales line") << true << "1件*12袋*24包";
}

void TestGoods::changeRecomputesTouchedUnits()
{
    QFETCH(bool, usedInBill);
    QFETCH(QString, spec);
    TestSession s;
    addWarehouse(s.db(), QStringLiteral("一号库"));
    s.db().exec(
        QStringLiteral("insert into 商品(编码,条码,品名,单位,柜组,换算数,小包装,大包装,备注,淘汰否) "
                       "values('B01001','KBK','可比克','包*24','1件*12袋*24包','件袋包',288,'件','','否')"));
    if (usedInBill)
        s.db().exec(
            QStringLiteral("insert into 销售子(单号,编码,品名,数量) values('X1','B01001','可比克',5)"));
    GoodsEditor editor(s.session());
    QVERIFY(editor.startChange(QStringLiteral("B01001")));
    // unitsLocked is true once a 销售子 line holds the code.
    QCOMPARE(editor.unitsLocked(), usedInBill);
    GoodsForm f = editor.stored();
    f.pack = PackSpec{QStringLiteral("箱"), QStringLiteral("瓶"), PackSpec::noUnit(), QStringLiteral("6"),
                      QString()};
    // packChanged marks the units as edited; without it the new units would not be looked at.
    f.packChanged = true;
    QCOMPARE(editor.ChangeGoods(f).status, GoodsEditor::SaveStatus::Saved);
    QCOMPARE(s.db().scalar(QStringLiteral("select 柜组 from 商品 where 编码='B01001'"))->toString(), spec);
    // An item not used in any bill gets the new specification and a small pack of 6, while a
    // locked one keeps 1件*12袋*24包 and 288.
    QCOMPARE(
        Decimal::fromVariant(*s.db().scalar(QStringLiteral("select 小包装 from 商品 where 编码='B01001'"))),
        Decimal(usedInBill ? 288 : 6));
}

void TestGoods::purchasePriceByRight()
{
    TestSession s;
    addWarehouse(s.db(), QStringLiteral("一号库"));
    insertGoods(s.db(), QStringLiteral("B02001"), QStringLiteral("旧商品"));
    // The user may manage goods but lacks the right to see the purchase price, so both the list
    // and the editor hide it.
    loginAs(s, {QStringLiteral("增加管理商品")});
    GoodsList list(s.session());
    GoodsEditor editor(s.session());
    QVERIFY(!list.canSeePurchasePrice());
    QVERIFY(!editor.canSeePurchasePrice());

    // The hidden box cannot carry a purchase price in, nor change a stored one.
    editor.startAdd();
    GoodsForm f = goodsForm(QStringLiteral("01"), QStringLiteral("1"));
    f.purchasePrice = QStringLiteral("9.9");
    QCOMPARE(editor.AddGoods(f).status, GoodsEditor::SaveStatus::Saved);
    // The 9.9 typed into the hidden box is not stored, and the new item's 进价 is zero.
    QVERIFY(Decimal::fromVariant(*s.db().scalar(QStringLiteral("select 进价 from 商品 where 编码='B01001'")))
                .isZero());
    QVERIFY(editor.startChange(QStringLiteral("B02001")));
    GoodsForm g = editor.stored();
    g.purchasePrice = QStringLiteral("7");
    QCOMPARE(editor.ChangeGoods(g).status, GoodsEditor::SaveStatus::Saved);
    // Changing an existing item leaves its stored 进价 of 1, from insertGoods, untouched.
    QCOMPARE(
        Decimal::fromVariant(*s.db().scalar(QStringLiteral("select 进价 from 商品 where 编码='B02001'"))),
        Decimal(1));

    // The right is granted directly in the table; the list sees it at once, and the next change
    // stores 7.
    s.db().exec(QStringLiteral("update 权限密码 set 可查看商品进价=1 where 工号='101'"));
    QVERIFY(list.canSeePurchasePrice());
    QVERIFY(editor.startChange(QStringLiteral("B02001")));
    g = editor.stored();
    g.purchasePrice = QStringLiteral("7");
    QCOMPARE(editor.ChangeGoods(g).status, GoodsEditor::SaveStatus::Saved);
    QCOMPARE(
        Decimal::fromVariant(*s.db().scalar(QStringLiteral("select 进价 from 商品 where 编码='B02001'"))),
        Decimal(7));
}

void TestGoods::rightsRefused()
{
    TestSession s;
    addWarehouse(s.db(), QStringLiteral("一号库"));
    insertGoods(s.db(), QStringLiteral("B02001"), QStringLiteral("旧商品"));
    // With no rights set, adding, deleting and printing are each refused with noRightText, and
    // neither side screen may open.
    loginAs(s, {});
    GoodsEditor editor(s.session());
    editor.startAdd();
    QCOMPARE(editor.AddGoods(goodsForm(QStringLiteral("01"), QStringLiteral("1"))).status,
             GoodsEditor::SaveStatus::Refused);
    QCOMPARE(s.prompter().last(), noRightText());
    GoodsList list(s.session());
    QVERIFY(!list.DeleteGoods(QStringLiteral("B02001"), QStringLiteral("旧商品")));
    QCOMPARE(s.prompter().last(), noRightText());
    QVERIFY(!list.PrintGoods());
    QCOMPARE(s.prompter().last(), noRightText());
    QVERIFY(!editor.mayOpenUnits());
    QVERIFY(!editor.mayOpenWarehouses());
    QCOMPARE(s.db().countRows(QStringLiteral("商品")), 1);
}

void TestGoods::deleteRefusedWhileInUse_data()
{
    // A nonzero 数量 or 金额 in 库存 or in any warehouse table blocks deletion, as does a line in an
    // unaudited bill of any of the five kinds.
    QTest::addColumn<QString>("stockTable"); // set 数量 or 金额 here; empty: none
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("bill"); // a bill kind holding the goods on a line; empty: none
    QTest::addColumn<int>("audited");
    QTest::addColumn<QString>("message"); // empty: deleted
    const QString stock = QStringLiteral("此商品还有库存,不能删除!");
    QTest::newRow("quantity in 库存") << "库存"
                                      << "数量"
                                      << "" << 0 << stock;
    QTest::newRow("value in 库存") << "库存"
                                   << "金额"
                                   << "" << 0 << stock;
    QTest::newRow("quantity in a warehouse only") << "二号库"
                                                  << "数量"
                                                  << "" << 0 << stock;
    QTest::newRow("unaudited sale") << ""
                                    << ""
                                    << "销售" << 0 << "此商品在未审核的单据[N1]中,不能删除!";
    QTest::newRow("unaudited receipt") << ""
                                       << ""
                                       << "进货" << 0 << "此商品在未审核的单据[N1]中,不能删除!";
    QTest::newRow("unaudited stock-take") << ""
                                          << ""
                                          << "盘点" << 0 << "此商品在未审核的单据[N1]中,不能删除!";
    QTest::newRow("unaudited return") << ""
                                      << ""
                                      << "退货" << 0 << "此商品在未审核的单据[N1]中,不能删除!";
    QTest::newRow("unaudited customer order") << ""
                                              << ""
                                              << "客户订单" << 0 << "此商品在未审核的单据[N1]中,不能删除!";
    // Once the sale is audited, its line no longer blocks deletion, because no stock is left.
    QTest::newRow("audited sale, no stock left") << ""
                                                 << ""
                                                 << "销售" << 1 << "";
    QTest::newRow("nothing") << ""
                             << ""
                             << "" << 0 << "";
}

void TestGoods::deleteRefusedWhileInUse()
{
    QFETCH(QString, stockTable);
    QFETCH(QString, column);
    QFETCH(QString, bill);
    QFETCH(int, audited);
    QFETCH(QString, message);
    TestSession s;
    addWarehouse(s.db(), QStringLiteral("一号库"));
    addWarehouse(s.db(), QStringLiteral("二号库"));
    GoodsEditor editor(s.session());
    editor.startAdd();
    QCOMPARE(editor.AddGoods(goodsForm(QStringLiteral("01"), QStringLiteral("1"))).status,
             GoodsEditor::SaveStatus::Saved);
    if (!stockTable.isEmpty())
        s.db().exec(QStringLiteral("update ") + quoteIdentifier(stockTable) + QStringLiteral(" set ") +
                    quoteIdentifier(column) + QStringLiteral("=2 where 编码='B01001'"));
    if (!bill.isEmpty()) {
        // Each bill kind has a head table named with 主 and a line table named with 子, and 审核标志
        // takes the row's audited value.
        s.db().exec(QStringLiteral("insert into ") + quoteIdentifier(bill + QStringLiteral("主")) +
                        QStringLiteral("(单号,审核标志) values('N1',?)"),
                    {audited});
        s.db().exec(QStringLiteral("insert into ") + quoteIdentifier(bill + QStringLiteral("子")) +
                    QStringLiteral("(单号,编码) values('N1','B01001')"));
    }
    // Clearing the prompter drops the add's success message, so last() shows only what the delete
    // said.
    s.prompter().clear();

    GoodsList list(s.session());
    // DeleteGoods returns true only when the item is actually deleted.
    QCOMPARE(list.DeleteGoods(QStringLiteral("B01001"), QStringLiteral("可比克")), message.isEmpty());

    if (message.isEmpty()) {
        QCOMPARE(s.prompter().last(), QStringLiteral("删除成功！"));
        QCOMPARE(rowsOf(s.db(), QStringLiteral("商品"), QStringLiteral("B01001")), 0);
        return;
    }
    QCOMPARE(s.prompter().last(), message);
    // A refused delete leaves every one of the item's rows in place and writes no log line.
    for (const QString& t : {QStringLiteral("商品"), QStringLiteral("库存"), QStringLiteral("库存2"),
                             QStringLiteral("一号库"), QStringLiteral("二号库")})
        QCOMPARE(rowsOf(s.db(), t, QStringLiteral("B01001")), 1);
    QVERIFY(!s.db().exists(QStringLiteral("select 1 from 日志 where 操作内容=?"),
                           {QStringLiteral("删除商品资料,商品名为:可比克")}));
}

void TestGoods::deleteRemovesStockRows()
{
    TestSession s;
    addWarehouse(s.db(), QStringLiteral("一号库"));
    addWarehouse(s.db(), QStringLiteral("二号库"));
    GoodsEditor editor(s.session());
    editor.startAdd();
    QCOMPARE(editor.AddGoods(goodsForm(QStringLiteral("01"), QStringLiteral("1"))).status,
             GoodsEditor::SaveStatus::Saved);
    QCOMPARE(
        editor.AddGoods(goodsForm(QStringLiteral("01"), QStringLiteral("2"), QStringLiteral("乐事"))).status,
        GoodsEditor::SaveStatus::Saved);
    // An opening-stock row makes sure that deletion also clears 期初库存表.
    s.db().exec(QStringLiteral("insert into 期初库存表(编码,期初库存,期初金额) values('B01001',3,6)"));
    s.prompter().clear();

    GoodsList list(s.session());
    // The first confirmation is answered no, so nothing is deleted.
    s.prompter().answers = {false};
    QVERIFY(!list.DeleteGoods(QStringLiteral("B01001"), QStringLiteral("可比克")));
    QCOMPARE(s.db().countRows(QStringLiteral("商品")), 2);

    QVERIFY(list.DeleteGoods(QStringLiteral("B01001"), QStringLiteral("可比克")));
    // Index 1 is the second confirmation question, shown by the call that goes through.
    QCOMPARE(s.prompter().shown.at(1).text, QStringLiteral("确实要删除当前选择的商品吗"));
    QCOMPARE(s.prompter().shown.at(1).title, QStringLiteral("商品删除"));
    QCOMPARE(s.prompter().last(), QStringLiteral("删除成功！"));
    for (const QString& t :
         {QStringLiteral("商品"), QStringLiteral("库存"), QStringLiteral("库存2"), QStringLiteral("一号库"),
          QStringLiteral("二号库"), QStringLiteral("期初库存表")})
        QCOMPARE(rowsOf(s.db(), t, QStringLiteral("B01001")), 0);
    // The second item, B01002, keeps all of its rows.
    for (const QString& t : {QStringLiteral("商品"), QStringLiteral("库存"), QStringLiteral("库存2"),
                             QStringLiteral("一号库"), QStringLiteral("二号库")})
        QCOMPARE(rowsOf(s.db(), t, QStringLiteral("B01002")), 1);
    QVERIFY(s.db().exists(QStringLiteral("select 1 from 日志 where 操作内容=?"),
                          {QStringLiteral("删除商品资料,商品名为:可比克")}));
}

void TestGoods::filtersStayLiteral_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("percent") << "name"
                             << "%" << QStringList{"50%折扣"};
    QTest::newRow("quote") << "name"
                           << "'" << QStringList{"O'Brien"};
    QTest::newRow("underscore") << "name"
                                << "_" << QStringList{"A_B"};
    // Name matching ignores letter case, so o'b finds O'Brien.
    QTest::newRow("letter case ignored") << "name"
                                         << "o'b" << QStringList{"O'Brien"};
    QTest::newRow("part of a name") << "name"
                                    << "折扣" << QStringList{"50%折扣", "5折扣"};
    QTest::newRow("all boxes empty") << "name"
                                     << "" << QStringList{"50%折扣", "5折扣", "A_B", "AxB", "O'Brien"};
    // The barcode filter searches 备注, where %9 matches only 45%9 and neither 1239 nor 4519.
    QTest::newRow("barcode") << "barcode"
                             << "%9" << QStringList{"A_B"};
    // B0100 is part of every code, so all five goods match.
    QTest::newRow("code") << "code"
                          << "B0100" << QStringList{"50%折扣", "5折扣", "A_B", "AxB", "O'Brien"};
}

void TestGoods::filtersStayLiteral()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    TestSession s;
    insertGoods(s.db(), QStringLiteral("B01001"), QStringLiteral("50%折扣"), QStringLiteral("1239"));
    insertGoods(s.db(), QStringLiteral("B01002"), QStringLiteral("5折扣"));
    insertGoods(s.db(), QStringLiteral("B01003"), QStringLiteral("O'Brien"));
    insertGoods(s.db(), QStringLiteral("B01004"), QStringLiteral("A_B"), QStringLiteral("45%9"));
    insertGoods(s.db(), QStringLiteral("B01005"), QStringLiteral("AxB"), QStringLiteral("4519"));
    GoodsQuery q;
    if (box == QLatin1String("name"))
        q.name = text;
    else if (box == QLatin1String("barcode"))
        q.barcode = text;
    else
        q.code = text;
    GoodsList list(s.session());
    QStringList got;
    for (const Row& r : list.ListGoodsByQuery(q))
        got.append(r.value(QStringLiteral("品名")).toString());
    got.sort();
    names.sort();
    QCOMPARE(got, names);
    // The print follows the list's filter.
    s.prompter().answers = {false};
    const std::optional<GoodsList::PrintJob> job = list.PrintGoods();
    QCOMPARE(job.has_value(), !names.isEmpty());
    if (job)
        QCOMPARE(job->rows.size(), names.size());
}

void TestGoods::categoryFilter_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("codes");
    // The root 0 lists everything, and 01 includes both its sub-category 0101 and the imported
    // code 0100KBK.
    QTest::newRow("root") << "0" << QStringList{"0100KBK", "B01001", "B01011", "B02001"};
    QTest::newRow("category with sub-categories") << "01" << QStringList{"0100KBK", "B01001", "B01011"};
    QTest::newRow("sub-category") << "0101" << QStringList{"B01011"};
    QTest::newRow("other category") << "02" << QStringList{"B02001"};
    // 0_ is matched literally and finds nothing, although _ could stand for any character.
    QTest::newRow("wildcard in a code stays literal") << "0_" << QStringList{};
}

void TestGoods::categoryFilter()
{
    QFETCH(QString, category);
    QFETCH(QStringList, codes);
    TestSession s;
    // 0100KBK is the code an import gives a goods item of category 01.
    for (const QString& c : {QStringLiteral("B01001"), QStringLiteral("B01011"), QStringLiteral("B02001"),
                             QStringLiteral("0100KBK")})
        insertGoods(s.db(), c, c);
    GoodsList list(s.session());
    QStringList got;
    for (const Row& r : list.ListGoodsInCategory(category))
        got.append(r.value(QStringLiteral("编码")).toString());
    got.sort();
    QCOMPARE(got, codes);
}

void TestGoods::selectionEntries()
{
    const GoodsSelectionEntry e = GoodsList::selectionEntry(
        QStringLiteral("B01001"), QStringLiteral("包*24"), QVariant(QStringLiteral("2.500000")),
        QStringLiteral("可比克"), QStringLiteral("一号库"));
    // The entry text keeps the unit's name without its count (包 from 包*24) and writes the price
    // 2.500000 as 2.5.
    QCOMPARE(e.toText(), QStringLiteral("$11#B01001$22#包$33#1$55#一号库$66#$77#1$88#2.5$99#可比克$00#"));
    QCOMPARE(GoodsSelectionEntry::fromText(e.toText()), std::optional<GoodsSelectionEntry>(e));
    // Text that lacks fields parses to an empty optional.
    QVERIFY(!GoodsSelectionEntry::fromText(QStringLiteral("$11#B01001$33#1$00#")));

    GoodsSelectionList list;
    list.add(e);
    GoodsSelectionEntry other = e;
    other.code = QStringLiteral("B01002");
    list.add(other);
    GoodsSelectionEntry again = e;
    again.price = QStringLiteral("3");
    // Adding an entry with a code already in the list replaces it, so the size stays 2 and the
    // first entry takes the new price 3.
    list.add(again);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).price, QStringLiteral("3"));
    QVERIFY(list.remove(QStringLiteral("B01001")));
    // remove returns false once the code is gone.
    QVERIFY(!list.remove(QStringLiteral("B01001")));
    QCOMPARE(list.texts(), QStringList{other.toText()});
}

void TestGoods::printChoosesTemplate_data()
{
    QTest::addColumn<bool>("seesPrice");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("asked");
    // A user who may see the price is asked a question: yes picks proceduct.frf, no picks
    // proceduct1.frf, and a user without the right is not asked at all.
    QTest::newRow("with the price") << true << true << "zcfrf\\proceduct.frf" << true;
    QTest::newRow("price declined") << true << false << "zcfrf\\proceduct1.frf" << true;
    QTest::newRow("price not to be seen") << false << true << "zcfrf\\proceduct1.frf" << false;
}

void TestGoods::printChoosesTemplate()
{
    QFETCH(bool, seesPrice);
    QFETCH(bool, answer);
    QFETCH(QString, file);
    QFETCH(bool, asked);
    TestSession s;
    QStringList rights{QStringLiteral("打印商品资料")};
    if (seesPrice)
        rights.append(QStringLiteral("可查看商品进价"));
    loginAs(s, rights);
    GoodsList list(s.session());
    list.ListGoods();
    // Printing an empty list is refused with the no-data message.
    QVERIFY(!list.PrintGoods());
    QCOMPARE(s.prompter().last(), QStringLiteral("当前没有资料可打印!"));
    // The item is inserted after ListGoods, yet the job holds it, so PrintGoods reads its rows
    // when it prints.
    insertGoods(s.db(), QStringLiteral("B01001"), QStringLiteral("可比克"));
    s.prompter().clear();
    s.prompter().answers = {answer};
    const std::optional<GoodsList::PrintJob> job = list.PrintGoods();
    QVERIFY(job);
    QCOMPARE(job->templateFile, file);
    QCOMPARE(job->rows.size(), 1);
    QCOMPARE(!s.prompter().shown.isEmpty() && s.prompter().shown.last().question, asked);
    if (asked)
        QCOMPARE(s.prompter().shown.last().title, QStringLiteral("商品打印"));
    // Two log lines are expected, one for each PrintGoods call, the refused empty print included.
    QCOMPARE(
        s.db()
            .scalar(QStringLiteral("select count(*) from 日志 where 操作内容='打印商品资料' and 性质='一般'"))
            ->toInt(),
        2);
}

void TestGoods::shippedTemplatesPrintRows_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("withPrice");
    QTest::newRow("proceduct") << "proceduct.frf" << true;
    QTest::newRow("proceduct1") << "proceduct1.frf" << false;
}

void TestGoods::shippedTemplatesPrintRows()
{
    QFETCH(QString, file);
    QFETCH(bool, withPrice);
    // QFINDTESTDATA finds the template files from the test's location, and an empty path fails
    // with the file named.
    const QString path = QFINDTESTDATA(QStringLiteral("../../templates/zcfrf/") + file);
    QVERIFY2(!path.isEmpty(), qPrintable(file));
    TestSession s;
    insertGoods(s.db(), QStringLiteral("B01001"), QStringLiteral("可比克"), QStringLiteral("690123"));
    // 批价 1.5 is printed as 1.50 by both templates, while 进价 1.25 and its 进价 label show only in
    // proceduct.frf.
    s.db().exec(QStringLiteral("update 商品 set 批价=1.5, 进价=1.25 where 编码='B01001'"));
    GoodsList list(s.session());
    list.ListGoods();
    // The answer to the price question decides which template the job names.
    s.prompter().answers = {withPrice};
    const std::optional<GoodsList::PrintJob> job = list.PrintGoods();
    QVERIFY(job);
    QVERIFY(job->templateFile.endsWith(file));
    Report report;
    QVERIFY(report.loadFile(path));
    report.setDataSet(job->rows);
    const QList<ReportPage> pages = report.layout();
    QCOMPARE(pages.size(), 1);
    const QStringList texts = pages.first().texts();
    QVERIFY2(texts.contains(QStringLiteral("可比克")), qPrintable(texts.join(u'|')));
    QVERIFY(texts.contains(QStringLiteral("690123")));
    QVERIFY(texts.contains(QStringLiteral("1.50")));
    QCOMPARE(texts.contains(QStringLiteral("1.25")), withPrice);
    QCOMPARE(texts.contains(QStringLiteral("进价")), withPrice);
}

MZT_TEST_MAIN(TestGoods)
#include "tst_goods.moc"
