/*
 * Tests the stock query window and its opening chooser through their widgets, on a session seeded
 * with three goods and one warehouse. Each test clicks radios, types into boxes, sorts or
 * activates rows and then reads the grid, the query counter, the footer or the prompter's last
 * message. The query counter shows when a change reran the list. The chooser test checks that it
 * opens a query window for the warehouse picked in its list.
 */
#include "datagrid.h"
#include "decimal.h"
#include "kccx_frm.h"
#include "kcloc_chose_frm.h"
#include "stocktables.h"
#include "testdb.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace mzt;
using namespace mzt::test;

namespace {

// The one warehouse, used as both the table name and the 货位 name.
const QString wh = QStringLiteral("一号仓");

// Three goods: G1 in stock, G2 at zero, G3 below zero; G1 also in the warehouse.
void fill(Database& db)
{
    // The warehouse table is created before any goods exist, so each goods row reaches it through
    // AddGoodsRows.
    StockTables::CreateWarehouseTable(db, wh);
    db.exec(QStringLiteral("insert into 货位(货位编码,货位名称) values('01',?)"), {wh});
    // Code, name and stock quantity; the quantity is also stored as the amount, so G1's amount is
    // 5.
    const char* goods[][3] = {{"G1", "苹果", "5"}, {"G2", "香蕉", "0"}, {"G3", "橙子", "-2"}};
    for (const auto& g : goods) {
        const QString code = QString::fromLatin1(g[0]);
        db.exec(QStringLiteral("insert into 商品(编码,条码,品名,单位,公司名,备注,淘汰否,进价,批价,售价) "
                               "values(?,'q',?,'个','甲公司',?,'否',1,2,3)"),
                {code, QString::fromUtf8(g[1]), QString(QStringLiteral("690") + code)});
        StockTables::AddGoodsRows(db, code);
        // Quantity and amount are bound as text and converted by the database.
        db.exec(QStringLiteral("update 库存 set 数量=?,金额=? where 编码=?"),
                {QString::fromLatin1(g[2]), QString::fromLatin1(g[2]), code});
    }
    // Only G1 holds stock in the warehouse, 4 at amount 8, while the totals say 5.
    db.exec(QStringLiteral("update 一号仓 set 数量=4,金额=8 where 编码='G1'"));
}

QStringList shownCodes(const DataGrid* grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->rowValue(r, QStringLiteral("编码")).toString();
    return out;
}

} // namespace

class TestStockQueryWindows final : public QObject
{
    Q_OBJECT

private slots:
    void openingListAndRadios()
    {
        TestSession s;
        fill(s.db());
        Tfrm_kccx w(s.session(), QString());
        QCOMPARE(w.windowTitle(), QStringLiteral("库存查询管理"));
        // The window queries once on opening; later checks compare against this count to see
        // reruns.
        QCOMPARE(w.queryCount(), 1);
        QCOMPARE(shownCodes(w.grid()), QStringList{QStringLiteral("G1")});
        // 5.00 is the amount of G1, the only row the opening list shows.
        QCOMPARE(w.grid()->footerText(QStringLiteral("金额")), QStringLiteral("5.00"));
        QCOMPARE(w.grid()->footerText(QStringLiteral("品名")), QStringLiteral("合计金额："));

        // Clicking a filter radio reruns the list: the count goes from 1 to 2.
        w.filterRadio(StockFilter::Negative)->click();
        QCOMPARE(w.queryCount(), 2);
        QCOMPARE(shownCodes(w.grid()), QStringList{QStringLiteral("G3")});
        w.filterRadio(StockFilter::Zero)->click();
        QCOMPARE(shownCodes(w.grid()), QStringList{QStringLiteral("G2")});

        // The name box belongs to the "商品" radio and reruns the list as it is typed.
        QVERIFY(!w.nameBox()->isVisibleTo(&w));
        w.filterRadio(StockFilter::Goods)->click();
        QVERIFY(w.nameBox()->isVisibleTo(&w));
        // Without the fuzzy box the name must match in full: "橙子" finds G3, "橙" finds nothing.
        w.nameBox()->setText(QStringLiteral("橙子"));
        QCOMPARE(shownCodes(w.grid()), QStringList{QStringLiteral("G3")});
        w.nameBox()->setText(QStringLiteral("橙"));
        QVERIFY(shownCodes(w.grid()).isEmpty());
        // Ticking fuzzy reruns the list with "橙" as part of a name, finding G3 again.
        w.fuzzyBox()->click();
        QCOMPARE(shownCodes(w.grid()), QStringList{QStringLiteral("G3")});

        // Every goods item's company is 甲公司, so supplier "乙" leaves the list empty.
        w.supplierBox()->setText(QStringLiteral("乙"));
        QVERIFY(shownCodes(w.grid()).isEmpty());
    }

    void titleClickListsInThatOrder()
    {
        TestSession s;
        fill(s.db());
        Tfrm_kccx w(s.session(), QString());
        w.filterRadio(StockFilter::All)->click();
        const int column = w.grid()->columnIndex(QStringLiteral("数量"));
        const int before = w.queryCount();
        // Sorting by a column title reruns the query with that column as its order, instead of
        // sorting the shown rows.
        w.grid()->sortByColumn(column, Qt::DescendingOrder);
        QCOMPARE(w.queryCount(), before + 1);
        QCOMPARE(w.query().orderField, QStringLiteral("数量"));
        QVERIFY(w.query().descending);
        // Quantities 5, 0 and -2 in descending order.
        QCOMPARE(shownCodes(w.grid()),
                 (QStringList{QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3")}));
    }

    void emptyListRefusesPrintAndExport()
    {
        TestSession s;
        fill(s.db());
        Tfrm_kccx w(s.session(), QString());
        // A supplier no goods item has, to get an empty grid.
        w.supplierBox()->setText(QStringLiteral("没有这家"));
        QCOMPARE(w.grid()->rowCount(), 0);
        w.button(QStringLiteral("打印预览"))->click();
        QCOMPARE(s.prompter().last(), QStringLiteral("当前没有记录可打印！"));
        w.button(QStringLiteral("导出EXCEL"))->click();
        QCOMPARE(s.prompter().last(), QStringLiteral("当前无数据可导出!"));
    }

    void distributionOnTotalsOnly()
    {
        TestSession s;
        fill(s.db());
        Tfrm_kccx w(s.session(), QString());
        // Row 0 is G1, the only row on the opening list.
        w.grid()->rowActivated(0);
        QVERIFY(!w.distributionPanel()->isHidden());
        const DataGrid* d = w.distributionGrid();
        QCOMPARE(d->rowCount(), 1);
        QCOMPARE(d->rowValue(0, QStringLiteral("序号")).toInt(), 1);
        QCOMPARE(d->rowValue(0, QStringLiteral("货位")).toString(), wh);
        // The distribution lists each warehouse's holding of the goods: 4 in 一号仓, not the totals'
        // 5.
        QCOMPARE(d->rowValue(0, QStringLiteral("数量")).value<Decimal>(), Decimal(4));

        // A window opened on one warehouse reads that warehouse's table and puts its name in the
        // title.
        Tfrm_kccx one(s.session(), wh);
        QCOMPARE(one.windowTitle(), QStringLiteral("库存查询管理 当前仓库：[一号仓]"));
        QCOMPARE(shownCodes(one.grid()), QStringList{QStringLiteral("G1")});
        one.grid()->rowActivated(0);
        // Only the totals window has a distribution; activating a row here keeps the panel hidden.
        QVERIFY(one.distributionPanel()->isHidden());
    }

    void finderFillsTheNameBox()
    {
        TestSession s;
        fill(s.db());
        Tfrm_kccx w(s.session(), QString());
        w.filterRadio(StockFilter::Goods)->click();
        w.finderBox()->setText(QStringLiteral("香"));
        // The finder searches by the typed text; "香" matches only 香蕉.
        w.findGoods();
        QCOMPARE(w.finderGrid()->rowCount(), 1);
        // Taking a found goods item puts its name in the name box and reruns the list, which then
        // shows G2 even though it is at zero stock.
        w.takeFoundGoods(0);
        QCOMPARE(w.nameBox()->text(), QStringLiteral("香蕉"));
        QCOMPARE(shownCodes(w.grid()), QStringList{QStringLiteral("G2")});
    }

    void chooserOpensTheChosenList()
    {
        TestSession s;
        fill(s.db());
        Tfrm_kcloc_chose chooser(s.session());
        QCOMPARE(chooser.windowTitle(), QStringLiteral("库存查询"));
        // The chooser starts on totals with the warehouse list hidden.
        QVERIFY(chooser.totalsRadio()->isChecked());
        QVERIFY(chooser.warehouseList()->isHidden());
        chooser.warehouseRadio()->click();
        QVERIFY(!chooser.warehouseList()->isHidden());
        QCOMPARE(chooser.warehouseList()->currentItem()->text(), wh);
        // The caller owns the returned window; it is for the warehouse current in the list, and
        // the chooser ends accepted.
        std::unique_ptr<Tfrm_kccx> list(chooser.openChosen());
        QVERIFY(list);
        QCOMPARE(list->warehouse(), wh);
        QCOMPARE(chooser.result(), int(QDialog::Accepted));
    }
};

MZT_TEST_MAIN(TestStockQueryWindows)
#include "tstui_stockquery.moc"
