#pragma once

#include "paymentlistwindow.h"

namespace mzt {

// "采购付款管理": the payments made to suppliers, audited or deleted here.
class Tfrm_skgl final : public PaymentListWindow
{
    Q_OBJECT
public:
    explicit Tfrm_skgl(Session& session, QWidget* parent = nullptr,
                      SettlementListMode mode = SettlementListMode::Manage)
        : PaymentListWindow(session, PayablesUi(), mode, parent)
    {
    }
};

} // namespace mzt
