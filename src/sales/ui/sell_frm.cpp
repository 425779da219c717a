#include "sell_frm.h"

#include "locate_sell_frm.h"
#include "salesbills.h"

namespace mzt {

Tfrm_sell::Tfrm_sell(Session& session, QWidget* parent)
    : CustomerBillWindow(session, salesOutboundKind(),
                         Extras{true, true, true,
                                QStringLiteral("使用上次给客户开的价格或者\r你给客户另外定的价格,不使用则按统一价")},
                         parent)
{
    setUpWindow();
}

QDialog* Tfrm_sell::createQueryWindow()
{
    return new Tfrm_locate_sell(session(), &engine(), this);
}

} // namespace mzt
