/*
 * Tests the .xlsx side of the same writer and reader. Workbooks written in Xlsx format are read
 * back and compared with what the .xls path returns for the same cells. Further tests cover row
 * counts beyond the .xls limit, agreement between extension and format, styles and widths inside
 * the archive, and agreement with openpyxl when python3 provides it. Hand-built archives,
 * assembled by writeZip() from workbookXml(), relsXml() and sheetXml(), check how the reader
 * places cells by reference and resolves shared strings, number formats and sheet order. The
 * refused cases check that broken, foreign, encrypted or empty files fail with an error naming the
 * cause and the file or sheet.
 */
#include "decimal.h"
#include "testdb.h"
#include "xlsworkbook.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gsf/gsf-infile-zip.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile-zip.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

using namespace mzt;

using CellRows = QList<QList<XlsCell>>;
using Formats = QHash<int, QString>;
using Members = QList<QPair<QString, QByteArray>>;
using SheetRows = QList<QList<QVariant>>;
Q_DECLARE_METATYPE(CellRows)
Q_DECLARE_METATYPE(Formats)
Q_DECLARE_METATYPE(Members)

class TestXlsx final : public QObject
{
    Q_OBJECT

private slots:
    // Written .xlsx read back
    void sameCellsAsXls_data();
    void sameCellsAsXls();
    void moreRowsThanXlsTakes();
    void extensionMustMatchFormat_data();
    void extensionMustMatchFormat();
    void styleOfTheFile();
    void otherReaderAgrees();
    // Workbooks written elsewhere
    void cellsByReference_data();
    void cellsByReference();
    void sheetsInOrder();
    // Refused files
    void refused_data();
    void refused();

private:
    // Holds every file these tests write. Fixed names are reused across rows, so tests that need a
    // fresh file remove it first.
    QTemporaryDir m_dir;
};

namespace {

// The same repeatable text as in the .xls tests: index (i * 7 + seed) mod 30 into chars, so seeds
// that differ modulo 30 give different strings.
QString chineseText(int length, int seed)
{
    static const QString chars =
        QStringLiteral("库存商品客户供应商销售进货退货金额数量单价合计铭泽通仓库货位");
    QString s;
    for (int i = 0; i < length; ++i)
        s.append(chars.at((i * 7 + seed) % chars.size()));
    return s;
}

// Writes rows with formats into a workbook of the format the name gives.
bool write(const QString& path, const CellRows& rows, const Formats& formats, QString* error = nullptr)
{
    // The format comes from the path, which lets one helper write the same rows to both .xls and
    // .xlsx files.
    XlsWorkbookWriter writer(QStringLiteral("Sheet1"), XlsWorkbookWriter::formatOf(path));
    for (auto it = formats.cbegin(); it != formats.cend(); ++it)
        writer.setColumnFormat(it.key(), it.value());
    for (int i = 0; i < rows.size(); ++i)
        writer.appendRow(rows.at(i), i == 0);
    const bool ok = writer.save(path);
    if (error)
        *error = writer.errorString();
    return ok;
}

// error must not be null. On failure it receives the reader's message, whether the failure came
// from open() or from readSheet(0).
std::optional<SheetRows> readBack(const QString& path, QString* error)
{
    XlsWorkbookReader reader;
    if (!reader.open(path)) {
        *error = reader.errorString();
        return std::nullopt;
    }
    auto sheet = reader.readSheet(0);
    if (!sheet)
        *error = reader.errorString();
    return sheet;
}

// A ZIP archive of the given members, written by libgsf's own ZIP writer.
bool writeZip(const QString& path, const Members& members)
{
    gsf_init();
    // Error pointers are passed as null, so a failure shows only as a null object and the function
    // returns false.
    GsfOutput* sink = gsf_output_stdio_new(QFile::encodeName(path).constData(), nullptr);
    if (!sink)
        return false;
    GsfOutfile* zip = gsf_outfile_zip_new(sink, nullptr);
    g_object_unref(sink);
    if (!zip)
        return false;
    bool ok = true;
    for (const auto& [name, data] : members) {
        // Nested names go through directories of the archive.
        const QStringList parts = name.split(QLatin1Char('/'));
        GsfOutfile* dir = zip;
        QList<GsfOutput*> opened;
        for (int i = 0; i + 1 < parts.size(); ++i) {
            GsfOutput* sub = gsf_outfile_new_child(dir, parts.at(i).toUtf8().constData(), TRUE);
            // Directories are prepended, so after the member is closed they are closed innermost
            // first.
            opened.prepend(sub);
            dir = GSF_OUTFILE(sub);
        }
        GsfOutput* out = gsf_outfile_new_child(dir, parts.last().toUtf8().constData(), FALSE);
        // Once any write fails, ok stays false. Later members are still written and every child is
        // still closed.
        ok = ok &&
             gsf_output_write(out, size_t(data.size()), reinterpret_cast<const guint8*>(data.constData()));
        gsf_output_close(out);
        g_object_unref(out);
        for (GsfOutput* o : opened) {
            gsf_output_close(o);
            g_object_unref(o);
        }
    }
    // The result of closing the archive counts even when every member write succeeded.
    ok = gsf_output_close(GSF_OUTPUT(zip)) && ok;
    g_object_unref(zip);
    return ok;
}

// One member of an archive, as another reader of ZIP files finds it.
QByteArray zipMember(const QString& path, const char* dir, const char* name)
{
    // Looks the member up as xl/<dir>/<name>. Any failure to open, find or read it gives an empty
    // array.
    gsf_init();
    GsfInput* input = gsf_input_stdio_new(QFile::encodeName(path).constData(), nullptr);
    if (!input)
        return {};
    GsfInfile* zip = gsf_infile_zip_new(input, nullptr);
    g_object_unref(input);
    if (!zip)
        return {};
    QByteArray out;
    if (GsfInput* child = gsf_infile_child_by_vname(zip, "xl", dir, name, nullptr)) {
        out.resize(qsizetype(gsf_input_size(child)));
        if (!gsf_input_read(child, size_t(out.size()), reinterpret_cast<guint8*>(out.data())))
            out.clear();
        g_object_unref(child);
    }
    g_object_unref(zip);
    return out;
}

// A minimal content-types part with no entries. The cellsByReference and sheetsInOrder cases
// expect the reader to accept archives built with it.
const QByteArray contentTypes = R"(<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";

// The i-th name gets sheetId i + 1 and relationship id rId{i+1}, which pairs it with the i-th
// target of relsXml(). Names are inserted as they stand, so they must not need XML escaping.
QByteArray workbookXml(const QStringList& names)
{
    QByteArray sheets;
    for (int i = 0; i < names.size(); ++i)
        sheets += QString::fromUtf8(R"(<sheet name="%1" sheetId="%2" r:id="rId%2"/>)")
                      .arg(names.at(i))
                      .arg(i + 1)
                      .toUtf8();
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)" +
           sheets + "</sheets></workbook>";
}

// Maps rId{i+1} to the i-th target. The target is written as given, whether relative or absolute.
QByteArray relsXml(const QStringList& targets)
{
    QByteArray rels;
    for (int i = 0; i < targets.size(); ++i)
        rels +=
            QString::fromUtf8(
                R"(<Relationship Id="rId%1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="%2"/>)")
                .arg(i + 1)
                .arg(targets.at(i))
                .toUtf8();
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" +
           rels + "</Relationships>";
}

// Wraps row XML in a worksheet's sheetData. An empty argument gives a sheet without rows.
QByteArray sheetXml(const QByteArray& sheetData)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
           sheetData + "</sheetData></worksheet>";
}

} // namespace

void TestXlsx::sameCellsAsXls_data()
{
    QTest::addColumn<CellRows>("rows");
    QTest::addColumn<Formats>("formats");
    QTest::newRow("chinese texts") << CellRows{{"编码", "品名", "规格"},
                                               {"001", "康师傅红烧牛肉面", "1件*12袋*24包"},
                                               {"0002", "可口可乐(罐装)", "330ml"}}
                                   << Formats{};
    QTest::newRow("integers and negatives")
        << CellRows{{"数量", "金额"}, {0, -1}, {2147483647, qint64(-9007199254740991)}} << Formats{};
    QTest::newRow("amounts in pictures")
        << CellRows{{"单价", "金额", "数量"},
                    {Decimal::fromText(u"12.50"), Decimal::fromText(u"1234567.89"),
                     Decimal::fromText(u"0.125")},
                    {Decimal::fromText(u"-0.01"), Decimal::fromText(u"-98765.43"), Decimal::fromText(u"3")}}
        << Formats{
               {0, QStringLiteral("0.00")}, {1, QStringLiteral("#,##0.00")}, {2, QStringLiteral("0.000元")}};
    QTest::newRow("gaps and ragged rows")
        << CellRows{{"甲", XlsCell(), "丙"}, {}, {XlsCell(), XlsCell(), XlsCell(), 4}, {"末行"}} << Formats{};
    // "TRUE" is added beyond the .xls case, to show that text spelling a boolean stays text.
    QTest::newRow("texts that look like numbers stay texts")
        << CellRows{{"1.50", "-3", "0012", "1e5", " ", "TRUE"}} << Formats{};
    // Markup characters, quotes and a line break must survive escaping in the XML parts.
    QTest::newRow("xml characters") << CellRows{{"<a&b>", "\"引号\"", "换\n行"}} << Formats{};
    QTest::newRow("long text") << CellRows{{"前", chineseText(8221, 3)}, {"后面的单元格"}} << Formats{};
}

void TestXlsx::sameCellsAsXls()
{
    QFETCH(CellRows, rows);
    QFETCH(Formats, formats);
    const QString xls = m_dir.filePath(QStringLiteral("对照.xls"));
    const QString xlsx = m_dir.filePath(QStringLiteral("对照.xlsx"));
    QString error;
    // Both files get the same rows and formats. The .xls read-back is the reference that the .xlsx
    // read-back must equal.
    QVERIFY2(write(xls, rows, formats, &error), qPrintable(error));
    QVERIFY2(write(xlsx, rows, formats, &error), qPrintable(error));
    const auto fromXls = readBack(xls, &error);
    QVERIFY2(fromXls, qPrintable(error));
    const auto fromXlsx = readBack(xlsx, &error);
    QVERIFY2(fromXlsx, qPrintable(error));
    QCOMPARE(*fromXlsx, *fromXls);
    // Texts come back as texts, numbers as numbers.
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const XlsCell& cell = rows.at(r).at(c);
            const QVariant v = fromXlsx->at(r).at(c);
            if (cell.kind() == XlsCell::Kind::Text)
                QCOMPARE(v, QVariant(cell.text()));
            else if (cell.kind() == XlsCell::Kind::Number)
                QCOMPARE(v, QVariant(cell.number()));
            else
                QVERIFY(v.isNull());
        }
    }
}

void TestXlsx::moreRowsThanXlsTakes()
{
    XlsWorkbookWriter writer(QStringLiteral("库存"), XlsWorkbookWriter::Format::Xlsx);
    // The .xls format refuses maxRows + 10 rows, but Xlsx must accept all of them.
    const int rows = XlsWorkbookWriter::maxRows + 10;
    for (int r = 0; r < rows; ++r)
        QVERIFY(writer.appendRow({r, QStringLiteral("行%1").arg(r % 100)}));
    const QString path = m_dir.filePath(QStringLiteral("多行.xlsx"));
    QVERIFY2(writer.save(path), qPrintable(writer.errorString()));
    XlsWorkbookReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    QCOMPARE(reader.sheetNames(), QStringList{QStringLiteral("库存")});
    const auto sheet = reader.readSheet(QStringLiteral("库存"));
    QVERIFY2(sheet, qPrintable(reader.errorString()));
    QCOMPARE(sheet->size(), rows);
    // The last row index is rows - 1, which is 65545. Its number comes back as the double 65545.0,
    // and its text is 行45.
    QCOMPARE(sheet->last(),
             (QList<QVariant>{double(rows - 1), QStringLiteral("行%1").arg((rows - 1) % 100)}));
}

// The extension check ignores letter case, so .XLSX is accepted. A .xls name is refused for Xlsx,
// and a .xlsx name is refused for Xls.
void TestXlsx::extensionMustMatchFormat_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("written");
    QTest::newRow("xlsx as .xlsx") << int(XlsWorkbookWriter::Format::Xlsx) << QStringLiteral("a.xlsx")
                                   << true;
    QTest::newRow("xlsx as .XLSX") << int(XlsWorkbookWriter::Format::Xlsx) << QStringLiteral("b.XLSX")
                                   << true;
    QTest::newRow("xlsx as .xls") << int(XlsWorkbookWriter::Format::Xlsx) << QStringLiteral("c.xls") << false;
    QTest::newRow("xls as .xlsx") << int(XlsWorkbookWriter::Format::Xls) << QStringLiteral("d.xlsx") << false;
    QTest::newRow("xls as .xls") << int(XlsWorkbookWriter::Format::Xls) << QStringLiteral("e.xls") << true;
}

void TestXlsx::extensionMustMatchFormat()
{
    QFETCH(int, format);
    QFETCH(QString, name);
    QFETCH(bool, written);
    XlsWorkbookWriter writer(QStringLiteral("Sheet1"), XlsWorkbookWriter::Format(format));
    QVERIFY(writer.appendRow({"品名"}));
    const QString path = m_dir.filePath(name);
    // A refused save leaves no file and reports an error about the extension (扩展名).
    QCOMPARE(writer.save(path), written);
    QCOMPARE(QFile::exists(path), written);
    if (!written)
        QVERIFY2(writer.errorString().contains(QStringLiteral("扩展名")), qPrintable(writer.errorString()));
}

void TestXlsx::styleOfTheFile()
{
    XlsWorkbookWriter writer(QStringLiteral("Sheet1"), XlsWorkbookWriter::Format::Xlsx);
    writer.setColumnFormat(1, QStringLiteral("#,##0.00"));
    writer.setColumnWidth(2, 30); // a column with nothing in it keeps the width it was given
    QVERIFY(writer.appendRow({"品名", "金额"}, true));
    QVERIFY(writer.appendRow({"康师傅红烧牛肉面", Decimal::fromText(u"1234567.8")}));
    QVERIFY(writer.appendRow({"abc", 3}));
    const QString path = m_dir.filePath(QStringLiteral("样式.xlsx"));
    QVERIFY2(writer.save(path), qPrintable(writer.errorString()));

    // sheet1.xml is taken from the archive through libgsf, independently of the project's reader.
    const QByteArray sheet = zipMember(path, "worksheets", "sheet1.xml");
    QVERIFY(!sheet.isEmpty());
    // The amount is a number cell, the text an inline string.
    const QByteArray amountCell = R"(<c r="B2" s=)";
    const QByteArray textCell = R"(<c r="A2" t="inlineStr")";
    QVERIFY2(sheet.contains(amountCell), sheet.constData());
    QVERIFY(sheet.contains("<v>1234567.8</v>"));
    QVERIFY(sheet.contains(textCell));
    QVERIFY(sheet.contains(QStringLiteral("康师傅红烧牛肉面").toUtf8()));
    // Widths: eight CJK characters count sixteen, "1,234,567.80" twelve, each with a margin.
    const QRegularExpression col(QString::fromUtf8(R"re(<col min="(\d+)" max="\d+" width="([\d.]+)")re"));
    QHash<int, double> widths;
    for (auto it = col.globalMatch(QString::fromUtf8(sheet)); it.hasNext();) {
        const auto m = it.next();
        widths.insert(m.captured(1).toInt(), m.captured(2).toDouble());
    }
    // Each range allows a margin below 6 above the measured text: 16 for the eight-character
    // product name and 12 for the formatted amount. The given width of 30 must be kept within 1.
    QVERIFY2(widths.value(1) >= 16 && widths.value(1) < 22, qPrintable(QString::number(widths.value(1))));
    QVERIFY2(widths.value(2) >= 12 && widths.value(2) < 18, qPrintable(QString::number(widths.value(2))));
    QVERIFY2(qAbs(widths.value(3) - 30) < 1, qPrintable(QString::number(widths.value(3))));

    // styles.xml is opened step by step in the test body, so each step can be checked with
    // QVERIFY.
    gsf_init();
    GsfInput* input = gsf_input_stdio_new(QFile::encodeName(path).constData(), nullptr);
    GsfInfile* zip = gsf_infile_zip_new(input, nullptr);
    g_object_unref(input);
    QVERIFY(zip);
    GsfInput* child = gsf_infile_child_by_vname(zip, "xl", "styles.xml", nullptr);
    QVERIFY(child);
    QByteArray xml(qsizetype(gsf_input_size(child)), '\0');
    QVERIFY(gsf_input_read(child, size_t(xml.size()), reinterpret_cast<guint8*>(xml.data())));
    g_object_unref(child);
    g_object_unref(zip);
    QVERIFY2(xml.contains("<b/>"), xml.constData()); // the bold title font
    const QByteArray amountFormat = R"(formatCode="#,##0.00")";
    QVERIFY2(xml.contains(amountFormat), xml.constData()); // the amount picture
}

void TestXlsx::otherReaderAgrees()
{
    // The system's interpreter first: that is where the Debian package puts the module.
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    // The test is skipped, not failed, when openpyxl cannot be imported.
    if (QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) != 0)
        QSKIP("python3-openpyxl is not installed");

    const QString path = m_dir.filePath(QStringLiteral("核对.xlsx"));
    QVERIFY(write(path, CellRows{{"品名", "金额"}, {"铭泽商贸", Decimal::fromText(u"12.5")}, {XlsCell(), -3}},
                  Formats{{1, QStringLiteral("0.00")}}));
    // The script prints each row as type:value entries joined by |, with an empty cell as empty
    // text. It then prints B2's number format and whether A1 and A2 are bold.
    const QString script = QString::fromUtf8(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for row in ws.iter_rows():
    print("|".join("" if c.value is None else type(c.value).__name__ + ":" + str(c.value) for c in row))
print(ws["B2"].number_format, ws["A1"].font.b, ws["A2"].font.b)
)");
    QProcess p;
    p.start(python, {QStringLiteral("-c"), script, path});
    // Waits up to 60 seconds for the interpreter to finish.
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    const QStringList lines =
        QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // 12.5 must read as a float and -3 as an int. Only the title cell A1 is bold.
    QCOMPARE(lines,
             (QStringList{QStringLiteral("str:品名|str:金额"), QStringLiteral("str:铭泽商贸|float:12.5"),
                          QStringLiteral("|int:-3"), QStringLiteral("0.00 True False")}));
}

void TestXlsx::cellsByReference_data()
{
    QTest::addColumn<QByteArray>("sheetData");
    QTest::addColumn<QByteArray>("sharedStrings");
    QTest::addColumn<SheetRows>("expected");
    QTest::addColumn<QByteArray>("styles");

    // Three shared strings: a plain one, one split into rich-text runs whose texts must be joined
    // with the second run's leading space kept, and one whose phonetic run must be left out.
    const QByteArray sst = R"(<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="3">
<si><t>编码</t></si>
<si><r><rPr><b/></rPr><t>康师傅</t></r><r><t xml:space="preserve"> 牛肉面</t></r></si>
<si><t>漢字</t><rPh sb="0" eb="2"><t>かんじ</t></rPh></si>
</sst>)";
    // A default QVariant is the null that an empty or skipped cell comes back as.
    const QVariant n;
    // Cells are placed by their r references. A1 and C1 leave B1 null, and the missing row 2 comes
    // back as three nulls, the width of the widest row.
    QTest::newRow("skipped cells and rows")
        << QByteArray(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1"><v>5</v></c></row>)"
                      R"(<row r="3"><c r="B3" t="s"><v>1</v></c></row>)")
        << sst
        << SheetRows{{QStringLiteral("编码"), n, 5.0}, {n, n, n}, {n, QStringLiteral("康师傅 牛肉面"), n}}
        << QByteArray();
    QTest::newRow("rich text and phonetic runs")
        << QByteArray(R"(<row r="1"><c r="A1" t="s"><v>1</v></c><c r="B1" t="s"><v>2</v></c></row>)") << sst
        << SheetRows{{QStringLiteral("康师傅 牛肉面"), QStringLiteral("漢字")}} << QByteArray();
    // Booleans become 1.0 and 0.0, formulas give their cached value, and the error cell #N/A comes
    // back null.
    QTest::newRow("inline strings, booleans, formulas and errors")
        << QByteArray(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>现金</t></is></c>)"
                      R"(<c r="B1" t="b"><v>1</v></c><c r="C1" t="b"><v>0</v></c>)"
                      R"(<c r="D1" t="str"><f>A1&amp;"x"</f><v>现金x</v></c>)"
                      R"(<c r="E1" t="e"><v>#N/A</v></c><c r="F1"><f>1+1</f><v>2</v></c></row>)")
        << QByteArray() << SheetRows{{QStringLiteral("现金"), 1.0, 0.0, QStringLiteral("现金x"), n, 2.0}}
        << QByteArray();
    // A cell or row without a reference follows the previous one. Row 1 fills A and B, and in row
    // 2 the unreferenced cell after C2 lands in D2, where 4e2 reads as 400.
    QTest::newRow("cells and rows without references")
        << QByteArray(
               R"(<row><c><v>1</v></c><c><v>2.5</v></c></row><row><c r="C2"><v>-3</v></c><c><v>4e2</v></c></row>)")
        << QByteArray() << SheetRows{{1.0, 2.5, n, n}, {n, n, -3.0, 400.0}} << QByteArray();
    // AB is column 26 + 2 = 28, which is index 27. The sheet is two rows of 28 entries, with only
    // the last entry of row 2 set.
    QTest::newRow("a cell far out")
        << QByteArray(R"(<row r="2"><c r="AB2" t="inlineStr"><is><t>远</t></is></c></row>)") << QByteArray()
        <<
        [] {
            SheetRows rows(2, QList<QVariant>(28));
            rows[1][27] = QStringLiteral("远");
            return rows;
        }()
        << QByteArray();

    // Dates by a built-in or a custom format come back as ISO text; other formats keep numbers.
    const QByteArray styles = R"(<?xml version="1.0" encoding="UTF-8"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="3"><numFmt numFmtId="165" formatCode="hh:mm:ss"/><numFmt numFmtId="166" formatCode="0.00&quot;元&quot;"/>
<numFmt numFmtId="167" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/></numFmts>
<cellXfs count="6"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="22"/><xf numFmtId="165"/><xf numFmtId="166"/><xf numFmtId="167"/></cellXfs>
</styleSheet>)";
    // The style index s selects a cellXfs entry: s=1 is built-in format 14, s=2 format 22, s=3 the
    // custom hh:mm:ss, s=4 an amount picture, s=5 a custom year-month-day picture, and s=0 format
    // 0. Serial 45356 gives 2024-03-05, its .5 fraction adds noon, 0.25 of a day is 06:00:00, and
    // serial 1 is 1900-01-01.
    QTest::newRow("dates, times and amounts")
        << QByteArray(R"(<row r="1"><c r="A1" s="1"><v>45356</v></c><c r="B1" s="2"><v>45356.5</v></c>)"
                      R"(<c r="C1" s="3"><v>0.25</v></c><c r="D1" s="4"><v>12.5</v></c>)"
                      R"(<c r="E1" s="5"><v>1</v></c><c r="F1" s="0"><v>45356</v></c></row>)")
        << QByteArray()
        << SheetRows{{QStringLiteral("2024-03-05"), QStringLiteral("2024-03-05 12:00:00"),
                      QStringLiteral("06:00:00"), 12.5, QStringLiteral("1900-01-01"), 45356.0}}
        << styles;
}

void TestXlsx::cellsByReference()
{
    QFETCH(QByteArray, sheetData);
    QFETCH(QByteArray, sharedStrings);
    QFETCH(SheetRows, expected);
    QFETCH(QByteArray, styles);
    // Every archive gets a content-types part, a workbook with one sheet named 数据, its
    // relationship and the sheet itself. Shared strings and styles are added only for rows that
    // supply them.
    Members members{
        {QStringLiteral("[Content_Types].xml"), contentTypes},
        {QStringLiteral("xl/workbook.xml"), workbookXml({QStringLiteral("数据")})},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), relsXml({QStringLiteral("worksheets/sheet1.xml")})},
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml(sheetData)}};
    if (!sharedStrings.isEmpty())
        members.append({QStringLiteral("xl/sharedStrings.xml"), sharedStrings});
    if (!styles.isEmpty())
        members.append({QStringLiteral("xl/styles.xml"), styles});
    const QString path = m_dir.filePath(QStringLiteral("外来.xlsx"));
    // Every row reuses this path, so the old archive is removed before writing.
    QFile::remove(path);
    QVERIFY(writeZip(path, members));
    QString error;
    const auto sheet = readBack(path, &error);
    QVERIFY2(sheet, qPrintable(error));
    QCOMPARE(*sheet, expected);
}

void TestXlsx::sheetsInOrder()
{
    // The workbook's order, not the archive's; one target absolute, one relative.
    const QString path = m_dir.filePath(QStringLiteral("多表.xlsx"));
    // The archive lists sheet1 before sheet2, but the first relationship points at
    // /xl/worksheets/sheet2.xml by absolute path. The first sheet, 客户, must therefore read 二.
    QVERIFY(writeZip(
        path, {{QStringLiteral("[Content_Types].xml"), contentTypes},
               {QStringLiteral("xl/worksheets/sheet1.xml"),
                sheetXml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>一</t></is></c></row>)")},
               {QStringLiteral("xl/worksheets/sheet2.xml"),
                sheetXml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>二</t></is></c></row>)")},
               {QStringLiteral("xl/worksheets/sheet3.xml"), sheetXml("")},
               {QStringLiteral("xl/workbook.xml"),
                workbookXml({QStringLiteral("客户"), QStringLiteral("供应商"), QStringLiteral("空表")})},
               {QStringLiteral("xl/_rels/workbook.xml.rels"),
                relsXml({QStringLiteral("/xl/worksheets/sheet2.xml"), QStringLiteral("worksheets/sheet1.xml"),
                         QStringLiteral("worksheets/sheet3.xml")})}}));
    XlsWorkbookReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    QCOMPARE(reader.sheetNames(),
             (QStringList{QStringLiteral("客户"), QStringLiteral("供应商"), QStringLiteral("空表")}));
    QCOMPARE(*reader.readSheet(0), (SheetRows{{QStringLiteral("二")}}));
    QCOMPARE(*reader.readSheet(QStringLiteral("供应商")), (SheetRows{{QStringLiteral("一")}}));
    // A sheet with no rows is refused by name. The error quotes the name and says the sheet has no
    // data (没有数据).
    QVERIFY(!reader.readSheet(QStringLiteral("空表")));
    QVERIFY2(reader.errorString().contains(QStringLiteral("“空表”")) &&
                 reader.errorString().contains(QStringLiteral("没有数据")),
             qPrintable(reader.errorString()));
    // Index 3 is past the three sheets.
    QVERIFY(!reader.readSheet(3));
}

void TestXlsx::refused_data()
{
    QTest::addColumn<QByteArray>("content"); // the file's bytes; empty: made below
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    const QString good = m_dir.filePath(QStringLiteral("good.xlsx"));
    CellRows rows;
    // 2000 rows give a file well over the 1000 bytes checked below, which leaves room to cut and
    // garble it.
    for (int i = 0; i < 2000; ++i)
        rows.append({chineseText(40, i), i});
    write(good, rows, {});
    QFile f(good);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    QVERIFY(whole.size() > 1000);
    QByteArray garbled = whole;
    // Every seventh byte of the second quarter is flipped by XOR with 0x5A, leaving the start and
    // the end of the archive intact.
    for (qsizetype i = whole.size() / 4; i < whole.size() / 2; i += 7)
        garbled[i] = char(garbled.at(i) ^ 0x5A);

    QTest::newRow("text file") << QByteArray("编码,品名\n001,面粉\n") << QString()
                               << QStringLiteral("不是Excel工作簿");
    QTest::newRow("a zip that is no workbook")
        << QByteArray() << QStringLiteral("zip") << QStringLiteral("不是Excel工作簿");
    QTest::newRow("truncated") << whole.left(whole.size() / 2) << QString() << QStringLiteral("已损坏");
    // Cutting 30 bytes removes the end-of-central-directory record, which takes at least 22 bytes
    // at the very end of a ZIP file.
    QTest::newRow("end of archive cut")
        << whole.left(whole.size() - 30) << QString() << QStringLiteral("已损坏");
    QTest::newRow("garbled inside") << garbled << QString() << QStringLiteral("已损坏");
    // Rows with empty content get their file built in refused() according to kind: a ZIP of
    // another document type, an encrypted compound file, or a workbook saved without rows.
    QTest::newRow("password protected")
        << QByteArray() << QStringLiteral("encrypted") << QStringLiteral("密码");
    QTest::newRow("empty sheet") << QByteArray() << QStringLiteral("empty") << QStringLiteral("没有数据");
}

void TestXlsx::refused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString path = m_dir.filePath(QStringLiteral("坏文件.xlsx"));
    QFile::remove(path);
    if (kind == QLatin1String("zip")) {
        // An archive holding only word/document.xml is a valid ZIP but not a workbook.
        QVERIFY(writeZip(path, {{QStringLiteral("word/document.xml"), "<document/>"}}));
    } else if (kind == QLatin1String("encrypted")) {
        // What Excel saves under a password: a compound file holding the encrypted package.
        gsf_init();
        GsfOutput* sink = gsf_output_stdio_new(QFile::encodeName(path).constData(), nullptr);
        GsfOutfile* ole = gsf_outfile_msole_new(sink);
        g_object_unref(sink);
        for (const char* name : {"EncryptionInfo", "EncryptedPackage"}) {
            GsfOutput* s = gsf_outfile_new_child(ole, name, FALSE);
            // Both streams hold 5000 filler bytes. The case needs only a compound file with these
            // two stream names.
            const QByteArray junk(5000, '\x17');
            gsf_output_write(s, size_t(junk.size()), reinterpret_cast<const guint8*>(junk.constData()));
            gsf_output_close(s);
            g_object_unref(s);
        }
        gsf_output_close(GSF_OUTPUT(ole));
        g_object_unref(ole);
    } else if (kind == QLatin1String("empty")) {
        XlsWorkbookWriter writer(QStringLiteral("Sheet1"), XlsWorkbookWriter::Format::Xlsx);
        // A writer with no rows still saves in Xlsx format. Reading the file back must then fail
        // because it has no data.
        QVERIFY(writer.save(path));
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    XlsWorkbookReader reader;
    bool ok = reader.open(path);
    // The refusal may come from open() or from readSheet(0).
    if (ok)
        ok = reader.readSheet(0).has_value();
    QVERIFY(!ok);
    QVERIFY2(reader.errorString().contains(reason), qPrintable(reader.errorString()));
    // The empty-sheet case names the sheet and the other cases name the file, so either one must
    // appear.
    QVERIFY2(reader.errorString().contains(QStringLiteral("坏文件.xlsx")) ||
                 reader.errorString().contains(QStringLiteral("Sheet1")),
             qPrintable(reader.errorString()));
}

MZT_TEST_MAIN(TestXlsx)
#include "tst_xlsx.moc"
