/*
 * Settles one party's open debts through three parts: a header of payment details, a grid of the
 * party's open debts, and a cashier panel that stays hidden until a debt is opened. setParty lists
 * the debts. OpenCashier, run by F2 or by activating a row, asks m_logic for the selected debt's
 * figures, keeps them in m_figures and shows the panel. TakePayment then hands the header, the
 * party, those figures and the typed amount to m_logic. leaveCashier clears m_figures, and
 * TakePayment does nothing without it. Enter moves through the header fields in m_enterChain via
 * eventFilter.
 */
#include "paymentdesk.h"

#include "datagrid.h"
#include "decimal.h"
#include "lists.h"
#include "prompter.h"
#include "session.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace mzt {

namespace {

// These captions are also keys of m_figureLabels, beside the captions m_ui supplies; OpenCashier
// finds each figure label by them.
const QString roundingCaption = QStringLiteral("去零头:");
const QString dateCaption = QStringLiteral("发生日期:");
const QString owedCaption = QStringLiteral("尚欠款:");
const QString deductionCaption = QStringLiteral("应扣款:");

// rowStyle reads the paid column through config.paid, and DebtKeyOf reads the selected row with
// the same config.
QList<GridColumn> openDebtColumns(const SettlementConfig& c)
{
    return {
        textColumn(QStringLiteral("发生日期"), 90),
        textColumn(c.dueDate, 90),
        moneyColumn(c.amount, 90, false),
        moneyColumn(QStringLiteral("去零头"), 70, false),
        moneyColumn(c.paid, 90, false),
        moneyColumn(c.owed, 100, false),
        textColumn(documentColumn, 140),
        textColumn(QStringLiteral("订单号"), 90),
        textColumn(c.debtCode, 150),
    };
}

QString figureText(const Decimal& d)
{
    return d.format(QStringLiteral("0.00"));
}

} // namespace

PaymentDesk::PaymentDesk(Session& session, const SettlementUi& ui, const QString& party, QWidget* parent)
    : QDialog(parent), m_s(session), m_ui(ui), m_logic(session, ui.config)
{
    setObjectName(ui.deskClass);
    setWindowTitle(ui.deskCaption);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    auto* toolbar = new QHBoxLayout;
    // Toolbar buttons take no keyboard focus and are not auto-default, so Enter in the form does
    // not press them. A shortcut also shows as the tooltip.
    const auto addButton = [this, toolbar](const QString& caption, const QKeySequence& key,
                                           std::function<void()> action) {
        auto* b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        if (!key.isEmpty()) {
            b->setShortcut(key);
            b->setToolTip(key.toString(QKeySequence::NativeText));
        }
        connect(b, &QPushButton::clicked, this, std::move(action));
        toolbar->addWidget(b);
        m_buttons << b;
    };
    addButton(ui.openCashierButton, QKeySequence(Qt::Key_F2), [this] { OpenCashier(); });
    // Calls QDialog::reject directly, past the override, so this closes the desk even while the
    // cashier is open.
    addButton(QStringLiteral("退出管理"), QKeySequence(), [this] { QDialog::reject(); });
    toolbar->addStretch();
    layout->addLayout(toolbar);
    layout->addWidget(buildHeader());

    auto* body = new QHBoxLayout;
    m_grid = new DataGrid(this);
    m_grid->setColumns(openDebtColumns(ui.config));
    m_grid->setToolTip(ui.deskHint);
    m_grid->view()->setItemDelegate(
        new RowStyleDelegate([this](int row) { return rowStyle(row); }, m_grid->view()));
    // Activating a row opens the cashier, like F2.
    connect(m_grid, &DataGrid::rowActivated, this, [this] { OpenCashier(); });
    body->addWidget(m_grid, 1);
    body->addWidget(buildCashier());
    layout->addLayout(body, 1);

    // This is the Enter order through the header, ending at the grid. Each widget but the last
    // gets the filter, and Tab follows the same order.
    m_enterChain = {m_date, m_party, m_handler, m_invoice, m_method, m_account, m_remark, m_grid->view()};
    for (int i = 0; i + 1 < m_enterChain.size(); ++i) {
        m_enterChain.at(i)->installEventFilter(this);
        setTabOrder(m_enterChain.at(i), m_enterChain.at(i + 1));
    }
    resize(960, 560);

    // With a party given, its debts are listed at once; otherwise the user starts by finding one.
    if (party.trimmed().isEmpty())
        m_party->setFocus();
    else
        setParty(party);
}

QWidget* PaymentDesk::buildHeader()
{
    auto* area = new QFrame(this);
    area->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(area);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    const auto place = [area, grid](int row, int column, const QString& caption, QWidget* field,
                                    int span = 1) {
        auto* label = new QLabel(caption, area);
        label->setBuddy(field);
        grid->addWidget(label, row, column, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(field, row, column + 1, 1, span);
    };

    m_date = new QDateEdit(QDate::currentDate(), area);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    m_party = new QLineEdit(area);
    m_party->setPlaceholderText(QStringLiteral("按 [回车键] 或 F3 ") + m_ui.findParty);
    m_handler = new QLineEdit(QStringLiteral("系统操作员"), area);
    m_invoice = new QLineEdit(QStringLiteral("0001"), area);
    m_method = new QComboBox(area);
    m_account = new QComboBox(area);
    // A database error is shown and leaves the method and account lists empty; the desk still
    // opens.
    try {
        QStringList methods;
        FillFinanceList(m_s.db, 4, methods);
        m_method->addItems(methods);
        QStringList accounts;
        FillFinanceList(m_s.db, 1, accounts);
        m_account->addItems(accounts);
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
    // Where the money goes is always chosen, never assumed.
    m_method->setCurrentIndex(-1);
    m_account->setCurrentIndex(-1);
    m_remark = new QLineEdit(area);

    // F3 opens the party browser, as Enter does in the party box.
    auto* find = new QPushButton(m_ui.findParty, area);
    find->setAutoDefault(false);
    find->setFocusPolicy(Qt::NoFocus);
    find->setShortcut(QKeySequence(Qt::Key_F3));
    find->setToolTip(QStringLiteral("F3"));
    connect(find, &QPushButton::clicked, this, [this] { findParty(); });
    m_buttons << find;

    // Row 0 holds the date, the party over two columns and the find button in column 5; the remark
    // spans four columns on row 3.
    place(0, 0, m_ui.deskDateLabel, m_date);
    place(0, 2, m_ui.partyLabel, m_party, 2);
    grid->addWidget(find, 0, 5);
    place(1, 0, QStringLiteral("经手人："), m_handler);
    place(1, 2, QStringLiteral("发票号："), m_invoice);
    place(2, 0, m_ui.methodLabel, m_method);
    place(2, 2, m_ui.accountLabel, m_account);
    place(3, 0, QStringLiteral("备注："), m_remark, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(4, 1);
    return area;
}

QFrame* PaymentDesk::buildCashier()
{
    m_cashier = new QFrame(this);
    m_cashier->setObjectName(QStringLiteral("cashier"));
    m_cashier->setFrameShape(QFrame::Box);
    m_cashier->setFixedWidth(280);
    auto* layout = new QVBoxLayout(m_cashier);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(8);

    auto* title = new QLabel(m_ui.cashierTitle, m_cashier);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(6);
    // The figure rows appear in this order, then the amount box. OpenCashier fills and shows the
    // panel, which starts hidden.
    const QString captions[] = {m_ui.cashierAmount, m_ui.cashierPaid, roundingCaption,
                                dateCaption,        owedCaption,      deductionCaption};
    int row = 0;
    for (const QString& caption : captions) {
        auto* value = new QLabel(m_cashier);
        value->setFrameShape(QFrame::Panel);
        value->setFrameShadow(QFrame::Sunken);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumHeight(24);
        if (caption == owedCaption || caption == deductionCaption) {
            QFont f = value->font();
            f.setBold(true);
            value->setFont(f);
        }
        form->addWidget(new QLabel(caption, m_cashier), row, 0, Qt::AlignRight | Qt::AlignVCenter);
        form->addWidget(value, row, 1);
        m_figureLabels.insert(caption, value);
        ++row;
    }
    m_amountBox = new QLineEdit(m_cashier);
    RestrictToAmountKeys(m_amountBox);
    m_amountBox->setAlignment(Qt::AlignRight);
    QFont amountFont = m_amountBox->font();
    amountFont.setPointSizeF(amountFont.pointSizeF() * 1.6);
    amountFont.setBold(true);
    m_amountBox->setFont(amountFont);
    auto* amountLabel = new QLabel(m_ui.thisPayment, m_cashier);
    amountLabel->setBuddy(m_amountBox);
    form->addWidget(amountLabel, row, 0, Qt::AlignRight | Qt::AlignVCenter);
    form->addWidget(m_amountBox, row, 1);
    form->setColumnStretch(1, 1);
    layout->addLayout(form);
    layout->addSpacing(6);
    // Enter in the amount box takes the payment, like the confirm button.
    connect(m_amountBox, &QLineEdit::returnPressed, this, [this] { TakePayment(); });

    auto* buttons = new QHBoxLayout;
    for (const auto& [caption, action] :
         {std::pair<QString, std::function<void()>>{m_ui.confirmButton, [this] { TakePayment(); }},
          {m_ui.leaveCashierButton, [this] { leaveCashier(); }}}) {
        auto* b = new QPushButton(caption, m_cashier);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        buttons->addWidget(b);
        m_buttons << b;
    }
    layout->addLayout(buttons);
    auto* keys = new QLabel(QStringLiteral("回车键确认  Esc键退出"), m_cashier);
    keys->setAlignment(Qt::AlignCenter);
    keys->setEnabled(false);
    layout->addWidget(keys);
    layout->addStretch();
    m_cashier->hide();
    return m_cashier;
}

QLabel* PaymentDesk::figure(const QString& caption) const
{
    return m_figureLabels.value(caption);
}

// Linear search by text over the toolbar, find and cashier buttons; the first match wins, and
// nullptr means none.
QPushButton* PaymentDesk::button(const QString& caption) const
{
    for (QPushButton* b : m_buttons) {
        if (b->text() == caption)
            return b;
    }
    return nullptr;
}

std::optional<RowStyle> PaymentDesk::rowStyle(int row) const
{
    // Nothing paid on the row yet.
    if (Decimal::fromVariant(m_grid->rowValue(row, m_ui.config.paid)).isZero())
        return RowStyle{yellowGround, purpleText};
    return std::nullopt;
}

void PaymentDesk::setParty(const QString& name)
{
    // Trimmed, so the stored name compares equal to the trimmed box text in findParty.
    m_partyName = name.trimmed();
    m_party->setText(m_partyName);
    m_party->setCursorPosition(0);
    // Leaving the cashier first drops the figures of the previous debt, so TakePayment cannot use
    // them for the new party.
    leaveCashier();
    // true lets m_logic tell the user when the party has no open debts.
    listOpenDebts(true);
    // Where the money goes is chosen next, unless it already is; then the grid keeps the focus.
    if (m_method->currentIndex() < 0)
        m_method->setFocus();
    else if (m_account->currentIndex() < 0)
        m_account->setFocus();
}

void PaymentDesk::findParty()
{
    leaveCashier();
    // A name typed over the party's (or into the empty box) narrows the browser's list.
    const QString typed = m_party->text().trimmed();
    // An unchanged name passes an empty filter, so the browser shows all; with party A and "B"
    // typed, the browser gets "B". Cancelling puts the current party's name back.
    if (const std::optional<QString> name = m_ui.browseParty(m_s, this, typed == m_partyName ? QString() : typed))
        setParty(*name);
    else
        m_party->setText(m_partyName);
}

void PaymentDesk::listOpenDebts(bool sayWhenNone)
{
    Rows rows;
    // On a database error the message is shown and the grid is cleared, as rows stays empty.
    try {
        rows = m_logic.OpenDebts(m_partyName, sayWhenNone);
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
    m_grid->setRows(rows);
}

void PaymentDesk::OpenCashier()
{
    const int row = m_grid->currentRow();
    // With a party but no selected row there is nothing to open, and nothing is said.
    if (!m_partyName.isEmpty() && row < 0)
        return;
    const DebtKey key = DebtKeyOf(*m_grid, row, m_ui.config);
    // Without a party this only says so.
    m_figures = m_logic.OpenCashier(m_partyName, key);
    // Without figures and with a party, the debts are listed again quietly, without the no-debts
    // message.
    if (!m_figures) {
        if (!m_partyName.isEmpty())
            listOpenDebts(false);
        return;
    }
    const CashierFigures& f = *m_figures;
    figure(m_ui.cashierAmount)->setText(figureText(f.amount));
    figure(m_ui.cashierPaid)->setText(figureText(f.paid));
    // negateRounding only flips the sign shown; m_figures keeps the value as given.
    figure(roundingCaption)->setText(figureText(m_ui.negateRounding ? -f.rounding : f.rounding));
    figure(dateCaption)->setText(f.date);
    figure(owedCaption)->setText(figureText(f.owedNow));
    figure(deductionCaption)->setText(figureText(f.deduction));
    // Prefilled with the amount owed now and selected, so Enter offers that amount and typing
    // replaces it.
    m_amountBox->setText(f.owedNow.toString());
    m_cashier->show();
    m_amountBox->setFocus();
    m_amountBox->selectAll();
}

DeskHeader PaymentDesk::header() const
{
    // An unset method or account gives empty text, as a combo box at index -1 has no current text;
    // TakePayment judges it.
    DeskHeader h;
    h.date = m_date->date();
    h.handler = m_handler->text().trimmed();
    h.invoice = m_invoice->text().trimmed();
    h.method = m_method->currentText().trimmed();
    h.account = m_account->currentText().trimmed();
    h.remark = m_remark->text().trimmed();
    return h;
}

void PaymentDesk::TakePayment()
{
    // Needs figures from OpenCashier and a visible panel; an Enter or confirm arriving otherwise
    // does nothing.
    if (!m_figures || !m_cashier->isVisible())
        return;
    const TakeResult result =
        m_logic.TakePayment(header(), m_partyName, *m_figures, m_amountBox->text().trimmed());
    // A refused payment keeps the cashier open with the amount selected for correction.
    if (result == TakeResult::Refused) {
        m_amountBox->setFocus();
        m_amountBox->selectAll();
        return;
    }
    // Any other result closes the cashier and lists quietly; when no open debts remain, accept
    // closes the desk.
    leaveCashier();
    listOpenDebts(false);
    if (m_grid->rowCount() == 0)
        accept();
}

void PaymentDesk::leaveCashier()
{
    // Clearing the figures makes TakePayment do nothing until a debt is opened again.
    m_figures.reset();
    m_cashier->hide();
    m_grid->view()->setFocus();
}

void PaymentDesk::reject()
{
    // Esc first leaves the cashier, then the desk.
    if (m_cashier->isVisible()) {
        leaveCashier();
        return;
    }
    QDialog::reject();
}

bool PaymentDesk::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter in the party box opens the browser. In any other chain widget it moves focus to
        // the next one, e.g. from the handler box to the invoice box. Consumed keys do not reach
        // the dialog's own handling.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_party) {
                findParty();
                return true;
            }
            // The amount box is not in the chain; its returnPressed handles Enter instead.
            const qsizetype at = m_enterChain.indexOf(qobject_cast<QWidget*>(watched));
            if (at >= 0 && at + 1 < m_enterChain.size()) {
                m_enterChain.at(at + 1)->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    // Other keys and widgets go on to QDialog as usual.
    return QDialog::eventFilter(watched, event);
}

} // namespace mzt
