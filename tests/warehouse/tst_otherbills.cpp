/*
 * Exercises the engine for the other-receipt and other-issue bill kinds against a real test
 * database, one fresh Fixture per test. Each test builds a BillEngine over the fixture's session
 * and a BillKind, drives it the way the bill screen would (new, set lines, save, modify, audit,
 * un-audit, delete, browse), then reads the tables back directly. Stock lives in the two warehouse
 * tables and the two totals tables, and stockPrint snapshots all four so a whole audit and
 * un-audit round trip can be compared to the start. The scripted prompter records every text shown
 * and supplies canned answers, and several tests open a second connection to stand in for another
 * workstation.
 */
#include "testdb.h"

#include "billtestkit.h"

#include "billengine.h"
#include "decimal.h"
#include "otherbills.h"
#include "report.h"

#include <QSignalSpy>

using namespace mzt;
using namespace mzt::test;
using test::ScriptedPrompter;

namespace {

// Every table whose rows audit moves: the two warehouse tables plus the two totals tables.
// stockPrint and setStock take this list, so a table left out here would escape the round-trip
// checks.
const QStringList stockTables{QStringLiteral("一号仓"), QStringLiteral("二号仓"), QStringLiteral("库存"),
                              QStringLiteral("库存2")};

// Save time of most bills: the bill number is the kind's prefix followed by this moment's digits,
// and the header's 日期 and 时间 come from it.
const QDateTime noon(QDate(2026, 3, 2), QTime(12, 0, 0));
// Audit date: a successful audit overwrites the header's 日期 with it, which the failure test checks
// did not happen.
const QDate auditDay(2026, 3, 5);

// A shared database with two warehouses and three goods items:
//   G1 "可乐": 个, 12 to a 件 (1件*12个), 进价 1.5 per 个
//   G2 "饼干": 包, 10 to a 盒, 4 盒 to a 箱 (小包装 40), 进价 0.8 per 包
//   G3 "旧货": retired (淘汰否 '是')
struct Fixture : BillFixture
{
    // Every goods and warehouse row is added before setStock, which then gives each item 100 in 数量
    // and 150 in 金额 in all four stock tables. The tests below read these two numbers as the
    // baseline.
    Fixture()
    {
        Database& db = tdb.db();
        for (const QString& w : {QStringLiteral("一号仓"), QStringLiteral("二号仓")})
            addWarehouse(db, w);
        // G1 is the 件 of 12 个 used by receiptLine1; its 进价 1.5 is what an issue is costed at.
        addGoods(db, colaGoods());
        // G2 is the 盒 of 10 包 used by receiptLine2; its 进价 0.8 costs the issued 包.
        addGoods(db, biscuitGoods());
        // Retired goods: a line naming G3 is dropped on save just like an unknown code.
        addGoods(db, {.code = QStringLiteral("G3"),
                      .name = QStringLiteral("旧货"),
                      .unit = QStringLiteral("个"),
                      .bigUnit = QStringLiteral("个"),
                      .smallPack = 1,
                      .packing = QStringLiteral("1个"),
                      .unitNames = QStringLiteral("个"),
                      .cost = QStringLiteral("1"),
                      .retired = QStringLiteral("是")});
        // Some stock to start from, so that a wrong sign or value shows.
        setStock(db, stockTables, 100, 150);
    }
};

// A new bill with the given lines, saved; its number, or empty when it was not kept.
QString saveBill(BillEngine& e, const QList<LineInput>& lines, const QDateTime& now = noon,
                 const HeaderValues& header = {})
{
    // Returns an empty string when nothing was saved, so callers test isEmpty before using the
    // number.
    return saveNewBill(e, lines, now, header);
}

// Counts only rows marked 性质='重要' with exactly this 操作内容. Every operation's text ends with the
// bill number, so a row logged for another bill never counts.
qint64 logRows(Database& db, const QString& content)
{
    // The content is bound as a parameter, so its Chinese text and the colon are compared
    // literally.
    return count(db, QStringLiteral("select count(*) from 日志 where 操作内容=? and 性质='重要'"), {content});
}

// 2 件 at 24 a 件: saved as 24 个 at 2 a 个, 金额 2 × 24 = 48, in 一号仓.
const LineInput receiptLine1{QStringLiteral("G1"), QStringLiteral("件"), QStringLiteral("2"),
                             QStringLiteral("一号仓"), QStringLiteral("24")};
const LineInput receiptLine2{QStringLiteral("G2"),     QStringLiteral("盒"), QStringLiteral("3"),
                             QStringLiteral("二号仓"), QStringLiteral("9"),  QStringLiteral("0.5")};

} // namespace

// Qt Test class: each private slot is one test, and a slot ending in _data supplies the rows its
// partner is run once per.
class TestOtherBills final : public QObject
{
    Q_OBJECT

private slots:
    // Checks the columns a receipt line is stored with, given its unit, count, price and discount,
    // and that saving only writes the bill and a log row.
    void receiptStoresWhatTheLineMeans()
    {
        Fixture f;
        BillEngine e(f.session(), otherReceiptKind());
        e.open();
        const QString n = saveBill(e, {receiptLine1, receiptLine2}, noon,
                                   {{QStringLiteral("摘要"), QStringLiteral("其它")}});
        // Receipts number as OJ plus the save time's digits, down to the second.
        QCOMPARE(n, QStringLiteral("OJ20260302120000"));
        // After a save the engine shows the stored bill in Browsing, not a fresh one.
        QCOMPARE(e.state(), BillState::Browsing);
        QCOMPARE(e.number(), n);

        const Rows lines = f.db().query(
            QStringLiteral(
                "select 序号,编码,条码,单位,进价,入库仓库,数量,金额,新进,大单位,件数量,进率,件进价,原进价 "
                "from 其它入库子 where 单号=? order by 序号"),
            {n});
        QCOMPARE(lines.size(), 2);
        // 2 件 of 12 at 24 a 件: 24 个 at 2 a 个.
        const Row& a = lines.at(0);
        QCOMPARE(a.value("序号").toInt(), 1);
        // A line without a barcode is stored with a single space, and 单位 is left empty, unlike an
        // issue line, which stores 个.
        QCOMPARE(a.value("条码").toString(), QStringLiteral(" "));
        QCOMPARE(a.value("单位").toString(), QString());
        QCOMPARE(Decimal::fromVariant(a.value("进价")), Decimal(2));
        QCOMPARE(a.value("入库仓库").toString(), QStringLiteral("一号仓"));
        QCOMPARE(Decimal::fromVariant(a.value("数量")), Decimal(24));
        QCOMPARE(Decimal::fromVariant(a.value("金额")), Decimal(48));
        // 新进 and 原进价 stay zero on a receipt; only the piece fields keep the unit actually typed.
        QCOMPARE(Decimal::fromVariant(a.value("新进")), Decimal(0));
        QCOMPARE(a.value("大单位").toString(), QStringLiteral("件"));
        QCOMPARE(Decimal::fromVariant(a.value("件数量")), Decimal(2));
        QCOMPARE(Decimal::fromVariant(a.value("件进价")), Decimal(24));
        QCOMPARE(Decimal::fromVariant(a.value("原进价")), Decimal(0));
        // The middle unit: 3 盒 of 10 包 at 9 a 盒, discount 0.5.
        const Row& b = lines.at(1);
        // 3 盒 × 10 包 = 30; the 盒 price 9 divided by 10 gives the 包 price 0.9.
        QCOMPARE(Decimal::fromVariant(b.value("数量")), Decimal(30));
        QCOMPARE(Decimal::fromVariant(b.value("进价")), Decimal::fromText(u"0.9"));
        QCOMPARE(Decimal::fromVariant(b.value("进率")), Decimal::fromText(u"0.5"));
        QCOMPARE(Decimal::fromVariant(b.value("金额")), Decimal::fromText(u"13.5"));

        const Rows header = f.db().query(QStringLiteral("select * from 其它入库主 where 单号=?"), {n});
        QCOMPARE(header.size(), 1);
        // 48 + 13.5 = 61.5, the sum of the two line amounts after discount.
        QCOMPARE(Decimal::fromVariant(header.first().value("金额合计")), Decimal::fromText(u"61.5"));
        // A saved bill starts unaudited; only AuditBill sets 审核标志 to 1.
        QCOMPARE(header.first().value("审核标志").toInt(), 0);
        QCOMPARE(header.first().value("日期").toString(), QStringLiteral("2026-03-02"));
        QCOMPARE(header.first().value("时间").toString(), QStringLiteral("12:00:00"));
        QCOMPARE(header.first().value("操作员").toString(), QStringLiteral("系统管理员"));
        QCOMPARE(header.first().value("摘要").toString(), QStringLiteral("其它"));
        QCOMPARE(logRows(f.db(), QStringLiteral("新增其它入库单据,单据号为:") + n), 1);
        // Saving never touches stock.
        QCOMPARE(stockValue(f.db(), QStringLiteral("一号仓"), QStringLiteral("G1"), QStringLiteral("数量")),
                 Decimal(100));
    }

    // Issue counterpart of the receipt test: the price typed is a selling price per 件, and the
    // line also records the goods' cost per 个.
    void issueStoresWhatTheLineMeans()
    {
        Fixture f;
        BillEngine e(f.session(), otherIssueKind());
        e.open();
        const QString n = saveBill(
            e,
            {{QStringLiteral("G1"), QStringLiteral("件"), QStringLiteral("3"), QStringLiteral("一号仓"),
              QStringLiteral("10"), QStringLiteral("1"), QStringLiteral("过期")}},
            noon, {{QStringLiteral("客户名称"), QStringLiteral("张三")}});
        // Issues number as QT plus the same timestamp digits.
        QCOMPARE(n, QStringLiteral("QT20260302120000"));
        const Rows lines = f.db().query(QStringLiteral("select * from 其它出库子 where 单号=?"), {n});
        QCOMPARE(lines.size(), 1);
        const Row& l = lines.first();
        QCOMPARE(l.value("单位").toString(), QStringLiteral("个"));
        QCOMPARE(l.value("大单位").toString(), QStringLiteral("件"));
        // 3 件 of 12 个 each gives 36 个; 金额 is 3 × 10 = 30 at the piece price, while the per-个 售价
        // stays 0.
        QCOMPARE(Decimal::fromVariant(l.value("数量")), Decimal(36));
        QCOMPARE(Decimal::fromVariant(l.value("件数量")), Decimal(3));
        QCOMPARE(Decimal::fromVariant(l.value("件售价")), Decimal(10));
        QCOMPARE(Decimal::fromVariant(l.value("售价")), Decimal(0));
        QCOMPARE(Decimal::fromVariant(l.value("金额")), Decimal(30));
        // The goods' 进价 1.5 per 个 is copied to 成本价; audit uses it to cost the issue.
        QCOMPARE(Decimal::fromVariant(l.value("成本价")), Decimal::fromText(u"1.5"));
        QCOMPARE(l.value("出货仓库").toString(), QStringLiteral("一号仓"));
        QCOMPARE(l.value("备注").toString(), QStringLiteral("过期"));
        QCOMPARE(
            f.db().scalar(QStringLiteral("select 客户名称 from 其它出库主 where 单号=?"), {n})->toString(),
            QStringLiteral("张三"));
        QCOMPARE(logRows(f.db(), QStringLiteral("新增其它出库单据,单据号为:") + n), 1);
    }

    // Both rows keep one of the two lines: the bad line's code is either unknown or retired.
    void saveDropsInvalidLines_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("keptLines");
        QTest::newRow("unknown code beside a valid line") << QStringLiteral("NOPE") << 1;
        QTest::newRow("retired goods beside a valid line") << QStringLiteral("G3") << 1;
    }
    // A bad line is dropped quietly while the rest of the bill is saved, and the kept line's 序号 is
    // its grid row, not its position among the kept lines.
    void saveDropsInvalidLines()
    {
        QFETCH(QString, code);
        QFETCH(int, keptLines);
        Fixture f;
        BillEngine e(f.session(), otherReceiptKind());
        e.open();
        // Only the code of a valid line is spoiled, so the code alone decides the drop.
        LineInput bad = receiptLine2;
        bad.code = code;
        // The bad line first: the kept line keeps its grid row number 2.
        const QString n = saveBill(e, {bad, receiptLine1});
        QVERIFY(!n.isEmpty());
        const Rows lines = f.db().query(QStringLiteral("select 序号,编码 from 其它入库子 where 单号=?"), {n});
        QCOMPARE(int(lines.size()), keptLines);
        QCOMPARE(lines.first().value("序号").toInt(), 2);
        QCOMPARE(lines.first().value("编码").toString(), QStringLiteral("G1"));
        // Only the kept line counts in 金额合计: 48 from receiptLine1, not 48 + 13.5.
        QCOMPARE(Decimal::fromVariant(
                     f.db()
                         .scalar(QStringLiteral("select 金额合计 from 其它入库主 where 单号=?"), {n})
                         .value_or(QVariant())),
                 Decimal(48));
    }

    // A bill whose every line is dropped is refused whether it was being entered or changed.
    void billOfOnlyDroppedLinesIsNotKept_data()
    {
        QTest::addColumn<bool>("modify");
        QTest::newRow("new bill") << false;
        QTest::newRow("changed bill") << true;
    }
    // In the changed case the stored bill disappears too: both tables are empty afterwards, not
    // left holding the earlier version.
    void billOfOnlyDroppedLinesIsNotKept()
    {
        QFETCH(bool, modify);
        Fixture f;
        BillEngine e(f.session(), otherReceiptKind());
        e.open();
        LineInput bad = receiptLine1;
        bad.code = QStringLiteral("G3");
        QString n;
        // The modify branch saves a good bill first, then replaces its only line with the retired
        // one.
        if (modify) {
            n = saveBill(e, {receiptLine1});
            QVERIFY(e.ModifyBill(noon.addSecs(60)));
            setLine(e, 0, bad);
            QVERIFY(!e.SaveBill());
        } else {
            e.NewBill(noon);
            n = e.number();
            setLine(e, 0, bad);
            QVERIFY(!e.SaveBill());
            // A new bill that was never kept leaves no creation log row.
            QCOMPARE(logRows(f.db(), QStringLiteral("新增其它入库单据,单据号为:") + n), 0);
        }
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 其它入库主")), 0);
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 其它入库子")), 0);
        // Either way the screen falls back to Empty, with nothing to browse.
        QCOMPARE(e.state(), BillState::Empty);
    }

    // Each row audits, optionally changes G1's 进价, then un-audits, for a receipt or an issue.
    void auditThenUnauditGivesStockBack_data()
    {
        QTest::addColumn<bool>("issue");
        QTest::addColumn<QString>("newCost"); // 进价 changed between audit and un-audit; empty: unchanged
        QTest::newRow("receipt at the line amount") << false << QString();
        QTest::newRow("receipt, 进价 changed (amount from the line)") << false << QStringLiteral("5");
        QTest::newRow("issue at 进价") << true << QString();
        QTest::newRow("issue, 进价 changed") << true << QStringLiteral("2");
    }
    // Audit must move stock by the bill's quantities and values, and un-audit must give them back.
    // For a receipt the value comes from the line amounts, for an issue from the goods' 进价 at that
    // moment.
    void auditThenUnauditGivesStockBack()
    {
        QFETCH(bool, issue);
        QFETCH(QString, newCost);
        Fixture f;
        const BillKind& kind = issue ? otherIssueKind() : otherReceiptKind();
        const QString noun = issue ? QStringLiteral("其它出库") : QStringLiteral("其它入库");
        BillEngine e(f.session(), kind);
        e.open();
        // Snapshot of all four stock tables before anything is posted.
        const QString before = stockPrint(f.db(), stockTables);
        const QString n = saveBill(e, {receiptLine1, receiptLine2});
        QVERIFY(!n.isEmpty());

        QVERIFY(e.AuditBill(auditDay));
        QCOMPARE(f.prompter().last(), QStringLiteral("审核成功!"));
        // auditFlag reads 审核标志 from the kind's header table.
        QCOMPARE(auditFlag(f.db(), kind, n), 1);
        QCOMPARE(f.db()
                     .scalar(QStringLiteral("select 日期 from ") + quoteIdentifier(kind.id.headerTable) +
                                 QStringLiteral(" where 单号=?"),
                             {n})
                     ->toString(),
                 QStringLiteral("2026-03-05"));
        QCOMPARE(logRows(f.db(), QStringLiteral("审核") + noun + QStringLiteral("单据,单据号为:") + n), 1);
        // An audited bill leaves the browse list, so with only this bill the screen is Empty.
        QCOMPARE(e.state(), BillState::Empty);
        // G1: 24 个; value 48 (line) or 24 × 1.5 (cost). G2: 30 包; 13.5 or 30 × 0.8.
        const int sign = issue ? -1 : 1;
        // Issue costs: 24 个 × 1.5 = 36 for G1 and 30 包 × 0.8 = 24 for G2; receipt values come from
        // the lines, 48 and 13.5.
        const Decimal g1Value = issue ? Decimal(36) : Decimal(48);
        const Decimal g2Value = issue ? Decimal(24) : Decimal::fromText(u"13.5");
        QCOMPARE(stockValue(f.db(), QStringLiteral("一号仓"), QStringLiteral("G1"), QStringLiteral("数量")),
                 Decimal(100 + sign * 24));
        QCOMPARE(stockValue(f.db(), QStringLiteral("一号仓"), QStringLiteral("G1"), QStringLiteral("金额")),
                 Decimal(150) + (issue ? -g1Value : g1Value));
        QCOMPARE(stockValue(f.db(), QStringLiteral("二号仓"), QStringLiteral("G2"), QStringLiteral("数量")),
                 Decimal(100 + sign * 30));
        QCOMPARE(stockValue(f.db(), QStringLiteral("二号仓"), QStringLiteral("G2"), QStringLiteral("金额")),
                 Decimal(150) + (issue ? -g2Value : g2Value));
        // The totals tables move by the same quantity as the warehouse the line named.
        for (const QString& t : {QStringLiteral("库存"), QStringLiteral("库存2")})
            QCOMPARE(stockValue(f.db(), t, QStringLiteral("G1"), QStringLiteral("数量")),
                     Decimal(100 + sign * 24));
        // G1 in the other warehouse stays at the baseline: only the line's warehouse is posted.
        QCOMPARE(stockValue(f.db(), QStringLiteral("二号仓"), QStringLiteral("G1"), QStringLiteral("数量")),
                 Decimal(100));

        // Changing 进价 now shows which value un-audit gives back: the line amount or the current
        // cost.
        if (!newCost.isEmpty())
            f.db().exec(QStringLiteral("update 商品 set 进价=? where 编码='G1'"), {newCost});

        BillEngine again(f.session(), kind);
        again.open();
        // false asks to open for un-audit; an audited bill then enters UnauditMode.
        QVERIFY(again.openFromQuery(n, false));
        QCOMPARE(again.state(), BillState::UnauditMode);
        // Counts closeRequested signals, since a successful un-audit asks the screen to close
        // once.
        QSignalSpy closing(&again, &BillEngine::closeRequested);
        QVERIFY(again.UnauditBill());
        QCOMPARE(f.prompter().last(), QStringLiteral("反审核成功!"));
        QCOMPARE(closing.count(), 1);
        QCOMPARE(auditFlag(f.db(), kind, n), 0);
        QCOMPARE(logRows(f.db(), QStringLiteral("反审核") + noun + QStringLiteral("单据,单据号为:") + n), 1);

        // Receipts give back their line amounts, so they return exactly to the snapshot even with
        // a changed 进价; issues without a change do too.
        if (newCost.isEmpty() || !issue) {
            QCOMPARE(stockPrint(f.db(), stockTables), before);
        } else {
            // Issued at 1.5, given back at 2: 24 × 0.5 more value than before; quantities as before.
            QCOMPARE(
                stockValue(f.db(), QStringLiteral("一号仓"), QStringLiteral("G1"), QStringLiteral("金额")),
                Decimal(150) + Decimal(24) * Decimal::fromText(u"0.5"));
            // 150 − 36 + 48 = 162: issued at 1.5 × 24, given back at 2 × 24.
            QCOMPARE(
                stockValue(f.db(), QStringLiteral("库存2"), QStringLiteral("G1"), QStringLiteral("金额")),
                Decimal(162));
            QCOMPARE(
                stockValue(f.db(), QStringLiteral("一号仓"), QStringLiteral("G1"), QStringLiteral("数量")),
                Decimal(100));
        }

        // Audited again: as after the first audit (the receipt's value comes from its lines).
        if (!issue) {
            // Only the receipt is audited again, since its value does not depend on 进价.
            BillEngine third(f.session(), kind);
            third.open();
            // true opens for audit; the bill is unaudited again, so the state is AuditMode.
            QVERIFY(third.openFromQuery(n, true));
            QCOMPARE(third.state(), BillState::AuditMode);
            QVERIFY(third.AuditBill(auditDay));
            // 150 + 48 = 198, the same as after the first audit, even with 进价 changed to 5.
            QCOMPARE(stockValue(f.db(), QStringLiteral("库存"), QStringLiteral("G1"), QStringLiteral("金额")),
                     Decimal(198));
        }
    }

    // The engine still holds the 2-件 line on screen, but audit posts the rows it reads from the
    // database.
    void auditPostsTheStoredBillNotTheScreen()
    {
        Fixture f;
        BillEngine e(f.session(), otherReceiptKind());
        e.open();
        const QString n = saveBill(e, {receiptLine1});
        // Another workstation's edit after this one loaded the bill.
        f.db().exec(QStringLiteral("update 其它入库子 set 数量=12, 件数量=1, 金额=24 where 单号=?"), {n});
        QVERIFY(e.AuditBill(auditDay));
        // 100 + 12 = 112, not 124: the stored quantity was posted, not the screen's.
        QCOMPARE(stockValue(f.db(), QStringLiteral("一号仓"), QStringLiteral("G1"), QStringLiteral("数量")),
                 Decimal(112));
        // 150 + 24 = 174 in the totals table, again from the stored line.
        QCOMPARE(stockValue(f.db(), QStringLiteral("库存"), QStringLiteral("G1"), QStringLiteral("金额")),
                 Decimal(174));
    }

    // Three ways for audit to fail after the question was answered yes.
    void failureDuringAuditLeavesNoTrace_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("statement refused by the server in a hook") << QStringLiteral("hook");
        QTest::newRow("goods of the second line removed") << QStringLiteral("goods");
        QTest::newRow("bill audited meanwhile") << QStringLiteral("audited");
    }
    // A failing audit must roll everything back: stock, flag, date and log all as before, no
    // success text, and the connection still usable.
    void failureDuringAuditLeavesNoTrace()
    {
        QFETCH(QString, failure);
        Fixture f;
        BillKind kind = otherReceiptKind();
        if (failure == QStringLiteral("hook")) {
            // The after-audit hook runs inside the audit's transaction; its statement targets a
            // table that does not exist, so the server refuses it and the whole audit must be
            // undone.
            kind.order.afterAudit = [](AuditContext& c) {
                c.session.db.exec(QStringLiteral("update 没有这张表 set 数量=0"));
            };
        }
        BillEngine e(f.session(), kind);
        e.open();
        const QString n = saveBill(e, {receiptLine1, receiptLine2});
        const QString before = stockPrint(f.db(), stockTables);
        if (failure == QStringLiteral("goods"))
            f.db().exec(QStringLiteral("delete from 商品 where 编码='G2'"));
        if (failure == QStringLiteral("audited"))
            f.db().exec(QStringLiteral("update 其它入库主 set 审核标志=1 where 单号=?"), {n});
        // Clears earlier texts so shown holds only this audit's messages.
        f.prompter().clear();

        QVERIFY(!e.AuditBill(auditDay));
        QCOMPARE(stockPrint(f.db(), stockTables), before);
        // Only the audited-meanwhile case has a flag of 1, set by the other workstation.
        QCOMPARE(auditFlag(f.db(), kind, n), failure == QStringLiteral("audited") ? 1 : 0);
        QCOMPARE(f.db().scalar(QStringLiteral("select 日期 from 其它入库主 where 单号=?"), {n})->toString(),
                 QStringLiteral("2026-03-02"));
        QCOMPARE(logRows(f.db(), QStringLiteral("审核其它入库单据,单据号为:") + n), 0);
        QVERIFY(!f.prompter().texts().contains(QStringLiteral("审核成功!")));
        // Exactly two messages: the audit question, then the reason for failing.
        QCOMPARE(f.prompter().shown.size(), 2); // the question, then why
        if (failure == QStringLiteral("goods"))
            QCOMPARE(f.prompter().last(), QStringLiteral("商品[G2]已经不存在,不能审核!"));
        if (failure == QStringLiteral("audited"))
            QCOMPARE(f.prompter().last(), QStringLiteral("此单据已经审核,不能重复审核!"));
        if (failure == QStringLiteral("hook"))
            QCOMPARE(f.prompter().shown.last().kind, MessageKind::Error);
        // The connection is usable again (PostgreSQL: the failed transaction is over).
        QVERIFY(f.db().exists(QStringLiteral("select 1 from 其它入库主 where 单号=?"), {n}));
    }

    // warn mirrors the kind's warnMissingWarehouse switch; each row pairs it with a receipt or an
    // issue.
    void missingWarehouseTable_data()
    {
        QTest::addColumn<bool>("issue");
        QTest::addColumn<bool>("warn"); // "仓库不存在,系统不警告" unticked
        QTest::newRow("receipt, option ticked as shipped") << false << false;
        QTest::newRow("receipt, option unticked") << false << true;
        QTest::newRow("issue, option unticked") << true << true;
    }
    // A dropped warehouse table does not stop the audit: that warehouse's row is skipped and a
    // warning is shown only when warn is set.
    void missingWarehouseTable()
    {
        QFETCH(bool, issue);
        QFETCH(bool, warn);
        Fixture f;
        BillKind kind = issue ? otherIssueKind() : otherReceiptKind();
        kind.stock.warnMissingWarehouse = warn;
        BillEngine e(f.session(), kind);
        e.open();
        const QString n = saveBill(e, {receiptLine1, receiptLine2});
        // 二号仓 holds only the G2 line, so only that line misses its warehouse table.
        f.db().exec(QStringLiteral("drop table \"二号仓\""));
        f.prompter().clear();
        QVERIFY(e.AuditBill(auditDay));
        // Expected messages in order: the question, the optional warning naming the table, the
        // success text.
        QStringList expected{kind.texts.auditQuestion};
        if (warn)
            expected << (issue ? QStringLiteral("警告：下面的出货仓库--[二号仓]已经被删除!")
                               : QStringLiteral("警告：下面的存放仓库--[二号仓]已经被删除!"));
        expected << QStringLiteral("审核成功!");
        QCOMPARE(f.prompter().texts(), expected);
        // The warehouse row is skipped, the totals are posted.
        const int sign = issue ? -1 : 1;
        // The totals tables still move by 30 包 in the bill's direction.
        QCOMPARE(stockValue(f.db(), QStringLiteral("库存"), QStringLiteral("G2"), QStringLiteral("数量")),
                 Decimal(100 + sign * 30));
        QCOMPARE(stockValue(f.db(), QStringLiteral("库存2"), QStringLiteral("G2"), QStringLiteral("数量")),
                 Decimal(100 + sign * 30));
        // The line whose warehouse exists posts normally: 100 ± 24.
        QCOMPARE(stockValue(f.db(), QStringLiteral("一号仓"), QStringLiteral("G1"), QStringLiteral("数量")),
                 Decimal(100 + sign * 24));
        QCOMPARE(auditFlag(f.db(), kind, n), 1);
    }

    // What later kinds configure: a bill kept without lines, header values carried to a new
    // bill, the header's last changes, checks and refusals, the number and the done text.
    void hooksOfLaterKinds()
    {
        // One kind configured with every hook at once, then walked through save, refusal and
        // audit.
        Fixture f;
        BillKind kind = otherReceiptKind();
        // With keepWithoutLines, a bill whose lines were all dropped is still saved.
        kind.lines.keepWithoutLines = true;
        // The listed header fields are copied from the shown bill into the next new one.
        kind.header.newBillKeeps = {QStringLiteral("摘要")};
        // The number becomes PD, the save time's HHmmss, and the sales site in brackets: noon at
        // 一店 gives PD120000(一店).
        kind.header.makeNumber = [](Session& s, const QDateTime& t) -> QString {
            return QStringLiteral("PD") + t.toString(QStringLiteral("HHmmss")) + QLatin1Char('(') +
                   s.login.SalesSite + QLatin1Char(')');
        };
        // prepareHeader runs once 金额合计 is known, so 附加说明 can quote it.
        kind.header.prepareHeader = [](Session&, HeaderValues& h) {
            h.insert(QStringLiteral("附加说明"),
                     QString(QStringLiteral("合计") + h.value(QStringLiteral("金额合计")).toString()));
        };
        // After saving, a bill with no valid lines gets one line row holding only its number.
        kind.lines.afterSave = [](Session& s, const HeaderValues& h, BillLineModel& lines) {
            if (lines.validRows().isEmpty())
                s.db.exec(QStringLiteral("insert into 其它入库子(单号) values(?)"),
                          {h.value(QStringLiteral("单号"))});
        };
        bool allowSave = true;
        // Captures allowSave by reference so the test can switch the check between saves.
        kind.lines.checkBeforeSave = [&allowSave](Session& s, const HeaderValues&, BillLineModel&) {
            if (!allowSave)
                s.prompter.warn(QStringLiteral("请选择货位"));
            return allowSave;
        };
        // Refuses auditing while 摘要 is 借出; an empty string lets the audit go on.
        kind.order.auditRefusal = [](Session&, const QString&, const HeaderValues& h) {
            return h.value(QStringLiteral("摘要")).toString() == QStringLiteral("借出")
                       ? QStringLiteral("如果你要审核单据请你先将管理性质设为：归还!")
                       : QString();
        };
        // The text shown after a successful audit depends on whether the bill's total is zero.
        kind.texts.auditDoneText = [](const HeaderValues& h) {
            return Decimal::fromVariant(h.value(QStringLiteral("金额合计"))).isZero()
                       ? QStringLiteral("金额为零")
                       : QStringLiteral("已生成");
        };
        f.ws.login.SalesSite = QStringLiteral("一店");
        BillEngine e(f.session(), kind);
        e.open();

        LineInput retired = receiptLine1;
        retired.code = QStringLiteral("G3");
        // The only line is retired and dropped, yet the bill is kept because of keepWithoutLines.
        const QString n = saveBill(e, {retired}, noon, {{QStringLiteral("摘要"), QStringLiteral("借出")}});
        QCOMPARE(n, QStringLiteral("PD120000(一店)"));
        QCOMPARE(Decimal::fromVariant(
                     f.db()
                         .scalar(QStringLiteral("select 金额合计 from 其它入库主 where 单号=?"), {n})
                         .value_or(QVariant())),
                 Decimal(0));
        QCOMPARE(
            f.db().scalar(QStringLiteral("select 附加说明 from 其它入库主 where 单号=?"), {n})->toString(),
            QStringLiteral("合计0"));
        // One line row: the placeholder added by afterSave.
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 其它入库子 where 单号=?"), {n}), 1);

        f.prompter().clear();
        // The placeholder has no goods, so the audit stops with no records before the refusal hook
        // or the question is reached.
        QVERIFY(!e.AuditBill(auditDay));
        QCOMPARE(f.prompter().texts(),
                 QStringList{QStringLiteral("没有记录可审核!")}); // the placeholder has no goods

        // The new bill carries 借出 over through newBillKeeps.
        e.NewBill(noon.addSecs(1));
        QCOMPARE(e.headerValue(QStringLiteral("摘要")).toString(), QStringLiteral("借出"));
        setLine(e, 0, receiptLine1);
        allowSave = false;
        f.prompter().clear();
        // The check refuses: its warning is the only text, the bill stays in Editing, and no
        // second header is written.
        QVERIFY(!e.SaveBill());
        QCOMPARE(f.prompter().texts(), QStringList{QStringLiteral("请选择货位")});
        QCOMPARE(e.state(), BillState::Editing);
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 其它入库主")), 1);
        allowSave = true;
        QVERIFY(e.SaveBill());
        const QString second = e.number();
        f.prompter().clear();
        // Now the bill has a valid line, and the refusal text is shown alone, before any question.
        QVERIFY(!e.AuditBill(auditDay));
        QCOMPARE(f.prompter().texts(),
                 QStringList{QStringLiteral("如果你要审核单据请你先将管理性质设为：归还!")});
        // Changing 摘要 to 归还 and saving keeps the same number.
        QVERIFY(e.ModifyBill(noon.addSecs(2)));
        e.setHeaderValue(QStringLiteral("摘要"), QStringLiteral("归还"));
        QVERIFY(e.SaveBill());
        QCOMPARE(e.number(), second);
        QVERIFY(e.AuditBill(auditDay));
        // Total 48 is not zero, so the done text is 已生成.
        QCOMPARE(f.prompter().last(), QStringLiteral("已生成"));
    }

    // Both kinds, since the receipt and the issue differ in when the un-audit log row is written.
    void twoWorkstationsAuditTheSameBill_data()
    {
        QTest::addColumn<bool>("issue");
        QTest::newRow("receipt (un-audit logged before the question)") << false;
        QTest::newRow("issue") << true;
    }
    // Two connections act on the same bill: audit and un-audit each succeed once, and the late one
    // is refused with no stock moved and no extra log row.
    void twoWorkstationsAuditTheSameBill()
    {
        QFETCH(bool, issue);
        const BillKind& kind = issue ? otherIssueKind() : otherReceiptKind();
        const QString noun = issue ? QStringLiteral("其它出库") : QStringLiteral("其它入库");
        // After one audit G1 in 一号仓 holds 100 + 24 = 124 for a receipt or 100 − 24 = 76 for an
        // issue.
        const Decimal afterAudit(issue ? 76 : 124);
        Fixture f;
        std::unique_ptr<Database> other = f.tdb.secondConnection();
        Workstation second(*other, f.tdb.folder());
        BillEngine first(f.session(), kind);
        first.open();
        const QString n = saveBill(first, {receiptLine1});
        // The second workstation's engine opens on the newest unaudited bill, the one just saved.
        BillEngine late(*second.session, kind);
        late.open();
        QCOMPARE(late.number(), n);
        QCOMPARE(late.state(), BillState::Browsing);
        const QString before = stockPrint(f.db(), stockTables);

        QVERIFY(first.AuditBill(auditDay));
        // The late audit finds the flag already set and is refused.
        QVERIFY(!late.AuditBill(auditDay));
        QCOMPARE(second.prompter.last(), QStringLiteral("此单据已经审核,不能重复审核!"));
        // Read through the second connection, to show the first audit's change is visible there.
        QCOMPARE(stockValue(*other, QStringLiteral("一号仓"), QStringLiteral("G1"), QStringLiteral("数量")),
                 afterAudit);
        QCOMPARE(stockValue(f.db(), QStringLiteral("库存2"), QStringLiteral("G1"), QStringLiteral("数量")),
                 afterAudit);
        QCOMPARE(logRows(f.db(), QStringLiteral("审核") + noun + QStringLiteral("单据,单据号为:") + n), 1);

        // Two un-audits of the same bill: the second finds it unaudited, gives nothing back and
        // leaves no log row.
        BillEngine a(f.session(), kind);
        BillEngine b(*second.session, kind);
        QVERIFY(a.openFromQuery(n, false));
        QVERIFY(b.openFromQuery(n, false));
        QVERIFY(a.UnauditBill());
        // b loaded the bill while it was still audited, but un-audit rechecks the flag and is
        // refused.
        QVERIFY(!b.UnauditBill());
        QCOMPARE(second.prompter.last(), QStringLiteral("此单据已经反审核,不能重复反审核!"));
        // Stock is back at the pre-audit snapshot once, not given back twice.
        QCOMPARE(stockPrint(f.db(), stockTables), before);
        QCOMPARE(logRows(f.db(), QStringLiteral("反审核") + noun + QStringLiteral("单据,单据号为:") + n), 1);
    }

    // unauditRefusal is consulted after the user confirms, inside the transaction, so a reason
    // arising while the question was open still stops the un-audit.
    void unauditRefusedInsideTheTransaction()
    {
        // The reason appears between the question and the un-audit (a receipt booked meanwhile).
        Fixture f;
        BillKind kind = otherReceiptKind();
        bool refuse = false;
        // Returns the refusal text only once refuse has been set.
        kind.order.unauditRefusal = [&refuse](Session&, const QString&, const HeaderValues&) {
            return refuse ? QStringLiteral("对不起,此单据已经有对应的收款业务发生,不能反审单据") : QString();
        };
        BillEngine e(f.session(), kind);
        e.open();
        const QString n = saveBill(e, {receiptLine1});
        QVERIFY(e.AuditBill(auditDay));
        // Snapshot after the audit; a refused un-audit must leave it intact.
        const QString audited = stockPrint(f.db(), stockTables);
        QVERIFY(e.openFromQuery(n, false));
        f.prompter().clear();
        // The question's answer flips the reason on, as a payment made while it was open would.
        struct FlipOnAsk final : Prompter
        {
            Prompter& inner;
            bool& flag;
            FlipOnAsk(Prompter& p, bool& f) : inner(p), flag(f) {}
            void message(const QString& t, const QString& title, MessageKind k) override
            {
                inner.message(t, title, k);
            }
            bool ask(const QString& t, const QString& title) override
            {
                flag = true;
                return inner.ask(t, title);
            }
        } flip(f.prompter(), refuse);
        // A session sharing the database, login and settings, but showing messages through flip.
        Session s{f.db(), flip, f.ws.login, *f.ws.settings, f.tdb.folder()};
        BillEngine late(s, kind);
        QVERIFY(late.openFromQuery(n, false));
        // The reason turned on during the question, so the un-audit fails.
        QVERIFY(!late.UnauditBill());
        QCOMPARE(f.prompter().last(), QStringLiteral("对不起,此单据已经有对应的收款业务发生,不能反审单据"));
        QCOMPARE(auditFlag(f.db(), kind, n), 1);
        QCOMPARE(stockPrint(f.db(), stockTables), audited);
        QCOMPARE(logRows(f.db(), QStringLiteral("反审核其它入库单据,单据号为:") + n), 0);
    }

    // Three actions a workstation with a stale view might try on a bill audited meanwhile.
    void staleWorkstationCannotChangeAnAuditedBill_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("save") << QStringLiteral("save");
        QTest::newRow("delete") << QStringLiteral("delete");
        QTest::newRow("modify") << QStringLiteral("modify");
    }
    // Every action is refused after the other workstation's audit, and the stored lines, flag and
    // stock stay as audited.
    void staleWorkstationCannotChangeAnAuditedBill()
    {
        QFETCH(QString, action);
        Fixture f;
        std::unique_ptr<Database> other = f.tdb.secondConnection();
        Workstation second(*other, f.tdb.folder());
        BillEngine first(f.session(), otherReceiptKind());
        first.open();
        const QString n = saveBill(first, {receiptLine1, receiptLine2});
        BillEngine stale(*second.session, otherReceiptKind());
        stale.open();
        QCOMPARE(stale.number(), n);
        // For save, the stale workstation enters Modify before the audit and puts the G2 line in
        // row 0.
        if (action == QStringLiteral("save")) {
            QVERIFY(stale.ModifyBill(noon.addSecs(60)));
            setLine(stale, 0, receiptLine2);
        }
        QVERIFY(first.AuditBill(auditDay));
        const QString audited = stockPrint(f.db(), stockTables);

        if (action == QStringLiteral("save")) {
            // The save is refused and the engine stays in Editing, keeping the user's changes on
            // screen.
            QVERIFY(!stale.SaveBill());
            QCOMPARE(second.prompter.last(), QStringLiteral("此单据已经审核,不能修改!"));
            QCOMPARE(stale.state(), BillState::Editing);
            QCOMPARE(logRows(f.db(), QStringLiteral("修改其它入库单据,单据号为:") + n), 0);
        } else if (action == QStringLiteral("delete")) {
            QVERIFY(!stale.DeleteBill());
            QCOMPARE(second.prompter.last(), QStringLiteral("此单据已经审核,不能删除!"));
            QCOMPARE(logRows(f.db(), QStringLiteral("删除其它入库单据,单据号为:") + n), 0);
        } else {
            // Modify is refused with its own text, different from the save refusal.
            QVERIFY(!stale.ModifyBill(noon.addSecs(60)));
            QCOMPARE(second.prompter.last(), QStringLiteral("审核单据，不能修改！"));
        }
        QCOMPARE(auditFlag(f.db(), otherReceiptKind(), n), 1);
        // Both original lines remain; the first is still the 件 line, not the stale screen's 盒
        // line.
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 其它入库子 where 单号=?"), {n}), 2);
        QCOMPARE(f.db()
                     .scalar(QStringLiteral("select 大单位 from 其它入库子 where 单号=? and 序号=1"), {n})
                     ->toString(),
                 QStringLiteral("件"));
        QCOMPARE(stockPrint(f.db(), stockTables), audited);
    }

    // Modifying rewrites the stored bill under the same number, with the modify time as its new
    // date.
    void modifyReplacesTheBill()
    {
        Fixture f;
        BillEngine e(f.session(), otherReceiptKind());
        e.open();
        const QString n = saveBill(e, {receiptLine1, receiptLine2});
        QVERIFY(e.ModifyBill(QDateTime(QDate(2026, 3, 3), QTime(8, 30, 0))));
        // Two filled lines plus the empty row the grid keeps after them.
        QCOMPARE(e.lines().lineCount(), 3); // an empty line after the last filled one
        QCOMPARE(e.lines().cell(0, LineRole::Unit), QStringLiteral("件"));
        QCOMPARE(e.lines().cell(0, LineRole::Quantity), QStringLiteral("2"));
        // Replaces the G2 line with a second G1 line, so the bill holds two 48 lines.
        setLine(e, 1, receiptLine1);
        QVERIFY(e.SaveBill());
        QCOMPARE(e.number(), n);
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 其它入库主")), 1);
        QCOMPARE(
            count(f.db(), QStringLiteral("select count(*) from 其它入库子 where 单号=? and 编码='G1'"), {n}),
            2);
        QCOMPARE(f.db().scalar(QStringLiteral("select 日期 from 其它入库主 where 单号=?"), {n})->toString(),
                 QStringLiteral("2026-03-03"));
        QCOMPARE(Decimal::fromVariant(
                     f.db()
                         .scalar(QStringLiteral("select 金额合计 from 其它入库主 where 单号=?"), {n})
                         .value_or(QVariant())),
                 Decimal(96));
        QCOMPARE(logRows(f.db(), QStringLiteral("修改其它入库单据,单据号为:") + n), 1);
    }

    // When the number taken at NewBill is stored meanwhile by another connection, saving moves on
    // to the first free number.
    void takenNumberMovesOnToTheNextFree()
    {
        Fixture f;
        std::unique_ptr<Database> other = f.tdb.secondConnection();
        BillEngine e(f.session(), otherReceiptKind());
        e.open();
        e.NewBill(noon);
        QCOMPARE(e.number(), QStringLiteral("OJ20260302120000"));
        setLine(e, 0, receiptLine1);
        // Another workstation stored bills under this number and the next one meanwhile.
        for (const QString& taken : {QStringLiteral("OJ20260302120000"), QStringLiteral("OJ20260302120001")})
            other->exec(
                QStringLiteral(
                    "insert into 其它入库主(单号,审核标志,日期,时间,金额合计) values(?,0,'2026-03-02',"
                    "'11:00:00',0)"),
                {taken});
        QVERIFY(e.SaveBill());
        const QString n = QStringLiteral("OJ20260302120002");
        // The lines are stored under the free number only, and no line row is attached to the
        // other connection's headers.
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 其它入库子 where 单号=?"), {n}), 1);
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 其它入库子")), 1);
        QCOMPARE(Decimal::fromVariant(
                     f.db()
                         .scalar(QStringLiteral("select 金额合计 from 其它入库主 where 单号=?"), {n})
                         .value_or(QVariant())),
                 Decimal(48));
        QCOMPARE(logRows(f.db(), QStringLiteral("新增其它入库单据,单据号为:") + n), 1);
        QCOMPARE(e.number(), n); // the new bill is the last of the list
    }

    // Delete asks first; answering no keeps the bill, yes removes it and moves the screen to the
    // remaining one.
    void deleteAsksAndRemoves()
    {
        Fixture f;
        BillEngine e(f.session(), otherReceiptKind());
        e.open();
        const QString n1 = saveBill(e, {receiptLine1});
        const QString n2 = saveBill(e, {receiptLine2}, noon.addSecs(5));
        f.prompter().clear();
        // One scripted no; the second DeleteBill below is confirmed and goes ahead.
        f.prompter().answers = {false};
        QVERIFY(!e.DeleteBill());
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 其它入库主")), 2);
        QCOMPARE(f.prompter().shown.first().title, QStringLiteral("进销存软件"));
        QCOMPARE(f.prompter().shown.first().text, QStringLiteral("确定要删除本单据吗？"));
        QVERIFY(e.DeleteBill());
        QCOMPARE(f.prompter().last(), QStringLiteral("删除成功!"));
        // The deleted bill's lines are gone with its header.
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 其它入库子 where 单号=?"), {n2}), 0);
        QCOMPARE(logRows(f.db(), QStringLiteral("删除其它入库单据,单据号为:") + n2), 1);
        // After deleting the newer bill the screen shows the other one, still in Browsing.
        QCOMPARE(e.number(), n1);
        QCOMPARE(e.state(), BillState::Browsing);
    }

    void unauditAnsweredNoLeavesNoLogRow_data()
    {
        QTest::addColumn<bool>("issue");
        QTest::newRow("receipt (logs before the question)") << false;
        QTest::newRow("issue") << true;
    }
    // Answering no to the un-audit question changes nothing: only the question is shown, no 反审核
    // log row of any kind remains, and stock and flag stay as audited.
    void unauditAnsweredNoLeavesNoLogRow()
    {
        QFETCH(bool, issue);
        Fixture f;
        const BillKind& kind = issue ? otherIssueKind() : otherReceiptKind();
        BillEngine e(f.session(), kind);
        e.open();
        const QString n = saveBill(e, {receiptLine1});
        QVERIFY(e.AuditBill(auditDay));
        const QString audited = stockPrint(f.db(), stockTables);
        QVERIFY(e.openFromQuery(n, false));
        f.prompter().clear();
        f.prompter().answers = {false};
        QVERIFY(!e.UnauditBill());
        QCOMPARE(f.prompter().shown.size(), 1);
        QCOMPARE(f.prompter().shown.first().text, QStringLiteral("真的要反审单据吗？"));
        QCOMPARE(f.prompter().shown.first().title, QStringLiteral("单据反审"));
        // Uses like '反审核%' to catch any un-audit log row, not just this bill's.
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 日志 where 操作内容 like '反审核%'")), 0);
        QCOMPARE(auditFlag(f.db(), kind, n), 1);
        QCOMPARE(stockPrint(f.db(), stockTables), audited);
    }

    // Audit on an empty screen and audit or un-audit without the right are refused before any
    // question.
    void rightsAndEmptyBills()
    {
        Fixture f;
        BillEngine e(f.session(), otherReceiptKind());
        e.open();
        QCOMPARE(e.state(), BillState::Empty);
        QVERIFY(!e.AuditBill(auditDay));
        QCOMPARE(f.prompter().last(), QStringLiteral("没有记录可审核!"));
        const QString n = saveBill(e, {receiptLine1});
        // Removes both rights from the user 888 that the session is expected to run as.
        f.db().exec(QStringLiteral("update 权限密码 set 审核单据=0, 反审单据=0 where 工号='888'"));
        f.prompter().clear();
        QVERIFY(!e.AuditBill(auditDay));
        // The only message is the no-right text, under the 操作提示 title.
        QCOMPARE(f.prompter().texts(), QStringList{noRightText()});
        QCOMPARE(f.prompter().shown.first().title, QStringLiteral("操作提示"));
        QCOMPARE(auditFlag(f.db(), otherReceiptKind(), n), 0);

        // Gives back the audit right only, so the un-audit below is still refused.
        f.db().exec(QStringLiteral("update 权限密码 set 审核单据=1 where 工号='888'"));
        QVERIFY(e.AuditBill(auditDay));
        QVERIFY(e.openFromQuery(n, false));
        f.prompter().clear();
        QVERIFY(!e.UnauditBill());
        QCOMPARE(f.prompter().texts(), QStringList{noRightText()});
        QCOMPARE(auditFlag(f.db(), otherReceiptKind(), n), 1);
    }

    // Walks the screen through its states: Empty, Editing, Browsing over a list, and the audit and
    // un-audit modes from a query.
    void statesOfTheBillScreen()
    {
        Fixture f;
        BillEngine e(f.session(), otherReceiptKind());
        e.open();
        QCOMPARE(e.state(), BillState::Empty);
        e.NewBill(noon);
        QCOMPARE(e.state(), BillState::Editing);
        QCOMPARE(e.auditText(), QStringLiteral("未审核"));
        QCOMPARE(e.headerValue(QStringLiteral("操作员")).toString(), QStringLiteral("系统管理员"));
        // A fresh bill has 金额合计 shown as the text 0 and a single empty line in edit mode.
        QCOMPARE(e.headerValue(QStringLiteral("金额合计")).toString(), QStringLiteral("0"));
        QCOMPARE(e.lines().lineCount(), 1);
        QVERIFY(e.lines().isEditing());
        // Answering no to the close question keeps the screen open.
        f.prompter().answers = {false};
        QVERIFY(!e.CanClose());
        QCOMPARE(f.prompter().last(), QStringLiteral("您现正在录入其它入库单,要退出吗？"));
        e.CancelEdit();
        QCOMPARE(e.state(), BillState::Empty);
        QVERIFY(e.CanClose());

        const QString n1 = saveBill(e, {receiptLine1});
        const QString n2 = saveBill(e, {receiptLine2}, noon.addSecs(1));
        QCOMPARE(e.state(), BillState::Browsing);
        QCOMPARE(e.listSize(), 2);
        QCOMPARE(e.number(), n2);
        // First goes to the older bill; Prior at the first bill stays there.
        e.First();
        QCOMPARE(e.number(), n1);
        e.Prior();
        QCOMPARE(e.number(), n1);
        e.Next();
        QCOMPARE(e.number(), n2);
        QVERIFY(!e.lines().isEditing());
        QCOMPARE(e.toolbar().isEnabled(BillButton::Audit), true);

        QVERIFY(e.AuditBill(auditDay));
        // The audited bill stays on screen, but the screen is Empty and the browse list shrinks
        // from 2 to 1.
        QCOMPARE(e.state(), BillState::Empty);
        QCOMPARE(e.auditText(), QStringLiteral("已审核"));
        QCOMPARE(e.number(), n2); // stays on screen
        QCOMPARE(e.listSize(), 1);
        // Next moves to the remaining unaudited bill and back to Browsing.
        e.Next();
        QCOMPARE(e.number(), n1);
        QCOMPARE(e.state(), BillState::Browsing);

        // Opening the audited bill for un-audit gives UnauditMode, hides the audit button and
        // refuses Modify.
        QVERIFY(e.openFromQuery(n2, false));
        QCOMPARE(e.state(), BillState::UnauditMode);
        QCOMPARE(e.listSize(), 1);
        QVERIFY(!e.toolbar().auditVisible);
        QVERIFY(!e.ModifyBill());
        QVERIFY(e.openFromQuery(n1, true));
        QCOMPARE(e.state(), BillState::AuditMode);
        // Opening an unaudited bill without audit mode lands in plain Browsing.
        QVERIFY(e.openFromQuery(n1, false));
        QCOMPARE(e.state(), BillState::Browsing);
        // An unknown number fails and leaves the current bill on screen.
        QVERIFY(!e.openFromQuery(QStringLiteral("OJ-none"), true));
        QCOMPARE(e.number(), n1);
    }

    // Each row sets some filter fields and lists the remarks of the bills expected, in order.
    void queryFilters_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("partnerName");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QStringList>("expected"); // bill remarks, in order

        const QDate all(2026, 1, 1);
        // Default order is 客户名称: A店, B店, C店, Db店.
        QTest::newRow("everything, default order 客户名称")
            << QString() << QString() << QString() << all << QString()
            << QStringList{QStringLiteral("50%折"), QStringLiteral("过期_1"), QStringLiteral("过期X1"),
                           QStringLiteral("500折")};
        // % in the remark is matched literally, so 500折 does not match.
        QTest::newRow("percent taken literally") << QString() << QStringLiteral("%") << QString() << all
                                                 << QString() << QStringList{QStringLiteral("50%折")};
        // _ is matched literally, so 过期X1 does not match.
        QTest::newRow("underscore taken literally") << QString() << QStringLiteral("_") << QString() << all
                                                    << QString() << QStringList{QStringLiteral("过期_1")};
        // ! is matched literally too, and no remark contains it.
        QTest::newRow("bang taken literally")
            << QString() << QStringLiteral("!") << QString() << all << QString() << QStringList();
        // The remark is trimmed before matching, so both 过期 bills match.
        QTest::newRow("contains, trimmed")
            << QString() << QStringLiteral(" 过期 ") << QString() << all << QStringLiteral("单号")
            << QStringList{QStringLiteral("过期_1"), QStringLiteral("过期X1")};
        // b matches both B店 and Db店, so the match ignores case for this letter.
        QTest::newRow("customer name")
            << QString() << QString() << QStringLiteral("b") << all << QStringLiteral("单号")
            << QStringList{QStringLiteral("过期_1"), QStringLiteral("500折")};
        // A part of the bill number picks the bill saved two days after the others.
        QTest::newRow("bill number part") << QStringLiteral("20260304") << QString() << QString() << all
                                          << QString() << QStringList{QStringLiteral("过期X1")};
        QTest::newRow("date range") << QString() << QString() << QString() << QDate(2026, 3, 3)
                                    << QStringLiteral("单号") << QStringList{QStringLiteral("过期X1")};
        // Amounts are quantity × 24: 24, 48, 72 and 96, ascending.
        QTest::newRow("sort by amount")
            << QString() << QString() << QString() << all << QStringLiteral("金额合计")
            << QStringList{QStringLiteral("过期X1"), QStringLiteral("500折"), QStringLiteral("过期_1"),
                           QStringLiteral("50%折")};
        // Sort text that is not a known column gives the default order, and 商品 still holds its 3
        // rows afterwards.
        QTest::newRow("unknown sort text is not used")
            << QString() << QString() << QString() << all << QStringLiteral("金额合计 desc; drop table 商品")
            << QStringList{QStringLiteral("50%折"), QStringLiteral("过期_1"), QStringLiteral("过期X1"),
                           QStringLiteral("500折")};
    }
    // Saves four issues and runs BillQuery with each row's filter, then checks the statement rows
    // and the line query.
    void queryFilters()
    {
        QFETCH(QString, number);
        QFETCH(QString, remark);
        QFETCH(QString, partnerName);
        QFETCH(QDate, from);
        QFETCH(QString, sort);
        QFETCH(QStringList, expected);
        Fixture f;
        BillEngine e(f.session(), otherIssueKind());
        e.open();
        struct Bill
        {
            QString remark, customer, quantity;
            QDateTime when;
        };
        // Quantities 4, 3, 2 and 1 件 at 24 give totals 96, 72, 48 and 24; the last bill is two
        // days later.
        const QList<Bill> bills{
            {QStringLiteral("50%折"), QStringLiteral("A店"), QStringLiteral("4"), noon},
            {QStringLiteral("过期_1"), QStringLiteral("B店"), QStringLiteral("3"), noon.addSecs(1)},
            {QStringLiteral("500折"), QStringLiteral("Db店"), QStringLiteral("2"), noon.addSecs(2)},
            {QStringLiteral("过期X1"), QStringLiteral("C店"), QStringLiteral("1"),
             noon.addDays(2).addSecs(3)},
        };
        for (const Bill& b : bills) {
            LineInput l = receiptLine1;
            l.quantity = b.quantity;
            QVERIFY(!saveBill(e, {l}, b.when,
                              {{QStringLiteral("备注"), b.remark}, {QStringLiteral("客户名称"), b.customer}})
                         .isEmpty());
        }
        BillQuery q(f.session(), otherIssueKind());
        BillQueryFilter filter;
        filter.number = number;
        filter.remark = remark;
        filter.partnerName = partnerName;
        filter.from = from;
        filter.to = QDate(2026, 12, 31);
        filter.sort = sort;
        QStringList got;
        for (const Row& r : q.run(filter))
            got << r.value("备注").toString();
        QCOMPARE(got, expected);
        // Queries show no messages.
        QVERIFY(f.prompter().shown.isEmpty());
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 商品")), 3);

        // The statement print runs over the same filter.
        QVERIFY(q.statementRows(filter).isEmpty()); // other issues have none
        BillKind withStatement = otherIssueKind();
        withStatement.print.hasStatement = true;
        withStatement.print.statementColumns = {QStringLiteral("单号"), QStringLiteral("备注"),
                                                QStringLiteral("金额合计")};
        QStringList statement;
        for (const Row& r : BillQuery(f.session(), withStatement).statementRows(filter))
            statement << r.value("备注").toString();
        // With a statement configured, the same filter yields the same bills in the same order.
        QCOMPARE(statement, expected);

        const Rows lines = q.lines(QStringLiteral("QT20260302120000"));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().value("大单位").toString(), QStringLiteral("件"));
        // The line query also returns a 颜色 column.
        QCOMPARE(lines.first().indexOf(QStringLiteral("颜色")) >= 0, true);
    }

    void printsTheStoredBill_data()
    {
        QTest::addColumn<bool>("issue");
        QTest::newRow("receipt") << false;
        QTest::newRow("issue") << true;
    }
    // PreparePrint fills a report from the stored bill: title, two data rows, one page with the
    // company name, number, goods, operator and the total 61.5 written in words.
    void printsTheStoredBill()
    {
        QFETCH(bool, issue);
        Fixture f;
        const BillKind& kind = issue ? otherIssueKind() : otherReceiptKind();
        // The kind's template file must be in the database folder before printing.
        QVERIFY(installTemplate(f.tdb.folder(), kind.print.templateFile));
        f.db().exec(QStringLiteral("insert into 报表参数(公司名) values('铭泽商贸')"));

        BillEngine e(f.session(), kind);
        e.open();
        Report none;
        // With nothing on screen there is nothing to print.
        QVERIFY(!e.PreparePrint(none)); // nothing on screen
        const QString n = saveBill(e, {receiptLine1, receiptLine2});
        Report report;
        QVERIFY(e.PreparePrint(report));
        QCOMPARE(report.title(), kind.print.title);
        QCOMPARE(report.dataSet().rowCount(), 2);
        const QList<ReportPage> pages = report.layout();
        QCOMPARE(pages.size(), 1);
        const QString text = pages.first().texts().join(QLatin1Char('|'));
        QVERIFY2(text.contains(QStringLiteral("铭泽商贸")), qPrintable(text));
        QVERIFY2(text.contains(n), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("可乐")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("陆拾壹圆伍角")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("系统管理员")), qPrintable(text));

        Report fromQuery;
        // Printing by number from a query gives the same two rows.
        QVERIFY(e.PreparePrint(fromQuery, n, true));
        QCOMPARE(fromQuery.dataSet().rowCount(), 2);
    }

    // The default warehouse stored for 其它出库 is used only when that warehouse exists.
    void defaultWarehouseMustExist_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a warehouse") << QStringLiteral("二号仓") << QStringLiteral("二号仓");
        // Until one is set, the first warehouse: no line goes without a warehouse.
        QTest::newRow("never set") << QString() << QStringLiteral("一号仓");
        QTest::newRow("a removed warehouse") << QStringLiteral("三号仓") << QStringLiteral("一号仓");
    }
    void defaultWarehouseMustExist()
    {
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        Fixture f;
        if (!setting.isEmpty())
            f.ws.settings->setDefaultWarehouse(QStringLiteral("其它出库"), setting);
        BillEngine e(f.session(), otherIssueKind());
        QCOMPARE(e.defaultWarehouse(), expected);
        // The receipt kind reads its own setting, so it keeps the first warehouse.
        QCOMPARE(BillEngine(f.session(), otherReceiptKind()).defaultWarehouse(), QStringLiteral("一号仓"));
    }
};

// Expands to the test program's main for this class.
MZT_TEST_MAIN(TestOtherBills)
#include "tst_otherbills.moc"
