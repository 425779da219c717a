/*
 * Drives the customer-order and purchase-order windows through a test database and simulated keys,
 * along with the sales outbound and goods receipt windows that draw on an order. Each test builds
 * a fresh TestSession and seeds it with fill before working a window. When a test needs an order
 * ready, storeOrder saves one directly through BillService. Results are read back from the
 * window's line model with gridLine, from the bill's header table with headerOf, and from the
 * prompts the session recorded, so each check covers both the screen and what was stored.
 */
#include "billtestkit.h"
#include "keyboard.h"
#include "testdb.h"

#include "billlineeditor.h"
#include "billservice.h"
#include "cggl_modi_frm.h"
#include "decimal.h"
#include "input_modi_frm.h"
#include "orderbills.h"
#include "purchaseorders.h"
#include "sell_frm.h"
#include "xsdjgl_modi_frm.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

#include <memory>

using namespace mzt;
using namespace mzt::test;

namespace {

// One warehouse name is used throughout: it names a stock table, it is the default for the login
// and for both bill kinds, and every line is expected to carry it.
const QString warehouse = QStringLiteral("一号仓");
// These are the stock tables whose printed contents are compared before and after an order, to
// show that saving or auditing it moves no stock.
const QStringList stockTables{warehouse, QStringLiteral("库存"), QStringLiteral("库存2")};

// Seeds the goods A01 and A02, customer C1, supplier S01 and the warehouse. The defaults are set
// for the login and for 采购入库 and 销售出货, so a new line, whether typed or taken from an order, gets
// the warehouse without asking.
void fill(TestSession& s)
{
    Database& db = s.db();
    addWarehouse(db, warehouse);
    addBoxedGoods(db, QStringLiteral("A01"), QStringLiteral("旺旺雪饼"), QStringLiteral("0.5"));
    addBoxedGoods(db, QStringLiteral("A02"), QStringLiteral("康师傅红烧牛肉面"), QStringLiteral("1.5"));
    db.exec(QStringLiteral("insert into 客户(编码,公司名,电话一,性质) values('C1','甲商店','123','批价')"));
    db.exec(QStringLiteral("insert into 供应商(编码,公司名,电话一) values('S01','宏达商行','456')"));
    s.login().DefaultWarehouse = warehouse;
    s.settings().setDefaultWarehouse(QStringLiteral("采购入库"), warehouse);
    s.settings().setDefaultWarehouse(QStringLiteral("销售出货"), warehouse);
    // Every stock table gets starting values, so the before-and-after print has rows to compare.
    setStock(db, stockTables, 1000, 500);
}

// Picks the bill kind by the test's customer flag; the kind supplies the number prefix and the
// header table that the checks read.
const BillKind& orderKind(bool customer)
{
    return customer ? customerOrderKind() : purchaseOrderKind();
}

// Returns the order-entry window for each side: true gives the customer-order window, false the
// purchase-order one.
std::unique_ptr<BillWindow> orderWindow(Session& s, bool customer)
{
    if (customer)
        return std::make_unique<Tfrm_xsdjgl_modi>(s);
    return std::make_unique<Tfrm_cggl_modi>(s);
}

// Returns the bill that takes an order on each side: the sales outbound for a customer, the goods
// receipt for a supplier.
std::unique_ptr<BillWindow> billWindow(Session& s, bool customer)
{
    if (customer)
        return std::make_unique<Tfrm_sell>(s);
    return std::make_unique<Tfrm_input_modi>(s);
}

// A stored order: 2 件 of A01 at 30 and 5 个 of A02 at 2.5.
QString storeOrder(Session& s, bool customer)
{
    // The header keys differ by side: a customer order names the customer by code and name, a
    // purchase order names the supplier. The order total comes to 2 × 30 + 5 × 2.5 = 72.5.
    HeaderValues h = customer ? HeaderValues{{QStringLiteral("客户编码"), QStringLiteral("C1")},
                                             {QStringLiteral("客户名称"), QStringLiteral("甲商店")}}
                              : HeaderValues{{QStringLiteral("供应商"), QStringLiteral("S01")},
                                             {QStringLiteral("公司名"), QStringLiteral("宏达商行")}};
    BillDraft d;
    d.header = h;
    d.lines = {serviceLine(QStringLiteral("A01"), QStringLiteral("件"), 2, QStringLiteral("30"), warehouse),
               serviceLine(QStringLiteral("A02"), QStringLiteral("个"), 5, QStringLiteral("2.5"), warehouse)};
    const BillResult r = BillService(s, orderKind(customer)).Save(d);
    // A failed save stops the whole test program through qFatal instead of failing one test,
    // because every later check depends on the order existing.
    if (!r.done())
        qFatal("order: %s", qPrintable(r.text));
    return r.number;
}

// Renders one grid row as code|unit|quantity|warehouse|price|amount with each cell trimmed, so a
// whole line compares as one string, e.g. A01|件|2|<warehouse>|30.00|60.00.
QString gridLine(BillWindow& w, int row)
{
    BillLineModel& m = w.engine().lines();
    QStringList out;
    for (const LineRole role : {LineRole::Code, LineRole::Unit, LineRole::Quantity, LineRole::Warehouse, LineRole::Price,
                                LineRole::Amount})
        out << m.cell(row, role).trimmed();
    return out.join(QLatin1Char('|'));
}

// Reads the listed columns of a bill's header row by number and joins them with '/'. A missing
// bill yields the text missing, so the comparison shows it rather than crashing. The column list
// is pasted into the SQL as given; only the table name is quoted.
QString headerOf(Database& db, const BillKind& k, const QString& number, const QString& columns)
{
    const Rows r = db.query(QStringLiteral("select ") + columns + QStringLiteral(" from ") +
                                quoteIdentifier(k.id.headerTable) + QStringLiteral(" where 单号=?"),
                            {number});
    if (r.isEmpty())
        return QStringLiteral("missing");
    QStringList out;
    for (int i = 0; i < r.first().count(); ++i)
        out << r.first().value(i).toString().trimmed();
    return out.join(QLatin1Char('/'));
}

} // namespace

class TestOrderWindows final : public QObject
{
    Q_OBJECT

private slots:
    // An order typed, saved and closed by hand with the keyboard; nothing else moves.
    void orderByKeyboard_data()
    {
        QTest::addColumn<bool>("customer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("urgency");
        QTest::addColumn<QStringList>("auditTexts");
        QTest::newRow("customer order") << true << QStringLiteral("客户订单管理") << QStringLiteral("急送")
                                        << QStringList{QStringLiteral("此订单还没有完成,你要强制审核吗？？"),
                                                       QStringLiteral("审核成功！")};
        QTest::newRow("purchase order") << false << QStringLiteral("采购订单管理") << QStringLiteral("急单")
                                        << QStringList{QStringLiteral("此订单还没有完成,您确实要强制审核单据吗？")};
    }
    void orderByKeyboard()
    {
        QFETCH(bool, customer);
        QFETCH(QString, title);
        QFETCH(QString, urgency);
        QFETCH(QStringList, auditTexts);
        TestSession s;
        fill(s);
        const QString before = stockPrint(s.db(), stockTables);
        // After F2 starts a new bill, the number field already holds a number with the kind's
        // prefix; it is kept so the header can be read after saving.
        const auto w = orderWindow(s.session(), customer);
        showActive(w.get());
        QCOMPARE(w->windowTitle(), title);
        QTest::keyClick(w.get(), Qt::Key_F2);
        QCOMPARE(w->engine().state(), BillState::Editing);
        const QString number = w->numberField()->text();
        QVERIFY(number.startsWith(orderKind(customer).id.prefix));

        // The partner by name and Enter.
        typeText(customer ? QStringLiteral("甲商") : QStringLiteral("宏达"));
        press(Qt::Key_Return);
        // Both the urgency box and the delivery date are found by object name, and those names
        // differ between the two windows.
        auto* urgencyBox = w->findChild<QComboBox*>(customer ? QStringLiteral("订单性质") : QStringLiteral("摘要"));
        QVERIFY(urgencyBox);
        if (customer)
            QCOMPARE(urgencyBox->currentText(), QStringLiteral("一般"));
        else
            QCOMPARE(urgencyBox->currentText(), QStringLiteral("急单")); // as the window opens
        urgencyBox->setCurrentText(urgency);
        auto* delivery = w->findChild<QDateEdit*>(customer ? QStringLiteral("交货时间") : QStringLiteral("交货日期"));
        QVERIFY(delivery);
        // The delivery date starts at today; a fixed date is then set so the stored header can be
        // compared as plain text.
        QCOMPARE(delivery->date(), QDate::currentDate());
        delivery->setDate(QDate(2026, 4, 1));

        BillLineEditor* lines = w->lineEditor();
        lines->focusLine(0);
        // On the first line the test types the code, presses Enter, then types 1 to choose the
        // unit and 2 for the quantity. The warehouse fills in from the default without being
        // typed.
        typeText(QStringLiteral("A01"));
        press(Qt::Key_Return);
        typeText(QStringLiteral("1")); // 件
        typeText(QStringLiteral("2"));
        QCOMPARE(lines->model().cell(0, LineRole::Warehouse), warehouse);
        // Ctrl+S saves and returns the window to browsing. The stored header then shows the chosen
        // urgency and date, marked not finished and not audited.
        QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(w->engine().state(), BillState::Browsing);
        const BillKind& k = orderKind(customer);
        QCOMPARE(headerOf(s.db(), k, number, QStringLiteral("摘要,交货日期,完成标志,审核标志")),
                 urgency + QStringLiteral("/2026-04-01/未完成/0"));

        // Earlier prompts are dropped so the list holds only what F9's forced audit asks and
        // reports: two texts for a customer order, one for a purchase order.
        s.prompter().shown.clear();
        QTest::keyClick(w.get(), Qt::Key_F9);
        QCOMPARE(s.prompter().texts(), auditTexts);
        // Auditing sets the audit flag to 1 but leaves the order marked unfinished, and neither
        // the stock tables nor 客户售价 change.
        QCOMPARE(headerOf(s.db(), k, number, QStringLiteral("完成标志,审核标志")), QStringLiteral("未完成/1"));
        QCOMPARE(stockPrint(s.db(), stockTables), before);
        QCOMPARE(count(s.db(), QStringLiteral("select count(*) from 客户售价")), 0);
    }

    // "取订单商品" (F7) in the sales outbound and the goods receipt: the order named in "订单号"
    // gives the bill its partner and its stored lines; a closed order is refused.
    void billTakesTheOrder_data()
    {
        QTest::addColumn<bool>("customer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("sale, open order") << true << false;
        QTest::newRow("sale, closed order") << true << true;
        QTest::newRow("receipt, open order") << false << false;
        QTest::newRow("receipt, closed order") << false << true;
    }
    void billTakesTheOrder()
    {
        QFETCH(bool, customer);
        QFETCH(bool, closed);
        TestSession s;
        fill(s);
        const QString order = storeOrder(s.session(), customer);
        // A closed order is audited through the service first, which is what makes F7 refuse it
        // later.
        if (closed)
            QVERIFY(BillService(s.session(), orderKind(customer)).Audit(order).done());
        const auto w = billWindow(s.session(), customer);
        showActive(w.get());
        // The take action is found by object name and stays disabled until F2 opens a new bill.
        QAction* take = w->findChild<QAction*>(QStringLiteral("取订单商品"));
        QVERIFY(take);
        QVERIFY(!take->isEnabled());
        QTest::keyClick(w.get(), Qt::Key_F2);
        QVERIFY(take->isEnabled());
        auto* orderBox = w->findChild<QLineEdit*>(QStringLiteral("订单号"));
        QVERIFY(orderBox);
        orderBox->setFocus();
        typeText(order);
        // Prompts are cleared just before F7 so the checks see only what taking the order raised.
        s.prompter().shown.clear();
        press(Qt::Key_F7);
        auto* partnerBox = w->findChild<QLineEdit*>(customer ? QStringLiteral("客户名称") : QStringLiteral("供商名称"));
        QVERIFY(partnerBox);
        // A refused order leaves exactly one prompt, no lines and an empty partner, and the test
        // ends there.
        if (closed) {
            QCOMPARE(s.prompter().texts().size(), 1);
            QVERIFY(s.prompter().texts().first().contains(QStringLiteral("已经审核或已经完成")));
            QVERIFY(w->engine().lines().validRows().isEmpty());
            QVERIFY(partnerBox->text().isEmpty());
            return;
        }
        QVERIFY2(s.prompter().shown.isEmpty(), qPrintable(s.prompter().texts().join(QLatin1Char(';'))));
        QCOMPARE(partnerBox->text(), customer ? QStringLiteral("甲商店") : QStringLiteral("宏达商行"));
        QCOMPARE(w->engine().lines().validRows().size(), 2);
        // The lines come back with the order's units, quantities and prices plus the default
        // warehouse; the amounts are 2 × 30.00 = 60.00 and 5 × 2.50 = 12.50.
        QCOMPARE(gridLine(*w, 0), QStringLiteral("A01|件|2|") + warehouse + QStringLiteral("|30.00|60.00"));
        QCOMPARE(gridLine(*w, 1), QStringLiteral("A02|个|5|") + warehouse + QStringLiteral("|2.50|12.50"));

        QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(w->engine().state(), BillState::Browsing);
        const BillKind& k = w->kind();
        // After saving, the bill's 发票号 holds the order number it was taken from; section 0 keeps
        // only that first column.
        QCOMPARE(headerOf(s.db(), k, w->engine().number(), QStringLiteral("发票号,金额合计")).section(QLatin1Char('/'), 0, 0),
                 order);
        // The header total is compared as a decimal, 60 + 12.5 = 72.5, so the number of decimals
        // in the stored text does not matter.
        QCOMPARE(Decimal::fromText(headerOf(s.db(), k, w->engine().number(), QStringLiteral("金额合计"))), Decimal::fromText(QStringLiteral("72.5")));
    }
};

MZT_TEST_MAIN(TestOrderWindows)
#include "tstui_orders.moc"
