#include "billlineeditor.h"
#include "goodssearchdialog.h"
#include "lists.h"
#include "testdb.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace mzt;
using namespace mzt::test;

namespace {

// Column indices start at 1 and follow the order of salesConfig's column list. Column 0 lies
// outside the layout; the tests read it as the line number, e.g. "2" on the second line.
enum Col
{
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

// Sales layout priced from the retail price, with discount 1 and warehouse 仓库A as defaults.
// typeAThreeLineBill sees the warehouse default appear once the cursor reaches the unit column.
LineEditorConfig salesConfig()
{
    LineEditorConfig c;
    c.layout.columns = {{LineRole::Code, QStringLiteral("速记码")},
                        {LineRole::Unit, QStringLiteral("单位")},
                        {LineRole::Quantity, QStringLiteral("数量")},
                        {LineRole::Warehouse, QStringLiteral("出货仓库")},
                        {LineRole::Discount, QStringLiteral("折扣")},
                        {LineRole::Price, QStringLiteral("售价")},
                        {LineRole::Amount, QStringLiteral("实收金额")},
                        {LineRole::Name, QStringLiteral("品名规格")},
                        {LineRole::ProductionDate, QStringLiteral("生产日期")},
                        {LineRole::Remark, QStringLiteral("备注")}};
    c.priceSource = PriceSource::RetailPrice;
    c.defaultDiscount = QStringLiteral("1");
    c.defaultWarehouse = QStringLiteral("仓库A");
    c.fillProductionDate = true;
    return c;
}

// Arguments bind by position to the column list: quickCode goes to 条码, smallPack to 小包装, names to
// 换算数 and retail to 售价. 批价 and 进价 are fixed at 1, and discontinued defaults to 否, so only C001,
// given 是, is marked.
void insertGoods(Database& db, const char* code, const char* quickCode, const char* name, const char* unit,
                 const char* bigUnit, int smallPack, const char* packing, const char* names,
                 const char* retail, const char* discontinued = "否")
{
    db.exec(QStringLiteral(
                "insert into 商品 (编码,条码,品名,单位,大包装,小包装,柜组,换算数,售价,批价,进价,淘汰否) "
                "values (?,?,?,?,?,?,?,?,?,1,1,?)"),
            {QString::fromUtf8(code), QString::fromUtf8(quickCode), QString::fromUtf8(name),
             QString::fromUtf8(unit), QString::fromUtf8(bigUnit), smallPack, QString::fromUtf8(packing),
             QString::fromUtf8(names), QString::fromUtf8(retail), QString::fromUtf8(discontinued)});
}

} // namespace

class TestBillLineEditor final : public QObject
{
    Q_OBJECT

private:
    // Built once in initTestCase; m_model and m_editor are rebuilt for every test in init.
    std::unique_ptr<TestSession> m_s;
    std::unique_ptr<BillLineModel> m_model;
    std::unique_ptr<BillLineEditor> m_editor;

    QTableView* view() { return m_editor->view(); }
    BillLineModel& model() { return *m_model; }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(view(), k, m); }
    void type(const QString& text) { QTest::keyClicks(view(), text); }
    void enter() { key(Qt::Key_Return); }
    // Chinese text arrives through the input method.
    void typeChinese(const QString& text)
    {
        // A commit string with no preedit delivers the text as finished input, the way typed keys
        // cannot deliver Chinese characters.
        QInputMethodEvent e;
        e.setCommitString(text);
        QCoreApplication::sendEvent(view(), &e);
    }
    QString cell(int row, int column) { return model().cell(row, column); }
    // A failing QCOMPARE here returns only from this helper. The failure is still recorded, but
    // the calling test keeps running.
    void checkAt(int row, int column)
    {
        QCOMPARE(m_editor->currentRow(), row);
        QCOMPARE(m_editor->currentColumn(), column);
    }

private slots:
    void initTestCase()
    {
        m_s = std::make_unique<TestSession>();
        Database& db = m_s->db();
        // A001 has three units (件, 袋 and 包) and a 0.5 retail price per 包 with 288 包 to the 件,
        // which gives the 144.00 price per 件 checked later.
        insertGoods(db, "A001", "KQS", "矿泉水", "包*24", "件", 288, "1件*12袋*24包", "件袋包", "0.5");
        insertGoods(db, "B001", "ZJYL", "整件饮料", "件*1", "件", 1, "1件", "件", "10");
        // C001 is discontinued. It still matches the text search for 饮料, but it is left out of the
        // empty search in multiSelectAndImport.
        insertGoods(db, "C001", "JKYL", "旧款饮料", "瓶*1", "瓶", 1, "1瓶", "瓶", "3", "是");
        for (const char* w : {"仓库A", "仓库B"}) {
            db.exec(QStringLiteral("insert into 货位 (货位编码, 货位名称) values (?, ?)"),
                    {QString::fromUtf8(w), QString::fromUtf8(w)});
            // Each warehouse also gets its snapshot table through StockSnapshotTable in mode 1.
            StockSnapshotTable(db, 1, QString::fromUtf8(w));
        }
    }
    void cleanupTestCase() { m_s.reset(); }
    void init()
    {
        // Editing is switched on before the editor is built over the model. Clearing the prompter
        // last keeps messages from setup out of the exact prompter check in typeAThreeLineBill.
        m_model = std::make_unique<BillLineModel>(m_s->session(), salesConfig());
        m_model->setEditing(true);
        m_editor = std::make_unique<BillLineEditor>(m_s->session(), *m_model);
        m_editor->resize(1000, 400);
        m_editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_editor.get()));
        m_editor->focusLine(0);
        m_s->prompter().clear();
    }
    void cleanup()
    {
        // The editor is destroyed first, since it was built over a reference to the model.
        m_editor.reset();
        m_model.reset();
    }

    // Three lines typed with the keys alone.
    void typeAThreeLineBill()
    {
        // Line 1: code, unit number, quantity, warehouse, discount, price.
        type(QStringLiteral("A001"));
        QCOMPARE(cell(0, Code), QStringLiteral("A001"));
        enter();
        checkAt(0, Unit);
        QCOMPARE(cell(0, Name), QStringLiteral("矿泉水"));
        QCOMPARE(cell(0, Unit), QStringLiteral("包"));
        QCOMPARE(cell(0, Warehouse), QStringLiteral("仓库A")); // default filled on entering the unit column
        // The hint numbers A001's three units 1 to 3.
        QCOMPARE(m_editor->unitHintText(), QStringLiteral("单位转换:按1为 件/  按2为 袋/  按3为 包"));
        // A letter is not a unit number, so it is ignored and the cursor stays put.
        type(QStringLiteral("x"));
        checkAt(0, Unit);
        QCOMPARE(cell(0, Unit), QStringLiteral("包"));
        // Choosing 件 converts the price: 0.5 per 包 × 288 = 144.00.
        type(QStringLiteral("1"));
        checkAt(0, Quantity);
        QCOMPARE(cell(0, Unit), QStringLiteral("件"));
        QCOMPARE(cell(0, Price), QStringLiteral("144.00"));
        // The letter is dropped from the number.
        type(QStringLiteral("2a"));
        QCOMPARE(cell(0, Quantity), QStringLiteral("2"));
        enter();
        checkAt(0, Warehouse);
        // Amount = 2 × 144.00 × discount 1 = 288.00.
        QCOMPARE(cell(0, Amount), QStringLiteral("288.00"));
        // Delete brings back the default warehouse after "zz" was typed.
        type(QStringLiteral("zz"));
        key(Qt::Key_Delete);
        QCOMPARE(cell(0, Warehouse), QStringLiteral("仓库A"));
        enter();
        checkAt(0, Discount);
        // The discount stays as typed until Enter formats it to two places. The amount then
        // becomes 288.00 × 0.5 = 144.00.
        type(QStringLiteral("0.5"));
        QCOMPARE(cell(0, Discount), QStringLiteral("0.5"));
        enter();
        checkAt(0, Price);
        QCOMPARE(cell(0, Discount), QStringLiteral("0.50"));
        QCOMPARE(cell(0, Amount), QStringLiteral("144.00"));
        enter();
        checkAt(1, Code);
        QCOMPARE(model().lineCount(), 2);
        QCOMPARE(model().data(model().index(1, 0)).toString(), QStringLiteral("2"));

        // Line 2: Space repeats the code above, Delete clears the line, a unit number the goods
        // item does not have is refused.
        key(Qt::Key_Space);
        QCOMPARE(cell(1, Code), QStringLiteral("A001"));
        key(Qt::Key_Delete);
        QCOMPARE(cell(1, Code), QString());
        QCOMPARE(cell(1, Quantity), QStringLiteral("0.00"));
        type(QStringLiteral("B001"));
        enter();
        checkAt(1, Unit);
        QCOMPARE(m_editor->unitHintText(), QStringLiteral("单位转换:按1为 件"));
        // B001 has only unit 1, so 2 is refused with one prompt, and the cursor stays on the unit.
        type(QStringLiteral("2"));
        checkAt(1, Unit);
        QCOMPARE(m_s->prompter().texts(), QStringList{QStringLiteral("此产品没有定义此单位！")});
        QCOMPARE(cell(1, Unit), QStringLiteral("件"));
        type(QStringLiteral("1"));
        checkAt(1, Quantity);
        type(QStringLiteral("3"));
        // Backspace removes the 3, leaving 4.
        key(Qt::Key_Backspace);
        type(QStringLiteral("4"));
        QCOMPARE(cell(1, Quantity), QStringLiteral("4"));
        // End jumps to the remark. Leaving the quantity column computes 4 × 10 = 40.00.
        key(Qt::Key_End);
        checkAt(1, Remark);
        QCOMPARE(cell(1, Amount), QStringLiteral("40.00")); // leaving the quantity column
        typeChinese(QStringLiteral("急"));
        QCOMPARE(cell(1, Remark), QStringLiteral("急"));
        key(Qt::Key_Home);
        checkAt(1, Code);
        // Left on the first column stays there.
        key(Qt::Key_Left);
        checkAt(1, Code);
        key(Qt::Key_Right);
        checkAt(1, Unit);
        key(Qt::Key_End);
        enter();
        checkAt(2, Code);
        QCOMPARE(model().lineCount(), 3);
        QCOMPARE(model().data(model().index(2, 0)).toString(), QStringLiteral("3"));

        // Line 3: several goods match, the search list opens, the pick fills the line.
        typeChinese(QStringLiteral("饮料"));
        enter();
        GoodsSearchDialog* search = m_editor->searchDialog();
        QVERIFY(search);
        QCOMPARE(search->searchBox()->text(), QStringLiteral("饮料"));
        QCOMPARE(search->results().rowCount(), 2);
        // The result order is not assumed; the row holding B001 is found first.
        const int row = search->results().code(0) == QLatin1String("B001") ? 0 : 1;
        search->list()->setCurrentIndex(search->results().index(row, 0));
        QTest::keyClick(search->list(), Qt::Key_Return);
        QVERIFY(!m_editor->searchDialog());
        QCOMPARE(cell(2, Code), QStringLiteral("B001"));
        QCOMPARE(cell(2, Name), QStringLiteral("整件饮料"));
        checkAt(2, Unit);
        // From the unit, Right passes to quantity, warehouse and discount before reaching the
        // price.
        key(Qt::Key_Right);
        type(QStringLiteral("1"));
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        checkAt(2, Price);
        // "9x.5" drops the letter and keeps 9.5. The total is 144.00 + 40.00 + 9.50 = 193.5.
        type(QStringLiteral("9x.5"));
        QCOMPARE(cell(2, Price), QStringLiteral("9.5"));
        enter();
        checkAt(3, Code);
        QCOMPARE(cell(2, Amount), QStringLiteral("9.50"));
        QCOMPARE(model().totalText(), QStringLiteral("193.5"));
    }

    void warehouseDropDown()
    {
        type(QStringLiteral("A001"));
        enter();
        // Enter lands on the unit, so two Rights pass the quantity and reach the warehouse.
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        checkAt(0, Warehouse);
        // The warehouse editor is a combo box inside the viewport, listing both warehouses and
        // starting on the default.
        auto* box = view()->viewport()->findChild<QComboBox*>();
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->currentText(), QStringLiteral("仓库A"));
        // setCurrentIndex alone emits no activated signal, so the test emits it to commit the
        // choice to the cell.
        box->setCurrentIndex(1);
        emit box->activated(1);
        QCOMPARE(cell(0, Warehouse), QStringLiteral("仓库B"));
        // Leaving the column hides the combo box.
        key(Qt::Key_Right);
        QVERIFY(!box->isVisible());
    }

    // A warehouse cell left without a warehouse: Enter opens the list, the keyboard chooses,
    // Enter takes it; the next Enter moves on.
    void warehouseByKeyboard()
    {
        type(QStringLiteral("A001"));
        enter();
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        checkAt(0, Warehouse);
        // Clearing the cell after the cursor arrives leaves it empty, which is the case where
        // Enter opens the list.
        model().setCell(0, Warehouse, QString());
        auto* box = view()->viewport()->findChild<QComboBox*>();
        QVERIFY(box);
        enter();
        checkAt(0, Warehouse);
        // The popup opens and closes through the event loop, so QTRY waits for it.
        QTRY_VERIFY(box->view()->isVisible());
        box->view()->setCurrentIndex(box->model()->index(1, 0));
        QTest::keyClick(box->view(), Qt::Key_Return);
        QTRY_VERIFY(!box->view()->isVisible());
        QCOMPARE(cell(0, Warehouse), QStringLiteral("仓库B"));
        enter();
        checkAt(0, Discount);
    }

    // A code left with an arrow instead of Enter is looked up all the same; a number takes one point.
    void codeLeftWithoutEnterAndOnePoint()
    {
        type(QStringLiteral("A001"));
        // The code is looked up on leaving its cell, so the name and unit are filled without
        // Enter.
        key(Qt::Key_Right);
        checkAt(0, Unit);
        QCOMPARE(cell(0, Name), QStringLiteral("矿泉水"));
        QVERIFY(!cell(0, Unit).isEmpty());
        key(Qt::Key_Right);
        checkAt(0, Quantity);
        // The second point is dropped: "2..5" becomes 2.5.
        type(QStringLiteral("2..5"));
        QCOMPARE(cell(0, Quantity), QStringLiteral("2.5"));
    }

    // Esc in a cell takes back what was typed into it.
    void escapeRestoresTheCell()
    {
        type(QStringLiteral("A001"));
        enter();
        // Enter lands on the unit, so one Right reaches the quantity.
        key(Qt::Key_Right);
        checkAt(0, Quantity);
        // The value captured is whatever the line already held on arrival.
        const QString before = cell(0, Quantity);
        type(QStringLiteral("75"));
        QCOMPARE(cell(0, Quantity), QStringLiteral("75"));
        key(Qt::Key_Escape);
        QCOMPARE(cell(0, Quantity), before);
        checkAt(0, Quantity);
    }

    void multiSelectAndImport()
    {
        // The search opens with 水, then the box is cleared and searched again, so the list shows
        // every goods item that is not discontinued.
        m_editor->openSearch(QStringLiteral("水"));
        GoodsSearchDialog* search = m_editor->searchDialog();
        QVERIFY(search);
        search->searchBox()->clear();
        search->startSearch(); // every active goods item
        QCOMPARE(search->results().rowCount(), 2);
        QItemSelectionModel* sel = search->list()->selectionModel();
        // selection() follows the list's selection model: deselecting row 0 drops it to one and
        // selecting again brings it back to two.
        sel->select(search->results().index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        sel->select(search->results().index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(search->selection().size(), 2);
        sel->select(search->results().index(0, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        QCOMPARE(search->selection().size(), 1);
        sel->select(search->results().index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(search->selection().size(), 2);
        // Importing adds one line per chosen item, each with quantity 1 and the default warehouse.
        // It leaves the cursor on the empty third line.
        search->button(QStringLiteral("<<导入商品"))->click();
        QVERIFY(!m_editor->searchDialog());
        QCOMPARE(model().lineCount(), 3);
        QCOMPARE(cell(0, Quantity), QStringLiteral("1"));
        QCOMPARE(cell(0, Warehouse), QStringLiteral("仓库A"));
        checkAt(2, Code);
    }

    void browsingTakesNoTyping()
    {
        // With editing off, the first push button is hidden, typing and Enter change nothing and
        // open no search, but End still moves the cursor.
        m_editor->setEditing(false);
        QVERIFY(!m_editor->findChild<QPushButton*>()->isVisible());
        type(QStringLiteral("A001"));
        enter();
        QCOMPARE(cell(0, Code), QString());
        QVERIFY(!m_editor->searchDialog());
        key(Qt::Key_End);
        checkAt(0, Remark);
    }
};

MZT_TEST_MAIN(TestBillLineEditor)
#include "tstui_billlineeditor.moc"
