/*
 * Drives the other-receipt and other-issue bill windows and their query dialogs through a test
 * session's database, settings and prompter. Each test seeds a warehouse and goods, then acts
 * through toolbar actions, key presses or the bill engine, and checks the results. Checks cover
 * which toolbar buttons are enabled, footer fields, prompter texts, stored rows and engine state.
 * Button sets are compared as name lists built in one fixed order, so equal sets always compare
 * equal. Bills made through the engine with storeBill are later found in the query grids by number
 * with rowOf.
 */
#include "billtestkit.h"
#include "modal.h"
#include "keyboard.h"
#include "testdb.h"

#include "billlineeditor.h"
#include "billwindow.h"
#include "datagrid.h"
#include "decimal.h"
#include "khth_loc_frm.h"
#include "other_input_frm.h"
#include "other_input_loca_frm.h"
#include "other_out_sell_frm.h"
#include "otherbills.h"
#include "reportdesigner.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace mzt;
using namespace mzt::test;

namespace {

// Used both to seed the database and as the expected warehouse of every stored line, so the two
// must stay the same value.
const QString warehouse = QStringLiteral("一号仓");

// Seeds one warehouse and the goods, then makes it the default warehouse for both bill kinds,
// which fillDefaultWarehouse depends on when a line is completed.
void fill(TestSession& s)
{
    addWarehouse(s.db(), warehouse);
    addPackedNamedGoods(s.db());
    s.settings().setDefaultWarehouse(QStringLiteral("其它入库"), warehouse);
    s.settings().setDefaultWarehouse(QStringLiteral("其它出库"), warehouse);
}

using WindowMaker = std::function<BillWindow*(Session&)>;

} // namespace

// The macro has to sit at global scope, which is why the anonymous namespace is closed around it;
// it lets QTest data columns carry a WindowMaker.
Q_DECLARE_METATYPE(WindowMaker)

namespace {

// Returns a factory rather than a window, so each data row builds its window only inside the test,
// on that test's own session.
WindowMaker receiptWindow()
{
    return [](Session& s) -> BillWindow* { return new Tfrm_other_input(s); };
}

WindowMaker issueWindow()
{
    return [](Session& s) -> BillWindow* { return new Tfrm_other_out_sell(s); };
}

// The single fixed order for every button list in this file; buttonName assumes it matches the
// enum's values one to one.
const QList<BillButton> allButtons{
    BillButton::New,   BillButton::Modify, BillButton::Save,    BillButton::Cancel, BillButton::Delete,
    BillButton::Print, BillButton::First,  BillButton::Prior,   BillButton::Next,   BillButton::Last,
    BillButton::Query, BillButton::Audit,  BillButton::Unaudit, BillButton::Exit};

// Indexes the name list by the enum's integer value, so the list must follow the enum order; at()
// asserts on a value past the 14 entries.
QString buttonName(BillButton b)
{
    static const QStringList names{
        QStringLiteral("New"),     QStringLiteral("Modify"), QStringLiteral("Save"),
        QStringLiteral("Cancel"),  QStringLiteral("Delete"), QStringLiteral("Print"),
        QStringLiteral("First"),   QStringLiteral("Prior"),  QStringLiteral("Next"),
        QStringLiteral("Last"),    QStringLiteral("Query"),  QStringLiteral("Audit"),
        QStringLiteral("Unaudit"), QStringLiteral("Exit")};
    return names.at(int(b));
}

// The enabled buttons, as the toolbar shows them (a hidden button counts as not enabled).
QStringList enabledButtons(const BillWindow& w)
{
    // Assumes action() returns an action for every button; a null return would crash here.
    QStringList out;
    for (BillButton b : allButtons) {
        const QAction* a = w.action(b);
        if (a->isEnabled() && a->isVisible())
            out << buttonName(b);
    }
    return out;
}

// Output follows allButtons, not the argument order, so names({Save, Cancel}) and names({Cancel,
// Save}) both give "Save", "Cancel". That lets these lists compare equal to enabledButtons.
QStringList names(const QList<BillButton>& buttons)
{
    QStringList out;
    for (BillButton b : allButtons) {
        if (buttons.contains(b))
            out << buttonName(b);
    }
    return out;
}

// Expected toolbar with no bill loaded: creating, paging, querying and exit only.
const QStringList emptyButtons =
    names({BillButton::New, BillButton::First, BillButton::Prior, BillButton::Next, BillButton::Last,
           BillButton::Query, BillButton::Exit});
// While a bill is being entered or modified, only saving or giving up is offered.
const QStringList editingButtons = names({BillButton::Save, BillButton::Cancel});
// A stored, unaudited bill on screen: everything except Save, Cancel and Unaudit.
const QStringList browsingButtons =
    names({BillButton::New, BillButton::Modify, BillButton::Delete, BillButton::Print, BillButton::First,
           BillButton::Prior, BillButton::Next, BillButton::Last, BillButton::Query, BillButton::Audit,
           BillButton::Exit});
// Unaudit mode swaps Audit for Unaudit and drops Modify and Delete.
const QStringList unauditButtons =
    names({BillButton::New, BillButton::Print, BillButton::First, BillButton::Prior, BillButton::Next,
           BillButton::Last, BillButton::Query, BillButton::Unaudit, BillButton::Exit});

// One line by keyboard from the code column: code, Enter, unit digit, quantity, then Enter
// through the warehouse, discount and price columns to the next line.
void typeLine(BillLineEditor* lines, const QString& code, const QString& unitKey, const QString& quantity)
{
    // The row is recorded first so the Enter loop can tell when the editor has moved to the next
    // line.
    const int row = lines->currentRow();
    QCOMPARE(lines->currentColumn(), 1);
    typeText(code);
    press(Qt::Key_Return);
    QCOMPARE(lines->currentColumn(), 2);
    typeText(unitKey);
    QCOMPARE(lines->currentColumn(), 3);
    typeText(quantity);
    // Up to four Enters, stopping as soon as the row changes, so a layout that needs fewer Enters
    // still works. A layout that needs more fails the row check below.
    for (int i = 0; i < 4 && lines->currentRow() == row; ++i)
        press(Qt::Key_Return);
    QCOMPARE(lines->currentRow(), row + 1);
    QCOMPARE(lines->currentColumn(), 1);
}

// A stored bill of one line, through the engine as the window drives it, made today at a
// given hour.
QString storeBill(BillWindow& w, const QString& code, const QString& quantity, int hour)
{
    // Steps follow the window's own order: code set, line filled from the code, quantity, default
    // warehouse, then leaving the quantity cell. The last step lets the line settle before saving.
    BillEngine& e = w.engine();
    // A distinct hour per call keeps two bills from the same test apart in time, and keeps them
    // inside the query dialog's default range, which ends today.
    e.NewBill(QDateTime(QDate::currentDate(), QTime(hour, 0)));
    BillLineModel& m = e.lines();
    m.setCell(0, m.config().layout.columnOf(LineRole::Code), code);
    m.FillLine(0, code);
    m.setCell(0, m.config().layout.columnOf(LineRole::Quantity), quantity);
    m.fillDefaultWarehouse(0);
    m.LeaveQuantityCell(0);
    // An empty number means the save failed; callers check this with isEmpty.
    if (!e.SaveBill())
        return {};
    // After a successful save the engine still holds this bill. A following AuditBill therefore
    // acts on the most recently stored bill.
    return e.number();
}

// Linear scan by the 单号 column; returns the first match, or -1 when the number is not in the grid.
int rowOf(DataGrid* grid, const QString& number)
{
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (grid->rowValue(r, QStringLiteral("单号")).toString() == number)
            return r;
    }
    return -1;
}


} // namespace

// The private slots are run by QtTest in declaration order. Each one builds its own TestSession,
// so no test depends on data left by another.
class TestOtherBillWindows final : public QObject
{
    Q_OBJECT

private slots:
    void toolbarFollowsTheBill_data();
    void toolbarFollowsTheBill();
    void threeLinesByKeyboard();
    void retailPriceSwitch_data();
    void retailPriceSwitch();
    void escapeGivesUpTheBillThenCloses();
    void escapeAsksBeforeTypedLinesGo();
    void closingWhileEditingAsks_data();
    void closingWhileEditingAsks();
    void queryWindowFiltersAndOpens();
    void queryWindowRefusals();
    void unauditClosesTheWindow();
    void queryWindowOnItsOwnOpensTheBillWindow();
    void auditedRowsStandOut();
    void designMenuAdvisesBackup();
};

// One row per bill kind; the two audit questions differ in wording, and each row pairs its window
// factory with its own question.
void TestOtherBillWindows::toolbarFollowsTheBill_data()
{
    QTest::addColumn<WindowMaker>("make");
    QTest::addColumn<QString>("auditQuestion");
    QTest::newRow("其它入库") << receiptWindow()
                              << QStringLiteral("单据审核后将不能修改数据,您确实要审核单据吗？");
    QTest::newRow("其它出库") << issueWindow() << QStringLiteral("单据审核后不能修改,您确实要审核单据吗？");
}

void TestOtherBillWindows::toolbarFollowsTheBill()
{
    QFETCH(WindowMaker, make);
    QFETCH(QString, auditQuestion);
    TestSession s;
    fill(s);
    // The unique_ptr owns the window because the factory returns a raw new.
    const std::unique_ptr<BillWindow> w(make(s.session()));
    showActive(w.get());

    // Nothing stored yet: the window opens empty.
    QCOMPARE(enabledButtons(*w), emptyButtons);
    QVERIFY(w->action(BillButton::Audit)->isVisible());
    QVERIFY(!w->action(BillButton::Unaudit)->isVisible());
    QVERIFY(w->numberField()->text().isEmpty());

    w->action(BillButton::New)->trigger();
    QCOMPARE(enabledButtons(*w), editingButtons);
    QVERIFY(!w->numberField()->text().isEmpty());
    QCOMPARE(w->footerField(QStringLiteral("审核"))->text(), QStringLiteral("未审核"));
    QCOMPARE(w->footerField(QStringLiteral("总额"))->text(), QStringLiteral("0.00"));
    // The operator footer is taken from the session's login, not typed.
    QCOMPARE(w->footerField(QStringLiteral("操作"))->text(), s.login().OperatorName);
    QVERIFY(w->lineEditor()->model().isEditing());

    // The line is filled through the model rather than by keyboard; this test is about the
    // toolbar, and typing is covered in threeLinesByKeyboard.
    BillLineModel& m = w->engine().lines();
    const int code = m.config().layout.columnOf(LineRole::Code);
    m.setCell(0, code, QStringLiteral("A01"));
    m.FillLine(0, QStringLiteral("A01"));
    m.setCell(0, m.config().layout.columnOf(LineRole::Quantity), QStringLiteral("3"));
    m.fillDefaultWarehouse(0);
    m.LeaveQuantityCell(0);
    const QString number = w->numberField()->text();

    w->action(BillButton::Save)->trigger();
    QCOMPARE(enabledButtons(*w), browsingButtons);
    QCOMPARE(w->numberField()->text(), number);
    QVERIFY(!w->lineEditor()->model().isEditing());
    // A non-zero total shows the line's amount reached the footer when saving.
    QVERIFY(w->footerField(QStringLiteral("总额"))->text() != QLatin1String("0.00"));

    // Modify, then give up: back on the stored bill.
    w->action(BillButton::Modify)->trigger();
    QCOMPARE(enabledButtons(*w), editingButtons);
    w->action(BillButton::Cancel)->trigger();
    // Cancelling a modification unloads the bill entirely, leaving the empty toolbar rather than
    // browsing.
    QCOMPARE(enabledButtons(*w), emptyButtons);

    // Last brings the stored bill back, proving Cancel did not discard it.
    w->action(BillButton::Last)->trigger();
    QCOMPARE(w->numberField()->text(), number);
    QCOMPARE(enabledButtons(*w), browsingButtons);

    s.prompter().clear();
    w->action(BillButton::Audit)->trigger();
    // The prompter records the confirmation question followed by the success notice, in that
    // order.
    QCOMPARE(s.prompter().texts(), (QStringList{auditQuestion, QStringLiteral("审核成功!")}));
    QCOMPARE(enabledButtons(*w), emptyButtons);
    QCOMPARE(w->footerField(QStringLiteral("审核"))->text(), QStringLiteral("已审核"));

    // No unaudited bill is left to page to.
    w->action(BillButton::Last)->trigger();
    QCOMPARE(enabledButtons(*w), emptyButtons);
}

void TestOtherBillWindows::threeLinesByKeyboard()
{
    TestSession s;
    fill(s);
    Tfrm_other_input w(s.session());
    showActive(&w);
    // F2 starts a new bill, the same as the New action.
    QTest::keyClick(&w, Qt::Key_F2);
    QCOMPARE(w.engine().state(), BillState::Editing);
    const QString number = w.numberField()->text();

    // The header first: the summary from its list, a remark typed.
    QCOMPARE(focused(), w.summaryBox());
    // Index 0 of the summary list is the value stored as 摘要 further down.
    w.summaryBox()->setCurrentIndex(0);
    press(Qt::Key_Return);
    QCOMPARE(focused(), w.remarkBox());
    typeText(QStringLiteral("期初"));
    press(Qt::Key_Return);

    BillLineEditor* lines = w.lineEditor();
    QCOMPARE(lines->currentRow(), 0);
    typeLine(lines, QStringLiteral("A01"), QStringLiteral("1"), QStringLiteral("2")); // 2 件
    typeLine(lines, QStringLiteral("A02"), QStringLiteral("2"), QStringLiteral("5")); // 5 盒
    typeLine(lines, QStringLiteral("A03"), QStringLiteral("3"), QStringLiteral("7")); // 7 个
    // 2 × 60 + 5 × 15 + 7 × 0.9
    QCOMPARE(Decimal::fromText(w.footerField(QStringLiteral("总额"))->text()), Decimal::fromText(u"201.3"));

    // Ctrl+S saves the bill, the same as the Save action.
    press(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w.engine().state(), BillState::Browsing);
    QCOMPARE(w.numberField()->text(), number);

    const Rows head = s.db().query(
        QStringLiteral("select 摘要,附加说明,金额合计,审核标志 from 其它入库主 where 单号=?"), {number});
    QCOMPARE(head.size(), 1);
    QCOMPARE(head.first().value(0).toString(), QStringLiteral("其它"));
    QCOMPARE(head.first().value(1).toString(), QStringLiteral("期初"));
    QCOMPARE(Decimal::fromVariant(head.first().value(2)), Decimal::fromText(u"201.3"));
    // A freshly saved bill is stored unaudited, as flag 0.
    QCOMPARE(head.first().value(3).toInt(), 0);

    const Rows stored = s.db().query(
        QStringLiteral(
            "select 编码,大单位,件数量,数量,入库仓库,金额 from 其它入库子 where 单号=? order by 编码"),
        {number});
    QCOMPARE(stored.size(), 3);
    // Per-line expectations in code order. The base quantity column shows the unit sizes: 2 件
    // gives 240 base units (120 each), 5 盒 gives 50 (10 each) and 7 个 gives 7.
    struct Expected
    {
        const char16_t* code;
        const char16_t* unit;
        const char16_t* quantity;
        const char16_t* base;
        const char16_t* amount;
    };
    // Amounts are compared as Decimal so "6.3" and a stored 6.30 count as equal.
    const Expected expected[] = {{u"A01", u"件", u"2", u"240", u"120"},
                                 {u"A02", u"盒", u"5", u"50", u"75"},
                                 {u"A03", u"个", u"7", u"7", u"6.3"}};
    for (int i = 0; i < 3; ++i) {
        const Row& r = stored.at(i);
        QCOMPARE(r.value(0).toString(), QString::fromUtf16(expected[i].code));
        QCOMPARE(r.value(1).toString(), QString::fromUtf16(expected[i].unit));
        QCOMPARE(Decimal::fromVariant(r.value(2)), Decimal::fromText(expected[i].quantity));
        QCOMPARE(Decimal::fromVariant(r.value(3)), Decimal::fromText(expected[i].base));
        QCOMPARE(r.value(4).toString(), warehouse);
        QCOMPARE(Decimal::fromVariant(r.value(5)), Decimal::fromText(expected[i].amount));
    }

    // The next bill starts with an empty summary, its list again from the first entry.
    press(Qt::Key_F2);
    QCOMPARE(focused(), w.summaryBox());
    // The new bill clears the summary selection, so Down lands on the list's first entry, the same
    // 其它 stored above.
    QVERIFY(w.summaryBox()->currentText().isEmpty());
    press(Qt::Key_Down);
    QCOMPARE(w.summaryBox()->currentText(), QStringLiteral("其它"));
}

void TestOtherBillWindows::retailPriceSwitch_data()
{
    QTest::addColumn<bool>("retail");
    QTest::addColumn<QString>("price");
    // Rows: checked uses 1 as A01's price, unchecked uses 0.8.
    QTest::newRow("使用售价") << true << QStringLiteral("1");
    QTest::newRow("批价") << false << QStringLiteral("0.8");
}

void TestOtherBillWindows::retailPriceSwitch()
{
    QFETCH(bool, retail);
    QFETCH(QString, price);
    TestSession s;
    fill(s);
    Tfrm_other_out_sell w(s.session());
    // The box starts checked; it is changed before newBill so the choice is in force when FillLine
    // looks up the price.
    QVERIFY(w.retailPriceBox()->isChecked());
    w.retailPriceBox()->setChecked(retail);
    w.newBill();
    BillLineModel& m = w.engine().lines();
    m.setCell(0, m.config().layout.columnOf(LineRole::Code), QStringLiteral("A01"));
    QVERIFY(m.FillLine(0, QStringLiteral("A01")));
    QCOMPARE(Decimal::fromText(m.cell(0, LineRole::Price)), Decimal::fromText(price));
}

void TestOtherBillWindows::escapeGivesUpTheBillThenCloses()
{
    TestSession s;
    fill(s);
    Tfrm_other_out_sell w(s.session());
    showActive(&w);
    // On the issue window F2 leaves focus on the issue-type box, so Esc here is handled by the
    // window, not by a cell.
    press(Qt::Key_F2);
    QCOMPARE(w.engine().state(), BillState::Editing);
    QCOMPARE(focused(), w.issueTypeBox());
    // With no lines typed, the first Esc drops the bill without asking and the window stays open.
    // Only a second Esc in the empty state closes it.
    press(Qt::Key_Escape);
    QCOMPARE(w.engine().state(), BillState::Empty);
    QVERIFY(w.isVisible());
    QVERIFY(s.prompter().shown.isEmpty());
    press(Qt::Key_Escape);
    QVERIFY(!w.isVisible());
}

// Esc in a cell takes back what was typed there; Esc in the window with typed lines asks
// before they go, and No keeps them.
void TestOtherBillWindows::escapeAsksBeforeTypedLinesGo()
{
    TestSession s;
    fill(s);
    Tfrm_other_out_sell w(s.session());
    showActive(&w);
    press(Qt::Key_F2);
    BillLineModel& m = w.engine().lines();
    m.setCell(0, m.config().layout.columnOf(LineRole::Code), QStringLiteral("A01"));
    QVERIFY(m.FillLine(0, QStringLiteral("A01")));
    // Answers are consumed by the prompter's questions in order; false here stands for No.
    s.prompter().answers = {false};
    press(Qt::Key_Escape);
    QCOMPARE(s.prompter().texts(), QStringList{discardEditsText()});
    QCOMPARE(w.engine().state(), BillState::Editing);
    // No keeps the bill in editing and leaves the typed code in place.
    QCOMPARE(m.cell(0, LineRole::Code), QStringLiteral("A01"));
    s.prompter().clear();
    s.prompter().answers = {true};
    press(Qt::Key_Escape);
    QCOMPARE(s.prompter().texts(), QStringList{discardEditsText()});
    // Yes drops the bill but keeps the window open, unlike Esc in the empty state.
    QCOMPARE(w.engine().state(), BillState::Empty);
    QVERIFY(w.isVisible());
}

// The close question names the bill kind, so each window has its own wording.
void TestOtherBillWindows::closingWhileEditingAsks_data()
{
    QTest::addColumn<WindowMaker>("make");
    QTest::addColumn<QString>("question");
    QTest::newRow("其它入库") << receiptWindow() << QStringLiteral("您现正在录入其它入库单,要退出吗？");
    QTest::newRow("其它出库") << issueWindow() << QStringLiteral("您现正在录入其它出库单,要退出吗？");
}

void TestOtherBillWindows::closingWhileEditingAsks()
{
    QFETCH(WindowMaker, make);
    QFETCH(QString, question);
    TestSession s;
    fill(s);
    const std::unique_ptr<BillWindow> w(make(s.session()));
    showActive(w.get());

    // An empty window closes without a question.
    w->close();
    QVERIFY(!w->isVisible());
    QVERIFY(s.prompter().shown.isEmpty());

    showActive(w.get());
    w->action(BillButton::New)->trigger();
    // "退出管理" is off while a bill is entered; the window's close box asks.
    s.prompter().answers = {false};
    w->close();
    // Answering No cancels the close, so the window stays visible and the bill stays in editing.
    QVERIFY(w->isVisible());
    QCOMPARE(s.prompter().shown.size(), 1);
    QCOMPARE(s.prompter().shown.first().text, question);
    // Besides the text, the title and the question flag are checked, so the prompt is a yes/no
    // question with the product title.
    QCOMPARE(s.prompter().shown.first().title, QStringLiteral("进销存软件"));
    QVERIFY(s.prompter().shown.first().question);
    QCOMPARE(w->engine().state(), BillState::Editing);

    // Yes closes.
    s.prompter().clear();
    s.prompter().answers = {true};
    w->close();
    QVERIFY(!w->isVisible());
    QCOMPARE(s.prompter().texts(), QStringList{question});
}

void TestOtherBillWindows::queryWindowFiltersAndOpens()
{
    TestSession s;
    fill(s);
    Tfrm_other_out_sell w(s.session());
    // Hours 9 and 10 give the two bills different times; the check below confirms they got
    // different numbers.
    const QString first = storeBill(w, QStringLiteral("A01"), QStringLiteral("1"), 9);
    QVERIFY(!first.isEmpty());
    const QString second = storeBill(w, QStringLiteral("A02"), QStringLiteral("2"), 10);
    QVERIFY(!second.isEmpty());
    QVERIFY(first != second);
    s.prompter().answers = {true};
    // This audits the second bill, the one the engine still holds after the last storeBill.
    QVERIFY(w.engine().AuditBill());

    // Passing the engine and parent makes the dialog act on this window's bill rather than opening
    // a window of its own.
    Tfrm_khth_loc q(s.session(), &w.engine(), &w);
    QCOMPARE(q.windowTitle(), QStringLiteral("其它出库单据查询"));
    QVERIFY(q.partnerCodeFilter() && q.partnerNameFilter());
    QCOMPARE(q.fromDate()->date(), QDate::currentDate().addDays(-30));
    QCOMPARE(q.toDate()->date(), QDate::currentDate());
    // The dialog runs its query while being built, over the last 30 days up to today, so both of
    // today's bills show.
    QCOMPARE(q.headerGrid()->rowCount(), 2); // run on opening

    // The bill number filter.
    q.numberFilter()->setText(first);
    q.button(QStringLiteral("执行查询"))->click();
    QCOMPARE(q.headerGrid()->rowCount(), 1);
    QCOMPARE(q.headerGrid()->rowValue(0, QStringLiteral("单号")).toString(), first);
    // The line grid follows the current header row, here the only one left.
    QVERIFY(q.lineGrid()->rowCount() == 1);
    QCOMPARE(q.lineGrid()->rowValue(0, QStringLiteral("编码")).toString(), QStringLiteral("A01"));

    // A date range that ends before today finds nothing.
    q.numberFilter()->clear();
    // Moving the end date to yesterday excludes both of today's bills, and the line grid empties
    // along with the headers.
    q.toDate()->setDate(QDate::currentDate().addDays(-1));
    q.runQuery();
    QCOMPARE(q.headerGrid()->rowCount(), 0);
    QCOMPARE(q.lineGrid()->rowCount(), 0);
    q.toDate()->setDate(QDate::currentDate());
    q.runQuery();
    QCOMPARE(q.headerGrid()->rowCount(), 2);

    // The third button follows the row; changing is offered for unaudited bills only.
    const int audited = rowOf(q.headerGrid(), second);
    const int open = rowOf(q.headerGrid(), first);
    QVERIFY(audited >= 0 && open >= 0);
    q.headerGrid()->setCurrentRow(audited);
    // The third button's caption and the enabled state of 修改 are read from the current row's audit
    // flag, and they change as the selection moves.
    QVERIFY(q.isAuditedRow(audited));
    QCOMPARE(q.auditButton()->text(), QStringLiteral("反审核"));
    QVERIFY(!q.button(QStringLiteral("修改"))->isEnabled());
    QCOMPARE(q.lineGrid()->rowValue(0, QStringLiteral("编码")).toString(), QStringLiteral("A02"));
    q.headerGrid()->setCurrentRow(open);
    QCOMPARE(q.auditButton()->text(), QStringLiteral("审核"));
    QVERIFY(q.button(QStringLiteral("修改"))->isEnabled());

    // "反审核" opens the audited bill for un-auditing in the bill window and closes the query.
    q.headerGrid()->setCurrentRow(audited);
    // The dialog is shown before the click, and the result check below then confirms it was closed
    // with Accepted.
    q.show();
    q.auditButton()->click();
    QCOMPARE(q.result(), int(QDialog::Accepted));
    // 反审核 loads the audited bill into the window in unaudit mode, so the window offers Unaudit
    // instead of Audit.
    QCOMPARE(w.engine().state(), BillState::UnauditMode);
    QCOMPARE(w.numberField()->text(), second);
    QCOMPARE(enabledButtons(w), unauditButtons);
    QVERIFY(w.action(BillButton::Unaudit)->isVisible());
    QVERIFY(!w.action(BillButton::Audit)->isVisible());

    // "修改" opens an unaudited bill.
    Tfrm_khth_loc q2(s.session(), &w.engine(), &w);
    q2.headerGrid()->setCurrentRow(rowOf(q2.headerGrid(), first));
    q2.button(QStringLiteral("修改"))->click();
    QCOMPARE(q2.result(), int(QDialog::Accepted));
    QCOMPARE(w.numberField()->text(), first);
    QCOMPARE(w.footerField(QStringLiteral("审核"))->text(), QStringLiteral("未审核"));
    // 修改 loads the unaudited bill for browsing; it does not enter editing.
    QCOMPARE(enabledButtons(w), browsingButtons);
}

void TestOtherBillWindows::queryWindowRefusals()
{
    TestSession s;
    fill(s);
    Tfrm_other_input w(s.session());
    {
        // The receipt query dialog has no partner filters, unlike the issue one. With nothing
        // stored its grid is empty.
        Tfrm_other_input_loca empty(s.session(), &w.engine(), &w);
        QVERIFY(!empty.partnerCodeFilter() && !empty.partnerNameFilter());
        QCOMPARE(empty.headerGrid()->rowCount(), 0);
        empty.modifySelected();
        empty.auditSelected();
        // Each refused action gives the same notice, once per call.
        QCOMPARE(s.prompter().texts(), (QStringList{QStringLiteral("当前无单据可修改或审核"),
                                                    QStringLiteral("当前无单据可修改或审核")}));
    }
    const QString number = storeBill(w, QStringLiteral("A01"), QStringLiteral("4"), 9);
    s.prompter().answers = {true};
    QVERIFY(w.engine().AuditBill());
    s.prompter().clear();

    // With a single row, modifySelected acts on that row without a row being selected here.
    Tfrm_other_input_loca q(s.session(), &w.engine(), &w);
    QCOMPARE(q.headerGrid()->rowCount(), 1);
    q.modifySelected();
    QCOMPARE(s.prompter().texts(), QStringList{QStringLiteral("审核单据，不能修改！")});
    // Refusing leaves the dialog open as Rejected, and the bill window stays empty.
    QCOMPARE(q.result(), int(QDialog::Rejected));
    QCOMPARE(w.engine().state(), BillState::Empty);
}

void TestOtherBillWindows::unauditClosesTheWindow()
{
    TestSession s;
    fill(s);
    Tfrm_other_input w(s.session());
    const QString number = storeBill(w, QStringLiteral("A01"), QStringLiteral("2"), 9);
    s.prompter().answers = {true};
    QVERIFY(w.engine().AuditBill());
    showActive(&w);

    Tfrm_other_input_loca q(s.session(), &w.engine(), &w);
    q.headerGrid()->setCurrentRow(rowOf(q.headerGrid(), number));
    // Auditing from the dialog on an audited row puts the window into unaudit mode, like the 反审核
    // button above.
    q.auditSelected();
    QCOMPARE(w.engine().state(), BillState::UnauditMode);

    // A No keeps the bill audited and the window open.
    s.prompter().clear();
    s.prompter().answers = {false};
    // Answering No to the unaudit question keeps both the mode and the open window.
    w.action(BillButton::Unaudit)->trigger();
    QVERIFY(w.isVisible());
    QCOMPARE(w.engine().state(), BillState::UnauditMode);

    s.prompter().clear();
    s.prompter().answers = {true};
    w.action(BillButton::Unaudit)->trigger();
    QVERIFY(s.prompter().texts().contains(QStringLiteral("反审核成功!")));
    // A successful unaudit hides the window without the usual close question.
    QVERIFY(!s.prompter().texts().contains(otherReceiptKind().texts.closeQuestion));
    QVERIFY(!w.isVisible());
    const Rows head = s.db().query(QStringLiteral("select 审核标志 from 其它入库主 where 单号=?"), {number});
    // The header row's flag is back to 0 in the database, not only on screen.
    QCOMPARE(head.first().value(0).toInt(), 0);
}

void TestOtherBillWindows::queryWindowOnItsOwnOpensTheBillWindow()
{
    TestSession s;
    fill(s);
    QString number;
    {
        Tfrm_other_out_sell w(s.session());
        number = storeBill(w, QStringLiteral("A03"), QStringLiteral("5"), 9);
    }
    Tfrm_khth_loc q(s.session());
    showActive(&q);
    q.headerGrid()->setCurrentRow(rowOf(q.headerGrid(), number));
    QString opened;
    QString shownNumber;
    // modifySelected opens the bill window modally and blocks. This zero-delay timer fires inside
    // that modal loop, records the window's class and number, and closes it so the call returns.
    // If no modal bill window exists, the strings stay empty and the checks fail.
    QTimer::singleShot(0, [&] {
        auto* bill = qobject_cast<BillWindow*>(QApplication::activeModalWidget());
        if (!bill)
            return;
        opened = QString::fromLatin1(bill->metaObject()->className());
        shownNumber = bill->numberField()->text();
        bill->close();
    });
    q.modifySelected();
    QCOMPARE(opened, QStringLiteral("mzt::Tfrm_other_out_sell"));
    QCOMPARE(shownNumber, number);
    // The query dialog still ends Accepted after opening its own bill window.
    QCOMPARE(q.result(), int(QDialog::Accepted));
}

void TestOtherBillWindows::auditedRowsStandOut()
{
    TestSession s;
    fill(s);
    Tfrm_other_input w(s.session());
    const QString first = storeBill(w, QStringLiteral("A01"), QStringLiteral("1"), 9);
    const QString second = storeBill(w, QStringLiteral("A02"), QStringLiteral("1"), 10);
    s.prompter().answers = {true};
    QVERIFY(w.engine().AuditBill());

    // No parent is given here; the dialog only needs the engine to read and act on bills.
    Tfrm_other_input_loca q(s.session(), &w.engine());
    showActive(&q);
    DataGrid* grid = q.headerGrid();
    const int audited = rowOf(grid, second);
    const int open = rowOf(grid, first);
    QVERIFY(audited >= 0 && open >= 0);
    grid->setCurrentRow(open);
    QCOMPARE(q.auditButton()->text(), QStringLiteral("审核"));
    const int column = grid->columnIndex(QStringLiteral("单号"));
    QCOMPARE(grid->cellText(audited, column), second);
    QCOMPARE(grid->cellText(audited, grid->columnIndex(QStringLiteral("审核标志"))),
             QStringLiteral("已审核"));

    // The grid is painted into an image once, and pixel colours are then read from that image.
    const QImage picture = grid->view()->viewport()->grab().toImage();
    const auto groundAt = [&](int row) {
        const QRect r = grid->view()->visualRect(grid->model()->index(row, column));
        // Samples 2 pixels inside the right edge of the 单号 cell, at its vertical centre.
        return picture.pixelColor(r.right() - 2, r.center().y());
    };
    // The audited row's cell is painted pure yellow, and the open row's is not.
    QCOMPARE(groundAt(audited), QColor(255, 255, 0));
    QVERIFY(groundAt(open) != QColor(255, 255, 0));
}

void TestOtherBillWindows::designMenuAdvisesBackup()
{
    TestSession s;
    fill(s);
    Tfrm_other_input w(s.session());
    QString opened;
    // Records the class name of the next modal window and closes it, so designReport returns.
    closeNextModal(&opened);
    w.designReport();
    QCOMPARE(opened, QStringLiteral("mzt::ReportDesigner"));
    // The backup advice is shown before the designer opens, as the only prompter text.
    QCOMPARE(s.prompter().texts(), QStringList{DesignReportAdviceText()});
    QCOMPARE(
        DesignReportAdviceText(),
        QStringLiteral(
            "建议您在设计报表前先备份一份报表文件!\r备份方法:将本软件安装目录-zcfrf文件夹下面扩展名为[.frf]"
            "文件 复制一份起来即可!"));
    // The design button carries a drop-down menu with a single entry, the report-design action.
    QCOMPARE(w.designButton()->text(), QStringLiteral("▲"));
    QCOMPARE(w.designButton()->menu()->actions().size(), 1);
    QCOMPARE(w.designButton()->menu()->actions().first()->text(), QStringLiteral("设计打印报表"));
}

// The moc include is needed because the Q_OBJECT test class is defined in this .cpp file.
MZT_TEST_MAIN(TestOtherBillWindows)
#include "tstui_otherbills.moc"
