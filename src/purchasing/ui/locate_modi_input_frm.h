#pragma once

#include "billquerywindow.h"

namespace mzt {

// "进货单据查询": the goods receipts by number, supplier and date. Opened from the bill
// window it loads the chosen bill there; opened on its own it opens the bill window for it.
class Tfrm_locate_modi_input final : public BillQueryWindow
{
    Q_OBJECT
public:
    explicit Tfrm_locate_modi_input(Session& session, BillEngine* engine = nullptr, QWidget* parent = nullptr);
};

} // namespace mzt
