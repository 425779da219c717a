/*
 * Registers the receivables, receipts, payables and payments windows. The four list windows take a
 * list mode derived from the setup page. The four add and desk windows ignore the page and always
 * start from an empty key or party.
 */
#include "windowregistry.h"

#include "cgyfk_frm.h"
#include "fkgl_add_frm.h"
#include "skgl_frm.h"
#include "xsskgl_addsk_frm.h"
#include "xsskgl_frm.h"
#include "xsyskgl_frm.h"
#include "yfkgl_add_frm.h"
#include "yskgl_add_frm.h"

namespace mzt {

namespace {

SettlementListMode listMode(int setupPage)
{
    // Only the exact ManagerQueryPage value selects ManagerQuery. -1 and any other page give
    // Manage, so a plain menu open gets the managing list.
    return setupPage == ManagerQueryPage ? SettlementListMode::ManagerQuery : SettlementListMode::Manage;
}

} // namespace

// Receivables and receipts, payables and payments. The editors open to add and the desks
// with no party chosen; the lists open them otherwise.
void registerSettlementWindows(WindowRegistry& registry)
{
    // The setup page reaches the list through listMode; the same mapping is used by all four
    // lists.
    registry.add(QStringLiteral("Tfrm_xsyskgl"),
                 [](Session& s, QWidget* p, int page) { return new Tfrm_xsyskgl(s, p, listMode(page)); });
    registry.add(QStringLiteral("Tfrm_xsskgl"),
                 [](Session& s, QWidget* p, int page) { return new Tfrm_xsskgl(s, p, listMode(page)); });
    registry.add(QStringLiteral("Tfrm_cgyfk"),
                 [](Session& s, QWidget* p, int page) { return new Tfrm_cgyfk(s, p, listMode(page)); });
    registry.add(QStringLiteral("Tfrm_skgl"),
                 [](Session& s, QWidget* p, int page) { return new Tfrm_skgl(s, p, listMode(page)); });
    // A default DebtKey is passed, so from the registry this editor always opens in add form.
    registry.add(QStringLiteral("Tfrm_yskgl_add"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_yskgl_add(s, DebtKey(), p); });
    registry.add(QStringLiteral("Tfrm_yfkgl_add"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_yfkgl_add(s, DebtKey(), p); });
    // An empty party string gives the desk with no party chosen; lists that pass a party construct
    // it themselves.
    registry.add(QStringLiteral("Tfrm_xsskgl_addsk"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_xsskgl_addsk(s, QString(), p); });
    registry.add(QStringLiteral("Tfrm_fkgl_add"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_fkgl_add(s, QString(), p); });
}

} // namespace mzt
