#pragma once

#include "debtlistwindow.h"

namespace mzt {

// "销售应收款管理": what customers owe, from sales bills, returns, the counter and by hand.
class Tfrm_xsyskgl final : public DebtListWindow
{
    Q_OBJECT
public:
    explicit Tfrm_xsyskgl(Session& session, QWidget* parent = nullptr,
                      SettlementListMode mode = SettlementListMode::Manage)
        : DebtListWindow(session, ReceivablesUi(), mode, parent)
    {
    }
};

} // namespace mzt
