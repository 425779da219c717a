#pragma once

#include "billquerywindow.h"

namespace mzt {

// "其它出库单据查询": the other issues by number, remark, customer and date. Opened from the
// bill window it loads the chosen bill there; opened on its own it opens the bill window.
class Tfrm_khth_loc final : public BillQueryWindow
{
    Q_OBJECT
public:
    explicit Tfrm_khth_loc(Session& session, BillEngine* engine = nullptr, QWidget* parent = nullptr);
};

} // namespace mzt
