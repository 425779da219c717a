/*
 * A password-change dialog whose checking and saving belong to PasswordChange (m_logic). The
 * dialog gathers the four inputs and reacts to each outcome by clearing and refocusing boxes. Name
 * and job number are shown read-only from the login. Enter in the password boxes is routed through
 * eventFilter, and every way of leaving without confirming goes through m_logic.Cancel.
 */
#include "modify_password_frm.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace mzt {

Tfrm_modify_password::Tfrm_modify_password(Session& session, QWidget* parent)
    : QDialog(parent), m_logic(session)
{
    setObjectName(QStringLiteral("Tfrm_modify_password"));
    setWindowTitle(QStringLiteral("密码修改"));

    auto* name = new QLineEdit(session.login.OperatorName, this);
    auto* job = new QLineEdit(session.login.JobNo, this);
    for (QLineEdit* shown : {name, job}) {
        shown->setReadOnly(true);
        // NoFocus keeps these two boxes out of the tab chain, so Enter never reaches them.
        shown->setFocusPolicy(Qt::NoFocus);
        shown->setStyleSheet(QStringLiteral("QLineEdit{background:rgb(221,221,221);}"));
    }
    const auto passwordBox = [this] {
        auto* box = new QLineEdit(this);
        box->setEchoMode(QLineEdit::Password);
        box->setStyleSheet(QStringLiteral("QLineEdit{lineedit-password-character:42;}")); // "*"
        box->setMinimumWidth(200);
        // Each password box reports its keys to this dialog, where eventFilter handles Enter.
        box->installEventFilter(this);
        return box;
    };
    m_old = passwordBox();
    m_new = passwordBox();
    m_confirm = passwordBox();
    m_empty = new QCheckBox(QStringLiteral("使用空密码"), this);
    m_empty->setToolTip(QStringLiteral("打钩后登录时不用输入密码"));
    // Only enabling changes here. The typed text stays in the boxes and is still passed to
    // ChangePassword together with the tick.
    connect(m_empty, &QCheckBox::toggled, this, [this](bool empty) {
        m_new->setEnabled(!empty);
        m_confirm->setEnabled(!empty);
    });

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow(QStringLiteral("用户名:"), name);
    form->addRow(QStringLiteral("工  号:"), job);
    form->addRow(QStringLiteral("旧密码:"), m_old);
    form->addRow(QStringLiteral("新密码:"), m_new);
    form->addRow(QStringLiteral("确认密码:"), m_confirm);
    form->addRow(QString(), m_empty);

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    // With auto-default off, no button takes Enter; eventFilter alone decides what Enter does.
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, [this] { confirmClicked(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    setTabOrder(m_old, m_new);
    setTabOrder(m_new, m_confirm);
    setTabOrder(m_confirm, m_empty);
    setTabOrder(m_empty, m_ok);
    setTabOrder(m_ok, m_cancel);
    m_old->setFocus();
}

void Tfrm_modify_password::confirmClicked()
{
    // A wrong old password clears all three boxes and refocuses the old one. A mismatch clears
    // only the new and confirm boxes. Failed keeps every box as typed, and the dialog stays open
    // in each of these cases.
    switch (m_logic.ChangePassword(m_old->text(), m_new->text(), m_confirm->text(), m_empty->isChecked())) {
    case PasswordChange::Outcome::Changed:
        accept();
        break;
    case PasswordChange::Outcome::WrongOldPassword:
        for (QLineEdit* box : {m_old, m_new, m_confirm})
            box->clear();
        m_old->setFocus();
        break;
    case PasswordChange::Outcome::Mismatch:
        m_new->clear();
        m_confirm->clear();
        m_new->setFocus();
        break;
    case PasswordChange::Outcome::Failed:
        break;
    }
}

void Tfrm_modify_password::reject()
{
    // reject is also what Escape and closing the window call, so Cancel runs on every way out
    // except a confirmed change.
    m_logic.Cancel();
    QDialog::reject();
}

bool Tfrm_modify_password::eventFilter(QObject* watched, QEvent* event)
{
    // With the empty-password box ticked, Enter in the old-password box confirms at once; Enter in
    // the confirm box always confirms. Returning true swallows the key, and every other event goes
    // on to QDialog.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter walks old → new → confirm, then confirms; with an empty password at once.
            if (watched == m_old && !m_empty->isChecked())
                m_new->setFocus();
            else if (watched == m_new)
                m_confirm->setFocus();
            else
                confirmClicked();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace mzt
