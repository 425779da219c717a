/*
 * Checks purchase receipts and purchase returns through BillEngine with goodsReceiptKind() and
 * purchaseReturnKind(): saving a bill stores its lines and, for a receipt only, updates the goods'
 * purchase price and production date; auditing moves stock and creates a payable; unauditing
 * reverses both unless the payable has been paid or touched. Every test builds a Fixture (two
 * warehouses, two goods, one supplier and preset stock), opens an engine, saves with saveBill at a
 * fixed time, and then audits with AuditBill or unaudits through a fresh engine opened as the
 * query window opens it. The helpers read 采购应付款表 and 商品 rows back so results are checked against
 * the stored data, not the engine's memory. Other tests cover linked purchase orders, refusals
 * raised while a confirmation question is open on a second connection, and printing from the
 * stored bill.
 */
#include "testdb.h"

#include "billtestkit.h"

#include "billengine.h"
#include "decimal.h"
#include "purchasebills.h"
#include "report.h"

#include <functional>
#include <utility>

using namespace mzt;
using namespace mzt::test;
using test::ScriptedPrompter;

namespace {

// stockPrint over these four tables captures all stock, so a test can compare the whole state
// before and after a save or an unaudit.
const QStringList stockTables{QStringLiteral("一号仓"), QStringLiteral("二号仓"), QStringLiteral("库存"),
                              QStringLiteral("库存2")};

// A fixed save time makes bill numbers predictable; the receipt number below is J followed by this
// time's digits.
const QDateTime noon(QDate(2026, 3, 2), QTime(12, 0, 0));
// Audit date; the payable's dates and a completed order's date are expected to equal it.
const QDate auditDay(2026, 3, 5);
const QString supplierCode = QStringLiteral("S01");
const QString supplierName = QStringLiteral("宏达商行");

// Two warehouses with some stock and two goods items:
//   G1 "可乐": 个, 12 to a 件, 进价 1.5 per 个, made 2025-12-01
//   G2 "饼干": 包, 40 to a 箱 (1箱*4盒*10包), 进价 0.8 per 包, made 2025-11-20
struct Fixture : BillFixture
{
    Fixture()
    {
        Database& db = tdb.db();
        for (const QString& w : {QStringLiteral("一号仓"), QStringLiteral("二号仓")})
            addWarehouse(db, w);
        GoodsItem cola = colaGoods();
        cola.made = QStringLiteral("2025-12-01");
        addGoods(db, cola);
        GoodsItem biscuits = biscuitGoods();
        biscuits.made = QStringLiteral("2025-11-20");
        addGoods(db, biscuits);
        // The supplier's telephone in 电话; 电话一 is the address the supplier editor shows as 地址.
        db.exec(QStringLiteral("insert into 供应商(编码,公司名,电话,电话一) values(?,?,?,?)"),
                {supplierCode, supplierName, QStringLiteral("0571-1234"), QStringLiteral("文三路8号")});
        // Each goods item starts with quantity 100 and value 150 in every stock table, the
        // baseline the audit tests add to or subtract from.
        setStock(db, stockTables, 100, 150);
    }
};

// Supplier code and company name, with any extra header fields from more inserted on top.
HeaderValues supplierHeader(const HeaderValues& more = {})
{
    HeaderValues h{{QStringLiteral("供应商"), supplierCode}, {QStringLiteral("公司名"), supplierName}};
    for (auto it = more.begin(); it != more.end(); ++it)
        h.insert(it.key(), it.value());
    return h;
}

// Saves a new bill at the fixed time; an empty result means the save was refused.
QString saveBill(BillEngine& e, const QList<LineInput>& lines, const HeaderValues& header = supplierHeader())
{
    return saveNewBill(e, lines, noon, header);
}

qint64 payables(Database& db, const QString& number)
{
    // Counts the payables tied to a bill through 处理单据; 0 before audit and after unaudit, 1 after
    // audit.
    return count(db, QStringLiteral("select count(*) from 采购应付款表 where 处理单据=?"), {number});
}

Row payableOf(Database& db, const QString& number)
{
    // The payable's fields for one bill, or an empty Row when none exists.
    const Rows rows =
        db.query(QStringLiteral("select 订单号,供应商,应付款编码,发生日期,付款日期,应付金额,去零头,"
                                "已付金额,还欠进货款,录入日期,付清状态,发票号 from 采购应付款表 "
                                "where 处理单据=?"),
                 {number});
    return rows.isEmpty() ? Row() : rows.first();
}

Decimal goodsValue(Database& db, const QString& code, const QString& column)
{
    // The column name is spliced into the SQL text and the goods code is bound as a parameter.
    return Decimal::fromVariant(
        db.scalar(QStringLiteral("select ") + column + QStringLiteral(" from 商品 where 编码=?"), {code})
            .value_or(QVariant()));
}

QString goodsText(Database& db, const QString& code, const QString& column)
{
    return db.scalar(QStringLiteral("select ") + column + QStringLiteral(" from 商品 where 编码=?"), {code})
        .value_or(QVariant())
        .toString();
}

// Opens an audited bill as the query window does and un-audits it.
bool unaudit(Fixture& f, const BillKind& kind, const QString& n)
{
    BillEngine e(f.session(), kind);
    e.open();
    // False both when the bill cannot be opened and when it opens in any state other than
    // UnauditMode, so callers look at the prompter to tell a refusal apart.
    if (!e.openFromQuery(n, false) || e.state() != BillState::UnauditMode)
        return false;
    return e.UnauditBill();
}

// A prompter that lets another workstation act while the question is on screen.
class MeanwhilePrompter final : public Prompter
{
public:
    // Run at most once, by the first ask; it stands in for another workstation acting while the
    // question is on screen.
    std::function<void()> meanwhile;
    // Every text given to message or ask, in order.
    QStringList shown;

    void message(const QString& text, const QString&, MessageKind) override { shown.append(text); }
    bool ask(const QString& text, const QString&) override
    {
        shown.append(text);
        // std::exchange clears the callback before it runs, so a later ask does not repeat it and
        // the test can check afterwards that it has been used.
        if (meanwhile)
            std::exchange(meanwhile, nullptr)();
        // Every question is answered yes, so the engine goes on to the step after the
        // confirmation.
        return true;
    }
};

// 2 件 of G1 at 24 per 件 with a factor of 1 into 一号仓: with 12 个 to a 件 that is 24 个 and an amount
// of 2 × 24 = 48.
const LineInput twoCases{
    QStringLiteral("G1"), QStringLiteral("件"), QStringLiteral("2"), QStringLiteral("一号仓"),
    QStringLiteral("24"), QStringLiteral("1"),  QString(),           QString()};

} // namespace

class TestPurchaseBills final : public QObject
{
    Q_OBJECT

private slots:
    void receiptStoresTheLineAndUpdatesTheGoods_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("made");
        // 24 per 件 divided by 12 gives 2 per 个 as the new 进价; a price of 0 leaves the old 1.5 in
        // place.
        QTest::addColumn<QString>("cost");      // 商品.进价 after the save
        QTest::addColumn<QString>("goodsMade"); // 商品.生产日期 after the save
        QTest::newRow("price and date") << "24"
                                        << "2026-01-10"
                                        << "2"
                                        << "2026-01-10";
        // An empty production date leaves the goods' own date unchanged.
        QTest::newRow("no date keeps the goods' date") << "24"
                                                       << ""
                                                       << "2"
                                                       << "2025-12-01";
        QTest::newRow("free gift keeps the price") << "0"
                                                   << "2026-02-01"
                                                   << "1.5"
                                                   << "2026-02-01";
    }
    void receiptStoresTheLineAndUpdatesTheGoods()
    {
        QFETCH(QString, price);
        QFETCH(QString, made);
        QFETCH(QString, cost);
        QFETCH(QString, goodsMade);
        Fixture f;
        BillEngine e(f.session(), goodsReceiptKind());
        e.open();
        const QString before = stockPrint(f.db(), stockTables);
        LineInput line = twoCases;
        line.price = price;
        line.remark = QStringLiteral("12个月");
        line.made = made;
        const QString n = saveBill(e, {line});
        // The receipt number is J plus the save time's digits.
        QCOMPARE(n, QStringLiteral("J20260302120000"));

        const Rows rows =
            f.db().query(QStringLiteral("select 序号,条码,单位,进价,入库仓库,数量,金额,新进,大单位,件数量,"
                                        "进率,件进价,原进价,保质期,生产日期 from 进货子 where 单号=?"),
                         {n});
        QCOMPARE(rows.size(), 1);
        const Row& r = rows.first();
        const Decimal p = Decimal::fromText(price);
        QCOMPARE(r.value("序号").toInt(), 1);
        // 条码 is stored as a single space.
        QCOMPARE(r.value("条码").toString(), QStringLiteral(" "));
        QCOMPARE(Decimal::fromVariant(r.value("数量")), Decimal(24));
        // 进价 is per base unit (p / 12), 件进价 per large unit (p), and 金额 is p times 2 件; at 24 that
        // is 2, 24 and 48.
        QCOMPARE(Decimal::fromVariant(r.value("进价")), p / Decimal(12));
        QCOMPARE(Decimal::fromVariant(r.value("件数量")), Decimal(2));
        QCOMPARE(Decimal::fromVariant(r.value("件进价")), p);
        QCOMPARE(Decimal::fromVariant(r.value("金额")), p * Decimal(2));
        QCOMPARE(r.value("大单位").toString(), QStringLiteral("件"));
        QCOMPARE(r.value("入库仓库").toString(), QStringLiteral("一号仓"));
        // 原进价 keeps the goods' purchase price as it stood before this save.
        QCOMPARE(Decimal::fromVariant(r.value("原进价")), Decimal::fromText(u"1.5"));
        QCOMPARE(r.value("保质期").toString(), QStringLiteral("12个月"));
        QCOMPARE(r.value("生产日期").toString(), made);

        QCOMPARE(goodsValue(f.db(), QStringLiteral("G1"), QStringLiteral("进价")), Decimal::fromText(cost));
        QCOMPARE(goodsText(f.db(), QStringLiteral("G1"), QStringLiteral("生产日期")), goodsMade);
        // Saving moves no stock.
        QCOMPARE(stockPrint(f.db(), stockTables), before);
        // One log row records the new bill under its number.
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 日志 where 操作内容=?"),
                       {QVariant(QStringLiteral("新增进货单据,单据号为:") + n)}),
                 1);
    }

    void returnLeavesTheGoodsAlone()
    {
        Fixture f;
        BillEngine e(f.session(), purchaseReturnKind());
        e.open();
        const QString n = saveBill(e, {twoCases});
        // Return numbers start with CH.
        QVERIFY(n.startsWith(QStringLiteral("CH")));
        const Rows rows = f.db().query(
            QStringLiteral("select 退货仓库,数量,进价,金额,原进价 from 退货子 where 单号=?"), {n});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("退货仓库").toString(), QStringLiteral("一号仓"));
        QCOMPARE(Decimal::fromVariant(rows.first().value("数量")), Decimal(24));
        // 进价 per 个 is 24 / 12 = 2; unlike a receipt, a return records 原进价 as 0 and leaves the
        // goods' price at 1.5.
        QCOMPARE(Decimal::fromVariant(rows.first().value("进价")), Decimal(2));
        QCOMPARE(Decimal::fromVariant(rows.first().value("原进价")), Decimal(0));
        QCOMPARE(goodsValue(f.db(), QStringLiteral("G1"), QStringLiteral("进价")), Decimal::fromText(u"1.5"));
    }

    void modifyKeepsTheNumberAndTheLineTexts()
    {
        Fixture f;
        BillEngine e(f.session(), goodsReceiptKind());
        e.open();
        LineInput line = twoCases;
        line.remark = QStringLiteral("保质12个月");
        line.made = QStringLiteral("2026-01-10");
        const QString n = saveBill(e, {line});
        QVERIFY(!n.isEmpty());
        // The goods' price changes meanwhile; the stored line keeps what it was saved with.
        f.db().exec(QStringLiteral("update 商品 set 进价=3 where 编码='G1'"));

        // ModifyBill reloads the stored bill into the editor; the time passed to it becomes the
        // header date checked below.
        QVERIFY(e.ModifyBill(QDateTime(QDate(2026, 3, 3), QTime(9, 30, 0))));
        const LineLayout& l = e.kind().lines.editor.layout;
        QCOMPARE(e.lines().cell(0, l.columnOf(LineRole::Remark)), QStringLiteral("保质12个月"));
        QCOMPARE(e.lines().cell(0, l.columnOf(LineRole::ProductionDate)), QStringLiteral("2026-01-10"));
        QCOMPARE(e.lines().cell(0, l.columnOf(LineRole::Warehouse)), QStringLiteral("一号仓"));
        // 3 件 gives 36 个 and an amount of 3 × 24 = 72.
        e.lines().setCell(0, l.columnOf(LineRole::Quantity), QStringLiteral("3"));
        QVERIFY(e.SaveBill());
        // The modified bill keeps its number and there is still only one header row.
        QCOMPARE(e.number(), n);
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 进货主")), 1);
        const Rows rows = f.db().query(
            QStringLiteral("select 数量,金额,原进价,保质期,生产日期 from 进货子 where 单号=?"), {n});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(Decimal::fromVariant(rows.first().value("数量")), Decimal(36));
        QCOMPARE(Decimal::fromVariant(rows.first().value("金额")), Decimal(72));
        // 原进价 now holds 3, the goods' price at the moment of the re-save, while the reloaded texts
        // kept their saved values.
        QCOMPARE(Decimal::fromVariant(rows.first().value("原进价")), Decimal(3));
        QCOMPARE(rows.first().value("保质期").toString(), QStringLiteral("保质12个月"));
        QCOMPARE(rows.first().value("生产日期").toString(), QStringLiteral("2026-01-10"));
        QCOMPARE(f.db().scalar(QStringLiteral("select 日期 from 进货主 where 单号=?"), {n})->toString(),
                 QStringLiteral("2026-03-03"));
        // The re-save writes 24 / 12 = 2 back to the goods, replacing the 3 set meanwhile.
        QCOMPARE(goodsValue(f.db(), QStringLiteral("G1"), QStringLiteral("进价")), Decimal(2));
    }

    void pickedGoodsTakeThePurchasePrice_data()
    {
        QTest::addColumn<bool>("receipt");
        QTest::newRow("receipt") << true;
        QTest::newRow("return") << false;
    }
    void pickedGoodsTakeThePurchasePrice()
    {
        QFETCH(bool, receipt);
        Fixture f;
        const BillKind& kind = receipt ? goodsReceiptKind() : purchaseReturnKind();
        BillEngine e(f.session(), kind);
        e.open();
        e.NewBill(noon);
        const LineLayout& l = kind.lines.editor.layout;
        QCOMPARE(l.titleAt(l.columnOf(LineRole::Amount)),
                 receipt ? QStringLiteral("实进金额") : QStringLiteral("实退金额"));
        QCOMPARE(l.count(), receipt ? 10 : 8);
        // The discount cell is set to 0 first so the check below proves FillLine resets it to
        // 1.00.
        e.lines().setCell(0, l.columnOf(LineRole::Discount), QStringLiteral("0"));
        QVERIFY(e.lines().FillLine(0, QStringLiteral("G2"), true));
        // G2's purchase price of 0.8 per 包 fills the line with two decimals, in the base unit 包.
        QCOMPARE(e.lines().cell(0, l.columnOf(LineRole::Price)), QStringLiteral("0.80"));
        QCOMPARE(e.lines().cell(0, l.columnOf(LineRole::Discount)), QStringLiteral("1.00"));
        QCOMPARE(e.lines().cell(0, l.columnOf(LineRole::Unit)), QStringLiteral("包"));
        // The production date is typed, never taken from the goods.
        if (receipt)
            QCOMPARE(e.lines().cell(0, l.columnOf(LineRole::ProductionDate)), QString());
    }

    void saveNeedsTheSupplier_data()
    {
        QTest::addColumn<bool>("receipt");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        // Either field missing refuses the save; a name of blanks counts as missing.
        QTest::newRow("receipt without name") << true << supplierCode << QString();
        QTest::newRow("receipt without code") << true << QString() << supplierName;
        QTest::newRow("return without code") << false << QString() << supplierName;
        QTest::newRow("return without name") << false << supplierCode << QStringLiteral("  ");
    }
    void saveNeedsTheSupplier()
    {
        QFETCH(bool, receipt);
        QFETCH(QString, code);
        QFETCH(QString, name);
        Fixture f;
        const BillKind& kind = receipt ? goodsReceiptKind() : purchaseReturnKind();
        BillEngine e(f.session(), kind);
        e.open();
        const QString n =
            saveBill(e, {twoCases}, {{QStringLiteral("供应商"), code}, {QStringLiteral("公司名"), name}});
        // A refused save returns no number, leaves the engine in Editing and writes no header row
        // and no goods price.
        QVERIFY(n.isEmpty());
        QCOMPARE(f.prompter().last(), QStringLiteral("请正确输入供应商名称!"));
        QCOMPARE(e.state(), BillState::Editing);
        QCOMPARE(
            count(f.db(), QStringLiteral("select count(*) from ") + quoteIdentifier(kind.id.headerTable)), 0);
        QCOMPARE(goodsValue(f.db(), QStringLiteral("G1"), QStringLiteral("进价")), Decimal::fromText(u"1.5"));
    }

    void auditMakesThePayableAndUnauditGivesBack_data()
    {
        QTest::addColumn<bool>("receipt");
        QTest::addColumn<QString>("roundOff");
        // roundOff goes in as 本次付款 and comes back as the payable's 去零头.
        QTest::newRow("receipt") << true << "0";
        QTest::newRow("receipt with 去零头") << true << "8";
        QTest::newRow("return") << false << "0";
        QTest::newRow("return with 去零头") << false << "8";
    }
    void auditMakesThePayableAndUnauditGivesBack()
    {
        QFETCH(bool, receipt);
        QFETCH(QString, roundOff);
        Fixture f;
        const BillKind& kind = receipt ? goodsReceiptKind() : purchaseReturnKind();
        const QString noun = receipt ? QStringLiteral("进货") : QStringLiteral("采购退货");
        BillEngine e(f.session(), kind);
        e.open();
        const QString before = stockPrint(f.db(), stockTables);
        // 3 盒 of G2 at 9 with a factor of 0.5 into 二号仓: 3 × 10 = 30 包 and 3 × 9 × 0.5 = 13.5, so
        // the bill totals 48 + 13.5 = 61.5.
        LineInput second{
            QStringLiteral("G2"), QStringLiteral("盒"),  QStringLiteral("3"), QStringLiteral("二号仓"),
            QStringLiteral("9"),  QStringLiteral("0.5"), QString(),           QString()};
        const QString n = saveBill(e, {twoCases, second},
                                   supplierHeader({{QStringLiteral("本次付款"), roundOff},
                                                   {QStringLiteral("发票号码"), QStringLiteral("FP-77")}}));
        QVERIFY(!n.isEmpty());
        // Saving alone creates no payable.
        QCOMPARE(payables(f.db(), n), 0);

        QVERIFY(e.AuditBill(auditDay));
        QCOMPARE(f.prompter().last(), QStringLiteral("应付款已生成!审核成功."));
        QCOMPARE(auditFlag(f.db(), kind, n), 1);
        // G1: 24 个 worth 48 in 一号仓; G2: 30 包 worth 13.5 in 二号仓 (the line amounts).
        const int sign = receipt ? 1 : -1;
        QCOMPARE(stockValue(f.db(), QStringLiteral("一号仓"), QStringLiteral("G1"), QStringLiteral("数量")),
                 Decimal(100 + sign * 24));
        QCOMPARE(stockValue(f.db(), QStringLiteral("一号仓"), QStringLiteral("G1"), QStringLiteral("金额")),
                 Decimal(150 + sign * 48));
        QCOMPARE(stockValue(f.db(), QStringLiteral("二号仓"), QStringLiteral("G2"), QStringLiteral("金额")),
                 Decimal(150) + Decimal(sign) * Decimal::fromText(u"13.5"));
        // 库存2 moves along with the warehouse table, while G1 in 二号仓 stays at 100.
        QCOMPARE(stockValue(f.db(), QStringLiteral("库存2"), QStringLiteral("G1"), QStringLiteral("数量")),
                 Decimal(100 + sign * 24));
        QCOMPARE(stockValue(f.db(), QStringLiteral("二号仓"), QStringLiteral("G1"), QStringLiteral("数量")),
                 Decimal(100));

        QCOMPARE(payables(f.db(), n), 1);
        const Row p = payableOf(f.db(), n);
        const Decimal total = Decimal::fromText(u"61.5");
        const Decimal off = Decimal::fromText(roundOff);
        // The payable carries the bill's sign: with 去零头 8 a receipt owes 61.5 − 8 = 53.5, and a
        // return gives −61.5, −8 and −53.5.
        QCOMPARE(Decimal::fromVariant(p.value("应付金额")), Decimal(sign) * total);
        QCOMPARE(Decimal::fromVariant(p.value("去零头")), Decimal(sign) * off);
        QCOMPARE(Decimal::fromVariant(p.value("已付金额")), Decimal(0));
        QCOMPARE(Decimal::fromVariant(p.value("还欠进货款")), Decimal(sign) * (total - off));
        QCOMPARE(p.value("付清状态").toString(), QStringLiteral("未付清"));
        QCOMPARE(p.value("供应商").toString(), supplierName);
        QCOMPARE(p.value("订单号").toString(), QString());
        QCOMPARE(p.value("发票号").toString(), QStringLiteral("FP-77"));
        // The payable code starts with YF.
        QVERIFY(p.value("应付款编码").toString().startsWith(QStringLiteral("YF")));
        for (const char* c : {"发生日期", "付款日期", "录入日期"})
            QCOMPARE(p.value(c).toString(), QStringLiteral("2026-03-05"));

        // Unaudit drops the payable, clears the audit flag, restores every stock table to its
        // state before the audit, and writes one log row naming the bill kind and number.
        QVERIFY(unaudit(f, kind, n));
        QCOMPARE(f.prompter().last(), QStringLiteral("反审核成功!"));
        QCOMPARE(auditFlag(f.db(), kind, n), 0);
        QCOMPARE(payables(f.db(), n), 0);
        QCOMPARE(stockPrint(f.db(), stockTables), before);
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 日志 where 操作内容=?"),
                       {QVariant(QStringLiteral("反审核") + noun + QStringLiteral("单据,单据号为:") + n)}),
                 1);
    }

    void zeroTotalMakesNoPayable_data()
    {
        QTest::addColumn<bool>("receipt");
        QTest::newRow("receipt") << true;
        QTest::newRow("return") << false;
    }
    void zeroTotalMakesNoPayable()
    {
        QFETCH(bool, receipt);
        Fixture f;
        const BillKind& kind = receipt ? goodsReceiptKind() : purchaseReturnKind();
        BillEngine e(f.session(), kind);
        e.open();
        LineInput gift = twoCases;
        // Price 0 makes the amount 0: no payable is created, but the quantity still moves to 124
        // or 76 while the value stays at 150.
        gift.price = QStringLiteral("0");
        const QString n = saveBill(e, {gift});
        QVERIFY(!n.isEmpty());
        QVERIFY(e.AuditBill(auditDay));
        QCOMPARE(f.prompter().last(), QStringLiteral("金额为零,无付收款生成!审核成功."));
        QCOMPARE(payables(f.db(), n), 0);
        QCOMPARE(stockValue(f.db(), QStringLiteral("一号仓"), QStringLiteral("G1"), QStringLiteral("数量")),
                 Decimal(receipt ? 124 : 76));
        QCOMPARE(stockValue(f.db(), QStringLiteral("一号仓"), QStringLiteral("G1"), QStringLiteral("金额")),
                 Decimal(150));
    }

    void unauditRefusedOncePaid_data()
    {
        QTest::addColumn<bool>("receipt");
        // Each change is run after the audit with the bill number bound to its one parameter.
        QTest::addColumn<QString>("change"); // run with the bill number bound
        QTest::addColumn<QString>("refusal");
        const QString payment =
            QStringLiteral("insert into 采购付款表(供应商,付款单编码,付款日期,付款金额,审核标志,处理单据) "
                           "values('宏达商行','FK1','2026-03-06',10,0,?)");
        const QString partly =
            QStringLiteral("update 采购应付款表 set 已付金额=10, 还欠进货款=还欠进货款-10 where 处理单据=?");
        const QString settled = QStringLiteral("update 采购应付款表 set 付清状态='已付清' where 处理单据=?");
        const QString netted = QStringLiteral("update 采购应付款表 set 还欠进货款=0 where 处理单据=?");
        // A payment row naming the bill, a partly paid amount, a 已付清 status and an outstanding
        // amount of 0 each block the unaudit, with two distinct refusal texts.
        QTest::newRow("receipt, a payment names it") << true << payment << paymentExistsText();
        QTest::newRow("receipt, partly paid") << true << partly << payableTouchedText();
        QTest::newRow("receipt, settled") << true << settled << payableTouchedText();
        QTest::newRow("receipt, netted") << true << netted << payableTouchedText();
        QTest::newRow("return, a payment names it") << false << payment << paymentExistsText();
        QTest::newRow("return, partly paid") << false << partly << payableTouchedText();
    }
    void unauditRefusedOncePaid()
    {
        QFETCH(bool, receipt);
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        Fixture f;
        const BillKind& kind = receipt ? goodsReceiptKind() : purchaseReturnKind();
        BillEngine e(f.session(), kind);
        e.open();
        const QString n = saveBill(e, {twoCases});
        QVERIFY(e.AuditBill(auditDay));
        f.db().exec(change, {n});
        const QString audited = stockPrint(f.db(), stockTables);

        // After the refusal the audit flag, the payable and the stock all stay as the audit left
        // them.
        QVERIFY(!unaudit(f, kind, n));
        QCOMPARE(f.prompter().last(), refusal);
        QCOMPARE(auditFlag(f.db(), kind, n), 1);
        QCOMPARE(payables(f.db(), n), 1);
        QCOMPARE(stockPrint(f.db(), stockTables), audited);
    }

    void unauditRefusedWhenPaidWhileAsking_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("a payment names it")
            << QStringLiteral("insert into 采购付款表(供应商,付款单编码,付款日期,付款金额,审核标志,处理单据) "
                              "values('宏达商行','FK1','2026-03-06',10,0,?)")
            << paymentExistsText();
        QTest::newRow("partly paid")
            << QStringLiteral(
                   "update 采购应付款表 set 已付金额=10, 还欠进货款=还欠进货款-10 where 处理单据=?")
            << payableTouchedText();
    }
    void unauditRefusedWhenPaidWhileAsking()
    {
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        Fixture f;
        BillEngine e(f.session(), goodsReceiptKind());
        e.open();
        const QString n = saveBill(e, {twoCases});
        QVERIFY(e.AuditBill(auditDay));
        const QString audited = stockPrint(f.db(), stockTables);

        // The second workstation pays on its own connection while the question is open.
        std::unique_ptr<Database> other = f.tdb.secondConnection();
        MeanwhilePrompter prompter;
        prompter.meanwhile = [&] { other->exec(change, {n}); };
        // This session shares the fixture's database, login and settings but routes prompts to the
        // MeanwhilePrompter.
        Session session{f.db(), prompter, f.ws.login, *f.ws.settings, f.tdb.folder()};
        BillEngine u(session, goodsReceiptKind());
        u.open();
        QVERIFY(u.openFromQuery(n, false));
        QVERIFY(!u.UnauditBill());
        // An empty callback proves the question was asked and the change had run before the
        // refusal.
        QVERIFY(!prompter.meanwhile);
        QCOMPARE(prompter.shown.last(), refusal);
        QCOMPARE(auditFlag(f.db(), goodsReceiptKind(), n), 1);
        QCOMPARE(payables(f.db(), n), 1);
        QCOMPARE(stockPrint(f.db(), stockTables), audited);
    }

    void receiptCompletesAndReopensTheOrder()
    {
        Fixture f;
        f.db().exec(QStringLiteral("insert into 采购订单主(单号,供应商,公司名,审核标志,完成标志,日期) "
                                   "values('G20260301','S01','宏达商行',0,'未完成','2026-03-01')"));
        f.db().exec(QStringLiteral("insert into 采购订单主(单号,供应商,公司名,审核标志,完成标志,日期) "
                                   "values('G20260302','S01','宏达商行',0,'未完成','2026-03-01')"));
        BillEngine e(f.session(), goodsReceiptKind());
        e.open();
        // The header's 发票号 carries the number of the first order, which ties the receipt to that
        // order.
        const QString n = saveBill(e, {twoCases},
                                   supplierHeader({{QStringLiteral("发票号"), QStringLiteral("G20260301")}}));
        QVERIFY(!n.isEmpty());
        // Joins 审核标志, 完成标志 and 日期 with '/'; the order row is assumed to exist.
        auto order = [&f](const QString& number) -> QString {
            const Rows r = f.db().query(
                QStringLiteral("select 审核标志,完成标志,日期 from 采购订单主 where 单号=?"), {number});
            return r.first().value(0).toString() + QLatin1Char('/') + r.first().value(1).toString() +
                   QLatin1Char('/') + r.first().value(2).toString();
        };
        QCOMPARE(order(QStringLiteral("G20260301")), QStringLiteral("0/未完成/2026-03-01"));

        QVERIFY(e.AuditBill(auditDay));
        // Audit marks only the linked order as audited and completed, sets its date to the audit
        // day, and copies its number into the payable's 订单号.
        QCOMPARE(order(QStringLiteral("G20260301")), QStringLiteral("1/已完成/2026-03-05"));
        QCOMPARE(order(QStringLiteral("G20260302")), QStringLiteral("0/未完成/2026-03-01"));
        QCOMPARE(payableOf(f.db(), n).value("订单号").toString(), QStringLiteral("G20260301"));

        QVERIFY(unaudit(f, goodsReceiptKind(), n));
        // Unaudit reopens the order; only the first six characters, the flag and status, are
        // compared, so the date is not checked.
        QCOMPARE(order(QStringLiteral("G20260301")).left(6), QStringLiteral("0/未完成/"));
        QCOMPARE(order(QStringLiteral("G20260302")), QStringLiteral("0/未完成/2026-03-01"));
    }

    void printsTheStoredBill_data()
    {
        QTest::addColumn<bool>("receipt");
        QTest::newRow("receipt") << true;
        QTest::newRow("return") << false;
    }
    void printsTheStoredBill()
    {
        QFETCH(bool, receipt);
        Fixture f;
        const BillKind& kind = receipt ? goodsReceiptKind() : purchaseReturnKind();
        // The print template and a 报表参数 company name must be in place before PreparePrint can lay
        // out the page.
        QVERIFY(installTemplate(f.tdb.folder(), kind.print.templateFile));
        f.db().exec(QStringLiteral("insert into 报表参数(公司名) values('铭泽商贸')"));

        BillEngine e(f.session(), kind);
        e.open();
        const QString n = saveBill(e, {twoCases});
        // The kind's print query, bound to the bill number, returns one row with the supplier's
        // name and an amount total of 48.
        const Rows rows = f.db().query(kind.print.sql, {n});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("公司名").toString(), supplierName);
        QCOMPARE(Decimal::fromVariant(rows.first().value("金额合计")), Decimal(48));

        Report report;
        QVERIFY(e.PreparePrint(report));
        QCOMPARE(report.title(), kind.print.title);
        QCOMPARE(report.dataSet().rowCount(), 1);
        const QList<ReportPage> pages = report.layout();
        QCOMPARE(pages.size(), 1);
        const QString text = pages.first().texts().join(QLatin1Char('|'));
        // The page must show the report's company name, the bill number, the supplier and its
        // telephone, the goods name, the total in Chinese capital numerals and the operator's
        // name.
        for (const QString& want :
             {QStringLiteral("铭泽商贸"), n, supplierName, QStringLiteral("0571-1234"),
              QStringLiteral("可乐"), QStringLiteral("肆拾捌圆"), QStringLiteral("系统管理员")})
            QVERIFY2(text.contains(want), qPrintable(want + QStringLiteral(" in ") + text));
        QVERIFY2(!text.contains(QStringLiteral("文三路8号")), qPrintable(text)); // the address is no telephone
    }
};

MZT_TEST_MAIN(TestPurchaseBills)
#include "tst_purchasebills.moc"
