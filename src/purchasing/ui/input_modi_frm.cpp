/*
 * Sets up the goods receipt window: the shared purchase window with an order number field and the
 * single summary 入库单, plus an action that fills the receipt from a purchase order.
 */
#include "input_modi_frm.h"

#include "billlineeditor.h"
#include "locate_modi_input_frm.h"
#include "prompter.h"
#include "purchasebills.h"
#include "purchaseorders.h"
#include "session.h"

#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QToolBar>

namespace mzt {

Tfrm_input_modi::Tfrm_input_modi(Session& session, QWidget* parent)
    : PurchaseBillWindow(session, goodsReceiptKind(), QStringLiteral("商品进货入库"), QStringLiteral("摘 要"),
                         {QStringLiteral("入库单")}, true, parent)
{
    setUpPurchaseWindow();
    // The order's supplier goes through takeSupplier, just as a supplier picked by hand would.
    addTakeOrderAction(QStringLiteral("按订单号取采购订单的商品和供应商"), orderNumberBox(), PurchaseOrderForReceipt,
                       [this](const QString& code, const QString& name) { takeSupplier(code, name); });
}

QDialog* Tfrm_input_modi::createQueryWindow()
{
    return new Tfrm_locate_modi_input(session(), &engine(), this);
}

} // namespace mzt
