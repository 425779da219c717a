#pragma once

#include "billquerywindow.h"
#include "purchasebillwindow.h"

class QDateEdit;

namespace mzt {

// "采购订单管理" (heading "采购订单开票"): goods ordered from a supplier. Besides the supplier
// header it has the urgency ("摘要": "急单", "普通", "一般" or typed; "急单" when the window
// opens, then as last shown) and the delivery date ("交货日期"). An order moves nothing; a goods
// receipt naming it closes it.
class Tfrm_cggl_modi final : public PurchaseBillWindow
{
    Q_OBJECT
public:
    explicit Tfrm_cggl_modi(Session& session, QWidget* parent = nullptr);

    QDateEdit* deliveryBox() const { return m_delivery; }

protected:
    void buildHeader(QGridLayout* grid) override;
    void readHeader(BillEngine& engine) override;
    void showHeader(const BillEngine& engine) override;
    void setHeaderEditable(bool editable) override;
    QDialog* createQueryWindow() override;

private:
    QDateEdit* m_delivery = nullptr;
};

// "采购订单单据查询": the purchase orders by number, remark, supplier and date. Opened from the
// order window it loads the chosen order there; opened on its own it opens an order window.
class Tfrm_cggl_locate_modi final : public BillQueryWindow
{
    Q_OBJECT
public:
    explicit Tfrm_cggl_locate_modi(Session& session, BillEngine* engine = nullptr, QWidget* parent = nullptr);
};

} // namespace mzt
