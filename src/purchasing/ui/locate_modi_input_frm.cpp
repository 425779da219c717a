/*
 * Ties the goods receipt query window to the receipt kind; without an owning engine, each chosen
 * receipt opens in a new receipt window that lives only for its modal run.
 */
#include "locate_modi_input_frm.h"

#include "input_modi_frm.h"
#include "purchasebills.h"

#include <memory>

namespace mzt {

Tfrm_locate_modi_input::Tfrm_locate_modi_input(Session& session, BillEngine* engine, QWidget* parent)
    : BillQueryWindow(session, goodsReceiptKind(), engine, parent)
{
    if (engine)
        return;
    setBillOpener([this, &session](const QString& number, bool forAudit) {
        const auto bill = std::make_unique<Tfrm_input_modi>(session, parentWidget());
        if (bill->engine().openFromQuery(number, forAudit))
            bill->exec();
    });
}

} // namespace mzt
