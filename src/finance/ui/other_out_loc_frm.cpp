/*
 * The shared query window, fixed to other expense records.
 */
#include "other_out_loc_frm.h"

namespace mzt {

Tfrm_other_out_loc::Tfrm_other_out_loc(Session& session, QWidget* parent)
    : OtherMoneyQueryWindow(session, OtherMoneyKind::Expense, parent)
{
    setObjectName(QStringLiteral("Tfrm_other_out_loc"));
}

} // namespace mzt
