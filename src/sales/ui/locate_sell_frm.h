#pragma once

#include "billquerywindow.h"

namespace mzt {

// "销售单据查询": the sales bills by number, remark, customer and date. Opened from the bill
// window it loads the chosen bill there; opened on its own it opens the bill window.
class Tfrm_locate_sell final : public BillQueryWindow
{
    Q_OBJECT
public:
    explicit Tfrm_locate_sell(Session& session, BillEngine* engine = nullptr, QWidget* parent = nullptr);
};

} // namespace mzt
