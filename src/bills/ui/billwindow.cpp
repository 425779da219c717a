/*
 * Builds the frame shared by every bill window and passes the clerk's actions to a BillEngine.
 * setUpWindow lays out the parts in this order: the toolbar from a table of button specs, the
 * heading with the bill number, the header area the subclass fills, a BillLineEditor over the
 * engine's line model, and the read-only footer. After that, the window reacts to the engine's
 * signals: stateChanged enables buttons and fields, billChanged refills the number, footer and
 * header, and closeRequested closes the window without a question. Every engine call goes through
 * run, which turns a DbError into an error message, so a failed step leaves the window open and
 * usable.
 */
#include "billwindow.h"
#include "numbers.h"
#include "windowopener.h"
#include "rights.h"

#include "billlineeditor.h"
#include "decimal.h"
#include "prompter.h"
#include "report.h"
#include "reportdesigner.h"
#include "reportpreview.h"
#include "session.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace mzt {

namespace {

// Describes one toolbar button; buildToolBar turns each entry into a QAction. Later members have
// defaults, so entries may stop after keyText.
struct ButtonSpec
{
    BillButton button;
    const char* text; // the caption under the icon
    QString hint;     // the button's hint, as the system names the operation
    QStyle::StandardPixmap icon;
    QKeySequence shortcut; // empty: none of its own
    QString keyText;       // shown in the tooltip
    // True for Print, First, Query, Audit and Exit, which start new groups on the toolbar.
    bool separatorBefore = false;
};

// The key as the platform writes it; it is used only in tooltips.
QString keyName(const QKeySequence& key)
{
    return key.toString(QKeySequence::NativeText);
}

// The footer's captions, left to right.
const QStringList footerCaptions{QStringLiteral("总额"), QStringLiteral("审核"), QStringLiteral("日期"),
                                 QStringLiteral("时间"), QStringLiteral("操作")};

// Makes a stored total readable. Blank text gives "0". Text that Decimal accepts is written back
// through Decimal::toString. Anything else is returned trimmed but otherwise unchanged.
QString plainNumber(const QVariant& value)
{
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return QStringLiteral("0");
    const std::optional<Decimal> d = Decimal::parse(text);
    return d ? d->toString() : text;
}

} // namespace

// The frame is not built here, because setUpWindow calls the pure virtual header hooks; the
// subclass calls it at the end of its own constructor.
BillWindow::BillWindow(Session& session, BillKind kind, QWidget* parent)
    : QDialog(parent), m_session(session), m_kind(std::move(kind))
{
    // The engine must exist before setUpWindow, which binds the grid to m_engine->lines() and
    // connects to the engine's signals.
    m_engine = std::make_unique<BillEngine>(m_session, m_kind, this);
    setWindowTitle(m_kind.id.caption);
    setObjectName(m_kind.id.windowClass);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
}

// Member destructors, including the unique_ptr that holds the engine, run before QDialog's
// destructor deletes child widgets, so the grid must be deleted here by hand.
BillWindow::~BillWindow()
{
    // The grid goes before the engine that owns its model.
    delete m_lines;
}

void BillWindow::setUpWindow()
{
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 6);
    top->setSpacing(0);

    buildToolBar();
    top->addWidget(m_toolBar);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    top->addWidget(rule);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 0);
    body->setSpacing(6);
    // Stretch 1 gives the body all spare height below the toolbar and its rule.
    top->addLayout(body, 1);

    // The heading: the bill's name, and its number on the right.
    auto* headingRow = new QHBoxLayout;
    m_heading = new QLabel(m_kind.id.caption, this);
    QFont headingFont = m_heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.6);
    headingFont.setBold(true);
    m_heading->setFont(headingFont);
    m_heading->setStyleSheet(QStringLiteral("color: #1f4e9a;"));
    // The stretches on both sides keep the heading centred between the left edge and the number
    // label.
    headingRow->addStretch(1);
    headingRow->addWidget(m_heading);
    headingRow->addStretch(1);
    auto* numberLabel = new QLabel(QStringLiteral("NO："), this);
    QFont numberFont = numberLabel->font();
    numberFont.setBold(true);
    numberLabel->setFont(numberFont);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("单号"));
    m_number->setReadOnly(true);
    // The number comes only from the engine (showBill), so tabbing passes over it.
    m_number->setFocusPolicy(Qt::NoFocus);
    m_number->setFont(numberFont);
    m_number->setStyleSheet(QStringLiteral("color: #c00000;"));
    // Wide enough for the sample text plus 24 pixels, so a full bill number is not cut off.
    m_number->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("OJ20261212123456")) + 24);
    numberLabel->setBuddy(m_number);
    headingRow->addWidget(numberLabel);
    headingRow->addWidget(m_number);
    body->addLayout(headingRow);

    auto* headerArea = new QFrame(this);
    headerArea->setObjectName(QStringLiteral("headerArea"));
    headerArea->setFrameShape(QFrame::StyledPanel);
    auto* headerGrid = new QGridLayout(headerArea);
    headerGrid->setContentsMargins(10, 8, 10, 8);
    headerGrid->setHorizontalSpacing(8);
    headerGrid->setVerticalSpacing(6);
    buildHeader(headerGrid);
    body->addWidget(headerArea);

    // Stretch 1: the grid takes the height left over after the header and footer.
    m_lines = new BillLineEditor(m_session, m_engine->lines(), this);
    body->addWidget(m_lines, 1);

    body->addWidget(buildFooter());

    connect(m_engine.get(), &BillEngine::stateChanged, this, [this](BillState state) { applyState(state); });
    connect(m_engine.get(), &BillEngine::billChanged, this, [this] { showBill(); });
    // m_closing is set before accept(), so done() closes without asking the engine's CanClose.
    connect(m_engine.get(), &BillEngine::closeRequested, this, [this] {
        m_closing = true;
        accept();
    });
    // While editing, the footer follows the running total. In other states it keeps the stored
    // total that showBill wrote.
    connect(&m_engine->lines(), &BillLineModel::totalChanged, this, [this](const QString& total) {
        if (m_engine->state() == BillState::Editing)
            setTotalText(total);
    });

    resize(1120, 690);
    // If open throws a DbError, run shows it. showBill and applyState still run, so the window
    // matches whatever state the engine is in.
    run([this] { m_engine->open(); });
    showBill();
    applyState(m_engine->state());
}

void BillWindow::buildToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("billToolBar"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(24, 24));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);

    // Esc is not given as a QAction shortcut; the Cancel and Exit specs carry only its name, for
    // the tooltip.
    const QKeySequence esc(Qt::Key_Escape);
    const QList<ButtonSpec> specs{
        {BillButton::New,
         "新增",
         QStringLiteral("新增单据"),
         QStyle::SP_FileIcon,
         QKeySequence(Qt::Key_F2),
         {}},
        {BillButton::Modify,
         "修改",
         QStringLiteral("修改单据"),
         QStyle::SP_FileDialogDetailedView,
         QKeySequence(Qt::Key_F3),
         {}},
        {BillButton::Save,
         "保存",
         QStringLiteral("保存单据"),
         QStyle::SP_DialogSaveButton,
         QKeySequence(Qt::CTRL | Qt::Key_S),
         {}},
        // Esc is read by keyPressEvent, so that it first closes a cell editor of the grid.
        {BillButton::Cancel,
         "放弃",
         QStringLiteral("放弃此单据"),
         QStyle::SP_DialogCancelButton,
         {},
         keyName(esc)},
        {BillButton::Delete,
         "删除",
         QStringLiteral("删除当前单据"),
         QStyle::SP_TrashIcon,
         QKeySequence(Qt::CTRL | Qt::Key_Delete),
         {}},
        {BillButton::Print,
         "预览",
         QStringLiteral("打印预览单据"),
         QStyle::SP_FileDialogContentsView,
         QKeySequence(Qt::CTRL | Qt::Key_P),
         {},
         true},
        {BillButton::First,
         "首张",
         QStringLiteral("首张未审核单"),
         QStyle::SP_MediaSkipBackward,
         QKeySequence(Qt::CTRL | Qt::Key_Home),
         {},
         true},
        {BillButton::Prior,
         "上张",
         QStringLiteral("上一张未审核单"),
         QStyle::SP_MediaSeekBackward,
         QKeySequence(Qt::CTRL | Qt::Key_PageUp),
         {}},
        {BillButton::Next,
         "下张",
         QStringLiteral("下一张未审核单"),
         QStyle::SP_MediaSeekForward,
         QKeySequence(Qt::CTRL | Qt::Key_PageDown),
         {}},
        {BillButton::Last,
         "末张",
         QStringLiteral("最后一张未审核单"),
         QStyle::SP_MediaSkipForward,
         QKeySequence(Qt::CTRL | Qt::Key_End),
         {}},
        {BillButton::Query,
         "查询",
         m_kind.query.buttonHint,
         QStyle::SP_FileDialogInfoView,
         QKeySequence(Qt::CTRL | Qt::Key_F),
         {},
         true},
        {BillButton::Audit,
         "审核",
         QStringLiteral("审核单据"),
         QStyle::SP_DialogApplyButton,
         QKeySequence(Qt::Key_F9),
         {},
         true},
        {BillButton::Unaudit,
         "反审核",
         QStringLiteral("反审核单据"),
         QStyle::SP_BrowserReload,
         QKeySequence(Qt::Key_F9),
         {}},
        {BillButton::Exit,
         "退出",
         QStringLiteral("退出管理"),
         QStyle::SP_DialogCloseButton,
         {},
         keyName(esc),
         true},
    };

    // Each spec becomes an action with a tooltip like hint + "  (Ctrl+S)", using the native key
    // text. The action is stored in m_actions so that applyState and action() can find it.
    for (const ButtonSpec& spec : specs) {
        if (spec.separatorBefore)
            m_toolBar->addSeparator();
        auto* action = new QAction(style()->standardIcon(spec.icon), QString::fromUtf8(spec.text), this);
        // A real shortcut wins. Cancel and Exit have none, so their keyText (Esc) is shown
        // instead.
        const QString key = spec.shortcut.isEmpty() ? spec.keyText : keyName(spec.shortcut);
        action->setToolTip(key.isEmpty() ? spec.hint
                                         : spec.hint + QStringLiteral("  (") + key + QLatin1Char(')'));
        action->setStatusTip(spec.hint);
        action->setData(spec.hint);
        if (!spec.shortcut.isEmpty()) {
            action->setShortcut(spec.shortcut);
            // The key works wherever the focus is inside this window, not only on the toolbar.
            action->setShortcutContext(Qt::WindowShortcut);
        }
        m_toolBar->addAction(action);
        addAction(action);
        m_actions.insert(spec.button, action);
    }

    // The help action exists only for kinds with key help text. It sits before Delete and is kept
    // out of m_actions, so applyState sets its visibility separately.
    if (!m_kind.texts.keysHelp.isEmpty()) {
        m_keysHelp = new QAction(style()->standardIcon(QStyle::SP_MessageBoxQuestion), QStringLiteral("说明"), this);
        m_keysHelp->setObjectName(QStringLiteral("keysHelp"));
        m_keysHelp->setToolTip(QStringLiteral("功能操作键说明  (F1)"));
        m_keysHelp->setStatusTip(QStringLiteral("功能操作键说明"));
        m_keysHelp->setShortcut(QKeySequence(Qt::Key_F1));
        m_keysHelp->setShortcutContext(Qt::WindowShortcut);
        m_toolBar->insertAction(m_actions[BillButton::Delete], m_keysHelp);
        addAction(m_keysHelp);
        connect(m_keysHelp, &QAction::triggered, this, [this] {
            QString text = m_kind.texts.keysHelp;
            // Every '\r' becomes '\n', so "a\r\nb" is shown as "a\n\nb".
            m_session.prompter.message(text.replace(QLatin1Char('\r'), QLatin1Char('\n')), QStringLiteral("功能操作键说明"));
        });
    }
    connect(m_actions[BillButton::New], &QAction::triggered, this, [this] { newBill(); });
    connect(m_actions[BillButton::Modify], &QAction::triggered, this, [this] { modifyBill(); });
    connect(m_actions[BillButton::Save], &QAction::triggered, this, [this] { saveBill(); });
    connect(m_actions[BillButton::Cancel], &QAction::triggered, this, [this] { cancelEdit(); });
    connect(m_actions[BillButton::Delete], &QAction::triggered, this, [this] { deleteBill(); });
    connect(m_actions[BillButton::Print], &QAction::triggered, this, [this] { printPreview(); });
    // Moving between bills goes through run, so a database failure while loading shows a message
    // instead of escaping the slot.
    connect(m_actions[BillButton::First], &QAction::triggered, this,
            [this] { run([this] { m_engine->First(); }); });
    connect(m_actions[BillButton::Prior], &QAction::triggered, this,
            [this] { run([this] { m_engine->Prior(); }); });
    connect(m_actions[BillButton::Next], &QAction::triggered, this,
            [this] { run([this] { m_engine->Next(); }); });
    connect(m_actions[BillButton::Last], &QAction::triggered, this,
            [this] { run([this] { m_engine->Last(); }); });
    // Audit and Unaudit both use F9; which button is shown comes from the auditVisible and
    // unauditVisible flags in applyState.
    connect(m_actions[BillButton::Query], &QAction::triggered, this, [this] { openQuery(); });
    connect(m_actions[BillButton::Audit], &QAction::triggered, this, [this] { auditBill(); });
    connect(m_actions[BillButton::Unaudit], &QAction::triggered, this, [this] { unauditBill(); });
    // reject() passes through done(), so the engine's CanClose still decides whether the window
    // closes.
    connect(m_actions[BillButton::Exit], &QAction::triggered, this, [this] { reject(); });

    // Toolbar buttons never take the focus, so a cell being typed stays open until saved.
    for (QAction* action : std::as_const(m_actions)) {
        // widgetForAction can return nullptr, hence the check.
        if (QWidget* w = m_toolBar->widgetForAction(action))
            w->setFocusPolicy(Qt::NoFocus);
    }
}

// Makes one label and one read-only field per caption. Each field's object name is its caption,
// which is also its key in m_footer. "总额" and "操作" get 40 extra pixels and stretch 2; the others
// get 16 and stretch 1.
QWidget* BillWindow::buildFooter()
{
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(6);
    for (const QString& caption : footerCaptions) {
        auto* label = new QLabel(caption, footer);
        auto* field = new QLineEdit(footer);
        field->setObjectName(caption);
        field->setReadOnly(true);
        field->setFocusPolicy(Qt::NoFocus);
        label->setBuddy(field);
        const bool wide = caption == QStringLiteral("总额") || caption == QStringLiteral("操作");
        field->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) +
                               (wide ? 40 : 16));
        if (caption == QStringLiteral("总额")) {
            field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            QFont f = field->font();
            f.setBold(true);
            field->setFont(f);
            field->setStyleSheet(QStringLiteral("color: #c00000;"));
        }
        row->addWidget(label);
        row->addWidget(field, wide ? 2 : 1);
        m_footer.insert(caption, field);
    }
    // The trailing stretch pushes the design button to the right end.
    row->addStretch(1);

    m_designButton = new QToolButton(footer);
    m_designButton->setObjectName(QStringLiteral("designButton"));
    m_designButton->setText(QStringLiteral("▲"));
    m_designButton->setToolTip(QStringLiteral("编辑报表格式"));
    m_designButton->setStatusTip(QStringLiteral("编辑报表格式"));
    // A click opens the menu at once; the style sheet hides the drop-down arrow, leaving just the
    // ▲ glyph.
    m_designButton->setPopupMode(QToolButton::InstantPopup);
    m_designButton->setAutoRaise(true);
    m_designButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    m_designButton->setFocusPolicy(Qt::NoFocus);
    auto* menu = new QMenu(m_designButton);
    QAction* design = menu->addAction(m_kind.print.designCaption);
    design->setObjectName(QStringLiteral("designReport"));
    connect(design, &QAction::triggered, this, [this] { designReport(); });
    if (m_kind.print.designTitle) {
        // The title of every printed bill is the company information.
        QAction* title = menu->addAction(QStringLiteral("设计报表标题"));
        title->setObjectName(QStringLiteral("designTitle"));
        // The item is enabled only when CanOpenWindow allows that window; the right is still
        // checked on each click.
        title->setEnabled(CanOpenWindow(QStringLiteral("Tfrm_reprot")));
        connect(title, &QAction::triggered, this,
                [this] {
                    bool allowed = false;
                    // If CheckRight throws, run shows the message and allowed stays false, so the
                    // window is not opened.
                    run([this, &allowed] { allowed = CheckRight(m_session, QStringLiteral("更改公司信息")); });
                    if (allowed)
                        OpenWindowModal(m_session, this, QStringLiteral("Tfrm_reprot"));
                });
    }
    m_designButton->setMenu(menu);
    row->addWidget(m_designButton);
    return footer;
}

// Each action in m_actions is enabled by the engine's ToolbarState. The take-order action follows
// stateChanged through its own connection. The header fields and the grid accept typing only in
// the Editing state.
void BillWindow::applyState(BillState state)
{
    const ToolbarState t = m_engine->toolbar();
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.value()->setEnabled(t.isEnabled(it.key()));
    m_actions[BillButton::Audit]->setVisible(t.auditVisible);
    m_actions[BillButton::Unaudit]->setVisible(t.unauditVisible);
    if (m_keysHelp) {
        // Shown while a new bill is entered, as a guide to the keys.
        const bool help = state == BillState::Editing && m_engine->isNewBill();
        m_keysHelp->setVisible(help);
        m_keysHelp->setEnabled(help);
    }

    const bool editing = state == BillState::Editing;
    m_lines->setEditing(editing);
    setHeaderEditable(editing);
}

// Copies the engine's current bill into the number field, the footer and, through showHeader, the
// subclass's fields.
void BillWindow::showBill()
{
    const BillEngine& e = *m_engine;
    m_number->setText(e.number());
    m_number->setCursorPosition(0);
    // The total is left blank only for an empty form: no number and no total. A numbered bill with
    // a blank total shows plainNumber's "0".
    setTotalText(e.number().isEmpty() && e.headerValue(m_kind.header.totalColumn).toString().isEmpty()
                     ? QString()
                     : plainNumber(e.headerValue(m_kind.header.totalColumn)));
    // An unnumbered bill shows no audit text, whatever the engine reports.
    m_footer[QStringLiteral("审核")]->setText(e.number().isEmpty() ? QString() : e.auditText());
    m_footer[QStringLiteral("日期")]->setText(e.headerValue(m_kind.header.dateColumn).toString());
    m_footer[QStringLiteral("时间")]->setText(e.headerValue(m_kind.header.timeColumn).toString());
    m_footer[QStringLiteral("操作")]->setText(e.headerValue(m_kind.header.operatorColumn).toString());
    showHeader(e);
}

// Both showBill and the live totalChanged signal pass through AmountText, so the footer always
// shows the same format.
void BillWindow::setTotalText(const QString& text)
{
    m_footer[QStringLiteral("总额")]->setText(AmountText(text));
}

void BillWindow::setFieldEditable(QWidget* field, bool editable)
{
    // A null field is ignored, so subclasses may pass fields their kind lacks.
    if (!field)
        return;
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->setReadOnly(!editable);
    else
        field->setEnabled(editable);
    QPalette pal = field->palette();
    // The text colour is copied from the Active group into all three groups, so a disabled combo
    // box does not grey out its text; only the Base ground changes.
    const QColor ground = editable ? QColor(Qt::white) : QColor(243, 243, 238);
    const QColor text = pal.color(QPalette::Active, QPalette::Text);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Base, ground);
        pal.setColor(g, QPalette::Text, text);
        pal.setColor(g, QPalette::ButtonText, text);
    }
    field->setPalette(pal);
}

void BillWindow::showChoice(QComboBox* combo, const QString& value)
{
    // For an empty value the list index is cleared first. For a non-empty value setCurrentText on
    // an editable combo sets only the edit text and leaves the index as it was.
    if (value.isEmpty())
        combo->setCurrentIndex(-1);
    combo->setCurrentText(value);
}

// Called before save, cancel and close. It acts only when the focus is inside the viewport (an
// open cell editor) and not on the view itself.
void BillWindow::commitOpenCell()
{
    // A cell editor commits what was typed when it loses the focus to its view.
    QTableView* view = m_lines->view();
    QWidget* focus = QApplication::focusWidget();
    if (view && focus && focus != view && view->viewport()->isAncestorOf(focus))
        view->setFocus(Qt::OtherFocusReason);
}

// Only DbError is caught; any other exception still propagates to the caller.
void BillWindow::run(const std::function<void()>& action)
{
    try {
        action();
    } catch (const DbError& e) {
        m_session.prompter.error(e.message());
    }
}

// If the engine refused or failed (not in Editing), the focus is left alone. Otherwise it goes to
// the kind's first header field, or row 0 of the grid.
void BillWindow::newBill()
{
    run([this] { m_engine->NewBill(); });
    if (m_engine->state() != BillState::Editing)
        return;
    if (QWidget* first = firstHeaderField())
        first->setFocus();
    else
        m_lines->focusLine(0);
}

void BillWindow::modifyBill()
{
    bool ok = false;
    run([this, &ok] { ok = m_engine->ModifyBill(); });
    // The cursor lands on the last line; std::max keeps a bill with no lines at row 0 (three lines
    // give row 2).
    if (ok && m_engine->state() == BillState::Editing)
        m_lines->focusLine(std::max(0, m_engine->lines().lineCount() - 1));
}

// NoInsert keeps typed text out of the list; index -1 leaves the box blank until a value is shown
// or chosen.
QComboBox* BillWindow::editableChoice(QWidget* parent, const QString& name, const QStringList& items,
                                      int minimumLength)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    combo->setMinimumContentsLength(minimumLength);
    return combo;
}

// The action is appended after Exit. Its enabled state follows stateChanged through its own
// connection, because it is not in m_actions and applyState does not see it.
void BillWindow::addTakeOrderAction(const QString& toolTip, QLineEdit* orderBox,
                                    std::function<OrderForBill(Database&, const QString&)> read,
                                    std::function<void(const QString&, const QString&)> takePartner)
{
    m_orderBox = orderBox;
    m_readOrder = std::move(read);
    m_takeOrderPartner = std::move(takePartner);
    QAction* take = m_toolBar->addAction(QStringLiteral("取订单商品"));
    take->setObjectName(QStringLiteral("取订单商品"));
    take->setToolTip(toolTip + QStringLiteral("  (F7)"));
    take->setShortcut(QKeySequence(Qt::Key_F7));
    take->setShortcutContext(Qt::WindowShortcut);
    addAction(take);
    take->setEnabled(m_engine->state() == BillState::Editing);
    connect(m_engine.get(), &BillEngine::stateChanged, take,
            [take](BillState state) { take->setEnabled(state == BillState::Editing); });
    connect(take, &QAction::triggered, this, [this] { takeOrder(); });
}

// Does nothing outside Editing or before addTakeOrderAction has supplied the box and the reader. A
// DbError is caught here directly, with the same message that run would show.
void BillWindow::takeOrder()
{
    if (m_engine->state() != BillState::Editing || !m_orderBox || !m_readOrder)
        return;
    try {
        const OrderForBill order = m_readOrder(m_session.db, m_orderBox->text());
        // A refused order shows its refusal and puts the cursor back in the order box for another
        // number.
        if (!order.taken()) {
            m_session.prompter.warn(order.refusal);
            m_orderBox->setFocus();
            return;
        }
        // The question is asked only if the bill already has valid rows; an answer of No leaves
        // the bill unchanged.
        if (!m_engine->lines().validRows().isEmpty() &&
            !m_session.prompter.ask(QStringLiteral("本单已经有商品,要用订单的商品替换吗？")))
            return;
        m_orderBox->setText(m_orderBox->text().trimmed());
        m_takeOrderPartner(order.partnerCode, order.partnerName);
        BillLineModel& lines = m_engine->lines();
        // Existing lines are cleared before the order's lines are typed in through the editor
        // layout. Recalculate then refreshes the derived values.
        lines.clearLines();
        TypeLineInputs(lines, m_kind.lines.editor.layout, order.lines);
        lines.Recalculate();
        m_lines->focusLine(0);
    } catch (const DbError& e) {
        m_session.prompter.error(e.message());
    }
}

void BillWindow::saveBill()
{
    // Commits an open cell first, so the value being typed reaches the model before SaveBill reads
    // it.
    commitOpenCell();
    bool saved = false;
    std::unique_ptr<QLabel> notice;
    if (!m_kind.texts.saveNotice.isEmpty()) {
        // A notice over the grid until the save ends; messages open above it.
        notice = std::make_unique<QLabel>(m_kind.texts.saveNotice, this);
        notice->setFrameStyle(QFrame::Box | QFrame::Raised);
        notice->setAutoFillBackground(true);
        notice->setMargin(16);
        notice->adjustSize();
        notice->move(rect().center() - notice->rect().center());
        notice->raise();
        notice->show();
        // repaint() draws the notice at once, because the save runs without returning to the event
        // loop.
        notice->repaint();
    }
    run([this, &saved] {
        // readHeader runs inside the same run as SaveBill, so a failure in either shows one
        // message.
        readHeader(*m_engine);
        saved = m_engine->SaveBill();
    });
    // The notice is removed before the cursor moves, whether the save succeeded or failed.
    notice.reset();
    // A refused cell keeps the cursor, so that the clerk mends it where it is.
    if (!saved && m_engine->state() == BillState::Editing) {
        // problemCell gives a (row, column) pair when the engine blamed a cell.
        if (const auto cell = m_engine->lines().problemCell()) {
            m_lines->setCurrent(cell->first, cell->second);
            m_lines->view()->setFocus();
        }
    }
}

void BillWindow::cancelEdit()
{
    commitOpenCell();
    run([this] { m_engine->CancelEdit(); });
}

void BillWindow::deleteBill()
{
    run([this] { m_engine->DeleteBill(); });
}

void BillWindow::printPreview()
{
    run([this] {
        Report report;
        // The preview opens only when PreparePrint reports a report was built.
        if (m_engine->PreparePrint(report))
            ShowReportPreview(this, report);
    });
}

void BillWindow::openQuery()
{
    std::unique_ptr<QDialog> query;
    // A kind without a query window returns nullptr and nothing opens. The unique_ptr deletes the
    // dialog once the modal exec() returns.
    run([this, &query] { query.reset(createQueryWindow()); });
    if (query)
        query->exec();
}

void BillWindow::auditBill()
{
    run([this] { m_engine->AuditBill(); });
}

void BillWindow::unauditBill()
{
    run([this] { m_engine->UnauditBill(); });
}

void BillWindow::designReport()
{
    Report sample;
    bool haveSample = false;
    // A sample report is prepared only when a bill is shown; otherwise the designer gets nullptr.
    if (!m_engine->number().isEmpty())
        run([this, &sample, &haveSample] { haveSample = m_engine->PreparePrint(sample); });
    DesignReport(this, m_session.prompter, m_session.programFolder, m_kind.print.templateFile,
                 haveSample ? &sample : nullptr);
}

void BillWindow::done(int result)
{
    // Every close path, including Exit, Esc and the title bar, comes here. After closeRequested,
    // m_closing skips the question.
    if (!m_closing) {
        commitOpenCell();
        bool mayClose = true;
        // If CanClose throws a DbError, mayClose keeps its true and the window closes after the
        // message.
        run([this, &mayClose] { mayClose = m_engine->CanClose(); });
        if (!mayClose)
            return;
    }
    QDialog::done(result);
}

void BillWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc gives up the bill being entered; otherwise it closes the window as "退出管理".
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // While editing, Esc cancels at once when no valid row has been entered; otherwise it asks
        // discardEditsText first.
        if (m_engine->state() == BillState::Editing) {
            // Typed lines are not thrown away without a question.
            if (m_engine->lines().validRows().isEmpty() || m_session.prompter.ask(discardEditsText()))
                cancelEdit();
        } else {
            reject();
        }
        event->accept();
        return;
    }
    // Enter belongs to the fields and the grid; the window has no default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Swallowing Return and Enter stops QDialog from pressing a default button and closing the
        // window.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace mzt
