/*
 * Opens the shared other-money entry dialog for income, for a new record when none is given, under
 * its own object name.
 */
#include "other_money_inadd_frm.h"

namespace mzt {

Tfrm_other_money_inadd::Tfrm_other_money_inadd(Session& session,
                                               const std::optional<OtherMoneyRecord>& record, QWidget* parent)
    : OtherMoneyEntryDialog(session, OtherMoneyKind::Income, record, parent)
{
    setObjectName(QStringLiteral("Tfrm_other_money_inadd"));
}

} // namespace mzt
