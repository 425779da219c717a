/*
 * Builds the customer order window on top of CustomerBillWindow. It adds an order-nature combo box
 * and a delivery-date editor to the header. readHeader writes these to the bill's "摘要" and "交货日期"
 * fields, and showHeader reads them back, using one date format both ways. Its query window loads
 * a chosen order into the calling window's engine; without an engine it opens a fresh order window
 * for each bill chosen.
 */
#include "xsdjgl_modi_frm.h"

#include "orderbills.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <memory>

namespace mzt {

namespace {

// The same format is used for display, for writing and for parsing, so a stored delivery date
// reads back unchanged.
const QString dateFormat = QStringLiteral("yyyy-MM-dd");

} // namespace

Tfrm_xsdjgl_modi::Tfrm_xsdjgl_modi(Session& session, QWidget* parent)
    : CustomerBillWindow(session, customerOrderKind(),
                         Extras{false, false, false,
                                QStringLiteral("使用上次给客户开的价格或者\r你给客户另外定的价格,不使用则按统一价")},
                         parent)
{
    // Called in this constructor's body, where the overrides below already dispatch to this class,
    // so buildHeader and the other hooks run in their extended form.
    setUpWindow();
}

void Tfrm_xsdjgl_modi::buildHeader(QGridLayout* grid)
{
    CustomerBillWindow::buildHeader(grid);
    QWidget* area = grid->parentWidget();
    m_nature = new QComboBox(area);
    m_nature->setObjectName(QStringLiteral("订单性质"));
    m_nature->addItems({QStringLiteral("一般"), QStringLiteral("急送"), QStringLiteral("有人订货")});
    m_nature->setCurrentIndex(0);
    m_delivery = new QDateEdit(QDate::currentDate(), area);
    m_delivery->setObjectName(QStringLiteral("交货时间"));
    m_delivery->setDisplayFormat(dateFormat);
    m_delivery->setCalendarPopup(true);
    // Each caption goes right-aligned in row 2 at the given column, with its field in the next
    // column; the label's buddy is the field.
    const auto place = [grid, area](int column, const QString& caption, QWidget* field) {
        auto* l = new QLabel(caption, area);
        l->setBuddy(field);
        grid->addWidget(l, 2, column, Qt::AlignRight);
        grid->addWidget(field, 2, column + 1);
    };
    place(4, QStringLiteral("订单性质"), m_nature);
    place(6, QStringLiteral("交货时间"), m_delivery);
    auto* help = new QLabel(QStringLiteral("说明:增加行[将光标移至最后一行一直按回车键就可]\n"
                                           "   删除行[将(速记码)框的编码删除后点击保存就可,促销产品->直接将售价改零即可]"),
                            area);
    help->setObjectName(QStringLiteral("说明"));
    help->setStyleSheet(QStringLiteral("color: #0000a0;"));
    grid->addWidget(help, 3, 0, 1, 8);
    // Enter walks on from the remark to the order's nature and date, then into the lines.
    disconnect(remarkBox(), &QLineEdit::returnPressed, nullptr, nullptr);
    connect(remarkBox(), &QLineEdit::returnPressed, this, [this] { m_nature->setFocus(); });
    setTabOrder(remarkBox(), m_nature);
    setTabOrder(m_nature, m_delivery);
}

void Tfrm_xsdjgl_modi::readHeader(BillEngine& engine)
{
    CustomerBillWindow::readHeader(engine);
    engine.setHeaderValue(QStringLiteral("摘要"), m_nature->currentText().trimmed());
    engine.setHeaderValue(QStringLiteral("交货日期"), m_delivery->date().toString(dateFormat));
}

void Tfrm_xsdjgl_modi::showHeader(const BillEngine& engine)
{
    CustomerBillWindow::showHeader(engine);
    const QString nature = engine.headerValue(QStringLiteral("摘要")).toString().trimmed();
    // An empty value keeps the current choice.
    if (!nature.isEmpty())
        m_nature->setCurrentText(nature);
    // Only the first ten characters are parsed, so a value with a time after the yyyy-MM-dd part
    // still gives its date; an invalid result leaves the editor's date as it was.
    const QDate delivery =
        QDate::fromString(engine.headerValue(QStringLiteral("交货日期")).toString().trimmed().left(10), dateFormat);
    if (delivery.isValid())
        m_delivery->setDate(delivery);
}

void Tfrm_xsdjgl_modi::setHeaderEditable(bool editable)
{
    CustomerBillWindow::setHeaderEditable(editable);
    setFieldEditable(m_nature, editable);
    setFieldEditable(m_delivery, editable);
}

QDialog* Tfrm_xsdjgl_modi::createQueryWindow()
{
    return new Tfrm_xsdjgl_sublocate_modi(session(), &engine(), this);
}

Tfrm_xsdjgl_sublocate_modi::Tfrm_xsdjgl_sublocate_modi(Session& session, BillEngine* engine, QWidget* parent)
    : BillQueryWindow(session, customerOrderKind(), engine, parent)
{
    // With an engine no opener is set.
    if (engine)
        return;
    // Each chosen bill gets its own order window, shown modally only when openFromQuery succeeds
    // and destroyed when the lambda returns.
    setBillOpener([this, &session](const QString& number, bool forAudit) {
        const auto bill = std::make_unique<Tfrm_xsdjgl_modi>(session, parentWidget());
        if (bill->engine().openFromQuery(number, forAudit))
            bill->exec();
    });
}

} // namespace mzt
