/*
 * Makes the shared list window list other income records, and gives it the Tfrm_other_money_inadd
 * dialog for adding and changing them.
 */
#include "other_money_input_frm.h"

#include "other_money_inadd_frm.h"

namespace mzt {

Tfrm_other_money_input::Tfrm_other_money_input(Session& session, QWidget* parent)
    : OtherMoneyListWindow(session, OtherMoneyKind::Income, parent)
{
    setObjectName(QStringLiteral("Tfrm_other_money_input"));
}

OtherMoneyEntryDialog*
Tfrm_other_money_input::createEntryDialog(const std::optional<OtherMoneyRecord>& record)
{
    return new Tfrm_other_money_inadd(session(), record, this);
}

} // namespace mzt
