// The bill service driven with values and no window: save, audit, un-audit and delete of every
// landed kind by number, refusals as results, numbers never handed out twice, stale windows
// refused, the stock journal, and the stock effects a kind can name.

#include "billservice.h"
#include "billtestkit.h"
#include "cashledger.h"
#include "numbers.h"
#include "otherbills.h"
#include "pos.h"
#include "purchasebills.h"
#include "salesbills.h"
#include "stockledger.h"

#include <QThread>

#include <atomic>

using namespace mzt;
using namespace mzt::test;

namespace {

// The two warehouses that fill creates; lineOf uses the first by default.
const QString w1 = QStringLiteral("一号仓");
const QString w2 = QStringLiteral("二号仓");
// A fixed time for every draft; numbersNeverReused expects the second bill's number to come from
// one second later.
const QDateTime moment(QDate(2024, 5, 6), QTime(9, 30, 0));

// What one bill kind's audit must do to stock and debt, as a row of lifeOfEachKind.
struct KindCase
{
    const BillKind* kind;
    int stockSign;   // +1 the audit brings goods in
    QString debt;    // the debt table an audit writes a row into; empty: none
    // Sign of the debt's due amount: +1 gives 53, -1 gives -53.
    int debtSign;
};

} // namespace

// Needed so QTest::addColumn<KindCase> and QFETCH can carry the struct; the macro stands outside
// the anonymous namespace.
Q_DECLARE_METATYPE(KindCase)

namespace {

// Chooses the party from the kind's partner name column: sales kinds get customer C1 and purchase
// kinds supplier S01, the same rows fill inserts. The other-receipt and other-issue kinds get no
// party fields.
HeaderValues partyHeader(const BillKind& k)
{
    if (k.query.partnerNameColumn == QStringLiteral("客户名称"))
        return {{QStringLiteral("客户编码"), QStringLiteral("C1")}, {QStringLiteral("客户名称"), QStringLiteral("甲商店")}};
    if (k.query.partnerNameColumn == QStringLiteral("公司名"))
        return {{QStringLiteral("供应商"), QStringLiteral("S01")}, {QStringLiteral("公司名"), QStringLiteral("宏达商行")}};
    return {};
}

// Each goods item starts at 1000 for the two setStock figures in both warehouses and in both total
// tables, 库存 and 库存2; verifyJournal measures every change from those 1000s.
void fill(Database& db)
{
    addWarehouse(db, w1);
    addWarehouse(db, w2);
    addGoods(db, colaGoods());
    addGoods(db, biscuitGoods());
    db.exec(QStringLiteral("insert into 客户(编码,公司名,性质) values('C1','甲商店','批价')"));
    db.exec(QStringLiteral("insert into 供应商(编码,公司名) values('S01','宏达商行')"));
    setStock(db, {w1, w2, QStringLiteral("库存"), QStringLiteral("库存2")}, 1000, 1000);
}

// The quantity is a whole number and the price is parsed from text, so a test writes "24" rather
// than building a Decimal.
BillLineInput lineOf(const QString& code, const QString& unit, int quantity, const QString& price,
                     const QString& warehouse = w1)
{
    BillLineInput l;
    l.code = code;
    l.unit = unit;
    l.quantity = Decimal(quantity);
    l.price = Decimal::fromText(price);
    l.warehouse = warehouse;
    return l;
}

// G1, 2 件 at 24, from the first warehouse, and G2, 5 包 at 1, from the second: a total of 48 + 5 =
// 53. Since a 件 holds 12 个, an audit moves 24 个 of G1.
BillDraft draftOf(const BillKind& k, const QDateTime& at = moment)
{
    BillDraft d;
    d.header = partyHeader(k);
    d.lines = {lineOf(QStringLiteral("G1"), QStringLiteral("件"), 2, QStringLiteral("24")),
               lineOf(QStringLiteral("G2"), QStringLiteral("包"), 5, QStringLiteral("1"), w2)};
    d.moment = at;
    return d;
}

// Σ of the journal for a stock row (warehouse, or every warehouse when empty).
Decimal journalSum(Database& db, const QString& code, const QString& warehouse, const QString& column)
{
    // An empty warehouse drops the filter, so the sum covers every warehouse. The column name is
    // spliced into the SQL, so it must come from the test's own constants.
    const QString where = warehouse.isEmpty() ? QStringLiteral("编码=?") : QStringLiteral("编码=? and 仓库=?");
    QVariantList values{code};
    if (!warehouse.isEmpty())
        values << warehouse;
    return Decimal::fromVariant(
        db.scalar(QStringLiteral("select coalesce(sum(") + column + QStringLiteral("),0) from 库存流水 where ") + where,
                  values)
            .value_or(QVariant()));
}

// Every stock row moved by exactly what its journal holds since the start figures of 1000.
void verifyJournal(Database& db)
{
    // Each warehouse's quantity must match its own journal rows. 库存 and 库存2 must each match the
    // journal summed over both warehouses, and 库存's amount must match the summed journal amounts.
    for (const QString& code : {QStringLiteral("G1"), QStringLiteral("G2")}) {
        for (const QString& w : {w1, w2})
            QCOMPARE(stockValue(db, w, code, QStringLiteral("数量")) - Decimal(1000), journalSum(db, code, w, QStringLiteral("数量")));
        const Decimal total = journalSum(db, code, QString(), QStringLiteral("数量"));
        QCOMPARE(stockValue(db, QStringLiteral("库存"), code, QStringLiteral("数量")) - Decimal(1000), total);
        QCOMPARE(stockValue(db, QStringLiteral("库存2"), code, QStringLiteral("数量")) - Decimal(1000), total);
        QCOMPARE(stockValue(db, QStringLiteral("库存"), code, QStringLiteral("金额")) - Decimal(1000),
                 journalSum(db, code, QString(), QStringLiteral("金额")));
    }
}

} // namespace

class TestBillService final : public QObject
{
    Q_OBJECT

private slots:
    // Incoming kinds have stock sign +1. Sales outbound owes +53 in 销售应收款表 and a sales return -53;
    // a goods receipt owes +53 in 采购应付款表 and a purchase return -53. The two other-bill kinds write
    // no debt.
    void lifeOfEachKind_data()
    {
        QTest::addColumn<KindCase>("c");
        QTest::newRow("其它入库") << KindCase{&otherReceiptKind(), +1, {}, 0};
        QTest::newRow("其它出库") << KindCase{&otherIssueKind(), -1, {}, 0};
        QTest::newRow("销售出库") << KindCase{&salesOutboundKind(), -1, QStringLiteral("销售应收款表"), +1};
        QTest::newRow("销售退货") << KindCase{&salesReturnKind(), +1, QStringLiteral("销售应收款表"), -1};
        QTest::newRow("进货") << KindCase{&goodsReceiptKind(), +1, QStringLiteral("采购应付款表"), +1};
        QTest::newRow("采购退货") << KindCase{&purchaseReturnKind(), -1, QStringLiteral("采购应付款表"), -1};
    }
    // Save, audit, un-audit, audit again refused, delete refused while audited, un-audit, delete:
    // every step a value, the stock and the debt as the kind says, nothing shown.
    void lifeOfEachKind()
    {
        QFETCH(KindCase, c);
        BillFixture f;
        fill(f.db());
        BillService service(f.session(), *c.kind);

        const BillResult saved = service.Save(draftOf(*c.kind));
        QVERIFY2(saved.done(), qPrintable(saved.text));
        QVERIFY(saved.stored);
        QVERIFY(saved.number.startsWith(c.kind->id.prefix));
        // A first save stores version 0, and each audit or un-audit raises it; here the audit
        // gives 1.
        QCOMPARE(saved.version(), 0);
        // 2 件 of 12 at 24 a 件, 5 包 at 1: 48 + 5.
        QCOMPARE(Decimal::fromVariant(saved.header.value(QStringLiteral("金额合计"))), Decimal(53));
        const QString n = saved.number;

        const BillResult audited = service.Audit(n);
        QVERIFY2(audited.done(), qPrintable(audited.text));
        QCOMPARE(audited.version(), 1);
        // 24 个 of G1 (2 件 × 12) and 5 包 of G2 move in or out, as the kind's sign says.
        QCOMPARE(stockValue(f.db(), w1, QStringLiteral("G1"), QStringLiteral("数量")), Decimal(1000 + c.stockSign * 24));
        QCOMPARE(stockValue(f.db(), w2, QStringLiteral("G2"), QStringLiteral("数量")), Decimal(1000 + c.stockSign * 5));
        // One journal row for each bill line.
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 库存流水 where 单号=?"), {n}), 2);
        if (!c.debt.isEmpty()) {
            // Sales debts are read from 应收款 and purchase debts from 应付金额.
            const QString due = c.debt == QStringLiteral("销售应收款表") ? QStringLiteral("应收款") : QStringLiteral("应付金额");
            QCOMPARE(Decimal::fromVariant(f.db().scalar(QStringLiteral("select ") + due + QStringLiteral(" from ") + c.debt +
                                                            QStringLiteral(" where 处理单据=?"),
                                                        {n})
                                              .value_or(QVariant())),
                     Decimal(53 * c.debtSign));
        }
        verifyJournal(f.db());

        // A second audit and a delete of an audited bill are both refused with the reason Audited,
        // rather than acting twice.
        const BillResult again = service.Audit(n);
        QCOMPARE(again.outcome, BillOutcome::Refused);
        QCOMPARE(again.refusal, BillRefusalKind::Audited);
        const BillResult deleteAudited = service.Delete(n);
        QCOMPARE(deleteAudited.refusal, BillRefusalKind::Audited);

        // Un-auditing brings the warehouse back to 1000; G2 is also checked in the total table 库存.
        const BillResult unaudited = service.Unaudit(n);
        QVERIFY2(unaudited.done(), qPrintable(unaudited.text));
        QCOMPARE(stockValue(f.db(), w1, QStringLiteral("G1"), QStringLiteral("数量")), Decimal(1000));
        QCOMPARE(stockValue(f.db(), QStringLiteral("库存"), QStringLiteral("G2"), QStringLiteral("数量")), Decimal(1000));
        // The journal keeps both: the audit's rows and their reversal.
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 库存流水 where 单号=?"), {n}), 4);
        // The debt row is removed, not offset by a negative one.
        if (!c.debt.isEmpty())
            QCOMPARE(count(f.db(), QStringLiteral("select count(*) from ") + c.debt + QStringLiteral(" where 处理单据=?"), {n}), 0);
        verifyJournal(f.db());
        // Un-auditing a bill that is not audited is refused as NotAudited.
        QCOMPARE(service.Unaudit(n).refusal, BillRefusalKind::NotAudited);

        const BillResult deleted = service.Delete(n);
        QVERIFY2(deleted.done(), qPrintable(deleted.text));
        // auditFlag reports -1 once the bill is deleted; any later delete or audit is refused with
        // the reason Deleted.
        QCOMPARE(auditFlag(f.db(), *c.kind, n), -1);
        QCOMPARE(service.Delete(n).refusal, BillRefusalKind::Deleted);
        QCOMPARE(service.Audit(n).refusal, BillRefusalKind::Deleted);
        // The service reports everything through its results and never prompts.
        QVERIFY(f.prompter().texts().isEmpty());
    }

    // The refusal is stored as an int so the data table can hold it.
    void refusalsAsValues_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QString>("text");
        QTest::newRow("no customer") << "no customer" << int(BillRefusalKind::Invalid) << "请正确输入客户名称!";
        QTest::newRow("a unit the goods lack") << "bad unit" << int(BillRefusalKind::Invalid) << "此产品没有定义此单位！";
        QTest::newRow("no right to audit") << "no right" << int(BillRefusalKind::NoRight) << noRightText();
        QTest::newRow("a receipt names the bill")
            << "receipt" << int(BillRefusalKind::Debt) << receiptExistsText();
    }
    // The first two rows fail at Save. The other two save and then fail later: one audits as
    // operator 007, the other audits, adds a receipt that names the bill, and then un-audits.
    void refusalsAsValues()
    {
        QFETCH(QString, what);
        QFETCH(int, refusal);
        QFETCH(QString, text);
        BillFixture f;
        fill(f.db());
        BillService service(f.session(), salesOutboundKind());
        BillDraft d = draftOf(salesOutboundKind());
        if (what == QStringLiteral("no customer"))
            d.header.clear();
        if (what == QStringLiteral("bad unit"))
            d.lines[0].unit = QStringLiteral("吨");
        BillResult r = service.Save(d);
        if (r.done()) {
            if (what == QStringLiteral("no right")) {
                // From here on the audit runs as operator 007, whom the "no right" row expects to
                // be refused.
                f.ws.login.JobNo = QStringLiteral("007");
                r = service.Audit(r.number);
            } else {
                QVERIFY(service.Audit(r.number).done());
                // A receipt in 销售收款表 whose 处理单号 is this bill is what makes the un-audit refuse
                // with Debt.
                f.db().exec(QStringLiteral("insert into 销售收款表(客户名称,收款单编码,收款金额,处理单号) "
                                           "values('甲商店','SK1',10,?)"),
                            {r.number});
                r = service.Unaudit(r.number);
            }
        }
        // Whichever step failed, the result must be a refusal of the expected kind with the exact
        // message.
        QCOMPARE(r.outcome, BillOutcome::Refused);
        QCOMPARE(int(r.refusal), refusal);
        QCOMPARE(r.text, text);
        QVERIFY(f.prompter().texts().isEmpty());
    }

    // Lines that would store wrong figures are refused at save, naming the line and the
    // column; a line of quantity 0 is dropped; every stored amount is quantity × price × discount.
    void linesThatCannotBeStored_data()
    {
        // Each row spoils the second line in one way, so every message names 第2行.
        QTest::addColumn<QString>("warehouse");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("text");
        QTest::newRow("a warehouse that does not exist")
            << "三号仓" << "2" << "第2行的出货仓库[三号仓]不存在,请重新选择!";
        QTest::newRow("two points") << w1 << "2.." << "第2行的数量[2..]不是有效的数字,请重新输入!";
        QTest::newRow("a code never looked up: no unit") << w1 << "5" << "第2行的单位不能为空,请先回车查找商品!";
        QTest::newRow("twenty digits")
            << w1 << "12345678901234567890" << "第2行的数量[12345678901234567890]不是有效的数字,请重新输入!";
    }
    void linesThatCannotBeStored()
    {
        QFETCH(QString, warehouse);
        QFETCH(QString, quantity);
        QFETCH(QString, text);
        BillFixture f;
        fill(f.db());
        BillEngine e(f.session(), salesOutboundKind());
        e.open();
        const HeaderValues header = partyHeader(salesOutboundKind());
        // The row without a unit is told apart by its message; its line is stored with an empty
        // unit.
        const bool noUnit = text.contains(QStringLiteral("单位"));
        // This saves through the window's engine, not the service, and an empty number means the
        // save was refused.
        const QString n = saveNewBill(e,
                                      {{.code = QStringLiteral("G1"), .unit = QStringLiteral("个"),
                                        .quantity = QStringLiteral("3"), .warehouse = w1, .price = QStringLiteral("2")},
                                       {.code = QStringLiteral("G2"), .unit = noUnit ? QString() : QStringLiteral("包"), .quantity = quantity,
                                        .warehouse = warehouse, .price = QStringLiteral("1")}},
                                      moment, header);
        QVERIFY(n.isEmpty());
        QCOMPARE(f.prompter().last(), text);
        // The engine stays in Editing so the user can correct the line, and 销售主 stays empty.
        QCOMPARE(e.state(), BillState::Editing);
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 销售主")), 0);
        // The window puts the cursor back on the cell named.
        const LineLayout& layout = e.lines().config().layout;
        // A warehouse message points at the warehouse cell and a missing unit at the code cell;
        // the number messages point at the quantity cell. The model's row index starts at 0, so
        // 第2行 is row 1.
        const LineRole role = text.contains(QStringLiteral("仓库")) ? LineRole::Warehouse
                              : noUnit                             ? LineRole::Code
                                                                   : LineRole::Quantity;
        QCOMPARE(e.lines().problemCell(), (std::optional<std::pair<int, int>>{std::pair{1, layout.columnOf(role)}}));
    }

    void zeroQuantityDroppedAndAmountsRecomputed()
    {
        BillFixture f;
        fill(f.db());
        BillEngine e(f.session(), salesOutboundKind());
        e.open();
        e.NewBill(moment);
        const HeaderValues party = partyHeader(salesOutboundKind());
        for (auto it = party.cbegin(); it != party.cend(); ++it)
            e.setHeaderValue(it.key(), it.value());
        setLine(e, 0, {.code = QStringLiteral("G1"), .unit = QStringLiteral("个"), .quantity = QStringLiteral("3"),
                       .warehouse = w1, .price = QStringLiteral("2")});
        setLine(e, 1, {.code = QStringLiteral("G2"), .unit = QStringLiteral("包"), .quantity = QStringLiteral("0"),
                       .warehouse = w1, .price = QStringLiteral("1")});
        BillLineModel& m = e.lines();
        // An amount left over from a quantity the stock check took away.
        m.setCell(0, m.config().layout.columnOf(LineRole::Amount), QStringLiteral("720"));
        m.setCell(1, m.config().layout.columnOf(LineRole::Amount), QStringLiteral("300"));
        QVERIFY(e.SaveBill());
        const QString n = e.savedNumber();
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 销售子 where 单号=?"), {n}), 1);
        QCOMPARE(Decimal::fromVariant(f.db().scalar(QStringLiteral("select 金额合计 from 销售主 where 单号=?"), {n})
                                          .value_or(QVariant())),
                 Decimal(6));
        BillService service(f.session(), salesOutboundKind());
        QVERIFY(service.Audit(n).done());
        QCOMPARE(Decimal::fromVariant(f.db().scalar(QStringLiteral("select 应收款 from 销售应收款表 where 处理单据=?"), {n})
                                          .value_or(QVariant())),
                 Decimal(6));
    }

    // A fresh installation with no warehouse at all: a line without one is refused by name.
    void lineWithoutWarehouse()
    {
        // No warehouse rows exist, and the line's warehouse is left empty. The refusal names 第1行
        // and nothing reaches 销售主.
        BillFixture f;
        f.db().exec(QStringLiteral("insert into 客户(编码,公司名,性质) values('C1','甲商店','批价')"));
        addGoods(f.db(), colaGoods());
        BillService service(f.session(), salesOutboundKind());
        BillDraft d = draftOf(salesOutboundKind());
        d.lines = {lineOf(QStringLiteral("G1"), QStringLiteral("个"), 3, QStringLiteral("2"), QString())};
        const BillResult r = service.Save(d);
        QCOMPARE(r.refusal, BillRefusalKind::Invalid);
        QCOMPARE(r.text, QStringLiteral("第1行没有选择出货仓库,请先选择仓库!"));
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 销售主")), 0);
    }

    // A parked counter sale stays the counter's: the sales window does not list it, and
    // neither it nor the sales query can change, audit or delete it.
    void counterSalesStayTheCounters()
    {
        BillFixture f;
        fill(f.db());
        // The counter's walk-in customer; the draft also names the warehouse in 货位.
        const HeaderValues walkIn{{QStringLiteral("客户编码"), QStringLiteral("SCPOS01")},
                                  {QStringLiteral("客户名称"), QStringLiteral("商场POS直接客户")}};
        BillDraft d = draftOf(posSaleKind());
        d.header = walkIn;
        d.header.insert(QStringLiteral("货位"), w1);
        // Saved through the counter's kind: the number starts with POS and the bill is left
        // unaudited.
        const BillResult parked = BillService(f.session(), posSaleKind()).Save(d);
        QVERIFY2(parked.done(), qPrintable(parked.text));
        QVERIFY(parked.number.startsWith(QStringLiteral("POS")));

        // Audit, delete and a save under the POS number are all refused with the same message, and
        // the bill's audit flag stays 0.
        BillService sales(f.session(), salesOutboundKind());
        const QString text = QStringLiteral("此单据是前台POS销售单,只能在前台收银中处理!");
        QCOMPARE(sales.Audit(parked.number).text, text);
        QCOMPARE(sales.Delete(parked.number).text, text);
        BillDraft change = draftOf(salesOutboundKind());
        change.number = parked.number;
        QCOMPARE(sales.Save(change).text, text);
        QCOMPARE(auditFlag(f.db(), salesOutboundKind(), parked.number), 0);

        BillEngine window(f.session(), salesOutboundKind());
        window.open();
        // The sales window's list leaves the POS bill out. openFromQuery still opens it, but
        // ModifyBill is refused with the same message.
        QCOMPARE(window.listSize(), 0);
        QVERIFY(window.openFromQuery(parked.number, true));
        QVERIFY(!window.ModifyBill(moment));
        QCOMPARE(f.prompter().last(), text);
    }

    // A window holding version v of a bill acts on nothing once another workstation saved,
    // audited or un-audited it.
    void staleWindowRefused()
    {
        BillFixture f;
        fill(f.db());
        // A second workstation on the same database and program folder.
        Workstation other(f.db(), f.tdb.folder());
        const BillKind& k = otherReceiptKind();
        BillEngine mine(f.session(), k);
        BillService theirs(*other.session, k);

        const BillResult saved = theirs.Save(draftOf(k));
        QVERIFY(saved.done());
        // The window opens on the bill just saved, as the number check asserts.
        mine.open();
        QCOMPARE(mine.number(), saved.number);
        QVERIFY(mine.ModifyBill(moment));

        // Changed elsewhere while this window edits it.
        BillDraft changed = draftOf(k);
        changed.number = saved.number;
        // Version 0 matches the stored version, so the other workstation's save is accepted and
        // raises the version. This window still holds 0, so its own save is refused next.
        changed.version = 0;
        changed.lines.removeLast();
        QVERIFY(theirs.Save(changed).done());
        QVERIFY(!mine.SaveBill());
        QCOMPARE(f.prompter().last(), QStringLiteral("此单据已经在其他地方被修改,请重新打开后再操作!"));
        // The other workstation's bill is untouched: one line.
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 其它入库子 where 单号=?"), {saved.number}), 1);

        // Audit from a window that shows an old version is refused too; the stored one moves nothing.
        mine.CancelEdit();
        mine.open();
        QVERIFY(theirs.Save([&] {
                          BillDraft d = draftOf(k);
                          d.number = saved.number;
                          return d;
                      }())
                    .done());
        // The confirmation is answered yes, so the refusal must come from the version check, not
        // from a declined question.
        f.prompter().answers = {true};
        QVERIFY(!mine.AuditBill());
        QCOMPARE(f.prompter().last(), QStringLiteral("此单据已经在其他地方被修改,请重新打开后再操作!"));
        QCOMPARE(auditFlag(f.db(), k, saved.number), 0);
        // The stale audit wrote no journal rows at all.
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 库存流水")), 0);
    }

    // A deleted bill's number, and a deleted payment's code, are never handed out again.
    void numbersNeverReused()
    {
        BillFixture f;
        fill(f.db());
        BillService service(f.session(), otherReceiptKind());
        const BillResult first = service.Save(draftOf(otherReceiptKind()));
        // Once the first bill is deleted, the next save at the same moment gets the number for one
        // second later, not the freed one.
        QVERIFY(service.Delete(first.number).done());
        const BillResult second = service.Save(draftOf(otherReceiptKind()));
        QVERIFY(second.done());
        QVERIFY(second.number != first.number);
        QCOMPARE(second.number, MakeBillNumber(QStringLiteral("OJ"), moment.addSecs(1)));

        QString code;
        {
            TransactionGuard tx(f.db());
            code = MakeMoneyCode(f.db(), QStringLiteral("SK"), {QStringLiteral("销售收款表.收款单编码")});
            tx.commit();
        }
        // Nothing stored under it (the document was deleted): the next code still moves on.
        TransactionGuard tx(f.db());
        const QString next = MakeMoneyCode(f.db(), QStringLiteral("SK"), {QStringLiteral("销售收款表.收款单编码")});
        tx.commit();
        QVERIFY(next != code);
    }

    // A sale is valued at 进价 when it is audited and again when it is un-audited; when a goods
    // receipt changed 进价 in between, the stock value moves by the difference, and the journal
    // records what really moved, so every row still equals its journal.
    void journalFollowsAChangedCost()
    {
        // The sale takes 24 个 of G1 out at 1.5: 1000 - 36 = 964. After 进价 becomes 2, the un-audit
        // brings 24 at 2 back: 964 + 48 = 1012. The quantity returns to 1000 while the amount does
        // not, and verifyJournal still holds because the journal records -36 and +48.
        BillFixture f;
        fill(f.db());
        BillService service(f.session(), salesOutboundKind());
        const BillResult saved = service.Save(draftOf(salesOutboundKind()));
        QVERIFY(service.Audit(saved.number).done());
        // 24 个 at 1.5 out of 一号仓.
        QCOMPARE(stockValue(f.db(), w1, QStringLiteral("G1"), QStringLiteral("金额")), Decimal(964));
        f.db().exec(QStringLiteral("update 商品 set 进价=2 where 编码='G1'"));
        QVERIFY(service.Unaudit(saved.number).done());
        QCOMPARE(stockValue(f.db(), w1, QStringLiteral("G1"), QStringLiteral("数量")), Decimal(1000));
        QCOMPARE(stockValue(f.db(), w1, QStringLiteral("G1"), QStringLiteral("金额")), Decimal(1012));
        verifyJournal(f.db());
    }

    // Transfer: out of one warehouse into another, the totals untouched. Count: the counted
    // figure replaces the book figure, the totals move by the difference, and the reversal
    // of the journal gives back exactly what the count moved.
    void transferAndCountEffects()
    {
        BillFixture f;
        fill(f.db());
        Database& db = f.db();
        // A snapshot of both total tables; a transfer must leave them unchanged.
        const QString totals = stockPrint(db, {QStringLiteral("库存"), QStringLiteral("库存2")});
        {
            TransactionGuard tx(db);
            StockPoster poster(db);
            poster.setDocument({QStringLiteral("DB"), QStringLiteral("DBd1"), QStringLiteral("甲")});
            StockLine l;
            l.warehouse = w1;
            l.targetWarehouse = w2;
            l.code = QStringLiteral("G1");
            l.unit = QStringLiteral("件");
            l.quantity = Decimal(2);
            // 2 件 is 24 个, so the first warehouse falls to 976 and the second rises to 1024, and
            // the second's amount grows by 24 × 1.5 = 36 to 1036.
            poster.AddLine(StockEffect::transfer(), StockDirection::Audit, l);
            poster.Post();
            tx.commit();
        }
        QCOMPARE(stockValue(db, w1, QStringLiteral("G1"), QStringLiteral("数量")), Decimal(976));
        QCOMPARE(stockValue(db, w2, QStringLiteral("G1"), QStringLiteral("数量")), Decimal(1024));
        // 24 个 at 1.5.
        QCOMPARE(stockValue(db, w2, QStringLiteral("G1"), QStringLiteral("金额")), Decimal(1036));
        QCOMPARE(stockPrint(db, {QStringLiteral("库存"), QStringLiteral("库存2")}), totals);

        // The un-audit branch reverses this document's journal instead of posting lines.
        auto count = [&](StockDirection direction, const QList<int>& counted) {
            TransactionGuard tx(db);
            StockPoster poster(db);
            poster.setDocument({QStringLiteral("PD"), QStringLiteral("PD1"), QStringLiteral("甲")});
            if (direction == StockDirection::Unaudit) {
                poster.AddJournalReversal(true, false); // a count leaves 库存2 alone
            } else {
                for (const int q : counted) {
                    StockLine l;
                    l.warehouse = w1;
                    l.code = QStringLiteral("G2");
                    l.unit = QStringLiteral("包");
                    l.quantity = Decimal(q);
                    poster.AddLine(StockEffect::count(), direction, l);
                }
            }
            poster.Post();
            tx.commit();
        };
        // Two lines of one goods item count together: 30 + 20 包 against a book of 1000.
        count(StockDirection::Audit, {30, 20});
        QCOMPARE(stockValue(db, w1, QStringLiteral("G2"), QStringLiteral("数量")), Decimal(50));
        QCOMPARE(stockValue(db, w1, QStringLiteral("G2"), QStringLiteral("金额")), Decimal(40));
        QCOMPARE(stockValue(db, QStringLiteral("库存"), QStringLiteral("G2"), QStringLiteral("数量")), Decimal(50));
        QCOMPARE(stockValue(db, QStringLiteral("库存2"), QStringLiteral("G2"), QStringLiteral("金额")), Decimal(1000));
        // The reversal gives back exactly what the count moved: 1000 in the warehouse and 1000 in
        // 库存's amount.
        count(StockDirection::Unaudit, {});
        QCOMPARE(stockValue(db, w1, QStringLiteral("G2"), QStringLiteral("数量")), Decimal(1000));
        QCOMPARE(stockValue(db, QStringLiteral("库存"), QStringLiteral("G2"), QStringLiteral("金额")), Decimal(1000));
        verifyJournal(db);
    }

    // Two workstations audit and un-audit bills holding the same goods in opposite line order
    // at once: every action lands, none fails on a deadlock.
    void oppositeLineOrdersAtOnce()
    {
        // Twenty bills each touch G1 and G2 in both warehouses. Odd-numbered bills hold their
        // lines in reverse order, so the two threads reach the same stock rows in opposite orders.
        BillFixture f;
        fill(f.db());
        const BillKind& k = otherReceiptKind();
        // numbers[0] holds the even bills and numbers[1] the odd ones, one list for each thread.
        QStringList numbers[2];
        {
            BillService service(f.session(), k);
            for (int i = 0; i < 20; ++i) {
                BillDraft d = draftOf(k, moment.addSecs(i));
                d.lines = {lineOf(QStringLiteral("G1"), QStringLiteral("个"), 1, QStringLiteral("1"), w1),
                           lineOf(QStringLiteral("G2"), QStringLiteral("包"), 1, QStringLiteral("1"), w2),
                           lineOf(QStringLiteral("G2"), QStringLiteral("包"), 1, QStringLiteral("1"), w1),
                           lineOf(QStringLiteral("G1"), QStringLiteral("个"), 1, QStringLiteral("1"), w2)};
                if (i % 2)
                    std::reverse(d.lines.begin(), d.lines.end());
                const BillResult r = service.Save(d);
                QVERIFY(r.done());
                numbers[i % 2] << r.number;
            }
        }
        // Both threads raise the failure count, so it is atomic; each thread writes only its own
        // texts list.
        std::atomic<int> failures{0};
        QStringList texts[2];
        // Each thread runs on its own connection and workstation and audits then un-audits each of
        // its ten bills, three rounds over, so every audit is undone by the end.
        auto work = [&](int which) {
            auto db = f.tdb.secondConnection();
            Workstation ws(*db, f.tdb.folder());
            BillService service(*ws.session, k);
            for (int round = 0; round < 3; ++round) {
                for (const QString& n : numbers[which]) {
                    for (const BillResult& r : {service.Audit(n), service.Unaudit(n)}) {
                        if (!r.done()) {
                            ++failures;
                            texts[which] << r.text;
                        }
                    }
                }
            }
        };
        std::unique_ptr<QThread> a(QThread::create(work, 0));
        std::unique_ptr<QThread> b(QThread::create(work, 1));
        a->start();
        b->start();
        // Each thread gets up to two minutes; a timeout fails the test instead of hanging it.
        QVERIFY(a->wait(120000));
        QVERIFY(b->wait(120000));
        QVERIFY2(failures == 0, qPrintable((texts[0] + texts[1]).join(QLatin1Char('\n'))));
        verifyJournal(f.db());
        // With every audit undone, all four stock rows (two goods in two warehouses) are back at
        // 1000 for both figures.
        QCOMPARE(stockPrint(f.db(), {w1, w2}).count(QStringLiteral("=1000/1000")), 4);
    }
};

MZT_TEST_MAIN(TestBillService)
#include "tst_billservice.moc"
