#pragma once

#include "billquerywindow.h"

namespace mzt {

// "采购退货单查询": the purchase returns by number, supplier and date. Opened from the bill
// window it loads the chosen bill there; opened on its own it opens the bill window for it.
class Tfrm_locate_retrn_modi final : public BillQueryWindow
{
    Q_OBJECT
public:
    explicit Tfrm_locate_retrn_modi(Session& session, BillEngine* engine = nullptr, QWidget* parent = nullptr);
};

} // namespace mzt
