#pragma once

#include "databackup.h"

#include <QDate>
#include <QMap>
#include <QStringList>

namespace mzt {

struct Session;

// The options of "系统初始化", each "keep this" when ticked.
enum class InitOption
{
    KeepGoods,          // 保留商品信息
    ContinueNumbers,    // 单据号不从0000001开始
    KeepBorrowers,      // 保留借货人信息
    KeepCustomers,      // 保留客户信息
    KeepCustomerPrices, // 保留客户历史售价
    KeepCategories,     // 保留产品类别
    KeepSalespeople,    // 保留业务员信息
    KeepUsers,          // 保留用户(操作员)信息
    KeepSuppliers,      // 保留供应商信息
    KeepWarehouses,     // 保留货位信息
    KeepStock,          // 库存数量不归零
    KeepMembers,        // 保留会员信息
};

// The ticks of the window and which boxes may be changed: all ticked and enabled at first.
// Setting one applies the rules between them (goods without categories cannot be kept, nor
// stock or last prices without goods, nor last prices without their customers).
class InitOptions final
{
public:
    InitOptions();
    bool checked(InitOption o) const { return m_checked.value(o); }
    bool enabled(InitOption o) const { return m_enabled.value(o, true); }
    void set(InitOption o, bool on);
    static QList<InitOption> all();
    static QString caption(InitOption o);

private:
    void put(InitOption o, bool on) { m_checked[o] = on; }
    void enable(InitOption o, bool on) { m_enabled[o] = on; }
    QMap<InitOption, bool> m_checked;
    QMap<InitOption, bool> m_enabled;
};

// "确定初始化": refused while other workstations are connected; a backup is taken first (and
// nothing happens when it fails); then every business table is emptied and the options applied
// in one transaction, so that it happens whole or not at all. Balances stay consistent: an
// account's 期未额 returns to its 期初额 with its ledger emptied; the stock journal starts again
// from the stock that is kept. The done text names the automatic backup.
class DataInit final
{
public:
    explicit DataInit(Session& session);
    DataResult Initialise(const InitOptions& options, const QDate& today = QDate::currentDate());
    // The business tables every initialisation empties, in their order.
    static const QStringList& BusinessTables();

private:
    Session& m_s;
};

} // namespace mzt
