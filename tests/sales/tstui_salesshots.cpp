// Pictures of the bill windows as a user sees them: a sales bill with the customer's last
// price proposed, the same bill audited, a goods receipt, a sales return, a purchase return
// and the printed sales bill with its amount in capitals. Each window is rendered offscreen
// and checked for what must be readable (the captions of its fields are not cut); with
// MZT_SHOTS set the pictures are written there as sales_*.png.

#include "testdb.h"

#include "billlineeditor.h"
#include "customerbillwindow.h"
#include "datagrid.h"
#include "decimal.h"
#include "input_modi_frm.h"
#include "purchasebillwindow.h"
#include "report.h"
#include "reportpainter.h"
#include "return_modi_frm.h"
#include "sell_frm.h"
#include "stocktables.h"
#include "xsthgl_modi_frm.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

using namespace mzt;
using namespace mzt::test;

namespace {

// The only warehouse in this file. fill() makes it the default for all four bill kinds, so every
// line's warehouse column is filled from the default rather than typed.
const QString warehouse = QStringLiteral("一号仓");

// Seeds the session's database so each test starts from the same data: one warehouse, three goods,
// one customer, one supplier, one salesperson, a cash account and the report header.
void fill(TestSession& s)
{
    Database& db = s.db();
    StockTables::CreateWarehouseTable(db, warehouse);
    db.exec(QStringLiteral("insert into 货位(货位编码,货位名称) values(?,?)"), {warehouse, warehouse});
    // Each row holds a code and a name, then 进价, 批价 and 售价 per 个. The code is also used as the
    // barcode in the insert below.
    const QList<QStringList> goods{
        {QStringLiteral("A01"), QStringLiteral("旺旺雪饼 150g"), QStringLiteral("0.5"), QStringLiteral("0.8"),
         QStringLiteral("1")},
        {QStringLiteral("A02"), QStringLiteral("康师傅红烧牛肉面 五连包"), QStringLiteral("1.5"),
         QStringLiteral("2"), QStringLiteral("2.5")},
        {QStringLiteral("A03"), QStringLiteral("农夫山泉 550ml"), QStringLiteral("0.9"),
         QStringLiteral("1.2"), QStringLiteral("1.5")},
    };
    for (const QStringList& g : goods) {
        // Every goods row gets the same units: 单位 '个*10', a 件 of 小包装 120 and packing '1件*12盒*10个'.
        // So 1 件 = 120 个 and 1 盒 = 10 个, which the bill totals below rely on.
        db.exec(
            QStringLiteral("insert into "
                           "商品(编码,条码,品名,单位,大包装,小包装,柜组,换算数,进价,批价,售价,淘汰否,保质期) "
                           "values(?,?,?,'个*10','件',120,'1件*12盒*10个','件盒个',?,?,?,'否','12个月')"),
            {g.at(0), g.at(0), g.at(1), g.at(2), g.at(3), g.at(4)});
        // The goods' stock rows must exist before the update on the next line, because that update
        // only changes rows that are already there.
        StockTables::AddGoodsRows(db, g.at(0));
    }
    // The update has no where clause, so every goods in the warehouse table gets 5000.
    db.exec(QStringLiteral("update ") + quoteIdentifier(warehouse) + QStringLiteral(" set 数量=5000"));
    // The customer's 性质 is 批价. That is why, without the last-price row below, the first sales line
    // would be proposed at 批价 0.8.
    db.exec(QStringLiteral("insert into 客户(编码,公司名,性质,结账方式,电话一) "
                           "values('K001','甲商店','批价','现金','0571-8800 1234')"));
    // The customer bought 旺旺雪饼 at 0.85 a 个 last time.
    db.exec(QStringLiteral("insert into 客户售价(商品编码,客户编码,最近售价) values('A01','K001',0.85)"));
    db.exec(QStringLiteral(
        "insert into 供应商(编码,公司名,电话一) values('S01','宏达食品商行','0571-1234 5678')"));
    // This is the one salesperson the sales bill test picks from its salesperson box.
    db.exec(QStringLiteral("insert into 业务员(业务员姓名,电话) values('张三','138 0000 1111')"));
    db.exec(QStringLiteral("insert into 银行账户(科目名称) values('现金')"));
    db.exec(
        QStringLiteral("insert into 报表参数(公司名,销售电话,传真,地址) "
                       "values('铭泽商贸有限公司','0571-8888 6666','0571-8888 6667','杭州市文一路 100 号')"));
    // Each default warehouse is keyed by a bill kind's name. The four keys cover the sales, sales
    // return, goods receipt and purchase return windows used below.
    for (const char* key : {"销售出货", "销售退货", "采购入库", "采购退货"})
        s.settings().setDefaultWarehouse(QString::fromUtf8(key), warehouse);
}

// One bill line as the user would type it, every field as text.
struct LineInput
{
    QString code, unit, quantity, price;
};

// Lines through the line model as the grid hands them over; an empty price keeps the
// proposed one.
void enterLines(BillWindow& w, const QList<LineInput>& lines)
{
    // Cells are set through the line model in the same order a user fills them, and each leave
    // handler is called after its cell is set.
    BillLineModel& m = w.engine().lines();
    const LineLayout& l = m.config().layout;
    for (int row = 0; row < lines.size(); ++row) {
        // Lines are added one at a time from the current last row until the wanted row exists. The
        // loop only ends because each NextLine call adds a line.
        while (m.lineCount() <= row)
            m.NextLine(m.lineCount() - 1);
        const LineInput& in = lines.at(row);
        m.setCell(row, l.columnOf(LineRole::Code), in.code);
        // FillLine looks up the typed code. A false return fails the test before the unit,
        // quantity and price are touched.
        QVERIFY(m.FillLine(row, in.code));
        m.setCell(row, l.columnOf(LineRole::Unit), in.unit);
        // Leaving the unit cell must succeed with a unit the goods' packing knows; 个, 盒 and 件 all
        // are.
        QVERIFY(m.LeaveUnitCell(row));
        m.setCell(row, l.columnOf(LineRole::Quantity), in.quantity);
        // The warehouse comes from the default set in fill(), after the quantity and before the
        // quantity cell is left.
        m.fillDefaultWarehouse(row);
        // A given price is written before LeaveQuantityCell runs, as a user types the price before
        // moving on from the line.
        if (!in.price.isEmpty())
            m.setCell(row, l.columnOf(LineRole::Price), in.price);
        m.LeaveQuantityCell(row);
    }
    // A single recalculation runs after the last line rather than once per line.
    m.Recalculate();
}

// Only K001's name contains the typed part, so the search must fill in that code.
void takeCustomer(CustomerBillWindow& w)
{
    w.nameBox()->setText(QStringLiteral("甲商"));
    w.findCustomerByName();
    QCOMPARE(w.codeBox()->text(), QStringLiteral("K001"));
}

// 宏达 matches only S01, even after the second test adds another supplier whose name starts with 宏.
void takeSupplier(PurchaseBillWindow& w)
{
    w.supplierNameBox()->setText(QStringLiteral("宏达"));
    QVERIFY(w.lookUpSupplier());
}

// Every label of the window shows its whole text.
void checkLabels(const QWidget& w)
{
    // Hidden labels, empty labels and word-wrapping labels are skipped. A wrapping label may be
    // narrower than its one-line width without being cut.
    for (const QLabel* label : w.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&w) || label->text().isEmpty() || label->wordWrap())
            continue;
        // A label counts as cut when its width is smaller than its text's one-line advance in the
        // label's own font.
        QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()),
                 qPrintable(label->text() + QStringLiteral(" is cut")));
    }
}

void save(const QImage& image, const QString& name)
{
    // A null grab fails the test even when no folder is set, so every picture is checked on every
    // run.
    QVERIFY(!image.isNull());
    const QString folder = qEnvironmentVariable("MZT_SHOTS");
    if (folder.isEmpty())
        return;
    // mkpath also creates missing parent folders; a relative MZT_SHOTS is taken from the working
    // directory.
    QDir().mkpath(folder);
    QVERIFY(image.save(folder + QStringLiteral("/sales_") + name + QStringLiteral(".png")));
}

// The first page of a filled report, as a sheet at 4 pixels a millimetre.
void savePage(const Report& report, const QString& name)
{
    const QList<ReportPage> pages = report.layout();
    QVERIFY(!pages.isEmpty());
    // paperSize is in millimetres. At 4 pixels per millimetre, a 210 × 297 sheet would become 840
    // × 1188 pixels.
    const double perMm = 4;
    QImage page(QSize(qRound(pages.first().paperSize.width() * perMm),
                      qRound(pages.first().paperSize.height() * perMm)),
                QImage::Format_RGB32);
    // An RGB32 image starts with undefined pixels, so it is filled white before the page is
    // painted on it.
    page.fill(Qt::white);
    QPainter painter(&page);
    PaintReportPage(painter, pages.first(), perMm);
    // The painter is ended before the image is saved, so every drawing call has reached the image.
    painter.end();
    save(page, name);
}

// Copies a print template from the source tree into the session folder's zcfrf subfolder. Only the
// last path part is kept, so 'a/b/x' becomes zcfrf/x.
void installTemplate(const QString& folder, const QString& relative)
{
    QDir(folder).mkpath(QStringLiteral("zcfrf"));
    const QString file = relative.section(QLatin1Char('/'), -1);
    // QFile::copy does not overwrite, so a template already in the target folder makes this check
    // fail.
    QVERIFY(QFile::copy(QFINDTESTDATA(QStringLiteral("../../templates/zcfrf/") + file),
                        folder + QStringLiteral("/zcfrf/") + file));
}

// The fixed 1180 × 720 size makes the label check run at the same width every time. processEvents
// lets showing and layout finish before the labels are measured and the window is grabbed.
void shoot(QWidget& w, const QString& name)
{
    w.resize(1180, 720);
    w.show();
    QApplication::processEvents();
    checkLabels(w);
    save(w.grab().toImage(), name);
}

} // namespace

class TestSalesShots final : public QObject
{
    Q_OBJECT

private slots:
    // Enters a three-line sales bill, checks the proposed last price, saves and audits the bill,
    // then prints it and checks the amount in capitals.
    void salesBillEnteredAuditedAndPrinted()
    {
        TestSession s;
        fill(s);
        Tfrm_sell w(s.session());
        w.newBill();
        takeCustomer(w);
        w.salespersonBox()->setCurrentText(QStringLiteral("张三"));
        w.remarkBox()->setText(QStringLiteral("月底结清"));
        enterLines(w, {{QStringLiteral("A01"), QStringLiteral("个"), QStringLiteral("120"), {}},
                       {QStringLiteral("A02"), QStringLiteral("件"), QStringLiteral("2"), {}},
                       {QStringLiteral("A03"), QStringLiteral("盒"), QStringLiteral("5"), {}}});
        BillLineModel& m = w.engine().lines();
        // The customer's last price, not the class price 0.8.
        QCOMPARE(Decimal::fromText(m.cell(0, LineRole::Price)), Decimal::fromText(u"0.85"));
        shoot(w, QStringLiteral("bill_entered"));

        // Saving must return the engine to Browsing. The bill number is read only after the save
        // and is what PreparePrint looks up.
        w.saveBill();
        QCOMPARE(w.engine().state(), BillState::Browsing);
        const QString number = w.engine().number();
        // The prompter gets one yes for auditBill's question. Its last message must then be the
        // receivables-created success text.
        s.prompter().answers = {true};
        w.auditBill();
        QCOMPARE(s.prompter().last(), QStringLiteral("应收款已生成!审核成功."));
        QCOMPARE(w.footerField(QStringLiteral("审核"))->text(), QStringLiteral("已审核"));
        shoot(w, QStringLiteral("bill_audited"));

        // The template named by the bill kind must be in the session folder before PreparePrint
        // runs.
        installTemplate(s.folder(), w.kind().print.templateFile);
        Report report;
        // The three lines give 102 + 480 + 60 = 642, which the first page must show as 陆佰肆拾贰圆整.
        QVERIFY(w.engine().PreparePrint(report, number, true));
        // 120 × 0.85 + 2 件 × 240 + 5 盒 × 12
        QVERIFY(report.layout().first().texts().join(QString()).contains(QStringLiteral("陆佰肆拾贰圆整")));
        savePage(report, QStringLiteral("print_preview"));
    }

    // Saves a goods receipt and prints its statement, shows the supplier list while typing, then
    // saves a sales return and a purchase return. Every window is pictured.
    void goodsReceiptAndReturns()
    {
        TestSession s;
        fill(s);
        Tfrm_input_modi receipt(s.session());
        receipt.newBill();
        takeSupplier(receipt);
        receipt.orderNumberBox()->setText(QStringLiteral("G20260302090000"));
        receipt.invoiceBox()->setText(QStringLiteral("FP-0302"));
        // Prices are per 件: 10 × 58 + 20 × 96 = 580 + 1920 = 2500. The statement must show this as
        // 贰仟伍佰圆整.
        enterLines(
            receipt,
            {{QStringLiteral("A01"), QStringLiteral("件"), QStringLiteral("10"), QStringLiteral("58")},
             {QStringLiteral("A03"), QStringLiteral("件"), QStringLiteral("20"), QStringLiteral("96")}});
        receipt.saveBill();
        QCOMPARE(receipt.engine().state(), BillState::Browsing);
        shoot(receipt, QStringLiteral("goods_receipt"));
        // The statement uses its own template from the bill kind, separate from the bill's print
        // template.
        installTemplate(s.folder(), receipt.kind().print.statementTemplate);
        Report statement;
        // An empty filter is used; the saved receipt is the only bill of this kind in the fresh
        // session.
        QVERIFY(BillQuery(s.session(), receipt.kind()).PrepareStatementPrint(statement, BillQueryFilter()));
        QVERIFY(statement.layout().first().texts().join(QString()).contains(QStringLiteral("贰仟伍佰圆整")));
        savePage(statement, QStringLiteral("receipt_statement"));

        // The suppliers fitting a typed name, listed under it.
        s.db().exec(QStringLiteral(
            "insert into 供应商(编码,公司名,电话一) values('S02','宏远贸易公司','0571-2222 3333')"));
        receipt.newBill();
        // A single press with no key code, carrying 宏 as text. Both suppliers' names start with 宏,
        // so the list below the box must show two rows.
        QTest::sendKeyEvent(QTest::Press, receipt.supplierNameBox(), Qt::Key_unknown, QStringLiteral("宏"),
                            Qt::NoModifier);
        QVERIFY(receipt.supplierList()->isVisible());
        QCOMPARE(receipt.supplierList()->rowCount(), 2);
        // The window is grabbed directly, not through shoot, so it keeps its size and its labels
        // are not checked.
        save(receipt.grab().toImage(), QStringLiteral("supplier_typing"));
        // The unsaved bill is dropped before the next window opens on the same session.
        receipt.cancelEdit();

        Tfrm_xsthgl_modi salesReturn(s.session());
        salesReturn.newBill();
        takeCustomer(salesReturn);
        salesReturn.remarkBox()->setText(QStringLiteral("包装破损退回"));
        // A return of 3 盒 of A02 at the proposed price, from the customer taken just before.
        enterLines(salesReturn, {{QStringLiteral("A02"), QStringLiteral("盒"), QStringLiteral("3"), {}}});
        salesReturn.saveBill();
        QCOMPARE(salesReturn.engine().state(), BillState::Browsing);
        shoot(salesReturn, QStringLiteral("sales_return"));

        Tfrm_return_modi purchaseReturn(s.session());
        purchaseReturn.newBill();
        takeSupplier(purchaseReturn);
        purchaseReturn.summaryBox()->setCurrentIndex(1);
        // Two 件 of A03 go back to S01 at the proposed price.
        enterLines(purchaseReturn, {{QStringLiteral("A03"), QStringLiteral("件"), QStringLiteral("2"), {}}});
        purchaseReturn.saveBill();
        QCOMPARE(purchaseReturn.engine().state(), BillState::Browsing);
        shoot(purchaseReturn, QStringLiteral("purchase_return"));
    }
};

MZT_TEST_MAIN(TestSalesShots)
#include "tstui_salesshots.moc"
