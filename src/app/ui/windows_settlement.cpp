#include "windowregistry.h"

namespace mzt {

// Receivables and receipts, payables and payments.
void registerSettlementWindows(WindowRegistry& registry)
{
    Q_UNUSED(registry);
}

} // namespace mzt
