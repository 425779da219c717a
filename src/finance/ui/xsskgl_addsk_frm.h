#pragma once

#include "paymentdesk.h"

namespace mzt {

// "销售收款操作": the receipt desk, where a customer's debts are collected.
class Tfrm_xsskgl_addsk final : public PaymentDesk
{
    Q_OBJECT
public:
    // An empty party leaves the choice to the browser.
    Tfrm_xsskgl_addsk(Session& session, const QString& party, QWidget* parent = nullptr)
        : PaymentDesk(session, ReceivablesUi(), party, parent)
    {
    }
};

} // namespace mzt
