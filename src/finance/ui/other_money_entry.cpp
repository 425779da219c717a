/*
 * A dialog enters or changes one record of other income or expense through the OtherMoney logic of
 * the given kind. buildUi lays out the date, the amount, four choice lists and three text boxes;
 * each list has a button that opens the matching settings page and fills the lists again on
 * return. For a record being changed, the constructor fills the boxes and keeps the four list
 * texts in m_stored. fill can then show a text the lists no longer carry, until dropStoredTexts
 * clears them on the first user choice. record collects the fields, and save hands them to
 * SaveRecord, closing only when it returns a code.
 */
#include "other_money_entry.h"

#include "bankui.h"
#include "check_khzl_frm.h"
#include "gyshz_check_frm.h"
#include "jczlsz_frm.h"
#include "session.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace mzt {

OtherMoneyEntryDialog::OtherMoneyEntryDialog(Session& session, OtherMoneyKind kind,
                                             const std::optional<OtherMoneyRecord>& record, QWidget* parent)
    : QDialog(parent), m_s(session), m_logic(session, kind)
{
    setWindowTitle(m_logic.config().entryCaption);
    buildUi();
    // The stored list texts are set before reloadLists, so its first fill can still show them.
    if (record) {
        m_code = record->code;
        // An invalid stored date falls back to today.
        m_date->setDate(record->date.isValid() ? record->date : QDate::currentDate());
        m_amount->setText(record->amount);
        m_related->setText(record->related);
        m_remark->setText(record->remark);
        m_party->setText(record->party);
        m_stored = {{m_item, record->item},
                    {m_method, record->method},
                    {m_account, record->account},
                    {m_handler, record->handler}};
    }
    reloadLists();
    // Focus starts on the amount, the first required field.
    m_amount->setFocus();
}

void OtherMoneyEntryDialog::buildUi()
{
    const OtherMoneyConfig& c = m_logic.config();
    auto* layout = new QVBoxLayout(this);

    // Each button made here is registered in m_buttons by its caption so that button can find it.
    // It is not auto-default, so it does not become the default button when focused.
    const auto addButton = [this](const QString& caption, QWidget* owner,
                                  const std::function<void()>& action) {
        auto* b = new QPushButton(caption, owner);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        m_buttons.insert(caption, b);
        return b;
    };
    layout->addLayout(MakeToolbar(this,
                                  {{QStringLiteral("保存单据"), [this] { save(); }},
                                   {QStringLiteral("退出管理"), [this] { reject(); }}},
                                  m_buttons));

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->setVerticalSpacing(8);
    int row = 0;
    // Puts each field on the next grid row: caption in column 0, field in column 1, a red star in
    // column 2 when required, and up to two buttons in columns 3 and 4.
    const auto addRow = [this, fields, &row](const QString& caption, QWidget* field, bool required,
                                             QWidget* extra = nullptr, QWidget* extra2 = nullptr) {
        auto* label = new QLabel(caption, this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(field);
        fields->addWidget(label, row, 0);
        fields->addWidget(field, row, 1);
        if (required) {
            auto* star = new QLabel(QStringLiteral("*"), this);
            star->setStyleSheet(QStringLiteral("color: red;"));
            fields->addWidget(star, row, 2);
        }
        if (extra)
            fields->addWidget(extra, row, 3);
        if (extra2)
            fields->addWidget(extra2, row, 4);
        ++row;
    };
    // Every list gets the event filter so Enter moves on from it, and any user choice in one list
    // drops the stored texts of all four.
    const auto list = [this] {
        auto* box = new QComboBox(this);
        box->setMinimumWidth(200);
        box->installEventFilter(this);
        m_lists << box;
        // A change of any list leaves only listed entries in all four.
        connect(box, &QComboBox::activated, this, [this] { dropStoredTexts(); });
        return box;
    };
    // Return in a text box moves to the next field in focusNextField's order.
    const auto line = [this] {
        auto* edit = new QLineEdit(this);
        connect(edit, &QLineEdit::returnPressed, this, [this, edit] { focusNextField(edit); });
        return edit;
    };

    m_date = MakeDateBox(this);
    m_date->installEventFilter(this);
    addRow(c.dateLabel, m_date, false);

    m_amount = line();
    // Digits and one decimal point; the amount column keeps four decimals.
    m_amount->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,12}(\\.[0-9]{0,4})?")), m_amount));
    addRow(c.amountLabel, m_amount, true);

    // The items page comes from the config, so income and expense can open different pages; the
    // other three lists open fixed pages.
    m_item = list();
    addRow(c.itemLabel, m_item, true,
           addButton(QStringLiteral("增加项目>>"), this,
                     [this, page = c.itemSettingsPage] { openSettingsPage(page); }));
    m_method = list();
    addRow(c.methodLabel, m_method, true, addButton(QStringLiteral("增加方式>>"), this, [this] {
               openSettingsPage(Tfrm_jczlsz::PaymentMethodsPage);
           }));
    m_account = list();
    addRow(c.accountLabel, m_account, true, addButton(QStringLiteral("增加账户>>"), this, [this] {
               openSettingsPage(Tfrm_jczlsz::BankAccountsPage);
           }));
    m_handler = list();
    addRow(QStringLiteral("经手人："), m_handler, true,
           addButton(QStringLiteral("增加经手人>"), this,
                     [this] { openSettingsPage(Tfrm_jczlsz::HandlersPage); }));

    m_related = line();
    addRow(QStringLiteral("相关单据号："), m_related, false);
    m_remark = line();
    addRow(QStringLiteral("备     注："), m_remark, false);
    m_party = line();
    // The party may be a customer or a supplier. Each picker writes only the name, and a cancelled
    // pick leaves the box as it was.
    addRow(QStringLiteral("客户："), m_party, false,
           addButton(QStringLiteral("选择客户>"), this,
                     [this] {
                         if (const std::optional<CustomerChoice> chosen = Tfrm_check_khzl::choose(m_s, this))
                             m_party->setText(chosen->name);
                     }),
           addButton(QStringLiteral("选择供商>"), this, [this] {
               if (const std::optional<SupplierChoice> chosen =
                       Tfrm_gyshz_check::choose(m_s, SupplierPickMode::NameOnly, this))
                   m_party->setText(chosen->name);
           }));
    fields->setColumnStretch(1, 1);
    layout->addLayout(fields);
    layout->addStretch();
}

QPushButton* OtherMoneyEntryDialog::button(const QString& caption) const
{
    // An unknown caption gives a null pointer.
    return m_buttons.value(caption);
}

// Enter walks the fields in their order, past the buttons beside them.
void OtherMoneyEntryDialog::focusNextField(QWidget* from)
{
    // The party box is last, so Enter there goes nowhere. A widget not in the list gives -1 and
    // also leaves focus where it is.
    const QList<QWidget*> order{m_date,    m_amount,  m_item,   m_method, m_account,
                                m_handler, m_related, m_remark, m_party};
    const qsizetype at = order.indexOf(from);
    if (at >= 0 && at + 1 < order.size())
        order.at(at + 1)->setFocus(Qt::TabFocusReason);
}

// Enter moves on from the date and the lists as it does from the text boxes.
bool OtherMoneyEntryDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter is consumed for every watched widget, even when focusNextField finds nowhere
            // to go.
            focusNextField(qobject_cast<QWidget*>(watched));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void OtherMoneyEntryDialog::fill(QComboBox* box, const QStringList& entries, const QString& keep)
{
    // For example, entries A and B with keep C give index -1 and no choice. If C is this box's
    // stored text, C is instead appended and chosen at index 2.
    box->clear();
    box->addItems(entries);
    int at = box->findText(keep);
    if (at < 0 && !keep.isEmpty() && m_stored.value(box) == keep) {
        box->addItem(keep);
        at = box->count() - 1;
    }
    box->setCurrentIndex(at);
}

void OtherMoneyEntryDialog::reloadLists()
{
    const auto keep = [this](QComboBox* box) {
        // A list with a choice keeps it; a list with none, as on the first fill, falls back to its
        // stored text.
        return box->currentIndex() >= 0 ? box->currentText() : m_stored.value(box);
    };
    fill(m_item, m_logic.items(), keep(m_item));
    fill(m_method, m_logic.subjects(), keep(m_method));
    fill(m_account, m_logic.accounts(), keep(m_account));
    fill(m_handler, m_logic.handlers(), keep(m_handler));
}

void OtherMoneyEntryDialog::dropStoredTexts()
{
    if (m_stored.isEmpty())
        return;
    // m_stored is emptied before refilling, so fill no longer re-adds a stored text. A list
    // showing an unlisted stored text ends with no choice, while the list just chosen keeps its
    // listed entry.
    const QHash<QComboBox*, QString> stored = std::exchange(m_stored, {});
    // Each list is filled again from its entries; a stored text no longer listed goes.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        QComboBox* box = it.key();
        const QString shown = box->currentText();
        const QStringList listed = box == m_item      ? m_logic.items()
                                   : box == m_method  ? m_logic.subjects()
                                   : box == m_account ? m_logic.accounts()
                                                      : m_logic.handlers();
        // Blocks the box's signals while fill clears and repopulates it.
        const QSignalBlocker block(box);
        fill(box, listed, shown);
    }
}

void OtherMoneyEntryDialog::openSettingsPage(int page)
{
    // Without the right to edit lists, these buttons do nothing.
    if (!m_logic.MayEditLists())
        return;
    {
        // The settings dialog is scoped so it is gone before the lists are read again with their
        // new entries.
        Tfrm_jczlsz settings(m_s, this, page);
        settings.exec();
    }
    reloadLists();
}

OtherMoneyRecord OtherMoneyEntryDialog::record() const
{
    OtherMoneyRecord r;
    r.code = m_code;
    r.date = m_date->date();
    r.amount = m_amount->text();
    const auto chosen = [](const QComboBox* box) {
        // A list with no choice gives an empty text rather than whatever text it happens to show.
        return box->currentIndex() >= 0 ? box->currentText() : QString();
    };
    r.item = chosen(m_item);
    r.method = chosen(m_method);
    r.account = chosen(m_account);
    r.handler = chosen(m_handler);
    r.related = m_related->text();
    r.remark = m_remark->text();
    r.party = m_party->text();
    return r;
}

void OtherMoneyEntryDialog::save()
{
    // A refusal gives no code; the dialog then stays open and savedCode keeps its old value.
    if (const std::optional<QString> code = m_logic.SaveRecord(record())) {
        m_saved = *code;
        accept();
    }
}

} // namespace mzt
