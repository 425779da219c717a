/*
 * Exercises BooksCheck against one business day that Fixture builds through the bill service, the
 * counter, the settlement desk and bank transfers. On the untouched books every rule agrees. Each
 * hand-written SQL corruption is reported by exactly its listed rules, naming the subject, the
 * stored and expected figures and the documents. A repair changes nothing when answered No, and
 * otherwise writes one log row. A check run while a second connection audits bills sees only its
 * starting state, and a cancel from the progress callback stops it. Every test builds a fresh
 * Fixture and returns at once if building it already failed.
 */
#include "testdb.h"

#include "billtestkit.h"

#include "bookscheck.h"
#include "decimal.h"
#include "otherbills.h"
#include "pos.h"
#include "purchasebills.h"
#include "salesbills.h"
#include "settlement.h"
#include "stocktake.h"
#include "transferbills.h"
#include "transfers.h"

#include <QSet>

using namespace mzt;
using namespace mzt::test;

namespace {

// One fixed date for every bill, audit, payment and transfer, so nothing in the books depends on
// when the test runs.
const QDate day(2026, 3, 2);

// Minutes past 08:00 on that day; for example at(50) is 08:50 and at(51) is 08:51, the counter's
// opening and checkout times.
QDateTime at(int minute)
{
    return QDateTime(day, QTime(8, 0).addSecs(60 * minute));
}

// The quantity is a whole number, and the price is given as text and read by Decimal::fromText.
// The target stays empty except on transfer lines, where it names the receiving warehouse.
BillLineInput line(const QString& code, const QString& unit, int quantity, const QString& price,
                   const QString& warehouse, const QString& target = {})
{
    BillLineInput in;
    in.code = code;
    in.unit = unit;
    in.quantity = Decimal(quantity);
    in.price = Decimal::fromText(price);
    in.warehouse = warehouse;
    in.targetWarehouse = target;
    return in;
}

// A business day through the bill service, the counter and the desks: the opening stock of two
// warehouses as an audited other receipt; a goods receipt and a purchase return of supplier
// 供应商一; a sale, a sales return and a counter sale; an other issue, a transfer and a
// stock-take; a sale audited and taken back, one left unaudited; part of the customer's debt
// received at the desk, part of the supplier's paid, money moved between the accounts. The
// numbers of the bills by name ("J", "X", "POS" …), the receipt's code as "SK".
struct Fixture : BillFixture
{
    // Maps the fixture's own names ("J", "X-open", "POS", "SK", "BK" …) to the numbers or codes
    // the services returned. Corruption rows bind their SQL parameters through it and fill
    // "{name}" in subjects with it.
    QHash<QString, QString> numbers;

    Fixture()
    {
        Database& d = db();
        // Warehouses come first because every later line names one of them.
        for (const QString& w : {QStringLiteral("一号仓"), QStringLiteral("二号仓")})
            addWarehouse(d, w);
        addBoxedGoods(d, QStringLiteral("G1"), QStringLiteral("矿泉水[1件*12盒*10个]"),
                      QStringLiteral("0.5"));
        GoodsItem noodles = noodleGoods();
        noodles.code = QStringLiteral("G2");
        noodles.remark = QStringLiteral("6902");
        addGoods(d, noodles);
        d.exec(QStringLiteral(
            "insert into 客户(编码,公司名,性质,结账方式) values('K1','客户一','批价','现金')"));
        d.exec(QStringLiteral("insert into 供应商(编码,公司名) values('S1','供应商一')"));
        // Each account is written to both 银行帐户表 and 银行账户. In 银行帐户表, 期未额 starts equal to 期初额 (1000
        // and 5000), since no ledger rows exist yet. In 银行账户, 期初额 is 0.
        for (const auto& [code, name, opening] :
             {std::tuple{"01", "现金", "1000"}, std::tuple{"02", "工商银行", "5000"}}) {
            d.exec(QStringLiteral("insert into 银行帐户表(编号,账户名称,期初额,期未额) values(?,?,?,?)"),
                   {QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(opening),
                    QString::fromUtf8(opening)});
            d.exec(QStringLiteral("insert into 银行账户(科目编码,科目名称,期初额) values(?,?,0)"),
                   {QString::fromUtf8(code), QString::fromUtf8(name)});
        }

        // Traced for G1 in 一号仓, counting 件 as 120个 and 盒 as 10个 as the goods' pack text gives: 20件
        // is 2400, +30盒 gives 2700, −3盒 gives 2670, −35个 gives 2635, +5个 gives 2640, and −4盒 moved
        // out gives 2600. That 2600 is the figure the warehouse-journal corruption expects.
        audited(QStringLiteral("OJ"), otherReceiptKind(), {},
                {line("G1", "件", 20, "60", "一号仓"), line("G1", "件", 10, "60", "二号仓"),
                 line("G2", "件", 5, "144", "一号仓")});
        audited(QStringLiteral("J"), goodsReceiptKind(), supplier(),
                {line("G1", "盒", 30, "5.2", "一号仓"), line("G2", "包", 100, "0.55", "二号仓")});
        audited(QStringLiteral("CH"), purchaseReturnKind(), supplier(),
                {line("G1", "盒", 3, "5.2", "一号仓")});
        audited(QStringLiteral("X"), salesOutboundKind(), customer(),
                {line("G1", "个", 35, "0.9", "一号仓"), line("G2", "袋", 2, "20", "一号仓")});
        audited(QStringLiteral("XT"), salesReturnKind(), customer(), {line("G1", "个", 5, "0.9", "一号仓")});
        audited(QStringLiteral("QT"), otherIssueKind(), {}, {line("G1", "盒", 2, "5", "二号仓")});
        audited(QStringLiteral("DBd"), stockTransferKind(), {},
                {line("G1", "盒", 4, "5", "一号仓", "二号仓")});
        // The stock-take names its place in the header's 货位, so its line carries no warehouse. It
        // counts 95包 of G2 in 二号仓, where J put 100包.
        HeaderValues count;
        count.insert(QStringLiteral("货位"), QStringLiteral("二号仓"));
        BillLineInput counted = line("G2", "包", 95, "0.5", {});
        audited(QStringLiteral("PD"), stockTakeKind(), count, {counted});
        // X-back is audited, then taken back with Unaudit, leaving a bill that went through audit
        // but is now open.
        audited(QStringLiteral("X-back"), salesOutboundKind(), customer(),
                {line("G1", "个", 7, "1", "二号仓")});
        {
            BillService service(session(), salesOutboundKind());
            const BillResult undone = service.Unaudit(numbers.value(QStringLiteral("X-back")));
            QVERIFY2(undone.done(), qPrintable(undone.text));
        }
        // X-open is only saved, at 08:40, and never audited; it must leave no journal rows, which
        // the "unaudited sale" corruption relies on.
        saved(QStringLiteral("X-open"), salesOutboundKind(), customer(), {line("G1", "个", 9, "1", "一号仓")},
              40);

        PosSale pos(session(), QStringLiteral("一号仓"), QStringLiteral("现金"));
        QVERIFY(pos.open(at(50)));
        // Both entries pass G2's remark "6902", so the sale holds two of G2.
        pos.HandleEntry(QStringLiteral("6902"));
        pos.HandleEntry(QStringLiteral("6902"));
        const PosCheckout c = pos.Checkout(at(51));
        QVERIFY(c.payable);
        // Pays 100 against the sale's due amount. On failure the prompter's texts are joined into
        // the message, since that is where the counter reports problems.
        QVERIFY2(pos.PayPosSale(c.number, c.due, Decimal(100), day),
                 qPrintable(prompter().texts().join(u'|')));
        numbers.insert(QStringLiteral("POS"), c.number);

        // 10 is taken from 客户一 at the receivables desk and 50 is paid to 供应商一 at the payables
        // desk. The receipt's code is kept as "SK" for the ledger and duplicate-code corruptions.
        numbers.insert(QStringLiteral("SK"),
                       pay(ReceivablesConfig(), QStringLiteral("客户一"), QStringLiteral("10")));
        pay(PayablesConfig(), QStringLiteral("供应商一"), QStringLiteral("50"));

        // 300 is moved from 工商银行 to 现金. The transfer must be saved (non-empty number) and then
        // audited to reach the ledgers.
        BankTransfers transfers(session());
        TransferEntry move;
        move.date = day;
        move.amount = QStringLiteral("300");
        move.from = QStringLiteral("工商银行");
        move.to = QStringLiteral("现金");
        move.handler = QStringLiteral("出纳");
        const QString transfer = transfers.SaveTransfer(move);
        QVERIFY(!transfer.isEmpty());
        QVERIFY(transfers.AuditTransfer(transfer));
        numbers.insert(QStringLiteral("BK"), transfer);
        // Clearing the prompter leaves each test only the prompts and answers of its own calls.
        prompter().clear();
    }

    // Header of supplier S1 / 供应商一, used by the receipt, the purchase return and the pending
    // receipts of postingMeanwhileIsNotSeen.
    static HeaderValues supplier()
    {
        HeaderValues h;
        h.insert(QStringLiteral("供应商"), QStringLiteral("S1"));
        h.insert(QStringLiteral("公司名"), QStringLiteral("供应商一"));
        return h;
    }

    // Header of customer K1 / 客户一, settled through the 现金 account.
    static HeaderValues customer()
    {
        HeaderValues h;
        h.insert(QStringLiteral("客户编码"), QStringLiteral("K1"));
        h.insert(QStringLiteral("客户名称"), QStringLiteral("客户一"));
        h.insert(QStringLiteral("帐户"), QStringLiteral("现金"));
        return h;
    }

    // Saves a draft stamped at(minute) with a new BillService. The save must be both done and
    // stored, and the bill's number is recorded under the name.
    void saved(const QString& name, const BillKind& kind, const HeaderValues& header,
               const QList<BillLineInput>& lines, int minute)
    {
        BillDraft draft;
        draft.header = header;
        draft.lines = lines;
        draft.moment = at(minute);
        const BillResult r = BillService(session(), kind).Save(draft);
        QVERIFY2(r.done() && r.stored, qPrintable(r.text));
        numbers.insert(name, r.number);
    }

    // The minute is twice the number of bills recorded so far, so bills get rising times: OJ at
    // 08:00, J at 08:02, CH at 08:04 … and X-back, the ninth, at 08:16. After saving, the bill is
    // audited on the fixed day.
    void audited(const QString& name, const BillKind& kind, const HeaderValues& header,
                 const QList<BillLineInput>& lines)
    {
        saved(name, kind, header, lines, int(numbers.size()) * 2);
        const BillResult r = BillService(session(), kind).Audit(numbers.value(name), {}, day);
        QVERIFY2(r.done(), qPrintable(r.text));
    }

    // Part of the party's first open debt taken at the desk and audited; the payment's code.
    QString pay(const SettlementConfig& c, const QString& party, const QString& amount)
    {
        // Takes the first open-debt row whose owed column, named by the config, is above zero. If
        // no such row exists, or the cashier figures cannot be opened, the failure is recorded and
        // an empty code is returned.
        Settlement desk(session(), c);
        const Rows open = desk.OpenDebts(party);
        const auto owing = std::find_if(open.cbegin(), open.cend(), [&c](const Row& r) {
            return Decimal::fromVariant(r.value(c.owed)) > Decimal();
        });
        if (owing == open.cend()) {
            QTest::qFail("no open debt", __FILE__, __LINE__);
            return {};
        }
        // A debt is keyed by its 处理单据 together with the config's debt-code column.
        const DebtKey key{owing->value(QStringLiteral("处理单据")).toString(),
                          owing->value(c.debtCode).toString()};
        const std::optional<CashierFigures> figures = desk.OpenCashier(party, key);
        if (!figures) {
            QTest::qFail("no cashier figures", __FILE__, __LINE__);
            return {};
        }
        DeskHeader h;
        h.date = day;
        h.account = QStringLiteral("现金");
        h.method = QStringLiteral("现金");
        QString code;
        // Paid is not enough: the payment must also be audited, or it would not count as settled.
        // Either failure records the prompter's texts.
        if (desk.TakePayment(h, party, *figures, amount, &code) != TakeResult::Paid ||
            !desk.AuditPayment(code))
            QTest::qFail(qPrintable(prompter().texts().join(u'|')), __FILE__, __LINE__);
        return code;
    }

    // Each call builds a new BooksCheck on the fixture's database, so each result reads the
    // database as it is at that moment.
    BooksCheckResult check(const BooksCheckOptions& o = {}) { return BooksCheck(db()).Run(o); }
};

QString describe(const BooksCheckResult& r)
{
    return r.textLines().join(u'\n');
}

// Only which rules fired matters here, not how many findings each one has.
QSet<BookRule> rulesFound(const BooksCheckResult& r)
{
    QSet<BookRule> rules;
    for (const BookFinding& f : r.findings)
        rules.insert(f.rule);
    return rules;
}

} // namespace

// Lets BookRule be a column of the data-driven tests and be read back with QFETCH.
Q_DECLARE_METATYPE(BookRule)

class TestBooksCheck final : public QObject
{
    Q_OBJECT

private slots:
    // After a business day every rule agrees, and each has read rows of its own.
    void businessDayIsClean()
    {
        // QVERIFY and qFail inside the Fixture constructor return from the constructor only. The
        // test has to check the failed flag itself before using the fixture.
        Fixture f;
        if (QTest::currentTestFailed())
            return;
        const BooksCheckResult r = f.check();
        QVERIFY2(r.clean(), qPrintable(describe(r)));
        // Exactly one tally per rule, and every rule must have read at least one row, so none of
        // them agrees merely by reading nothing.
        QCOMPARE(r.tallies.size(), AllBookRules().size());
        for (const BookRule rule : AllBookRules()) {
            const BookRuleTally* t = r.tallyOf(rule);
            QVERIFY2(t, qPrintable(BookRuleTitle(rule)));
            QVERIFY2(t->rowsChecked > 0, qPrintable(BookRuleTitle(rule)));
        }
        // The summary's last line carries the pass text.
        QVERIFY(r.textLines().last().contains(QStringLiteral("通过")));
    }

    // One corruption a row: the rules that disagree, the subject and the document named.
    void corruptionIsFound_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("bound"); // fixture numbers bound in order
        QTest::addColumn<QList<BookRule>>("rules");
        QTest::addColumn<BookRule>("rule");   // the finding looked at
        QTest::addColumn<QString>("subject"); // in its subject ("{X}": the bill's number)
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");

        using R = BookRule;
        // Adding 1 to 一号仓's G1 makes the stored figure 2601 against the journal's 2600. The 库存
        // totals no longer match the warehouses either.
        QTest::newRow("warehouse row off its journal")
            << "update 一号仓 set 数量=数量+1 where 编码='G1'" << QStringList{}
            << QList<R>{R::WarehouseJournal, R::StockTotals} << R::WarehouseJournal << "一号仓 G1"
            << "数量 2601"
            << "数量 2600";
        QTest::newRow("库存 金额 off the warehouses")
            << "update 库存 set 金额=金额+5 where 编码='G2'" << QStringList{} << QList<R>{R::StockTotals}
            << R::StockTotals << "G2"
            << ""
            << "";
        QTest::newRow("组合库存 not the pack text")
            << "update 库存 set 组合库存='9件' where 编码='G1'" << QStringList{} << QList<R>{R::PackText}
            << R::PackText << "G1"
            << "9件"
            << "31件10盒";
        // With J's G2 journal rows gone, the journal shows 0 against the line's 100包 in 二号仓. The
        // warehouse table also no longer matches its journal.
        QTest::newRow("journal rows of an audited receipt gone")
            << "delete from 库存流水 where 单据类型='J' and 编码='G2'" << QStringList{}
            << QList<R>{R::WarehouseJournal, R::BillJournal} << R::BillJournal << "{J} 二号仓 G2"
            << "数量 0"
            << "数量 100";
        // J's G1 line holds 300 (30盒 as 300), so adding 10 makes the line say 310 while the
        // journal still holds 300.
        QTest::newRow("line of an audited receipt changed")
            << "update 进货子 set 数量=数量+10 where 单号=? and 编码='G1'" << QStringList{"J"}
            << QList<R>{R::BillJournal} << R::BillJournal << "{J} 一号仓 G1"
            << "数量 300"
            << "数量 310";
        // DBd moved 4盒, that is 40, into 二号仓. Cutting the line by 10 makes it expect 30 on the
        // receiving side.
        QTest::newRow("transfer line changed")
            << "update 库存调拨子 set 数量=数量-10 where 单号=?" << QStringList{"DBd"}
            << QList<R>{R::BillJournal} << R::BillJournal << "{DBd} 二号仓 G1"
            << "数量 40"
            << "数量 30";
        // With X flagged unaudited, its journal rows and its single receivable row are both found
        // where none should be.
        QTest::newRow("audited sale marked unaudited")
            << "update 销售主 set 审核标志=0 where 单号=?" << QStringList{"X"}
            << QList<R>{R::BillJournal, R::BillDebt} << R::BillDebt << "{X}"
            << "1 行"
            << "0 行";
        // Copies X's 一号仓 journal rows under X-open's number. The bound list is X-open and then X,
        // in the order of the two "?". The unaudited X-open then shows −35 of G1 where 0 is
        // expected.
        QTest::newRow("journal rows for an unaudited sale")
            << "insert into 库存流水(编码,仓库,单据类型,单号,序号,数量,金额,时间,操作员) "
               "select 编码,仓库,单据类型,?,序号,数量,金额,时间,操作员 from 库存流水 where 单号=? and "
               "仓库='一号仓'"
            << QStringList{"X-open", "X"} << QList<R>{R::WarehouseJournal, R::BillJournal} << R::BillJournal
            << "{X-open} 一号仓 G1"
            << "数量 -35"
            << "数量 0";
        QTest::newRow("receivable of a sale missing")
            << "delete from 销售应收款表 where 处理单据=?" << QStringList{"X"}
            << QList<R>{R::BillDebt, R::PartyBalance} << R::BillDebt << "{X}"
            << "0 行"
            << "1 行";
        // A second payable, with code 'YF-X', is copied from J's own, so J shows two payable rows
        // where one is expected.
        QTest::newRow("payable twice")
            << "insert into 采购应付款表(应付款编码,处理单据,供应商,应付金额,去零头,已付金额,"
               "还欠进货款,付清状态) select 'YF-X',处理单据,供应商,应付金额,0,0,应付金额,"
               "'未付清' from 采购应付款表 where 处理单据=?"
            << QStringList{"J"} << QList<R>{R::BillDebt} << R::BillDebt << "{J}"
            << "2 行"
            << "1 行";
        QTest::newRow("customer's owed moved by hand")
            << "update 销售应收款表 set 欠款=欠款+3 where 处理单据=?" << QStringList{"X"}
            << QList<R>{R::PartyBalance} << R::PartyBalance << "客户一"
            << ""
            << "";
        QTest::newRow("payment to a supplier lost")
            << "delete from 采购付款表" << QStringList{} << QList<R>{R::PartyBalance} << R::PartyBalance
            << "供应商一"
            << ""
            << "";
        QTest::newRow("account's 期未额 moved")
            << "update 银行帐户表 set 期未额=期未额+1 where 账户名称='现金'" << QStringList{}
            << QList<R>{R::AccountBalance} << R::AccountBalance << "现金"
            << ""
            << "";
        QTest::newRow("ledger row's 余额 wrong")
            << "update 现金明细表 set 余额=余额+1 where 编码=?" << QStringList{"SK"}
            << QList<R>{R::LedgerBalance} << R::LedgerBalance << "现金"
            << ""
            << "";
        QTest::newRow("ledger amount changed")
            << "update 现金明细表 set 借方发生=借方发生+2 where 编码=?" << QStringList{"SK"}
            << QList<R>{R::AccountBalance, R::LedgerBalance} << R::AccountBalance << "现金"
            << ""
            << "";
        // X's number is put into another bill table, so one number names two bills.
        QTest::newRow("bill number in two tables")
            << "insert into 其它入库主(单号,审核标志) values(?,0)" << QStringList{"X"}
            << QList<R>{R::DuplicateNumber} << R::DuplicateNumber << "{X}"
            << "2 张单据"
            << "1 张单据";
        // The receipt code "SK" is reused as a transfer's 单据, so one money code names two
        // documents.
        QTest::newRow("money code in two documents")
            << "insert into 存取款表(单据,金额,转出帐户,转入帐户,审核状态) values(?,1,'现金','工商银行',0)"
            << QStringList{"SK"} << QList<R>{R::DuplicateNumber} << R::DuplicateNumber << "{SK}"
            << "2 张单据"
            << "1 张单据";
        // Lines are added under a number that has no header, and the subject names the line table
        // and that number.
        QTest::newRow("lines without a header")
            << "insert into 销售子(单号,编码,数量,金额) values('X-GONE','G1',1,1)" << QStringList{}
            << QList<R>{R::OrphanLines} << R::OrphanLines << "销售子 X-GONE"
            << "1 行明细"
            << "0 行明细";
        QTest::newRow("counter receipt unaudited")
            << "update 销售收款表 set 审核标志=0 where 处理单号=?" << QStringList{"POS"}
            << QList<R>{R::CounterSale} << R::CounterSale << "{POS}"
            << ""
            << "";
        QTest::newRow("counter receivable left open")
            << "update 销售应收款表 set 付清状态='未付清' where 处理单据=?" << QStringList{"POS"}
            << QList<R>{R::CounterSale} << R::CounterSale << "{POS}"
            << ""
            << "";
    }
    // Binds the fixture numbers named in "bound" in order, applies the corruption (which must
    // change at least one row), and fills the "{name}" placeholders of the subject. The set of
    // rules that fire must equal the listed set exactly. Of the findings of the chosen rule whose
    // subject contains the text, the last one is examined.
    void corruptionIsFound()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, bound);
        QFETCH(QList<BookRule>, rules);
        QFETCH(BookRule, rule);
        QFETCH(QString, subject);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        Fixture f;
        if (QTest::currentTestFailed())
            return;
        QVariantList values;
        for (const QString& name : bound)
            values << f.numbers.value(name);
        QVERIFY(f.db().exec(sql, values) > 0);
        for (auto it = f.numbers.cbegin(); it != f.numbers.cend(); ++it)
            subject.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());

        const BooksCheckResult r = f.check();
        QVERIFY(!r.clean());
        QCOMPARE(rulesFound(r), QSet<BookRule>(rules.cbegin(), rules.cend()));
        const BookFinding* finding = nullptr;
        for (const BookFinding& x : r.findings)
            if (x.rule == rule && x.subject.contains(subject))
                finding = &x;
        QVERIFY2(finding, qPrintable(describe(r)));
        // An empty stored or expected column skips that prefix check. The two figures must still
        // differ, and the finding must name at least one document.
        if (!stored.isEmpty())
            QVERIFY2(finding->stored.startsWith(stored), qPrintable(finding->stored));
        if (!expected.isEmpty())
            QVERIFY2(finding->expected.startsWith(expected), qPrintable(finding->expected));
        QVERIFY2(finding->stored != finding->expected, qPrintable(finding->stored));
        QVERIFY(!finding->documents.isEmpty());
        QVERIFY(r.findingsOf(rule) > 0);
    }

    // A repair recomputes the derived figure from what it derives from, in one transaction with
    // its log row; the rule agrees again and the documents are as they were.
    void repairRestoresTheRule_data()
    {
        // Each row corrupts one derived figure, then runs the repair for it. The number column
        // picks the repair: 0 for 库存, 1 for 组合库存, and anything else for the 现金 account.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QList<BookRule>>("rules");
        QTest::addColumn<int>("repair"); // 0 库存, 1 组合库存, 2 the account 现金
        using R = BookRule;
        // 数量 moved leaves 组合库存 behind it: both come back from the warehouses.
        QTest::newRow("库存") << "update 库存 set 数量=数量+5,金额=金额-3 where 编码='G1'"
                              << QList<R>{R::StockTotals, R::PackText} << 0;
        QTest::newRow("组合库存") << "update 库存 set 组合库存='' where 编码='G2'" << QList<R>{R::PackText}
                                  << 1;
        QTest::newRow("期未额") << "update 银行帐户表 set 期未额=0 where 账户名称='现金'"
                                << QList<R>{R::AccountBalance} << 2;
    }
    // The counts of 库存流水 and 现金明细表 are taken before the corruption. A repair may change only
    // derived figures, so both counts must be the same at the end.
    void repairRestoresTheRule()
    {
        QFETCH(QString, sql);
        QFETCH(QList<BookRule>, rules);
        QFETCH(int, repair);
        const QSet<BookRule> found(rules.cbegin(), rules.cend());
        Fixture f;
        if (QTest::currentTestFailed())
            return;
        Database& db = f.db();
        const qint64 journal = count(db, QStringLiteral("select count(*) from 库存流水"));
        const qint64 ledger = count(db, QStringLiteral("select count(*) from 现金明细表"));
        db.exec(sql);
        QCOMPARE(rulesFound(f.check()), found);

        // The single scripted answer No is used by the first run, which must return −1 and leave
        // the findings as they were.
        f.prompter().answers = {false};
        auto run = [&] {
            switch (repair) {
            case 0:
                return BooksCheck::RepairStockTotals(f.session());
            case 1:
                return BooksCheck::RepairPackTexts(f.session());
            default:
                return BooksCheck::RepairAccountBalance(f.session(), QStringLiteral("现金"));
            }
        };
        QCOMPARE(run(), -1); // answered No: nothing changes
        QCOMPARE(rulesFound(f.check()), found);

        // The second run returns 1 and must add exactly one log row. Exactly one row starting with
        // 数据校验 must exist in all, so the refused run wrote none.
        const qint64 logs = count(db, QStringLiteral("select count(*) from 日志"));
        QCOMPARE(run(), 1);
        const BooksCheckResult after = f.check();
        QVERIFY2(after.clean(), qPrintable(describe(after)));
        QCOMPARE(count(db, QStringLiteral("select count(*) from 日志 where 操作内容 like '数据校验%'")), 1);
        QCOMPARE(count(db, QStringLiteral("select count(*) from 日志")), logs + 1);
        QCOMPARE(count(db, QStringLiteral("select count(*) from 库存流水")), journal);
        QCOMPARE(count(db, QStringLiteral("select count(*) from 现金明细表")), ledger);
    }

    // Another workstation audits bills while the check runs (between its steps): the check
    // reads the state it began with, so it agrees and counts exactly the rows of that state.
    void postingMeanwhileIsNotSeen()
    {
        Fixture f;
        if (QTest::currentTestFailed())
            return;
        // Six receipts are saved but left unaudited, at 09:00 to 09:05. Their G1 lines alternate
        // between 二号仓 (even i) and 一号仓 (odd i), and they are clean before the check.
        QStringList pending;
        for (int i = 0; i < 6; ++i) {
            f.saved(QStringLiteral("J%1").arg(i), goodsReceiptKind(), Fixture::supplier(),
                    {line("G1", "件", 1 + i, "60", i % 2 ? "一号仓" : "二号仓"),
                     line("G2", "包", 5, "0.6", "一号仓")},
                    60 + i);
            pending << f.numbers.value(QStringLiteral("J%1").arg(i));
        }
        const BooksCheckResult before = f.check();
        QVERIFY2(before.clean(), qPrintable(describe(before)));

        // The second connection acts as another workstation. Each progress call audits one pending
        // receipt through it, until none are left.
        const std::unique_ptr<Database> second = f.tdb.secondConnection();
        Workstation other(*second, f.tdb.folder());
        BooksCheckOptions o;
        int steps = 0;
        o.progress = [&](double, const QString&) {
            ++steps;
            if (pending.isEmpty())
                return;
            const BillResult r =
                BillService(*other.session, goodsReceiptKind()).Audit(pending.takeFirst(), {}, day);
            QVERIFY2(r.done(), qPrintable(r.text));
        };
        const BooksCheckResult during = f.check(o);
        // All six were audited during the run, and there were more progress steps than audits.
        QVERIFY(pending.isEmpty());
        QVERIFY(steps > 6);
        QVERIFY2(during.clean(), qPrintable(describe(during)));
        // The running check counted the same rows for every rule as the check before the audits,
        // so it read only its starting state.
        for (const BookRuleTally& t : before.tallies)
            QCOMPARE(during.tallyOf(t.rule)->rowsChecked, t.rowsChecked);

        // Afterwards the audits are seen, and agree.
        const BooksCheckResult after = f.check();
        QVERIFY2(after.clean(), qPrintable(describe(after)));
        // Once the audits are visible the books still agree. BillDebt reads as many rows as
        // before, while PartyBalance reads more.
        QVERIFY(after.tallyOf(BookRule::BillDebt)->rowsChecked ==
                before.tallyOf(BookRule::BillDebt)->rowsChecked);
        QVERIFY(after.tallyOf(BookRule::PartyBalance)->rowsChecked >
                before.tallyOf(BookRule::PartyBalance)->rowsChecked);
    }

    // A cancel between the steps ends the check, marked as not complete.
    void cancelEndsTheCheck()
    {
        Fixture f;
        if (QTest::currentTestFailed())
            return;
        std::atomic<bool> cancel = false;
        BooksCheckOptions o;
        o.cancel = &cancel;
        // Progress beyond 0.3 sets the flag, so the check stops part-way between steps.
        o.progress = [&](double fraction, const QString&) {
            if (fraction > 0.3)
                cancel = true;
        };
        const BooksCheckResult r = f.check(o);
        QVERIFY(r.cancelled);
        QVERIFY(!r.clean());
        // Fewer tallies than rules shows that later rules never ran. No transaction may be left
        // open on the database afterwards.
        QVERIFY(r.tallies.size() < AllBookRules().size());
        QVERIFY(!f.db().inTransaction());
    }
};

MZT_TEST_MAIN(TestBooksCheck)

#include "tst_bookscheck.moc"
