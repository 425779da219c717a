/*
 * Builds and drives the customer part of a bill header: the customer's name and code, salesperson,
 * settlement account, invoice number and remark, with the order number, arrears and zero-stock
 * switch only when the Extras ask for them. buildHeader creates and places the fields and chains
 * the Enter keys toward the first bill line. A customer found by name, by code or from the browse
 * window goes through takeCustomer, which fills the fields; applyPricing then hands code, price
 * class and history switch to the line model, and refreshArrears reloads the debt. readHeader and
 * showHeader copy the fields to and from the bill engine by column name, and database errors are
 * shown through the prompter.
 */
#include "customerbillwindow.h"
#include "numbers.h"

#include "billlineeditor.h"
#include "check_khzl_frm.h"
#include "customerpicklist.h"
#include "decimal.h"
#include "prompter.h"
#include "salesbills.h"
#include "session.h"
#include "typingpicklist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace mzt {

namespace {

const QString nameHint = QStringLiteral("输入客户速记码 或 直接输入客户名称或按 [回车键] 选择客户");

// Each field's object name is its caption, so the fields can be told apart by objectName.
QLineEdit* textField(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

// Extras is read only by buildHeader, so which optional fields exist is fixed once the header is
// built.
CustomerBillWindow::CustomerBillWindow(Session& session, const BillKind& kind, Extras extras, QWidget* parent)
    : BillWindow(session, kind, parent), m_extras(std::move(extras))
{
}

// Optional fields are created only when their Extra is set; the other pointers stay null, and the
// later methods test m_order or m_arrears before touching them.
void CustomerBillWindow::buildHeader(QGridLayout* grid)
{
    QWidget* area = grid->parentWidget();
    m_name = textField(area, QStringLiteral("客户名称"));
    m_name->setToolTip(nameHint);
    m_name->setPlaceholderText(nameHint);
    m_code = textField(area, QStringLiteral("客户编号"));
    m_salesperson = editableChoice(area, QStringLiteral("业务员"));
    m_account = editableChoice(area, QStringLiteral("结账方式"));
    if (m_extras.orderNumber)
        m_order = textField(area, QStringLiteral("订单号"));
    m_invoice = textField(area, QStringLiteral("发票号码"));
    m_remark = textField(area, QStringLiteral("备注"));
    if (m_extras.arrears) {
        m_arrears = textField(area, QStringLiteral("合计欠款金额"));
        // Shown, never typed: the ground of a field that takes no typing.
        setFieldEditable(m_arrears, false);
        // NoFocus keeps Tab and clicks from landing in the arrears field.
        m_arrears->setFocusPolicy(Qt::NoFocus);
        m_arrears->setText(QStringLiteral("0.00"));
    }
    m_findCustomer = new QPushButton(QStringLiteral("查找客户"), area);
    m_findCustomer->setObjectName(QStringLiteral("查找客户"));
    m_findCustomer->setToolTip(QStringLiteral("打开客户档案浏览选择客户"));
    m_findCustomer->setAutoDefault(false);
    m_findCustomer->setFocusPolicy(Qt::NoFocus);
    // The browse button starts hidden; setHeaderEditable shows it only while the header can be
    // edited.
    m_findCustomer->setVisible(false);
    m_priceClass = textField(area, QStringLiteral("性质"));
    setFieldEditable(m_priceClass, false);
    m_priceClass->setFocusPolicy(Qt::NoFocus);
    m_historyPrice = new QCheckBox(QStringLiteral("使用客户历史售价"), area);
    m_historyPrice->setObjectName(QStringLiteral("使用客户历史售价"));
    m_historyPrice->setToolTip(m_extras.historyHint);
    // History prices start on; the toggled connection made further down reapplies pricing on every
    // change.
    m_historyPrice->setChecked(true);
    if (m_extras.zeroStock) {
        m_zeroStock = new QCheckBox(QStringLiteral("允许零库存销售"), area);
        m_zeroStock->setObjectName(QStringLiteral("允许零库存销售"));
        // Checked means zero-stock selling is allowed, so the line model gets the inverse as its
        // stock check. The connection is made after setChecked, so this starting state is not
        // passed to the line model here.
        m_zeroStock->setChecked(true);
        connect(m_zeroStock, &QCheckBox::toggled, this,
                [this](bool allowed) { engine().lines().setStockCheck(!allowed); });
    }

    // place puts a right-aligned label, buddied to the field, in the given column and the field in
    // the next, so each caption and field pair takes two grid columns.
    const auto place = [grid, area](int row, int column, const QString& caption, QWidget* field) {
        auto* l = new QLabel(caption, area);
        l->setBuddy(field);
        grid->addWidget(l, row, column, Qt::AlignRight);
        grid->addWidget(field, row, column + 1);
    };
    place(0, 0, QStringLiteral("客户名称"), m_name);
    place(0, 2, QStringLiteral("客户编号"), m_code);
    place(0, 4, QStringLiteral("业务员"), m_salesperson);
    place(0, 6, QStringLiteral("结账方式"), m_account);
    grid->addWidget(m_findCustomer, 0, 8);
    // Row 1 packs from the left in steps of two: on a sales bill the order number takes 0, invoice
    // 2, remark 4 and class 6; without an order field the invoice starts at 0, remark 2, class 4.
    int column = 0;
    if (m_order) {
        place(1, column, QStringLiteral("订单号"), m_order);
        column += 2;
    }
    place(1, column, QStringLiteral("发票号码"), m_invoice);
    column += 2;
    place(1, column, QStringLiteral("备注"), m_remark);
    column += 2;
    place(1, column, QStringLiteral("性质"), m_priceClass);
    if (m_arrears)
        place(2, 0, QStringLiteral("合计欠款金额"), m_arrears);
    grid->addWidget(m_historyPrice, 2, 2, 1, 2);
    if (m_zeroStock)
        grid->addWidget(m_zeroStock, 2, 4, 1, 2);
    // The odd columns hold the fields; the name's column gets three times the stretch of the
    // others.
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 1);
    grid->setColumnStretch(7, 1);

    // Runs only now, once both combo boxes exist.
    fillChoices();

    connect(m_historyPrice, &QCheckBox::toggled, this, [this] { applyPricing(); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { findCustomerByName(); });
    connect(m_code, &QLineEdit::returnPressed, this, [this] { findCustomerByCode(); });
    connect(m_findCustomer, &QPushButton::clicked, this, [this] { browseCustomers(); });
    // A row taken from this list is rebuilt into a CustomerChoice from its texts with fromValues,
    // then taken like any other pick.
    m_customerList = new TypingPickList(m_name,
                                        {GridColumn{QStringLiteral("编码"), QStringLiteral("编码")},
                                         GridColumn{QStringLiteral("公司名"), QStringLiteral("公司名")},
                                         GridColumn{QStringLiteral("联系人"), QStringLiteral("联系人")},
                                         GridColumn{QStringLiteral("电话一"), QStringLiteral("电话")}},
                                        this);
    m_customerList->grid()->setObjectName(QStringLiteral("customerList"));
    connect(m_customerList, &TypingPickList::rowTaken, this,
            [this](int row) { takeCustomer(CustomerChoice::fromValues(m_customerList->rowTexts(row))); });
    // Typing refreshes the list only while the bill is being edited and the trimmed text is not
    // empty; otherwise, and when the query fails, the list hides.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (engine().state() != BillState::Editing || text.trimmed().isEmpty()) {
            m_customerList->hide();
            return;
        }
        try {
            m_customerList->showRows(CustomerLookup(session().db).FindCustomers(text.trimmed()));
        } catch (const DbError& e) {
            m_customerList->hide();
            session().prompter.error(e.message());
        }
    });
    // Enter moves through salesperson, account, order number when present, invoice and remark, and
    // then on to the first bill line.
    connect(m_salesperson->lineEdit(), &QLineEdit::returnPressed, this, [this] { m_account->setFocus(); });
    // The target after the account is fixed here, since m_order is not replaced after buildHeader.
    QWidget* afterAccount = m_order ? static_cast<QWidget*>(m_order) : m_invoice;
    connect(m_account->lineEdit(), &QLineEdit::returnPressed, this,
            [afterAccount] { afterAccount->setFocus(); });
    if (m_order)
        connect(m_order, &QLineEdit::returnPressed, this, [this] { m_invoice->setFocus(); });
    connect(m_invoice, &QLineEdit::returnPressed, this, [this] { m_remark->setFocus(); });
    connect(m_remark, &QLineEdit::returnPressed, this, [this] { lineEditor()->focusLine(0); });
}

// Salespeople come sorted by name, accounts in the order the query returns them, both trimmed. A
// query error stops the filling at that point and is shown.
void CustomerBillWindow::fillChoices()
{
    try {
        for (const Row& r :
             session().db.query(QStringLiteral("select 业务员姓名 from 业务员 order by 业务员姓名")))
            m_salesperson->addItem(r.value(0).toString().trimmed());
        for (const Row& r : session().db.query(QStringLiteral("select 科目名称 from 银行账户")))
            m_account->addItem(r.value(0).toString().trimmed());
    } catch (const DbError& e) {
        session().prompter.error(e.message());
    }
    // Index -1 leaves both boxes blank, so nothing is proposed until a value is chosen or a bill
    // is shown.
    m_salesperson->setCurrentIndex(-1);
    m_account->setCurrentIndex(-1);
}

// Enter is ignored while the name field is read-only.
void CustomerBillWindow::findCustomerByName()
{
    if (m_name->isReadOnly())
        return;
    Rows rows;
    try {
        rows = CustomerLookup(session().db).FindCustomers(m_name->text().trimmed());
    } catch (const DbError& e) {
        m_customerList->hide();
        session().prompter.error(e.message());
        return;
    }
    // Several matches fill the list and give it the cursor, and the pick comes back through
    // rowTaken. One match is taken directly. No match shows a message, and takeCustomer with no
    // value then clears the customer fields and returns the cursor to the name.
    if (rows.size() > 1) {
        m_customerList->showRows(rows);
        m_customerList->focusList();
        return;
    }
    if (rows.isEmpty())
        session().prompter.message(CustomerLookup::notFoundText());
    takeCustomer(rows.isEmpty() ? std::nullopt : std::optional(CustomerChoice::fromRow(rows.first())));
}

DataGrid* CustomerBillWindow::customerList() const
{
    return m_customerList->grid();
}

// The pick list handles one match or a choice among several; its result, empty or not, goes
// through takeCustomer as a name look-up does.
void CustomerBillWindow::findCustomerByCode()
{
    if (m_code->isReadOnly())
        return;
    try {
        takeCustomer(CustomerPickList::findByCodeAndPick(session(), m_code->text().trimmed(), this));
    } catch (const DbError& e) {
        session().prompter.error(e.message());
    }
}

// The arrears are refreshed even when the browse window is closed without a choice.
void CustomerBillWindow::browseCustomers()
{
    if (engine().state() != BillState::Editing)
        return;
    const std::optional<CustomerChoice> choice = Tfrm_check_khzl::choose(session(), this);
    if (choice) {
        // Another customer's price class no longer applies; Enter fetches the new one.
        if (choice->code != m_code->text().trimmed())
            m_priceClass->clear();
        m_name->setText(choice->name);
        m_name->setCursorPosition(0);
        m_code->setText(choice->code);
        // With a changed code the class was just cleared, so pricing follows the new code alone;
        // with the same code the old class stays in force.
        applyPricing();
    }
    refreshArrears();
}

// Called with toLines false, so re-reading the customer leaves the cursor where it is; with no
// code and no name the stored header stays untouched.
void CustomerBillWindow::lookUpCustomerAgain()
{
    const QString code = m_code->text().trimmed();
    const QString name = m_name->text().trimmed();
    if (code.isEmpty() && name.isEmpty())
        return;
    try {
        // The stored code names the customer exactly; a bill without one (or whose code is no
        // longer on file) looks its name up as Enter does.
        const Rows byCode = code.isEmpty() ? Rows() : CustomerLookup(session().db).FindCustomersByCode(code);
        // Only exactly one row by code counts as found; zero or several fall back to the name,
        // which the pick list resolves.
        if (byCode.size() == 1)
            takeCustomer(CustomerChoice::fromRow(byCode.first()), false);
        else
            takeCustomer(CustomerPickList::findAndPick(session(), name, this), false);
    } catch (const DbError& e) {
        session().prompter.error(e.message());
    }
}

void CustomerBillWindow::takeCustomerOf(const QString& code, const QString& name)
{
    // Unlike the other look-ups, a database error here is not caught and reaches the caller.
    const Rows rows = code.isEmpty() ? Rows() : CustomerLookup(session().db).FindCustomersByCode(code);
    if (rows.size() == 1) {
        takeCustomer(CustomerChoice::fromRow(rows.first()), false);
        return;
    }
    // Otherwise the code and name are kept as given, the class is cleared and pricing follows the
    // code alone.
    m_customerList->hide();
    m_name->setText(name);
    m_name->setCursorPosition(0);
    m_code->setText(code);
    m_priceClass->clear();
    applyPricing();
    refreshArrears();
}

// toLines moves the cursor to the first bill line after a pick; the re-reading paths pass false.
void CustomerBillWindow::takeCustomer(const std::optional<CustomerChoice>& choice, bool toLines)
{
    m_customerList->hide();
    if (!choice) {
        // Nothing taken: the customer fields start again.
        m_name->clear();
        m_code->clear();
        m_priceClass->clear();
        if (m_arrears)
            m_arrears->setText(QStringLiteral("0.00"));
        applyPricing();
        m_name->setFocus();
        return;
    }
    m_name->setText(choice->name);
    m_name->setCursorPosition(0);
    m_code->setText(choice->code);
    m_priceClass->setText(choice->priceClass);
    // A customer with no stored account proposes 现金.
    showChoice(m_account, choice->account.isEmpty() ? QStringLiteral("现金") : choice->account);
    // Must follow the field updates, since applyPricing reads code and class back from the fields.
    applyPricing();
    refreshArrears();
    if (toLines)
        lineEditor()->focusLine(0);
}

// Builds the pricing only from what the fields show now, so callers set the code and class first.
void CustomerBillWindow::applyPricing()
{
    CustomerPricing pricing;
    pricing.customerCode = m_code->text().trimmed();
    pricing.priceClass = m_priceClass->text().trimmed();
    pricing.useHistory = m_historyPrice->isChecked();
    engine().lines().setCustomer(pricing);
}

void CustomerBillWindow::refreshArrears()
{
    if (!m_arrears)
        return;
    try {
        // The debt is looked up by the name in the field, not by the code, and formatted with the
        // amount picture.
        m_arrears->setText(CustomerArrears(session().db, m_name->text().trimmed()).format(AmountPicture()));
    } catch (const DbError& e) {
        session().prompter.error(e.message());
    }
}

// The order number is written to the 发票号 column and the invoice number to 发票号码; without an order
// field 发票号 gets an empty string. A bill with no rounding is written with 本次收款 set to "0".
void CustomerBillWindow::readHeader(BillEngine& engine)
{
    engine.setHeaderValue(QStringLiteral("客户名称"), m_name->text().trimmed());
    engine.setHeaderValue(QStringLiteral("客户编码"), m_code->text().trimmed());
    engine.setHeaderValue(QStringLiteral("业务员"), m_salesperson->currentText().trimmed());
    engine.setHeaderValue(QStringLiteral("帐户"), m_account->currentText().trimmed());
    engine.setHeaderValue(QStringLiteral("发票号"), m_order ? m_order->text().trimmed() : QString());
    engine.setHeaderValue(QStringLiteral("发票号码"), m_invoice->text().trimmed());
    engine.setHeaderValue(QStringLiteral("备注"), m_remark->text().trimmed());
    engine.setHeaderValue(QStringLiteral("货位"), m_place);
    engine.setHeaderValue(QStringLiteral("摘要"), m_summary);
    engine.setHeaderValue(QStringLiteral("本次收款"),
                          m_rounding.isEmpty() ? QStringLiteral("0") : m_rounding);
}

void CustomerBillWindow::showHeader(const BillEngine& engine)
{
    // Each value is read by column name, turned to text and trimmed.
    const auto value = [&engine](const char* column) {
        return engine.headerValue(QString::fromUtf8(column)).toString().trimmed();
    };
    m_name->setText(value("客户名称"));
    m_name->setCursorPosition(0);
    m_code->setText(value("客户编码"));
    showChoice(m_salesperson, value("业务员"));
    showChoice(m_account, value("帐户"));
    if (m_order)
        m_order->setText(value("发票号"));
    m_invoice->setText(value("发票号码"));
    m_remark->setText(value("备注"));
    // Kept unchanged so that readHeader writes them back as they were read.
    m_place = value("货位");
    m_summary = value("摘要");
    m_rounding = value("本次收款");
    if (m_rounding.isEmpty())
        m_rounding = QStringLiteral("0");
    // The price class shows only what a look-up has just found; a shown bill keeps pricing
    // by its customer's class, so that a modification proposes the customer's prices.
    m_priceClass->clear();
    // The class is looked up afresh by code but only handed to the line model, not shown; a failed
    // or empty look-up leaves the class empty.
    CustomerPricing pricing;
    pricing.customerCode = m_code->text().trimmed();
    pricing.useHistory = m_historyPrice->isChecked();
    if (!pricing.customerCode.isEmpty()) {
        try {
            const Rows rows = CustomerLookup(session().db).FindCustomersByCode(pricing.customerCode);
            if (!rows.isEmpty())
                pricing.priceClass = CustomerChoice::fromRow(rows.first()).priceClass;
        } catch (const DbError& e) {
            session().prompter.error(e.message());
        }
    }
    // this-> is needed because the parameter named engine hides the member function engine().
    this->engine().lines().setCustomer(pricing);
    if (m_arrears) {
        // An empty name shows 0.00 without querying.
        if (m_name->text().trimmed().isEmpty())
            m_arrears->setText(QStringLiteral("0.00"));
        else
            refreshArrears();
    }
    // Only a stored bill opened for editing re-reads its customer's class and account; a new bill
    // keeps what was just set.
    if (engine.state() == BillState::Editing && !engine.isNewBill())
        lookUpCustomerAgain();
}

// The price class and arrears fields are not in this list; they stay read-only whatever is passed.
// The list under the name is hidden once editing stops.
void CustomerBillWindow::setHeaderEditable(bool editable)
{
    for (QWidget* field : {static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_code),
                           static_cast<QWidget*>(m_salesperson), static_cast<QWidget*>(m_account),
                           static_cast<QWidget*>(m_invoice), static_cast<QWidget*>(m_remark)})
        setFieldEditable(field, editable);
    if (m_order)
        setFieldEditable(m_order, editable);
    m_findCustomer->setVisible(editable);
    if (!editable)
        m_customerList->hide();
}

QWidget* CustomerBillWindow::firstHeaderField() const
{
    return m_name;
}

} // namespace mzt
