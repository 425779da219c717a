/*
 * A Qt Test suite that drives the report engine end to end. Report resolves bracketed expressions
 * in item text against a data set row, a company record, variables, window-registered functions
 * and, once given one, a database; layout() then turns a ReportTemplate and its rows into
 * ReportPages of placed items. ReportTemplate writes itself to JSON and reads the file back, and
 * TemplateDocument edits a template with undo, redo and save. The helpers in the anonymous
 * namespace build the fixed-size paged template and its goods rows that several tests share, and
 * each slot ending in _data supplies the rows for the slot of the same name.
 */
#include "testdb.h"

#include "moneywords.h"
#include "report.h"
#include "reportexpression.h"
#include "reporttemplate.h"
#include "templatedocument.h"

#include <QDir>
#include <QFile>
#include <QSqlField>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace mzt;

namespace {

// Builds a text item 8 mm tall at horizontal position x with width w, leaving y and every other
// field at ReportItem's defaults; an empty picture means the item adds no format of its own.
ReportItem textItem(const QString& text, double x, double w, const QString& picture = {})
{
    ReportItem it;
    it.text = text;
    it.x = x;
    it.width = w;
    // 8 mm inside the 10 mm bands used below, which is why layoutAcrossPages expects detail rects
    // 8 high while rows step by 10.
    it.height = 8;
    it.picture = picture;
    return it;
}

// A 100 x 100 mm sheet without margins and six 10 mm bands: the first page holds the title,
// the page header, the column header and six rows above the footer; later pages seven rows.
ReportTemplate pagedTemplate()
{
    ReportTemplate t;
    t.title = QStringLiteral("分页测试");
    t.page.paper = QStringLiteral("Custom");
    t.page.width = 100;
    t.page.height = 100;
    t.page.marginLeft = t.page.marginTop = t.page.marginRight = t.page.marginBottom = 0;
    // ensureBand hands back the band of that kind by reference, so the height and the item list
    // are written straight into t; the items replace whatever the band held.
    auto add = [&](BandKind kind, QList<ReportItem> items) {
        ReportBand& b = t.ensureBand(kind);
        b.height = 10;
        b.items = items;
    };
    // The footer is added first, yet layoutAcrossPages finds it at the foot of every page, so
    // placement follows the band kind and not the order of these calls. Its SUM covers only the
    // rows of its own page, and the plain 0.00 picture has no thousands separator, which matches
    // toFixed(2) in the check.
    add(BandKind::PageFooter, {textItem(QStringLiteral("第[页码]页 共[总页数]页"), 0, 50),
                               textItem(QStringLiteral("本页:[SUM(金额)]"), 50, 50, QStringLiteral("0.00"))});
    add(BandKind::ReportTitle, {textItem(QStringLiteral("[报表标题]"), 0, 100)});
    add(BandKind::PageHeader, {textItem(QStringLiteral("单号:[单号]"), 0, 100)});
    add(BandKind::ColumnHeader,
        {textItem(QStringLiteral("品名"), 0, 50), textItem(QStringLiteral("金额"), 50, 50)});
    // Detail repeats once per data row; [金额] gets an explicit thousands picture, so amounts such
    // as 1,500.25 show a separator.
    add(BandKind::Detail, {textItem(QStringLiteral("[品名]"), 0, 50),
                           textItem(QStringLiteral("[金额]"), 50, 50, QStringLiteral("#,##0.00"))});
    // Unlike the footer, the summary sums every row of the report, and NtoC writes that same total
    // in upper-case money words, which the tests compare with MoneyToChineseUpper.
    add(BandKind::Summary, {textItem(QStringLiteral("合计:[SUM(金额)]"), 0, 50, QStringLiteral("#,##0.00")),
                            textItem(QStringLiteral("[NtoC(SUM(金额))]"), 50, 50)});
    return t;
}

// Every row carries the same order number so the page header resolves alike on each page; goods
// are numbered from 1 and amounts are text, e.g. i = 3 gives 商品3 and "300.25".
ReportData rowsOfGoods(int n)
{
    ReportData d;
    d.columns = {QStringLiteral("单号"), QStringLiteral("品名"), QStringLiteral("金额")};
    for (int i = 1; i <= n; ++i)
        d.rows.append({QStringLiteral("X20240101"), QStringLiteral("商品%1").arg(i),
                       QStringLiteral("%1.25").arg(i * 100)});
    return d;
}

// Parses the same text rowsOfGoods puts in row i, so expected sums are built in Decimal from
// exactly what the report reads, e.g. amountOf(2) is 200.25.
Decimal amountOf(int i)
{
    return *Decimal::parse(QStringLiteral("%1.25").arg(i * 100));
}

// Gathers the rendered text of one band's items on a page in the order itemsOf returns them, so
// two items per row give two entries per row.
QStringList textsOf(const ReportPage& page, BandKind band)
{
    QStringList out;
    for (const ReportPageItem* it : page.itemsOf(band))
        out.append(it->text);
    return out;
}

// Appends one named field per pair in the given order; the tests use it to hand setCompanyData a
// company record without a database.
Row makeRow(const QList<QPair<QString, QVariant>>& values)
{
    Row r;
    for (const auto& [name, value] : values) {
        QSqlField f(name);
        f.setValue(value);
        r.append(f);
    }
    return r;
}

// Creates the parent directories first so paths under zcfrf/ can be written inside a fresh
// temporary directory; a failed open fails the test through QVERIFY and returns before writing.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Each private slot is one QTest test; a slot named X_data fills the table that QFETCH reads in
// slot X, once per row.
class TestReport final : public QObject
{
    Q_OBJECT

private slots:
    void expressions_data();
    void expressions();
    void windowFunctionsAndVariables();
    void periodAndSite_data();
    void periodAndSite();
    void layoutAcrossPages_data();
    void layoutAcrossPages();
    void summarySumInWords();
    void columnsWithoutPictureShowTheirKindOfFigure();
    void landscapeAndOtherSheets();
    void goodsFunctions_data();
    void goodsFunctions();
    void goodsFunctionsWithoutDatabase();
    void partyName();
    void companyDataFromDatabase();
    void numbersReadAlikeOnEveryBackend();
    void templateRoundTrip();
    void brokenTemplates_data();
    void brokenTemplates();
    void resolvesWindowsStyleNames();
    void documentEditsUndoAndSave();
};

// Every row is evaluated against the single row built in expressions(): 品名 苹果, 数量 3, 单价 the text
// "2.50", 金额 the double 7.5, 公司名 客户甲 and QTY 4, with a separate company record and the title 测试报表.
void TestReport::expressions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("expected");

    QTest::newRow("literal around a column") << "单价:[单价]元"
                                             << ""
                                             << "单价:2.50元";
    // Addition is done in decimal arithmetic, so 0.1 plus 0.2 gives exactly 0.3 with no binary
    // rounding tail.
    QTest::newRow("decimal sums stay exact") << "[0.1+0.2]"
                                             << ""
                                             << "0.3";
    QTest::newRow("product of columns") << "[数量*单价]"
                                        << ""
                                        << "7.5";
    // 3 × 2.50 × 1000 = 7500, and the picture is applied to the result to give 7,500.00.
    QTest::newRow("picture on the result") << "[数量*单价*1000]"
                                           << "#,##0.00"
                                           << "7,500.00";
    QTest::newRow("picture leaves text alone") << "[品名]"
                                               << "0.00"
                                               << "苹果";
    // The double 7.5 reaches the picture as 7.50, with no trailing binary digits.
    QTest::newRow("double column read exactly") << "[金额]"
                                                << "0.00"
                                                << "7.50";
    QTest::newRow("precedence") << "[1+2*3]"
                                << ""
                                << "7";
    QTest::newRow("parentheses") << "[(1+2)*3]"
                                 << ""
                                 << "9";
    // Unary minus binds to 数量 before the addition: -3 + 1 = -2.
    QTest::newRow("unary minus") << "[-数量+1]"
                                 << ""
                                 << "-2";
    QTest::newRow("division") << "[10/4]"
                              << ""
                              << "2.5";
    // Division by zero blanks only the bracketed part; the literal text on either side stays.
    QTest::newRow("division by zero is blank") << "前[数量/0]后"
                                               << ""
                                               << "前后";
    QTest::newRow("texts joined by plus") << "[品名+'汁']"
                                          << ""
                                          << "苹果汁";
    // & joins its operands as text and keeps 单价 as written, so 3 and "2.50" give "32.50", while +
    // on two texts (the row above) also concatenates.
    QTest::newRow("ampersand joins numbers as text") << "[数量&单价]"
                                                     << ""
                                                     << "32.50";
    QTest::newRow("numeric comparison") << "[IIF(数量>2,'多','少')]"
                                        << ""
                                        << "多";
    QTest::newRow("text comparison") << "[IIF(品名='苹果','是','否')]"
                                     << ""
                                     << "是";
    // 数量<>3 is false but 单价>=2.5 is true, so the or yields 真.
    QTest::newRow("not equal and or") << "[IIF(数量<>3 or 单价>=2.5,'真','假')]"
                                      << ""
                                      << "真";
    QTest::newRow("ntoc lower case") << "[ntoc(100)]"
                                     << ""
                                     << "壹佰圆整";
    QTest::newRow("ntoc upper case") << "[NTOC(金额)]"
                                     << ""
                                     << "柒圆伍角整";
    QTest::newRow("ntoc as written") << "[NtoC(10.05)]"
                                     << ""
                                     << "壹拾圆零伍分";
    QTest::newRow("format function") << "[FORMAT(1234.5,'#,##0.00')]"
                                     << ""
                                     << "1,234.50";
    QTest::newRow("round function") << "[ROUND(2.345,2)]"
                                    << ""
                                    << "2.35";
    QTest::newRow("abs function") << "[abs(-3)]"
                                  << ""
                                  << "3";
    // The data set holds one row, so COUNT() is 1.
    QTest::newRow("count of rows") << "[COUNT()]"
                                   << ""
                                   << "1";
    QTest::newRow("unknown function is blank") << "a[nosuch(1,2)]b"
                                               << ""
                                               << "ab";
    QTest::newRow("unknown name is blank") << "[无此列]"
                                           << ""
                                           << "";
    // Column names match regardless of letter case: qty finds the QTY column holding 4.
    QTest::newRow("column in another letter case") << "[qty]"
                                                   << ""
                                                   << "4";
    // The qualified name reaches the company record even though the data set has a 公司名 column of
    // its own; the next row shows the plain name picks the data set, and 销售电话, present only in the
    // company record, is still found by plain name.
    QTest::newRow("company column by data set name") << "[报表参数.公司名]"
                                                     << ""
                                                     << "铭泽贸易";
    QTest::newRow("plain name prefers the data set") << "[公司名]"
                                                     << ""
                                                     << "客户甲";
    QTest::newRow("company column by plain name") << "[销售电话]"
                                                  << ""
                                                  << "0571-1234";
    // A doubled opening bracket prints one literal bracket and starts no expression.
    QTest::newRow("doubled bracket is literal") << "[[注]"
                                                << ""
                                                << "[注]";
    QTest::newRow("unclosed bracket is literal") << "共[数量"
                                                 << ""
                                                 << "共[数量";
    QTest::newRow("bracket inside a quoted text") << "[IIF(1,'[x]','')]"
                                                  << ""
                                                  << "[x]";
    QTest::newRow("malformed expression is blank") << "<[数量 +]>"
                                                   << ""
                                                   << "<>";
    QTest::newRow("empty expression is blank") << "<[]>"
                                               << ""
                                               << "<>";
    QTest::newRow("quote doubled inside text") << "['it''s']"
                                               << ""
                                               << "it's";
    QTest::newRow("title variable") << "[报表标题]"
                                    << ""
                                    << "测试报表";
    // 行号 counts from one, so row index 0 prints 第1行.
    QTest::newRow("line number") << "第[行号]行"
                                 << ""
                                 << "第1行";
    // An aggregate nested inside another contributes nothing, so the outer SUM gives 0.
    QTest::newRow("aggregate inside an aggregate adds nothing") << "<[SUM(SUM(数量))]>"
                                                                << ""
                                                                << "<0>";
    QTest::newRow("not not") << "[IIF(not not 1,'y','n')]"
                             << ""
                             << "y";
    // 500 opening parentheses around 1 and, in the next row, 5000 chained nots both give a blank
    // rather than a value, while surrounding literal text is kept.
    QTest::newRow("nesting beyond reason is blank")
        << QStringLiteral("<[%11%2]>").arg(QString(500, QLatin1Char('(')), QString(500, QLatin1Char(')')))
        << ""
        << "<>";
    QTest::newRow("long chain of not is blank")
        << QStringLiteral("<[%1 1]>").arg(QStringLiteral("not ").repeated(5000)) << ""
        << "<>";
}

// The second argument is the row index and the third the picture applied to the result.
void TestReport::expressions()
{
    QFETCH(QString, text);
    QFETCH(QString, picture);
    QFETCH(QString, expected);

    Report r;
    ReportData d;
    d.columns = {QStringLiteral("品名"), QStringLiteral("数量"),   QStringLiteral("单价"),
                 QStringLiteral("金额"), QStringLiteral("公司名"), QStringLiteral("QTY")};
    d.rows.append({QStringLiteral("苹果"), 3, QStringLiteral("2.50"), 7.5, QStringLiteral("客户甲"), 4});
    r.setDataSet(d);
    r.setCompanyData(makeRow({{QStringLiteral("公司名"), QStringLiteral("铭泽贸易")},
                              {QStringLiteral("销售电话"), QStringLiteral("0571-1234")}}));
    r.setTitle(QStringLiteral("测试报表"));
    QCOMPARE(r.evaluate(text, 0, picture), expected);
}

// Checks how functions registered on the Report, and a variable, are found and what a failing
// function yields.
void TestReport::windowFunctionsAndVariables()
{
    Report r;
    ReportData d;
    d.columns = {QStringLiteral("品名")};
    d.rows.append({QStringLiteral("可乐")});
    r.setDataSet(d);

    r.addFunction(QStringLiteral("getsjm"), [](const QVariantList& a) {
        return QVariant(QStringLiteral("SJ-") + a.value(0).toString());
    });
    r.addFunction(QStringLiteral("echo"), [](const QVariantList& a) { return a.value(0); });
    r.addFunction(QStringLiteral("argc"), [](const QVariantList& a) { return QVariant(int(a.size())); });
    r.addFunction(QStringLiteral("boom"),
                  [](const QVariantList&) -> QVariant { throw std::runtime_error("no"); });
    r.addFunction(QStringLiteral("decimal"),
                  [](const QVariantList&) { return QVariant::fromValue(*Decimal::parse(u"1.5")); });
    r.setVariable(QStringLiteral("归还日期"), QStringLiteral("2024-03-05"));

    // The three spellings show registered function names are matched without regard to letter
    // case.
    QCOMPARE(r.evaluate(QStringLiteral("[getsjm(品名)]")), QStringLiteral("SJ-可乐"));
    QCOMPARE(r.evaluate(QStringLiteral("[GETSJM(品名)]")), QStringLiteral("SJ-可乐"));
    QCOMPARE(r.evaluate(QStringLiteral("[GetSjm(品名)]")), QStringLiteral("SJ-可乐"));
    // Numbers reach a window's function as exact decimal text.
    QCOMPARE(r.evaluate(QStringLiteral("[echo(0.1+0.2)]")), QStringLiteral("0.3"));
    // All three arguments arrive, whatever their type, so argc reports 3.
    QCOMPARE(r.evaluate(QStringLiteral("[argc(1,'a',品名)]")), QStringLiteral("3"));
    // A Decimal returned inside a QVariant takes part in arithmetic: 1.5 × 2 prints 3.
    QCOMPARE(r.evaluate(QStringLiteral("[decimal()*2]")), QStringLiteral("3"));
    // A function that throws blanks only its own expression; the literal x and y stay.
    QCOMPARE(r.evaluate(QStringLiteral("x[boom()]y")), QStringLiteral("xy"));
    // setVariable values are looked up by name like columns.
    QCOMPARE(r.evaluate(QStringLiteral("[归还日期]")), QStringLiteral("2024-03-05"));

    // A window's own getchm answers instead of the customer lookup.
    r.addFunction(QStringLiteral("GETCHM"),
                  [](const QVariantList&) { return QVariant(QStringLiteral("借货人乙")); });
    QCOMPARE(r.evaluate(QStringLiteral("[getchm()]")), QStringLiteral("借货人乙"));
}

// An empty site and the all-sites choice both read back as the same all-sites wording; any other
// site comes back unchanged.
void TestReport::periodAndSite_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none chosen") << ""
                                 << "所有销售站点";
    QTest::newRow("all sites") << "所有站点"
                               << "所有销售站点";
    QTest::newRow("one warehouse") << "一号仓库"
                                   << "一号仓库";
}

// Before setPeriod the start-date function yields a blank; afterwards both ends print as
// year-month-day with dashes, and the site function ignores letter case and underscores in its
// name as written.
void TestReport::periodAndSite()
{
    QFETCH(QString, site);
    QFETCH(QString, expected);
    Report r;
    QCOMPARE(r.evaluate(QStringLiteral("[getqsrq()]")), QString());
    r.setPeriod(QDate(2024, 2, 1), QDate(2024, 2, 29));
    r.setSite(site);
    QCOMPARE(r.evaluate(QStringLiteral("[getqsrq()]至[GetZzrq()]")),
             QStringLiteral("2024-02-01至2024-02-29"));
    QCOMPARE(r.evaluate(QStringLiteral("[get_Node()]")), expected);
    QCOMPARE(r.evaluate(QStringLiteral("[GET_NODE()]")), expected);
}

// With 10 mm bands on the 100 mm sheet, page one has 60 mm for rows between its three headers and
// the footer at 90. Five rows end at 80 and the summary fills 80 to 90; six rows reach 90, so the
// summary goes alone to a second page with no rows. Fifteen rows split 6, 7, 2, and thirteen fill
// page two exactly, pushing the summary to a third page.
void TestReport::layoutAcrossPages_data()
{
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<QList<int>>("rowsPerPage");
    QTest::addColumn<int>("summaryPage");

    QTest::newRow("no rows") << 0 << QList<int>{0} << 1;
    QTest::newRow("one row") << 1 << QList<int>{1} << 1;
    QTest::newRow("summary just fits") << 5 << QList<int>{5} << 1;
    QTest::newRow("summary moves to a new page") << 6 << QList<int>{6, 0} << 2;
    QTest::newRow("three pages") << 15 << QList<int>{6, 7, 2} << 3;
    QTest::newRow("second page full") << 13 << QList<int>{6, 7, 0} << 3;
}

// For every page the loop checks paper size, row count, the title only on page one, the headers,
// each detail text, the footer's page numbers and page sum, and the summary only on the expected
// page against a running total.
void TestReport::layoutAcrossPages()
{
    QFETCH(int, rowCount);
    QFETCH(QList<int>, rowsPerPage);
    QFETCH(int, summaryPage);

    Report r;
    r.setTemplate(pagedTemplate());
    r.setTitle(QStringLiteral("商品销售信息报表"));
    r.setDataSet(rowsOfGoods(rowCount));
    const QList<ReportPage> pages = r.layout();
    QCOMPARE(pages.size(), rowsPerPage.size());

    int row = 0;
    Decimal total;
    for (int p = 0; p < pages.size(); ++p) {
        const ReportPage& page = pages.at(p);
        QCOMPARE(page.paperSize, QSizeF(100, 100));
        QCOMPARE(page.rows.size(), rowsPerPage.at(p));
        QCOMPARE(textsOf(page, BandKind::ReportTitle),
                 p == 0 ? QStringList{QStringLiteral("商品销售信息报表")} : QStringList());
        QCOMPARE(textsOf(page, BandKind::PageHeader).size(), 1);
        // With no rows, [单号] has no row to read, so only the header's presence is checked.
        if (rowCount > 0)
            QCOMPARE(textsOf(page, BandKind::PageHeader).first(), QStringLiteral("单号:X20240101"));
        // The column header stands above the rows of every page that has rows.
        const bool columnsExpected = rowsPerPage.at(p) > 0 || (rowCount == 0 && p == 0);
        QCOMPARE(textsOf(page, BandKind::ColumnHeader).size(), columnsExpected ? 2 : 0);

        QStringList detail;
        QStringList expectedDetail;
        Decimal pageTotal;
        // row keeps counting across pages, so page two's expected names continue from 商品7.
        for (int i = 0; i < rowsPerPage.at(p); ++i, ++row) {
            expectedDetail << QStringLiteral("商品%1").arg(row + 1)
                           << amountOf(row + 1).format(QStringLiteral("#,##0.00"));
            pageTotal += amountOf(row + 1);
        }
        total += pageTotal;
        QCOMPARE(textsOf(page, BandKind::Detail), expectedDetail);

        const QStringList footer = textsOf(page, BandKind::PageFooter);
        QCOMPARE(footer.size(), 2);
        QCOMPARE(footer.at(0), QStringLiteral("第%1页 共%2页").arg(p + 1).arg(pages.size()));
        // pageTotal is the sum of just this page's rows, matching the footer's per-page SUM and
        // its 0.00 picture.
        QCOMPARE(footer.at(1), QStringLiteral("本页:") + pageTotal.toFixed(2));
        // The footer sits at the foot of the sheet whatever the page holds.
        QCOMPARE(page.itemsOf(BandKind::PageFooter).first()->rect.top(), 90.0);

        const QStringList summary = textsOf(page, BandKind::Summary);
        if (p + 1 == summaryPage) {
            QCOMPARE(summary.size(), 2);
            QCOMPARE(summary.at(0), QStringLiteral("合计:") + total.format(QStringLiteral("#,##0.00")));
            QCOMPARE(summary.at(1), MoneyToChineseUpper(total));
        } else {
            QVERIFY(summary.isEmpty());
        }
    }
    QCOMPARE(row, rowCount);

    // Page two has no title, so its first row sits at 20 (page header 10 + column header 10), and
    // its seventh at 20 + 6 × 10 = 80, ending where the footer begins; width 50 and height 8 come
    // from the item itself.
    if (rowCount == 15) {
        // Rows of a later page start right under the repeated headers.
        const QList<const ReportPageItem*> second = pages.at(1).itemsOf(BandKind::Detail);
        QCOMPARE(second.first()->rect, QRectF(0, 20, 50, 8));
        QCOMPARE(second.last()->rect.top(), 80.0);
    }
}

// The four amounts mix a double, a decimal text, another double and a null: 12.5 + 0.1 + 0.2 =
// 12.8 exactly, and the null row adds nothing, so the summary shows 12.80 and its money words.
void TestReport::summarySumInWords()
{
    ReportTemplate t = pagedTemplate();
    Report r;
    r.setTemplate(t);
    ReportData d;
    d.columns = {QStringLiteral("品名"), QStringLiteral("金额")};
    d.rows = {{QStringLiteral("甲"), 12.5},
              {QStringLiteral("乙"), QStringLiteral("0.1")},
              {QStringLiteral("丙"), 0.2},
              {QStringLiteral("丁"), QVariant()}};
    r.setDataSet(d);
    const QList<ReportPage> pages = r.layout();
    QCOMPARE(pages.size(), 1);
    QCOMPARE(textsOf(pages.first(), BandKind::Summary),
             (QStringList{QStringLiteral("合计:12.80"), QStringLiteral("壹拾贰圆捌角整")}));
}

// A text item that shows one column and has no picture of its own shows prices in the price
// picture and amounts with thousands; a picture of its own, texts and quantities stay.
void TestReport::columnsWithoutPictureShowTheirKindOfFigure()
{
    ReportTemplate t = pagedTemplate();
    t.ensureBand(BandKind::Detail).items = {
        textItem(QStringLiteral("[品名]"), 0, 20), textItem(QStringLiteral("[数量]"), 20, 20),
        textItem(QStringLiteral("[售价]"), 40, 20), textItem(QStringLiteral("[金额]"), 60, 20),
        textItem(QStringLiteral("[售价]"), 80, 20, QStringLiteral("0.0"))};
    Report r;
    r.setTemplate(t);
    ReportData d;
    d.columns = {QStringLiteral("品名"), QStringLiteral("数量"), QStringLiteral("售价"), QStringLiteral("金额")};
    // Expected results: 售价 240 shows 240.00 and 0.85 stays 0.85; 金额 1015 becomes 1,015.00 and
    // 2.125 rounds to 2.13; 数量 120 and "2.5" print unchanged; the item with its own 0.0 picture
    // gives 240.0 and 0.9.
    d.rows = {{QStringLiteral("甲"), 120, 240, 1015}, {QStringLiteral("乙"), QStringLiteral("2.5"), 0.85, 2.125}};
    r.setDataSet(d);
    const QList<ReportPage> pages = r.layout();
    QCOMPARE(pages.size(), 1);
    QCOMPARE(textsOf(pages.first(), BandKind::Detail),
             (QStringList{QStringLiteral("甲"), QStringLiteral("120"), QStringLiteral("240.00"),
                          QStringLiteral("1,015.00"), QStringLiteral("240.0"), QStringLiteral("乙"),
                          QStringLiteral("2.5"), QStringLiteral("0.85"), QStringLiteral("2.13"),
                          QStringLiteral("0.9")}));
}

// The template sets only landscape and a single 10 mm detail band, so paper and margins come from
// ReportTemplate's defaults.
void TestReport::landscapeAndOtherSheets()
{
    ReportTemplate t;
    t.page.landscape = true; // A4 with 10 mm margins: 277 x 190 mm inside
    ReportBand& detail = t.ensureBand(BandKind::Detail);
    detail.height = 10;
    detail.items = {textItem(QStringLiteral("[品名]"), 0, 50)};
    Report r;
    r.setTemplate(t);
    r.setDataSet(rowsOfGoods(40));

    QList<ReportPage> pages = r.layout();
    // 190 mm of usable height holds 19 ten-millimetre rows, so 40 rows fill 19, 19 and 2 across
    // three pages; paperSize reports the landscape sheet with width and height swapped.
    QCOMPARE(pages.size(), 3);
    QCOMPARE(pages.first().paperSize, QSizeF(297, 210));
    QCOMPARE(pages.at(0).rows.size(), 19);
    QCOMPARE(pages.at(2).rows.size(), 2);
    // The first item on a later page starts at the 10 mm left and top margins, with no title or
    // header above it.
    QCOMPARE(pages.at(1).items.first().rect.topLeft(), QPointF(10, 10));

    // A taller sheet chosen in page setup takes more rows per page.
    pages = r.layout(QSizeF(210, 297));
    // A 210 × 297 sheet leaves 277 mm, room for 27 rows, so 40 rows become 27 and 13.
    QCOMPARE(pages.size(), 2);
    QCOMPARE(pages.at(0).rows.size(), 27);
    QCOMPARE(pages.at(1).rows.size(), 13);
}

// The goods row inserted by goodsFunctions has 柜组 1件*12袋*24包 and 小包装 288, so one 件 is 12 × 24 =
// 288 包 and one 袋 is 24 包; the data set's 数量 is 288 × 12.5 = 3600.
void TestReport::goodsFunctions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // 3600 包 is 12 件 (3456) with 144 left, which is 6 袋, giving 12件6袋.
    QTest::newRow("pack text of big units") << "[get_zh(数量,编码)]"
                                            << "12件6袋";
    // 300 包 is one 件 of 288 plus 12 包; the 12 leftover packs are fewer than one 袋 of 24.
    QTest::newRow("pack text, any letter case") << "[GET_ZH(300,'G1')]"
                                                << "1件12包";
    QTest::newRow("pack text of unknown goods") << "[get_zh(300,'NOPE')]"
                                                << "";
    QTest::newRow("pack text with a missing argument") << "[get_zh(300)]"
                                                       << "";
    // 10 divided by 4 gives 2.5, followed by the unit 包; a zero divisor in the next row gives a
    // blank.
    QTest::newRow("unit price") << "[get_dw(10,4,编码)]"
                                << "2.5包";
    QTest::newRow("unit price over zero") << "[get_dw(10,0,编码)]"
                                          << "";
    // 0.5 per 包 times the 288 包 in one 件 gives 144元.
    QTest::newRow("pack price") << "[Get_JJ(0.5,编码)]"
                                << "144元";
    // The barcode is found by goods name and comes from the 备注 column of the inserted row.
    QTest::newRow("barcode by name") << "[gettxm(品名)]"
                                     << "6901234567890";
    QTest::newRow("barcode of unknown goods") << "[GetTxm('无此商品')]"
                                              << "";
}

// The table is created only when the shared test database lacks it, then the G1 row is inserted
// and the data set is queried from it, so the goods functions read through setDatabase.
void TestReport::goodsFunctions()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    test::TestDatabase t;
    Database& db = t.db();
    if (!db.tableExists(QStringLiteral("商品")))
        db.exec(QStringLiteral("create table 商品 (编码 TEXT, 品名 TEXT, 柜组 TEXT, 换算数 TEXT, 小包装 "
                               "NUMERIC(30,6), 备注 TEXT)"));
    db.exec(QStringLiteral("insert into 商品(编码,品名,柜组,换算数,小包装,备注) values(?,?,?,?,?,?)"),
            {QStringLiteral("G1"), QStringLiteral("可乐"), QStringLiteral("1件*12袋*24包"),
             QStringLiteral("件袋包"), QStringLiteral("288"), QStringLiteral("6901234567890")});

    Report r;
    r.setDatabase(&db);
    r.setDataSet(db.query(QStringLiteral("select 编码,品名,小包装*12.5 as 数量 from 商品")));
    QCOMPARE(r.evaluate(text), expected);
}

// With no database set, every goods lookup and the party-name function yield blanks rather than
// failing.
void TestReport::goodsFunctionsWithoutDatabase()
{
    Report r;
    QCOMPARE(r.evaluate(QStringLiteral("[get_zh(300,'G1')][gettxm('可乐')][get_jj(1,'G1')][getchm()]")),
             QString());
}

// getchm returns the party name given to setPartyName, whether or not it matches a row in 客户.
void TestReport::partyName()
{
    test::TestDatabase t;
    Database& db = t.db();
    if (!db.tableExists(QStringLiteral("客户")))
        db.exec(QStringLiteral("create table 客户 (编码 TEXT, 公司名 TEXT)"));
    db.exec(QStringLiteral("insert into 客户(编码,公司名) values(?,?)"),
            {QStringLiteral("K1"), QStringLiteral("客户甲")});
    Report r;
    r.setDatabase(&db);
    r.setPartyName(QStringLiteral("客户甲"));
    QCOMPARE(r.evaluate(QStringLiteral("[getchm()]")), QStringLiteral("客户甲"));
    r.setPartyName(QStringLiteral("临时客户"));
    QCOMPARE(r.evaluate(QStringLiteral("[GetChm()]")), QStringLiteral("临时客户"));
}

// ReadCompanyData on an empty 报表参数 table leaves qualified names blank; after one row is inserted,
// its fields resolve both qualified and by plain name, and once the table is dropped the record
// comes back empty.
void TestReport::companyDataFromDatabase()
{
    test::TestDatabase t;
    Database& db = t.db();
    if (!db.tableExists(QStringLiteral("报表参数")))
        db.exec(QStringLiteral("create table 报表参数 (公司名 TEXT, 销售电话 TEXT, 传真 TEXT, 地址 TEXT)"));

    Report r;
    r.setCompanyData(ReadCompanyData(db));
    QCOMPARE(r.evaluate(QStringLiteral("<[报表参数.公司名]>")), QStringLiteral("<>"));

    db.exec(QStringLiteral("insert into 报表参数(公司名,销售电话,传真,地址) values(?,?,?,?)"),
            {QStringLiteral("铭泽贸易有限公司"), QStringLiteral("0571-1"), QStringLiteral("0571-2"),
             QStringLiteral("杭州")});
    r.setCompanyData(ReadCompanyData(db));
    QCOMPARE(r.evaluate(QStringLiteral("[报表参数.公司名] 电话:[销售电话] 传真:[传真] [地址]")),
             QStringLiteral("铭泽贸易有限公司 电话:0571-1 传真:0571-2 杭州"));

    db.exec(QStringLiteral("drop table 报表参数"));
    QVERIFY(ReadCompanyData(db).isEmpty());
}

// 编码 "0012" keeps its leading zeros as text; NUMERIC values print without padded zeros. The sums
// are exact: 0.1 + 0.2 = 0.3 and (12.5 + 3) × 2 = 31.
void TestReport::numbersReadAlikeOnEveryBackend()
{
    test::TestDatabase t;
    Database& db = t.db();
    db.exec(QStringLiteral("create table 报表数字 (编码 TEXT, 数量 NUMERIC(30,6), 金额 NUMERIC(19,4))"));
    db.exec(QStringLiteral("insert into 报表数字(编码,数量,金额) values(?,?,?)"),
            {QStringLiteral("0012"), QStringLiteral("12.5"), QStringLiteral("0.1")});
    db.exec(QStringLiteral("insert into 报表数字(编码,数量,金额) values(?,?,?)"),
            {QStringLiteral("0013"), QStringLiteral("3"), QStringLiteral("0.2")});
    Report r;
    r.setDataSet(db.query(QStringLiteral("select 编码,数量,金额 from 报表数字 order by 编码")));
    // Codes stay text; numbers print in their shortest form and add up exactly.
    QCOMPARE(r.evaluate(QStringLiteral("[编码] [数量] [金额]"), 0), QStringLiteral("0012 12.5 0.1"));
    QCOMPARE(r.evaluate(QStringLiteral("[编码] [数量] [金额]"), 1), QStringLiteral("0013 3 0.2"));
    QCOMPARE(r.evaluate(QStringLiteral("[SUM(金额)] [SUM(数量)*2]")), QStringLiteral("0.3 31"));
}

// Sets every item field to a non-default value, with CR-LF, quotes, a backslash and a tab in the
// text, plus a line with negative extent and a framed box, so any field lost or altered in JSON
// would break the equality below.
void TestReport::templateRoundTrip()
{
    ReportTemplate t = pagedTemplate();
    t.title = QStringLiteral("往返 \"测试\"");
    t.page.paper = QStringLiteral("Custom");
    t.page.width = 241;
    t.page.height = 139.7;
    t.page.landscape = true;
    t.page.marginLeft = 5.5;
    ReportItem every;
    every.x = 1.1;
    every.y = 2.3;
    every.width = 33.3;
    every.height = 7.7;
    every.text = QStringLiteral("第一行\r\n第二行 [IIF(a>1,'\"x\"','y')] \\ / \t");
    every.picture = QStringLiteral("#,##0.00");
    every.fontFamily = QStringLiteral("SimSun");
    every.fontSize = 11.5;
    every.bold = true;
    every.italic = true;
    every.hAlign = HAlign::Right;
    every.vAlign = VAlign::Bottom;
    every.wordWrap = true;
    every.frames = FrameSide::Left | FrameSide::Bottom;
    every.lineWidth = 0.35;
    ReportItem line;
    line.kind = ItemKind::Line;
    line.x = 40;
    line.y = 8;
    line.width = -20;
    line.height = -3;
    line.fontSize = 9;
    line.bold = true;
    ReportItem box;
    box.kind = ItemKind::Rect;
    box.width = 80;
    box.height = 9;
    box.lineWidth = 0.5;
    box.frames = FrameSide::Top;
    box.text = QStringLiteral("框");
    t.band(BandKind::Detail)->items << every << line << box;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zcfrf/round.frf"));
    // writeFile succeeds although zcfrf does not yet exist in the fresh directory, so it creates
    // the parent directory.
    QVERIFY(t.writeFile(path));
    const std::optional<ReportTemplate> back = ReportTemplate::readFile(path);
    QVERIFY(back.has_value());
    QVERIFY(*back == t);
    QCOMPARE(back->toJson(), t.toJson());
    // Index 2 is the first appended item, because the paged template's detail band already holds
    // two items; its text must survive the round trip character for character.
    QCOMPARE(back->band(BandKind::Detail)->items.at(2).text, every.text);

    Report r;
    // load accepts a backslash-separated name relative to the base directory and ends with a
    // template equal to the one written.
    QVERIFY(r.load(dir.path(), QStringLiteral("zcfrf\\round.frf")));
    QVERIFY(r.reportTemplate() == t);
}

// Each row is a file content that load must reject, or no file at all when write is false;
// together they cover unreadable JSON, a wrong format tag, a newer version, missing or repeated
// bands, and invalid heights, item types, font sizes and paper widths.
void TestReport::brokenTemplates_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("write");
    const QByteArray good = pagedTemplate().toJson();
    QTest::newRow("missing file") << QByteArray() << false;
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("binary of another program") << QByteArray("FRF\x00\x01\x02\x03", 8) << true;
    QTest::newRow("cut short") << good.left(good.size() / 2) << true;
    QTest::newRow("json array") << QByteArray("[1,2]") << true;
    QTest::newRow("not our format") << QByteArray(R"({"format":"other","bands":[]})") << true;
    QTest::newRow("newer version") << QByteArray(R"({"format":"mzt-report","version":9,"bands":[]})") << true;
    QTest::newRow("no bands") << QByteArray(R"({"format":"mzt-report","version":1})") << true;
    QTest::newRow("unknown band")
        << QByteArray(R"({"format":"mzt-report","version":1,"bands":[{"band":"x","height":5}]})") << true;
    QTest::newRow("band twice")
        << QByteArray(R"({"format":"mzt-report","version":1,"bands":[{"band":"detail"},{"band":"detail"}]})")
        << true;
    QTest::newRow("negative height")
        << QByteArray(R"({"format":"mzt-report","version":1,"bands":[{"band":"detail","height":-4}]})")
        << true;
    QTest::newRow("height as text")
        << QByteArray(R"({"format":"mzt-report","version":1,"bands":[{"band":"detail","height":"4"}]})")
        << true;
    QTest::newRow("unknown item")
        << QByteArray(
               R"({"format":"mzt-report","version":1,"bands":[{"band":"detail","items":[{"type":"chart"}]}]})")
        << true;
    QTest::newRow("zero font size")
        << QByteArray(
               R"({"format":"mzt-report","version":1,"bands":[{"band":"detail","items":[{"type":"text","size":0}]}]})")
        << true;
    QTest::newRow("zero paper width")
        << QByteArray(R"({"format":"mzt-report","version":1,"page":{"width":0},"bands":[]})") << true;
}

// A good template is loaded first so the test shows a failed load clears what was loaded before
// instead of keeping it.
void TestReport::brokenTemplates()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, write);
    QTemporaryDir dir;
    writeBytes(dir.filePath(QStringLiteral("zcfrf/good.frf")), pagedTemplate().toJson());
    if (write)
        writeBytes(dir.filePath(QStringLiteral("zcfrf/bad.frf")), content);

    Report r;
    r.setDataSet(rowsOfGoods(3));
    QVERIFY(r.load(dir.path(), QStringLiteral("zcfrf\\good.frf")));
    QCOMPARE(r.layout().size(), 1);
    // A broken file replaces the layout with nothing, and nothing is laid out.
    QVERIFY(!r.load(dir.path(), QStringLiteral("zcfrf\\bad.frf")));
    QVERIFY(!r.isLoaded());
    QVERIFY(r.layout().isEmpty());
}

// Directory and file names are matched without regard to letter case and with either slash; a name
// with no match comes back as a cleaned path using the given spelling, and an empty name gives an
// empty string.
void TestReport::resolvesWindowsStyleNames()
{
    QTemporaryDir dir;
    writeBytes(dir.filePath(QStringLiteral("zcfrf/PrintReport3_New.frf")), pagedTemplate().toJson());
    const QString real = QDir::cleanPath(dir.filePath(QStringLiteral("zcfrf/PrintReport3_New.frf")));
    QCOMPARE(ResolveReportPath(dir.path(), QStringLiteral("zcfrf\\printreport3_new.frf")), real);
    QCOMPARE(ResolveReportPath(dir.path(), QStringLiteral("ZCFRF/PRINTREPORT3_NEW.FRF")), real);
    QCOMPARE(ResolveReportPath(dir.path(), QStringLiteral("zcfrf/PrintReport3_New.frf")), real);
    QCOMPARE(ResolveReportPath(dir.path(), QStringLiteral("zcfrf\\nothing.frf")),
             QDir::cleanPath(dir.filePath(QStringLiteral("zcfrf/nothing.frf"))));
    QCOMPARE(ResolveReportPath(dir.path(), QString()), QString());
    Report r;
    QVERIFY(r.load(dir.path(), QStringLiteral("zcfrf\\printreport3_new.frf")));
    // load keeps the path as found on disk, not as spelled by the caller.
    QCOMPARE(r.filePath(), real);
}

// Opening a missing file creates a new unmodified template that already has a detail band.
void TestReport::documentEditsUndoAndSave()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zcfrf/new.frf"));
    TemplateDocument doc;
    QCOMPARE(doc.open(path), TemplateDocument::OpenResult::Created);
    QVERIFY(doc.reportTemplate().band(BandKind::Detail));
    QVERIFY(!doc.isModified());

    ReportItem it = textItem(QStringLiteral("[品名]"), 3, 20);
    const ItemRef ref = doc.addItem(BandKind::Detail, it);
    // Moves are rounded to tenths of a millimetre: 3 + 10.04 = 13.04 becomes 13.0, while y moves
    // from 0 to 0.5.
    QVERIFY(doc.moveItem(ref, 10.04, 0.5));
    QCOMPARE(doc.item(ref)->x, 13.0);
    QCOMPARE(doc.item(ref)->y, 0.5);
    // Geometry is clamped at the band's left edge, so x of -5 becomes 0, and the width 12.26
    // rounds to 12.3.
    QVERIFY(doc.setItemGeometry(ref, QRectF(-5, 1, 12.26, 6)));
    QCOMPARE(doc.item(ref)->x, 0.0);
    QCOMPARE(doc.item(ref)->width, 12.3);

    // A drag is one step back.
    doc.beginGesture();
    for (int i = 0; i < 5; ++i)
        doc.moveItem(ref, 1, 0);
    doc.endGesture();
    QCOMPARE(doc.item(ref)->x, 5.0);
    doc.undo();
    QCOMPARE(doc.item(ref)->x, 0.0);
    doc.redo();
    QCOMPARE(doc.item(ref)->x, 5.0);

    // Band heights are rounded the same way, 12.34 to 12.3; save writes the file and clears the
    // modified flag.
    QVERIFY(doc.setBandHeight(BandKind::Detail, 12.34));
    QCOMPARE(doc.reportTemplate().band(BandKind::Detail)->height, 12.3);
    QVERIFY(doc.isModified());
    QVERIFY(doc.save());
    QVERIFY(!doc.isModified());

    TemplateDocument again;
    // Reopening the saved path reports Opened rather than Created and yields an equal template.
    QCOMPARE(again.open(path), TemplateDocument::OpenResult::Opened);
    QVERIFY(again.reportTemplate() == doc.reportTemplate());

    // Text that is not a template makes open report Unreadable.
    writeBytes(dir.filePath(QStringLiteral("zcfrf/broken.frf")), "not a template");
    TemplateDocument broken;
    QCOMPARE(broken.open(dir.filePath(QStringLiteral("zcfrf/broken.frf"))),
             TemplateDocument::OpenResult::Unreadable);
}

MZT_TEST_MAIN(TestReport)
#include "tst_report.moc"
