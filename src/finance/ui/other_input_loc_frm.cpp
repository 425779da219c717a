/*
 * Opens the shared other-money query window for income, under its own object name.
 */
#include "other_input_loc_frm.h"

namespace mzt {

Tfrm_other_input_loc::Tfrm_other_input_loc(Session& session, QWidget* parent)
    : OtherMoneyQueryWindow(session, OtherMoneyKind::Income, parent)
{
    setObjectName(QStringLiteral("Tfrm_other_input_loc"));
}

} // namespace mzt
