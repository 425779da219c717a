/*
 * Finds other-receipt bills. Given an engine it returns early; given none, each pick builds a
 * modal Tfrm_other_input, runs it only if openFromQuery succeeds, and destroys it afterwards.
 */
#include "other_input_loca_frm.h"

#include "other_input_frm.h"
#include "otherbills.h"

#include <memory>

namespace mzt {

Tfrm_other_input_loca::Tfrm_other_input_loca(Session& session, BillEngine* engine, QWidget* parent)
    : BillQueryWindow(session, otherReceiptKind(), engine, parent)
{
    if (engine)
        return;
    setBillOpener([this, &session](const QString& number, bool forAudit) {
        const auto bill = std::make_unique<Tfrm_other_input>(session, parentWidget());
        if (bill->engine().openFromQuery(number, forAudit))
            bill->exec();
    });
}

} // namespace mzt
