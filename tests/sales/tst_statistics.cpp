/*
 * Checks the sales statistics screens against figures worked out by hand on one shared fixture of
 * posted bills. Each test builds a fresh TestSession, fills it with fill(), runs one Statistics
 * query and compares the rows through print(). print() turns the rows into sorted text, so the
 * order a query returns its rows in does not matter. period() gives a window of the last 30 days,
 * which takes in every bill, because they are all dated today.
 */
#include "billservice.h"
#include "billtestkit.h"
#include "purchasebills.h"
#include "salesbills.h"
#include "statistics.h"
#include "testdb.h"

#include <QTest>

using namespace mzt;
using namespace mzt::test;

namespace {

// Every fixture line ships from or into this one warehouse.
const QString w1 = QStringLiteral("一号仓");

// Fixes the warehouse so the fixture only names goods, unit, quantity and price.
BillLineInput line(const QString& code, const QString& unit, int quantity, const QString& price)
{
    return serviceLine(code, unit, quantity, price, w1);
}

// The audit flag defaults to true; only the last fixture sale passes false, and the screens must
// leave that sale out.
QString post(Session& s, const BillKind& k, const HeaderValues& header, const QList<BillLineInput>& lines,
             bool audit = true)
{
    return postBill(s, k, header, lines, audit);
}

HeaderValues customer(const QString& code, const QString& name, const QString& salesperson)
{
    // These header keys are the ones the sales screens group by: customer code, name and
    // salesperson.
    return {{QStringLiteral("客户编码"), code}, {QStringLiteral("客户名称"), name}, {QStringLiteral("业务员"), salesperson}};
}

// The one supplier header, shared by the goods receipts, the purchase return and the free receipt.
const HeaderValues supplier{{QStringLiteral("供应商"), QStringLiteral("S01")}, {QStringLiteral("公司名"), QStringLiteral("宏达商行")}};

// The fixture, in the order the bills are posted (a receipt sets the 进价 later sales record):
// 甲商店 buys 10 个 of G1 at 3.00 (cost 1.50); 24 个 come in for 48.00 and 12 for 30.00 (进价
// 2.50 from then on; weighted (48+30)/36); 甲商店 buys 10 more at 3.00 and gets 5 包 of G2 free
// (cost 0.80); 乙超市 (李四) buys 4 at 3.50; 甲商店 returns 2 at 3.00; 6 go back to the
// supplier for 15.00; the supplier gives 10 包 of G2 free; a counter sale of 2 at 3.00 to a
// walk-in customer who is no row of 客户; an unaudited sale of 100 counts for nothing.
void fill(Session& s)
{
    Database& db = s.db;
    addWarehouse(db, w1);
    addGoods(db, colaGoods());
    addGoods(db, biscuitGoods());
    setStock(db, {w1, QStringLiteral("库存"), QStringLiteral("库存2")}, 1000, 1000);
    db.exec(QStringLiteral("insert into 客户(编码,公司名,性质,所处片区,所处街区) values('C1','甲商店','批价','东区','一街')"));
    db.exec(QStringLiteral("insert into 客户(编码,公司名,性质,所处片区,所处街区) values('C2','乙超市','批价','西区','二街')"));
    db.exec(QStringLiteral("insert into 供应商(编码,公司名) values('S01','宏达商行')"));
    const HeaderValues jia = customer(QStringLiteral("C1"), QStringLiteral("甲商店"), QStringLiteral("张三"));
    // This sale is posted before any receipt, so its cost is not the 2.50 that the later receipts
    // set.
    post(s, salesOutboundKind(), jia, {line(QStringLiteral("G1"), QStringLiteral("个"), 10, QStringLiteral("3"))});
    // 24 × 2 = 48 and, on the next line, 12 × 2.5 = 30, giving the 36 / 78 that SupplierPurchases
    // shows.
    post(s, goodsReceiptKind(), supplier, {line(QStringLiteral("G1"), QStringLiteral("个"), 24, QStringLiteral("2"))});
    post(s, goodsReceiptKind(), supplier, {line(QStringLiteral("G1"), QStringLiteral("个"), 12, QStringLiteral("2.5"))});
    // A price of 0 makes the G2 line a free one. It shows in CustomerPromotions and in the last
    // column of CustomerSales, never as a sold quantity.
    post(s, salesOutboundKind(), jia,
         {line(QStringLiteral("G1"), QStringLiteral("个"), 10, QStringLiteral("3")),
          line(QStringLiteral("G2"), QStringLiteral("包"), 5, QStringLiteral("0"))});
    post(s, salesOutboundKind(), customer(QStringLiteral("C2"), QStringLiteral("乙超市"), QStringLiteral("李四")),
         {line(QStringLiteral("G1"), QStringLiteral("个"), 4, QStringLiteral("3.5"))});
    // The return shows in CustomerSales as 2 | 6 on 甲商店's G1 row, but adds no row of its own to
    // the gross-profit screens.
    post(s, salesReturnKind(), jia, {line(QStringLiteral("G1"), QStringLiteral("个"), 2, QStringLiteral("3"))});
    // Appears in SupplierPurchases as the 6 | 15 returned columns.
    post(s, purchaseReturnKind(), supplier, {line(QStringLiteral("G1"), QStringLiteral("个"), 6, QStringLiteral("2.5"))});
    // A free receipt, valued in SupplierPromotions at 10 × 0.80 = 8.
    post(s, goodsReceiptKind(), supplier, {line(QStringLiteral("G2"), QStringLiteral("包"), 10, QStringLiteral("0"))});
    // The counter sale is written straight into the tables: it is audited and dated today, its
    // customer code matches no 客户 row, and its salesperson is empty.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    db.exec(QStringLiteral("insert into 销售主(单号,客户编码,客户名称,审核标志,日期,时间,金额合计,业务员) "
                           "values('POS1','POS(总店)','零售客户',1,?,'10:00:00',6,'')"),
            {today});
    db.exec(QStringLiteral("insert into 销售子(序号,单号,编码,品名,单位,数量,金额,成本价) "
                           "values(1,'POS1','G1','可乐','个',2,6,2.5)"));
    post(s, salesOutboundKind(), customer(QStringLiteral("C2"), QStringLiteral("乙超市"), QStringLiteral("李四")),
         {line(QStringLiteral("G1"), QStringLiteral("个"), 100, QStringLiteral("3"))}, false);
}

// Each row's texts joined by "|", numbers as exact decimals, empty for none.
QStringList print(const Rows& rows)
{
    QStringList out;
    for (const Row& r : rows) {
        QStringList cells;
        for (int i = 0; i < r.count(); ++i) {
            const QVariant v = r.value(i);
            // A null cell prints as an empty string, and a cell that does not parse as a decimal
            // keeps its trimmed text. So "3.00" and "3" print alike.
            const auto d = v.isNull() ? std::nullopt : Decimal::parse(v.toString().trimmed());
            cells << (d ? d->toString() : v.toString().trimmed());
        }
        out << cells.join(QLatin1Char('|'));
    }
    // Sorting makes the comparison independent of the order the query returns.
    out.sort();
    return out;
}

StatisticsFilter period()
{
    // Starts from the defaults, which are also what filters() relies on for the fields it leaves
    // empty.
    StatisticsFilter f;
    f.from = QDate::currentDate().addDays(-30);
    f.to = QDate::currentDate();
    return f;
}

} // namespace

// Runs the screen tests, each on a freshly filled session so that no figure leaks from one test
// into another.
class TestStatistics final : public QObject
{
    Q_OBJECT

private slots:
    // Every screen's figures on the fixture, worked out by hand.
    void screensByHand()
    {
        TestSession t;
        fill(t.session());
        Statistics st(t.db());
        StatisticsFilter f = period();

        QCOMPARE(print(st.CustomerGrossProfit(f)), (QStringList{
                                                       "乙超市|G1|可乐|个*12|4|14|10|4|28.571",
                                                       "甲商店|G1|可乐|个*12|10|30|15|15|50",
                                                       "甲商店|G1|可乐|个*12|10|30|25|5|16.667",
                                                       "零售客户|G1|可乐|个*12|2|6|5|1|16.667",
                                                   }));
        // Weighted: G1 came in at (48 + 30) / 36 a 个.
        f.cost = CostMethod::WeightedAverage;
        // For 乙超市: 4 × 78 / 36 ≈ 8.67 cost, 14 − 8.67 = 5.33 profit, 5.33 / 14 ≈ 38.07 %. 甲商店's
        // two sales fold into one row: 20 × 2.1667 ≈ 43.33.
        QCOMPARE(print(st.CustomerGrossProfit(f)), (QStringList{
                                                       "乙超市|G1|可乐|个*12|4|14|8.67|5.33|38.071",
                                                       "甲商店|G1|可乐|个*12|20|60|43.33|16.67|27.783",
                                                       "零售客户|G1|可乐|个*12|2|6|4.33|1.67|27.833",
                                                   }));
        // Under first-in-first-out, the first 甲商店 sale stays at cost 1.50. The other three sales
        // are summed at 2.50: 10 + 4 + 2 = 16 sold, 30 + 14 + 6 = 50 taken, 25 + 10 + 5 = 40 cost.
        f.cost = CostMethod::FirstInFirstOut;
        // The counter sale counts: its customer is no row of 客户.
        QCOMPARE(print(st.GoodsGrossProfit(f)), (QStringList{
                                                    "G1|可乐|个*12|10|30|15|15|50",
                                                    "G1|可乐|个*12|16|50|40|10|20",
                                                }));
        // Five free 包 at a cost of 0.80 are worth 4.
        QCOMPARE(print(st.CustomerPromotions(f)), QStringList{"甲商店|G2|饼干|包*10|5|4"});
        // The columns are sold, returned and free. The unaudited sale of 100 is absent.
        QCOMPARE(print(st.CustomerSales(f)), (QStringList{
                                                 "乙超市|G1|可乐|个*12|4|14|0|0|0",
                                                 "甲商店|G1|可乐|个*12|20|60|2|6|0",
                                                 "甲商店|G2|饼干|包*10|0|0|0|0|5",
                                                 "零售客户|G1|可乐|个*12|2|6|0|0|0",
                                             }));
        // Received 36 for 78, returned 6 for 15, and 10 G2 free.
        QCOMPARE(print(st.SupplierPurchases(f)), (QStringList{
                                                     "宏达商行|G1|可乐|个*12|36|78|6|15|0",
                                                     "宏达商行|G2|饼干|包*10|0|0|0|0|10",
                                                 }));
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // Each promotion row carries its bill date, here today.
        QCOMPARE(print(st.SupplierPromotions(f)), QStringList{QStringLiteral("宏达商行|") + today + QStringLiteral("|G2|包*10|饼干|10|8")});
        // The counter sale has no salesperson, so its row starts with an empty first cell.
        QCOMPARE(print(st.SalespersonResults(f)), (QStringList{
                                                      "|零售客户|G1|可乐|个*12|2|6",
                                                      "张三|甲商店|G1|可乐|个*12|20|60",
                                                      "李四|乙超市|G1|可乐|个*12|4|14",
                                                  }));
    }

    // The filters: an area (the customer's), a salesperson (exactly), some customers, a goods
    // name; a period with no bills.
    void filters_data()
    {
        // An empty value in a column means that filter is left unset on the StatisticsFilter.
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("salesperson");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("goods");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("area 东区") << "东区" << "" << "" << ""
                                 << QStringList{"张三|甲商店|G1|可乐|个*12|20|60"};
        QTest::newRow("salesperson 李四") << "" << "李四" << "" << ""
                                       << QStringList{"李四|乙超市|G1|可乐|个*12|4|14"};
        // "李" is only part of "李四", so the salesperson filter matches nothing.
        QTest::newRow("salesperson 李 matches nobody") << "" << "李" << "" << "" << QStringList{};
        // Part of a customer name is enough here: "超市" finds 乙超市.
        QTest::newRow("some customers: 超市") << "" << "" << "超市" << ""
                                          << QStringList{"李四|乙超市|G1|可乐|个*12|4|14"};
        // G2 was only given away, never sold, so this screen has no lines for it.
        QTest::newRow("goods 饼干: no sold lines") << "" << "" << "" << "饼干" << QStringList{};
    }
    void filters()
    {
        QFETCH(QString, area);
        QFETCH(QString, salesperson);
        QFETCH(QString, customer);
        QFETCH(QString, goods);
        QFETCH(QStringList, rows);
        TestSession t;
        fill(t.session());
        StatisticsFilter f = period();
        f.area = area;
        f.salesperson = salesperson;
        // The customer text is used only when someCustomers is set, so an empty text turns that
        // filter off.
        f.someCustomers = !customer.isEmpty();
        f.customer = customer;
        f.goods = goods;
        QCOMPARE(print(Statistics(t.db()).SalespersonResults(f)), rows);

        // No fixture bill falls in this month, so even the unfiltered CustomerSales must come back
        // empty.
        StatisticsFilter empty;
        empty.from = QDate(2020, 1, 1);
        empty.to = QDate(2020, 1, 31);
        QVERIFY(Statistics(t.db()).CustomerSales(empty).isEmpty());
    }

    void bracketsAreRefused()
    {
        // A name holding square brackets gets a non-empty problem text, and a plain name gets an
        // empty one.
        QVERIFY(!Statistics::BracketProblem(QStringLiteral("可比克[1件*6袋]")).isEmpty());
        QVERIFY(Statistics::BracketProblem(QStringLiteral("可比克")).isEmpty());
    }
};

MZT_TEST_MAIN(TestStatistics)
#include "tst_statistics.moc"
