/*
 * Registers the query windows, each one a QueryScreen built from a QueryScreenSetup and opened
 * maximized.
 */
#include "windowregistry.h"

#include "jxchz_frm.h"
#include "queryscreen.h"
#include "kcbj_frm.h"
#include "kctz_frm.h"
#include "periodreports_frm.h"
#include "statistics_frm.h"

namespace mzt {

// The query screens: each is one QueryScreen configured by its setup.
void registerReportWindows(WindowRegistry& registry)
{
    registry.add(QStringLiteral("Tfrm_jxchz"), [](Session& s, QWidget* p, int) {
        auto* w = new QueryScreen(s, MovementSummaryScreen(), p);
        // OR keeps the existing window state bits and adds maximized.
        w->setWindowState(w->windowState() | Qt::WindowMaximized);
        return w;
    });
    // Each setup registers under its own windowClass. The setup is captured by value, so the
    // temporary list may end after the loop.
    for (const QueryScreenSetup& setup : StatisticsScreens() + PeriodReportScreens() + QList<QueryScreenSetup>{StockAlarmScreen(), StockAdjustmentScreen()}) {
        registry.add(setup.windowClass, [setup](Session& s, QWidget* p, int) {
            auto* w = new QueryScreen(s, setup, p);
            w->setWindowState(w->windowState() | Qt::WindowMaximized);
            return w;
        });
    }
    // The adjustment's warehouse is chosen on its own screen.
    registry.add(QStringLiteral("Tfrm_kctz_chick_chose"), [](Session& s, QWidget* p, int) {
        // The adjustment setup is also reachable through this fixed class name, alongside its own
        // windowClass from the loop.
        auto* w = new QueryScreen(s, StockAdjustmentScreen(), p);
        w->setWindowState(w->windowState() | Qt::WindowMaximized);
        return w;
    });
}

} // namespace mzt
