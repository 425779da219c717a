#pragma once

#include "billquerywindow.h"

namespace mzt {

// "其它入库查询": the other receipts by number, remark and date. Opened from the bill window
// it loads the chosen bill there; opened on its own it opens the bill window for it.
class Tfrm_other_input_loca final : public BillQueryWindow
{
    Q_OBJECT
public:
    explicit Tfrm_other_input_loca(Session& session, BillEngine* engine = nullptr, QWidget* parent = nullptr);
};

} // namespace mzt
