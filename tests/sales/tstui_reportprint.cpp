/*
 * Saves and audits one sales outbound bill, runs a period report over the last 30 days and lays it
 * out through the shipped template, then checks which texts land on the single page. The data
 * function runs the test twice: once with the kind's detail template and title, once with its
 * summary ones. installTemplate must put the template into the session folder before Report::load
 * reads it from there. Setting MZT_SHOT_DIR also writes the page as a PDF.
 */
#include "billservice.h"
#include "billtestkit.h"
#include "periodreports.h"
#include "report.h"
#include "reportpainter.h"
#include "salesbills.h"
#include "testdb.h"

#include <QFileInfo>
#include <QTest>

using namespace mzt;
using namespace mzt::test;

// The shipped templates of the period and order reports print what their reports hold.
class TestReportPrint final : public QObject
{
    Q_OBJECT

private slots:
    void periodReportTemplates_data()
    {
        QTest::addColumn<bool>("detail");
        QTest::newRow("detail") << true;
        QTest::newRow("summary") << false;
    }
    void periodReportTemplates()
    {
        QFETCH(bool, detail);
        TestSession t;
        Database& db = t.db();
        addWarehouse(db, QStringLiteral("一号仓"));
        addGoods(db, colaGoods());
        setStock(db, {QStringLiteral("一号仓"), QStringLiteral("库存"), QStringLiteral("库存2")}, 1000, 1000);
        db.exec(QStringLiteral("insert into 客户(编码,公司名,性质) values('C1','甲商店','批价')"));
        db.exec(QStringLiteral("insert into 报表参数(公司名) values('铭泽商行')"));
        BillService service(t.session(), salesOutboundKind());
        BillDraft d;
        d.header = {{QStringLiteral("客户编码"), QStringLiteral("C1")}, {QStringLiteral("客户名称"), QStringLiteral("甲商店")}};
        BillLineInput l;
        l.code = QStringLiteral("G1");
        l.unit = QStringLiteral("个");
        l.quantity = Decimal(12);
        l.price = Decimal::fromText(u"3.5");
        l.warehouse = QStringLiteral("一号仓");
        d.lines = {l};
        // The report is run only after both the save and the audit succeed, so its single row
        // comes from this one audited bill.
        const BillResult saved = service.Save(d);
        QVERIFY(saved.done());
        QVERIFY(service.Audit(saved.number).done());

        // The kind is taken by its position in PeriodReportKinds(); its template and title fields
        // choose the file and heading used below. The period runs from 30 days back to today, so
        // the bill saved today falls inside it.
        const PeriodReportKind& k = PeriodReportKinds().at(4);
        const QDate today = QDate::currentDate();
        const Rows rows = RunPeriodReport(db, k, {today.addDays(-30), today, {}, {}, {}, detail, QStringLiteral("品名")});
        QCOMPARE(rows.size(), 1);
        // Both installTemplate and load are given the same folder and template name, chosen by the
        // detail flag.
        QVERIFY(installTemplate(t.folder(), detail ? k.detailTemplate : k.summaryTemplate));
        Report report;
        QVERIFY(report.load(t.folder(), detail ? k.detailTemplate : k.summaryTemplate));
        report.setTitle(detail ? k.detailTitle : k.summaryTitle);
        report.setCompanyData(ReadCompanyData(db));
        report.setDataSet(rows);
        report.setPeriod(today.addDays(-30), today);
        const QList<ReportPage> pages = report.layout();
        QCOMPARE(pages.size(), 1);
        const QStringList texts = pages.first().texts();
        // Quantity 12 at price 3.5 gives the amount 42.00. Price and amount print with two
        // decimals, and the count line reads 1笔 for the single bill. A missing text fails with all
        // of the page's texts joined by |.
        for (const QString& expected : {QStringLiteral("铭泽商行"), detail ? k.detailTitle : k.summaryTitle, QStringLiteral("甲商店"),
                                        QStringLiteral("可乐"), QStringLiteral("12"), QStringLiteral("3.50"), QStringLiteral("42.00"),
                                        QStringLiteral("合计：1笔")})
            QVERIFY2(texts.contains(expected), qPrintable(expected + QStringLiteral(" not in ") + texts.join(QLatin1Char('|'))));
        // Only the detail layout is expected to print the bill number.
        if (detail)
            QVERIFY(texts.contains(saved.number));
        // A PDF of the page, for a look (MZT_SHOT_DIR).
        if (const QString dir = qEnvironmentVariable("MZT_SHOT_DIR"); !dir.isEmpty())
            QVERIFY(exportPdf(report, dir + (detail ? QStringLiteral("/sales-report-detail.pdf") : QStringLiteral("/sales-report-summary.pdf"))));
    }
};

MZT_TEST_MAIN(TestReportPrint)
#include "tstui_reportprint.moc"
