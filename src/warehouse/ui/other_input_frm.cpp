/*
 * Builds the other-receipt bill window. buildHeader lays out an editable summary combo and a
 * remark line, readHeader and showHeader move their values to and from the engine under the keys
 * 摘要 and 附加说明, and setHeaderEditable locks both together. The two key sets must match or a saved
 * value will not come back. createQueryWindow hands the query this window's engine.
 */
#include "other_input_frm.h"

#include "billlineeditor.h"
#include "other_input_loca_frm.h"
#include "otherbills.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace mzt {

Tfrm_other_input::Tfrm_other_input(Session& session, QWidget* parent)
    : BillWindow(session, otherReceiptKind(), parent)
{
    // Runs in the derived constructor, so any virtual call it makes reaches this class's
    // overrides, which a call from the BillWindow constructor would not.
    setUpWindow();
}

void Tfrm_other_input::buildHeader(QGridLayout* grid)
{
    QWidget* area = grid->parentWidget();
    m_summary = new QComboBox(area);
    m_summary->setObjectName(QStringLiteral("摘要"));
    m_summary->setEditable(true);
    // Free text may be typed but is never added to the list.
    m_summary->setInsertPolicy(QComboBox::NoInsert);
    m_summary->addItem(QStringLiteral("其它"));
    // Index -1 opens the box empty rather than on 其它.
    m_summary->setCurrentIndex(-1);
    m_summary->setMinimumContentsLength(12);
    m_remark = new QLineEdit(area);
    m_remark->setObjectName(QStringLiteral("附加说明"));

    auto* summaryLabel = new QLabel(QStringLiteral("摘 要"), area);
    summaryLabel->setBuddy(m_summary);
    auto* remarkLabel = new QLabel(QStringLiteral("附加说明"), area);
    remarkLabel->setBuddy(m_remark);
    grid->addWidget(summaryLabel, 0, 0, Qt::AlignRight);
    grid->addWidget(m_summary, 0, 1);
    grid->addWidget(remarkLabel, 0, 2, Qt::AlignRight);
    grid->addWidget(m_remark, 0, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 3);

    // Enter walks from the summary to the remark and on into the lines.
    connect(m_summary->lineEdit(), &QLineEdit::returnPressed, this, [this] { m_remark->setFocus(); });
    // Enter in the remark jumps to the first bill line, so the header is filled without the mouse.
    connect(m_remark, &QLineEdit::returnPressed, this, [this] { lineEditor()->focusLine(0); });
}

void Tfrm_other_input::readHeader(BillEngine& engine)
{
    // Both values are trimmed, so surrounding spaces never reach the engine.
    engine.setHeaderValue(QStringLiteral("摘要"), m_summary->currentText().trimmed());
    engine.setHeaderValue(QStringLiteral("附加说明"), m_remark->text().trimmed());
}

void Tfrm_other_input::showHeader(const BillEngine& engine)
{
    showChoice(m_summary, engine.headerValue(QStringLiteral("摘要")).toString());
    m_remark->setText(engine.headerValue(QStringLiteral("附加说明")).toString());
}

void Tfrm_other_input::setHeaderEditable(bool editable)
{
    setFieldEditable(m_summary, editable);
    setFieldEditable(m_remark, editable);
}

QWidget* Tfrm_other_input::firstHeaderField() const
{
    return m_summary;
}

QDialog* Tfrm_other_input::createQueryWindow()
{
    // Passing this window's engine makes the query load the picked bill here instead of opening a
    // new window.
    return new Tfrm_other_input_loca(session(), &engine(), this);
}

} // namespace mzt
