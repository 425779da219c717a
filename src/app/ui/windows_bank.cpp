#include "windowregistry.h"

namespace mzt {

// Transfers between accounts and the cash-flow query.
void registerBankWindows(WindowRegistry& registry)
{
    Q_UNUSED(registry);
}

} // namespace mzt
