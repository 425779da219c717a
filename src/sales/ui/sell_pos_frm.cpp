#include "sell_pos_frm.h"

#include "decimal.h"
#include "numbers.h"

#include "billlineeditor.h"
#include "default_frm.h"
#include "hyxx_frm.h"
#include "pos.h"
#include "pos_frm.h"
#include "prompter.h"
#include "rights.h"
#include "session.h"
#include "spzl_frm.h"
#include "xjshouk_frm.h"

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
#include <QTimer>
#include <QVBoxLayout>

namespace mzt {

Tfrm_sell_pos::Tfrm_sell_pos(Session& session, QWidget* parent, const QString& warehouse,
                             const QString& account)
    : QDialog(parent), m_session(session), m_sale(std::make_unique<PosSale>(session, warehouse, account))
{
    setObjectName(QStringLiteral("Tfrm_sell_pos"));
    setWindowTitle(QStringLiteral("商场POS销售"));
    QFont big = font();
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

    m_grid = new BillLineEditor(session, m_sale->lines(), this);
    // The grid's own search button lists every active goods item.
    for (QPushButton* b : m_grid->findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("查找商品"))
            b->setText(QStringLiteral("右击鼠标查找产品"));
    }

    auto* buttons = new QHBoxLayout;
    struct Key
    {
        QString caption;
        int key;
        std::function<void()> run;
    };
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
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, k.run);
        if (k.key != 0) {
            auto* shortcut = new QShortcut(QKeySequence(k.key), this);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this, k.run);
        }
        buttons->addWidget(b);
        m_buttons << b;
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(fields);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(1000, 640);

    m_barcode->installEventFilter(this);
    m_quantity->installEventFilter(this);
    m_grid->view()->installEventFilter(this);
    connect(m_quantity, &QLineEdit::editingFinished, this, [this] { takeQuantity(); });
    connect(m_salesperson, &QComboBox::currentTextChanged, this,
            [this](const QString& name) { m_sale->setSalesperson(name); });
    connect(m_invoice, &QLineEdit::textEdited, this,
            [this](const QString& t) { m_sale->setInvoiceNumber(t); });
    connect(m_rounding, &QLineEdit::textEdited, this, [this](const QString& t) { m_sale->setRounding(t); });
    try {
        // A cashier without the right sees 0 and cannot type there; the sale checks it again.
        if (!HasRight(m_session.db, m_session.login.JobNo, roundingRight())) {
            m_rounding->setReadOnly(true);
            m_rounding->setFocusPolicy(Qt::NoFocus);
            m_rounding->setToolTip(roundingRightText());
        }
    } catch (const DbError& e) {
        m_session.prompter.error(e.message());
    }
    connect(m_card, &QLineEdit::returnPressed, this, [this] {
        const QString card = m_card->text();
        m_sale->setMemberDiscount(true);
        m_sale->LookUpMember(card);
        focusBarcode();
    });
    connect(&m_sale->lines(), &BillLineModel::totalChanged, this,
            [this](const QString& total) { showTotal(total); });
    connect(m_sale.get(), &PosSale::saleChanged, this, [this] { refresh(); });

    m_timer = new QTimer(this);
    auto tick = [this] {
        m_clock->setText(QStringLiteral("操作时间：") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    };
    connect(m_timer, &QTimer::timeout, this, tick);
    tick();
    m_timer->start(1000);

    m_salesperson->addItem(QString());
    m_salesperson->addItems(m_sale->Salespeople());
    m_sale->open();
}

Tfrm_sell_pos::~Tfrm_sell_pos() = default;

QPushButton* Tfrm_sell_pos::button(const QString& caption) const
{
    for (QPushButton* b : m_buttons) {
        if (b->text() == caption)
            return b;
    }
    return nullptr;
}

void Tfrm_sell_pos::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    const QString problem = m_sale->ReadDefaults();
    if (!problem.isEmpty()) {
        m_session.prompter.warn(problem);
        Tfrm_Default defaults(m_session, this);
        defaults.exec();
        m_sale->ReadDefaults();
    }
    const QString unusable = m_sale->usableText();
    if (!unusable.isEmpty()) {
        m_session.prompter.warn(unusable);
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    focusBarcode();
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
    m_barcode->clear();
    switch (m_sale->HandleEntry(text)) {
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
        return;
    case PosEntry::Close:
        reject();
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
    m_quantity->setText(m_sale->setQuantityPerScan(m_quantity->text()));
    m_quantity->setModified(false);
    m_takingQuantity = false;
}

void Tfrm_sell_pos::showTotal(const QString& total)
{
    const std::optional<Decimal> value = Decimal::parse(total.trimmed());
    m_total->setText(value ? value->format(AmountPicture()) : total);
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
    m_memberDiscount->setText(m_sale->memberDiscount() ? member.discount : QString());
    m_invoice->setText(e.headerValue(QStringLiteral("发票号码")).toString());
    m_rounding->setText(e.headerValue(QStringLiteral("本次收款")).toString());
    const QString salesperson = e.headerValue(QStringLiteral("业务员")).toString();
    const QSignalBlocker block(m_salesperson);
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
    m_grid->view()->setFocus(); // an open cell is committed first
    const PosCheckout c = m_sale->Checkout();
    if (c.payable) {
        Tfrm_xjshouk cash(m_session, *m_sale, c.number, c.due, this);
        cash.exec();
        if (!cash.paid())
            m_sale->PaymentCancelled();
    }
    refresh();
    focusBarcode();
}

void Tfrm_sell_pos::parkSale()
{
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
    Tfrm_spzl goods(m_session, this);
    goods.exec();
    focusBarcode();
}

void Tfrm_sell_pos::openMembers()
{
    Tfrm_hyxx members(m_session, this, true);
    members.exec();
    if (!members.pickedCardNumber().isEmpty())
        m_sale->LookUpMember(members.pickedCardNumber());
    focusBarcode();
}

void Tfrm_sell_pos::openSettings()
{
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
