/*
 * Exercises the counter sale (PosSale): scanning barcodes into lines, and checking out into a
 * stored, unaudited sale. Paying audits that sale and writes its receivable, receipt and cash
 * ledger rows. The tests also cover parking and recalling sales, voiding, member discounts,
 * receipt printing and the customer display. Each test opens a counter at 门店 paying into 前台现金 at a
 * fixed moment, and a Workstation on a second connection acts as another till to show that a sale
 * is paid once. Messages reach the fixture's prompter, whose shown list and answers let tests
 * check and steer every dialog. Print and display settings are saved to the test folder before the
 * counter opens.
 */
#include "testdb.h"

#include "billtestkit.h"
#include "fakedisplay.h"

#include "decimal.h"
#include "pos.h"
#include "report.h"
#include "settlement.h"

#include <QFile>

using namespace mzt;
using namespace mzt::test;

namespace {

// Fixed moment for checkout and parking. Sale numbers are POS, this moment's digits and the site
// in parentheses, which are empty at the default site.
const QDateTime noon(QDate(2026, 3, 2), QTime(12, 0, 0));
// Date passed to PayPosSale and stored as the receipt's 收款日期.
const QDate payDay(2026, 3, 2);

// The counter's warehouse 门店 and a second warehouse 总仓, the cash account 前台现金 holding
// 100, and three goods: G1 (1件*12袋*24包, barcode 6901, 售价 0.9 a 包), G2 (个, barcode 6902,
// 售价 12.5) and G3 (个, barcode 6903, retired). 1000 of each in every stock table.
struct Fixture : BillFixture
{
    Fixture()
    {
        Database& d = tdb.db();
        for (const QString& w : {QStringLiteral("门店"), QStringLiteral("总仓")})
            addWarehouse(d, w);
        // Opening and closing balance of 100. Every cash check below is 100 plus what was paid.
        d.exec(QStringLiteral(
            "insert into 银行帐户表(编号,账户名称,期初额,期未额) values('01','前台现金',100,100)"));
        GoodsItem noodles = noodleGoods();
        // The barcode is kept in the goods remark, and scanning 6901 finds G1 through it.
        noodles.remark = QStringLiteral("6901");
        addGoods(d, noodles);
        GoodsItem cup{.code = QStringLiteral("G2"),
                      .name = QStringLiteral("保温杯"),
                      .unit = QStringLiteral("个"),
                      .bigUnit = QStringLiteral("个"),
                      .smallPack = 1,
                      .packing = QStringLiteral("1个"),
                      .unitNames = QStringLiteral("个"),
                      .cost = 8,
                      .wholesale = 10,
                      .retail = 12.5,
                      .remark = QStringLiteral("6902")};
        addGoods(d, cup);
        cup.code = QStringLiteral("G3");
        cup.name = QStringLiteral("旧款杯");
        cup.retail = 20;
        // G3 is retired, so scanning 6903 is refused exactly like an unknown barcode.
        cup.retired = QStringLiteral("是");
        cup.remark = QStringLiteral("6903");
        addGoods(d, cup);
        // 1000 in 门店, 总仓 and 库存. A paid sale lowers 门店 and 库存 but leaves 总仓 at 1000.
        setStock(d, {QStringLiteral("门店"), QStringLiteral("总仓"), QStringLiteral("库存")}, 1000, 5000);
        // Two member cards of different levels. Only 普通会员折扣 has a discount row (0.9), so VIP1 gets
        // 0.9 and VIP2 gets no discount.
        d.exec(QStringLiteral(
            "insert into 会员(快捷码,持卡人姓名,卡号,会员售价) values('ZS','张三','VIP1','普通会员')"));
        d.exec(QStringLiteral(
            "insert into 会员(快捷码,持卡人姓名,卡号,会员售价) values('LS','李四','VIP2','黄金会员')"));
        d.exec(QStringLiteral("insert into 会员活动(会员类型,折扣) values('普通会员折扣',0.9)"));
    }
};

// A counter at 门店 paying into 前台现金, opened at noon. Once it is open, the site's walk-in customer
// SCPOS01(site) exists.
std::unique_ptr<PosSale> openCounter(Session& s)
{
    auto pos = std::make_unique<PosSale>(s, QStringLiteral("门店"), QStringLiteral("前台现金"));
    pos->open(noon);
    return pos;
}

// The counter with its LED customer display on the fake port.
std::unique_ptr<PosSale> openCounterWithDisplay(Fixture& f, const FakeDisplay& display)
{
    PosPrintSettings settings;
    settings.customerDisplay = true;
    settings.displayPort = display.path;
    // qFatal stops the run, because the counter must find the display settings on disk when it
    // opens.
    if (!SavePosPrintSettings(f.tdb.folder(), settings))
        qFatal("posset.ini not written");
    return openCounter(f.session());
}

// The lines on screen as "code:unit:quantity:discount:amount", the empty last line left out.
QString screenLines(BillLineModel& m)
{
    QStringList out;
    for (int row = 0; row < m.lineCount(); ++row) {
        // Rows with a blank code are skipped, which drops the empty entry line at the bottom.
        if (m.cell(row, LineRole::Code).trimmed().isEmpty())
            continue;
        out << QStringList{m.cell(row, LineRole::Code), m.cell(row, LineRole::Unit),
                           m.cell(row, LineRole::Quantity), m.cell(row, LineRole::Discount),
                           m.cell(row, LineRole::Amount)}
                   .join(QLatin1Char(':'));
    }
    return out.join(QLatin1Char(' '));
}

Decimal number(Database& db, const QString& sql, const QVariantList& values = {})
{
    return Decimal::fromVariant(db.scalar(sql, values).value_or(QVariant()));
}

Decimal balance(Database& db)
{
    // Closing balance (期未额) of the counter's account.
    return number(db, QStringLiteral("select 期未额 from 银行帐户表 where 账户名称='前台现金'"));
}

Decimal stock(Database& db, const QString& table, const QString& code)
{
    return stockValue(db, table, code, QStringLiteral("数量"));
}

// How often a sale was paid: its receipts, ledger rows and receivables.
QString paidTimes(Database& db, const QString& n)
{
    // Three counts joined by '/': receipts for the sale, cash ledger rows for those receipts, and
    // receivable rows. A sale paid once reads 1/1/1, and an unpaid one 0/0/0.
    return QStringList{
        QString::number(count(db, QStringLiteral("select count(*) from 销售收款表 where 处理单号=?"), {n})),
        QString::number(count(db,
                              QStringLiteral("select count(*) from 现金明细表 where 编码 in "
                                             "(select 收款单编码 from 销售收款表 where 处理单号=?)"),
                              {n})),
        QString::number(count(db, QStringLiteral("select count(*) from 销售应收款表 where 处理单据=?"), {n}))}
        .join(QLatin1Char('/'));
}

// The sale paid at a second till with its own connection; true when it was.
bool payAtAnotherTill(Fixture& f, const QString& n, const Decimal& due, const Decimal& tendered)
{
    // A second connection with its own Workstation, so the payment runs as another till that
    // shares none of this counter's state.
    const std::unique_ptr<Database> second = f.tdb.secondConnection();
    Workstation till(*second, f.tdb.folder());
    return openCounter(*till.session)->PayPosSale(n, due, tendered, payDay);
}

void scan(PosSale& pos, const QStringList& codes)
{
    for (const QString& c : codes)
        pos.HandleEntry(c);
}

} // namespace

// Every slot builds a fresh Fixture and opens its own counter.
class TestPos final : public QObject
{
    Q_OBJECT

private slots:
    void paidSaleMovesStockDebtReceiptAndCash_data()
    {
        QTest::addColumn<QString>("rounding");
        QTest::addColumn<QString>("paid");
        // 7 × 12.5 = 87.5 due. Forgiving 0.5 leaves 87 to pay.
        QTest::newRow("whole total") << QStringLiteral("0") << QStringLiteral("87.5");
        QTest::newRow("with rounding forgiven") << QStringLiteral("0.5") << QStringLiteral("87");
    }
    void paidSaleMovesStockDebtReceiptAndCash()
    {
        QFETCH(QString, rounding);
        QFETCH(QString, paid);
        Fixture f;
        auto pos = openCounter(f.session());
        QCOMPARE(count(f.db(),
                       QStringLiteral("select count(*) from 客户 where 编码='SCPOS01()' and 公司名=?"),
                       {walkInCustomerName()}),
                 1);
        // Seven scans of 6902 add up to one line of 7 个.
        scan(*pos, QStringList(7, QStringLiteral("6902")));
        pos->setRounding(rounding);
        const PosCheckout c = pos->Checkout(noon);
        QVERIFY(c.payable);
        // The default site gives empty parentheses at the end of the number.
        QCOMPARE(c.number, QStringLiteral("POS20260302120000()"));
        QCOMPARE(c.due, Decimal::fromText(paid));
        // 100 tendered covers either due amount.
        QVERIFY(pos->PayPosSale(c.number, c.due, Decimal(100), payDay));
        QVERIFY2(f.prompter().texts().isEmpty(), qPrintable(f.prompter().texts().join(u'|')));

        Database& db = f.db();
        QCOMPARE(auditFlag(db, posSaleKind(), c.number), 1);
        const Rows header = db.query(QStringLiteral("select * from 销售主 where 单号=?"), {c.number});
        QCOMPARE(header.first().value("客户编码").toString(), QStringLiteral("SCPOS01()"));
        QCOMPARE(header.first().value("客户名称").toString(), walkInCustomerName());
        QCOMPARE(header.first().value("摘要").toString(), QStringLiteral("销售"));
        // The header keeps the full 87.5, and the forgiven part is recorded on the receivable.
        QCOMPARE(Decimal::fromVariant(header.first().value("金额合计")), Decimal::fromText(u"87.5"));
        QCOMPARE(
            db.scalar(QStringLiteral("select 出货仓库 from 销售子 where 单号=?"), {c.number})->toString(),
            QStringLiteral("门店"));
        // 1000 − 7 = 993 in 门店 and 库存, while 总仓 is untouched.
        QCOMPARE(stock(db, QStringLiteral("门店"), QStringLiteral("G2")), Decimal(993));
        QCOMPARE(stock(db, QStringLiteral("总仓"), QStringLiteral("G2")), Decimal(1000));
        QCOMPARE(stock(db, QStringLiteral("库存"), QStringLiteral("G2")), Decimal(993));

        const Rows debt =
            db.query(QStringLiteral("select 应收款,去零头,已收款,欠款,付清状态,客户名称 from 销售应收款表 "
                                    "where 处理单据=?"),
                     {c.number});
        QCOMPARE(debt.size(), 1);
        // One receivable: due 87.5, forgiven equal to the rounding, received equal to the amount
        // paid, nothing owed, and settled.
        QCOMPARE(Decimal::fromVariant(debt.first().value(0)), Decimal::fromText(u"87.5"));
        QCOMPARE(Decimal::fromVariant(debt.first().value(1)), Decimal::fromText(rounding));
        QCOMPARE(Decimal::fromVariant(debt.first().value(2)), Decimal::fromText(paid));
        QCOMPARE(Decimal::fromVariant(debt.first().value(3)), Decimal());
        QCOMPARE(debt.first().value(4).toString(), QStringLiteral("已付清"));

        const Rows receipt =
            db.query(QStringLiteral("select 收款单编码,收款金额,收款方式,收款去向,审核标志,备注,收款日期 "
                                    "from 销售收款表 where 处理单号=?"),
                     {c.number});
        QCOMPARE(receipt.size(), 1);
        // One SK-numbered cash receipt into 前台现金. It is already audited with the automatic-audit
        // remark and dated payDay.
        QVERIFY(receipt.first().value(0).toString().startsWith(QStringLiteral("SK")));
        QCOMPARE(Decimal::fromVariant(receipt.first().value(1)), Decimal::fromText(paid));
        QCOMPARE(receipt.first().value(2).toString(), QStringLiteral("现金"));
        QCOMPARE(receipt.first().value(3).toString(), QStringLiteral("前台现金"));
        QCOMPARE(receipt.first().value(4).toInt(), 1);
        QCOMPARE(receipt.first().value(5).toString(), QStringLiteral("自动审核生成收款单"));
        QCOMPARE(receipt.first().value(6).toString(), QStringLiteral("2026-03-02"));

        const Rows ledger =
            db.query(QStringLiteral("select 业务类型,借方发生,贷方发生,余额,备注,审核状态 from 现金明细表 "
                                    "where 编码=?"),
                     {receipt.first().value(0)});
        QCOMPARE(ledger.size(), 1);
        // The receipt's ledger row debits the amount paid and shows the new balance, 187.5 or 187.
        QCOMPARE(ledger.first().value(0).toString(), QStringLiteral("销售收款出入"));
        QCOMPARE(Decimal::fromVariant(ledger.first().value(1)), Decimal::fromText(paid));
        QCOMPARE(Decimal::fromVariant(ledger.first().value(2)), Decimal());
        QCOMPARE(Decimal::fromVariant(ledger.first().value(3)), Decimal(100) + Decimal::fromText(paid));
        QCOMPARE(ledger.first().value(4).toString(), QStringLiteral("前台现金"));
        QCOMPARE(balance(db), Decimal(100) + Decimal::fromText(paid));

        // The next sale is on screen and nothing is parked.
        QCOMPARE(pos->parkedCount(), 0);
        QVERIFY(pos->engine().isNewBill());
        QCOMPARE(screenLines(pos->lines()), QString());
        // The receipt file was written for the sale.
        QVERIFY(QFile::exists(f.ws.session->programFolder + QStringLiteral("/output.txt")));
    }

    // A walk-in sale's receivable and receipt name nobody as an empty name, never NULL, so
    // that deleting the receipt opens the sale's receivable again and takes the cash back.
    void walkInReceiptDeletedReopensTheSale()
    {
        // Same 87.5 sale, paid with nothing forgiven.
        Fixture f;
        auto pos = openCounter(f.session());
        scan(*pos, QStringList(7, QStringLiteral("6902")));
        const PosCheckout c = pos->Checkout(noon);
        QVERIFY(pos->PayPosSale(c.number, c.due, Decimal(100), payDay));
        Database& db = f.db();
        // The receivable and the receipt must equal '', and a NULL name would not match these
        // queries.
        QCOMPARE(count(db, QStringLiteral("select count(*) from 销售应收款表 where 处理单据=? and 客户名称=''"), {c.number}), 1);
        const QString receipt =
            db.scalar(QStringLiteral("select 收款单编码 from 销售收款表 where 处理单号=? and 客户名称=''"), {c.number})
                .value_or(QVariant())
                .toString();
        QVERIFY(!receipt.isEmpty());

        // Answers yes to the confirmation that DeletePayment asks.
        f.prompter().answers = {true};
        QVERIFY(Settlement(f.session(), ReceivablesConfig()).DeletePayment(receipt));
        const Rows debt = db.query(
            QStringLiteral("select 已收款,欠款,付清状态 from 销售应收款表 where 处理单据=?"), {c.number});
        // After the delete, received is back to 0, the full due is owed, the mark is 未付清 and the
        // cash is 100 again.
        QCOMPARE(Decimal::fromVariant(debt.first().value(0)), Decimal());
        QCOMPARE(Decimal::fromVariant(debt.first().value(1)), c.due);
        QCOMPARE(debt.first().value(2).toString(), QStringLiteral("未付清"));
        QCOMPARE(balance(db), Decimal(100));
    }

    // What the counter forgives is a number from 0 to the total: a surcharge, a gift beyond
    // the goods or text never reach the payment; a write-off that is allowed is logged.
    void roundingGuarded_data()
    {
        QTest::addColumn<QString>("rounding");
        QTest::addColumn<bool>("payable");
        QTest::addColumn<bool>("right"); // 销售价格审核
        // Limits against the 87.5 total: below 0, above 87.5 and unparsable text are refused,
        // while exactly 87.5 forgives everything.
        QTest::newRow("negative") << "-10" << false << true;
        QTest::newRow("above the total") << "100" << false << true;
        QTest::newRow("not a number") << "1a" << false << true;
        QTest::newRow("the whole total") << "87.5" << true << true;
        QTest::newRow("a little") << "0.5" << true << true;
        // Forgiving any amount needs the 销售价格审核 right, but forgiving 0 does not.
        QTest::newRow("a little, no right") << "0.5" << false << false;
        QTest::newRow("nothing, no right") << "0" << true << false;
    }
    void roundingGuarded()
    {
        QFETCH(QString, rounding);
        QFETCH(bool, payable);
        QFETCH(bool, right);
        Fixture f;
        // Takes the right away from user 888, the user these tests run as.
        if (!right)
            f.db().exec(QStringLiteral("update 权限密码 set 销售价格审核=0 where 工号='888'"));
        auto pos = openCounter(f.session());
        scan(*pos, QStringList(7, QStringLiteral("6902")));
        pos->setRounding(rounding);
        const PosCheckout c = pos->Checkout(noon);
        QCOMPARE(c.payable, payable);
        if (!payable) {
            // Without the right the message is roundingRightText(), otherwise the range message.
            // No sale header is written in either case.
            QCOMPARE(f.prompter().last(), right ? QStringLiteral("去零头必须是不小于零、不大于总金额的数字!")
                                                : roundingRightText());
            QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 销售主")), 0);
            return;
        }
        QVERIFY(pos->PayPosSale(c.number, c.due, Decimal(100), payDay));
        // Nothing forgiven means no log row to check.
        if (Decimal::fromText(rounding).isZero())
            return;
        // The log text embeds the forgiven amount with two decimals (0.50 or 87.50) and the sale
        // number.
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 日志 where 操作内容=?"),
                       {QString(QStringLiteral("前台收银去零头") +
                                Decimal::fromText(rounding).format(QStringLiteral("0.00")) +
                                QStringLiteral("元,单据号为:") + c.number)}),
                 1);
    }

    void scansAddUpOnTheSmallestUnitLine_data()
    {
        QTest::addColumn<QString>("perScan");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QStringList>("messages");
        // 2 per scan, scanned 3 times, gives one line of 6 at 12.5 = 75.00.
        QTest::newRow("three scans of 2") << QStringLiteral("2") << QStringList(3, QStringLiteral("6902"))
                                          << QStringLiteral("G2:个:6:1.00:75.00") << QStringList();
        // Scans of one barcode merge even with other goods between them: 2 包 of G1 at 0.9 = 1.80.
        QTest::newRow("two goods") << QStringLiteral("1")
                                   << QStringList{QStringLiteral("6901"), QStringLiteral("6902"),
                                                  QStringLiteral("6901")}
                                   << QStringLiteral("G1:包:2:1.00:1.80 G2:个:1:1.00:12.50") << QStringList();
        // Both barcodes give the same message and add no line.
        QTest::newRow("unknown and retired barcodes")
            << QStringLiteral("1") << QStringList{QStringLiteral("999"), QStringLiteral("6903")} << QString()
            << QStringList(2, QStringLiteral("此商品条形码还未登记!"));
        // A per-scan quantity of -3 gives one message, after which each scan counts 1: 2 × 12.5 =
        // 25.00.
        QTest::newRow("quantity not above 0 counts 1")
            << QStringLiteral("-3") << QStringList(2, QStringLiteral("6902"))
            << QStringLiteral("G2:个:2:1.00:25.00") << QStringList{QStringLiteral("数量不能小于零!")};
    }
    void scansAddUpOnTheSmallestUnitLine()
    {
        QFETCH(QString, perScan);
        QFETCH(QStringList, entries);
        QFETCH(QString, lines);
        QFETCH(QStringList, messages);
        Fixture f;
        auto pos = openCounter(f.session());
        pos->setQuantityPerScan(perScan);
        scan(*pos, entries);
        QCOMPARE(screenLines(pos->lines()), lines);
        QCOMPARE(f.prompter().texts(), messages);
    }

    void aScanBesideALargerUnitLineAddsASmallestUnitLine()
    {
        Fixture f;
        auto pos = openCounter(f.session());
        BillLineModel& m = pos->lines();
        scan(*pos, {QStringLiteral("6901")});
        m.setCell(0, m.config().layout.columnOf(LineRole::Unit), QStringLiteral("件"));
        QVERIFY(m.LeaveUnitCell(0));
        m.Recalculate();
        // The next scan does not add to the 件 line but opens a new 包 line at 0.90.
        scan(*pos, {QStringLiteral("6901")});
        QCOMPARE(screenLines(m), QStringLiteral("G1:件:1:1.00:259.20 G1:包:1:1.00:0.90"));
    }

    void checkoutWithNothingToPayWritesNothing()
    {
        Fixture f;
        auto pos = openCounter(f.session());
        // Nothing scanned: checkout is refused before any header is written, and the screen stays
        // a new bill.
        const PosCheckout c = pos->Checkout(noon);
        QVERIFY(!c.payable);
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 销售主")), 0);
        QVERIFY(pos->engine().isNewBill());
    }

    void parkedSaleIsRecalledChangedAndPaid()
    {
        Fixture f;
        auto pos = openCounter(f.session());
        scan(*pos, {QStringLiteral("6902")});
        // Parking stores the sale unaudited, under the noon number, and clears the screen.
        QVERIFY(pos->ParkSale(noon));
        QCOMPARE(pos->parkedCount(), 1);
        QCOMPARE(screenLines(pos->lines()), QString());
        const QString parked = QStringLiteral("POS20260302120000()");
        QCOMPARE(auditFlag(f.db(), posSaleKind(), parked), 0);

        // Recalled at a later moment, the sale keeps its number and is editable.
        pos->RecallParked(true, noon.addSecs(60));
        QCOMPARE(pos->engine().number(), parked);
        QCOMPARE(pos->engine().state(), BillState::Editing);
        QCOMPARE(screenLines(pos->lines()), QStringLiteral("G2:个:1:1.00:12.50"));
        // A second cup makes the due 25.
        scan(*pos, {QStringLiteral("6902")});

        // Cancelling the cash dialog leaves it parked and back on screen for editing.
        PosCheckout c = pos->Checkout(noon.addSecs(60));
        QVERIFY(c.payable);
        QCOMPARE(c.number, parked);
        QCOMPARE(c.due, Decimal(25));
        pos->PaymentCancelled(noon.addSecs(90));
        QCOMPARE(pos->engine().number(), parked);
        QCOMPARE(pos->engine().state(), BillState::Editing);
        QCOMPARE(auditFlag(f.db(), posSaleKind(), parked), 0);

        // Paying exactly 25 audits the sale. The result is one header in all, stock 998, cash 125
        // and nothing parked.
        c = pos->Checkout(noon.addSecs(120));
        QVERIFY(pos->PayPosSale(c.number, c.due, Decimal(25), payDay));
        QCOMPARE(auditFlag(f.db(), posSaleKind(), parked), 1);
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 销售主")), 1);
        QCOMPARE(stock(f.db(), QStringLiteral("门店"), QStringLiteral("G2")), Decimal(998));
        QCOMPARE(balance(f.db()), Decimal(125));
        QCOMPARE(pos->parkedCount(), 0);
    }

    void cancelledPaymentReopensTheSaleCheckedOut_data()
    {
        QTest::addColumn<bool>("paidElsewhere");
        QTest::newRow("the older of two parked sales") << false;
        QTest::newRow("paid at another till before the cancel") << true;
    }
    void cancelledPaymentReopensTheSaleCheckedOut()
    {
        QFETCH(bool, paidElsewhere);
        Fixture f;
        auto pos = openCounter(f.session());
        scan(*pos, {QStringLiteral("6902")});
        QVERIFY(pos->ParkSale(noon));
        scan(*pos, {QStringLiteral("6901")});
        QVERIFY(pos->ParkSale(noon.addSecs(1)));
        const QString older = QStringLiteral("POS20260302120000()");
        const QString newer = QStringLiteral("POS20260302120001()");
        // The first recall brings the newer parked sale, and recalling again brings the older one.
        pos->RecallParked(true, noon.addSecs(60));
        QCOMPARE(pos->engine().number(), newer);
        pos->RecallParked(true, noon.addSecs(60));
        QCOMPARE(pos->engine().number(), older);

        const PosCheckout c = pos->Checkout(noon.addSecs(60));
        QVERIFY(c.payable);
        QCOMPARE(c.number, older);
        // The other till pays the same number between this till's checkout and its cancel.
        if (paidElsewhere)
            QVERIFY(payAtAnotherTill(f, older, c.due, c.due));
        pos->PaymentCancelled(noon.addSecs(90));
        QCOMPARE(pos->engine().state(), BillState::Editing);
        if (paidElsewhere) {
            // Neither the paid sale nor the other parked one: a fresh sale.
            QVERIFY(pos->engine().isNewBill());
            QCOMPARE(screenLines(pos->lines()), QString());
            return;
        }
        // Otherwise the cancel puts back the sale that was checked out, not the newer parked one.
        QCOMPARE(pos->engine().number(), older);
        QCOMPARE(screenLines(pos->lines()), QStringLiteral("G2:个:1:1.00:12.50"));
        // The next checkout charges the sale on screen; the newer one stays parked.
        const PosCheckout again = pos->Checkout(noon.addSecs(120));
        QCOMPARE(again.number, older);
        QVERIFY(pos->PayPosSale(again.number, again.due, again.due, payDay));
        QCOMPARE(auditFlag(f.db(), posSaleKind(), older), 1);
        QCOMPARE(auditFlag(f.db(), posSaleKind(), newer), 0);
    }

    void parkedListHoldsThisSiteOnly()
    {
        Fixture f;
        // Site A is added to this counter's numbers and to its parked list.
        f.session().login.SalesSite = QStringLiteral("A");
        auto a = openCounter(f.session());
        scan(*a, {QStringLiteral("6902")});
        QVERIFY(a->ParkSale(noon));
        // The same 888 at site B does not see A's parked sale, but has its own walk-in customer.
        Workstation other(f.db(), f.tdb.folder());
        other.login.SalesSite = QStringLiteral("B");
        // With 查看所有站点数据 off, site B sees only its own parked sales.
        f.db().exec(QStringLiteral("update 权限密码 set 查看所有站点数据=0 where 工号='888'"));
        auto b = openCounter(*other.session);
        QCOMPARE(b->parkedCount(), 0);
        // The walk-in customer code carries the site.
        QCOMPARE(b->customerCode(), QStringLiteral("SCPOS01(B)"));
        scan(*b, {QStringLiteral("6902")});
        QVERIFY(b->ParkSale(noon.addSecs(1)));
        QCOMPARE(b->parkedCount(), 1);
        QCOMPARE(b->engine().number().right(3), QStringLiteral("(B)"));
    }

    void voidSale_data()
    {
        QTest::addColumn<bool>("parked");
        QTest::addColumn<bool>("paidElsewhere");
        QTest::addColumn<int>("flagAfter");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("logRows");
        // flagAfter -1 goes with no lines left for the number. 1 goes with the paid sale, which
        // keeps its line.
        QTest::newRow("parked sale") << true << false << -1 << QString() << 1;
        QTest::newRow("paid at another till meanwhile")
            << true << true << 1 << QStringLiteral("此单据已经收银审核,不能作废!") << 0;
        // A sale never saved has nothing to delete, so no log row is written.
        QTest::newRow("new sale never saved") << false << false << -1 << QString() << 0;
    }
    void voidSale()
    {
        QFETCH(bool, parked);
        QFETCH(bool, paidElsewhere);
        QFETCH(int, flagAfter);
        QFETCH(QString, message);
        QFETCH(int, logRows);
        Fixture f;
        auto pos = openCounter(f.session());
        scan(*pos, {QStringLiteral("6902")});
        if (parked) {
            QVERIFY(pos->ParkSale(noon));
            // Parked and then recalled, so the number on screen belongs to a stored sale.
            pos->RecallParked(true, noon);
        }
        const QString n = pos->engine().number();
        if (paidElsewhere)
            QVERIFY(payAtAnotherTill(f, n, Decimal::fromText(u"12.5"), Decimal(20)));
        f.prompter().clear();
        // Voiding returns false only when another till paid the sale in the meantime.
        QCOMPARE(pos->VoidSale(noon), !paidElsewhere);
        QCOMPARE(f.prompter().shown.first().text, QStringLiteral("确实要作废本单据吗？"));
        QCOMPARE(f.prompter().shown.first().title, QStringLiteral("提示"));
        // The confirmation comes first. When the void is refused, the refusal message follows it.
        QCOMPARE(f.prompter().last(), message.isEmpty() ? QStringLiteral("确实要作废本单据吗？") : message);
        QCOMPARE(auditFlag(f.db(), posSaleKind(), n), flagAfter);
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 销售子 where 单号=?"), {n}),
                 paidElsewhere ? 1 : 0);
        QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 日志 where 操作内容=?"),
                       {QString(QStringLiteral("删除销售单据,单据号为:") + n)}),
                 logRows);
        if (!paidElsewhere) {
            // What was on screen is gone; a fresh sale takes its place.
            QVERIFY(pos->engine().isNewBill());
            QCOMPARE(screenLines(pos->lines()), QString());
        }
    }

    void memberDiscount_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QStringList>("messages");
        // "[[" followed by a card number turns the member discount on for that card: 2 × 12.5 ×
        // 0.9 = 22.50.
        QTest::newRow("普通会员 with 0.9") << QStringLiteral("[[VIP1") << QStringLiteral("张三")
                                           << QStringLiteral("G2:个:2:0.90:22.50") << QStringList();
        QTest::newRow("黄金会员 without a discount row")
            << QStringLiteral("[[VIP2") << QStringLiteral("李四") << QStringLiteral("G2:个:2:1.00:25.00")
            << QStringList();
        // An unknown card still turns the discount on, but with no member, so checkout later
        // refuses.
        QTest::newRow("unknown card")
            << QStringLiteral("[[VIP9") << QString() << QStringLiteral("G2:个:2:1.00:25.00")
            << QStringList{QStringLiteral("没有找到此会员!")};
    }
    void memberDiscount()
    {
        QFETCH(QString, entry);
        QFETCH(QString, name);
        QFETCH(QString, lines);
        QFETCH(QStringList, messages);
        Fixture f;
        auto pos = openCounter(f.session());
        pos->HandleEntry(entry);
        QVERIFY(pos->memberDiscount());
        QCOMPARE(pos->member().name, name);
        scan(*pos, {QStringLiteral("6902"), QStringLiteral("6902")});
        QCOMPARE(screenLines(pos->lines()), lines);
        QCOMPARE(f.prompter().texts(), messages);
        const PosCheckout c = pos->Checkout(noon);
        if (name.isEmpty()) {
            // Member discount on without a member: nothing is stored.
            QVERIFY(!c.payable);
            QCOMPARE(f.prompter().last(), QStringLiteral("请输入会员姓名!"));
            QCOMPARE(count(f.db(), QStringLiteral("select count(*) from 销售主")), 0);
            return;
        }
        QVERIFY(pos->PayPosSale(c.number, c.due, c.due, payDay));
        // The card number (the entry without "[[") is stored as 发票号, the member's level as the
        // line's 客户编码, and the member's name on the receivable and the receipt.
        QCOMPARE(
            f.db().scalar(QStringLiteral("select 发票号 from 销售主 where 单号=?"), {c.number})->toString(),
            entry.mid(2));
        QCOMPARE(
            f.db().scalar(QStringLiteral("select 客户编码 from 销售子 where 单号=?"), {c.number})->toString(),
            pos->member().level);
        QCOMPARE(f.db()
                     .scalar(QStringLiteral("select 客户名称 from 销售应收款表 where 处理单据=?"), {c.number})
                     ->toString(),
                 name);
        QCOMPARE(f.db()
                     .scalar(QStringLiteral("select 客户名称 from 销售收款表 where 处理单号=?"), {c.number})
                     ->toString(),
                 name);
        // "[[" alone turns the member discount off again.
        pos->HandleEntry(QStringLiteral("[["));
        QVERIFY(!pos->memberDiscount());
        scan(*pos, {QStringLiteral("6902")});
        QCOMPARE(screenLines(pos->lines()), QStringLiteral("G2:个:1:1.00:12.50"));
    }

    void aSaleIsPaidOnce_data()
    {
        QTest::addColumn<bool>("otherTillFirst");
        QTest::newRow("确定 pressed twice") << false;
        QTest::newRow("another till paid the parked sale first") << true;
    }
    void aSaleIsPaidOnce()
    {
        QFETCH(bool, otherTillFirst);
        Fixture f;
        auto pos = openCounter(f.session());
        scan(*pos, {QStringLiteral("6902"), QStringLiteral("6902")});
        // Checkout stores the sale while it is still unpaid, so the second till can find it
        // parked.
        const PosCheckout c = pos->Checkout(noon);
        QVERIFY(c.payable);
        const std::unique_ptr<Database> second = f.tdb.secondConnection();
        Workstation till(*second, f.tdb.folder());
        auto other = openCounter(*till.session);
        if (otherTillFirst) {
            // The sale was left parked at this till; the other till recalls and pays it.
            QCOMPARE(other->parkedCount(), 1);
            other->RecallParked(true, noon);
            const PosCheckout o = other->Checkout(noon.addSecs(5));
            QCOMPARE(o.number, c.number);
            QVERIFY(other->PayPosSale(o.number, o.due, Decimal(30), payDay));
        } else {
            QVERIFY(pos->PayPosSale(c.number, c.due, Decimal(30), payDay));
        }
        f.prompter().clear();
        // The second payment is refused. Counts stay 1/1/1, stock 998 and cash 125 (100 + 25).
        QVERIFY(!pos->PayPosSale(c.number, c.due, Decimal(30), payDay));
        QCOMPARE(f.prompter().texts(), QStringList{QStringLiteral("此单据已经审核,不能重复审核!")});
        QCOMPARE(paidTimes(f.db(), c.number), QStringLiteral("1/1/1"));
        QCOMPARE(stock(f.db(), QStringLiteral("门店"), QStringLiteral("G2")), Decimal(998));
        QCOMPARE(balance(f.db()), Decimal(125));
    }

    void paymentRefusals_data()
    {
        QTest::addColumn<QString>("tendered");
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("changedElsewhere");
        QTest::addColumn<QString>("message");
        // 20 tendered against 25 due.
        QTest::newRow("too little") << QStringLiteral("20") << QStringLiteral("前台现金") << false
                                    << QStringLiteral("所收款不能小于应收金额!");
        QTest::newRow("no account") << QStringLiteral("30") << QString() << false
                                    << QStringLiteral("收款去向不能为空!请先设置->商场POS资料!");
        // An account that 银行帐户表 does not hold. Only the refusal is checked, not its wording.
        QTest::newRow("account gone")
            << QStringLiteral("30") << QStringLiteral("旧账户") << false << QString();
        // The header total is changed to 40 behind the counter, so the checked-out due of 25 no
        // longer matches.
        QTest::newRow("changed at another till") << QStringLiteral("30") << QStringLiteral("前台现金") << true
                                                 << QStringLiteral("此单据已经在其他地方被修改,请重新收银!");
    }
    void paymentRefusals()
    {
        QFETCH(QString, tendered);
        QFETCH(QString, account);
        QFETCH(bool, changedElsewhere);
        QFETCH(QString, message);
        Fixture f;
        auto pos = openCounter(f.session());
        scan(*pos, {QStringLiteral("6902"), QStringLiteral("6902")});
        const PosCheckout c = pos->Checkout(noon);
        if (changedElsewhere)
            f.db().exec(QStringLiteral("update 销售主 set 金额合计=40 where 单号=?"), {c.number});
        // The account is set after checkout, so only the payment sees it.
        pos->setDefaults(QStringLiteral("门店"), account);
        f.prompter().clear();
        QVERIFY(!pos->PayPosSale(c.number, c.due, Decimal::fromText(tendered), payDay));
        // Exactly one message, and none of the stock, debt, receipt or cash rows is written.
        QCOMPARE(f.prompter().shown.size(), 1);
        if (!message.isEmpty())
            QCOMPARE(f.prompter().last(), message);
        QCOMPARE(auditFlag(f.db(), posSaleKind(), c.number), 0);
        QCOMPARE(paidTimes(f.db(), c.number), QStringLiteral("0/0/0"));
        QCOMPARE(stock(f.db(), QStringLiteral("门店"), QStringLiteral("G2")), Decimal(1000));
        QCOMPARE(balance(f.db()), Decimal(100));
    }

    void aFailingPrinterSpeaksAfterTheSaleIsStored_data()
    {
        QTest::addColumn<bool>("printSwitch"); // 默认资料表's POS打印小票
        QTest::addColumn<bool>("iniSwitch");   // posset.ini's 是否打印小票
        QTest::addColumn<bool>("drawer");
        QTest::addColumn<bool>("message");
        QTest::addColumn<bool>("reprint"); // the answer to "要重印这张小票吗？"
        // Printing is on when either switch is. The drawer alone gives a warning instead of a
        // question.
        QTest::newRow("printing off") << false << false << false << false << false;
        QTest::newRow("printing on in the defaults") << true << false << false << true << false;
        QTest::newRow("printing on in the settings") << false << true << false << true << false;
        QTest::newRow("reprint asked for, fails again") << false << true << false << true << true;
        QTest::newRow("drawer only") << false << false << true << true << false;
    }
    void aFailingPrinterSpeaksAfterTheSaleIsStored()
    {
        QFETCH(bool, printSwitch);
        QFETCH(bool, iniSwitch);
        QFETCH(bool, drawer);
        QFETCH(bool, message);
        QFETCH(bool, reprint);
        Fixture f;
        f.db().exec(QStringLiteral("insert into 默认资料表(指针,POS仓库,收款去向,POS打印小票) "
                                   "values('商场POS','门店','前台现金',?)"),
                    {printSwitch ? 1 : 0});
        PosPrintSettings settings;
        settings.printReceipt = iniSwitch;
        settings.openDrawer = drawer;
        // This path does not exist, so every print attempt fails.
        settings.printerPort = f.tdb.folder() + QStringLiteral("/no-such-printer");
        SavePosPrintSettings(f.tdb.folder(), settings);
        auto pos = openCounter(f.session());
        // Reading the defaults gives no error text.
        QCOMPARE(pos->ReadDefaults(), QString());
        scan(*pos, {QStringLiteral("6902")});
        const PosCheckout c = pos->Checkout(noon);
        f.prompter().clear();
        f.prompter().answers = {reprint};
        QVERIFY(pos->PayPosSale(c.number, c.due, c.due, payDay));
        const bool printing = printSwitch || iniSwitch;
        // No message when nothing is printed or opened, one on failure, and two when a reprint is
        // asked for and fails again.
        QCOMPARE(f.prompter().shown.size(), !message ? 0 : reprint ? 2 : 1);
        if (message) {
            // A failed receipt says why and offers to print it again; the drawer only warns.
            const auto& first = f.prompter().shown.first();
            QCOMPARE(first.question, printing);
            QCOMPARE(first.kind, printing ? MessageKind::Information : MessageKind::Warning);
            QVERIFY2(first.text.contains(printing ? QStringLiteral("小票打印失败: 端口 ")
                                                  : QStringLiteral("钱箱没有打开：")),
                     qPrintable(first.text));
        }
        if (reprint)
            QCOMPARE(f.prompter().last(),
                     QStringLiteral("小票打印失败: 端口 %1 不存在").arg(settings.printerPort));
        // The sale is still stored, paid once and its receipt file written, despite the failures.
        QCOMPARE(auditFlag(f.db(), posSaleKind(), c.number), 1);
        QCOMPARE(paidTimes(f.db(), c.number), QStringLiteral("1/1/1"));
        QVERIFY(QFile::exists(f.tdb.folder() + QStringLiteral("/output.txt")));
    }

    // Three items scanned, the cash typed and paid, the next customer: the bytes the LED
    // display receives, in order.
    void customerDisplaySession_data()
    {
        QTest::addColumn<bool>("text");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray esc("\x1B");
        // Builds one frame from a lamp character and a figure, in the byte layout that the LED row
        // repeats.
        const auto led = [&](char lamp, const char* figure) -> QByteArray {
            return esc + 's' + lamp + esc + "QA" + figure + '\r';
        };
        // The figures follow the session: prices and running totals 12.50, 13.40 and 25.90, then
        // tendered 5 and 50, then change 50 − 25.9 = 24.10.
        QTest::newRow("LED") << false
                             << QByteArray("\x1B@\x0C\x1Bs0") + led('1', "12.50") + led('2', "12.50") +
                                    led('1', "0.90") + led('2', "13.40") + led('1', "12.50") + led('2', "25.90") +
                                    led('3', "5.00") + led('3', "50.00") + led('4', "24.10") +
                                    QByteArray("\x0C\x1Bs0");
        QTest::newRow("text") << true
                              << QByteArray("\x1B@\x0C"
                                            "\x0CPRICE          12.50TOTAL          12.50"
                                            "\x0CPRICE           0.90TOTAL          13.40"
                                            "\x0CPRICE          12.50TOTAL          25.90"
                                            "\x0CTOTAL          25.90PAID            5.00"
                                            "\x0CTOTAL          25.90PAID           50.00"
                                            "\x0CPAID           50.00CHANGE         24.10"
                                            "\x0C");
    }
    void customerDisplaySession()
    {
        QFETCH(bool, text);
        QFETCH(QByteArray, expected);
        FakeDisplay display;
        QVERIFY(display.ok());
        Fixture f;
        PosPrintSettings settings;
        settings.customerDisplay = true;
        settings.displayKind = text ? PosPrintSettings::Display::Text : PosPrintSettings::Display::Led;
        settings.displayPort = display.path;
        settings.displaySpeed = 2400;
        QVERIFY(SavePosPrintSettings(f.tdb.folder(), settings));
        auto pos = openCounter(f.session());
        // 12.5 + 0.9 + 12.5 = 25.9.
        scan(*pos, {QStringLiteral("6902"), QStringLiteral("6901"), QStringLiteral("6902")});
        const PosCheckout c = pos->Checkout(noon);
        QCOMPARE(c.due, Decimal::fromText(u"25.9"));
        pos->ShowTendered(c.due, QStringLiteral("5"));
        pos->ShowTendered(c.due, QStringLiteral("50"));
        QVERIFY(pos->PayPosSale(c.number, c.due, Decimal(50), payDay));
        // The "\\" entry moves to the next customer, which is the last step in the expected bytes.
        pos->HandleEntry(QStringLiteral("\\"));
        const QByteArray sent = display.take();
        // Logs the bytes as hex so that a mismatch can be read from the test output.
        qInfo().noquote() << "display bytes:" << sent.toHex(' ');
        QCOMPARE(sent, expected);
        QVERIFY(f.prompter().shown.isEmpty());
    }

    void displayClearedByTheNextCustomersFirstScan()
    {
        FakeDisplay display;
        QVERIFY(display.ok());
        Fixture f;
        auto pos = openCounterWithDisplay(f, display);
        scan(*pos, {QStringLiteral("6902")});
        const PosCheckout c = pos->Checkout(noon);
        QVERIFY(pos->PayPosSale(c.number, c.due, c.due, payDay));
        // Drops everything the paid sale sent.
        display.take();
        scan(*pos, {QStringLiteral("6901")});
        // The next customer's first scan sends the clearing bytes before its 0.90 price and total.
        QCOMPARE(display.take(), QByteArray("\x0C\x1Bs0\x1Bs1\x1BQA0.90\r\x1Bs2\x1BQA0.90\r"));
    }

    // A quantity typed over in the lines shows the sale's new total; nothing is sent again
    // while the total stays.
    void displayFollowsAQuantityTypedByHand()
    {
        FakeDisplay display;
        QVERIFY(display.ok());
        Fixture f;
        auto pos = openCounterWithDisplay(f, display);
        scan(*pos, {QStringLiteral("6902")});
        display.take();
        BillLineModel& m = pos->lines();
        // Typing 3 over the quantity and recalculating sends the new total, 3 × 12.5 = 37.5. A
        // second Recalculate with the same total sends nothing.
        QVERIFY(m.setData(m.index(0, m.config().layout.columnOf(LineRole::Quantity)), QStringLiteral("3")));
        m.Recalculate();
        QCOMPARE(display.take(), CustomerDisplay(PosPrintSettings::Display::Led).due(Decimal::fromText(u"37.5")));
        m.Recalculate();
        QCOMPARE(display.take(), QByteArray());
    }

    void aMissingDisplaySpeaksOnce()
    {
        Fixture f;
        PosPrintSettings settings;
        settings.customerDisplay = true;
        settings.displayPort = f.tdb.folder() + QStringLiteral("/no-such-display");
        QVERIFY(SavePosPrintSettings(f.tdb.folder(), settings));
        auto pos = openCounter(f.session());
        // Three scans but one message, and the sale still totals 25.9.
        scan(*pos, {QStringLiteral("6902"), QStringLiteral("6902"), QStringLiteral("6901")});
        QCOMPARE(f.prompter().texts(),
                 QStringList{QStringLiteral("顾客显示屏没有显示：端口 %1 不存在").arg(settings.displayPort)});
        QCOMPARE(pos->lines().totalText(), QStringLiteral("25.9"));
    }

    // The receipt printed again is built from the stored sale, whatever the screen shows.
    void reprintFromTheStoredSale()
    {
        Fixture f;
        PosPrintSettings settings;
        // The port is a file created empty, so the printed bytes can be read back from it.
        settings.printerPort = f.tdb.folder() + QStringLiteral("/lp0");
        QFile printer(settings.printerPort);
        QVERIFY(printer.open(QIODevice::WriteOnly));
        printer.close();
        QVERIFY(SavePosPrintSettings(f.tdb.folder(), settings));
        auto pos = openCounter(f.session());
        // No paid sale yet.
        QVERIFY(!pos->ReprintLast());
        QCOMPARE(f.prompter().last(), QStringLiteral("还没有已收银的小票可以重印!"));
        // 0.4 forgiven on 2 × 12.5 = 25.
        pos->setRounding(QStringLiteral("0.4"));
        scan(*pos, {QStringLiteral("6902"), QStringLiteral("6902")});
        const PosCheckout c = pos->Checkout(noon);
        QVERIFY(c.payable);
        QVERIFY(pos->PayPosSale(c.number, c.due, c.due, payDay));
        scan(*pos, {QStringLiteral("6901")}); // the next sale on screen
        f.prompter().clear();
        QVERIFY(pos->ReprintLast());
        QVERIFY(f.prompter().shown.isEmpty());

        // Rebuilt from the stored sale: one line of 2, total 25 and 0.4 forgiven. Setting reprint
        // makes 重印 the receipt's second line.
        PosReceipt expected = StoredPosReceipt(f.db(), c.number, QString());
        QCOMPARE(expected.lines.size(), 1);
        QCOMPARE(expected.lines.first().quantity, Decimal(2));
        QCOMPARE(expected.total, Decimal(25));
        QCOMPARE(expected.forgiven, Decimal::fromText(u"0.4"));
        expected.reprint = true;
        const QStringList text = PosReceiptText(expected, settings);
        QCOMPARE(text.at(1).trimmed(), QStringLiteral("重印")); // under the company's title
        QFile printed(settings.printerPort);
        QVERIFY(printed.open(QIODevice::ReadOnly));
        // The port file holds exactly the printer bytes of that text.
        QCOMPARE(printed.readAll(), PosReceiptPrinterBytes(text, true, false));

        // From the sales query: any counter sale by its number; other bills are refused.
        QCOMPARE(ReprintPosSale(f.session(), c.number), QString());
        // A number that is not a counter sale and a number not found get different messages.
        QCOMPARE(ReprintPosSale(f.session(), QStringLiteral("XS2026030200001")),
                 QStringLiteral("不是前台销售单据!"));
        QCOMPARE(ReprintPosSale(f.session(), QStringLiteral("POS000")), QStringLiteral("没有找到单据 POS000!"));
    }

    void changeText_data()
    {
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("tendered");
        QTest::addColumn<QString>("change");
        // Change is tendered minus due: 100 − 87.5 = 12.5. An exact 87.50 gives 0, unparsable
        // tender gives 0, and short tender gives -6.
        QTest::newRow("100 for 87.5")
            << QStringLiteral("87.5") << QStringLiteral("100") << QStringLiteral("12.5");
        QTest::newRow("exact") << QStringLiteral("87.5") << QStringLiteral("87.50") << QStringLiteral("0");
        QTest::newRow("not a number")
            << QStringLiteral("87.5") << QStringLiteral("1.2.") << QStringLiteral("0");
        QTest::newRow("too little") << QStringLiteral("10") << QStringLiteral("4") << QStringLiteral("-6");
    }
    void changeText()
    {
        QFETCH(QString, due);
        QFETCH(QString, tendered);
        QFETCH(QString, change);
        QCOMPARE(PosChangeText(Decimal::fromText(due), tendered), change);
    }

    void saleReportReadsTheStoredLines()
    {
        Fixture f;
        auto pos = openCounter(f.session());
        scan(*pos, {QStringLiteral("6902"), QStringLiteral("6901")});
        const PosCheckout c = pos->Checkout(noon);
        // Report rows are read from the stored sale: two lines, the first 保温杯, and the first row's
        // 金额合计 is the sale total 12.5 + 0.9 = 13.4.
        const Rows rows = pos->SaleReportRows(c.number);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.first().value("品名").toString(), QStringLiteral("保温杯"));
        QCOMPARE(Decimal::fromVariant(rows.first().value("金额合计")), Decimal::fromText(u"13.4"));

        // The shipped template lays the sale out.
        QVERIFY(installTemplate(f.tdb.folder(), QStringLiteral("printreport3_new1.frf")));
        Report report;
        QVERIFY(pos->PrepareSaleReport(report, c.number));
        QCOMPARE(report.dataSet().rowCount(), 2);
        QVERIFY(!report.layout().isEmpty());
        // getchm() in the template evaluates to the walk-in customer name.
        QCOMPARE(report.evaluate(QStringLiteral("[getchm()]")), walkInCustomerName());
    }
};

MZT_TEST_MAIN(TestPos)
#include "tst_pos.moc"
