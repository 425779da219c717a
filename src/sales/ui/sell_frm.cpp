/*
 * Builds the sales outbound bill window on CustomerBillWindow with the sales outbound kind. It
 * adds a "我要收款" action that opens customer settlement when the customer has arrears, and an action
 * that takes the goods and customer from a customer order. Queries open the sales locate window on
 * this window's engine.
 */
#include "sell_frm.h"

#include "decimal.h"
#include "billlineeditor.h"
#include "locate_sell_frm.h"
#include "orderbills.h"
#include "prompter.h"
#include "salesbills.h"
#include "session.h"
#include "settlementui.h"

#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QToolBar>

namespace mzt {

Tfrm_sell::Tfrm_sell(Session& session, QWidget* parent)
    : CustomerBillWindow(session, salesOutboundKind(),
                         Extras{true, true, true,
                                QStringLiteral("使用上次给客户开的价格或者\r你给客户另外定的价格,不使用则按统一价")},
                         parent)
{
    setUpWindow();
    // "我要收款": the receipt desk for the bill's customer, once there is one.
    QAction* collect = toolBar()->addAction(QStringLiteral("我要收款"));
    collect->setObjectName(QStringLiteral("我要收款"));
    // The action is usable only while the name box holds a non-blank name, and it follows every
    // edit of that box.
    collect->setEnabled(!nameBox()->text().trimmed().isEmpty());
    connect(nameBox(), &QLineEdit::textChanged, collect,
            [collect](const QString& name) { collect->setEnabled(!name.trimmed().isEmpty()); });
    connect(collect, &QAction::triggered, this, [this] {
        // Arrears are read again before the zero test so the test uses the current figure. They
        // are read once more after settling, so the box shows what is left.
        refreshArrears();
        if (Decimal::fromText(arrearsBox()->text()).isZero()) {
            this->session().prompter.message(QStringLiteral("此客户没有欠款!"));
            return;
        }
        SettleWithParty(this->session(), ReceivablesUi(), nameBox()->text().trimmed(), this);
        refreshArrears();
    });
    addTakeOrderAction(QStringLiteral("按订单号取客户订单的商品和客户"), orderBox(), CustomerOrderForSale,
                       [this](const QString& code, const QString& name) { takeCustomerOf(code, name); });
}

QDialog* Tfrm_sell::createQueryWindow()
{
    return new Tfrm_locate_sell(session(), &engine(), this);
}

} // namespace mzt
