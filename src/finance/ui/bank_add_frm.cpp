/*
 * Builds the entry form for one bank transfer, fills it from the stored transfer when a number is
 * given, and saves it through BankTransfers. loadLists fills the three combo lists and keeps
 * whatever each box showed, so the lists can be refilled after the settings dialog adds entries
 * without losing the user's choices. entry() gathers the fields into a TransferEntry. save()
 * passes that entry to SaveTransfer and closes the dialog only when a number comes back, recording
 * it for savedNumber(). An event filter on every field turns Enter into a move to the next field.
 */
#include "bank_add_frm.h"

#include "jczlsz_frm.h"
#include "prompter.h"
#include "settlementui.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace mzt {

namespace {

// Shows the text in the list when it is there, else (a changed transfer naming what the list
// no longer holds) as typed.
void choose(QComboBox* box, const QString& text)
{
    // findText matches the whole text exactly, so a partial match counts as absent. An unlisted
    // name survives only in an editable box, which is what a changed transfer gets; a new
    // transfer's box loses its selection and shows nothing.
    const int index = box->findText(text);
    if (index >= 0)
        box->setCurrentIndex(index);
    else if (box->isEditable())
        box->setEditText(text);
    else
        box->setCurrentIndex(-1);
}

} // namespace

Tfrm_bank_add::Tfrm_bank_add(Session& session, const QString& number, QWidget* parent)
    : QDialog(parent), m_s(session), m_transfers(session), m_number(number)
{
    setObjectName(QStringLiteral("Tfrm_bank_add"));
    setWindowTitle(QStringLiteral("新增存取款"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    auto* box = new QGroupBox(number.isEmpty() ? QStringLiteral("存取款信息")
                                               : QStringLiteral("存取款信息 单据号：") + number,
                              this);
    auto* form = new QFormLayout(box);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(8);

    const bool isNew = number.isEmpty();
    const auto list = [box, isNew] {
        auto* c = new QComboBox(box);
        // A new transfer takes listed entries only.
        c->setEditable(!isNew);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumContentsLength(16);
        return c;
    };
    m_date = new QDateEdit(QDate::currentDate(), box);
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_amount = new QLineEdit(box);
    m_amount->setMaxLength(16);
    m_amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_amount->setPlaceholderText(QStringLiteral("0.00"));
    RestrictToAmountKeys(m_amount);
    m_from = list();
    m_to = list();
    m_related = new QLineEdit(box);
    m_handler = list();
    m_remark = new QLineEdit(box);

    auto* addAccount = new QPushButton(QStringLiteral("增加账户>>"), box);
    auto* addHandler = new QPushButton(QStringLiteral("增加经手人>"), box);
    // Neither add button takes focus or becomes the default, so Tab and Enter pass them by and
    // Enter never opens the settings dialog.
    for (QPushButton* b : {addAccount, addHandler}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    const auto withButton = [box](QWidget* field, QPushButton* button) {
        auto* w = new QWidget(box);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(field, 1);
        if (button)
            h->addWidget(button);
        return w;
    };
    form->addRow(QStringLiteral("业务日期："), m_date);
    form->addRow(QStringLiteral("金  额："), m_amount);
    form->addRow(QStringLiteral("转出账户："), withButton(m_from, addAccount));
    form->addRow(QStringLiteral("转入账户："), m_to);
    form->addRow(QStringLiteral("相关单据号："), m_related);
    form->addRow(QStringLiteral("经手人："), withButton(m_handler, addHandler));
    form->addRow(QStringLiteral("备     注："), m_remark);
    layout->addWidget(box);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_save = new QPushButton(QStringLiteral("保存单据"), this);
    m_save->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_save->setAutoDefault(true);
    auto* quit = new QPushButton(QStringLiteral("退出管理"), this);
    quit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    quit->setAutoDefault(false);
    for (QPushButton* b : {m_save, quit}) {
        b->setMinimumHeight(30);
        b->setMinimumWidth(96);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    // The chain runs down the form to 保存单据, then 退出管理. With the filter below, Enter in 备注 lands on
    // the save button, and a second Enter there saves, since the save button itself is not
    // filtered.
    setTabOrder(m_date, m_amount);
    setTabOrder(m_amount, m_from);
    setTabOrder(m_from, m_to);
    setTabOrder(m_to, m_related);
    setTabOrder(m_related, m_handler);
    setTabOrder(m_handler, m_remark);
    setTabOrder(m_remark, m_save);
    setTabOrder(m_save, quit);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_date, m_amount, m_from, m_to, m_related, m_handler, m_remark})
        w->installEventFilter(this);

    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(quit, &QPushButton::clicked, this, [this] { reject(); });
    connect(addAccount, &QPushButton::clicked, this, [this] { addAccounts(); });
    connect(addHandler, &QPushButton::clicked, this, [this] { addHandlers(); });

    // The lists are filled before the stored transfer is loaded, so choose can find its names
    // among them.
    loadLists();
    if (!isNew) {
        try {
            // An unknown number leaves the form at its defaults (today and empty fields), while
            // the group box title still shows the number.
            if (const std::optional<TransferEntry> e = m_transfers.LoadTransfer(number)) {
                m_date->setDate(e->date);
                m_amount->setText(e->amount);
                choose(m_from, e->from);
                choose(m_to, e->to);
                m_related->setText(e->related);
                choose(m_handler, e->handler);
                m_remark->setText(e->remark);
            }
        } catch (const DbError& e) {
            m_s.prompter.error(e.message());
        }
    }
    m_amount->setFocus();
    // Only the width is fixed, from the laid-out hint plus a margin; the height is left to the
    // layout.
    setFixedWidth(sizeHint().width() + 40);
}

void Tfrm_bank_add::loadLists()
{
    // If the chosen entry is still listed it stays chosen. If it was removed, a changed transfer
    // keeps it as typed text and a new one goes blank.
    const auto refill = [](QComboBox* box, const QStringList& items) {
        const QString current = box->currentText();
        box->clear();
        box->addItems(items);
        choose(box, current);
    };
    const QStringList accounts = m_transfers.AccountNames();
    refill(m_from, accounts);
    refill(m_to, accounts);
    refill(m_handler, m_transfers.HandlerNames());
}

bool Tfrm_bank_add::eventFilter(QObject* watched, QEvent* event)
{
    // Enter moves on, as Tab does; a drop-down list that is open takes it for itself.
    if (event->type() == QEvent::KeyPress) {
        // Returning true swallows the key, so QDialog never sees Enter and cannot press the
        // default save button from inside a field. An open combo popup gets the key instead, so
        // Enter picks the highlighted entry.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            auto* combo = qobject_cast<QComboBox*>(watched);
            if (!combo || !combo->view()->isVisible()) {
                focusNextChild();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The number is the one the dialog was opened with, empty for a new transfer. The amount goes as
// typed text, held by its field to amount keys and 16 characters.
TransferEntry Tfrm_bank_add::entry() const
{
    TransferEntry e;
    e.number = m_number;
    e.date = m_date->date();
    e.amount = m_amount->text();
    e.from = m_from->currentText();
    e.to = m_to->currentText();
    e.handler = m_handler->currentText();
    e.remark = m_remark->text();
    e.related = m_related->text();
    return e;
}

void Tfrm_bank_add::save()
{
    // An empty number means nothing was saved; the dialog stays open with the entry as it is, so
    // it can be corrected.
    const QString number = m_transfers.SaveTransfer(entry());
    if (number.isEmpty())
        return;
    m_saved = number;
    accept();
}

void Tfrm_bank_add::openSettingsPage(int page)
{
    // Without the right to add list entries, the button does nothing.
    if (!m_transfers.MayAddListEntries())
        return;
    {
        Tfrm_jczlsz settings(m_s, this, page);
        settings.exec();
    }
    try {
        // A failed reload is reported and the form keeps its entries as they are.
        loadLists();
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
}

void Tfrm_bank_add::addAccounts()
{
    openSettingsPage(Tfrm_jczlsz::BankAccountsPage);
}

void Tfrm_bank_add::addHandlers()
{
    openSettingsPage(Tfrm_jczlsz::HandlersPage);
}

} // namespace mzt
