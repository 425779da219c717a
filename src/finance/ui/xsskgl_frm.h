#pragma once

#include "paymentlistwindow.h"

namespace mzt {

// "销售收款管理": the receipts taken from customers, audited or deleted here.
class Tfrm_xsskgl final : public PaymentListWindow
{
    Q_OBJECT
public:
    explicit Tfrm_xsskgl(Session& session, QWidget* parent = nullptr,
                      SettlementListMode mode = SettlementListMode::Manage)
        : PaymentListWindow(session, ReceivablesUi(), mode, parent)
    {
    }
};

} // namespace mzt
