#pragma once

#include "billquerywindow.h"

namespace mzt {

// "退货单据查询": the customer returns by number, remark, customer and date. Opened from the
// return window it loads the chosen return there; opened on its own it opens that window.
class Tfrm_xsthgl_modi_loc final : public BillQueryWindow
{
    Q_OBJECT
public:
    explicit Tfrm_xsthgl_modi_loc(Session& session, BillEngine* engine = nullptr, QWidget* parent = nullptr);
};

} // namespace mzt
