#pragma once

#include "purchasebillwindow.h"

namespace mzt {

// "采购退货管理": goods sent back to a supplier. The header names the supplier, the reason of
// the return ("退货性质"), the invoice number and a remark.
class Tfrm_return_modi final : public PurchaseBillWindow
{
    Q_OBJECT
public:
    explicit Tfrm_return_modi(Session& session, QWidget* parent = nullptr);

protected:
    QDialog* createQueryWindow() override;
};

} // namespace mzt
