#pragma once

#include "users.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace mzt {

// The password window "密码修改": the logged-in user types the old password and the new one
// twice, or ticks "使用空密码". "取消", Esc and the close box give up with a log row.
class Tfrm_modify_password final : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_modify_password(Session& session, QWidget* parent = nullptr);

    QLineEdit* oldBox() const { return m_old; }
    QLineEdit* newBox() const { return m_new; }
    QLineEdit* confirmBox() const { return m_confirm; }
    QCheckBox* emptyPasswordBox() const { return m_empty; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    void confirmClicked();

public slots:
    void reject() override;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    PasswordChange m_logic;
    QLineEdit* m_old = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_confirm = nullptr;
    QCheckBox* m_empty = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace mzt
