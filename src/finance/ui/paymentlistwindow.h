#pragma once

#include "settlementlist.h"

namespace mzt {

// The list of payments taken or made ("销售收款管理" / "采购付款管理"): filters by date, party,
// handler, remark, document and audit state; audited rows drawn yellow. New payments are
// taken at the desk; a payment is audited (its money booked) or deleted here.
class PaymentListWindow : public SettlementListWindow
{
    Q_OBJECT
public:
    QLineEdit* handlerBox() const { return m_handler; }
    QLineEdit* remarkBox() const { return m_remark; }
    QLineEdit* documentBox() const { return m_document; }
    QComboBox* auditBox() const { return m_audit; }

    std::optional<RowStyle> rowStyle(int row) const override;
    PaymentFilter filter() const;

    // Lists the payments of one document within the dates.
    void showDocument(const QString& document, const QDate& from, const QDate& to);

    // "新增收款数据" / "新增付款记录": the desk with no party; the list is read again after it.
    void AddPayment();
    // "删除当前收款资料" / "删除当前付款资料".
    void DeletePayment();
    // "审核单据".
    void AuditPayment();

protected:
    PaymentListWindow(Session& session, const SettlementUi& ui, SettlementListMode mode, QWidget* parent);

    Rows readRows() override;
    QString exportName() const override { return m_ui.payExportName; }
    QString printTemplate() const override { return m_ui.payTemplate; }
    QString reportTitle() const override { return m_ui.payReportTitle; }

private:
    QString currentCode() const;

    QLineEdit* m_handler = nullptr;
    QLineEdit* m_remark = nullptr;
    QLineEdit* m_document = nullptr;
    QComboBox* m_audit = nullptr;
};

} // namespace mzt
