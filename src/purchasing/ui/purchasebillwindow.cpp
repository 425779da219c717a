/*
 * Builds and runs the supplier header shared by the purchase bill windows: supplier name and
 * read-only code, a find button, an optional order number, an editable summary list, the invoice
 * number and a remark. A supplier can be chosen by typing with a live pick list, by pressing Enter
 * on the name, or through the supplier dialog. Every route ends in takeSupplier, which sets code
 * and name together. readHeader and showHeader move the fields to and from the engine's header
 * values, with the order number stored under 发票号.
 */
#include "purchasebillwindow.h"

#include "billlineeditor.h"
#include "datagrid.h"
#include "gyshz_check_frm.h"
#include "prompter.h"
#include "session.h"
#include "typingpicklist.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace mzt {

// Only stores the heading, the summary caption and choices, and whether to add an order number
// field; the widgets are made later in buildHeader.
PurchaseBillWindow::PurchaseBillWindow(Session& session, const BillKind& kind, const QString& heading,
                                       const QString& summaryCaption, const QStringList& summaries,
                                       bool withOrderNumber, QWidget* parent)
    : BillWindow(session, kind, parent), m_headingText(heading), m_summaryCaption(summaryCaption),
      m_summaries(summaries), m_withOrderNumber(withOrderNumber)
{
}

void PurchaseBillWindow::setUpPurchaseWindow()
{
    setUpWindow();
    // The frame titles its heading with the window's caption; this bill has a heading of its own.
    for (QLabel* label : findChildren<QLabel*>()) {
        // Stops at the first label whose text equals the caption exactly.
        if (label->text() == kind().id.caption) {
            label->setText(m_headingText);
            break;
        }
    }
}

void PurchaseBillWindow::buildHeader(QGridLayout* grid)
{
    QWidget* area = grid->parentWidget();
    m_supplierName = new QLineEdit(area);
    m_supplierName->setObjectName(QStringLiteral("供商名称"));
    m_supplierName->setToolTip(QStringLiteral("输入供应商名称或编码后按 [回车键] 选择供应商"));
    m_supplierCode = new QLineEdit(area);
    m_supplierCode->setObjectName(QStringLiteral("供商编码"));
    m_supplierCode->setReadOnly(true);
    m_supplierCode->setFocusPolicy(Qt::NoFocus);
    m_findSupplier = new QPushButton(QStringLiteral("查找供应商"), area);
    m_findSupplier->setToolTip(QStringLiteral("查找客户"));
    // With autoDefault off, the button cannot become the dialog's default and catch Enter pressed
    // in the fields.
    m_findSupplier->setAutoDefault(false);
    m_findSupplier->setFocusPolicy(Qt::NoFocus);
    m_summary = new QComboBox(area);
    m_summary->setObjectName(m_summaryCaption);
    m_summary->setEditable(true);
    // NoInsert keeps typed summaries out of the list; index -1 starts the box blank so showHeader
    // decides what appears.
    m_summary->setInsertPolicy(QComboBox::NoInsert);
    m_summary->addItems(m_summaries);
    m_summary->setCurrentIndex(-1);
    m_summary->setMinimumContentsLength(10);
    m_invoice = new QLineEdit(area);
    m_invoice->setObjectName(QStringLiteral("发票号码"));
    m_remark = new QLineEdit(area);
    m_remark->setObjectName(QStringLiteral("附加说明"));

    const auto label = [area](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, area);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label(QStringLiteral("供商名称"), m_supplierName), 0, 0, Qt::AlignRight);
    grid->addWidget(m_supplierName, 0, 1);
    grid->addWidget(label(QStringLiteral("供商编码"), m_supplierCode), 0, 2, Qt::AlignRight);
    grid->addWidget(m_supplierCode, 0, 3);
    grid->addWidget(m_findSupplier, 0, 4);
    // The column where the summary goes in row 1: 0 without an order number, or 2 when the order
    // number takes columns 0 and 1.
    int column = 0;
    if (m_withOrderNumber) {
        m_orderNumber = new QLineEdit(area);
        m_orderNumber->setObjectName(QStringLiteral("订单号"));
        grid->addWidget(label(QStringLiteral("订 单 号"), m_orderNumber), 1, 0, Qt::AlignRight);
        grid->addWidget(m_orderNumber, 1, 1);
        column = 2;
    }
    grid->addWidget(label(m_summaryCaption, m_summary), 1, column, Qt::AlignRight);
    grid->addWidget(m_summary, 1, column + 1);
    grid->addWidget(label(QStringLiteral("发票号码"), m_invoice), 2, 0, Qt::AlignRight);
    grid->addWidget(m_invoice, 2, 1);
    grid->addWidget(label(QStringLiteral("附加说明"), m_remark), 2, 2, Qt::AlignRight);
    // The remark spans columns 3 and 4, under the supplier code and the find button.
    grid->addWidget(m_remark, 2, 3, 1, 2);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 2);

    m_supplierList = new TypingPickList(m_supplierName,
                                        {GridColumn{QStringLiteral("编码"), QStringLiteral("编码")},
                                         GridColumn{QStringLiteral("公司名"), QStringLiteral("供应商名称")}},
                                        this);
    m_supplierList->grid()->setObjectName(QStringLiteral("supplierList"));
    // A row taken from the list goes through takeListedSupplier.
    connect(m_supplierList, &TypingPickList::rowTaken, this, [this](int row) { takeListedSupplier(row); });

    // Enter takes the supplier, then walks through the fields on into the lines.
    connect(m_supplierName, &QLineEdit::returnPressed, this, [this] {
        if (lookUpSupplier())
            fieldAfterSupplier()->setFocus();
    });
    // A changed name no longer names the supplier picked before; the list follows the text.
    connect(m_supplierName, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Clearing the code makes readHeader store an empty 供应商 until a supplier is picked again,
        // and the purchase order's save check then refuses the bill.
        m_supplierCode->clear();
        if (engine().state() != BillState::Editing || text.trimmed().isEmpty()) {
            m_supplierList->hide();
            return;
        }
        try {
            // The lookup runs on every edit; a database error hides the list and shows the message
            // instead of letting the exception reach Qt's event loop.
            m_supplierList->showRows(SupplierLookup(session().db).FindSuppliers(text));
        } catch (const DbError& e) {
            m_supplierList->hide();
            session().prompter.error(e.message());
        }
    });
    connect(m_findSupplier, &QPushButton::clicked, this, [this] {
        if (browseSuppliers())
            fieldAfterSupplier()->setFocus();
    });
    if (m_orderNumber)
        connect(m_orderNumber, &QLineEdit::returnPressed, this, [this] { m_summary->setFocus(); });
    connect(m_summary->lineEdit(), &QLineEdit::returnPressed, this, [this] { m_invoice->setFocus(); });
    connect(m_invoice, &QLineEdit::returnPressed, this, [this] { m_remark->setFocus(); });
    connect(m_remark, &QLineEdit::returnPressed, this, [this] { lineEditor()->focusLine(0); });
}

QWidget* PurchaseBillWindow::fieldAfterSupplier() const
{
    // The cast gives both branches of ?: one type; focus goes to the order number if there is one,
    // else to the summary.
    return m_orderNumber ? static_cast<QWidget*>(m_orderNumber) : m_summary;
}

bool PurchaseBillWindow::lookUpSupplier()
{
    const QString text = m_supplierName->text().trimmed();
    // A blank name opens the supplier dialog instead of a lookup.
    if (text.isEmpty())
        return browseSuppliers();
    Rows rows;
    try {
        rows = SupplierLookup(session().db).FindSuppliers(text);
    } catch (const DbError& e) {
        m_supplierList->hide();
        session().prompter.error(e.message());
        return false;
    }
    // Exactly one match is taken at once; no match or several show the list and move focus into
    // it, and returning false keeps Enter from moving on.
    if (rows.size() == 1) {
        const SupplierChoice choice = SupplierChoice::fromRow(rows.first());
        takeSupplier(choice.code, choice.name);
        return true;
    }
    m_supplierList->showRows(rows);
    m_supplierList->focusList();
    return false;
}

DataGrid* PurchaseBillWindow::supplierList() const
{
    return m_supplierList->grid();
}

void PurchaseBillWindow::takeListedSupplier(int row)
{
    const SupplierChoice choice = SupplierChoice::fromValues(m_supplierList->rowTexts(row));
    takeSupplier(choice.code, choice.name);
    fieldAfterSupplier()->setFocus();
}

bool PurchaseBillWindow::browseSuppliers()
{
    // Outside editing the dialog is not opened and nothing changes.
    if (engine().state() != BillState::Editing)
        return false;
    const std::optional<SupplierChoice> choice =
        Tfrm_gyshz_check::choose(session(), SupplierPickMode::CodeAndName, this);
    if (!choice)
        return false;
    takeSupplier(choice->code, choice->name);
    return true;
}

void PurchaseBillWindow::takeSupplier(const QString& code, const QString& name)
{
    // setText does not emit textEdited, so setting the name here does not clear the code just set.
    m_supplierList->hide();
    m_supplierCode->setText(code);
    m_supplierName->setText(name);
}

void PurchaseBillWindow::readHeader(BillEngine& engine)
{
    engine.setHeaderValue(QStringLiteral("供应商"), m_supplierCode->text().trimmed());
    engine.setHeaderValue(QStringLiteral("公司名"), m_supplierName->text().trimmed());
    // A window without an order number field always stores an empty 发票号; a receipt stores its
    // order number there.
    engine.setHeaderValue(QStringLiteral("发票号"),
                          m_orderNumber ? m_orderNumber->text().trimmed() : QString());
    engine.setHeaderValue(QStringLiteral("摘要"), m_summary->currentText().trimmed());
    engine.setHeaderValue(QStringLiteral("发票号码"), m_invoice->text().trimmed());
    engine.setHeaderValue(QStringLiteral("附加说明"), m_remark->text().trimmed());
}

void PurchaseBillWindow::showHeader(const BillEngine& engine)
{
    m_supplierCode->setText(engine.headerValue(QStringLiteral("供应商")).toString());
    m_supplierName->setText(engine.headerValue(QStringLiteral("公司名")).toString());
    if (m_orderNumber)
        m_orderNumber->setText(engine.headerValue(QStringLiteral("发票号")).toString());
    QString summary = engine.headerValue(QStringLiteral("摘要")).toString();
    // A new bill starts with the summary when the list offers only one ("入库单").
    if (summary.isEmpty() && engine.state() == BillState::Editing && engine.isNewBill() &&
        m_summaries.size() == 1)
        summary = m_summaries.first();
    showChoice(m_summary, summary);
    m_invoice->setText(engine.headerValue(QStringLiteral("发票号码")).toString());
    m_remark->setText(engine.headerValue(QStringLiteral("附加说明")).toString());
}

void PurchaseBillWindow::setHeaderEditable(bool editable)
{
    setFieldEditable(m_supplierName, editable);
    // A read-only header also hides any pick list still open.
    if (!editable)
        m_supplierList->hide();
    // The code is only ever filled by a pick.
    setFieldEditable(m_supplierCode, false);
    m_findSupplier->setEnabled(editable);
    if (m_orderNumber)
        setFieldEditable(m_orderNumber, editable);
    setFieldEditable(m_summary, editable);
    setFieldEditable(m_invoice, editable);
    setFieldEditable(m_remark, editable);
}

QWidget* PurchaseBillWindow::firstHeaderField() const
{
    // The supplier name is the first header field.
    return m_supplierName;
}

} // namespace mzt
