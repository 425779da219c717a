#pragma once

#include "settlementlist.h"

class QMenu;

namespace mzt {

// The list of what is owed ("销售应收款管理" / "进货应付款管理"): filters by order number,
// document, party, the date the debt arose and its state; rows settled drawn yellow, rows
// awaiting the audit of their payment aqua, credits in red. A double-click or the pop-up item
// collects or pays the row's debt.
class DebtListWindow : public SettlementListWindow
{
    Q_OBJECT
public:
    QLineEdit* orderBox() const { return m_order; }
    QLineEdit* documentBox() const { return m_document; }
    QComboBox* stateBox() const { return m_state; }
    QMenu* popupMenu() const { return m_popup; }

    std::optional<RowStyle> rowStyle(int row) const override;
    DebtFilter filter() const;

    // "新增应收款资料" / "新增应付款资料".
    void AddDebt();
    // "修改当前单据资料".
    void ChangeDebt();
    // "删除当前选择的单据".
    void DeleteDebt();
    // Double-click or the pop-up "收款" / "付款", by the row's 付清状态: an open debt goes to
    // the desk, one awaiting the audit of its payment to the payment list of its document, a
    // settled one nowhere. The list is read again afterwards.
    void CollectFromList();

protected:
    DebtListWindow(Session& session, const SettlementUi& ui, SettlementListMode mode, QWidget* parent);

    Rows readRows() override;
    QString exportName() const override { return m_ui.debtExportName; }
    QString printTemplate() const override { return m_ui.debtTemplate; }
    QString reportTitle() const override { return m_ui.debtReportTitle; }

private:
    DebtKey currentKey() const;
    void runEditor(const DebtKey& key);

    QLineEdit* m_order = nullptr;
    QLineEdit* m_document = nullptr;
    QComboBox* m_state = nullptr;
    QMenu* m_popup = nullptr;
};

} // namespace mzt
