/*
 * Drives the purchase receipt and purchase return windows the way a user would, with keystrokes,
 * mouse clicks and direct calls, and checks what lands in the database. Each test slot builds its
 * own TestSession, fills it through fill() with one warehouse, three goods and three suppliers,
 * then opens a window on that session. The receipt test follows a bill from typing through save
 * and audit into the payable, order and stock tables. The supplier tests pin down how the name box
 * looks suppliers up and shows the list. The query test saves a bill, finds it in a query window
 * and checks that the bill window opens on it.
 */
#include "billtestkit.h"
#include "keyboard.h"
#include "testdb.h"

#include "billlineeditor.h"
#include "billwindow.h"
#include "datagrid.h"
#include "decimal.h"
#include "input_modi_frm.h"
#include "locate_modi_input_frm.h"
#include "locate_retrn_modi_frm.h"
#include "purchasebills.h"
#include "return_modi_frm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <memory>

using namespace mzt;
using namespace mzt::test;

namespace {

// Used both as the default warehouse for the two bill kinds and as the name of the stock table
// read back after the audit.
const QString warehouse = QStringLiteral("一号仓");

// Only the code, company name and one phone number are written; the lookup tests match on the
// first two.
void addSupplier(Database& db, const QString& code, const QString& name)
{
    db.exec(QStringLiteral("insert into 供应商(编码,公司名,电话一) values(?,?,?)"),
            {code, name, QStringLiteral("0571-1234")});
}

// Seeds the data every test relies on: the supplier names are chosen so that "宏" fits two of them
// (S01, S02) and "青山" fits only S03. Setting the default warehouse for both bill kinds lets line
// entry fill the warehouse without typing it.
void fill(TestSession& s)
{
    Database& db = s.db();
    addWarehouse(db, warehouse);
    addBoxedGoods(db, QStringLiteral("A01"), QStringLiteral("旺旺雪饼"), QStringLiteral("0.5"));
    addBoxedGoods(db, QStringLiteral("A02"), QStringLiteral("康师傅红烧牛肉面"), QStringLiteral("1.5"));
    addBoxedGoods(db, QStringLiteral("A03"), QStringLiteral("农夫山泉550ml"), QStringLiteral("0.9"));
    addSupplier(db, QStringLiteral("S01"), QStringLiteral("宏达商行"));
    addSupplier(db, QStringLiteral("S02"), QStringLiteral("宏远贸易"));
    addSupplier(db, QStringLiteral("S03"), QStringLiteral("青山食品厂"));
    s.settings().setDefaultWarehouse(QStringLiteral("采购入库"), warehouse);
    s.settings().setDefaultWarehouse(QStringLiteral("采购退货"), warehouse);
}

// One line by keyboard from the code column: code, Enter, unit digit, quantity; Enter on to
// the price column, where a given price is typed over the proposed one; then Enter on to the
// next line.
void typeLine(BillLineEditor* lines, const QString& code, const QString& unitKey, const QString& quantity,
              const QString& price = QString())
{
    // The row is remembered so the Enter loop below can tell when the editor has moved to the next
    // line.
    const int row = lines->currentRow();
    // A line must start in the code column, so a previous typeLine has to have left the cursor at
    // column 1 of the next row.
    QCOMPARE(lines->currentColumn(), 1);
    typeText(code);
    press(Qt::Key_Return);
    QCOMPARE(lines->currentColumn(), 2);
    typeText(unitKey);
    QCOMPARE(lines->currentColumn(), 3);
    typeText(quantity);
    if (!price.isEmpty()) {
        // The price column is looked up from the layout, not hard-coded, because its position
        // depends on the bill's column configuration.
        const int priceColumn = lines->model().config().layout.columnOf(LineRole::Price);
        // At most four Enters, so an editor that never reaches the price column fails the QCOMPARE
        // below instead of hanging the test.
        for (int i = 0; i < 4 && lines->currentColumn() != priceColumn; ++i)
            press(Qt::Key_Return);
        QCOMPARE(lines->currentColumn(), priceColumn);
        typeText(price);
    }
    // Up to eight Enters step through whatever columns remain after quantity or price; the row
    // check stops the loop as soon as the editor moves on.
    for (int i = 0; i < 8 && lines->currentRow() == row; ++i)
        press(Qt::Key_Return);
    QCOMPARE(lines->currentRow(), row + 1);
    QCOMPARE(lines->currentColumn(), 1);
}

// Finds a label by exact text among all descendants and returns the first match, or nullptr when
// none fits, so it can be used directly in QVERIFY.
QLabel* labelWithText(const QWidget& w, const QString& text)
{
    for (QLabel* l : w.findChildren<QLabel*>()) {
        if (l->text() == text)
            return l;
    }
    return nullptr;
}

} // namespace

// The test slots share no state: each makes its own TestSession and window, so they can run in any
// order. Data-driven slots pair with a _data function of the same name.
class TestPurchaseBillWindows final : public QObject
{
    Q_OBJECT

private slots:
    void receiptByKeyboard();
    void supplierLookup_data();
    void supplierLookup();
    void supplierListWhileTyping_data();
    void supplierListWhileTyping();
    void renamedSupplierIsRefused();
    void returnWindowHeader();
    void queryWindowOpensTheBill_data();
    void queryWindowOpensTheBill();
};

void TestPurchaseBillWindows::receiptByKeyboard()
{
    TestSession s;
    fill(s);
    // An open, unaudited order G-1 for S01; the audit later marks it done.
    s.db().exec(QStringLiteral("insert into 采购订单主(单号,供应商,公司名,审核标志,完成标志,日期) "
                               "values('G-1','S01','宏达商行',0,'未完成','2026-03-01')"));
    Tfrm_input_modi w(s.session());
    showActive(&w);
    QCOMPARE(w.windowTitle(), QStringLiteral("商品进货管理"));
    QVERIFY(labelWithText(w, QStringLiteral("商品进货入库")));

    // F2 starts a new bill from browsing; the number field is filled at once and kept through the
    // save.
    QTest::keyClick(&w, Qt::Key_F2);
    QCOMPARE(w.engine().state(), BillState::Editing);
    const QString number = w.numberField()->text();
    QVERIFY(number.startsWith(QLatin1Char('J')));

    // The supplier by a part of its name; Enter takes the only one that fits.
    QCOMPARE(focused(), w.supplierNameBox());
    // The code box is read-only, so a supplier code can only come from a lookup on the name.
    QVERIFY(w.supplierCodeBox()->isReadOnly());
    typeText(QStringLiteral("宏达"));
    press(Qt::Key_Return);
    QCOMPARE(w.supplierCodeBox()->text(), QStringLiteral("S01"));
    QCOMPARE(w.supplierNameBox()->text(), QStringLiteral("宏达商行"));
    // The purchase order this receipt fulfils.
    QCOMPARE(focused(), w.orderNumberBox());
    typeText(QStringLiteral("G-1"));
    press(Qt::Key_Return);
    QCOMPARE(focused(), w.summaryBox());
    QCOMPARE(w.summaryBox()->count(), 1);
    // The only summary offered is there from the start.
    QCOMPARE(w.summaryBox()->currentText(), QStringLiteral("入库单"));
    // With a single entry, Down cannot change the choice.
    press(Qt::Key_Down);
    QCOMPARE(w.summaryBox()->currentText(), QStringLiteral("入库单"));
    press(Qt::Key_Return);
    QCOMPARE(focused(), w.invoiceBox());
    typeText(QStringLiteral("FP-7"));
    press(Qt::Key_Return);
    QCOMPARE(focused(), w.remarkBox());
    typeText(QStringLiteral("首批"));
    press(Qt::Key_Return);

    BillLineEditor* lines = w.lineEditor();
    QCOMPARE(lines->currentRow(), 0);
    // Only the first line types a price (48 per 件); the other two keep the proposed price, 15 per
    // 盒 and 0.9 per 个.
    typeLine(lines, QStringLiteral("A01"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("48"));
    typeLine(lines, QStringLiteral("A02"), QStringLiteral("2"), QStringLiteral("5")); // 5 盒 at 15
    typeLine(lines, QStringLiteral("A03"), QStringLiteral("3"), QStringLiteral("7")); // 7 个 at 0.9
    // 2 × 48 + 5 × 15 + 7 × 0.9
    const Decimal total = Decimal::fromText(u"177.3");
    QCOMPARE(Decimal::fromText(w.footerField(QStringLiteral("总额"))->text()), total);

    // Ctrl+S saves and returns the window to browsing; the number stays so the rows can be looked
    // up by it.
    press(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w.engine().state(), BillState::Browsing);
    QCOMPARE(w.numberField()->text(), number);

    const Rows head = s.db().query(
        QStringLiteral("select 供应商,公司名,发票号,摘要,发票号码,附加说明,金额合计,审核标志,本次付款 "
                       "from 进货主 where 单号=?"),
        {number});
    QCOMPARE(head.size(), 1);
    const Row& h = head.first();
    QCOMPARE(h.value(0).toString(), QStringLiteral("S01"));
    QCOMPARE(h.value(1).toString(), QStringLiteral("宏达商行"));
    // The header's 发票号 column holds the order number G-1, while the typed invoice FP-7 goes to
    // 发票号码.
    QCOMPARE(h.value(2).toString(), QStringLiteral("G-1"));
    QCOMPARE(h.value(3).toString(), QStringLiteral("入库单"));
    QCOMPARE(h.value(4).toString(), QStringLiteral("FP-7"));
    QCOMPARE(h.value(5).toString(), QStringLiteral("首批"));
    QCOMPARE(Decimal::fromVariant(h.value(6)), total);
    // Saved but not yet audited, with nothing paid on this bill.
    QCOMPARE(h.value(7).toInt(), 0);
    QCOMPARE(Decimal::fromVariant(h.value(8)), Decimal());

    const Rows stored = s.db().query(
        QStringLiteral("select 编码,大单位,件数量,数量,件进价,进价,入库仓库,金额,原进价 from 进货子 "
                       "where 单号=? order by 序号"),
        {number});
    QCOMPARE(stored.size(), 3);
    struct Expected
    {
        const char16_t* code;
        const char16_t* unit;
        const char16_t* quantity;
        const char16_t* base;
        const char16_t* unitPrice;
        const char16_t* price;
        const char16_t* amount;
        const char16_t* oldPrice;
    };
    // Read from these rows: A01 has 120 个 per 件 (240 / 2), so 48 per 件 is 0.4 per 个, against the
    // old 0.5; A02 has 10 per 盒 (50 / 5), so 15 per 盒 is 1.5; A03 is entered in its base unit, so
    // quantity and base are both 7.
    const Expected expected[] = {{u"A01", u"件", u"2", u"240", u"48", u"0.4", u"96", u"0.5"},
                                 {u"A02", u"盒", u"5", u"50", u"15", u"1.5", u"75", u"1.5"},
                                 {u"A03", u"个", u"7", u"7", u"0.9", u"0.9", u"6.3", u"0.9"}};
    for (int i = 0; i < 3; ++i) {
        const Row& r = stored.at(i);
        QCOMPARE(r.value(0).toString(), QString::fromUtf16(expected[i].code));
        QCOMPARE(r.value(1).toString(), QString::fromUtf16(expected[i].unit));
        QCOMPARE(Decimal::fromVariant(r.value(2)), Decimal::fromText(expected[i].quantity));
        QCOMPARE(Decimal::fromVariant(r.value(3)), Decimal::fromText(expected[i].base));
        QCOMPARE(Decimal::fromVariant(r.value(4)), Decimal::fromText(expected[i].unitPrice));
        QCOMPARE(Decimal::fromVariant(r.value(5)), Decimal::fromText(expected[i].price));
        QCOMPARE(r.value(6).toString(), warehouse);
        QCOMPARE(Decimal::fromVariant(r.value(7)), Decimal::fromText(expected[i].amount));
        QCOMPARE(Decimal::fromVariant(r.value(8)), Decimal::fromText(expected[i].oldPrice));
    }
    // The goods take the price just paid, per smallest unit.
    QCOMPARE(Decimal::fromVariant(
                 s.db()
                     .scalar(QStringLiteral("select 进价 from 商品 where 编码=?"), {QStringLiteral("A01")})
                     .value_or(QVariant())),
             Decimal::fromText(u"0.4"));
    // Nothing is owed before the audit.
    QVERIFY(!s.db().exists(QStringLiteral("select 1 from 采购应付款表 where 处理单据=?"), {number}));

    // Cleared so the comparison below sees only the audit's two prompts; the confirmation is
    // accepted, since the success message follows it.
    s.prompter().clear();
    w.action(BillButton::Audit)->trigger();
    QCOMPARE(s.prompter().texts(),
             (QStringList{QStringLiteral("单据审核后将不能修改数据,您确实要审核单据吗？"),
                          QStringLiteral("应付款已生成!审核成功.")}));
    // The footer reflects the audit without reloading the bill.
    QCOMPARE(w.footerField(QStringLiteral("审核"))->text(), QStringLiteral("已审核"));
    // One payable row per audited bill, keyed by the bill number in 处理单据.
    const Rows payable = s.db().query(
        QStringLiteral(
            "select 供应商,应付金额,去零头,已付金额,还欠进货款,付清状态,发票号,订单号 from 采购应付款表 "
            "where 处理单据=?"),
        {number});
    QCOMPARE(payable.size(), 1);
    const Row& p = payable.first();
    // The payable stores the company name, not the code, in its supplier column.
    QCOMPARE(p.value(0).toString(), QStringLiteral("宏达商行"));
    QCOMPARE(Decimal::fromVariant(p.value(1)), total);
    QCOMPARE(Decimal::fromVariant(p.value(2)), Decimal());
    QCOMPARE(Decimal::fromVariant(p.value(3)), Decimal());
    // Nothing paid and nothing rounded off, so the whole total is still owed.
    QCOMPARE(Decimal::fromVariant(p.value(4)), total);
    // Trimmed so trailing spaces in the stored text don't fail the comparison.
    QCOMPARE(p.value(5).toString().trimmed(), QStringLiteral("未付清"));
    // Here the columns are the other way round from the header: 发票号 gets the invoice FP-7 and 订单号
    // the order G-1.
    QCOMPARE(p.value(6).toString(), QStringLiteral("FP-7"));
    QCOMPARE(p.value(7).toString(), QStringLiteral("G-1"));
    // The order is done.
    const Rows order = s.db().query(QStringLiteral("select 审核标志,完成标志 from 采购订单主 where 单号=?"),
                                    {QStringLiteral("G-1")});
    QCOMPARE(order.size(), 1);
    QCOMPARE(order.first().value(0).toInt(), 1);
    QCOMPARE(order.first().value(1).toString().trimmed(), QStringLiteral("已完成"));
    // The stock took the 240 个 of A01 at the line amount.
    QCOMPARE(
        Decimal::fromVariant(s.db()
                                 .scalar(QStringLiteral("select 数量 from ") + quoteIdentifier(warehouse) +
                                             QStringLiteral(" where 编码=?"),
                                         {QStringLiteral("A01")})
                                 .value_or(QVariant())),
        Decimal::fromText(u"240"));
}

// Columns: the text typed into the name box, whether the supplier list should take the focus on
// Enter, and the code and name expected afterwards.
void TestPurchaseBillWindows::supplierLookup_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("listOffered");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("one by name") << QStringLiteral("青山") << false << QStringLiteral("S03")
                                 << QStringLiteral("青山食品厂");
    QTest::newRow("one by code") << QStringLiteral("S02") << false << QStringLiteral("S02")
                                 << QStringLiteral("宏远贸易");
    // Two fit "宏": the list under the name takes the focus, Enter takes its first row.
    QTest::newRow("several") << QStringLiteral("宏") << true << QStringLiteral("S01")
                             << QStringLiteral("宏达商行");
    // When nothing fits, the typed text stays in the name and the code stays empty.
    QTest::newRow("none") << QStringLiteral("无此厂") << false << QString() << QStringLiteral("无此厂");
}

void TestPurchaseBillWindows::supplierLookup()
{
    QFETCH(QString, typed);
    QFETCH(bool, listOffered);
    QFETCH(QString, code);
    QFETCH(QString, name);
    TestSession s;
    fill(s);
    Tfrm_input_modi w(s.session());
    showActive(&w);
    // newBill() starts editing directly, without the F2 key, and puts the focus on the supplier
    // name.
    w.newBill();
    QCOMPARE(focused(), w.supplierNameBox());
    typeText(typed);

    press(Qt::Key_Return);
    // Counts as offered only if the list is shown with exactly the two "宏" suppliers and holds the
    // focus; an Enter that picks a single match never shows it.
    const bool offered = w.supplierList()->isVisible() && w.supplierList()->rowCount() == 2 &&
                         w.supplierList()->isAncestorOf(focused());
    QCOMPARE(offered, listOffered);
    // A second Enter in the list takes its current row, which is the first.
    if (offered)
        press(Qt::Key_Return);
    // Whichever way the lookup ends, the list must be closed again.
    QVERIFY(!w.supplierList()->isVisible());
    QCOMPARE(w.supplierCodeBox()->text(), code);
    QCOMPARE(w.supplierNameBox()->text(), name);
    // Nothing taken: the cursor stays on the name.
    QCOMPARE(focused() == w.supplierNameBox(), code.isEmpty());
}

// The lists are built while typing, before any Enter, unlike the lookup in supplierLookup.
void TestPurchaseBillWindows::supplierListWhileTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("listed"); // the codes under the name after the last character
    QTest::addColumn<QString>("keys");       // then: "down" and "enter", "down" and "esc", "click"
    QTest::addColumn<QString>("code");       // the supplier taken; empty: none
    QTest::newRow("narrowed to one, Enter in the name")
        << QStringLiteral("宏远") << QStringList{QStringLiteral("S02")} << QStringLiteral("enter")
        << QStringLiteral("S02");
    QTest::newRow("two, down into the list and Enter")
        << QStringLiteral("宏") << QStringList{QStringLiteral("S01"), QStringLiteral("S02")}
        << QStringLiteral("down enter") << QStringLiteral("S01");
    QTest::newRow("two, the second double-clicked")
        << QStringLiteral("宏") << QStringList{QStringLiteral("S01"), QStringLiteral("S02")}
        << QStringLiteral("click") << QStringLiteral("S02");
    // Lower-case "s0" lists all three codes, so matching on the code ignores case here.
    QTest::newRow("by code, Esc back to the name")
        << QStringLiteral("s0")
        << QStringList{QStringLiteral("S01"), QStringLiteral("S02"), QStringLiteral("S03")}
        << QStringLiteral("down esc") << QString();
    QTest::newRow("nothing fits") << QStringLiteral("无此厂") << QStringList{} << QString() << QString();
}

void TestPurchaseBillWindows::supplierListWhileTyping()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, listed);
    QFETCH(QString, keys);
    QFETCH(QString, code);
    TestSession s;
    fill(s);
    Tfrm_input_modi w(s.session());
    showActive(&w);
    // Outside editing typing lists nothing.
    QVERIFY(!w.supplierList()->isVisible());
    w.newBill();
    typeText(typed);
    DataGrid* list = w.supplierList();
    QStringList shown;
    // The visibility test makes a hidden list read as empty, which is what the "nothing fits" row
    // expects.
    for (int row = 0; list->isVisible() && row < list->rowCount(); ++row)
        shown << list->rowValue(row, QStringLiteral("编码")).toString();
    QCOMPARE(shown, listed);
    // Typing keeps the cursor in the name.
    QCOMPARE(focused(), w.supplierNameBox());
    // Typing only lists suppliers; none is taken until a key below picks one.
    QVERIFY(w.supplierCodeBox()->text().isEmpty());

    // SkipEmptyParts makes an empty keys string run no step at all.
    for (const QString& key : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (key == QStringLiteral("down")) {
            press(Qt::Key_Down);
            QVERIFY(list->isAncestorOf(focused()));
        } else if (key == QStringLiteral("enter")) {
            press(Qt::Key_Return);
        } else if (key == QStringLiteral("esc")) {
            press(Qt::Key_Escape);
            // Esc closes only the list, not the bill window, and gives the focus back to the name.
            QVERIFY(w.isVisible());
            QCOMPARE(focused(), w.supplierNameBox());
        } else if (key == QStringLiteral("click")) {
            QTableView* view = list->view();
            // Row 1 is the second supplier, S02; column 1 is a cell inside the row.
            const QPoint at = view->visualRect(view->model()->index(1, 1)).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            // The single click selects the row and the double click takes it.
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        }
    }
    // After any of the key sequences the list must be closed, whether or not a supplier was taken.
    QVERIFY(!list->isVisible());
    QCOMPARE(w.supplierCodeBox()->text(), code);
    // For a taken supplier the name box is overwritten with the stored company name, replacing the
    // partial text typed.
    if (!code.isEmpty()) {
        QCOMPARE(w.supplierNameBox()->text(),
                 s.db().scalar(QStringLiteral("select 公司名 from 供应商 where 编码=?"), {code})->toString());
        // Taken: on to the order number.
        QCOMPARE(focused(), w.orderNumberBox());
    }
}

void TestPurchaseBillWindows::renamedSupplierIsRefused()
{
    TestSession s;
    fill(s);
    Tfrm_input_modi w(s.session());
    showActive(&w);
    w.newBill();
    typeText(QStringLiteral("青山"));
    press(Qt::Key_Return);
    QCOMPARE(w.supplierCodeBox()->text(), QStringLiteral("S03"));

    // Typing over the picked name leaves no supplier code: the save is refused.
    w.supplierNameBox()->setFocus();
    // Any edit to the name after a lookup drops the code, so the name and code can't disagree.
    typeText(QStringLiteral("X"));
    QVERIFY(w.supplierCodeBox()->text().isEmpty());
    BillLineModel& m = w.engine().lines();
    // The line is filled through the model rather than the keyboard, so the missing supplier code
    // is the only thing that can stop the save.
    m.setCell(0, m.config().layout.columnOf(LineRole::Code), QStringLiteral("A01"));
    QVERIFY(m.FillLine(0, QStringLiteral("A01")));
    m.setCell(0, m.config().layout.columnOf(LineRole::Quantity), QStringLiteral("1"));
    m.fillDefaultWarehouse(0);
    m.LeaveQuantityCell(0);
    const QString number = w.numberField()->text();
    s.prompter().clear();
    w.saveBill();
    // The refusal leaves the bill in editing with nothing written under its number.
    QCOMPARE(s.prompter().last(), QStringLiteral("请正确输入供应商名称!"));
    QCOMPARE(w.engine().state(), BillState::Editing);
    QVERIFY(!s.db().exists(QStringLiteral("select 1 from 进货主 where 单号=?"), {number}));
}

void TestPurchaseBillWindows::returnWindowHeader()
{
    TestSession s;
    fill(s);
    // The return window shares the header layout but has its own title, a reason label and a fixed
    // list of reasons.
    Tfrm_return_modi w(s.session());
    showActive(&w);
    QCOMPARE(w.windowTitle(), QStringLiteral("采购退货管理"));
    QVERIFY(labelWithText(w, QStringLiteral("采购退货开票")));
    QVERIFY(labelWithText(w, QStringLiteral("退货性质")));
    // A return refers to no order.
    QVERIFY(!w.orderNumberBox());
    QStringList reasons;
    for (int i = 0; i < w.summaryBox()->count(); ++i)
        reasons << w.summaryBox()->itemText(i);
    QCOMPARE(reasons, (QStringList{QStringLiteral("过期退货"), QStringLiteral("质量问题退货"),
                                   QStringLiteral("运输破损"), QStringLiteral("其它")}));
    // Outside editing the supplier list cannot be opened.
    QVERIFY(!w.findSupplierButton()->isEnabled());

    // Editing enables the supplier button; F2 also puts the focus on the name, so typing goes
    // there.
    QTest::keyClick(&w, Qt::Key_F2);
    QVERIFY(w.findSupplierButton()->isEnabled());
    typeText(QStringLiteral("宏远"));
    // With no order box, Enter after the supplier goes straight to the summary.
    press(Qt::Key_Return);
    QCOMPARE(focused(), w.summaryBox());
    w.summaryBox()->setCurrentIndex(1);
    press(Qt::Key_Return);
    QCOMPARE(focused(), w.invoiceBox());
    // The invoice is skipped with nothing typed, which is why 发票号 is read back empty.
    press(Qt::Key_Return);
    typeText(QStringLiteral("包装破损"));
    press(Qt::Key_Return);
    // 2 盒 at the proposed 15 gives the 30 checked below.
    typeLine(w.lineEditor(), QStringLiteral("A02"), QStringLiteral("2"), QStringLiteral("2"));
    const QString number = w.numberField()->text();
    press(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w.engine().state(), BillState::Browsing);

    const Rows head = s.db().query(
        QStringLiteral("select 供应商,公司名,摘要,附加说明,金额合计,发票号 from 退货主 where 单号=?"),
        {number});
    QCOMPARE(head.size(), 1);
    QCOMPARE(head.first().value(0).toString(), QStringLiteral("S02"));
    QCOMPARE(head.first().value(1).toString(), QStringLiteral("宏远贸易"));
    QCOMPARE(head.first().value(2).toString(), QStringLiteral("质量问题退货"));
    QCOMPARE(head.first().value(3).toString(), QStringLiteral("包装破损"));
    QCOMPARE(Decimal::fromVariant(head.first().value(4)), Decimal::fromText(u"30"));
    QCOMPARE(head.first().value(5).toString(), QString());

    // Shown again from the database, the header reads back.
    w.action(BillButton::New)->trigger();
    QVERIFY(w.supplierNameBox()->text().isEmpty());
    w.action(BillButton::Cancel)->trigger();
    w.action(BillButton::Last)->trigger();
    QCOMPARE(w.numberField()->text(), number);
    QCOMPARE(w.supplierCodeBox()->text(), QStringLiteral("S02"));
    QCOMPARE(w.supplierNameBox()->text(), QStringLiteral("宏远贸易"));
    QCOMPARE(w.summaryBox()->currentText(), QStringLiteral("质量问题退货"));
    QCOMPARE(w.remarkBox()->text(), QStringLiteral("包装破损"));
    // In browsing the name box can't be edited.
    QVERIFY(w.supplierNameBox()->isReadOnly());
}

// Each row pairs a bill kind with the query window's title and the class name the opened bill
// window must report.
void TestPurchaseBillWindows::queryWindowOpensTheBill_data()
{
    QTest::addColumn<bool>("receipt");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("windowClass");
    // The class name includes the namespace, because it is compared with
    // metaObject()->className().
    QTest::newRow("进货") << true << QStringLiteral("进货单据查询") << QStringLiteral("mzt::Tfrm_input_modi");
    QTest::newRow("采购退货") << false << QStringLiteral("采购退货单查询")
                              << QStringLiteral("mzt::Tfrm_return_modi");
}

void TestPurchaseBillWindows::queryWindowOpensTheBill()
{
    QFETCH(bool, receipt);
    QFETCH(QString, title);
    QFETCH(QString, windowClass);
    TestSession s;
    fill(s);
    QString number;
    {
        // The bill window is used through its base class so both kinds run the same steps; the
        // scope destroys it before the query window opens.
        std::unique_ptr<PurchaseBillWindow> w;
        if (receipt)
            w = std::make_unique<Tfrm_input_modi>(s.session());
        else
            w = std::make_unique<Tfrm_return_modi>(s.session());
        w->newBill();
        w->supplierNameBox()->setText(QStringLiteral("青山"));
        // The window is never shown, so the lookup is called directly; "青山" fits only S03.
        QVERIFY(w->lookUpSupplier());
        BillLineModel& m = w->engine().lines();
        m.setCell(0, m.config().layout.columnOf(LineRole::Code), QStringLiteral("A03"));
        QVERIFY(m.FillLine(0, QStringLiteral("A03")));
        m.setCell(0, m.config().layout.columnOf(LineRole::Quantity), QStringLiteral("4"));
        m.fillDefaultWarehouse(0);
        m.LeaveQuantityCell(0);
        w->saveBill();
        QCOMPARE(w->engine().state(), BillState::Browsing);
        number = w->numberField()->text();
    }
    std::unique_ptr<BillQueryWindow> q;
    if (receipt)
        q = std::make_unique<Tfrm_locate_modi_input>(s.session());
    else
        q = std::make_unique<Tfrm_locate_retrn_modi>(s.session());
    showActive(q.get());
    QCOMPARE(q->windowTitle(), title);
    DataGrid* grid = q->headerGrid();
    // Stays -1 if the saved bill isn't listed; if the number appeared more than once, the last row
    // would win.
    int row = -1;
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (grid->rowValue(r, QStringLiteral("单号")).toString() == number)
            row = r;
    }
    QVERIFY(row >= 0);
    QCOMPARE(grid->rowValue(row, QStringLiteral("公司名")).toString(), QStringLiteral("青山食品厂"));
    // modifySelected() acts on the current row, so it must be set first.
    grid->setCurrentRow(row);

    // Opened on its own, the query window opens the bill window on the chosen bill.
    QString opened;
    QString shownNumber;
    QString shownSupplier;
    // modifySelected() shows the bill window modally and blocks; the zero-delay timer runs inside
    // that modal loop, reads the window and closes it, which lets modifySelected() return. If no
    // modal window is found, the strings stay empty and the comparisons fail.
    QTimer::singleShot(0, [&] {
        auto* bill = qobject_cast<PurchaseBillWindow*>(QApplication::activeModalWidget());
        if (!bill)
            return;
        opened = QString::fromLatin1(bill->metaObject()->className());
        shownNumber = bill->numberField()->text();
        shownSupplier = bill->supplierCodeBox()->text();
        bill->close();
    });
    q->modifySelected();
    QCOMPARE(opened, windowClass);
    QCOMPARE(shownNumber, number);
    // The supplier code is loaded with the bill, so S03 shows the opened window holds the saved
    // header.
    QCOMPARE(shownSupplier, QStringLiteral("S03"));
}

MZT_TEST_MAIN(TestPurchaseBillWindows)
#include "tstui_purchasebills.moc"
