#pragma once

#include "database.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace mzt {

// "数据库连接": shown when the database cannot be reached at start. It names the error and
// the connection in use and lets the user change it: "重新连接" tries the settings shown,
// "保存并连接" also writes them to bdchange.ini, "退出" ends the program.
class Tfrm_connection final : public QDialog
{
    Q_OBJECT
public:
    Tfrm_connection(const ConnectionSettings& settings, const QString& error, QWidget* parent = nullptr);

    // The settings as the boxes hold them.
    ConnectionSettings settings() const;
    // True when the user chose "保存并连接".
    bool saveRequested() const { return m_save; }

    QComboBox* driverBox() const { return m_driver; }
    QLineEdit* fileBox() const { return m_file; }
    QLineEdit* hostBox() const { return m_host; }
    QSpinBox* portBox() const { return m_port; }
    QLineEdit* nameBox() const { return m_name; }
    QLineEdit* userBox() const { return m_user; }
    QLineEdit* passwordBox() const { return m_password; }

private:
    void showDriver();

    QComboBox* m_driver = nullptr;
    QLineEdit* m_file = nullptr;
    QLineEdit* m_host = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QList<QWidget*> m_serverRows;
    QList<QWidget*> m_fileRows;
    bool m_save = false;
};

} // namespace mzt
