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

    // "取订单商品" (F7, while a receipt is entered): the purchase order named in "订 单 号" gives
    // the receipt its supplier and its stored lines. A closed, deleted or unknown order is
    // refused with its reason; lines already typed are replaced only after a Yes.

protected:
    QDialog* createQueryWindow() override;
};

} // namespace mzt
