/*
 * Ties the purchase return query window to the return kind; without an owning engine, each chosen
 * return opens in a new return window, shown only if openFromQuery succeeds and deleted
 * afterwards.
 */
#include "locate_retrn_modi_frm.h"

#include "return_modi_frm.h"
#include "purchasebills.h"

#include <memory>

namespace mzt {

Tfrm_locate_retrn_modi::Tfrm_locate_retrn_modi(Session& session, BillEngine* engine, QWidget* parent)
    : BillQueryWindow(session, purchaseReturnKind(), engine, parent)
{
    if (engine)
        return;
    setBillOpener([this, &session](const QString& number, bool forAudit) {
        const auto bill = std::make_unique<Tfrm_return_modi>(session, parentWidget());
        if (bill->engine().openFromQuery(number, forAudit))
            bill->exec();
    });
}

} // namespace mzt
