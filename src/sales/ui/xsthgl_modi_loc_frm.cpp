/*
 * Sets up the customer returns query window. Without an engine, it installs an opener that shows
 * each chosen return in its own return window.
 */
#include "xsthgl_modi_loc_frm.h"

#include "salesbills.h"
#include "xsthgl_modi_frm.h"

#include <memory>

namespace mzt {

Tfrm_xsthgl_modi_loc::Tfrm_xsthgl_modi_loc(Session& session, BillEngine* engine, QWidget* parent)
    : BillQueryWindow(session, salesReturnKind(), engine, parent)
{
    if (engine)
        return;
    // The return window is modal and is freed when the lambda ends. If it cannot open the number,
    // it is never shown.
    setBillOpener([this, &session](const QString& number, bool forAudit) {
        const auto bill = std::make_unique<Tfrm_xsthgl_modi>(session, parentWidget());
        if (bill->engine().openFromQuery(number, forAudit))
            bill->exec();
    });
}

} // namespace mzt
