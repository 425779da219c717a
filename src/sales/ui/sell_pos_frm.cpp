/*
 * Runs the counter's sales screen against the server or against the till's local copy, switching
 * between the two while the dialog stays open. Every statement reports through CounterPrompter,
 * which suppresses an error when the connection has gone and triggers connectionGone, which
 * schedules goOffline. goOffline rebuilds the PosSale on the local copy and retypes the open
 * sale's lines. While offline, tryServer runs every 10 s, uploads the queued sales and calls
 * goOnline between two sales; while online, refreshCopy updates the copy on a thread every 5 min.
 * Each sale swap must delete the grid before the sale whose lines it shows.
 */
#include "sell_pos_frm.h"

#include "decimal.h"
#include "numbers.h"

#include "billlineeditor.h"
#include "default_frm.h"
#include "hyxx_frm.h"
#include "pos.h"
#include "posoffline.h"
#include "pos_frm.h"
#include "prompter.h"
#include "rights.h"
#include "session.h"
#include "spzl_frm.h"
#include "xjshouk_frm.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace mzt {

// The counter's messages go to the program's prompter, except the error of a statement that
// failed because the server went away: the counter then goes on without it instead.
class CounterPrompter final : public Prompter
{
public:
    // Holds only a reference to the wrapped prompter, which must outlive this object.
    explicit CounterPrompter(Prompter& inner) : m_inner(inner) {}
    // Set by build. While it is empty, every error is passed on.
    std::function<bool()> connectionGone;

    void message(const QString& text, const QString& title, MessageKind kind) override
    {
        // Only errors are suppressed, and only when the check confirms the loss. The same check
        // also schedules the switch to the local copy.
        if (kind == MessageKind::Error && connectionGone && connectionGone())
            return;
        m_inner.message(text, title, kind);
    }
    bool ask(const QString& text, const QString& title) override { return m_inner.ask(text, title); }

private:
    Prompter& m_inner;
};

namespace {

// The lines of a sale being entered, to be typed again into the same sale elsewhere.
QList<BillLineInput> linesOf(BillLineModel& m)
{
    QList<BillLineInput> out;
    for (int row = 0; row < m.lineCount(); ++row) {
        const QString code = m.cell(row, LineRole::Code).trimmed();
        const std::optional<Decimal> quantity = Decimal::parse(m.cell(row, LineRole::Quantity).trimmed());
        // Rows without a usable item are skipped: an empty code, "0", or a missing, unparsable or
        // zero quantity. An empty row left for the next scan is one example.
        if (code.isEmpty() || code == QLatin1String("0") || !quantity || quantity->isZero())
            continue;
        BillLineInput in;
        in.code = code;
        in.unit = m.cell(row, LineRole::Unit).trimmed();
        in.quantity = *quantity;
        // An unparsable price or discount stays empty rather than becoming zero.
        in.price = Decimal::parse(m.cell(row, LineRole::Price).trimmed());
        in.discount = Decimal::parse(m.cell(row, LineRole::Discount).trimmed());
        out.append(in);
    }
    return out;
}

const QString offlineBannerStyle = QStringLiteral("background:#c62828;color:white;font-weight:bold;padding:4px;");
const QString noticeBannerStyle = QStringLiteral("background:#ef6c00;color:white;font-weight:bold;padding:4px;");

} // namespace

// m_serverSession shares the caller's database but reports through the counter prompter. Because
// *m_prompter is used in this list, m_prompter must be declared before m_serverSession. The server
// settings are copied for the refresh thread and reconnects.
Tfrm_sell_pos::Tfrm_sell_pos(Session& session, QWidget* parent, const QString& warehouse,
                             const QString& account)
    : QDialog(parent), m_session(session), m_prompter(std::make_unique<CounterPrompter>(session.prompter)),
      m_serverSession(std::make_unique<Session>(
          Session{session.db, *m_prompter, session.login, session.settings, session.programFolder})),
      m_serverSettings(session.db.settings())
{
    m_sale = std::make_unique<PosSale>(*m_serverSession, warehouse, account);
    build();
}

// Starts without a server session; tryServer creates one once the server answers.
Tfrm_sell_pos::Tfrm_sell_pos(Session& localSession, const ConnectionSettings& server, QWidget* parent)
    : QDialog(parent), m_session(localSession),
      m_prompter(std::make_unique<CounterPrompter>(localSession.prompter)), m_serverSettings(server)
{
    m_local = std::make_unique<PosLocalCopy>(localSession.programFolder);
    m_offlineSession = std::make_unique<Session>(Session{m_local->db(), *m_prompter, localSession.login,
                                                         localSession.settings, localSession.programFolder});
    m_sale = std::make_unique<PosSale>(*m_offlineSession, QString(), QString(), nullptr, PosMode::Offline);
    build();
    // build creates m_retry stopped, so it can only be started after build.
    m_retry->start();
    updateBanner();
}

void Tfrm_sell_pos::build()
{
    Session& session = activeSession();
    // Installed before any server statement in build (the right check, the opening of the sale),
    // so a loss found there already takes the offline path.
    m_prompter->connectionGone = [this] { return connectionGone(); };
    setObjectName(QStringLiteral("Tfrm_sell_pos"));
    setWindowTitle(QStringLiteral("商场POS销售"));
    QFont big = font();
    // The big font is 6 points above the dialog font and bold; the total is 10 points above that,
    // 16 in all.
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);

    auto* product = new QLabel(QStringLiteral("铭泽通"), this);
    product->setFont(big);
    auto* title = new QLabel(QStringLiteral("商场POS销售"), this);
    title->setFont(big);
    m_clock = new QLabel(this);
    m_number = new QLabel(this);
    m_number->setObjectName(QStringLiteral("单号"));
    auto* top = new QHBoxLayout;
    top->addWidget(product);
    top->addWidget(title);
    top->addStretch();
    top->addWidget(m_number);
    top->addWidget(m_clock);

    m_barcode = new QLineEdit(this);
    m_barcode->setObjectName(QStringLiteral("条码扫描处"));
    m_barcode->setFont(big);
    m_quantity = new QLineEdit(QStringLiteral("1"), this);
    m_quantity->setObjectName(QStringLiteral("销售数量"));
    // The validator allows empty text and text such as "1.2.3"; takeQuantity writes back whatever
    // the sale returns for it.
    m_quantity->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), m_quantity));
    m_salesperson = new QComboBox(this);
    m_salesperson->setObjectName(QStringLiteral("业务员"));
    m_invoice = new QLineEdit(this);
    m_invoice->setObjectName(QStringLiteral("发票号码"));
    m_rounding = new QLineEdit(QStringLiteral("0"), this);
    m_rounding->setObjectName(QStringLiteral("去零头"));
    m_card = new QLineEdit(this);
    m_card->setObjectName(QStringLiteral("会员卡号"));
    m_memberName = new QLabel(this);
    m_memberLevel = new QLabel(this);
    m_memberDiscount = new QLabel(this);
    m_total = new QLabel(QStringLiteral("0.00"), this);
    m_total->setObjectName(QStringLiteral("总金额"));
    QFont huge = big;
    huge.setPointSize(big.pointSize() + 10);
    m_total->setFont(huge);
    m_total->setMinimumWidth(260);
    m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* fields = new QGridLayout;
    auto caption = [this](const QString& text) { return new QLabel(text, this); };
    fields->addWidget(caption(QStringLiteral("条码扫描处:")), 0, 0);
    fields->addWidget(m_barcode, 0, 1, 1, 3);
    fields->addWidget(caption(QStringLiteral("总金额：")), 0, 4);
    fields->addWidget(m_total, 0, 5, 2, 1);
    fields->addWidget(caption(QStringLiteral("销售数量:")), 1, 0);
    fields->addWidget(m_quantity, 1, 1);
    fields->addWidget(caption(QStringLiteral("业务员:")), 1, 2);
    fields->addWidget(m_salesperson, 1, 3);
    fields->addWidget(caption(QStringLiteral("发票号码")), 2, 0);
    fields->addWidget(m_invoice, 2, 1);
    fields->addWidget(caption(QStringLiteral("去零头")), 2, 2);
    fields->addWidget(m_rounding, 2, 3);
    fields->addWidget(caption(QStringLiteral("会员卡号")), 3, 0);
    fields->addWidget(m_card, 3, 1);
    fields->addWidget(m_memberName, 3, 2);
    fields->addWidget(m_memberLevel, 3, 3);
    fields->addWidget(m_memberDiscount, 3, 4);

    m_banner = new QLabel(this);
    m_banner->setObjectName(QStringLiteral("离线收银"));
    m_banner->setAlignment(Qt::AlignCenter);
    m_banner->hide();

    m_grid = makeGrid(session, m_sale->lines());

    auto* buttons = new QHBoxLayout;
    struct Key
    {
        QString caption;
        int key;
        std::function<void()> run;
    };
    // A key of 0 means button only, with no shortcut. "退出收银" is the only such entry.
    const QList<Key> keys{
        {QStringLiteral("清 屏[F2]"), Qt::Key_F2, [this] { newSale(); }},
        {QStringLiteral("收 银[F8]"), Qt::Key_F8, [this] { checkout(); }},
        {QStringLiteral("挂单[F10]"), Qt::Key_F10, [this] { parkSale(); }},
        {QStringLiteral("上一单[F11]"), Qt::Key_F11, [this] { recall(true); }},
        {QStringLiteral("下一单[F12]"), Qt::Key_F12, [this] { recall(false); }},
        {QStringLiteral("作废单[F3]"), Qt::Key_F3, [this] { voidSale(); }},
        {QStringLiteral("商 品[F4]"), Qt::Key_F4, [this] { openGoods(); }},
        {QStringLiteral("设置[F5]"), Qt::Key_F5, [this] { openSettings(); }},
        {QStringLiteral("重印小票[F6]"), Qt::Key_F6, [this] { reprintLast(); }},
        {QStringLiteral("退出收银"), 0, [this] { reject(); }},
    };
    for (const Key& k : keys) {
        auto* b = new QPushButton(k.caption, this);
        b->setObjectName(k.caption);
        // With no focus, a click leaves the focus in the barcode box, and each action ends by
        // calling focusBarcode.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, k.run);
        if (k.key != 0) {
            auto* shortcut = new QShortcut(QKeySequence(k.key), this);
            // Window context: the keys work from any child of this dialog, but not inside the
            // modal dialogs opened over it.
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this, k.run);
        }
        buttons->addWidget(b);
        m_buttons << b;
    }

    auto* layout = new QVBoxLayout(this);
    m_layout = layout;
    layout->addWidget(m_banner);
    layout->addLayout(top);
    layout->addLayout(fields);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(1000, 640);

    // The barcode box and the quantity box catch Return and the keys; focus entering the barcode
    // box or the grid may ask for a member card.
    m_barcode->installEventFilter(this);
    m_quantity->installEventFilter(this);
    m_grid->view()->installEventFilter(this);
    // editingFinished fires on Return and on focus loss; takeQuantity guards against the second
    // call.
    connect(m_quantity, &QLineEdit::editingFinished, this, [this] { takeQuantity(); });
    connect(m_salesperson, &QComboBox::currentTextChanged, this,
            [this](const QString& name) { m_sale->setSalesperson(name); });
    connect(m_invoice, &QLineEdit::textEdited, this,
            [this](const QString& t) { m_sale->setInvoiceNumber(t); });
    connect(m_rounding, &QLineEdit::textEdited, this, [this](const QString& t) { m_sale->setRounding(t); });
    // If the right check fails, the message is shown and the box stays editable.
    try {
        // A cashier without the right sees 0 and cannot type there; the sale checks it again.
        if (!HasRight(session.db, m_session.login.JobNo, roundingRight())) {
            m_rounding->setReadOnly(true);
            m_rounding->setFocusPolicy(Qt::NoFocus);
            m_rounding->setToolTip(roundingRightText());
        }
    } catch (const DbError& e) {
        m_session.prompter.error(e.message());
    }
    // The member discount is switched on before the card lookup, which then uses it.
    connect(m_card, &QLineEdit::returnPressed, this, [this] {
        const QString card = m_card->text();
        m_sale->setMemberDiscount(true);
        m_sale->LookUpMember(card);
        focusBarcode();
    });
    connectSale();

    m_timer = new QTimer(this);
    auto tick = [this] {
        m_clock->setText(QStringLiteral("操作时间：") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    };
    connect(m_timer, &QTimer::timeout, this, tick);
    // Called once now so the clock is not blank for the first second.
    tick();
    m_timer->start(1000);

    fillSalespeople();
    m_sale->open();

    // Both timers are created stopped. m_retry is started by the offline constructor and
    // goOffline; m_refreshTimer by showEvent and goOnline.
    m_retry = new QTimer(this);
    m_retry->setInterval(10000);
    connect(m_retry, &QTimer::timeout, this, [this] { tryServer(); });
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(5 * 60 * 1000);
    connect(m_refreshTimer, &QTimer::timeout, this, [this] { refreshCopy(); });
}

Tfrm_sell_pos::~Tfrm_sell_pos()
{
    // A running QThread must not be deleted, so the refresh is waited for first.
    if (m_refresher) {
        m_refresher->wait();
        delete m_refresher;
    }
    // The grid shows the sale's lines: it goes first.
    delete m_grid;
    m_grid = nullptr;
    m_sale.reset();
}

QPushButton* Tfrm_sell_pos::button(const QString& caption) const
{
    // Match on the full caption including its key, e.g. "收 银[F8]".
    for (QPushButton* b : m_buttons) {
        if (b->text() == caption)
            return b;
    }
    return nullptr;
}

void Tfrm_sell_pos::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // All of the following runs on the first show only.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    const QString problem = m_sale->ReadDefaults();
    if (!problem.isEmpty()) {
        m_session.prompter.warn(problem);
        Tfrm_Default defaults(m_session, this);
        defaults.exec();
        // After the defaults dialog the defaults are read again, and that second result is not
        // checked.
        m_sale->ReadDefaults();
    }
    const QString unusable = m_sale->usableText();
    if (!unusable.isEmpty()) {
        m_session.prompter.warn(unusable);
        // Rejecting inside the show event is deferred to the event loop, so the dialog closes
        // after it has finished showing.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    // The till's copy follows the server while it answers, ready for an outage.
    refreshCopy();
    m_refreshTimer->start();
    focusBarcode();
}

bool Tfrm_sell_pos::offline() const
{
    return m_sale->mode() == PosMode::Offline;
}

Session& Tfrm_sell_pos::activeSession()
{
    return offline() ? *m_offlineSession : *m_serverSession;
}

bool Tfrm_sell_pos::connectionGone()
{
    // Offline, no error is treated as a lost connection. Once a switch is pending, every error is
    // suppressed without testing again.
    if (offline())
        return false;
    if (m_switchPending)
        return true;
    if (!ConnectionGone(m_serverSession->db))
        return false;
    m_switchPending = true;
    // Deferred because this runs inside a prompter call made by a statement still in progress.
    QTimer::singleShot(0, this, [this] { goOffline(); });
    return true;
}

void Tfrm_sell_pos::refreshCopy()
{
    // A run still in progress is left alone; only a finished thread is deleted and replaced.
    if (offline() || (m_refresher && m_refresher->isRunning()))
        return;
    delete m_refresher;
    const ConnectionSettings server = m_serverSettings;
    const QString folder = m_session.programFolder;
    // The thread captures copies of the settings and folder and touches no member of the dialog.
    m_refresher = QThread::create([server, folder] { RefreshPosLocalCopy(server, folder); });
    m_refresher->start(QThread::LowPriority);
}

BillLineEditor* Tfrm_sell_pos::makeGrid(Session& session, BillLineModel& lines)
{
    auto* grid = new BillLineEditor(session, lines, this);
    // The grid's own search button lists every active goods item.
    for (QPushButton* b : grid->findChildren<QPushButton*>()) {
        // The caption must match exactly for the rename to take place.
        if (b->text() == QStringLiteral("查找商品"))
            b->setText(QStringLiteral("右击鼠标查找产品"));
    }
    return grid;
}

void Tfrm_sell_pos::connectSale()
{
    // Called for each new PosSale; the previous sale's connections end when it is destroyed.
    connect(&m_sale->lines(), &BillLineModel::totalChanged, this,
            [this](const QString& total) { showTotal(total); });
    connect(m_sale.get(), &PosSale::saleChanged, this, [this] { refresh(); });
}

void Tfrm_sell_pos::fillSalespeople()
{
    // Blocked so clearing the list does not write an empty salesperson into the sale.
    const QSignalBlocker block(m_salesperson);
    m_salesperson->clear();
    m_salesperson->addItem(QString());
    m_salesperson->addItems(m_sale->Salespeople());
}

void Tfrm_sell_pos::attachSale(std::unique_ptr<PosSale> sale)
{
    // The grid works on the session that matches the new sale's mode.
    Session& s = sale->mode() == PosMode::Offline ? *m_offlineSession : *m_serverSession;
    BillLineEditor* grid = makeGrid(s, sale->lines());
    m_layout->replaceWidget(m_grid, grid);
    // The old grid is deleted before the old sale is released by the move below, because the grid
    // shows that sale's lines.
    delete m_grid;
    m_grid = grid;
    m_grid->view()->installEventFilter(this);
    m_sale = std::move(sale);
    connectSale();
    fillSalespeople();
    refresh();
    // The cursor is put on the last line, which the next scan fills.
    m_grid->setCurrent(m_sale->lines().lineCount() - 1, 1);
}

void Tfrm_sell_pos::goOffline()
{
    if (offline())
        return;
    // A dialog of the counter (the cash dialog) still holds the sale: after it closes.
    if (QApplication::activeModalWidget() && QApplication::activeModalWidget() != this) {
        // Retried every 200 ms until the cash dialog (or any other modal dialog) has closed.
        QTimer::singleShot(200, this, [this] { goOffline(); });
        return;
    }
    m_switchPending = false;
    if (m_refresher)
        m_refresher->wait(); // a refresh under way ends first (at once, without its server)
    try {
        if (!m_local)
            m_local = std::make_unique<PosLocalCopy>(m_session.programFolder);
        // A till that has never received a copy cannot sell offline, so the counter closes.
        if (!m_local->usable()) {
            m_session.prompter.warn(QStringLiteral("服务器连接中断,本机还没有离线资料,不能离线收银!"));
            reject();
            return;
        }
        m_offlineSession = std::make_unique<Session>(
            Session{m_local->db(), *m_prompter, m_session.login, m_session.settings, m_session.programFolder});
        auto sale = std::make_unique<PosSale>(*m_offlineSession, m_sale->warehouse(), m_sale->account(), nullptr,
                                              PosMode::Offline);
        // If the sale cannot be opened on the copy, the counter closes.
        if (!sale->open()) {
            reject();
            return;
        }
        sale->ReadDefaults();
        // The sale being entered goes on on the copy, line by line as it was.
        const QList<BillLineInput> carried = linesOf(m_sale->lines());
        if (!carried.isEmpty()) {
            BillLineModel& m = sale->lines();
            // Lines are typed into the new sale rather than copied, so the new sale prices them on
            // the copy. Recalculate brings the totals in line.
            TypeLineInputs(m, m.config().layout, carried);
            m.Recalculate();
        }
        // Read before attachSale, which destroys the old sale.
        const QString card = m_sale->member().card;
        const bool memberOn = m_sale->memberDiscount();
        attachSale(std::move(sale));
        if (memberOn) {
            m_sale->setMemberDiscount(true);
            if (!card.isEmpty())
                m_sale->LookUpMember(card);
        }
    } catch (const DbError& e) {
        m_session.prompter.error(QStringLiteral("服务器连接中断,离线收银无法启动: ") + e.message());
        reject();
        return;
    }
    m_refreshTimer->stop();
    m_retry->start();
    updateBanner();
    // A scan that was handled while the server failed is handled again on the copy. The stored
    // scan is cleared first, so it runs only once.
    if (!m_replayEntry.isEmpty()) {
        const QString again = m_replayEntry;
        m_replayEntry.clear();
        m_sale->HandleEntry(again);
        refresh();
        m_grid->setCurrent(m_sale->lines().lineCount() - 1, 1);
    }
    focusBarcode();
}

void Tfrm_sell_pos::tryServer()
{
    if (!offline() || !m_local)
        return;
    // An unreachable server leaves the counter offline until the next 10 s tick.
    if (!ServerReachable(m_serverSettings, 800)) {
        updateBanner();
        return;
    }
    try {
        // Started offline: the database and session are created here on the first successful
        // contact.
        if (!m_serverSession) {
            // Started without its server: its connection is made now.
            m_ownServer = std::make_unique<Database>(m_serverSettings);
            m_serverSession = std::make_unique<Session>(Session{*m_ownServer, *m_prompter, m_session.login,
                                                                m_session.settings, m_session.programFolder});
        } else if (!ReconnectServer(m_serverSession->db, 800)) {
            updateBanner();
            return;
        }
    } catch (const DbError&) {
        // The half-made connection is dropped, so the next tick builds it anew.
        m_ownServer.reset();
        updateBanner();
        return;
    }
    // Queued sales are uploaded even when the switch back waits for the current sale.
    const PosUploadResult r = UploadQueuedSales(*m_serverSession, m_local->db());
    // A connection lost during the upload keeps the counter offline.
    if (r.connectionLost) {
        updateBanner();
        return;
    }
    // Back on the server between two sales, never in the middle of one.
    const QWidget* modal = QApplication::activeModalWidget();
    if (linesOf(m_sale->lines()).isEmpty() && (modal == nullptr || modal == this)) {
        goOnline();
        // For example, 4 posted and 1 posted earlier gives 5, with any refused sales listed after
        // it.
        QString note = QStringLiteral("服务器已恢复,离线销售已上传: %1 笔").arg(r.posted + r.alreadyPosted);
        if (r.exceptions > 0)
            note += QStringLiteral(", 离线单据异常: %1 笔").arg(r.exceptions);
        updateBanner(note);
        return;
    }
    // The retry timer keeps running, so the next tick uploads again and switches back once the
    // sale is empty.
    updateBanner(QStringLiteral("服务器已恢复,本单完成后回到服务器"));
}

void Tfrm_sell_pos::goOnline()
{
    auto sale = std::make_unique<PosSale>(*m_serverSession, m_sale->warehouse(), m_sale->account());
    // If opening fails, the counter stays offline and the retry timer keeps running.
    if (!sale->open())
        return;
    sale->ReadDefaults();
    m_retry->stop();
    attachSale(std::move(sale));
    // Reset only after attachSale has released the offline sale that used this session.
    m_offlineSession.reset();
    m_refreshTimer->start();
    refreshCopy();
    focusBarcode();
}

void Tfrm_sell_pos::updateBanner(const QString& note)
{
    int pending = 0;
    int exceptions = 0;
    QDateTime copied;
    // Without a local copy, or when reading it fails, the counts stay 0 and the refresh time stays
    // invalid.
    if (m_local) {
        try {
            pending = m_local->pendingCount();
            exceptions = m_local->exceptionCount();
            copied = m_local->lastRefresh();
        } catch (const DbError&) {
        }
    }
    if (!offline()) {
        // Online: the note of the return, and the exceptions a manager must look at.
        QString text = note;
        if (note.isEmpty() && exceptions > 0)
            text = QStringLiteral("离线单据异常: %1 笔,请联系管理员处理").arg(exceptions);
        m_banner->setStyleSheet(noticeBannerStyle);
        m_banner->setText(text);
        // Online, the banner is hidden when there is neither a note nor an exception.
        m_banner->setVisible(!text.isEmpty());
        return;
    }
    // Offline, the banner is always shown. For example, 3 pending and 1 exception gives "…: 3
    // 笔待上传, 离线单据异常 1 笔", followed by the copy time if any.
    QString text = QStringLiteral("服务器连接中断,离线收银中: %1 笔待上传").arg(pending);
    if (exceptions > 0)
        text += QStringLiteral(", 离线单据异常 %1 笔").arg(exceptions);
    if (copied.isValid())
        text += QStringLiteral("  (离线资料更新于 %1)").arg(copied.toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    if (!note.isEmpty())
        text += QStringLiteral("  ") + note;
    m_banner->setStyleSheet(offlineBannerStyle);
    m_banner->setText(text);
    m_banner->show();
}

bool Tfrm_sell_pos::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && (watched == m_barcode || watched == m_grid->view()) &&
        !m_askingCard) {
        // The message box gives the focus back on closing; that return asks nothing again.
        m_askingCard = true;
        if (m_sale->askForMemberCard())
            m_card->setFocus();
        m_askingCard = false;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == m_barcode) {
        if (enter) {
            entered();
            return true;
        }
        // The modifiers must equal Ctrl exactly, so Ctrl+Shift+A does not start a new sale.
        if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_A) {
            newSale();
            return true;
        }
        if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_S) {
            checkout();
            return true;
        }
    } else if (watched == m_quantity && enter) {
        quantityEntered();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrm_sell_pos::entered()
{
    const QString text = m_barcode->text();
    // Cleared before handling, so a message box raised by the entry finds the box already empty.
    m_barcode->clear();
    m_inEntry = true;
    const PosEntry entry = m_sale->HandleEntry(text);
    m_inEntry = false;
    // Only the first such scan is kept, and only one the sale reported as done.
    if (m_switchPending && m_replayEntry.isEmpty() && entry == PosEntry::Done)
        m_replayEntry = text; // scanned again once the counter sells on its copy
    switch (entry) {
    case PosEntry::Done:
        break;
    case PosEntry::Checkout:
        checkout();
        break;
    case PosEntry::OpenGoods:
        openGoods();
        break;
    case PosEntry::OpenMembers:
        openMembers();
        break;
    case PosEntry::FocusQuantity:
        m_quantity->setFocus();
        m_quantity->selectAll();
        // Returns directly so that the focus stays in the quantity box.
        return;
    case PosEntry::Close:
        reject();
        // Returns directly, since the dialog is closing and nothing needs refreshing.
        return;
    }
    refresh();
    // The grid's cursor waits on the line the next scan fills.
    m_grid->setCurrent(m_sale->lines().lineCount() - 1, 1);
    focusBarcode();
}

void Tfrm_sell_pos::quantityEntered()
{
    takeQuantity();
    focusBarcode();
}

void Tfrm_sell_pos::takeQuantity()
{
    // Return and the focus leaving both finish the entry; the message box of a refused value
    // takes the focus away once more, which must not say it a second time.
    if (m_takingQuantity)
        return;
    m_takingQuantity = true;
    // The box takes whatever the sale returns, which may replace a refused value.
    m_quantity->setText(m_sale->setQuantityPerScan(m_quantity->text()));
    m_quantity->setModified(false);
    m_takingQuantity = false;
}

void Tfrm_sell_pos::showTotal(const QString& total)
{
    m_total->setText(AmountText(total));
}

void Tfrm_sell_pos::focusBarcode()
{
    m_barcode->setFocus();
}

void Tfrm_sell_pos::refresh()
{
    BillEngine& e = m_sale->engine();
    m_number->setText(e.number());
    showTotal(m_sale->lines().totalText());
    const PosMember& member = m_sale->member();
    m_card->setText(member.card);
    m_memberName->setText(member.name);
    m_memberLevel->setText(member.level);
    // The discount is shown only while the member discount is switched on.
    m_memberDiscount->setText(m_sale->memberDiscount() ? member.discount : QString());
    m_invoice->setText(e.headerValue(QStringLiteral("发票号码")).toString());
    // The rounding box shows the header's "本次收款" value.
    m_rounding->setText(e.headerValue(QStringLiteral("本次收款")).toString());
    const QString salesperson = e.headerValue(QStringLiteral("业务员")).toString();
    const QSignalBlocker block(m_salesperson);
    // A name that is not in the list selects the empty first item. The blocker keeps this from
    // writing back to the sale.
    m_salesperson->setCurrentIndex(qMax(0, m_salesperson->findText(salesperson)));
    m_grid->setEditing(m_sale->lines().isEditing());
}

void Tfrm_sell_pos::newSale()
{
    m_sale->NewSale();
    m_sale->ClearCustomerDisplay();
    focusBarcode();
}

void Tfrm_sell_pos::checkout()
{
    // Moving the focus commits an open cell before the sale is checked out.
    m_grid->view()->setFocus(); // an open cell is committed first
    const PosCheckout c = m_sale->Checkout();
    if (c.payable) {
        Tfrm_xjshouk cash(activeSession(), *m_sale, c.number, c.due, this);
        cash.exec();
        if (!cash.paid())
            m_sale->PaymentCancelled();
        else if (offline())
            updateBanner();
    }
    refresh();
    focusBarcode();
}

void Tfrm_sell_pos::parkSale()
{
    // The same commit as in checkout, before the sale is parked.
    m_grid->view()->setFocus();
    m_sale->ParkSale();
    focusBarcode();
}

void Tfrm_sell_pos::recall(bool previous)
{
    m_sale->RecallParked(previous);
    focusBarcode();
}

void Tfrm_sell_pos::voidSale()
{
    m_sale->VoidSale();
    focusBarcode();
}

void Tfrm_sell_pos::openGoods()
{
    Tfrm_spzl goods(activeSession(), this);
    goods.exec();
    focusBarcode();
}

void Tfrm_sell_pos::openMembers()
{
    Tfrm_hyxx members(activeSession(), this, true);
    members.exec();
    if (!members.pickedCardNumber().isEmpty())
        m_sale->LookUpMember(members.pickedCardNumber());
    focusBarcode();
}

void Tfrm_sell_pos::openSettings()
{
    // Uses the program session, since the settings live in the program folder. Device settings are
    // reloaded whether the dialog was accepted or cancelled.
    Tfrm_printer_set settings(m_session, this);
    settings.exec();
    m_sale->ReloadDeviceSettings();
    focusBarcode();
}

void Tfrm_sell_pos::reprintLast()
{
    m_sale->ReprintLast();
    focusBarcode();
}

} // namespace mzt
