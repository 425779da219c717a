/*
 * Fills the WindowRegistry with a factory for each window class that menus and other windows open
 * by name. It also installs two bridges that let windows elsewhere open registered windows without
 * including their headers. Each factory is a lambda constructing the form with the session and
 * parent, and most ignore the setup page. SetWindowLookup adapts registry factories to the
 * two-argument WindowFactory. GoodsWindowOpeners::defaults() receives callables that run a
 * registered window modally. The money, user, data and report windows come from the group
 * functions called at the end.
 */
#include "windowregistry.h"
#include "windowopener.h"

#include "hwxx_info_frm.h"
#include "jhrzlgl_frm.h"
#include "kcdb_frm.h"
#include "kcpd_frm.h"
#include "hyxx_frm.h"
#include "ywy_info_frm.h"

#include "dataimport_frm.h"
#include "jczlsz_frm.h"
#include "kcloc_chose_frm.h"
#include "khzl_frm.h"
#include "prvice_frm.h"
#include "reprot_frm.h"
#include "sell_node_frm.h"
#include "splebei_new_frm.h"
#include "spzl_frm.h"
#include "tree_check_frm.h"

#include "khth_loc_frm.h"
#include "other_input_frm.h"
#include "other_input_loca_frm.h"
#include "other_out_sell_frm.h"
#include "spjcgh_new_frm.h"

#include "default_frm.h"
#include "locate_sell_frm.h"
#include "lxdjyc_frm.h"
#include "sell_frm.h"
#include "sell_pos_frm.h"
#include "xsthgl_modi_frm.h"
#include "xsdjgl_modi_frm.h"
#include "xsthgl_modi_loc_frm.h"

#include "cggl_modi_frm.h"
#include "input_modi_frm.h"
#include "locate_modi_input_frm.h"
#include "locate_retrn_modi_frm.h"
#include "return_modi_frm.h"

#include <QDialog>

#include <memory>

namespace mzt {

// Must run before windows are opened, because Dispatcher finds only classes already in the
// registry when a request arrives. A second call replaces each factory, since add overwrites by
// class name.
void registerAllWindows()
{
    // Each feature adds its windows here as they are built:
    //   registry.add("Tfrm_spzl", [](Session& s, QWidget* parent, int) { return new Tfrm_spzl(s, parent); });
    WindowRegistry& registry = WindowRegistry::instance();
    // The setup page parameter is unnamed: these constructors take no page.
    registry.add(QStringLiteral("Tfrm_hwxx_info"), [](Session& s, QWidget* p, int) { return new Tfrm_hwxx_info(s, p); });
    registry.add(QStringLiteral("Tfrm_ywy_info"), [](Session& s, QWidget* p, int) { return new Tfrm_ywy_info(s, p); });
    registry.add(QStringLiteral("Tfrm_hyxx"), [](Session& s, QWidget* p, int) { return new Tfrm_hyxx(s, p); });
    // Windows open the windows of other folders (imports, company information) through the registry.
    SetWindowLookup([](const QString& windowClass) -> WindowFactory {
        // The registry is consulted each time a window asks, not when the lookup is installed, so
        // classes added further down are still found.
        const WindowRegistry::Factory make = WindowRegistry::instance().factory(windowClass);
        // An unknown class yields an empty WindowFactory, which callers can test before calling.
        if (!make)
            return {};
        // make is copied into the returned callable; -1 asks for no particular page, as the
        // Factory type defines.
        return [make](Session& s, QWidget* parent) { return make(s, parent, -1); };
    });
    // The one factory in this function that passes the setup page on to the constructor.
    registry.add(QStringLiteral("Tfrm_jczlsz"),
                 [](Session& s, QWidget* p, int page) { return new Tfrm_jczlsz(s, p, page); });
    registry.add(QStringLiteral("Tfrm_reprot"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_reprot(s, p); });
    registry.add(QStringLiteral("Tfrm_sell_node"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_sell_node(s, p); });
    // The stock query: the chooser opens the totals or one warehouse's list.
    registry.add(QStringLiteral("Tfrm_kcloc_chose"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_kcloc_chose(s, p); });
    // The goods windows open the unit page and the warehouse window through this registry.
    auto openRegistered = [](const QString& windowClass, int page) {
        // windowClass and page are captured by value, so each opener keeps its own pair after
        // openRegistered returns.
        return [windowClass, page](Session& s, QWidget* parent) {
            // The lookup happens at call time; if the class is not registered, the opener does
            // nothing.
            if (const WindowRegistry::Factory make = WindowRegistry::instance().factory(windowClass)) {
                // unique_ptr deletes the dialog when exec returns, and also if exec throws.
                const std::unique_ptr<QDialog> w(make(s, parent, page));
                if (w)
                    w->exec();
            }
        };
    };
    // The goods openers are fixed here as page 0 of Tfrm_jczlsz and Tfrm_hwxx_info with no page
    // (-1); both run modally.
    GoodsWindowOpeners::defaults() = GoodsWindowOpeners{openRegistered(QStringLiteral("Tfrm_jczlsz"), 0),
                                                        openRegistered(QStringLiteral("Tfrm_hwxx_info"), -1)};
    registry.add(QStringLiteral("Tfrm_spzl"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_spzl(s, p); });
    // Class names are matched exactly, case included, so spellings such as TFrm_product must match
    // what menus and callers pass.
    registry.add(QStringLiteral("TFrm_product"),
                 [](Session& s, QWidget* p, int) { return new TFrm_product(s, p); });
    registry.add(QStringLiteral("Tfrm_splebei_new"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_splebei_new(s, p); });
    registry.add(QStringLiteral("Tfrm_tree_check"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_tree_check(s, p); });
    registry.add(QStringLiteral("Tfrm_khzl"), [](Session& s, QWidget* p, int) { return new Tfrm_khzl(s, p); });
    registry.add(QStringLiteral("Tfrm_prvice"), [](Session& s, QWidget* p, int) { return new Tfrm_prvice(s, p); });
    // The import windows of the customer, supplier, salesperson and goods lists.
    registry.add(QStringLiteral("Tfrm_khpump"), [](Session& s, QWidget* p, int) { return new Tfrm_khpump(s, p); });
    // Like every factory here, each call constructs a new window, so repeated opens of a modal
    // entry never share an instance.
    registry.add(QStringLiteral("Tfrm_gyspum"), [](Session& s, QWidget* p, int) { return new Tfrm_gyspum(s, p); });
    registry.add(QStringLiteral("Tfrm_ywypup"), [](Session& s, QWidget* p, int) { return new Tfrm_ywypup(s, p); });
    registry.add(QStringLiteral("Tfrm_spzlpump"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_spzlpump(s, p); });
    // Other receipts and issues, and their query windows on their own.
    registry.add(QStringLiteral("Tfrm_other_input"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_other_input(s, p); });
    registry.add(QStringLiteral("Tfrm_other_out_sell"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_other_out_sell(s, p); });
    // These query-window constructors take an extra argument ahead of the parent; when opened
    // through the registry, that argument is nullptr.
    registry.add(QStringLiteral("Tfrm_other_input_loca"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_other_input_loca(s, nullptr, p); });
    registry.add(QStringLiteral("Tfrm_khth_loc"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_khth_loc(s, nullptr, p); });
    registry.add(QStringLiteral("Tfrm_kcdb"), [](Session& s, QWidget* p, int) { return new Tfrm_kcdb(s, p); });
    registry.add(QStringLiteral("Tfrm_kcdb_loc"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_kcdb_loc(s, nullptr, p); });
    registry.add(QStringLiteral("Tfrm_spjcgh_new"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_spjcgh_new(s, p); });
    registry.add(QStringLiteral("Tfrm_spjcgh_new_locate"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_spjcgh_new_locate(s, nullptr, p); });
    registry.add(QStringLiteral("Tfrm_jhrzlgl"), [](Session& s, QWidget* p, int) { return new Tfrm_jhrzlgl(s, p); });
    registry.add(QStringLiteral("Tfrm_kcpd_modi"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_kcpd_modi(s, p); });
    registry.add(QStringLiteral("Tfrm_kcpd_modi_loc"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_kcpd_modi_loc(s, nullptr, p); });
    // Sales bills and sales returns, and their query windows on their own.
    registry.add(QStringLiteral("Tfrm_sell"), [](Session& s, QWidget* p, int) { return new Tfrm_sell(s, p); });
    // Non-modal reuse of these windows comes only from Dispatcher's m_open, not from the
    // factories, which always create.
    registry.add(QStringLiteral("Tfrm_sell_pos"), [](Session& s, QWidget* p, int) { return new Tfrm_sell_pos(s, p); });
    registry.add(QStringLiteral("Tfrm_Default"), [](Session& s, QWidget* p, int) { return new Tfrm_Default(s, p); });
    registry.add(QStringLiteral("Tfrm_lxdjyc"), [](Session& s, QWidget* p, int) { return new Tfrm_lxdjyc(s, p); });
    registry.add(QStringLiteral("Tfrm_xsthgl_modi"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_xsthgl_modi(s, p); });
    registry.add(QStringLiteral("Tfrm_locate_sell"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_locate_sell(s, nullptr, p); });
    registry.add(QStringLiteral("Tfrm_xsthgl_modi_loc"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_xsthgl_modi_loc(s, nullptr, p); });
    // Goods receipts and purchase returns, and their query windows on their own.
    registry.add(QStringLiteral("Tfrm_input_modi"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_input_modi(s, p); });
    registry.add(QStringLiteral("Tfrm_return_modi"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_return_modi(s, p); });
    registry.add(QStringLiteral("Tfrm_locate_modi_input"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_locate_modi_input(s, nullptr, p); });
    registry.add(QStringLiteral("Tfrm_locate_retrn_modi"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_locate_retrn_modi(s, nullptr, p); });
    // Customer and purchase orders (non-modal from the menu), and their query windows on their own.
    registry.add(QStringLiteral("Tfrm_xsdjgl_modi"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_xsdjgl_modi(s, p); });
    // The order and purchase windows open non-modal or modal according to the menu entry's mode,
    // not by anything chosen here.
    registry.add(QStringLiteral("Tfrm_xsdjgl_sublocate_modi"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_xsdjgl_sublocate_modi(s, nullptr, p); });
    registry.add(QStringLiteral("Tfrm_cggl_modi"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_cggl_modi(s, p); });
    registry.add(QStringLiteral("Tfrm_cggl_locate_modi"),
                 [](Session& s, QWidget* p, int) { return new Tfrm_cggl_locate_modi(s, nullptr, p); });
    // The group functions run after the windows above; if two groups registered the same class,
    // the later call would win.
    registerSettlementWindows(registry);
    registerBankWindows(registry);
    registerOtherMoneyWindows(registry);
    registerUserWindows(registry);
    registerDataWindows(registry);
    registerReportWindows(registry);
}

} // namespace mzt
