/*
 * Drives the receivable and payable settlement windows through Qt Test: the payment desk with its
 * cashier panel, the debt editor, the debt and payment lists and the manager's read-only queries.
 * SettlementUi bundles, per side, the window factories, captions, templates and a SettlementConfig
 * of table and column names, so one Fixture serves both sides: it seeds accounts and parties,
 * writes debt and payment rows straight into the side's tables, and reads them back as short
 * strings for comparison. Keyboard helpers such as press, typeText and onNextModal work the
 * windows by keys, and ModalRecorder notes and closes each modal window a key opens. Most cases
 * run once per side through their _data rows.
 */
#include "testdb.h"
#include "modal.h"
#include "keyboard.h"

#include "check_khzl_frm.h"
#include "datagrid.h"
#include "debteditor.h"
#include "debtlistwindow.h"
#include "decimal.h"
#include "gyshz_check_frm.h"
#include "ledgertestkit.h"
#include "paymentdesk.h"
#include "paymentlistwindow.h"
#include "reportpreview.h"
#include "settlementui.h"
#include "cgyfk_frm.h"
#include "skgl_frm.h"
#include "xsskgl_frm.h"
#include "xsyskgl_frm.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <functional>
#include <memory>

using namespace mzt;
using namespace mzt::test;

namespace {

// Names shared by the fixture and the checks. today is computed once, at start-up, in the
// yyyy-MM-dd form written into the rows and expected in the printed period.
const QString cash = QStringLiteral("现金");
const QString bank = QStringLiteral("工商银行");
const QString party = QStringLiteral("甲商店");
const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));

// true gives the receivables bundle, false the payables one.
const SettlementUi& sideUi(bool receivables)
{
    return receivables ? ReceivablesUi() : PayablesUi();
}


// The tables of one side: a party known to the browser, two accounts and their subjects.
struct Fixture
{
    // ui and c are references into the side's bundle; c is initialised from ui.config, which works
    // because members initialise in declaration order and ui comes first. s, the TestSession,
    // follows, so the database exists before the constructor body runs.
    const SettlementUi& ui;
    const SettlementConfig& c;
    TestSession s;

    // Adds the two accounts with the figures 1000 and 5000, a 银行账户 row for each using its name as
    // both subject code and subject name, and two parties in 客户 or 供应商 depending on the side: P01
    // 乙公司 and P02, the shared party.
    explicit Fixture(bool receivables) : ui(sideUi(receivables)), c(ui.config)
    {
        addAccount(db(), cash, QStringLiteral("1000"));
        addAccount(db(), bank, QStringLiteral("5000"));
        for (const QString& subject : {cash, bank})
            db().exec(QStringLiteral("insert into 银行账户(科目编码,科目名称) values(?,?)"),
                      {subject, subject});
        const QString partyTable = receivables ? QStringLiteral("客户") : QStringLiteral("供应商");
        for (const auto& [code, name] : {std::pair{QStringLiteral("P01"), QStringLiteral("乙公司")},
                                         std::pair{QStringLiteral("P02"), party}})
            db().exec(QStringLiteral("insert into ") + partyTable +
                          QStringLiteral("(编码,公司名) values(?,?)"),
                      {code, name});
    }
    Database& db() { return s.db(); }

    // A debt row as an audit writes it (state and paid amount as given), dated today.
    void addDebt(const QString& document, const QString& amount, const QString& paid = QStringLiteral("0"),
                 const QString& state = QStringLiteral("未付清"), const QString& who = party)
    {
        // owed is worked out as amount − paid: 100 with 100 paid writes 0, and -72 with nothing
        // paid writes -72, a credit.
        const Decimal owed = Decimal::fromText(amount) - Decimal::fromText(paid);
        // Table and column names come from the config and are quoted because they differ between
        // the sides. 去零头 is written as 0, 订单号 and 备注 as empty, the due and entry dates as today,
        // and the debt code as the config's debtPrefix followed by the document.
        db().exec(QStringLiteral("insert into ") + quoteIdentifier(c.debtTable) +
                      QStringLiteral("(处理单据,") + quoteIdentifier(c.debtParty) + QLatin1Char(',') +
                      quoteIdentifier(c.debtCode) + QStringLiteral(",发生日期,") +
                      quoteIdentifier(c.dueDate) + QLatin1Char(',') + quoteIdentifier(c.amount) +
                      QStringLiteral(",去零头,") + quoteIdentifier(c.paid) + QLatin1Char(',') +
                      quoteIdentifier(c.owed) +
                      QStringLiteral(",录入日期,付清状态,订单号,备注) values(?,?,?,?,?,?,0,?,?,?,?,'','')"),
                  {document, who, QString(c.debtPrefix + document), today, today, amount, paid,
                   owed.toVariant(), today, state});
    }

    // Writes a payment for the shared party with 发票号 0001 and 经手人 系统操作员, the same defaults the
    // desk shows, and cash as both method and account. audited goes into 审核标志 as given, and
    // document names the debt's 处理单据 the payment belongs to.
    void addPayment(const QString& code, const QString& amount, int audited, const QString& document)
    {
        db().exec(QStringLiteral("insert into ") + quoteIdentifier(c.payTable) + QLatin1Char('(') +
                      quoteIdentifier(c.payParty) + QLatin1Char(',') + quoteIdentifier(c.payCode) +
                      QLatin1Char(',') + quoteIdentifier(c.payDate) + QLatin1Char(',') +
                      quoteIdentifier(c.payAmount) + QStringLiteral(",发票号,经手人,") +
                      quoteIdentifier(c.payMethod) + QLatin1Char(',') + quoteIdentifier(c.payAccount) +
                      QStringLiteral(",审核标志,备注,") + quoteIdentifier(c.payDocument) +
                      QStringLiteral(") values(?,?,?,?,'0001','系统操作员',?,?,?,'',?)"),
                  {party, code, today, amount, cash, cash, audited, document});
    }

    // "处理单据 已收/欠款/付清状态" of every debt row, netting rows by their remark.
    QStringList debts()
    {
        // Rows come sorted by 处理单据, but a row with a non-empty remark is named by its remark
        // instead. Each figure is read through Decimal, so the text compared is Decimal's rather
        // than the database's.
        QStringList out;
        for (const Row& r :
             db().query(QStringLiteral("select 处理单据,") + quoteIdentifier(c.paid) + QLatin1Char(',') +
                        quoteIdentifier(c.owed) + QStringLiteral(",付清状态,备注 from ") +
                        quoteIdentifier(c.debtTable) + QStringLiteral(" order by 处理单据")))
            out << QStringLiteral("%1 %2/%3/%4")
                       .arg(r.value(4).toString().isEmpty() ? r.value(0).toString() : r.value(4).toString(),
                            Decimal::fromVariant(r.value(1)).toString(),
                            Decimal::fromVariant(r.value(2)).toString(), r.value(3).toString());
        return out;
    }

    // "金额/审核标志/处理单据" of every payment.
    QStringList payments()
    {
        // No order is asked for; the tests that compare the whole list hold a single payment.
        QStringList out;
        for (const Row& r : db().query(QStringLiteral("select ") + quoteIdentifier(c.payAmount) +
                                       QStringLiteral(",审核标志,") + quoteIdentifier(c.payDocument) +
                                       QStringLiteral(" from ") + quoteIdentifier(c.payTable)))
            out << QStringLiteral("%1/%2/%3")
                       .arg(Decimal::fromVariant(r.value(0)).toString(), r.value(1).toString(),
                            r.value(2).toString());
        return out;
    }

    // Sets the named right to 0 in 权限密码 for the logged-in job number, so the window's later checks
    // of that right fail.
    void withdrawRight(const QString& right)
    {
        db().exec(QStringLiteral("update 权限密码 set ") + quoteIdentifier(right) +
                      QStringLiteral("=0 where 工号=?"),
                  {s.login().JobNo});
    }

    // The shipped template copied into the program folder.
    void installTemplate(const QString& relative)
    {
        // Only the file name is kept, and backslashes become slashes first so that QFileInfo
        // splits a Windows-style relative path too. The shipped copy is found relative to this
        // source file, in ../../templates/zcfrf.
        const QString name = QFileInfo(QString(relative).replace(u'\\', u'/')).fileName();
        const QString shipped = QFileInfo(QStringLiteral(__FILE__))
                                    .dir()
                                    .absoluteFilePath(QStringLiteral("../../templates/zcfrf/") + name);
        // The copy lands in the session folder's zcfrf. QFile::copy fails when the target already
        // exists, so a Fixture can install a given template only once.
        QVERIFY(QDir(s.folder()).mkpath(QStringLiteral("zcfrf")));
        QVERIFY(QFile::copy(shipped, s.folder() + QStringLiteral("/zcfrf/") + name));
    }
};

// Finds the first row whose field, trimmed, equals value, so padding in the stored text does not
// hide a match; -1 when none does.
int rowOf(const DataGrid* grid, const QString& field, const QString& value)
{
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (grid->rowValue(r, field).toString().trimmed() == value)
            return r;
    }
    return -1;
}

// Takes the party in whichever browser is open.
void takePartyInBrowser(QWidget* modal)
{
    // Only the customer and supplier browsers are handled, and any other modal is left as it is;
    // rowOf gives -1 when the shared party is not listed.
    if (auto* customers = qobject_cast<Tfrm_check_khzl*>(modal))
        customers->takeRow(rowOf(customers->grid(), QStringLiteral("公司名"), party));
    else if (auto* suppliers = qobject_cast<Tfrm_gyshz_check*>(modal))
        suppliers->takeRow(rowOf(suppliers->grid(), QStringLiteral("公司名"), party));
}

// Empty when MZT_SHOTS_DIR is unset, in which case screenshots skips.
QString shotsFolder()
{
    return qEnvironmentVariable("MZT_SHOTS_DIR");
}

} // namespace

// The slots are only declared here and defined below; each name with a _data twin gets its rows
// from that slot.
class TestSettlementWindows final : public QObject
{
    Q_OBJECT

private slots:
    void deskByKeyboard_data();
    void deskByKeyboard();
    void deskBrowsesWhatWasTyped_data();
    void deskBrowsesWhatWasTyped();
    void cashierLeavesBeforeTheDesk();
    void amountKeys_data();
    void amountKeys();
    void editorWorksOutTheOwed_data();
    void editorWorksOutTheOwed();
    void editorShowsTheStoredOwed_data();
    void editorShowsTheStoredOwed();
    void debtListColours_data();
    void debtListColours();
    void paymentListColours();
    void titleClickListsInThatOrder();
    void collectFromList_data();
    void collectFromList();
    void managerQuery_data();
    void managerQuery();
    void printLists_data();
    void printLists();
    void screenshots();
};

void TestSettlementWindows::deskByKeyboard_data()
{
    QTest::addColumn<bool>("receivables");
    QTest::addColumn<bool>("browse"); // the party chosen in the browser, not handed over
    // Four rows: both sides, each with the party handed to the desk and with it chosen in the
    // browser.
    QTest::newRow("receipt, customer handed over") << true << false;
    QTest::newRow("receipt, customer from the browser") << true << true;
    QTest::newRow("payment, supplier handed over") << false << false;
    QTest::newRow("payment, supplier from the browser") << false << true;
}

// A party owing 500 and holding a credit of 72: the cashier on the 500 proposes 428 with 72
// deducted; Enter takes it, both rows settle and, nothing being left, the desk closes.
void TestSettlementWindows::deskByKeyboard()
{
    QFETCH(bool, receivables);
    QFETCH(bool, browse);
    Fixture f(receivables);
    // The shared party owes 500 on B-500 and holds -72 on R-72, so the cashier proposes 500 − 72 =
    // 428.
    f.addDebt(QStringLiteral("B-500"), QStringLiteral("500"));
    f.addDebt(QStringLiteral("R-72"), QStringLiteral("-72"));
    // An empty party makes the desk start on its party box; otherwise it opens already listing the
    // shared party's rows.
    const std::unique_ptr<PaymentDesk> desk(
        f.ui.makeDesk(f.s.session(), browse ? QString() : party, nullptr));
    showActive(desk.get());
    QCOMPARE(desk->windowTitle(), f.ui.deskCaption);
    QCOMPARE(desk->handlerBox()->text(), QStringLiteral("系统操作员"));
    QCOMPARE(desk->invoiceBox()->text(), QStringLiteral("0001"));

    // onNextModal sets up the handling before Enter opens the browser, since the browser then runs
    // modally inside the key press.
    if (browse) {
        QCOMPARE(focused(), desk->partyBox());
        onNextModal(takePartyInBrowser);
        press(Qt::Key_Return);
    }
    // Either way the desk now lists the party's two rows, and the cashier panel stays hidden until
    // a row is taken.
    QCOMPARE(desk->partyBox()->text(), party);
    QCOMPARE(desk->grid()->rowCount(), 2);
    QVERIFY(!desk->cashierPanel()->isVisible());

    // Method and account, then on through the remark to the grid.
    // (The desk is active again once the browser has closed.)
    QApplication::setActiveWindow(desk.get());
    // QTRY_VERIFY waits until some widget holds focus again.
    QTRY_VERIFY(focused());
    // Both lists start with nothing chosen. Down is pressed until cash shows, bounded by the
    // list's size, so a missing entry fails at the comparison instead of looping.
    for (QComboBox* box : {desk->methodBox(), desk->accountBox()}) {
        QCOMPARE(focused(), box);
        QCOMPARE(box->currentIndex(), -1);
        for (int i = 0; i < box->count() && box->currentText() != cash; ++i)
            press(Qt::Key_Down);
        QCOMPARE(box->currentText(), cash);
        press(Qt::Key_Return);
    }
    // Enter in the remark box moves focus into the grid.
    QCOMPARE(focused(), desk->remarkBox());
    press(Qt::Key_Return);
    QCOMPARE(focused(), desk->grid()->view());
    // The grid's order is not assumed here, so Down is pressed until B-500 is current; each press
    // must move the row, or the loop would never end.
    while (desk->grid()->currentValue(QStringLiteral("处理单据")).toString() != QStringLiteral("B-500")) {
        const int before = desk->grid()->currentRow();
        press(Qt::Key_Down);
        QVERIFY(desk->grid()->currentRow() != before);
    }
    // Enter on a row opens the cashier panel for it.
    press(Qt::Key_Return);

    // The panel shows the row's 500, 428 still owed after the -72 deduction, and an amount box
    // filled with 428 and fully selected, so typing would replace it.
    QVERIFY(desk->cashierPanel()->isVisible());
    QCOMPARE(Decimal::fromText(desk->figure(f.ui.cashierAmount)->text()), Decimal(500));
    QCOMPARE(Decimal::fromText(desk->figure(QStringLiteral("尚欠款:"))->text()), Decimal(428));
    QCOMPARE(Decimal::fromText(desk->figure(QStringLiteral("应扣款:"))->text()), Decimal(-72));
    QCOMPARE(focused(), desk->amountBox());
    QCOMPARE(desk->amountBox()->text(), QStringLiteral("428"));
    QCOMPARE(desk->amountBox()->selectedText(), QStringLiteral("428"));

    // Enter takes 428 without any message. B-500 becomes 428 paid, 0 owed and 正待审核; R-72 becomes
    // -72 paid, 0 owed and 已付清; one unaudited payment of 428 is written against B-500; and,
    // nothing being left, the desk closes as accepted.
    f.s.prompter().clear();
    press(Qt::Key_Return);
    QCOMPARE(f.s.prompter().texts(), QStringList());
    QCOMPARE(f.debts(),
             (QStringList{QStringLiteral("B-500 428/0/正待审核"), QStringLiteral("R-72 -72/0/已付清")}));
    QCOMPARE(f.payments(), QStringList{QStringLiteral("428/0/B-500")});
    QVERIFY(!desk->isVisible());
    QCOMPARE(desk->result(), int(QDialog::Accepted));
}

void TestSettlementWindows::deskBrowsesWhatWasTyped_data()
{
    QTest::addColumn<bool>("receivables");
    QTest::newRow("receipt desk, customers") << true;
    QTest::newRow("payment desk, suppliers") << false;
}

// A name typed into the party box and Enter open the browser listing only the parties whose
// name holds it; the one taken is the desk's party.
void TestSettlementWindows::deskBrowsesWhatWasTyped()
{
    QFETCH(bool, receivables);
    Fixture f(receivables);
    // One debt only, so the grid is expected to hold one row after the choice.
    f.addDebt(QStringLiteral("B-500"), QStringLiteral("500"));
    const std::unique_ptr<PaymentDesk> desk(f.ui.makeDesk(f.s.session(), QString(), nullptr));
    showActive(desk.get());
    QCOMPARE(focused(), desk->partyBox());
    // Of 乙公司 and 甲商店 only the second holds 商, so the browser must list the shared party alone.
    typeText(QStringLiteral("商"));
    QStringList listed;
    // The callback records every listed name before it takes the party; a QVERIFY failure inside
    // it returns from the lambda only.
    onNextModal([&listed](QWidget* modal) {
        auto* browser = qobject_cast<PartyBrowseDialog*>(modal);
        QVERIFY(browser);
        for (int r = 0; r < browser->grid()->rowCount(); ++r)
            listed << browser->grid()->rowValue(r, QStringLiteral("公司名")).toString().trimmed();
        takePartyInBrowser(modal);
    });
    press(Qt::Key_Return);
    QCOMPARE(listed, QStringList{party});
    QCOMPARE(desk->partyBox()->text(), party);
    QCOMPARE(desk->grid()->rowCount(), 1);
}

void TestSettlementWindows::cashierLeavesBeforeTheDesk()
{
    Fixture f(true);
    // Two receivable debts of 300 and 200; method and account are set directly by index, and keys
    // do the rest.
    f.addDebt(QStringLiteral("B-1"), QStringLiteral("300"));
    f.addDebt(QStringLiteral("B-2"), QStringLiteral("200"));
    const std::unique_ptr<PaymentDesk> desk(f.ui.makeDesk(f.s.session(), party, nullptr));
    showActive(desk.get());
    desk->methodBox()->setCurrentIndex(0);
    desk->accountBox()->setCurrentIndex(1);
    desk->grid()->view()->setFocus();
    // A button's key clicks it as a click of the mouse would, a moment later.
    press(Qt::Key_F2);
    // QTRY_VERIFY waits for the delayed click. Escape then closes only the panel: the desk stays
    // open and focus goes back to the grid.
    QTRY_VERIFY(desk->cashierPanel()->isVisible());
    press(Qt::Key_Escape);
    QVERIFY(!desk->cashierPanel()->isVisible());
    QVERIFY(desk->isVisible());
    QCOMPARE(focused(), desk->grid()->view());

    // A part paid leaves the row open: the desk stays with its rows listed again.
    press(Qt::Key_Return);
    // Enter reopens the panel on the current row, and 120 taken pays only part of it, so the panel
    // closes while both rows stay listed and one unaudited payment of 120 is written.
    QVERIFY(desk->cashierPanel()->isVisible());
    typeText(QStringLiteral("120"));
    press(Qt::Key_Return);
    QVERIFY(!desk->cashierPanel()->isVisible());
    QVERIFY(desk->isVisible());
    QCOMPARE(desk->grid()->rowCount(), 2);
    QCOMPARE(f.payments().size(), 1);
    QVERIFY(f.payments().first().startsWith(QStringLiteral("120/0/")));
    // With no panel open, Escape closes the desk itself.
    press(Qt::Key_Escape);
    QVERIFY(!desk->isVisible());
}

void TestSettlementWindows::amountKeys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("digits") << "1250"
                            << "1250";
    QTest::newRow("one point") << "12.5"
                               << "12.5";
    QTest::newRow("second point refused") << "1.2.5"
                                          << "1.25";
    // Worked rows: 1.2.5 keeps only the first point, giving 1.25; -3a+4,5 loses the signs, the
    // letter and the comma, giving 345; full-width digits are all dropped, leaving nothing.
    QTest::newRow("letters and signs refused") << "-3a+4,5"
                                               << "345";
    QTest::newRow("full-width digits refused") << "１２"
                                               << "";
}

void TestSettlementWindows::amountKeys()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    Fixture f(true);
    // An empty DebtKey, so no stored debt is loaded; the box starts at 0.0 and is emptied before
    // typing.
    const std::unique_ptr<DebtEditor> editor(f.ui.makeEditor(f.s.session(), DebtKey(), nullptr));
    showActive(editor.get());
    editor->amountBox()->setFocus();
    editor->amountBox()->selectAll();
    press(Qt::Key_Backspace);
    typeText(typed);
    QCOMPARE(editor->amountBox()->text(), shown);
}

void TestSettlementWindows::editorWorksOutTheOwed_data()
{
    QTest::addColumn<bool>("receivables");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("rounding");
    QTest::addColumn<QString>("owed");
    QTest::addColumn<QString>("amountAfter");
    // Worked rows: 100 less a rounding of 2.5 owes 97.5, and 860 less 0.6 owes 859.4. An amount
    // left empty is filled back as 0.0 on Enter and owes 0.
    QTest::newRow("receivable") << true << "100"
                                << "2.5"
                                << "97.5"
                                << "100";
    QTest::newRow("payable") << false << "860"
                             << "0.6"
                             << "859.4"
                             << "860";
    QTest::newRow("empty amount becomes 0.0") << true << ""
                                              << ""
                                              << "0"
                                              << "0.0";
}

// Leaving the amount boxes by keyboard works out what is owed.
void TestSettlementWindows::editorWorksOutTheOwed()
{
    QFETCH(bool, receivables);
    QFETCH(QString, amount);
    QFETCH(QString, rounding);
    QFETCH(QString, owed);
    QFETCH(QString, amountAfter);
    Fixture f(receivables);
    const std::unique_ptr<DebtEditor> editor(f.ui.makeEditor(f.s.session(), DebtKey(), nullptr));
    showActive(editor.get());
    QCOMPARE(editor->windowTitle(), f.ui.editorCaption);
    // A new debt starts at 0.0, and the paid and owed boxes are read-only, so owed can only be
    // worked out, never typed.
    QCOMPARE(editor->amountBox()->text(), QStringLiteral("0.0"));
    QVERIFY(editor->paidBox()->isReadOnly());
    QVERIFY(editor->owedBox()->isReadOnly());
    editor->amountBox()->setFocus();
    editor->amountBox()->selectAll();
    press(Qt::Key_Backspace);
    typeText(amount);
    // Enter leaves the amount for the rounding box and puts the amount in its final form; Tab
    // leaving the rounding box works out owed as amount − rounding.
    press(Qt::Key_Return);
    QCOMPARE(focused(), editor->roundingBox());
    QCOMPARE(editor->amountBox()->text(), amountAfter);
    editor->roundingBox()->selectAll();
    press(Qt::Key_Backspace);
    typeText(rounding);
    press(Qt::Key_Tab);
    QCOMPARE(Decimal::fromText(editor->owedBox()->text()), Decimal::fromText(owed));

    // A bill's debt keeps its amount; a debt entered by hand may change it.
    f.addDebt(QStringLiteral("B-9"), QStringLiteral("40"));
    // Two debts of 40: B-9, and one whose document carries the config's manualPrefix. Each editor
    // is opened by document and debt code without being shown; only B-9's amount box must be
    // read-only.
    f.addDebt(f.c.manualPrefix + QStringLiteral("-9"), QStringLiteral("40"));
    for (const QString& document :
         {QStringLiteral("B-9"), QString(f.c.manualPrefix + QStringLiteral("-9"))}) {
        const std::unique_ptr<DebtEditor> change(
            f.ui.makeEditor(f.s.session(), DebtKey{document, f.c.debtPrefix + document}, nullptr));
        QCOMPARE(change->documentBox()->text(), document);
        QCOMPARE(change->partyBox()->text(), party);
        QCOMPARE(change->amountBox()->text(), QStringLiteral("40"));
        QCOMPARE(change->amountBox()->isReadOnly(), document == QStringLiteral("B-9"));
    }
}

void TestSettlementWindows::editorShowsTheStoredOwed_data()
{
    QTest::addColumn<bool>("receivables");
    QTest::newRow("receivable") << true;
    QTest::newRow("payable") << false;
}

// A row owing less than amount − paid (a credit netted with it) shows and keeps what it owes:
// saved untouched it stays as it was; a rounding typed in moves it by the rounding only.
void TestSettlementWindows::editorShowsTheStoredOwed()
{
    QFETCH(bool, receivables);
    Fixture f(receivables);
    // A debt of 420 with nothing paid is forced to owe 400 directly in the table, as if a credit
    // of 20 had been netted with it.
    f.addDebt(QStringLiteral("B-9"), QStringLiteral("420"));
    f.db().exec(QStringLiteral("update ") + quoteIdentifier(f.c.debtTable) + QStringLiteral(" set ") +
                quoteIdentifier(f.c.owed) + QStringLiteral("=400"));
    const DebtKey key{QStringLiteral("B-9"), f.c.debtPrefix + QStringLiteral("B-9")};
    {
        // The first editor lives in its own block so it is destroyed before the second opens on
        // the same key; saved untouched, the row stays 0 paid and 400 owed.
        const std::unique_ptr<DebtEditor> editor(f.ui.makeEditor(f.s.session(), key, nullptr));
        showActive(editor.get());
        QCOMPARE(Decimal::fromText(editor->owedBox()->text()), Decimal(400));
        editor->save();
        QCOMPARE(f.debts(), QStringList{"B-9 0/400/未付清"});
    }
    const std::unique_ptr<DebtEditor> editor(f.ui.makeEditor(f.s.session(), key, nullptr));
    showActive(editor.get());
    // A rounding of 5 moves owed from the stored 400 to 395, not from 420 − 5 = 415.
    editor->roundingBox()->setFocus();
    editor->roundingBox()->selectAll();
    press(Qt::Key_Backspace);
    typeText(QStringLiteral("5"));
    press(Qt::Key_Tab);
    QCOMPARE(Decimal::fromText(editor->owedBox()->text()), Decimal(395));
    editor->save();
    QCOMPARE(f.debts(), QStringList{"B-9 0/395/未付清"});
}

void TestSettlementWindows::debtListColours_data()
{
    QTest::addColumn<bool>("receivables");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QColor>("ground");
    QTest::addColumn<QColor>("text");
    // Each row pairs a debt's amount, paid and state with the expected background and text colour;
    // an invalid QColor means no colour. A negative amount gets red text only; 已付清 gets the yellow
    // ground and 正待审核 the aqua one, both with purple text.
    QTest::newRow("open debt") << true << "100"
                               << "0"
                               << "未付清" << QColor() << QColor();
    QTest::newRow("credit") << true << "-72"
                            << "0"
                            << "未付清" << QColor() << redText;
    QTest::newRow("settled") << true << "100"
                             << "100"
                             << "已付清" << yellowGround << purpleText;
    QTest::newRow("awaiting audit") << true << "100"
                                    << "100"
                                    << "正待审核" << aquaGround << purpleText;
    QTest::newRow("payable credit") << false << "-30"
                                    << "0"
                                    << "未付清" << QColor() << redText;
    QTest::newRow("payable awaiting audit") << false << "80"
                                            << "80"
                                            << "正待审核" << aquaGround << purpleText;
}

void TestSettlementWindows::debtListColours()
{
    QFETCH(bool, receivables);
    QFETCH(QString, amount);
    QFETCH(QString, paid);
    QFETCH(QString, state);
    QFETCH(QColor, ground);
    QFETCH(QColor, text);
    Fixture f(receivables);
    f.addDebt(QStringLiteral("B-1"), amount, paid, state);
    const std::unique_ptr<DebtListWindow> list(f.ui.makeDebtList(f.s.session(), nullptr));
    QCOMPARE(list->windowTitle(), f.ui.debtListCaption);
    QCOMPARE(list->grid()->rowCount(), 1);
    QCOMPARE(list->countLabel()->text(), QStringLiteral("记录数：1"));
    // rowStyle must be empty exactly when neither colour is expected.
    const std::optional<RowStyle> style = list->rowStyle(0);
    QCOMPARE(style.has_value(), ground.isValid() || text.isValid());
    if (style) {
        QCOMPARE(style->background, ground);
        QCOMPARE(style->text, text);
    }
    // Only rows with a background go on to the pixel check.
    if (!ground.isValid())
        return;
    // The ground is what the cells are drawn on, away from the selection.
    showActive(list.get());
    QTableView* view = list->grid()->view();
    // The selection is cleared so the cell is drawn in its own colours; one pixel 3 left of the
    // right edge of column 1, halfway down, is read from a grab of the viewport.
    view->selectionModel()->clear();
    const QRect cell = view->visualRect(list->grid()->model()->index(0, 1));
    const QImage shot = view->viewport()->grab().toImage();
    QCOMPARE(QColor(shot.pixel(cell.right() - 3, cell.center().y())), ground);
}

void TestSettlementWindows::paymentListColours()
{
    Fixture f(true);
    // SK-1 of 200 audited and SK-2 of 50 not, so the footer is 250.00; with two rows, the other
    // row's index is 1 − audited.
    f.addPayment(QStringLiteral("SK-1"), QStringLiteral("200"), 1, QStringLiteral("B-1"));
    f.addPayment(QStringLiteral("SK-2"), QStringLiteral("50"), 0, QStringLiteral("B-2"));
    const std::unique_ptr<PaymentListWindow> list(f.ui.makePaymentList(f.s.session(), nullptr));
    QCOMPARE(list->grid()->rowCount(), 2);
    QCOMPARE(list->grid()->footerText(f.c.payAmount), QStringLiteral("250.00"));
    const int audited = rowOf(list->grid(), f.c.payCode, QStringLiteral("SK-1"));
    // Only the audited payment is styled, yellow ground with purple text.
    QCOMPARE(list->rowStyle(audited), (std::optional<RowStyle>{RowStyle{yellowGround, purpleText}}));
    QCOMPARE(list->rowStyle(1 - audited), std::optional<RowStyle>());
    // The flag reads in words; the stored value stays what the row holds.
    const int flag = list->grid()->columnIndex(QStringLiteral("审核标志"));
    QCOMPARE(list->grid()->cellText(audited, flag), QStringLiteral("已审核"));
    QCOMPARE(list->grid()->cellText(1 - audited, flag), QStringLiteral("未审核"));
    QCOMPARE(list->grid()->rowValue(audited, QStringLiteral("审核标志")).toInt(), 1);
    // The audit state lists again at once.
    list->auditBox()->setCurrentText(QStringLiteral("未审核"));
    // Filtering on 未审核 requeries at once, leaving SK-2 alone and updating the count label.
    QCOMPARE(list->grid()->rowCount(), 1);
    QCOMPARE(list->countLabel()->text(), QStringLiteral("记录数：1"));
    QCOMPARE(list->grid()->rowValue(0, f.c.payCode).toString(), QStringLiteral("SK-2"));
}

// A click on a column title lists again in that column's order, turning it at each click.
void TestSettlementWindows::titleClickListsInThatOrder()
{
    // Three payable debts owing 100, -72 and 500; the list starts in 处理单据 ascending order.
    Fixture f(false);
    f.addDebt(QStringLiteral("B-1"), QStringLiteral("100"));
    f.addDebt(QStringLiteral("B-2"), QStringLiteral("-72"));
    f.addDebt(QStringLiteral("B-3"), QStringLiteral("500"));
    const std::unique_ptr<DebtListWindow> list(f.ui.makeDebtList(f.s.session(), nullptr));
    showActive(list.get());
    QCOMPARE(list->sort(), QStringLiteral(" 处理单据 asc"));
    QHeaderView* header = list->grid()->view()->horizontalHeader();
    const int column = list->grid()->columnIndex(f.c.owed);
    // A point 10 pixels into the owed column's title, halfway down the header.
    const QPoint title(header->sectionViewportPosition(column) + 10, header->height() / 2);
    // The first click sorts owed ascending, so B-2 with -72 leads; the second turns it to
    // descending, so B-3 with 500 leads; all three rows stay listed each time.
    const QString expected[][2] = {{f.c.owed + QStringLiteral(" ASC"), QStringLiteral("B-2")},
                                   {f.c.owed + QStringLiteral(" DESC"), QStringLiteral("B-3")}};
    for (const auto& [sort, first] : expected) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
        QCOMPARE(list->sort(), sort);
        QCOMPARE(list->grid()->rowValue(0, QStringLiteral("处理单据")).toString(), first);
        QCOMPARE(list->grid()->rowCount(), 3);
    }
}

namespace {

// Closes every modal window that opens while it lives, noting each as
// "class party-or-document rows".
class ModalRecorder final
{
public:
    // A 5 ms timer polls for the active modal widget and skips until one is visible. A desk is
    // noted by object name, party and row count, a payment list by object name, document box text
    // and row count, anything else by object name alone; each is then closed as rejected, so a key
    // that opens several modals in turn returns once all of them are closed.
    ModalRecorder()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->isVisible())
                return;
            if (auto* desk = qobject_cast<PaymentDesk*>(w))
                seen << QStringLiteral("%1 %2 %3")
                            .arg(w->objectName(), desk->party())
                            .arg(desk->grid()->rowCount());
            else if (auto* list = qobject_cast<PaymentListWindow*>(w))
                seen << QStringLiteral("%1 %2 %3")
                            .arg(w->objectName(), list->documentBox()->text())
                            .arg(list->grid()->rowCount());
            else
                seen << w->objectName();
            static_cast<QDialog*>(w)->done(QDialog::Rejected);
        });
        // The timer runs from construction until the recorder is destroyed, and it can fire only
        // while an event loop runs, such as the one inside a modal's exec.
        m_timer.start();
    }
    // Filled by the timer; tests copy it out before the recorder goes away.
    QStringList seen;

private:
    QTimer m_timer;
};

} // namespace

void TestSettlementWindows::collectFromList_data()
{
    QTest::addColumn<bool>("receivables");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("right");
    QTest::addColumn<QStringList>("opened"); // %1 the desk, %2 the payment list
    QTest::addColumn<bool>("refused");
    // An open debt with the right opens the desk for 甲商店 with 1 row, then the payment list with an
    // empty document box (hence two spaces) and 0 rows. Without the right the prompter refuses. A
    // debt awaiting audit opens only its payments, filtered to B-1 with 1 row, or nothing and no
    // message without the right; a settled debt opens nothing.
    QTest::newRow("open: desk, then the payments")
        << true << "未付清" << true << QStringList{"%1 甲商店 1", "%2  0"} << false;
    QTest::newRow("open, no right") << true << "未付清" << false << QStringList() << true;
    QTest::newRow("awaiting audit: its payments")
        << true << "正待审核" << true << QStringList{"%2 B-1 1"} << false;
    QTest::newRow("awaiting audit, no right: nothing")
        << true << "正待审核" << false << QStringList() << false;
    QTest::newRow("settled: nothing") << true << "已付清" << true << QStringList() << false;
    QTest::newRow("payable open: desk, then the payments")
        << false << "未付清" << true << QStringList{"%1 甲商店 1", "%2  0"} << false;
    QTest::newRow("payable awaiting audit, no right")
        << false << "正待审核" << false << QStringList() << false;
}

// Double-clicking a row goes where its state leads.
void TestSettlementWindows::collectFromList()
{
    QFETCH(bool, receivables);
    QFETCH(QString, state);
    QFETCH(bool, right);
    QFETCH(QStringList, opened);
    QFETCH(bool, refused);
    Fixture f(receivables);
    // An open debt is written with nothing paid; the other states are written fully paid with 100.
    const bool open = state == QStringLiteral("未付清");
    f.addDebt(QStringLiteral("B-1"), QStringLiteral("100"),
              open ? QStringLiteral("0") : QStringLiteral("100"), state);
    // A payment of yesterday stays out of today's list unless its document is asked for.
    f.addPayment(QStringLiteral("P-1"), QStringLiteral("100"), 0, QStringLiteral("B-1"));
    // Both payments, P-1 for B-1 and P-2 for B-2, are moved to yesterday, so a list of today holds
    // neither while a list filtered to B-1 holds P-1.
    f.addPayment(QStringLiteral("P-2"), QStringLiteral("10"), 0, QStringLiteral("B-2"));
    f.db().exec(QStringLiteral("update ") + quoteIdentifier(f.c.payTable) + QStringLiteral(" set ") +
                    quoteIdentifier(f.c.payDate) + QStringLiteral("=?"),
                {QDate::currentDate().addDays(-1).toString(Qt::ISODate)});
    // The side's payment right is withdrawn for the rows expecting refusal or silence.
    if (!right)
        f.withdrawRight(f.c.payRight);
    const std::unique_ptr<DebtListWindow> list(f.ui.makeDebtList(f.s.session(), nullptr));
    showActive(list.get());
    list->setDates(QDate::currentDate().addDays(-1), QDate::currentDate());
    QCOMPARE(list->grid()->rowCount(), 1);
    f.s.prompter().clear();
    QStringList seen;
    {
        // The recorder lives only for the Return; seen is copied out before the block ends.
        ModalRecorder recorder;
        QTest::keyClick(list->grid()->view(), Qt::Key_Return);
        seen = recorder.seen;
    }
    // %1 and %2 become the side's desk and payment-list class names, which must equal the object
    // names the recorder notes.
    QStringList expected;
    for (const QString& o : opened)
        expected << QString(o)
                        .replace(QStringLiteral("%1"), f.ui.deskClass)
                        .replace(QStringLiteral("%2"), f.ui.payListClass);
    QCOMPARE(seen, expected);
    QCOMPARE(f.s.prompter().texts(), refused ? QStringList{noRightText()} : QStringList());
}

void TestSettlementWindows::managerQuery_data()
{
    QTest::addColumn<bool>("receivables");
    QTest::addColumn<bool>("payments");
    QTest::addColumn<QString>("title");
    QTest::newRow("receivables") << true << false << "客户应收款查询";
    QTest::newRow("receipts") << true << true << "客户收款查询";
    QTest::newRow("payables") << false << false << "采购应付款查询";
    QTest::newRow("payments") << false << true << "采购付款查询";
}

// The manager's query lists, exports and prints; it has no button that writes, and a row's
// Enter or double-click opens no desk.
void TestSettlementWindows::managerQuery()
{
    QFETCH(bool, receivables);
    QFETCH(bool, payments);
    QFETCH(QString, title);
    Fixture f(receivables);
    f.addDebt(QStringLiteral("B-1"), QStringLiteral("100"));
    f.addPayment(QStringLiteral("P-1"), QStringLiteral("10"), 0, QStringLiteral("B-1"));
    // The manager windows are built directly in ManagerQuery mode: for payments Tfrm_xsskgl on the
    // receivable side and Tfrm_skgl on the payable, for debts Tfrm_xsyskgl and Tfrm_cgyfk. The
    // static_cast gives both arms of each conditional the base type.
    const auto query = SettlementListMode::ManagerQuery;
    std::unique_ptr<SettlementListWindow> list;
    if (payments)
        list.reset(receivables ? static_cast<SettlementListWindow*>(new Tfrm_xsskgl(f.s.session(), nullptr, query))
                               : new Tfrm_skgl(f.s.session(), nullptr, query));
    else
        list.reset(receivables ? static_cast<SettlementListWindow*>(new Tfrm_xsyskgl(f.s.session(), nullptr, query))
                               : new Tfrm_cgyfk(f.s.session(), nullptr, query));
    showActive(list.get());
    QCOMPARE(list->windowTitle(), title);
    QCOMPARE(list->grid()->rowCount(), 1);
    // Each writing button must be absent, its lookup giving null; QVERIFY2 names the caption that
    // was found.
    for (const QString& writes : {f.ui.addDebtButton, QStringLiteral("修改当前单据资料"), QStringLiteral("删除当前选择的单据"),
                                  f.ui.addPayButton, f.ui.deletePayButton, QStringLiteral("审核单据")})
        QVERIFY2(!list->button(writes), qPrintable(writes));
    QVERIFY(list->button(QStringLiteral("导出EXCEL")));
    QStringList seen;
    {
        ModalRecorder recorder;
        QTest::keyClick(list->grid()->view(), Qt::Key_Return);
        seen = recorder.seen;
    }
    QCOMPARE(seen, QStringList());
    QVERIFY(f.s.prompter().shown.isEmpty());
    // On a debt view, calling AddDebt directly must still leave the one seeded debt as the only
    // row.
    if (auto* debts = qobject_cast<DebtListWindow*>(list.get())) {
        debts->AddDebt();
        QCOMPARE(f.db().countRows(f.c.debtTable), 1);
    }
}

void TestSettlementWindows::printLists_data()
{
    QTest::addColumn<bool>("receivables");
    QTest::addColumn<bool>("payments");
    QTest::newRow("receivables") << true << false;
    QTest::newRow("receipts") << true << true;
    QTest::newRow("payables") << false << false;
    QTest::newRow("payments") << false << true;
}

// The shipped templates print the list with its title, the period, the rows and the sums.
void TestSettlementWindows::printLists()
{
    QFETCH(bool, receivables);
    QFETCH(bool, payments);
    Fixture f(receivables);
    // The template for the list being printed, payments or debts, is installed before the list is
    // built.
    f.installTemplate(payments ? f.ui.payTemplate : f.ui.debtTemplate);
    // Debts of 1250.5 and -50 sum to 1,200.50, and payments of 300 audited and 200 not sum to
    // 500.00; either list has two rows, printed as 合计：2笔.
    f.addDebt(QStringLiteral("B-1"), QStringLiteral("1250.5"));
    f.addDebt(QStringLiteral("B-2"), QStringLiteral("-50"));
    f.addPayment(QStringLiteral("P-1"), QStringLiteral("300"), 1, QStringLiteral("B-1"));
    f.addPayment(QStringLiteral("P-2"), QStringLiteral("200"), 0, QStringLiteral("B-1"));
    std::unique_ptr<SettlementListWindow> list;
    if (payments)
        list.reset(f.ui.makePaymentList(f.s.session(), nullptr));
    else
        list.reset(f.ui.makeDebtList(f.s.session(), nullptr));
    list->printPreview();
    auto* preview = list->findChild<ReportPreview*>();
    QVERIFY(preview);
    QCOMPARE(preview->pages().size(), 1);
    const QStringList texts = preview->pages().first().texts();
    // All texts are joined with | for the failure messages.
    const QString all = texts.join(u'|');
    QVERIFY2(texts.contains(payments ? f.ui.payReportTitle : f.ui.debtReportTitle), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("日期：") + today + QStringLiteral(" 至 ") + today),
             qPrintable(all));
    QVERIFY2(texts.contains(party), qPrintable(all));
    QVERIFY2(texts.contains(payments ? QStringLiteral("500.00") : QStringLiteral("1,200.50")),
             qPrintable(all));
    QVERIFY2(texts.contains(QStringLiteral("合计：2笔")), qPrintable(all));
    // The payment print shows the audit flag in words, both values present.
    if (payments)
        QVERIFY2(texts.contains(QStringLiteral("已审核")) && texts.contains(QStringLiteral("未审核")),
                 qPrintable(all));
    preview->close();

    // Nothing listed, nothing printed or exported.
    list->setDates(QDate::currentDate().addDays(1), QDate::currentDate().addDays(1));
    // A range of tomorrow alone lists nothing, so print and export each answer with their message.
    f.s.prompter().clear();
    list->printPreview();
    list->exportList();
    QCOMPARE(f.s.prompter().texts(),
             (QStringList{QStringLiteral("当前没有资料可以打印!"), QStringLiteral("当前无数据可导出!")}));
}

// Pictures of the windows for the notes, when MZT_SHOTS_DIR names a folder.
void TestSettlementWindows::screenshots()
{
    const QString folder = shotsFolder();
    if (folder.isEmpty() || onPostgres())
        QSKIP("pictures are taken on SQLite when MZT_SHOTS_DIR names a folder");
    QVERIFY(QDir().mkpath(folder));
    // Receivable rows for the shared party: 500 open, 260 with 60 paid, and a credit of -72; for
    // 乙公司, a settled 1380 and an open 920. One row gets an 订单号 so that column shows a value.
    Fixture f(true);
    f.addDebt(QStringLiteral("X20260512-0003"), QStringLiteral("500"));
    f.addDebt(QStringLiteral("X20260512-0007"), QStringLiteral("260"), QStringLiteral("60"));
    f.addDebt(QStringLiteral("XT20260512-0001"), QStringLiteral("-72"));
    f.addDebt(QStringLiteral("X20260512-0001"), QStringLiteral("1380"), QStringLiteral("1380"),
              QStringLiteral("已付清"), QStringLiteral("乙公司"));
    f.addDebt(QStringLiteral("X20260512-0002"), QStringLiteral("920"), QStringLiteral("0"),
              QStringLiteral("未付清"), QStringLiteral("乙公司"));
    f.db().exec(QStringLiteral("update 销售应收款表 set 订单号='DD-0412' where 处理单据='X20260512-0003'"));

    const std::unique_ptr<PaymentDesk> desk(f.ui.makeDesk(f.s.session(), party, nullptr));
    showActive(desk.get());
    desk->methodBox()->setCurrentText(cash);
    desk->accountBox()->setCurrentText(cash);
    desk->grid()->setCurrentRow(
        rowOf(desk->grid(), QStringLiteral("处理单据"), QStringLiteral("X20260512-0003")));
    // OpenCashier opens the panel on the current row without a key press.
    desk->OpenCashier();
    QVERIFY(desk->cashierPanel()->isVisible());
    QVERIFY(desk->grab().save(folder + QStringLiteral("/receipt_desk_cashier.png")));
    // Enter takes the proposed 500 − 72 = 428, but the 260 row with 60 paid still owes 200, so the
    // desk stays open.
    press(Qt::Key_Return);
    QVERIFY(desk->isVisible()); // the 200 still owed keeps it open
    desk->close();

    const std::unique_ptr<DebtListWindow> list(f.ui.makeDebtList(f.s.session(), nullptr));
    showActive(list.get());
    // The selection is cleared so the picture shows the rows' own colours.
    list->grid()->view()->selectionModel()->clear();
    QVERIFY(list->grab().save(folder + QStringLiteral("/receivables_list.png")));

    const std::unique_ptr<PaymentListWindow> receipts(f.ui.makePaymentList(f.s.session(), nullptr));
    showActive(receipts.get());
    QVERIFY(receipts->grab().save(folder + QStringLiteral("/receipts_list.png")));

    // The editor opened on the part-paid debt of 260.
    const std::unique_ptr<DebtEditor> editor(f.ui.makeEditor(
        f.s.session(),
        DebtKey{QStringLiteral("X20260512-0007"), f.c.debtPrefix + QStringLiteral("X20260512-0007")},
        nullptr));
    showActive(editor.get());
    QVERIFY(editor->grab().save(folder + QStringLiteral("/receivable_editor.png")));

    // A second Fixture, with its own TestSession, for the payable side: 860 owed and a credit of
    // -120, pictured with the cashier open on the 860.
    Fixture p(false);
    p.addDebt(QStringLiteral("J20260512-0004"), QStringLiteral("860"));
    p.addDebt(QStringLiteral("CH20260512-0001"), QStringLiteral("-120"));
    const std::unique_ptr<PaymentDesk> payDesk(p.ui.makeDesk(p.s.session(), party, nullptr));
    showActive(payDesk.get());
    payDesk->grid()->setCurrentRow(
        rowOf(payDesk->grid(), QStringLiteral("处理单据"), QStringLiteral("J20260512-0004")));
    payDesk->OpenCashier();
    QVERIFY(payDesk->grab().save(folder + QStringLiteral("/payment_desk_cashier.png")));
}

// Builds the test program's main; the moc file supplies the Q_OBJECT code for the class declared
// in this source file.
MZT_TEST_MAIN(TestSettlementWindows)
#include "tstui_settlement.moc"
