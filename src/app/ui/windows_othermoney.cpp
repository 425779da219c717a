#include "windowregistry.h"

#include "other_input_loc_frm.h"
#include "other_money_input_frm.h"
#include "other_money_out_frm.h"
#include "other_out_loc_frm.h"

namespace mzt {

// Other income and expenses: the two lists (their entry dialogs open from them) and the two
// queries of audited records.
void registerOtherMoneyWindows(WindowRegistry& registry)
{
    registry.add(QStringLiteral("Tfrm_other_money_input"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_other_money_input(s, p); });
    registry.add(QStringLiteral("Tfrm_other_money_out"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_other_money_out(s, p); });
    registry.add(QStringLiteral("Tfrm_other_input_loc"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_other_input_loc(s, p); });
    registry.add(QStringLiteral("Tfrm_other_out_loc"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_other_out_loc(s, p); });
}

} // namespace mzt
