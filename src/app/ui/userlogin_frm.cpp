/*
 * Runs the frameless login dialog: prepare shows an optional splash, then fills the job-number box
 * from LoginLogic::open and leaves it blank. The user types or picks a number, whose name is
 * looked up into the read-only name field, then enters the password. m_lookedUp holds the last
 * number looked up, so focus changes and Enter avoid needless lookups, and tryLogin looks up again
 * only when the number changed before calling LoginLogic::Login. Enter and password focus are
 * handled by an event filter, and the window is dragged by its body since it has no title bar.
 */
#include "userlogin_frm.h"

#include "database.h"
#include "prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSplashScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace mzt {

namespace {

// Draws the splash in code: a vertical gradient in a 480 by 260 pixmap with three centred lines of
// text at fixed heights.
QPixmap splashPicture()
{
    QPixmap pm(480, 260);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(36, 94, 168));
    g.setColorAt(1, QColor(14, 50, 104));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f = QApplication::font();
    f.setPointSize(26);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 60, pm.width(), 60), Qt::AlignCenter, QStringLiteral("铭泽通"));
    f.setPointSize(14);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(0, 125, pm.width(), 40), Qt::AlignCenter, QStringLiteral("进销存财务一体化"));
    f.setPointSize(10);
    p.setFont(f);
    p.drawText(QRect(0, 210, pm.width(), 30), Qt::AlignCenter, QStringLiteral("正在启动，请稍候……"));
    return pm;
}

} // namespace

TFrmUserLogin::TFrmUserLogin(Session& session, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog), m_s(session), m_logic(session)
{
    setWindowTitle(QStringLiteral("用户登陆"));
    setObjectName(QStringLiteral("TFrmUserLogin"));
    setFixedSize(440, 290);

    auto* title = new QLabel(QStringLiteral("用户登陆"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    QFont tf = title->font();
    tf.setPointSize(tf.pointSize() + 4);
    tf.setBold(true);
    title->setFont(tf);
    title->setStyleSheet(QStringLiteral("color: white;"));

    m_close = new QPushButton(QStringLiteral("×"), this);
    m_close->setToolTip(QStringLiteral("关闭系统"));
    m_close->setFixedSize(28, 28);
    m_close->setFlat(true);
    m_close->setStyleSheet(QStringLiteral("QPushButton{color:white;font-size:18px;border:none;}"
                                          "QPushButton:hover{background:#c0392b;}"));
    m_close->setFocusPolicy(Qt::NoFocus);

    m_job = new QComboBox(this);
    m_job->setEditable(true);
    // NoInsert keeps typed numbers out of the list, so it holds only the numbers prepare loaded.
    m_job->setInsertPolicy(QComboBox::NoInsert);
    m_job->completer()->setCompletionMode(QCompleter::PopupCompletion);
    m_name = new QLineEdit(this);
    m_name->setReadOnly(true);
    m_name->setFocusPolicy(Qt::NoFocus);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    m_hint = new QLabel(LoginLogic::hintText(), this);
    m_hint->setStyleSheet(QStringLiteral("color:#b03a2e;"));
    m_login = new QPushButton(QStringLiteral("登 入"), this);
    m_cancel = new QPushButton(QStringLiteral("取 消"), this);
    m_login->setMinimumWidth(90);
    m_cancel->setMinimumWidth(90);
    // Auto-default is off for both buttons so Enter is left to the event filter and never clicks a
    // button.
    m_login->setAutoDefault(false);
    m_cancel->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(title);
    top->addStretch();
    top->addWidget(m_close);

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(10);
    form->addWidget(new QLabel(QStringLiteral("工  号："), this), 0, 0);
    form->addWidget(m_job, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("姓  名："), this), 1, 0);
    form->addWidget(m_name, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("密  码："), this), 2, 0);
    form->addWidget(m_password, 2, 1);
    form->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_login);
    buttons->addSpacing(16);
    buttons->addWidget(m_cancel);
    buttons->addStretch();

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(18, 8, 8, 16);
    main->addLayout(top);
    main->addSpacing(22);
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(24, 0, 34, 0);
    inner->addLayout(form);
    inner->addSpacing(6);
    inner->addWidget(m_hint);
    main->addLayout(inner);
    main->addStretch();
    main->addLayout(buttons);

    // The combo's inner line edit is watched too, since typed key presses reach it rather than the
    // combo.
    m_password->installEventFilter(this);
    m_job->installEventFilter(this);
    m_job->lineEdit()->installEventFilter(this);

    connect(m_login, &QPushButton::clicked, this, [this] { tryLogin(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // Picking a number from the list moves focus to the password box, whose focus-in does the
    // lookup.
    connect(m_job, &QComboBox::activated, this, [this] { m_password->setFocus(); });
}

void TFrmUserLogin::prepare(int splashMs)
{
    // The splash blocks in a local event loop for splashMs milliseconds; zero or less skips it.
    if (splashMs > 0) {
        QSplashScreen splash(splashPicture());
        splash.show();
        QEventLoop loop;
        QTimer::singleShot(splashMs, &loop, &QEventLoop::quit);
        loop.exec();
        splash.close();
    }
    QStringList jobs;
    // A database error is shown and the list stays empty, so a number can still be typed in.
    try {
        jobs = m_logic.open();
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
    m_job->clear();
    m_job->addItems(jobs);
    // Index -1 and an empty edit text leave no number chosen, so the first lookup starts from
    // nothing.
    m_job->setCurrentIndex(-1);
    m_job->setEditText(QString());
    m_job->setFocus();
}

void TFrmUserLogin::lookUp()
{
    const QString job = m_job->currentText().trimmed();
    // m_lookedUp is recorded even when the lookup fails; eventFilter still retries because it also
    // checks for an empty name.
    m_lookedUp = job;
    std::optional<QString> name;
    try {
        name = m_logic.LookUpJobNumber(job);
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
    if (name) {
        m_name->setText(*name);
        return;
    }
    // An unknown number or a database error clears name and password; focus goes back to the combo
    // through a zero-delay timer so it happens after the current focus change has finished.
    m_name->clear();
    m_password->clear();
    QTimer::singleShot(0, m_job, [this] { m_job->setFocus(); });
}

void TFrmUserLogin::tryLogin()
{
    const QString job = m_job->currentText().trimmed();
    // An empty number goes to Login unchanged without a lookup; a changed number is looked up
    // first, and login stops when it finds no name.
    if (!job.isEmpty() && job != m_lookedUp) {
        lookUp();
        if (m_name->text().isEmpty())
            return;
    }
    bool ok = false;
    try {
        ok = m_logic.Login(job, m_password->text());
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
    if (ok) {
        accept();
        return;
    }
    // A failed login keeps the dialog open; only an empty number moves focus back to the combo.
    if (job.isEmpty())
        m_job->setFocus();
}

bool TFrmUserLogin::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_password && event->type() == QEvent::FocusIn) {
        // Entering the password box looks the number up when it changed or no name is shown yet.
        if (m_job->currentText().trimmed() != m_lookedUp || m_name->text().isEmpty())
            lookUp();
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == m_password) {
                tryLogin();
                // Returning true consumes Enter so the dialog does not handle the same key press
                // again.
                return true;
            }
            if (watched == m_job || watched == m_job->lineEdit()) {
                // Enter looks the number up at once: an unknown one gets its message here too.
                lookUp();
                if (!m_name->text().isEmpty())
                    m_password->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmUserLogin::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_dragging = true;
        // The cursor's offset from the window corner is kept so mouseMoveEvent moves the window
        // without it jumping under the cursor.
        m_dragOffset = e->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QDialog::mousePressEvent(e);
}

void TFrmUserLogin::mouseMoveEvent(QMouseEvent* e)
{
    if (m_dragging && (e->buttons() & Qt::LeftButton))
        move(e->globalPosition().toPoint() - m_dragOffset);
    QDialog::mouseMoveEvent(e);
}

void TFrmUserLogin::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The top 46 pixels form the blue band behind the title and close button; the rest is filled
    // light and the whole window gets a one-pixel border, as there is no system frame.
    QLinearGradient g(0, 0, 0, 46);
    g.setColorAt(0, QColor(44, 108, 186));
    g.setColorAt(1, QColor(24, 72, 140));
    p.fillRect(QRect(0, 0, width(), 46), g);
    p.fillRect(QRect(0, 46, width(), height() - 46), QColor(236, 242, 250));
    p.setPen(QColor(24, 72, 140));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace mzt
