#pragma once

#include "debtlistwindow.h"

namespace mzt {

// "进货应付款管理": what the business owes its suppliers, from receipts, returns and by hand.
class Tfrm_cgyfk final : public DebtListWindow
{
    Q_OBJECT
public:
    explicit Tfrm_cgyfk(Session& session, QWidget* parent = nullptr,
                      SettlementListMode mode = SettlementListMode::Manage)
        : DebtListWindow(session, PayablesUi(), mode, parent)
    {
    }
};

} // namespace mzt
