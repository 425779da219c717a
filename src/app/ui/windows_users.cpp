#include "windowregistry.h"

namespace mzt {

// Users and rights, the password window and the operation log query.
void registerUserWindows(WindowRegistry& registry)
{
    (void)registry;
}

} // namespace mzt
