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

protected:
    QDialog* createQueryWindow() override;
};

} // namespace mzt
