/*
 * Tests how bill kinds prepare their printouts: the statement of a filtered range of bills, the
 * refusal to print a sale or return without its customer, the telephone shown on a printed bill,
 * and the look-up functions a template calls. Each test starts a fresh TestSession and installs
 * the kind's template into its folder. It writes bill headers straight into the kind's tables with
 * storeHeader, then drives BillQuery, BillEngine or a bare Report. Results are checked against the
 * text the laid-out pages hold. kindNamed turns the strings of the data tables into bill kinds, so
 * the _data methods and the tests share plain names.
 */
#include "testdb.h"

#include "billtestkit.h"

#include "billengine.h"
#include "decimal.h"
#include "orderbills.h"
#include "purchasebills.h"
#include "report.h"
#include "salesbills.h"

using namespace mzt;
using test::installTemplate;
using test::ScriptedPrompter;

namespace {

// Any name that matches none of the four tests falls through to purchaseReturnKind, so "purchase
// return" and a misspelt name both give that kind.
const BillKind& kindNamed(const QString& name)
{
    if (name == QStringLiteral("sale"))
        return salesOutboundKind();
    if (name == QStringLiteral("sales return"))
        return salesReturnKind();
    if (name == QStringLiteral("customer order"))
        return customerOrderKind();
    if (name == QStringLiteral("receipt"))
        return goodsReceiptKind();
    return purchaseReturnKind();
}

// Header values as text, in the order storeHeader binds them to its placeholders.
struct Header
{
    QString number, date, partnerCode, partnerName, total;
};

// The statement is built from the kind's header table and partner columns, so one helper fills
// sales and purchase tables alike. The quantity is 0, the audit flag is 0 (not audited), the time
// is noon and the remark is 月结 for every row; the other values are bound, not pasted into the SQL.
void storeHeader(Database& db, const BillKind& kind, const Header& h)
{
    db.exec(
        QStringLiteral("insert into ") + quoteIdentifier(kind.id.headerTable) + QStringLiteral("(单号,") +
            kind.query.partnerCodeColumn + QLatin1Char(',') + kind.query.partnerNameColumn +
            QStringLiteral(",金额合计,数量合计,审核标志,日期,时间,备注) values(?,?,?,?,0,0,?,'12:00:00',?)"),
        {h.number, h.partnerCode, h.partnerName, h.total, h.date, QStringLiteral("月结")});
}

// Joins every page's texts with '|', so a contains() check looks across all pages at once.
QString pageText(const Report& report)
{
    QStringList texts;
    for (const ReportPage& page : report.layout())
        texts << page.texts();
    return texts.join(QLatin1Char('|'));
}

} // namespace

class TestBillPrints final : public QObject
{
    Q_OBJECT

private slots:
    // Only kinds with a statement are listed; sales kinds get a customer name, purchase kinds a
    // supplier name.
    void statementOfTheBillsFound_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("partnerName");
        QTest::newRow("sale") << QStringLiteral("sale") << QStringLiteral("甲商店");
        QTest::newRow("sales return") << QStringLiteral("sales return") << QStringLiteral("甲商店");
        QTest::newRow("receipt") << QStringLiteral("receipt") << QStringLiteral("甲食品厂");
        QTest::newRow("purchase return") << QStringLiteral("purchase return") << QStringLiteral("甲食品厂");
    }
    // The statement lists the bills the query window's filters find, their sums and the two
    // dates of the range; the filter text reaches the statement as a bound value.
    void statementOfTheBillsFound()
    {
        QFETCH(QString, kind);
        QFETCH(QString, partnerName);
        const BillKind& k = kindNamed(kind);
        test::TestSession s;
        QVERIFY(k.print.hasStatement);
        QVERIFY(installTemplate(s.folder(), k.print.statementTemplate));
        s.db().exec(QStringLiteral("insert into 报表参数(公司名) values('铭泽商贸')"));
        // A partner name holding a quote and SQL text; the end of the test checks that it found
        // its one bill and that table 商品 still exists.
        const QString other = QStringLiteral("乙'; drop table 商品; --");
        // B1 and B2 lie in March under the tested partner, B3 lies in March under the other
        // partner, and B4 is a day before the range; only B1 and B2 should be found.
        for (const Header& h : {Header{QStringLiteral("B1"), QStringLiteral("2026-03-01"),
                                       QStringLiteral("P1"), partnerName, QStringLiteral("100")},
                                Header{QStringLiteral("B2"), QStringLiteral("2026-03-31"),
                                       QStringLiteral("P1"), partnerName, QStringLiteral("250.5")},
                                Header{QStringLiteral("B3"), QStringLiteral("2026-03-10"),
                                       QStringLiteral("P2"), other, QStringLiteral("40")},
                                Header{QStringLiteral("B4"), QStringLiteral("2026-02-28"),
                                       QStringLiteral("P1"), partnerName, QStringLiteral("999")}})
            storeHeader(s.db(), k, h);

        BillQuery q(s.session(), k);
        BillQueryFilter filter;
        filter.from = QDate(2026, 3, 1);
        filter.to = QDate(2026, 3, 31);
        // Only the first character, 甲, is given, so the filter must match a part of the name; the
        // other partner's name starts with 乙 and is left out.
        filter.partnerName = partnerName.left(1);
        Report report;
        QVERIFY(q.PrepareStatementPrint(report, filter));
        QCOMPARE(report.title(), k.print.statementTitle);
        QCOMPARE(report.dataSet().columns, k.print.statementColumns);
        QStringList numbers;
        for (int row = 0; row < report.dataSet().rowCount(); ++row)
            numbers << report.dataSet()
                           .value(row, report.dataSet().columnIndex(QStringLiteral("单号")))
                           .toString();
        QCOMPARE(numbers, (QStringList{QStringLiteral("B1"), QStringLiteral("B2")}));
        const QString text = pageText(report);
        // The sum 100 + 250.5 = 350.50 appears both in figures and in Chinese capital numerals,
        // followed by the count of two bills.
        for (const QString& part :
             {QStringLiteral("铭泽商贸"), k.print.statementTitle, QStringLiteral("2026-03-01 至 2026-03-31"),
              partnerName, QStringLiteral("350.50"), QStringLiteral("叁佰伍拾圆伍角"),
              QStringLiteral("共2张单据")})
            QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral(" not in ") + text));

        // The other partner's text is matched as it stands, quote and all.
        filter.partnerName = other;
        // The same report is prepared again: only B3 matches, and its total 40 is printed with two
        // decimals.
        QVERIFY(q.PrepareStatementPrint(report, filter));
        QCOMPARE(report.dataSet().rowCount(), 1);
        QVERIFY(pageText(report).contains(QStringLiteral("40.00")));
        QVERIFY(s.db().tableExists(QStringLiteral("商品")));
        // Neither preparation may have shown an error message.
        for (const ScriptedPrompter::Shown& shown : s.prompter().shown)
            QVERIFY2(shown.kind != MessageKind::Error, qPrintable(shown.text));
    }

    // For sales kinds, both the customer code and a non-blank name are needed; a name of two
    // spaces counts as missing.
    void printNeedsTheCustomer_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("partnerCode");
        QTest::addColumn<QString>("partnerName");
        QTest::addColumn<bool>("printed");
        for (const QString& kind : {QStringLiteral("sale"), QStringLiteral("sales return")}) {
            const QByteArray k = kind.toUtf8();
            QTest::newRow(QByteArray(k + ", customer given").constData())
                << kind << QStringLiteral("C1") << QStringLiteral("甲商店") << true;
            QTest::newRow(QByteArray(k + ", no code").constData())
                << kind << QString() << QStringLiteral("甲商店") << false;
            QTest::newRow(QByteArray(k + ", no name").constData())
                << kind << QStringLiteral("C1") << QStringLiteral("  ") << false;
        }
        // Purchase bills print whatever their supplier fields hold.
        QTest::newRow("receipt, no supplier code")
            << QStringLiteral("receipt") << QString() << QStringLiteral("甲食品厂") << true;
    }
    void printNeedsTheCustomer()
    {
        QFETCH(QString, kind);
        QFETCH(QString, partnerCode);
        QFETCH(QString, partnerName);
        QFETCH(bool, printed);
        const BillKind& k = kindNamed(kind);
        test::TestSession s;
        QVERIFY(installTemplate(s.folder(), k.print.templateFile));
        storeHeader(s.db(), k,
                    {QStringLiteral("B1"), QStringLiteral("2026-03-01"), partnerCode, partnerName,
                     QStringLiteral("10")});
        BillEngine e(s.session(), k);
        Report report;
        // The result must equal the row's expectation. A refusal shows exactly one message and
        // leaves the report unloaded; a print shows nothing.
        QCOMPARE(e.PreparePrint(report, QStringLiteral("B1"), true), printed);
        if (printed) {
            QVERIFY(s.prompter().shown.isEmpty());
        } else {
            QCOMPARE(s.prompter().shown.size(), 1);
            QCOMPARE(s.prompter().last(), QStringLiteral("对不起你客户资料没有正确输入，不能打印!"));
            QVERIFY(!report.isLoaded());
        }
    }

    // The customer window keeps the address in 电话一 and the telephone in 负责人: the
    // printed bill shows the telephone under 电话.
    void printShowsTheCustomerTelephone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("sale") << QStringLiteral("sale");
        QTest::newRow("sales return") << QStringLiteral("sales return");
        QTest::newRow("customer order") << QStringLiteral("customer order");
    }
    void printShowsTheCustomerTelephone()
    {
        QFETCH(QString, kind);
        const BillKind& k = kindNamed(kind);
        test::TestSession s;
        QVERIFY(installTemplate(s.folder(), k.print.templateFile));
        s.db().exec(QStringLiteral("insert into 客户(编码,公司名,电话一,负责人) values('C1','甲商店','解放路8号','0571-8888')"));
        s.db().exec(QStringLiteral("insert into 商品(编码,条码,品名,单位) values('G1','FBM01','方便面','包')"));
        storeHeader(s.db(), k,
                    {QStringLiteral("B1"), QStringLiteral("2026-03-01"), QStringLiteral("C1"),
                     QStringLiteral("甲商店"), QStringLiteral("10")});
        // One line row, so the printed bill has detail data as well as a header.
        s.db().exec(QStringLiteral("insert into ") + quoteIdentifier(k.id.lineTable) +
                        QStringLiteral("(单号,序号,编码,品名,单位,数量,金额) values('B1',1,'G1','方便面','包',1,10)"));
        BillEngine e(s.session(), k);
        Report report;
        QVERIFY(e.PreparePrint(report, QStringLiteral("B1"), true));
        const QString page = pageText(report);
        // The telephone from 负责人 follows the label 电话 with a full-width colon, and the address
        // from 电话一 appears nowhere on the page.
        QVERIFY2(page.contains(QStringLiteral("电话：0571-8888")), qPrintable(page));
        QVERIFY2(!page.contains(QStringLiteral("解放路8号")), qPrintable(page));
    }

    void lookUpFunctionsOfTheTemplates_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("expected");
        // getsjm returns the 条码 of the goods with that 品名; getywydh returns a salesperson's 电话. An
        // unknown name gives an empty string, not an error.
        QTest::newRow("quick code of a goods name")
            << QStringLiteral("[getsjm('方便面')]") << QStringLiteral("FBM01");
        QTest::newRow("quick code of an unknown name") << QStringLiteral("[getsjm('没有')]") << QString();
        QTest::newRow("salesperson's telephone")
            << QStringLiteral("[getywydh('王五')]") << QStringLiteral("138-0001");
        QTest::newRow("unknown salesperson") << QStringLiteral("[getywydh('赵六')]") << QString();
        // The function name matches in upper case too, and a bare column name such as 业务员 resolves
        // to that column's value in the data set, 王五.
        QTest::newRow("salesperson of the data set")
            << QStringLiteral("电话：[GETYWYDH(业务员)]") << QStringLiteral("电话：138-0001");
    }
    void lookUpFunctionsOfTheTemplates()
    {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        test::TestSession s;
        s.db().exec(
            QStringLiteral("insert into 商品(编码,条码,品名,单位) values('G1','FBM01','方便面','包')"));
        s.db().exec(QStringLiteral("insert into 业务员(业务员姓名,电话) values('王五','138-0001')"));
        Report report;
        // The look-ups read the database given here; the data set has a single row.
        report.setDatabase(&s.db());
        ReportData data;
        data.columns = QStringList{QStringLiteral("业务员")};
        data.rows = {QVariantList{QStringLiteral("王五")}};
        report.setDataSet(data);
        QCOMPARE(report.evaluate(expression), expected);
    }
};

MZT_TEST_MAIN(TestBillPrints)
#include "tst_billprints.moc"
