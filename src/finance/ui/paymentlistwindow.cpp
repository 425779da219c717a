/*
 * Builds the payment list on the shared SettlementListWindow frame. The constructor places the
 * buttons and filters, and finish() then lays everything out and makes the first listing. Every
 * refresh calls readRows(), which gathers the on-screen filters through filter() and asks
 * Settlement for the payments. rowStyle() colours audited rows as the grid draws them. Adding goes
 * through the desk; deleting and auditing go through Settlement by the code on the current row,
 * and each is followed by a new listing.
 */
#include "paymentlistwindow.h"

#include "datagrid.h"
#include "decimal.h"
#include "paymentdesk.h"
#include "session.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <memory>

namespace mzt {

namespace {

QList<GridColumn> paymentColumns(const SettlementConfig& c)
{
    // Only the amount column is summed, so the footer row shows one total, and the first column's
    // footer carries its caption.
    QList<GridColumn> columns = {
        textColumn(c.payParty, 160),
        textColumn(c.payCode, 150),
        textColumn(c.payDate, 90),
        moneyColumn(c.payAmount, 100, true),
        textColumn(QStringLiteral("发票号"), 80),
        textColumn(QStringLiteral("经手人"), 90),
        textColumn(c.payMethod, 90),
        textColumn(c.payAccount, 110),
        auditColumn(QStringLiteral("审核标志"), 70),
        textColumn(QStringLiteral("备注"), 150),
        textColumn(c.payDocument, 140),
    };
    columns.first().footer = FooterKind::Label;
    columns.first().footerText = QStringLiteral("合计：");
    return columns;
}

} // namespace

// The default sort has the form " <code field> asc", so the first title click, which yields
// "<field> ASC", always differs from it and lists again.
PaymentListWindow::PaymentListWindow(Session& session, const SettlementUi& ui, SettlementListMode mode,
                                     QWidget* parent)
    : SettlementListWindow(session, ui, QLatin1Char(' ') + ui.config.payCode + QStringLiteral(" asc"), mode,
                           parent)
{
    setObjectName(ui.payListClass);
    setWindowTitle(isManagerQuery() ? ui.payQueryCaption : ui.payListCaption);

    // Writing buttons exist only in Manage mode; the action methods check the mode again because
    // they are public.
    if (!isManagerQuery()) {
        addButton(ui.addPayButton, [this] { AddPayment(); });
        addButton(ui.deletePayButton, [this] { DeletePayment(); });
        addButton(QStringLiteral("审核单据"), [this] { AuditPayment(); });
    }
    addButton(QStringLiteral("导出EXCEL"), [this] { exportList(); });
    addButton(QStringLiteral("打印预览"), [this] { printPreview(); });
    addButton(ui.leavePayList, [this] { close(); });

    // The first date box becomes the from date and the second the to date. Their dateChanged
    // signals list nothing until finish() marks the window ready.
    addDateBox(0, 0, ui.payDateFilter);
    addDateBox(0, 2, QStringLiteral("至："));
    addPartyFilter(0, 4, ui.partyFilter);
    m_handler = addTextFilter(1, 0, QStringLiteral("经手人："));
    m_remark = addTextFilter(1, 2, QStringLiteral("备注："));
    m_document = addTextFilter(1, 4, ui.documentFilter);
    m_audit = new QComboBox(this);
    m_audit->addItems({QStringLiteral("全部"), QStringLiteral("已审核"), QStringLiteral("未审核")});
    auto* auditLabel = new QLabel(QStringLiteral("审核状态"), this);
    auditLabel->setBuddy(m_audit);
    filterGrid()->addWidget(auditLabel, 2, 0, Qt::AlignRight | Qt::AlignVCenter);
    filterGrid()->addWidget(m_audit, 2, 1);
    listAgainOnChange(m_audit);

    finish(paymentColumns(ui.config), QString());
}

PaymentFilter PaymentListWindow::filter() const
{
    PaymentFilter f;
    f.from = fromBox()->date();
    f.to = toBox()->date();
    f.party = partyBox()->text();
    f.handler = m_handler->text();
    f.remark = m_remark->text();
    f.document = m_document->text();
    f.auditState = m_audit->currentText();
    f.sort = sort();
    return f;
}

Rows PaymentListWindow::readRows()
{
    return m_logic.ListPayments(filter());
}

std::optional<RowStyle> PaymentListWindow::rowStyle(int row) const
{
    // Only an audit flag that reads exactly 1 is coloured; 0 or any other value is drawn in the
    // grid's normal colours.
    if (Decimal::fromVariant(grid()->rowValue(row, QStringLiteral("审核标志"))) == Decimal(1))
        return RowStyle{yellowGround, purpleText};
    return std::nullopt;
}

void PaymentListWindow::showDocument(const QString& document, const QDate& from, const QDate& to)
{
    // The blocker keeps the text change from listing on its own, so setDates() lists once, with
    // both the document and the dates in place.
    const QSignalBlocker blocker(m_document);
    m_document->setText(document);
    setDates(from, to);
}

QString PaymentListWindow::currentCode() const
{
    const int row = grid()->currentRow();
    // With no current row (-1) the code is empty, which Delete and Audit take as nothing to do.
    return row < 0 ? QString() : grid()->rowValue(row, m_ui.config.payCode).toString().trimmed();
}

void PaymentListWindow::AddPayment()
{
    if (isManagerQuery())
        return;
    // The desk is owned here and destroyed when this method returns, after exec() ends.
    const std::unique_ptr<PaymentDesk> desk(m_ui.makeDesk(m_s, QString(), this));
    desk->exec();
    refresh();
}

void PaymentListWindow::DeletePayment()
{
    if (isManagerQuery())
        return;
    const QString code = currentCode();
    if (code.isEmpty())
        return;
    // The list is read again afterwards, so the removed row leaves the grid.
    m_logic.DeletePayment(code);
    refresh();
}

void PaymentListWindow::AuditPayment()
{
    if (isManagerQuery())
        return;
    const QString code = currentCode();
    if (code.isEmpty())
        return;
    m_logic.AuditPayment(code);
    refresh();
}

} // namespace mzt
