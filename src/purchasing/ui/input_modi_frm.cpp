#include "input_modi_frm.h"

#include "locate_modi_input_frm.h"
#include "purchasebills.h"

namespace mzt {

Tfrm_input_modi::Tfrm_input_modi(Session& session, QWidget* parent)
    : PurchaseBillWindow(session, goodsReceiptKind(), QStringLiteral("商品进货入库"), QStringLiteral("摘 要"),
                         {QStringLiteral("入库单")}, true, parent)
{
    setUpPurchaseWindow();
}

QDialog* Tfrm_input_modi::createQueryWindow()
{
    return new Tfrm_locate_modi_input(session(), &engine(), this);
}

} // namespace mzt
