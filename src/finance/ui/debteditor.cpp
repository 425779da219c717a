/*
 * A modal dialog enters a new debt or changes a stored one. The constructor builds the form, loads
 * the row named by the key when there is one, and then works out what is owed. When focus leaves
 * the amount or rounding box, recomputeOwed passes their texts and the stored row's figures to
 * Settlement::OwedOf, and the read-only owed box shows the result. Save copies every box into a
 * DebtInput and closes the dialog only when Settlement accepts it. Enter moves focus along one
 * chain of fields, which is also the Tab order.
 */
#include "debteditor.h"

#include "decimal.h"
#include "prompter.h"
#include "session.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace mzt {

namespace {

// The amount, rounding and paid boxes start with this text, and an emptied amount or rounding box
// is set back to it.
const QString zeroText = QStringLiteral("0.0");

// Date boxes open on today's date, show it as yyyy-MM-dd and offer a calendar popup.
QDateEdit* newDateBox(QWidget* parent)
{
    auto* box = new QDateEdit(QDate::currentDate(), parent);
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    box->setCalendarPopup(true);
    return box;
}

// A box that only shows: no cursor, the window's ground.
void showOnly(QLineEdit* box)
{
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    box->setPalette(p);
}

// The stored money value goes through Decimal, so the box shows Decimal's own text form whatever
// type the column holds.
QString storedAmount(const Row& row, const QString& column)
{
    return Decimal::fromVariant(row.value(column)).toString();
}

// A QDate value is used as it is. Anything else is read as trimmed text, and only its first ten
// characters are parsed as an ISO date, so a date stored with a time after it still loads.
QDate storedDate(const Row& row, const QString& column)
{
    const QVariant v = row.value(column);
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    return QDate::fromString(v.toString().trimmed().left(10), Qt::ISODate);
}

} // namespace

// Order matters here: build must create the boxes before load fills them. recomputeOwed runs last
// so the owed box reflects the loaded figures, or the zero stored figures of a new debt.
DebtEditor::DebtEditor(Session& session, const SettlementUi& ui, const DebtKey& key, QWidget* parent)
    : QDialog(parent), m_s(session), m_ui(ui), m_logic(session, ui.config), m_key(key)
{
    setObjectName(ui.editorClass);
    setWindowTitle(ui.editorCaption);
    build();
    if (isChange())
        load();
    recomputeOwed();
}

void DebtEditor::build()
{
    m_code = new QLabel(this);
    m_code->setMinimumWidth(150);
    QFont bold = m_code->font();
    bold.setBold(true);
    m_code->setFont(bold);
    m_date = newDateBox(this);
    m_due = newDateBox(this);
    m_amount = new QLineEdit(zeroText, this);
    m_rounding = new QLineEdit(zeroText, this);
    // Both money boxes get the event filter, so eventFilter sees them lose focus (to recompute)
    // and sees Enter (to move on).
    for (QLineEdit* box : {m_amount, m_rounding}) {
        RestrictToAmountKeys(box);
        box->setAlignment(Qt::AlignRight);
        box->installEventFilter(this);
    }
    m_paid = new QLineEdit(zeroText, this);
    m_owed = new QLineEdit(this);
    m_document = new QLineEdit(this);
    m_party = new QLineEdit(this);
    m_order = new QLineEdit(this);
    for (QLineEdit* box : {m_paid, m_owed})
        box->setAlignment(Qt::AlignRight);
    // Paid, owed, document, party and order are display only; the party changes only through the
    // choose button.
    for (QLineEdit* box : {m_paid, m_owed, m_document, m_party, m_order})
        showOnly(box);
    m_remark = new QLineEdit(this);
    m_choose = new QPushButton(m_ui.chooseParty, this);
    // Not auto-default, so it does not become the dialog's default button when it takes focus.
    m_choose->setAutoDefault(false);
    connect(m_choose, &QPushButton::clicked, this, [this] { chooseParty(); });

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    // Puts a right-aligned caption in the given column and the field one column to its right. The
    // caption is the field's buddy, so its shortcut focuses the field. With span 2 the party box
    // covers columns 1 and 2, which leaves column 3 for the choose button.
    const auto place = [this, grid](int row, int column, const QString& caption, QWidget* field,
                                    int span = 1) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        grid->addWidget(label, row, column, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(field, row, column + 1, 1, span);
    };
    place(0, 0, QStringLiteral("No:"), m_code);
    place(0, 2, QStringLiteral("单号："), m_document);
    place(1, 0, QStringLiteral("发生日期："), m_date);
    place(1, 2, m_ui.dueLabel, m_due);
    place(2, 0, m_ui.amountLabel, m_amount);
    place(2, 2, QStringLiteral("去零头："), m_rounding);
    place(3, 0, m_ui.paidLabel, m_paid);
    place(3, 2, m_ui.owedLabel, m_owed);
    place(4, 0, m_ui.partyLabel, m_party, 2);
    grid->addWidget(m_choose, 4, 3);
    place(5, 0, QStringLiteral("订单号："), m_order);
    place(6, 0, QStringLiteral("备注："), m_remark, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    m_save = new QPushButton(QStringLiteral("保存单据"), this);
    auto* leave = new QPushButton(QStringLiteral("退出管理"), this);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(leave, &QPushButton::clicked, this, [this] { reject(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(leave);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(560);

    // The Enter chain doubles as the Tab order. Date, due and remark get the event filter here;
    // amount and rounding got it above.
    m_enterChain = {m_date, m_due, m_amount, m_rounding, m_choose, m_remark, m_save};
    for (QWidget* w :
         {static_cast<QWidget*>(m_date), static_cast<QWidget*>(m_due), static_cast<QWidget*>(m_remark)})
        w->installEventFilter(this);
    for (int i = 0; i + 1 < m_enterChain.size(); ++i)
        setTabOrder(m_enterChain.at(i), m_enterChain.at(i + 1));
    m_date->setFocus();
}

void DebtEditor::load()
{
    const SettlementConfig& c = m_ui.config;
    // With no row for the key, the form keeps the defaults build gave it.
    const std::optional<Row> row = m_logic.DebtRow(m_key);
    if (!row)
        return;
    m_code->setText(row->value(c.debtCode).toString().trimmed());
    m_date->setDate(storedDate(*row, QStringLiteral("发生日期")));
    m_due->setDate(storedDate(*row, c.dueDate));
    m_amount->setText(storedAmount(*row, c.amount));
    m_rounding->setText(storedAmount(*row, QStringLiteral("去零头")));
    m_paid->setText(storedAmount(*row, c.paid));
    m_owed->setText(storedAmount(*row, c.owed));
    // The stored amount and rounding are kept at two decimals; the stored owed is kept as read.
    m_storedAmount = Decimal::fromVariant(row->value(c.amount)).round(2);
    m_storedRounding = Decimal::fromVariant(row->value(QStringLiteral("去零头"))).round(2);
    m_storedOwed = Decimal::fromVariant(row->value(c.owed));
    m_remark->setText(row->value(QStringLiteral("备注")).toString().trimmed());
    m_document->setText(row->value(QStringLiteral("处理单据")).toString().trimmed());
    m_party->setText(row->value(c.debtParty).toString().trimmed());
    m_order->setText(row->value(QStringLiteral("订单号")).toString().trimmed());
    // Settlement decides, by the key, whether this row's amount may change.
    if (!m_logic.AmountEditable(m_key)) {
        // A bill's debt keeps the bill's amount: locked and shown on the info ground.
        m_amount->setReadOnly(true);
        QPalette p = m_amount->palette();
        p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
        p.setColor(QPalette::Text, p.color(QPalette::ToolTipText));
        m_amount->setPalette(p);
    }
}

void DebtEditor::recomputeOwed()
{
    // An emptied box is put back to 0.0 first, so OwedOf never receives an empty amount or
    // rounding text.
    for (QLineEdit* box : {m_amount, m_rounding}) {
        if (box->text().trimmed().isEmpty())
            box->setText(zeroText);
    }
    // OwedOf gets the two box texts together with the stored amount, rounding and owed, and the
    // text of its result fills the read-only owed box.
    m_owed->setText(Settlement::OwedOf(m_amount->text(), m_rounding->text(), m_storedAmount, m_storedRounding,
                                       m_storedOwed)
                        .toString());
}

void DebtEditor::leaveAmount()
{
    recomputeOwed();
}

void DebtEditor::leaveRounding()
{
    // Leaving the rounding box changes the owed figure only while the amount reads above zero.
    // With a zero amount, an emptied rounding box stays empty until the next recompute or save.
    if (Decimal::fromText(m_amount->text()) > Decimal())
        recomputeOwed();
}

void DebtEditor::chooseParty()
{
    // A cancelled browse returns no name and leaves the party as it was. On a choice the cursor
    // goes to the start, so a long name shows its beginning, and focus moves on to the remark.
    if (const std::optional<QString> name = m_ui.browseParty(m_s, this)) {
        m_party->setText(*name);
        m_party->setCursorPosition(0);
        m_remark->setFocus();
    }
}

void DebtEditor::save()
{
    // Runs first so that emptied money boxes read 0.0 before they are copied into the input.
    recomputeOwed();
    DebtInput in;
    in.key = m_key;
    in.party = m_party->text().trimmed();
    in.date = m_date->date();
    in.due = m_due->date();
    in.amount = m_amount->text().trimmed();
    in.rounding = m_rounding->text().trimmed();
    in.remark = m_remark->text().trimmed();
    in.order = m_order->text().trimmed();
    // On a refusal SaveDebt returns false and the dialog stays open with the entries kept.
    if (m_logic.SaveDebt(in))
        accept();
}

bool DebtEditor::eventFilter(QObject* watched, QEvent* event)
{
    // FocusOut is not consumed; it still passes on to QDialog::eventFilter below.
    if (event->type() == QEvent::FocusOut) {
        if (watched == m_amount)
            leaveAmount();
        else if (watched == m_rounding)
            leaveRounding();
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Widgets outside the chain give -1 and get the default handling. The last entry, the save
        // button, has no successor, so Enter there is not taken here.
        const qsizetype at = m_enterChain.indexOf(qobject_cast<QWidget*>(watched));
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && at >= 0 && at + 1 < m_enterChain.size()) {
            // Enter walks the form; the point of leaving is the same as with Tab.
            m_enterChain.at(at + 1)->setFocus(Qt::TabFocusReason);
            // Consuming the key keeps it from reaching the watched box or the dialog's own key
            // handling.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace mzt
