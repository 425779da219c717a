#include "windowregistry.h"

#include "bank_access_frm.h"
#include "bank_xjl_frm.h"

namespace mzt {

// Transfers between accounts and the cash-flow query.
void registerBankWindows(WindowRegistry& registry)
{
    registry.add(QStringLiteral("Tfrm_bank_access"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_bank_access(s, p); });
    registry.add(QStringLiteral("Tfrm_bank_xjl"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_bank_xjl(s, p); });
}

} // namespace mzt
