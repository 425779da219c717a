#include "windowregistry.h"

#include "databack_frm.h"
#include "sjjy_frm.h"
#include "syscsh_frm.h"

namespace mzt {

// Backup, restore, initialisation and the check of the business database. The backup window's setup page
// is its mode: 0 backup, 1 restore.
void registerDataWindows(WindowRegistry& registry)
{
    registry.add(QStringLiteral("Tfrm_databack"), [](Session& s, QWidget* p, int page) {
        return new Tfrm_databack(s, page == 1 ? Tfrm_databack::Mode::Restore : Tfrm_databack::Mode::Backup, p);
    });
    registry.add(QStringLiteral("Tfrm_syscsh"), [](Session& s, QWidget* p, int) { return new Tfrm_syscsh(s, p); });
    registry.add(QStringLiteral("Tfrm_sjjy"), [](Session& s, QWidget* p, int) { return new Tfrm_sjjy(s, p); });
}

} // namespace mzt
