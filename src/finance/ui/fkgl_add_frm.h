#pragma once

#include "paymentdesk.h"

namespace mzt {

// "采购付款操作": the payment desk, where a supplier's debts are paid.
class Tfrm_fkgl_add final : public PaymentDesk
{
    Q_OBJECT
public:
    // An empty party leaves the choice to the browser.
    Tfrm_fkgl_add(Session& session, const QString& party, QWidget* parent = nullptr)
        : PaymentDesk(session, PayablesUi(), party, parent)
    {
    }
};

} // namespace mzt
