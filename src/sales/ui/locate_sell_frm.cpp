#include "locate_sell_frm.h"

#include "salesbills.h"
#include "sell_frm.h"

#include <memory>

namespace mzt {

Tfrm_locate_sell::Tfrm_locate_sell(Session& session, BillEngine* engine, QWidget* parent)
    : BillQueryWindow(session, salesOutboundKind(), engine, parent)
{
    if (engine)
        return;
    setBillOpener([this, &session](const QString& number, bool forAudit) {
        const auto bill = std::make_unique<Tfrm_sell>(session, parentWidget());
        if (bill->engine().openFromQuery(number, forAudit))
            bill->exec();
    });
}

} // namespace mzt
