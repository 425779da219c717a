#pragma once

#include "customerbillwindow.h"

namespace mzt {

// "商品销售出库": goods delivered to a customer. Besides the customer header it has the
// customer order it fulfils, the customer's arrears and the "允许零库存销售" switch.
class Tfrm_sell final : public CustomerBillWindow
{
    Q_OBJECT
public:
    explicit Tfrm_sell(Session& session, QWidget* parent = nullptr);

    // "取订单商品" (F7, while a bill is entered): the customer order named in "订单号" gives the
    // bill its customer and its stored lines. A closed, deleted or unknown order is refused
    // with its reason; lines already typed are replaced only after a Yes.

protected:
    QDialog* createQueryWindow() override;
};

} // namespace mzt
