/*
 * Holds the options of system initialisation and carries it out. InitOptions starts with every
 * option ticked, and setting one ticks, unticks or locks the options that depend on it, so the
 * window cannot ask to keep data whose basis is deleted. DataInit::Initialise refuses while other
 * connections exist. It then takes an automatic backup through DataBackup, and only after that
 * empties BusinessTables and applies each unticked option inside one TransactionGuard. A DbError
 * raised there returns Failed before the commit is reached, and the Done result carries the
 * backup's path.
 */
#include "datainit.h"

#include "database.h"
#include "rights.h"
#include "schema.h"
#include "session.h"
#include "stocktables.h"

#include <QDir>
#include <QFileInfo>

namespace mzt {

InitOptions::InitOptions()
{
    // m_enabled stays empty here, so enabled() answers true for every option until set() locks
    // one.
    for (InitOption o : all())
        put(o, true);
}

QList<InitOption> InitOptions::all()
{
    using O = InitOption;
    // Each enumerator appears once, and the constructor ticks exactly these; an option left out of
    // this list would start unticked, because checked() defaults to false.
    return {O::KeepGoods,       O::ContinueNumbers, O::KeepBorrowers,  O::KeepCustomers,
            O::KeepCustomerPrices, O::KeepCategories, O::KeepSalespeople, O::KeepUsers,
            O::KeepSuppliers,   O::KeepWarehouses,  O::KeepStock,      O::KeepMembers};
}

QString InitOptions::caption(InitOption o)
{
    switch (o) {
    case InitOption::KeepGoods:
        return QStringLiteral("保留商品信息");
    case InitOption::ContinueNumbers:
        return QStringLiteral("单据号不从0000001开始");
    case InitOption::KeepBorrowers:
        return QStringLiteral("保留借货人信息");
    case InitOption::KeepCustomers:
        return QStringLiteral("保留客户信息");
    case InitOption::KeepCustomerPrices:
        return QStringLiteral("保留客户历史售价");
    case InitOption::KeepCategories:
        return QStringLiteral("保留产品类别");
    case InitOption::KeepSalespeople:
        return QStringLiteral("保留业务员信息");
    case InitOption::KeepUsers:
        return QStringLiteral("保留用户(操作员)信息");
    case InitOption::KeepSuppliers:
        return QStringLiteral("保留供应商信息");
    case InitOption::KeepWarehouses:
        return QStringLiteral("保留货位信息");
    case InitOption::KeepStock:
        return QStringLiteral("库存数量不归零");
    case InitOption::KeepMembers:
        return QStringLiteral("保留会员信息");
    }
    // Reached only for a value outside the enumerators, which gets an empty caption.
    return {};
}

void InitOptions::set(InitOption o, bool on)
{
    using O = InitOption;
    // The option itself is stored first, and its dependants are adjusted after it. For example,
    // unticking KeepCategories unticks and locks KeepGoods, KeepStock and KeepCustomerPrices;
    // ticking it again re-ticks and unlocks all three and ticks KeepCustomers.
    put(o, on);
    switch (o) {
    case O::KeepGoods:
        put(O::KeepStock, on);
        put(O::KeepCustomerPrices, on);
        enable(O::KeepStock, on);
        enable(O::KeepCustomerPrices, on);
        // Last prices need their customers, so keeping goods (and with them prices) forces
        // customers on. Unticking goods leaves customers as they were.
        if (on)
            put(O::KeepCustomers, true);
        break;
    case O::KeepCategories:
        for (O d : {O::KeepGoods, O::KeepStock, O::KeepCustomerPrices}) {
            put(d, on);
            enable(d, on);
        }
        if (on)
            put(O::KeepCustomers, true);
        break;
    case O::KeepCustomers:
        // Prices follow customers only while categories and goods are both kept; otherwise the
        // rules above already hold prices unticked and locked. For example, with both kept,
        // unticking customers unticks and locks KeepCustomerPrices.
        if (checked(O::KeepCategories) && checked(O::KeepGoods)) {
            put(O::KeepCustomerPrices, on);
            enable(O::KeepCustomerPrices, on);
        }
        break;
    default:
        break;
    }
}

const QStringList& DataInit::BusinessTables()
{
    // Built once on the first call. Splitting on commas gives one entry per name, so a name must
    // never contain a comma.
    static const QStringList tables = QStringLiteral(
        "报价新品通知,采购订单主,采购订单子,采购收货主,采购收货子,采购主,采购子,产品名,产品销售报表,出库主,出库子,"
        "促销主,促销子,费用类型,付货款记录,付款单主,付款单子,付款记录,供应商付款表,固定资产,归还主,归还子,会员活动,"
        "进货表,进货主,进货子,客户备注,客户订单主,客户订单子,客户库存,客户销售汇总表,客户销售主,客户销售子,客户应收款表,"
        "客户走访记录,库存变动表,库存处理表,库存汇总表,库存帐目表,临时表二,临时一,盘点主,盘点子,其它费用主,其它费用子,"
        "其它付款单主,其它付款单子,其它收款单主,其它收款单子,日志,商品出库主,商品出库子,收款记录,收款主,收款子,收入类型,"
        "退货表,退货主,退货子,销售表,销售情况表,销售日报,销售退货主,销售退货子,销售主,销售子,销售子1,新产品表,优惠主,"
        "优惠子,资产变卖主,资产变卖子,资产购置主,资产购置子,资产折旧主,资产折旧子,总体合计表,采购应付款表,采购付款表,"
        "销售应收款表,销售收款表,其它入库主,其它入库子,其它出库主,其它出库子,库存转结表,上月结存表,存取款表,现金明细表,"
        "其它费用收入表,其它费用支出表,库存调拨主,库存调拨子,"
        // What the bills above leave behind: the record of what payments settled.
        "往来核销")
                                          .split(QLatin1Char(','));
    return tables;
}

DataInit::DataInit(Session& session) : m_s(session) {}

DataResult DataInit::Initialise(const InitOptions& o, const QDate& today)
{
    Database& db = m_s.db;
    DataBackup backup(m_s);
    try {
        // OtherConnections may throw DbError, which becomes Failed. The refusal lists one
        // connection per line.
        if (const QStringList others = backup.OtherConnections(); !others.isEmpty())
            return DataResult::refused(QStringLiteral("以下工作站正连接着数据库,请先让它们退出程序后再初始化:\n") +
                                       others.join(QLatin1Char('\n')));
    } catch (const DbError& e) {
        return DataResult::failed(e.message());
    }

    // Nothing is emptied before the data is safe.
    const QString saved = backup.AutomaticBackupPath(QStringLiteral("初始化前"));
    // The backup folder may not exist yet. mkpath's result is not checked, so a folder that cannot
    // be made surfaces as the backup failing.
    QDir().mkpath(QFileInfo(saved).absolutePath());
    // The backup runs before the transaction opens; if it is not Done, the function returns before
    // any delete.
    const DataResult copy = backup.Backup(saved);
    if (!copy.done())
        return DataResult::failed(QStringLiteral("系统初始化没有执行:初始化前的自动备份失败。\n") + copy.text);

    using O = InitOption;
    const QString day = today.toString(QStringLiteral("yyyy-MM-dd"));
    // Tables absent from this database are skipped, so a schema lacking one of the names does not
    // make the whole initialisation fail.
    const auto del = [&db](const QString& table) {
        if (db.tableExists(table))
            db.exec(QStringLiteral("delete from ") + quoteIdentifier(table));
    };
    try {
        TransactionGuard tx(db);
        for (const QString& table : BusinessTables())
            del(table);
        // 库存2 is zeroed on every run, whatever KeepStock says, and is dated today.
        db.exec(QStringLiteral("update 库存2 set 数量=0,金额=0,组合库存='0',日期=?"), {day});
        // Read before 货位 or any warehouse table can be removed. The same list serves the drop
        // below and, when warehouses are kept, the clearing and zeroing of each warehouse table.
        const QStringList warehouses = StockTables::warehouseNames(db);
        if (!o.checked(O::KeepCustomers)) {
            del(QStringLiteral("客户"));
            // Prices are not kept without their customers. Deleting 客户售价 again under
            // KeepCustomerPrices is then harmless, because it only empties an already empty table.
            del(QStringLiteral("客户售价"));
        }
        if (!o.checked(O::KeepMembers))
            del(QStringLiteral("会员"));
        if (!o.checked(O::KeepCustomerPrices))
            del(QStringLiteral("客户售价"));
        if (!o.checked(O::KeepSalespeople))
            del(QStringLiteral("业务员"));
        if (!o.checked(O::KeepSuppliers))
            del(QStringLiteral("供应商"));
        if (!o.checked(O::ContinueNumbers)) {
            db.exec(QStringLiteral(
                "update 参数 set 进货单号=1,退货单号=1,采购单号=1,移库单号=1,盘点单号=1,出库单号=1,销售单号=1,"
                "付款单号=1,客户销售单号=1,采购订单号=1,报价新品单号=1,销售退货单号=1,其它入库主=1,其它出库主单号=1,"
                "借出归还单号=1,商品出库单号=1,客户订单单号=1,采购收货单号=1,库存调拨单号=1"));
            // The numbers handed out name documents that are gone: they may be handed out again.
            del(QStringLiteral("已发单号"));
        }
        if (!o.checked(O::KeepBorrowers))
            del(QStringLiteral("借货人表"));
        if (!o.checked(O::KeepUsers))
            db.exec(QStringLiteral("delete from 权限密码 where 工号<>'888'"));
        if (!o.checked(O::KeepWarehouses)) {
            for (const QString& w : warehouses)
                StockTables::DropWarehouseTable(db, w);
            del(QStringLiteral("货位"));
        }
        // Empty when the warehouse tables were dropped, so the loops below never touch a table
        // that no longer exists.
        const QStringList remaining = o.checked(O::KeepWarehouses) ? warehouses : QStringList();
        // Goods go when either box is unticked; this check does not rely on InitOptions having
        // kept the two consistent. For example, categories kept and goods unticked empties 商品 but
        // keeps 类别.
        if (!o.checked(O::KeepCategories) || !o.checked(O::KeepGoods)) {
            del(QStringLiteral("商品"));
            for (const QString& w : remaining)
                db.exec(QStringLiteral("delete from ") + quoteIdentifier(w));
            if (!o.checked(O::KeepCategories))
                del(QStringLiteral("类别"));
            // With the goods gone, their stock rows and customer prices are emptied whatever
            // KeepStock or KeepCustomerPrices say.
            for (const QString& t : {QStringLiteral("库存"), QStringLiteral("库存2"), QStringLiteral("期初库存表"),
                                     QStringLiteral("客户售价")})
                del(t);
        }
        if (!o.checked(O::KeepStock)) {
            for (const QString& w : remaining)
                db.exec(QStringLiteral("update ") + quoteIdentifier(w) +
                            QStringLiteral(" set 数量=0,金额=0,组合库存='0',日期=?"),
                        {day});
            db.exec(QStringLiteral("update 库存 set 数量=0,金额=0,组合库存='0',日期=?"), {day});
            db.exec(QStringLiteral("update 期初库存表 set 期初金额=0,期初库存=0"));
        }
        // The journal starts again from the stock that is kept; the accounts from their opening
        // balance, their ledger being empty.
        del(QStringLiteral("库存流水"));
        // Runs after the journal is emptied and every stock table is settled, so the new journal
        // reflects the stock as the steps above left it.
        OpenStockJournal(db);
        db.exec(QStringLiteral("update 银行帐户表 set 期未额=期初额"));
        // 日志 is one of the business tables, so this entry lands in the just-emptied log. It is
        // committed only together with the deletions.
        WriteOperationLog(db, m_s.login.ComputerName, m_s.login.OperatorName, m_s.login.JobNo,
                          QStringLiteral("重要"), QStringLiteral("成功操作初始化系统工作!"));
        tx.commit();
    } catch (const DbError& e) {
        // The automatic backup stays on disk, but this result carries no path.
        return DataResult::failed(QStringLiteral("系统初始化失败,数据没有任何改变。\n") + e.message());
    }
    // The backup's path appears both at the end of the text and as the result's path.
    return DataResult::ok(QStringLiteral("已经成功初始化数据!如果你还想要得到以前的数据,请你将原先备份的数据恢复就可以了!\n"
                                         "初始化前的数据已自动备份到: ") +
                              saved,
                          saved);
}

} // namespace mzt
