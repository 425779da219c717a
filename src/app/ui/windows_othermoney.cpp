#include "windowregistry.h"

namespace mzt {

// Other income and expenses.
void registerOtherMoneyWindows(WindowRegistry& registry)
{
    Q_UNUSED(registry);
}

} // namespace mzt
