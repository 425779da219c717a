#include "windowregistry.h"

#include "modify_password_frm.h"
#include "option_system_rz_frm.h"
#include "useradd_frm.h"

namespace mzt {

// Users and rights, the password window and the operation log query.
void registerUserWindows(WindowRegistry& registry)
{
    registry.add(QStringLiteral("TFrm_UserAdd"), [](Session& s, QWidget* p, int) { return new TFrm_UserAdd(s, p); });
    registry.add(QStringLiteral("Tfrm_modify_password"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_modify_password(s, p); });
    registry.add(QStringLiteral("Tfrm_option_system_rz"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_option_system_rz(s, p); });
}

} // namespace mzt
