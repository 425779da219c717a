/*
 * Makes the shared list window list other expense records, and gives it the
 * Tfrm_other_money_outadd dialog for adding and changing them.
 */
#include "other_money_out_frm.h"

#include "other_money_outadd_frm.h"

namespace mzt {

Tfrm_other_money_out::Tfrm_other_money_out(Session& session, QWidget* parent)
    : OtherMoneyListWindow(session, OtherMoneyKind::Expense, parent)
{
    setObjectName(QStringLiteral("Tfrm_other_money_out"));
}

OtherMoneyEntryDialog* Tfrm_other_money_out::createEntryDialog(const std::optional<OtherMoneyRecord>& record)
{
    return new Tfrm_other_money_outadd(session(), record, this);
}

} // namespace mzt
