/*
 * Builds the other-issue bill window. buildHeader lays out issue type, remark, receiving name and
 * the 使用售价 box. findCustomer resolves the typed name to a customer and keeps that customer's code
 * beside the name. readHeader and showHeader move the four header values, code included under
 * 客户编码, to and from the engine. The price box is wired straight to the engine's line pricing
 * rather than stored in the header. The code lives only in m_customerCode and is dropped whenever
 * the user edits the name by hand.
 */
#include "other_out_sell_frm.h"

#include "billlineeditor.h"
#include "customerpicklist.h"
#include "customers.h"
#include "khth_loc_frm.h"
#include "otherbills.h"
#include "session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace mzt {

namespace {

const QString nameHint = QStringLiteral("输入客户速记码 或 直接输入客户名称或按 [回车键] 选择客户");

} // namespace

Tfrm_other_out_sell::Tfrm_other_out_sell(Session& session, QWidget* parent)
    : BillWindow(session, otherIssueKind(), parent)
{
    // Called from the derived constructor, so virtual calls made inside reach this class's
    // overrides.
    setUpWindow();
}

void Tfrm_other_out_sell::buildHeader(QGridLayout* grid)
{
    QWidget* area = grid->parentWidget();
    m_issueType = editableChoice(area, QStringLiteral("摘要"),
                                 {QStringLiteral("破损"), QStringLiteral("过期"), QStringLiteral("其他")}, 12);
    m_remark = editableChoice(area, QStringLiteral("备注"),
                              {QStringLiteral("退回厂家"), QStringLiteral("废品处理")}, 12);
    m_name = new QLineEdit(area);
    m_name->setObjectName(QStringLiteral("客户名称"));
    m_name->setToolTip(nameHint);
    m_name->setStatusTip(nameHint);
    m_name->setPlaceholderText(nameHint);
    m_retailPrice = new QCheckBox(QStringLiteral("使用售价"), area);
    m_retailPrice->setObjectName(QStringLiteral("使用售价"));
    m_retailPrice->setChecked(true);
    // setChecked above runs before the toggled connection below exists, so the engine is set here
    // to match the ticked box; after that each toggle forwards the new state.
    engine().lines().setUseRetailPrice(true);

    const auto label = [area](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, area);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label(QStringLiteral("出库类型"), m_issueType), 0, 0, Qt::AlignRight);
    grid->addWidget(m_issueType, 0, 1);
    grid->addWidget(label(QStringLiteral("备 注"), m_remark), 0, 2, Qt::AlignRight);
    grid->addWidget(m_remark, 0, 3);
    grid->addWidget(label(QStringLiteral("客户名称"), m_name), 0, 4, Qt::AlignRight);
    grid->addWidget(m_name, 0, 5);
    grid->addWidget(m_retailPrice, 0, 6);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 3);

    connect(m_retailPrice, &QCheckBox::toggled, this,
            [this](bool on) { engine().lines().setUseRetailPrice(on); });
    // textEdited fires only on user typing, not on setText, so a picked customer's code survives
    // the setText in findCustomer while any hand edit drops it; a typed name is thus saved with an
    // empty code.
    connect(m_name, &QLineEdit::textEdited, this, [this] { m_customerCode.clear(); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { findCustomer(); });
    connect(m_issueType->lineEdit(), &QLineEdit::returnPressed, this, [this] { m_remark->setFocus(); });
    connect(m_remark->lineEdit(), &QLineEdit::returnPressed, this, [this] { m_name->setFocus(); });
}

// Ignores Enter while the name is read-only. One match is taken at once and several go to
// CustomerPickList, where a cancel leaves no choice. With no match the typed text stays and the
// code stays as it was. A database error shows its message and returns with focus still here;
// otherwise focus moves to the first line whether or not a customer was found.
void Tfrm_other_out_sell::findCustomer()
{
    if (m_name->isReadOnly())
        return;
    const QString text = m_name->text().trimmed();
    std::optional<CustomerChoice> choice;
    try {
        const Rows rows = CustomerLookup(session().db).FindCustomers(text);
        if (rows.size() == 1) {
            choice = CustomerChoice::fromRow(rows.first());
        } else if (rows.size() > 1) {
            CustomerPickList list(rows, this);
            list.exec();
            choice = list.pickedCustomer();
        }
    } catch (const DbError& e) {
        session().prompter.error(e.message());
        return;
    }
    if (choice) {
        m_name->setText(choice->name);
        m_customerCode = choice->code;
    }
    lineEditor()->focusLine(0);
}

void Tfrm_other_out_sell::readHeader(BillEngine& engine)
{
    engine.setHeaderValue(QStringLiteral("摘要"), m_issueType->currentText().trimmed());
    engine.setHeaderValue(QStringLiteral("备注"), m_remark->currentText().trimmed());
    engine.setHeaderValue(QStringLiteral("客户名称"), m_name->text().trimmed());
    // Empty when the name was typed rather than picked.
    engine.setHeaderValue(QStringLiteral("客户编码"), m_customerCode);
}

void Tfrm_other_out_sell::showHeader(const BillEngine& engine)
{
    showChoice(m_issueType, engine.headerValue(QStringLiteral("摘要")).toString());
    showChoice(m_remark, engine.headerValue(QStringLiteral("备注")).toString());
    m_name->setText(engine.headerValue(QStringLiteral("客户名称")).toString());
    m_name->setCursorPosition(0);
    // Set after setText, which does not fire textEdited, so the loaded code stays with the loaded
    // name.
    m_customerCode = engine.headerValue(QStringLiteral("客户编码")).toString();
}

void Tfrm_other_out_sell::setHeaderEditable(bool editable)
{
    setFieldEditable(m_issueType, editable);
    setFieldEditable(m_remark, editable);
    // The price box is not locked here, only the three text fields.
    setFieldEditable(m_name, editable);
}

QWidget* Tfrm_other_out_sell::firstHeaderField() const
{
    return m_issueType;
}

QDialog* Tfrm_other_out_sell::createQueryWindow()
{
    // Handing over this window's engine makes the query load the picked bill into this window.
    return new Tfrm_khth_loc(session(), &engine(), this);
}

} // namespace mzt
