#pragma once

#include "billquerywindow.h"
#include "customerbillwindow.h"

class QDateEdit;

namespace mzt {

// "客户订单管理": goods a customer has ordered. Besides the customer header it has the order's
// nature ("订单性质": "一般", "急送", "有人订货") and its delivery date ("交货时间"). An order
// moves nothing; a sales outbound naming it closes it.
class Tfrm_xsdjgl_modi final : public CustomerBillWindow
{
    Q_OBJECT
public:
    explicit Tfrm_xsdjgl_modi(Session& session, QWidget* parent = nullptr);

    QComboBox* natureBox() const { return m_nature; }
    QDateEdit* deliveryBox() const { return m_delivery; }

protected:
    void buildHeader(QGridLayout* grid) override;
    void readHeader(BillEngine& engine) override;
    void showHeader(const BillEngine& engine) override;
    void setHeaderEditable(bool editable) override;
    QDialog* createQueryWindow() override;

private:
    QComboBox* m_nature = nullptr;
    QDateEdit* m_delivery = nullptr;
};

// "客户订单查询": the customer orders by number, remark, customer and date. Opened from the
// order window it loads the chosen order there; opened on its own it opens an order window.
class Tfrm_xsdjgl_sublocate_modi final : public BillQueryWindow
{
    Q_OBJECT
public:
    explicit Tfrm_xsdjgl_sublocate_modi(Session& session, BillEngine* engine = nullptr, QWidget* parent = nullptr);
};

} // namespace mzt
