#include "windowregistry.h"

namespace mzt {

// Backup, restore and initialisation of the business database.
void registerDataWindows(WindowRegistry& registry)
{
    (void)registry;
}

} // namespace mzt
