/*
 * Builds the connection dialog from a ConnectionSettings value and an error text, and gives back
 * the edited values through settings() once exec returns. The driver box keeps "sqlite" or
 * "postgresql" as item data, and each change calls showDriver, which shows either the file row or
 * the five server rows together with their labels. The two accepting buttons differ only in
 * m_save, which saveRequested reports; the quit button rejects.
 */
#include "connection_frm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace mzt {

Tfrm_connection::Tfrm_connection(const ConnectionSettings& settings, const QString& error, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfrm_connection"));
    setWindowTitle(QStringLiteral("数据库连接"));

    auto* problem = new QLabel(QStringLiteral("无法连接数据库,请检查下面的连接设置:\n") + error, this);
    problem->setWordWrap(true);
    problem->setStyleSheet(QStringLiteral("color: #b00000;"));
    problem->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_driver = new QComboBox(this);
    m_driver->addItem(QStringLiteral("本机数据库文件 (SQLite)"), QStringLiteral("sqlite"));
    m_driver->addItem(QStringLiteral("数据库服务器 (PostgreSQL)"), QStringLiteral("postgresql"));
    // Any stored driver beginning with "p" or "P" selects the PostgreSQL item at index 1; every
    // other value, an empty one included, falls back to SQLite.
    m_driver->setCurrentIndex(settings.driver.startsWith(QStringLiteral("p"), Qt::CaseInsensitive) ? 1 : 0);
    m_file = new QLineEdit(settings.sqliteFile, this);
    m_host = new QLineEdit(settings.host, this);
    m_port = new QSpinBox(this);
    // QSpinBox clamps setValue to this range, so a stored port of 0 shows, and is returned by
    // settings(), as 1.
    m_port->setRange(1, 65535);
    m_port->setValue(settings.port);
    m_name = new QLineEdit(settings.name, this);
    m_user = new QLineEdit(settings.user, this);
    m_password = new QLineEdit(settings.password, this);
    m_password->setEchoMode(QLineEdit::Password);
    m_file->setMinimumWidth(360);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("数据库类型："), m_driver);
    form->addRow(QStringLiteral("数据库文件："), m_file);
    form->addRow(QStringLiteral("服务器："), m_host);
    form->addRow(QStringLiteral("端口："), m_port);
    form->addRow(QStringLiteral("数据库名："), m_name);
    form->addRow(QStringLiteral("用户名："), m_user);
    form->addRow(QStringLiteral("密码："), m_password);
    // Each field is kept with its form label so showDriver hides the whole row; labelForField
    // finds the label only after addRow has placed the field.
    m_fileRows = {m_file, form->labelForField(m_file)};
    for (QWidget* w : {static_cast<QWidget*>(m_host), static_cast<QWidget*>(m_port), static_cast<QWidget*>(m_name),
                       static_cast<QWidget*>(m_user), static_cast<QWidget*>(m_password)})
        m_serverRows << w << form->labelForField(w);

    auto* retry = new QPushButton(QStringLiteral("重新连接"), this);
    auto* save = new QPushButton(QStringLiteral("保存并连接"), this);
    auto* quit = new QPushButton(QStringLiteral("退出"), this);
    retry->setDefault(true);
    // m_save is set before accept() so it is already right when exec returns to the caller.
    connect(retry, &QPushButton::clicked, this, [this] {
        m_save = false;
        accept();
    });
    connect(save, &QPushButton::clicked, this, [this] {
        m_save = true;
        accept();
    });
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_driver, &QComboBox::currentIndexChanged, this, [this] { showDriver(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(retry);
    buttons->addWidget(save);
    buttons->addWidget(quit);
    auto* top = new QVBoxLayout(this);
    top->addWidget(problem);
    top->addLayout(form);
    top->addLayout(buttons);
    // setCurrentIndex ran before the currentIndexChanged connection existed, so the first row
    // visibility has to be applied here.
    showDriver();
}

void Tfrm_connection::showDriver()
{
    const bool server = m_driver->currentData().toString() == QStringLiteral("postgresql");
    for (QWidget* w : m_serverRows)
        w->setVisible(server);
    for (QWidget* w : m_fileRows)
        w->setVisible(!server);
}

ConnectionSettings Tfrm_connection::settings() const
{
    ConnectionSettings c;
    c.driver = m_driver->currentData().toString();
    // Text fields are trimmed, but the password is taken as typed, keeping any leading or trailing
    // spaces.
    c.sqliteFile = m_file->text().trimmed();
    c.host = m_host->text().trimmed();
    c.port = m_port->value();
    c.name = m_name->text().trimmed();
    c.user = m_user->text().trimmed();
    c.password = m_password->text();
    return c;
}

} // namespace mzt
