/*
 * Dialog for one action, backup or restore, chosen at construction, with DataBackup doing the
 * actual work. The constructor builds a ticking clock label, a path box (prefilled with the
 * automatic path for a backup), a browse button, the action button and a cancel button. browse
 * only fills the path box. run reads that box, asks for confirmation before a restore, shows a
 * wait state, calls Backup or Restore, and maps the DataResult status to a message, a warning or
 * an error. The dialog closes only when the result is Done.
 */
#include "databack_frm.h"

#include "prompter.h"
#include "session.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace mzt {

Tfrm_databack::Tfrm_databack(Session& session, Mode mode, QWidget* parent)
    : QDialog(parent), m_s(session), m_mode(mode), m_logic(session)
{
    const bool backup = mode == Mode::Backup;
    setObjectName(QStringLiteral("Tfrm_databack"));
    setWindowTitle(backup ? QStringLiteral("数据库备份") : QStringLiteral("数据库还原"));

    m_clock = new QLabel(this);
    // Refreshes twice a second. run later puts its wait text into the same label, and the next
    // tick overwrites it.
    auto tick = [this] {
        m_clock->setText(QStringLiteral("操作时间：") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    };
    tick();
    // Parented to the dialog, so the timer stops and is freed with it.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, tick);
    timer->start(500);

    m_path = new QLineEdit(this);
    m_path->setMinimumWidth(420);
    if (backup)
        m_path->setText(QDir::toNativeSeparators(m_logic.AutomaticBackupPath(QStringLiteral("数据备份"))));
    auto* browseButton = new QPushButton(QStringLiteral("浏览..."), this);
    m_action = new QPushButton(backup ? QStringLiteral("备  份") : QStringLiteral("还  原"), this);
    auto* cancel = new QPushButton(QStringLiteral("取  消"), this);
    // Enter in the path box triggers the action. Browse and cancel are not auto-default, so
    // focusing them does not take Enter away.
    m_action->setDefault(true);
    browseButton->setAutoDefault(false);
    cancel->setAutoDefault(false);

    auto* note = new QLabel(backup ? QStringLiteral("注意：备份时其它窗口可以保持打开,备份的是此刻完整一致的数据。")
                                   : QStringLiteral("注意：还原会用所选备份替换当前的全部数据,当前的数据库会先自动保留。\n"
                                                    "使用同一数据库的其它工作站须先退出程序。"),
                            this);
    note->setStyleSheet(QStringLiteral("color: #b00000;"));
    note->setWordWrap(true);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(backup ? QStringLiteral("数据备份目的路径") : QStringLiteral("数据还原路径"), this), 0, 0);
    grid->addWidget(m_path, 1, 0);
    grid->addWidget(browseButton, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_action);
    buttons->addWidget(cancel);
    auto* top = new QVBoxLayout(this);
    top->addWidget(m_clock);
    top->addLayout(grid);
    top->addWidget(note);
    top->addLayout(buttons);

    connect(browseButton, &QPushButton::clicked, this, [this] { browse(); });
    connect(m_action, &QPushButton::clicked, this, [this] { run(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_path->setFocus();
}

void Tfrm_databack::browse()
{
    // An empty box starts the file dialog in the program folder.
    const QString start = m_path->text().trimmed().isEmpty() ? m_s.programFolder : m_path->text().trimmed();
    const QString chosen =
        m_mode == Mode::Backup
            ? QFileDialog::getSaveFileName(this, QStringLiteral("数据库备份"), start, m_logic.FileFilter())
            : QFileDialog::getOpenFileName(this, QStringLiteral("数据库还原"), QFileInfo(start).absolutePath(),
                                           m_logic.FileFilter() + QStringLiteral(";;所有文件 (*)"));
    // A cancelled file dialog leaves the path box unchanged.
    if (chosen.isEmpty())
        return;
    QString path = chosen;
    // Only a backup gets the engine's suffix added when none was typed, so "a" becomes "a."
    // followed by Suffix(). A restore path is kept exactly as chosen.
    if (m_mode == Mode::Backup && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + m_logic.Suffix();
    m_path->setText(QDir::toNativeSeparators(path));
}

bool Tfrm_databack::run()
{
    const QString path = QDir::fromNativeSeparators(m_path->text().trimmed());
    // An empty path skips both the question and the folder creation. What is shown is whatever
    // Backup or Restore returns for it.
    if (m_mode == Mode::Restore && !path.isEmpty() &&
        !m_s.prompter.ask(QStringLiteral("还原会用所选备份替换当前的全部数据(当前的数据库会先自动保留)。\n确定要还原吗？"),
                          QStringLiteral("数据库还原")))
        return false;
    if (m_mode == Mode::Backup && !path.isEmpty())
        QDir().mkpath(QFileInfo(path).absolutePath());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_clock->setText(m_mode == Mode::Backup ? QStringLiteral("正在备份数据,请稍候......")
                                            : QStringLiteral("正在还原数据,请稍候......"));
    // The call below blocks the event loop, so without this immediate repaint neither the wait
    // text nor a clock tick would appear until it returns.
    m_clock->repaint();
    const DataResult r = m_mode == Mode::Backup ? m_logic.Backup(path) : m_logic.Restore(path);
    // Restored before any message box, so the prompt does not show the wait cursor.
    QApplication::restoreOverrideCursor();
    switch (r.status) {
    case DataResult::Status::Done:
        m_s.prompter.message(r.text);
        // Only Done closes the dialog. A refusal or a failure leaves it open, so the path can be
        // changed and the action tried again.
        accept();
        return true;
    case DataResult::Status::Refused:
        m_s.prompter.warn(r.text);
        break;
    case DataResult::Status::Failed:
        m_s.prompter.error(r.text);
        break;
    }
    return false;
}

} // namespace mzt
