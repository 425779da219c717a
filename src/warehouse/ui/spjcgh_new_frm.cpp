/*
 * Builds the lending bill window, its query window and the borrower pick list. Enter in the name
 * runs findBorrower, which fills name and code through takeBorrower. With 欠货提示 ticked,
 * takeBorrower then runs checkOutstanding, which may cancel the current edit and list the
 * borrower's open loans. BorrowerPickList serves findBorrower when several borrowers match.
 * Tfrm_spjcgh_new_locate finds saved bills and loads them into this window's engine or into a new
 * window. The borrower code is never typed: it comes from a pick or a loaded bill, and a hand edit
 * of the name clears it.
 */
#include "spjcgh_new_frm.h"

#include "billlineeditor.h"
#include "borrowers.h"
#include "jhrzlgl_frm.h"
#include "lendingbills.h"
#include "rights.h"
#include "prompter.h"
#include "session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace mzt {

namespace {

// Gives the widget the same text as tooltip and status-bar tip.
void setHint(QWidget* w, const QString& hint)
{
    w->setToolTip(hint);
    w->setStatusTip(hint);
}

} // namespace

Tfrm_spjcgh_new::Tfrm_spjcgh_new(Session& session, QWidget* parent)
    : BillWindow(session, lendingKind(), parent)
{
    // Called from the derived constructor, so virtual calls made inside reach this class's
    // overrides.
    setUpWindow();
}

void Tfrm_spjcgh_new::buildHeader(QGridLayout* grid)
{
    QWidget* area = grid->parentWidget();
    m_invoice = new QLineEdit(area);
    m_invoice->setObjectName(QStringLiteral("发票号"));
    m_type = new QComboBox(area);
    m_type->setObjectName(QStringLiteral("管理性质"));
    // LentType and ReturnedType are the only items, and the box is not editable, so the type is
    // one of these two or blank.
    m_type->addItems({LentType, ReturnedType});
    // Index -1 starts blank, so no type is chosen until the user picks one.
    m_type->setCurrentIndex(-1);
    // A non-editable combo has no line edit to emit returnPressed, so Enter is caught in this
    // window's eventFilter instead.
    m_type->installEventFilter(this);
    m_code = new QLineEdit(area);
    m_code->setObjectName(QStringLiteral("借货人编号"));
    // Click focus keeps the field out of Tab movement. setHeaderEditable never unlocks it, so its
    // text comes only from takeBorrower, showHeader or the clear on name edits.
    m_code->setFocusPolicy(Qt::ClickFocus);
    setFieldEditable(m_code, false);
    m_name = new QLineEdit(area);
    m_name->setObjectName(QStringLiteral("借货人名"));
    setHint(m_name, QStringLiteral("按回车键选择借货人"));
    m_name->setPlaceholderText(QStringLiteral("按回车键选择借货人"));
    m_remark = editableChoice(area, QStringLiteral("备注"),
                              {QStringLiteral("已经丢失"), QStringLiteral("已经损坏"), QStringLiteral("其它")});
    m_returnBy = editableChoice(area, QStringLiteral("归还日期"),
                                {QStringLiteral("一天内"), QStringLiteral("二天内"), QStringLiteral("三天内"),
                                 QStringLiteral("四天内"), QStringLiteral("五天内"), QStringLiteral("六天内"),
                                 QStringLiteral("七天内"), QStringLiteral("八天内"), QStringLiteral("九天内"),
                                 QStringLiteral("十天内")});
    m_addBorrower = new QPushButton(QStringLiteral("增加借货人"), area);
    m_addBorrower->setObjectName(QStringLiteral("增加借货人"));
    // With autoDefault off the button does not turn into the default button when it takes focus,
    // so Enter does not click it.
    m_addBorrower->setAutoDefault(false);
    setHint(m_addBorrower, QStringLiteral("新增加借货人资料"));
    m_outstanding = new QCheckBox(QStringLiteral("欠货提示"), area);
    m_outstanding->setObjectName(QStringLiteral("欠货提示"));
    setHint(m_outstanding, QStringLiteral("提示现在借货人有没有归还货物"));
    // Ticked at start, so each borrower taken is checked for goods still out unless the user
    // unticks it.
    m_outstanding->setChecked(true);

    const auto label = [area](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, area);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label(QStringLiteral("发票号"), m_invoice), 0, 0, Qt::AlignRight);
    grid->addWidget(m_invoice, 0, 1);
    grid->addWidget(label(QStringLiteral("管理性质"), m_type), 0, 2, Qt::AlignRight);
    grid->addWidget(m_type, 0, 3);
    grid->addWidget(label(QStringLiteral("借货人编号"), m_code), 0, 4, Qt::AlignRight);
    grid->addWidget(m_code, 0, 5);
    grid->addWidget(label(QStringLiteral("借货人名"), m_name), 0, 6, Qt::AlignRight);
    grid->addWidget(m_name, 0, 7);
    grid->addWidget(label(QStringLiteral("备注"), m_remark), 1, 0, Qt::AlignRight);
    grid->addWidget(m_remark, 1, 1);
    grid->addWidget(label(QStringLiteral("归还日期"), m_returnBy), 1, 2, Qt::AlignRight);
    grid->addWidget(m_returnBy, 1, 3);
    grid->addWidget(m_addBorrower, 1, 5);
    grid->addWidget(m_outstanding, 1, 7);
    auto* help = new QLabel(QStringLiteral("说明:增加行[将光标移至最后一行一直按回车键就可]\n"
                                           "   删除行[将(速记码)框的编码删除后点击保存就可,促销产品->直接将售价改零即可]"),
                            area);
    help->setObjectName(QStringLiteral("说明"));
    help->setStyleSheet(QStringLiteral("color: #0000a0;"));
    // Row 2, spanning all eight columns under the fields.
    grid->addWidget(help, 2, 0, 1, 8);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 1);
    grid->setColumnStretch(7, 2);

    // m_code is left out of the chain, so Tab goes from type straight to name.
    setTabOrder(m_invoice, m_type);
    setTabOrder(m_type, m_name);
    setTabOrder(m_name, m_remark);
    setTabOrder(m_remark, m_returnBy);
    setTabOrder(m_returnBy, m_addBorrower);
    setTabOrder(m_addBorrower, m_outstanding);

    // textEdited fires only on user typing, so a hand edit drops the code while takeBorrower's
    // setText keeps it; a typed name never carries another borrower's code.
    connect(m_name, &QLineEdit::textEdited, this, [this] { m_code->clear(); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { findBorrower(); });
    // Enter walks invoice, type (through eventFilter), name, remark and return date, then into the
    // first bill line.
    connect(m_invoice, &QLineEdit::returnPressed, this, [this] { m_type->setFocus(); });
    connect(m_remark->lineEdit(), &QLineEdit::returnPressed, this, [this] { m_returnBy->setFocus(); });
    connect(m_returnBy->lineEdit(), &QLineEdit::returnPressed, this, [this] { lineEditor()->focusLine(0); });
    connect(m_addBorrower, &QPushButton::clicked, this, [this] { openBorrowers(); });
}

bool Tfrm_spjcgh_new::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on the management type goes on to the borrower, as in the other fields.
    if (watched == m_type && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_name->setFocus();
            // Consumes the key, so the combo never receives it.
            return true;
        }
    }
    // Every other event and watched object is left to BillWindow.
    return BillWindow::eventFilter(watched, event);
}

// Ignores Enter while the name is read-only. A cancelled pick list returns with name and code
// untouched and focus not moved, and so does a database error after its message.
void Tfrm_spjcgh_new::findBorrower()
{
    if (m_name->isReadOnly())
        return;
    const QString text = m_name->text().trimmed();
    std::optional<Borrower> choice;
    try {
        const Rows rows = Borrowers(session()).Find(text);
        if (rows.isEmpty()) {
            session().prompter.message(QStringLiteral("没有此借货人资料!"));
            m_name->clear();
            m_code->clear();
            return;
        }
        if (rows.size() == 1) {
            choice = Borrower::fromRow(rows.first());
        } else {
            BorrowerPickList list(rows, this);
            list.exec();
            choice = list.pickedBorrower();
        }
    } catch (const DbError& e) {
        session().prompter.error(e.message());
        return;
    }
    if (!choice)
        return;
    takeBorrower(*choice);
}

void Tfrm_spjcgh_new::takeBorrower(const Borrower& borrower)
{
    // setText does not emit textEdited, so the code set next is not wiped; the cursor goes to 0 to
    // show the start of a long name.
    m_name->setText(borrower.name);
    m_name->setCursorPosition(0);
    m_code->setText(borrower.code);
    // The outstanding check runs before focus moves, so its question comes first.
    if (m_outstanding->isChecked())
        checkOutstanding(borrower.code);
    // Tested after that check, which may have cancelled the edit; focus then goes to the remark
    // only if the bill is still being edited.
    if (engine().state() == BillState::Editing)
        m_remark->setFocus();
}

void Tfrm_spjcgh_new::checkOutstanding(const QString& code)
{
    Rows open;
    try {
        open = OutstandingLoans(session().db, code);
    } catch (const DbError& e) {
        session().prompter.error(e.message());
        return;
    }
    if (open.isEmpty()) {
        session().prompter.message(QStringLiteral("此人没有欠货!"));
        return;
    }
    if (!session().prompter.ask(
            QStringLiteral("此借货人已经有借出货物,并且没有归还,您是否要查看什么货物没有归还？"),
            QStringLiteral("借货管理")))
        return;
    // CancelEdit comes first, so the unsaved entry is dropped before the engine shows the narrowed
    // list; the SQL and its bound values come together from OutstandingLoansCondition for this
    // code. A No answer above leaves the bill untouched.
    engine().CancelEdit();
    const LoanCondition c = OutstandingLoansCondition(code);
    engine().ShowNarrowedList(c.sql, c.values);
}

void Tfrm_spjcgh_new::openBorrowers()
{
    // Nothing opens unless CheckRight passes.
    if (!CheckRight(session(), QStringLiteral("增加借货人信息")))
        return;
    Tfrm_jhrzlgl list(session(), this);
    // Modal; a borrower added there is not taken into the bill, so the user still picks by Enter
    // in the name.
    list.exec();
}

// Keys differ from the labels: type goes under 帐户, code and name under 客户编码 and 客户名称, the remark
// under 摘要 and the return date under 备注. showHeader reads the same keys back, so both must change
// together. The type is the only value stored untrimmed.
void Tfrm_spjcgh_new::readHeader(BillEngine& engine)
{
    engine.setHeaderValue(QStringLiteral("发票号"), m_invoice->text().trimmed());
    engine.setHeaderValue(QStringLiteral("帐户"), m_type->currentText());
    engine.setHeaderValue(QStringLiteral("客户编码"), m_code->text().trimmed());
    engine.setHeaderValue(QStringLiteral("客户名称"), m_name->text().trimmed());
    engine.setHeaderValue(QStringLiteral("摘要"), m_remark->currentText().trimmed());
    engine.setHeaderValue(QStringLiteral("备注"), m_returnBy->currentText().trimmed());
}

void Tfrm_spjcgh_new::showHeader(const BillEngine& engine)
{
    m_invoice->setText(engine.headerValue(QStringLiteral("发票号")).toString());
    // findText gives -1 for a stored type that is neither item, which leaves the box blank.
    m_type->setCurrentIndex(m_type->findText(engine.headerValue(QStringLiteral("帐户")).toString().trimmed()));
    m_code->setText(engine.headerValue(QStringLiteral("客户编码")).toString());
    m_name->setText(engine.headerValue(QStringLiteral("客户名称")).toString());
    m_name->setCursorPosition(0);
    showChoice(m_remark, engine.headerValue(QStringLiteral("摘要")).toString());
    showChoice(m_returnBy, engine.headerValue(QStringLiteral("备注")).toString());
}

// The code field, the add-borrower button and 欠货提示 are not in this list, so they keep whatever
// state they had.
void Tfrm_spjcgh_new::setHeaderEditable(bool editable)
{
    for (QWidget* w : {static_cast<QWidget*>(m_invoice), static_cast<QWidget*>(m_type),
                       static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_remark),
                       static_cast<QWidget*>(m_returnBy)})
        setFieldEditable(w, editable);
}

QWidget* Tfrm_spjcgh_new::firstHeaderField() const
{
    return m_invoice;
}

QDialog* Tfrm_spjcgh_new::createQueryWindow()
{
    // This window's engine goes along, so a pick loads here rather than in a new window.
    return new Tfrm_spjcgh_new_locate(session(), &engine(), this);
}

// With an engine it returns and the base window uses that engine. Without one, each pick builds a
// modal Tfrm_spjcgh_new under the query's parent, runs it only if openFromQuery succeeds, and
// deletes it when the lambda ends.
Tfrm_spjcgh_new_locate::Tfrm_spjcgh_new_locate(Session& session, BillEngine* engine, QWidget* parent)
    : BillQueryWindow(session, lendingKind(), engine, parent)
{
    if (engine)
        return;
    setBillOpener([this, &session](const QString& number, bool forAudit) {
        const auto bill = std::make_unique<Tfrm_spjcgh_new>(session, parentWidget());
        if (bill->engine().openFromQuery(number, forAudit))
            bill->exec();
    });
}

// The field names are the row keys that pickedBorrower reads back, so the two must stay in step;
// 联系人 is shown under the title 借货人.
BorrowerPickList::BorrowerPickList(const Rows& rows, QWidget* parent)
    : PartyPickList(QStringLiteral("BorrowerPickList"), QStringLiteral("选择借货人"),
                    {{.field = QStringLiteral("编码"), .title = QStringLiteral("编码"), .width = 90,
                      .kind = ColumnKind::Text},
                     {.field = QStringLiteral("联系人"), .title = QStringLiteral("借货人"), .width = 140,
                      .kind = ColumnKind::Text},
                     {.field = QStringLiteral("电话"), .title = QStringLiteral("电话"), .width = 120,
                      .kind = ColumnKind::Text},
                     {.field = QStringLiteral("住址"), .title = QStringLiteral("住址"), .width = 200,
                      .kind = ColumnKind::Text}},
                    QStringLiteral("回车或双击选择借货人，Esc 取消"), QSize(600, 340), rows, parent)
{
}

// Returns nullopt when the list closed without a pick, as after Esc; otherwise a Borrower built
// from the row's 编码, 联系人, 电话 and 住址 in that order.
std::optional<Borrower> BorrowerPickList::pickedBorrower() const
{
    const std::optional<FieldValues> row = pickedRow();
    if (!row)
        return std::nullopt;
    return Borrower{row->value(QStringLiteral("编码")), row->value(QStringLiteral("联系人")),
                    row->value(QStringLiteral("电话")), row->value(QStringLiteral("住址"))};
}

} // namespace mzt
