/*
 * Puts the purchase order on the shared purchase bill window and adds a delivery date. Each header
 * override calls PurchaseBillWindow first and then handles 交货日期, so the date field is built, read
 * into the engine and shown after the base fields. Without an owning engine, the query window
 * opens a fresh order window for the chosen order.
 */
#include "cggl_modi_frm.h"

#include "purchaseorders.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <memory>

namespace mzt {

namespace {

// The same format displays, stores and parses the delivery date.
const QString dateFormat = QStringLiteral("yyyy-MM-dd");
const QString urgent = QStringLiteral("急单");

} // namespace

Tfrm_cggl_modi::Tfrm_cggl_modi(Session& session, QWidget* parent)
    : PurchaseBillWindow(session, purchaseOrderKind(), QStringLiteral("采购订单开票"), QStringLiteral("摘要"),
                         {urgent, QStringLiteral("普通"), QStringLiteral("一般")}, false, parent)
{
    setUpPurchaseWindow();
    // An urgency still blank after setup becomes 急单.
    if (summaryBox()->currentText().trimmed().isEmpty())
        showChoice(summaryBox(), urgent);
}

void Tfrm_cggl_modi::buildHeader(QGridLayout* grid)
{
    PurchaseBillWindow::buildHeader(grid);
    QWidget* area = grid->parentWidget();
    // The box starts at today; showHeader changes it only for a valid stored date, so an order
    // without one keeps the date shown last.
    m_delivery = new QDateEdit(QDate::currentDate(), area);
    m_delivery->setObjectName(QStringLiteral("交货日期"));
    m_delivery->setDisplayFormat(dateFormat);
    m_delivery->setCalendarPopup(true);
    auto* l = new QLabel(QStringLiteral("交货日期"), area);
    l->setBuddy(m_delivery);
    // An order has no order number field, so the base puts the summary in columns 0 and 1 of row
    // 1, leaving columns 2 and 3 free for the date.
    grid->addWidget(l, 1, 2, Qt::AlignRight);
    grid->addWidget(m_delivery, 1, 3);
    // Tab goes summary, then delivery date, then invoice number.
    setTabOrder(summaryBox(), m_delivery);
    setTabOrder(m_delivery, invoiceBox());
}

void Tfrm_cggl_modi::readHeader(BillEngine& engine)
{
    PurchaseBillWindow::readHeader(engine);
    engine.setHeaderValue(QStringLiteral("交货日期"), m_delivery->date().toString(dateFormat));
}

void Tfrm_cggl_modi::showHeader(const BillEngine& engine)
{
    // The urgency shown last stays for an order begun now.
    const QString shownUrgency = summaryBox()->currentText().trimmed();
    // The urgency is read before this call, which overwrites the combo with the engine's value.
    PurchaseBillWindow::showHeader(engine);
    // Only a new bill being edited whose urgency came back empty takes the last shown one, or 急单
    // if none was shown.
    if (engine.state() == BillState::Editing && engine.isNewBill() &&
        summaryBox()->currentText().trimmed().isEmpty())
        showChoice(summaryBox(), shownUrgency.isEmpty() ? urgent : shownUrgency);
    const QDate delivery =
        QDate::fromString(engine.headerValue(QStringLiteral("交货日期")).toString().trimmed().left(10), dateFormat);
    if (delivery.isValid())
        m_delivery->setDate(delivery);
}

void Tfrm_cggl_modi::setHeaderEditable(bool editable)
{
    PurchaseBillWindow::setHeaderEditable(editable);
    setFieldEditable(m_delivery, editable);
}

QDialog* Tfrm_cggl_modi::createQueryWindow()
{
    return new Tfrm_cggl_locate_modi(session(), &engine(), this);
}

Tfrm_cggl_locate_modi::Tfrm_cggl_locate_modi(Session& session, BillEngine* engine, QWidget* parent)
    : BillQueryWindow(session, purchaseOrderKind(), engine, parent)
{
    if (engine)
        return;
    setBillOpener([this, &session](const QString& number, bool forAudit) {
        // The unique_ptr deletes the window when the lambda returns, after exec's modal loop ends;
        // if openFromQuery fails, nothing is shown.
        const auto bill = std::make_unique<Tfrm_cggl_modi>(session, parentWidget());
        if (bill->engine().openFromQuery(number, forAudit))
            bill->exec();
    });
}

} // namespace mzt
