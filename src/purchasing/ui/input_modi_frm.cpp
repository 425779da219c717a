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
    QAction* take = toolBar()->addAction(QStringLiteral("取订单商品"));
    take->setObjectName(QStringLiteral("取订单商品"));
    take->setToolTip(QStringLiteral("按订单号取采购订单的商品和供应商  (F7)"));
    take->setShortcut(QKeySequence(Qt::Key_F7));
    take->setShortcutContext(Qt::WindowShortcut);
    addAction(take);
    take->setEnabled(engine().state() == BillState::Editing);
    connect(&engine(), &BillEngine::stateChanged, take,
            [take](BillState state) { take->setEnabled(state == BillState::Editing); });
    connect(take, &QAction::triggered, this, [this] { takeOrder(); });
}

void Tfrm_input_modi::takeOrder()
{
    if (engine().state() != BillState::Editing)
        return;
    try {
        const OrderForBill order = PurchaseOrderForReceipt(session().db, orderNumberBox()->text());
        if (!order.taken()) {
            session().prompter.warn(order.refusal);
            orderNumberBox()->setFocus();
            return;
        }
        if (!engine().lines().validRows().isEmpty() &&
            !session().prompter.ask(QStringLiteral("本单已经有商品,要用订单的商品替换吗？")))
            return;
        orderNumberBox()->setText(orderNumberBox()->text().trimmed());
        takeSupplier(order.partnerCode, order.partnerName);
        BillLineModel& lines = engine().lines();
        lines.clearLines();
        TypeLineInputs(lines, kind().lines.editor.layout, order.lines);
        lines.Recalculate();
        lineEditor()->focusLine(0);
    } catch (const DbError& e) {
        session().prompter.error(e.message());
    }
}

QDialog* Tfrm_input_modi::createQueryWindow()
{
    return new Tfrm_locate_modi_input(session(), &engine(), this);
}

} // namespace mzt
