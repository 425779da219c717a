/*
 * Makes the shared entry dialog handle other expense records by passing it the Expense kind,
 * adding only an object name.
 */
#include "other_money_outadd_frm.h"

namespace mzt {

Tfrm_other_money_outadd::Tfrm_other_money_outadd(Session& session,
                                                 const std::optional<OtherMoneyRecord>& record,
                                                 QWidget* parent)
    : OtherMoneyEntryDialog(session, OtherMoneyKind::Expense, record, parent)
{
    setObjectName(QStringLiteral("Tfrm_other_money_outadd"));
}

} // namespace mzt
