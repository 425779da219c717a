/*
 * Sets up the purchase return window on the shared purchase bill header, with the return reasons
 * as summary choices, no order number field, and its own query window.
 */
#include "return_modi_frm.h"

#include "locate_retrn_modi_frm.h"
#include "purchasebills.h"

namespace mzt {

Tfrm_return_modi::Tfrm_return_modi(Session& session, QWidget* parent)
    : PurchaseBillWindow(session, purchaseReturnKind(), QStringLiteral("采购退货开票"), QStringLiteral("退货性质"),
                         {QStringLiteral("过期退货"), QStringLiteral("质量问题退货"), QStringLiteral("运输破损"), QStringLiteral("其它")}, false, parent)
{
    setUpPurchaseWindow();
}

QDialog* Tfrm_return_modi::createQueryWindow()
{
    return new Tfrm_locate_retrn_modi(session(), &engine(), this);
}

} // namespace mzt
