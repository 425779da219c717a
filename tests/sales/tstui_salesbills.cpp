/*
 * Drives the sales and sales-return bill windows through keys and widget calls against a fresh
 * test database, then checks the window fields and the stored header, line, stock, price-history
 * and receivable rows. Every test first calls fill, which sets up one warehouse holding A01–A03,
 * customers with different price classes and accounts, one salesperson, two accounts, and the
 * default warehouse for both bill kinds. typeLine enters a bill line by keyboard, storeBill enters
 * one straight through the line model, and stockOf reads a warehouse quantity. Data-driven tests
 * pass window and query-window factories as std::function columns, so one test body covers both
 * the sale and the return window.
 */
#include "billtestkit.h"
#include "modal.h"
#include "keyboard.h"
#include "testdb.h"

#include "billlineeditor.h"
#include "check_khzl_frm.h"
#include "datagrid.h"
#include "decimal.h"
#include "locate_sell_frm.h"
#include "salesbills.h"
#include "sell_frm.h"
#include "xsthgl_modi_frm.h"
#include "xsthgl_modi_loc_frm.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

using namespace mzt;
using namespace mzt::test;

namespace {

// The warehouse name is also the name of its stock table, which fill and stockOf reach through
// quoteIdentifier.
const QString warehouse = QStringLiteral("一号仓");

void fill(TestSession& s)
{
    addWarehouse(s.db(), warehouse);
    addPackedNamedGoods(s.db());
    // Only A01–A03 get 1000 in stock. Stock is counted in 个, so a line of 2 件 takes 240 of it.
    s.db().exec(QStringLiteral("update ") + quoteIdentifier(warehouse) +
                QStringLiteral(" set 数量=1000 where 编码 in ('A01','A02','A03')"));
    // K001 has an empty settlement account and the class 批价, while K002 settles through 农行 with
    // 售价. The tests read these back to see which account and class the window fills in.
    s.db().exec(
        QStringLiteral("insert into 客户(编码,公司名,性质,结账方式) values('K001','甲商店','批价','')"));
    s.db().exec(
        QStringLiteral("insert into 客户(编码,公司名,性质,结账方式) values('K002','乙超市','售价','农行')"));
    s.db().exec(QStringLiteral("insert into 业务员(业务员姓名) values('张三')"));
    s.db().exec(QStringLiteral("insert into 银行账户(科目名称) values('现金')"));
    s.db().exec(QStringLiteral("insert into 银行账户(科目名称) values('农行')"));
    // Both bill kinds default to this warehouse, so fillDefaultWarehouse and keyed lines draw on
    // the stock table set above.
    s.settings().setDefaultWarehouse(QStringLiteral("销售出货"), warehouse);
    s.settings().setDefaultWarehouse(QStringLiteral("销售退货"), warehouse);
}

// One line by keyboard from the code column: code, Enter, unit digit, quantity, then Enter
// through the remaining columns to the next line.
void typeLine(BillLineEditor* lines, const QString& code, const QString& unitKey, const QString& quantity)
{
    const int row = lines->currentRow();
    // The caller must leave the cursor in column 1, the code column. Enter moves from the code to
    // the unit, and the unit digit moves on to the quantity by itself.
    QCOMPARE(lines->currentColumn(), 1);
    typeText(code);
    press(Qt::Key_Return);
    QCOMPARE(lines->currentColumn(), 2);
    typeText(unitKey);
    QCOMPARE(lines->currentColumn(), 3);
    typeText(quantity);
    // At most eight Enters are pressed, stopping once the row changes. A line that never advances
    // therefore fails on the row check below instead of looping forever.
    for (int i = 0; i < 8 && lines->currentRow() == row; ++i)
        press(Qt::Key_Return);
    QCOMPARE(lines->currentRow(), row + 1);
    QCOMPARE(lines->currentColumn(), 1);
}

Decimal stockOf(TestSession& s, const QString& code)
{
    // When no row is found, an empty QVariant is handed to Decimal::fromVariant.
    return Decimal::fromVariant(s.db()
                                    .scalar(QStringLiteral("select 数量 from ") + quoteIdentifier(warehouse) +
                                                QStringLiteral(" where 编码=?"),
                                            {code})
                                    .value_or(QVariant()));
}

// A one-line bill for a customer found by name, saved through the window.
QString storeBill(CustomerBillWindow& w, const QString& customer, const QString& code)
{
    // Works through the window's methods instead of keys, so the window need not be shown. Callers
    // pass partial names such as 甲商 and 乙超, which findCustomerByName resolves.
    w.newBill();
    w.nameBox()->setText(customer);
    w.findCustomerByName();
    BillLineModel& m = w.engine().lines();
    // Setting the code cell does not fill the line by itself. FillLine loads it; then the
    // quantity, the default warehouse and LeaveQuantityCell complete it.
    m.setCell(0, m.config().layout.columnOf(LineRole::Code), code);
    m.FillLine(0, code);
    m.setCell(0, m.config().layout.columnOf(LineRole::Quantity), QStringLiteral("3"));
    m.fillDefaultWarehouse(0);
    m.LeaveQuantityCell(0);
    w.saveBill();
    // An empty result means the save did not reach the browsing state.
    return w.engine().state() == BillState::Browsing ? w.engine().number() : QString();
}


using WindowMaker = std::function<CustomerBillWindow*(Session&)>;
using QueryMaker = std::function<BillQueryWindow*(Session&, CustomerBillWindow&)>;

} // namespace

// Lets QTest data columns and QFETCH carry these std::function factories.
Q_DECLARE_METATYPE(WindowMaker)
Q_DECLARE_METATYPE(QueryMaker)

class TestSalesBillWindows final : public QObject
{
    Q_OBJECT

private slots:
    void salesBillByKeyboard();
    void unknownCustomer_data();
    void unknownCustomer();
    void zeroStockSwitch();
    void returnLowersTheArrears();
    void historyPriceSwitch_data();
    void historyPriceSwitch();
    void queryFindsByCustomerAndOpens_data();
    void queryFindsByCustomerAndOpens();
    void customerBrowserAndModify_data();
    void customerBrowserAndModify();
    void customerListWhileTyping_data();
    void customerListWhileTyping();
    void opensEmptyAndKeepsTheSavedBill();
};

void TestSalesBillWindows::salesBillByKeyboard()
{
    TestSession s;
    fill(s);
    Tfrm_sell w(s.session());
    showActive(&w);
    // One salesperson and two accounts, as fill inserts them.
    QCOMPARE(w.salespersonBox()->count(), 1);
    QCOMPARE(w.accountBox()->count(), 2);
    QTest::keyClick(&w, Qt::Key_F2);
    QCOMPARE(w.engine().state(), BillState::Editing);
    // The number is drawn when F2 opens the bill; the save below must keep it.
    const QString number = w.numberField()->text();

    // The customer by code: Tab from the name to the code, Enter takes it.
    QCOMPARE(focused(), w.nameBox());
    press(Qt::Key_Tab);
    QCOMPARE(focused(), w.codeBox());
    typeText(QStringLiteral("K001"));
    press(Qt::Key_Return);
    QCOMPARE(w.nameBox()->text(), QStringLiteral("甲商店"));
    QCOMPARE(w.priceClassBox()->text(), QStringLiteral("批价"));
    QCOMPARE(w.accountBox()->currentText(), QStringLiteral("现金")); // the customer has none
    QCOMPARE(Decimal::fromText(w.arrearsBox()->text()), Decimal());

    BillLineEditor* lines = w.lineEditor();
    QCOMPARE(lines->currentRow(), 0);
    // Unit keys 1, 2 and 3 pick 件, 盒 and 个 here, as the inline notes and the stored unit 盒 for A02
    // bear out.
    typeLine(lines, QStringLiteral("A01"), QStringLiteral("1"), QStringLiteral("2")); // 2 件
    typeLine(lines, QStringLiteral("A02"), QStringLiteral("2"), QStringLiteral("5")); // 5 盒
    typeLine(lines, QStringLiteral("A03"), QStringLiteral("3"), QStringLiteral("7")); // 7 个
    // The customer's class prices (批价): 2 × 96 + 5 × 20 + 7 × 1.2
    QCOMPARE(Decimal::fromText(w.footerField(QStringLiteral("总额"))->text()), Decimal::fromText(u"300.4"));

    press(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w.engine().state(), BillState::Browsing);
    QCOMPARE(w.numberField()->text(), number);

    const Rows head = s.db().query(
        QStringLiteral("select 客户编码,客户名称,帐户,金额合计,审核标志,结算标志 from 销售主 where 单号=?"),
        {number});
    QCOMPARE(head.size(), 1);
    QCOMPARE(head.first().value(0).toString().trimmed(), QStringLiteral("K001"));
    QCOMPARE(head.first().value(1).toString().trimmed(), QStringLiteral("甲商店"));
    QCOMPARE(head.first().value(2).toString().trimmed(), QStringLiteral("现金"));
    QCOMPARE(Decimal::fromVariant(head.first().value(3)), Decimal::fromText(u"300.4"));
    // Saved but not audited: the flag is 0 and the settlement field reads 未付清.
    QCOMPARE(head.first().value(4).toInt(), 0);
    QCOMPARE(head.first().value(5).toString().trimmed(), QStringLiteral("未付清"));
    const Rows stored = s.db().query(
        QStringLiteral("select 编码,大单位,数量,金额,客户编码 from 销售子 where 单号=? order by 编码"),
        {number});
    QCOMPARE(stored.size(), 3);
    // A01's 2 件 are stored as 240, so the line keeps its quantity in 个 while the amount is 2 × 96
    // = 192.
    QCOMPARE(Decimal::fromVariant(stored.at(0).value(2)), Decimal(240));
    QCOMPARE(Decimal::fromVariant(stored.at(0).value(3)), Decimal(192));
    QCOMPARE(stored.at(1).value(1).toString(), QStringLiteral("盒"));
    QCOMPARE(Decimal::fromVariant(stored.at(2).value(3)), Decimal::fromText(u"8.4"));
    QCOMPARE(stored.at(2).value(4).toString().trimmed(), QStringLiteral("K001"));
    // The price history keeps the price per 个.
    QCOMPARE(
        Decimal::fromVariant(s.db()
                                 .scalar(QStringLiteral("select 最近售价 from 客户售价 where 客户编码='K001' "
                                                        "and 商品编码='A01'"))
                                 .value_or(QVariant())),
        Decimal::fromText(u"0.8"));
    // Saving alone leaves the stock untouched.
    QCOMPARE(stockOf(s, QStringLiteral("A01")), Decimal(1000));

    // Audit by its key: the stock goes out and the receivable is made.
    press(Qt::Key_F9);
    QCOMPARE(s.prompter().last(), QStringLiteral("应收款已生成!审核成功."));
    QCOMPARE(s.db().scalar(QStringLiteral("select 审核标志 from 销售主 where 单号=?"), {number})->toInt(), 1);
    // After the audit the stock is 1000 − 240.
    QCOMPARE(stockOf(s, QStringLiteral("A01")), Decimal(760));
    const Rows due = s.db().query(
        QStringLiteral("select 客户名称,应收款,欠款,付清状态 from 销售应收款表 where 处理单据=?"), {number});
    QCOMPARE(due.size(), 1);
    QCOMPARE(due.first().value(0).toString().trimmed(), QStringLiteral("甲商店"));
    QCOMPARE(Decimal::fromVariant(due.first().value(1)), Decimal::fromText(u"300.4"));
    // Nothing has been paid yet, so the debt equals the receivable.
    QCOMPARE(Decimal::fromVariant(due.first().value(2)), Decimal::fromText(u"300.4"));

    // The next bill for the same customer shows what is owed.
    press(Qt::Key_F2);
    QCOMPARE(focused(), w.nameBox());
    typeText(QStringLiteral("甲商"));
    press(Qt::Key_Return);
    QCOMPARE(w.codeBox()->text(), QStringLiteral("K001"));
    // The receivable just made shows up as this customer's arrears on the new bill.
    QCOMPARE(Decimal::fromText(w.arrearsBox()->text()), Decimal::fromText(u"300.4"));
    QCOMPARE(lines->currentRow(), 0);
}

// The window opens with no bill, its unaudited bills a page key away; a saved bill stays on
// screen though another bill sorts after it; the key guide and the ▲ entries of the sales bill.
void TestSalesBillWindows::opensEmptyAndKeepsTheSavedBill()
{
    TestSession s;
    fill(s);
    QString later;
    {
        // The bill is saved in its own scope, so that window is gone before the window under test
        // opens.
        Tfrm_sell first(s.session());
        later = storeBill(first, QStringLiteral("乙超市"), QStringLiteral("A01"));
    }
    QVERIFY(!later.isEmpty());
    // The far-future date makes this bill sort after any bill saved today.
    s.db().exec(QStringLiteral("update 销售主 set 日期='2099-01-01' where 单号=?"), {later});

    Tfrm_sell w(s.session());
    showActive(&w);
    QCOMPARE(w.engine().state(), BillState::Empty);
    QCOMPARE(w.numberField()->text(), QString());
    auto* help = w.findChild<QAction*>(QStringLiteral("keysHelp"));
    QVERIFY(help);
    QVERIFY(!help->isVisible());
    // Ctrl+PageUp brings up the unaudited bill, here the one dated 2099.
    press(Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(w.numberField()->text(), later);

    press(Qt::Key_F2);
    // The key-guide action shows only while editing, as the checks before and after bear out.
    QVERIFY(help->isVisible());
    press(Qt::Key_F1);
    QCOMPARE(s.prompter().shown.last().title, QStringLiteral("功能操作键说明"));
    QVERIFY(s.prompter().last().startsWith(QStringLiteral("新增单据：点击［新增］按钮开始输入销售单.\n")));
    // Leaves editing before storeBill starts a new bill.
    w.cancelEdit();

    const QString saved = storeBill(w, QStringLiteral("甲商店"), QStringLiteral("A02"));
    QVERIFY(!saved.isEmpty());
    // The new bill stays on screen even though the 2099 bill sorts after it.
    QCOMPARE(w.numberField()->text(), saved);
    QCOMPARE(w.nameBox()->text(), QStringLiteral("甲商店"));
    QVERIFY(!help->isVisible());

    QStringList entries;
    // The design menu must hold exactly these two entries, in this order.
    for (const QAction* a : w.designButton()->menu()->actions())
        entries << a->text();
    QCOMPARE(entries, (QStringList{QStringLiteral("设计销售报表"), QStringLiteral("设计报表标题")}));
}

void TestSalesBillWindows::unknownCustomer_data()
{
    QTest::addColumn<bool>("byCode");
    QTest::newRow("name") << false;
    QTest::newRow("code") << true;
}

void TestSalesBillWindows::unknownCustomer()
{
    QFETCH(bool, byCode);
    TestSession s;
    fill(s);
    Tfrm_sell w(s.session());
    showActive(&w);
    QTest::keyClick(&w, Qt::Key_F2);
    // A customer taken first, then a search that finds none empties the fields again.
    typeText(QStringLiteral("乙超"));
    press(Qt::Key_Return);
    // The partial name 乙超 finds K002. Its account 农行 and class 售价 get filled, so the clearing
    // below has something to undo.
    QCOMPARE(w.codeBox()->text(), QStringLiteral("K002"));
    QCOMPARE(w.accountBox()->currentText(), QStringLiteral("农行"));
    QCOMPARE(w.priceClassBox()->text(), QStringLiteral("售价"));
    QLineEdit* field = byCode ? w.codeBox() : w.nameBox();
    field->setFocus();
    // Selecting all makes the typed text replace the current value.
    field->selectAll();
    typeText(byCode ? QStringLiteral("K9") : QStringLiteral("丙"));
    press(Qt::Key_Return);
    QCOMPARE(s.prompter().last(), QStringLiteral("没有此客户资料!"));
    QVERIFY(w.nameBox()->text().isEmpty());
    QVERIFY(w.codeBox()->text().isEmpty());
    QVERIFY(w.priceClassBox()->text().isEmpty());
    // In both rows the arrears reset to 0.00 and focus returns to the name box.
    QCOMPARE(w.arrearsBox()->text(), QStringLiteral("0.00"));
    QCOMPARE(focused(), w.nameBox());
}

void TestSalesBillWindows::zeroStockSwitch()
{
    TestSession s;
    fill(s);
    Tfrm_sell w(s.session());
    showActive(&w);
    // The box starts checked while the model's stockCheck is off. The toggles below show that the
    // two move in opposite directions.
    QVERIFY(w.zeroStockBox()->isChecked());
    QVERIFY(!w.engine().lines().config().stockCheck);
    QTest::keyClick(&w, Qt::Key_F2);
    typeText(QStringLiteral("甲商"));
    press(Qt::Key_Return);
    // 2000 of the first unit are more than the 1000 个 in store.
    BillLineModel& m = w.engine().lines();
    m.setCell(0, m.config().layout.columnOf(LineRole::Code), QStringLiteral("A01"));
    m.FillLine(0, QStringLiteral("A01"));
    m.setCell(0, m.config().layout.columnOf(LineRole::Quantity), QStringLiteral("2000"));
    m.fillDefaultWarehouse(0);
    m.LeaveQuantityCell(0);
    // Switched off before the save: the save checks every line and refuses.
    w.zeroStockBox()->setChecked(false);
    QVERIFY(w.engine().lines().config().stockCheck);
    w.saveBill();
    // The refused save keeps the window in editing and writes nothing to 销售主.
    QCOMPARE(w.engine().state(), BillState::Editing);
    QCOMPARE(s.db().scalar(QStringLiteral("select count(*) from 销售主"))->toInt(), 0);
    // Allowed again, the same bill is saved.
    w.zeroStockBox()->setChecked(true);
    // No line is entered again; the bill already in the model is saved.
    w.saveBill();
    QCOMPARE(w.engine().state(), BillState::Browsing);
    QCOMPARE(s.db().scalar(QStringLiteral("select count(*) from 销售主"))->toInt(), 1);
}

void TestSalesBillWindows::returnLowersTheArrears()
{
    TestSession s;
    fill(s);
    // A 500 receivable for 甲商店 from another bill, so the return has arrears to lower.
    s.db().exec(QStringLiteral(
        "insert into 销售应收款表(订单号,处理单据,客户名称,应收款编码,应收款,去零头,已收款,欠款,付清状态) "
        "values('','X1','甲商店','YS1',500,0,0,500,'未付清')"));
    Tfrm_xsthgl_modi w(s.session());
    showActive(&w);
    // The return window has no zero-stock, arrears or order box, and these getters return null for
    // it.
    QVERIFY(!w.zeroStockBox());
    QVERIFY(!w.arrearsBox());
    QVERIFY(!w.orderBox());
    bool headed = false;
    // The heading is found by scanning every label of the window.
    for (const QLabel* l : w.findChildren<QLabel*>())
        headed = headed || l->text() == QStringLiteral("客户销售退货");
    QVERIFY(headed);

    QTest::keyClick(&w, Qt::Key_F2);
    QCOMPARE(focused(), w.nameBox());
    press(Qt::Key_Tab);
    typeText(QStringLiteral("K001"));
    press(Qt::Key_Return);
    QCOMPARE(w.nameBox()->text(), QStringLiteral("甲商店"));
    typeLine(w.lineEditor(), QStringLiteral("A01"), QStringLiteral("1"), QStringLiteral("1")); // 1 件 at 96
    press(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w.engine().state(), BillState::Browsing);
    const QString number = w.numberField()->text();
    press(Qt::Key_F9);
    QCOMPARE(s.db().scalar(QStringLiteral("select 审核标志 from 销售退货主 where 单号=?"), {number})->toInt(),
             1);
    // A return of 1 件 adds 120 个: 1000 + 120.
    QCOMPARE(stockOf(s, QStringLiteral("A01")), Decimal(1120));
    // The audited return of 96 takes the customer's arrears from 500 down to 404.
    QCOMPARE(CustomerArrears(s.db(), QStringLiteral("甲商店")), Decimal(404));
}

void TestSalesBillWindows::historyPriceSwitch_data()
{
    QTest::addColumn<bool>("useHistory");
    QTest::addColumn<QString>("price"); // per 件 of 120 个
    QTest::newRow("history") << true << QStringLiteral("84");
    QTest::newRow("class price") << false << QStringLiteral("96");
}

void TestSalesBillWindows::historyPriceSwitch()
{
    QFETCH(bool, useHistory);
    QFETCH(QString, price);
    TestSession s;
    fill(s);
    // Last price 0.7 per 个 for K001 and A01. At 120 个 per 件 the history price is 84, while the 批价
    // class price is 96.
    s.db().exec(QStringLiteral("insert into 客户售价(商品编码,客户编码,最近售价) values('A01','K001',0.7)"));
    Tfrm_sell w(s.session());
    showActive(&w);
    // Set before F2 so that it applies to the bill being entered.
    w.historyPriceBox()->setChecked(useHistory);
    QTest::keyClick(&w, Qt::Key_F2);
    typeText(QStringLiteral("K001"));
    press(Qt::Key_Return);
    QCOMPARE(w.codeBox()->text(), QStringLiteral("K001"));
    typeLine(w.lineEditor(), QStringLiteral("A01"), QStringLiteral("1"), QStringLiteral("1"));
    BillLineModel& m = w.engine().lines();
    QCOMPARE(Decimal::fromText(m.cell(0, LineRole::Price)), Decimal::fromText(price));
}

void TestSalesBillWindows::queryFindsByCustomerAndOpens_data()
{
    QTest::addColumn<WindowMaker>("makeWindow");
    QTest::addColumn<QueryMaker>("makeQuery");
    QTest::addColumn<QString>("title");
    // Each row pairs a bill window with the query window built on that window's engine and given
    // the window itself.
    QTest::newRow("sales") << WindowMaker([](Session& s) -> CustomerBillWindow* { return new Tfrm_sell(s); })
                           << QueryMaker([](Session& s, CustomerBillWindow& w) -> BillQueryWindow* {
                                  return new Tfrm_locate_sell(s, &w.engine(), &w);
                              })
                           << QStringLiteral("销售单据查询");
    QTest::newRow("return") << WindowMaker([](Session& s) -> CustomerBillWindow* {
        return new Tfrm_xsthgl_modi(s);
    }) << QueryMaker([](Session& s, CustomerBillWindow& w) -> BillQueryWindow* {
        return new Tfrm_xsthgl_modi_loc(s, &w.engine(), &w);
    }) << QStringLiteral("退货单据查询");
}

void TestSalesBillWindows::queryFindsByCustomerAndOpens()
{
    QFETCH(WindowMaker, makeWindow);
    QFETCH(QueryMaker, makeQuery);
    QFETCH(QString, title);
    TestSession s;
    fill(s);
    // The window is never shown; storeBill works through its methods.
    const std::unique_ptr<CustomerBillWindow> w(makeWindow(s.session()));
    const QString first = storeBill(*w, QStringLiteral("甲商"), QStringLiteral("A01"));
    const QString second = storeBill(*w, QStringLiteral("乙超"), QStringLiteral("A02"));
    // Two distinct numbers prove that both saves reached the browsing state.
    QVERIFY(!first.isEmpty() && !second.isEmpty() && first != second);

    // Declared after w, so it is destroyed first, while the engine and window it was given still
    // exist.
    const std::unique_ptr<BillQueryWindow> q(makeQuery(s.session(), *w));
    QCOMPARE(q->windowTitle(), title);
    QVERIFY(q->button(QStringLiteral("打印对账单")));
    // Both stored bills are listed before any filter is set.
    QCOMPARE(q->headerGrid()->rowCount(), 2);
    // Filtering on 乙 leaves only the second bill, and its line grid shows A02.
    q->partnerNameFilter()->setText(QStringLiteral("乙"));
    q->runQuery();
    QCOMPARE(q->headerGrid()->rowCount(), 1);
    QCOMPARE(q->headerGrid()->rowValue(0, QStringLiteral("单号")).toString(), second);
    QCOMPARE(q->lineGrid()->rowValue(0, QStringLiteral("编码")).toString(), QStringLiteral("A02"));

    // "修改" shows the bill in the window with its customer.
    q->headerGrid()->setCurrentRow(0);
    q->button(QStringLiteral("修改"))->click();
    // 修改 accepts the dialog and loads the chosen bill into the window, including K002's account
    // 农行.
    QCOMPARE(q->result(), int(QDialog::Accepted));
    QCOMPARE(w->numberField()->text(), second);
    QCOMPARE(w->nameBox()->text(), QStringLiteral("乙超市"));
    QCOMPARE(w->codeBox()->text(), QStringLiteral("K002"));
    QCOMPARE(w->accountBox()->currentText(), QStringLiteral("农行"));
}

void TestSalesBillWindows::customerBrowserAndModify_data()
{
    QTest::addColumn<WindowMaker>("make");
    QTest::newRow("sale") << WindowMaker([](Session& s) { return new Tfrm_sell(s); });
    QTest::newRow("return") << WindowMaker([](Session& s) { return new Tfrm_xsthgl_modi(s); });
}

// "查找客户" fills name and code only: the price class of the customer taken before is
// dropped, and the settlement account stays until Enter. Modifying the stored bill looks its
// customer up again, so class and account are the customer's as they are now.
void TestSalesBillWindows::customerBrowserAndModify()
{
    QFETCH(WindowMaker, make);
    TestSession s;
    fill(s);
    std::unique_ptr<CustomerBillWindow> w(make(s.session()));
    showActive(w.get());
    // The find button shows only while a bill is being edited.
    QVERIFY(!w->findCustomerButton()->isVisible());
    w->newBill();
    QVERIFY(w->findCustomerButton()->isVisible());
    typeText(QStringLiteral("甲商"));
    press(Qt::Key_Return);
    QCOMPARE(w->priceClassBox()->text(), QStringLiteral("批价"));
    QCOMPARE(w->accountBox()->currentText(), QStringLiteral("现金"));

    bool browsed = false;
    // Registers a handler for the next modal dialog before the click opens it. The handler takes
    // K002's row from the customer list, and browsed records that the list was reached.
    onNextModal([&browsed](QWidget* modal) {
        auto* list = qobject_cast<Tfrm_check_khzl*>(modal);
        if (!list)
            return;
        for (int row = 0; row < list->grid()->rowCount(); ++row) {
            if (list->grid()->rowValue(row, QStringLiteral("编码")).toString() == QStringLiteral("K002")) {
                browsed = true;
                list->takeRow(row);
            }
        }
    });
    QTest::mouseClick(w->findCustomerButton(), Qt::LeftButton);
    QVERIFY(browsed);
    QCOMPARE(w->nameBox()->text(), QStringLiteral("乙超市"));
    QCOMPARE(w->codeBox()->text(), QStringLiteral("K002"));
    // The class is left empty, and the account 现金 from 甲商店 stays.
    QVERIFY(w->priceClassBox()->text().isEmpty());
    QCOMPARE(w->accountBox()->currentText(), QStringLiteral("现金"));

    BillLineModel& m = w->engine().lines();
    m.setCell(0, m.config().layout.columnOf(LineRole::Code), QStringLiteral("A01"));
    QVERIFY(m.FillLine(0, QStringLiteral("A01")));
    m.setCell(0, m.config().layout.columnOf(LineRole::Quantity), QStringLiteral("3"));
    m.fillDefaultWarehouse(0);
    m.LeaveQuantityCell(0);
    w->saveBill();
    QCOMPARE(w->engine().state(), BillState::Browsing);
    QVERIFY(!w->findCustomerButton()->isVisible());
    const QString number = w->engine().number();
    // The header table comes from the window's bill kind, so this check serves both sale and
    // return. The bill is stored with 现金 as shown, even though K002 settles through 农行.
    QCOMPARE(s.db()
                 .scalar(QStringLiteral("select 帐户 from ") + quoteIdentifier(w->kind().id.headerTable) +
                             QStringLiteral(" where 单号=?"),
                         {number})
                 ->toString(),
             QStringLiteral("现金"));

    // Meanwhile the customer was renamed and settles through another account.
    s.db().exec(QStringLiteral("update 客户 set 公司名='乙超市总店', 结账方式='农行' where 编码='K002'"));
    // K003 has a similar name. Modify must still find K002 by its code, getting the renamed record
    // and its new account.
    s.db().exec(QStringLiteral("insert into 客户(编码,公司名,性质) values('K003','乙超市分店','售价')"));
    w->modifyBill();
    QCOMPARE(w->engine().state(), BillState::Editing);
    QCOMPARE(w->codeBox()->text(), QStringLiteral("K002"));
    QCOMPARE(w->nameBox()->text(), QStringLiteral("乙超市总店"));
    QCOMPARE(w->priceClassBox()->text(), QStringLiteral("售价"));
    QCOMPARE(w->accountBox()->currentText(), QStringLiteral("农行"));
    // Modifying keeps the bill number.
    QCOMPARE(w->engine().number(), number);
}

void TestSalesBillWindows::customerListWhileTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("listed"); // the codes under the name after the last character
    QTest::addColumn<QString>("keys");       // then: Enter in the name, or Down into the list and Enter
    QTest::addColumn<QString>("code");       // the customer taken; empty: none
    QTest::addColumn<QString>("priceClass");
    // Keys are space-separated words: down presses Down, and any other word presses Return.
    QTest::newRow("narrowed to one, Enter in the name")
        << QStringLiteral("乙") << QStringList{QStringLiteral("K002")} << QStringLiteral("enter")
        << QStringLiteral("K002") << QStringLiteral("售价");
    QTest::newRow("two, Enter moves into the list and takes the first")
        << QStringLiteral("甲商") << QStringList{QStringLiteral("K001"), QStringLiteral("K003")}
        << QStringLiteral("enter enter") << QStringLiteral("K001") << QStringLiteral("批价");
    QTest::newRow("two, down to the second")
        << QStringLiteral("甲商") << QStringList{QStringLiteral("K001"), QStringLiteral("K003")}
        << QStringLiteral("down down enter") << QStringLiteral("K003") << QStringLiteral("售价");
    // Typing k00 matches the codes, so all three customers are listed. With no keys nothing is
    // taken, and the test stops after the list check.
    QTest::newRow("by code") << QStringLiteral("k00")
                             << QStringList{QStringLiteral("K001"), QStringLiteral("K002"),
                                            QStringLiteral("K003")}
                             << QString() << QString() << QString();
}

// Typing in "客户名称" lists the fitting customers under it; taking one fills the customer as
// Enter does (class, account) and moves on to the lines.
void TestSalesBillWindows::customerListWhileTyping()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, listed);
    QFETCH(QString, keys);
    QFETCH(QString, code);
    QFETCH(QString, priceClass);
    TestSession s;
    fill(s);
    // A second 甲商 customer, so that 甲商 lists two rows.
    s.db().exec(
        QStringLiteral("insert into 客户(编码,公司名,性质,结账方式) values('K003','甲商店二部','售价','')"));
    Tfrm_sell w(s.session());
    showActive(&w);
    QTest::keyClick(&w, Qt::Key_F2);
    QCOMPARE(focused(), w.nameBox());
    typeText(typed);
    DataGrid* list = w.customerList();
    QStringList shown;
    // Rows are read only while the list is visible, so a hidden list counts as empty.
    for (int row = 0; list->isVisible() && row < list->rowCount(); ++row)
        shown << list->rowValue(row, QStringLiteral("编码")).toString();
    QCOMPARE(shown, listed);
    // Focus stays in the name box while the list is shown.
    QCOMPARE(focused(), w.nameBox());

    for (const QString& key : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        press(key == QStringLiteral("down") ? Qt::Key_Down : Qt::Key_Return);
    QCOMPARE(w.codeBox()->text(), code);
    // When no customer was taken, there is no class, account or focus to check.
    if (code.isEmpty())
        return;
    QVERIFY(!list->isVisible());
    QCOMPARE(w.priceClassBox()->text(), priceClass);
    QCOMPARE(w.accountBox()->currentText(),
             code == QStringLiteral("K002") ? QStringLiteral("农行") : QStringLiteral("现金"));
    // After a customer is taken, focus moves on into the line editor.
    QVERIFY(w.lineEditor()->isAncestorOf(focused()));
}

MZT_TEST_MAIN(TestSalesBillWindows)
#include "tstui_salesbills.moc"
