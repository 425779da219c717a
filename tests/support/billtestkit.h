#pragma once

// What the bill tests share: warehouses and goods to start from, a workstation on one
// database, lines typed into the engine and probes of the stored stock and bill state.
// Header-only: only tests that link the bill engine include it.

#include "billengine.h"
#include "billservice.h"
#include "billkind.h"
#include "database.h"
#include "decimal.h"
#include "scriptedprompter.h"
#include "session.h"
#include "settings.h"
#include "stocktables.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <memory>

namespace mzt::test {

// "888" logged in on a connection of its own choosing, with its own prompter and settings.
struct Workstation
{
    ScriptedPrompter prompter;
    LoginContext login;
    std::unique_ptr<BdChangeSettings> settings;
    std::unique_ptr<Session> session;

    Workstation(Database& db, const QString& folder)
    {
        settings = std::make_unique<BdChangeSettings>(folder);
        login.JobNo = QStringLiteral("888");
        login.OperatorName = QStringLiteral("系统管理员");
        login.loggedIn = true;
        session = std::make_unique<Session>(Session{db, prompter, login, *settings, folder});
    }
};

// A fresh test database with "888" working on it.
struct BillFixture
{
    TestDatabase tdb;
    Workstation ws{tdb.db(), tdb.folder()};

    Database& db() { return tdb.db(); }
    Session& session() { return *ws.session; }
    ScriptedPrompter& prompter() { return ws.prompter; }
};

// A warehouse: its stock table and its 货位 row.
inline void addWarehouse(Database& db, const QString& name)
{
    StockTables::CreateWarehouseTable(db, name);
    db.exec(QStringLiteral("insert into 货位(货位编码,货位名称) values(?,?)"), {name, name});
}

// One goods item and its rows in every stock table. 条码 is the code unless given; what is
// not given stays NULL.
struct GoodsItem
{
    QString code{};
    QString name{};
    QString unit{};      // 单位, the smallest unit and its count in the next one ("个*12")
    QString bigUnit{};   // 大包装
    int smallPack = 1;   // 小包装: smallest units in a 大包装
    QString packing{};   // 柜组 ("1件*12个")
    QString unitNames{}; // 换算数 ("件个")
    QVariant cost{};     // 进价, per smallest unit
    QVariant wholesale = 2;
    QVariant retail = 3;
    QString retired = QStringLiteral("否");
    QVariant barcode{};
    QVariant made{};   // 生产日期
    QVariant remark{}; // 备注 (the counter scans it as a barcode)
};

inline void addGoods(Database& db, const GoodsItem& g)
{
    db.exec(QStringLiteral("insert into 商品(编码,条码,品名,单位,大包装,小包装,柜组,换算数,进价,批价,售价,"
                           "淘汰否,生产日期,备注) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {g.code, g.barcode.isValid() ? g.barcode : QVariant(g.code), g.name, g.unit, g.bigUnit,
             g.smallPack, g.packing, g.unitNames, g.cost, g.wholesale, g.retail, g.retired, g.made,
             g.remark});
    StockTables::AddGoodsRows(db, g.code);
}

// The goods of the engine tests. G1 "可乐": 个, 12 to a 件 (1件*12个), 进价 1.5 per 个.
inline GoodsItem colaGoods()
{
    return {.code = QStringLiteral("G1"),
            .name = QStringLiteral("可乐"),
            .unit = QStringLiteral("个*12"),
            .bigUnit = QStringLiteral("件"),
            .smallPack = 12,
            .packing = QStringLiteral("1件*12个"),
            .unitNames = QStringLiteral("件个"),
            .cost = QStringLiteral("1.5")};
}

// G2 "饼干": 包, 10 to a 盒, 4 盒 to a 箱 (小包装 40), 进价 0.8 per 包.
inline GoodsItem biscuitGoods()
{
    return {.code = QStringLiteral("G2"),
            .name = QStringLiteral("饼干"),
            .unit = QStringLiteral("包*10"),
            .bigUnit = QStringLiteral("箱"),
            .smallPack = 40,
            .packing = QStringLiteral("1箱*4盒*10包"),
            .unitNames = QStringLiteral("箱盒包"),
            .cost = QStringLiteral("0.8")};
}

// G1 "方便面" of the sales tests: 1件*12袋*24包, the smallest unit 包 (288 to a 件, 24 to a
// 袋), 进价 0.5, 批价 0.8, 售价 0.9 a 包.
inline GoodsItem noodleGoods()
{
    return {.code = QStringLiteral("G1"),
            .name = QStringLiteral("方便面"),
            .unit = QStringLiteral("包*24"),
            .bigUnit = QStringLiteral("件"),
            .smallPack = 288,
            .packing = QStringLiteral("1件*12袋*24包"),
            .unitNames = QStringLiteral("件袋包"),
            .cost = QStringLiteral("0.5"),
            .wholesale = QStringLiteral("0.8"),
            .retail = QStringLiteral("0.9")};
}

// Goods as the bill windows' tests type them: 件 of 12 盒, 盒 of 10 个, prices per 个.
inline void addBoxedGoods(Database& db, const QString& code, const QString& name, const QString& cost,
                          const QString& wholesale = QStringLiteral("2"),
                          const QString& retail = QStringLiteral("3"))
{
    addGoods(db, {.code = code,
                  .name = name,
                  .unit = QStringLiteral("个*10"),
                  .bigUnit = QStringLiteral("件"),
                  .smallPack = 120,
                  .packing = QStringLiteral("1件*12盒*10个"),
                  .unitNames = QStringLiteral("件盒个"),
                  .cost = cost,
                  .wholesale = wholesale,
                  .retail = retail,
                  .barcode = QStringLiteral("")}); // an empty 条码, not NULL
}

// A01, A02 and A03 boxed, named with their packing as the goods list shows them.
inline void addPackedNamedGoods(Database& db)
{
    addBoxedGoods(db, QStringLiteral("A01"), QStringLiteral("旺旺雪饼[1件*12盒*10个]"), QStringLiteral("0.5"),
                  QStringLiteral("0.8"), QStringLiteral("1"));
    addBoxedGoods(db, QStringLiteral("A02"), QStringLiteral("康师傅红烧牛肉面[1件*12盒*10个]"),
                  QStringLiteral("1.5"), QStringLiteral("2"), QStringLiteral("2.5"));
    addBoxedGoods(db, QStringLiteral("A03"), QStringLiteral("农夫山泉550ml[1件*12盒*10个]"),
                  QStringLiteral("0.9"), QStringLiteral("1.2"), QStringLiteral("1.5"));
}

// Every goods row of each stock table holds the quantity and amount.
inline void setStock(Database& db, const QStringList& tables, int quantity, int amount)
{
    for (const QString& t : tables)
        db.exec(QStringLiteral("update ") + quoteIdentifier(t) + QStringLiteral(" set 数量=?, 金额=?"),
                {quantity, amount});
}

// One line as the user fills it: the goods picked as the search list does (the code typed
// when there is no such goods), then the cells typed over. The production date only when given.
struct LineInput
{
    QString code{}, unit{}, quantity{}, warehouse{}, price{};
    QString discount = QStringLiteral("1");
    QString remark{};
    QString made{};
};

inline void setLine(BillEngine& e, int row, const LineInput& in)
{
    BillLineModel& m = e.lines();
    while (m.lineCount() <= row)
        m.NextLine(m.lineCount() - 1);
    const LineLayout& l = e.kind().lines.editor.layout;
    if (!m.FillLine(row, in.code, true))
        m.setCell(row, l.columnOf(LineRole::Code), in.code);
    m.setCell(row, l.columnOf(LineRole::Unit), in.unit);
    m.setCell(row, l.columnOf(LineRole::Quantity), in.quantity);
    m.setCell(row, l.columnOf(LineRole::Warehouse), in.warehouse);
    m.setCell(row, l.columnOf(LineRole::Discount), in.discount);
    m.setCell(row, l.columnOf(LineRole::Price), in.price);
    if (l.has(LineRole::Remark))
        m.setCell(row, l.columnOf(LineRole::Remark), in.remark);
    if (!in.made.isEmpty() && l.has(LineRole::ProductionDate))
        m.setCell(row, l.columnOf(LineRole::ProductionDate), in.made);
}

// A new bill with the header values and lines, saved; its number, or empty when it was not kept.
inline QString saveNewBill(BillEngine& e, const QList<LineInput>& lines, const QDateTime& now,
                           const HeaderValues& header = {})
{
    e.NewBill(now);
    for (auto it = header.begin(); it != header.end(); ++it)
        e.setHeaderValue(it.key(), it.value());
    for (int i = 0; i < lines.size(); ++i)
        setLine(e, i, lines.at(i));
    return e.SaveBill() ? e.number() : QString();
}

// The shipped print template of a name ("zcfrf/…" or the bare file name) copied into the
// program folder's zcfrf; false when it is not found.
inline bool installTemplate(const QString& folder, const QString& relative)
{
    const QString file = relative.section(QLatin1Char('/'), -1);
    const QString source = QFINDTESTDATA(QStringLiteral("../../templates/zcfrf/") + file);
    if (source.isEmpty())
        return false;
    QDir(folder).mkpath(QStringLiteral("zcfrf"));
    return QFile::copy(source, folder + QStringLiteral("/zcfrf/") + file);
}

// 数量 and 金额 of every code in each of the tables, as one text to compare.
inline QString stockPrint(Database& db, const QStringList& tables)
{
    QStringList out;
    for (const QString& t : tables) {
        for (const Row& r : db.query(QStringLiteral("select 编码,数量,金额 from ") + quoteIdentifier(t) +
                                     QStringLiteral(" order by 编码")))
            out << t + QLatin1Char(':') + r.value(0).toString() + QLatin1Char('=') +
                       Decimal::fromVariant(r.value(1)).toString() + QLatin1Char('/') +
                       Decimal::fromVariant(r.value(2)).toString();
    }
    return out.join(QLatin1Char(' '));
}

inline Decimal stockValue(Database& db, const QString& table, const QString& code, const QString& column)
{
    return Decimal::fromVariant(db.scalar(QStringLiteral("select ") + column + QStringLiteral(" from ") +
                                              quoteIdentifier(table) + QStringLiteral(" where 编码=?"),
                                          {code})
                                    .value_or(QVariant()));
}

// The stored 审核标志 of a bill; -1 when the bill is not stored.
inline int auditFlag(Database& db, const BillKind& k, const QString& number)
{
    return db
        .scalar(QStringLiteral("select 审核标志 from ") + quoteIdentifier(k.id.headerTable) +
                    QStringLiteral(" where 单号=?"),
                {number})
        .value_or(QVariant(-1))
        .toInt();
}

inline qint64 count(Database& db, const QString& sql, const QVariantList& values = {})
{
    return db.scalar(sql, values).value_or(QVariant(0)).toLongLong();
}

// A line as the bill service takes it: goods, unit, quantity, price per unit, warehouse.
inline BillLineInput serviceLine(const QString& code, const QString& unit, int quantity, const QString& price,
                                 const QString& warehouse)
{
    BillLineInput l;
    l.code = code;
    l.unit = unit;
    l.quantity = Decimal(quantity);
    l.price = Decimal::fromText(price);
    l.warehouse = warehouse;
    return l;
}

// A bill of the kind saved through the bill service and, unless told otherwise, audited; its
// number. A refusal ends the test program: the fixture is wrong.
inline QString postBill(Session& s, const BillKind& k, const HeaderValues& header, const QList<BillLineInput>& lines,
                        bool audit = true)
{
    BillService service(s, k);
    BillDraft d;
    d.header = header;
    d.lines = lines;
    d.moment = QDateTime::currentDateTime();
    const BillResult saved = service.Save(d);
    if (!saved.done())
        qFatal("save: %s", qPrintable(saved.text));
    if (audit) {
        const BillResult audited = service.Audit(saved.number);
        if (!audited.done())
            qFatal("audit: %s", qPrintable(audited.text));
    }
    return saved.number;
}

} // namespace mzt::test
