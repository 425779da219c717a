#pragma once

#include "purchasebillwindow.h"

namespace mzt {

// "商品进货管理": goods bought from a supplier. The header names the supplier, the purchase
// order the receipt fulfils, the summary "入库单", the invoice number and a remark.
class Tfrm_input_modi final : public PurchaseBillWindow
{
    Q_OBJECT
public:
    explicit Tfrm_input_modi(Session& session, QWidget* parent = nullptr);

protected:
    QDialog* createQueryWindow() override;
};

} // namespace mzt
