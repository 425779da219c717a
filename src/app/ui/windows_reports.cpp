#include "windowregistry.h"

#include "jxchz_frm.h"
#include "queryscreen.h"

namespace mzt {

// The query screens: each is one QueryScreen configured by its setup.
void registerReportWindows(WindowRegistry& registry)
{
    registry.add(QStringLiteral("Tfrm_jxchz"), [](Session& s, QWidget* p, int) {
        auto* w = new QueryScreen(s, MovementSummaryScreen(), p);
        w->setWindowState(w->windowState() | Qt::WindowMaximized);
        return w;
    });
}

} // namespace mzt
