/*
 * Finds other-issue bills. Given an engine it returns early and the base window loads picks there;
 * given none, each pick opens a modal Tfrm_other_out_sell, shown only if openFromQuery succeeds.
 */
#include "khth_loc_frm.h"

#include "other_out_sell_frm.h"
#include "otherbills.h"

#include <memory>

namespace mzt {

Tfrm_khth_loc::Tfrm_khth_loc(Session& session, BillEngine* engine, QWidget* parent)
    : BillQueryWindow(session, otherIssueKind(), engine, parent)
{
    if (engine)
        return;
    setBillOpener([this, &session](const QString& number, bool forAudit) {
        const auto bill = std::make_unique<Tfrm_other_out_sell>(session, parentWidget());
        if (bill->engine().openFromQuery(number, forAudit))
            bill->exec();
    });
}

} // namespace mzt
