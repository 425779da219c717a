/*
 * A fixed-size dialog for the company's name, sales telephone, fax and address. The constructor
 * builds the four boxes, fills them from the stored company record when one loads, and wires the
 * buttons. confirm hands the four texts to the logic object's SaveCompanyInfo and closes with
 * accept only on Saved. An event filter on each box turns Return or Enter into a move to the next
 * box in m_order, and from the last box to 确定.
 */
#include "reprot_frm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace mzt {

Tfrm_reprot::Tfrm_reprot(Session& session, QWidget* parent) : QDialog(parent), m_logic(session)
{
    setObjectName(QStringLiteral("Tfrm_reprot"));
    setWindowTitle(QStringLiteral("公司信息设置"));

    // This name is only the starting text; a stored record loaded below overwrites it.
    m_name = new QLineEdit(QStringLiteral("XXXX贸易有限公司"), this);
    m_phone = new QLineEdit(this);
    m_fax = new QLineEdit(this);
    m_address = new QLineEdit(this);
    // m_order fixes the sequence the event filter follows on Enter, so it has to match the order
    // of the form rows.
    m_order = {m_name, m_phone, m_fax, m_address};
    for (QLineEdit* box : m_order) {
        box->setMinimumWidth(320);
        box->installEventFilter(this);
    }

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->setVerticalSpacing(10);
    form->addRow(QStringLiteral("公司名称："), m_name);
    form->addRow(QStringLiteral("销售电话："), m_phone);
    form->addRow(QStringLiteral("传    真："), m_fax);
    form->addRow(QStringLiteral("联系地址："), m_address);

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    // Enter in a box moves on (event filter); on a button it presses that button.
    for (QPushButton* b : {m_ok, m_cancel}) {
        b->setAutoDefault(true);
        b->setMinimumWidth(80);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 14);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // When load gives nothing, the boxes keep their starting texts: the sample name and three
    // empty boxes.
    if (const std::optional<CompanyInfo> c = m_logic.load()) {
        m_name->setText(c->name);
        m_phone->setText(c->phone);
        m_fax->setText(c->fax);
        m_address->setText(c->address);
    }
    // The size is frozen at the layout's hint, so the dialog cannot be resized.
    setFixedSize(sizeHint());
}

void Tfrm_reprot::confirm()
{
    const CompanySaveResult r =
        m_logic.SaveCompanyInfo({m_name->text(), m_phone->text(), m_fax->text(), m_address->text()});
    // A missing name or telephone, or a refused statement, keeps the typed values on screen.
    if (r != CompanySaveResult::Saved) {
        // On NotSaved the focus goes to the name box if it is blank after trimming, otherwise to
        // the telephone box. For example, a blank name with a typed telephone focuses the name.
        // Any other result that is not Saved only leaves the dialog open.
        if (r == CompanySaveResult::NotSaved)
            (m_name->text().trimmed().isEmpty() ? m_name : m_phone)->setFocus();
        return;
    }
    accept();
}

bool Tfrm_reprot::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // indexOf gives -1 for any watched object that is not one of the four boxes, so only their
        // key presses are handled here.
        const int i = m_order.indexOf(qobject_cast<QLineEdit*>(watched));
        if (i >= 0 && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            // From the last box (index 3 of 4) the focus goes to 确定, where the next Enter presses
            // it through autoDefault.
            if (i + 1 < m_order.size())
                m_order.at(i + 1)->setFocus();
            else
                m_ok->setFocus();
            // Returning true consumes the key, so the dialog does not also act on it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace mzt
