/*
 * Tests the .xls writer and reader. Rows of XlsCell values are written with XlsWorkbookWriter,
 * saved, read back with XlsWorkbookReader and compared with expected(), which pads and converts
 * the written rows the way the reader returns them. Several tests also look inside the raw
 * Workbook stream from workbookStream(): records() splits it into records, and sharedStrings()
 * rebuilds the shared string table from them, so the byte layout is checked without relying on the
 * reader. workbookStreamOf() pulls the same stream out of the saved compound file through libgsf.
 * Every file goes into one temporary directory owned by the test object, and some file names are
 * reused between tests.
 */
#include "decimal.h"
#include "testdb.h"
#include "xlsworkbook.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

using namespace mzt;

using CellRows = QList<QList<XlsCell>>;
using Formats = QHash<int, QString>;
Q_DECLARE_METATYPE(CellRows)
Q_DECLARE_METATYPE(Formats)

namespace {

// One record of a Workbook stream: its id, the stream offset of its 4-byte header, and a copy of
// its body.
struct Record
{
    quint16 id;
    qsizetype offset;
    QByteArray data;
};

// Walks the stream as a chain of headers, each a little-endian 16-bit id followed by a 16-bit body
// size, and jumps 4 plus size bytes to the next header. Example: a record of size 16 at offset 0
// puts the next header at offset 20. Trailing bytes too few for a header are ignored.
QList<Record> records(const QByteArray& stream)
{
    QList<Record> out;
    qsizetype pos = 0;
    while (pos + 4 <= stream.size()) {
        const quint16 id = qFromLittleEndian<quint16>(stream.constData() + pos);
        const quint16 size = qFromLittleEndian<quint16>(stream.constData() + pos + 2);
        // mid() returns fewer bytes than size when the stream ends early, so the last body can be
        // shorter than its header says.
        out.append({id, pos, stream.mid(pos + 4, size)});
        pos += 4 + size;
    }
    return out;
}

// The strings of the shared string table, put together again across CONTINUE records.
QStringList sharedStrings(const QByteArray& stream)
{
    QByteArray data;         // SST and CONTINUE bodies, one after the other
    QList<qsizetype> starts; // where each record's body starts in data
    // Set once the SST record is met. Records before it are skipped, and the first record after it
    // that is neither SST nor CONTINUE ends the collection.
    bool inSst = false;
    for (const Record& r : records(stream)) {
        if (r.id == 0x00FC) {
            inSst = true;
        } else if (r.id != 0x003C || !inSst) {
            if (inSst)
                break;
            continue;
        }
        // Each body's start offset is recorded so that later code can tell where a record boundary
        // falls inside the joined data.
        starts.append(data.size());
        data.append(r.data);
    }
    // The end of the data is added as a final start, so recordEnd() finds a boundary past any
    // position inside the data.
    starts.append(data.size());
    // Returns the end of the record that holds pos, which is the first start greater than pos.
    // Example: with bodies of 8224 and 100 bytes, starts is {0, 8224, 8324}, and recordEnd(8220)
    // is 8224, which leaves 4 bytes before the boundary.
    auto recordEnd = [&](qsizetype pos) {
        for (qsizetype s : starts) {
            if (s > pos)
                return s;
        }
        return data.size();
    };
    QStringList out;
    // Only the count at body offset 4 is used, as the number of strings to read. The strings begin
    // after the 8 leading bytes.
    const quint32 unique = qFromLittleEndian<quint32>(data.constData() + 4);
    qsizetype pos = 8;
    // A string that breaks the layout rules returns an empty list instead of a partial one, so the
    // comparison with the written strings fails.
    for (quint32 i = 0; i < unique; ++i) {
        // A string's header never straddles a record boundary.
        if (recordEnd(pos) - pos < 3)
            return {};
        // Each string opens with a 16-bit character count and a flags byte. Flag bit 0x01 set
        // means two bytes per character; clear means one byte.
        const quint16 length = qFromLittleEndian<quint16>(data.constData() + pos);
        quint8 flags = quint8(data.at(pos + 2));
        if (flags & 0x0C) // rich text or phonetic runs are not written
            return {};
        pos += 3;
        QString s;
        // The loop counts characters, not bytes, so one string can run across any number of record
        // boundaries.
        while (s.size() < length) {
            // Running past the end of the joined data gives an empty list.
            if (pos >= data.size())
                return {};
            // Reaching a record start in the middle of a string means the next byte is not text.
            // It sets the character width for the rest of the string, so the pieces of one string
            // can differ in width.
            if (starts.contains(pos)) {
                flags = quint8(data.at(pos)); // a continued string restates its flags
                ++pos;
                continue;
            }
            if (flags & 0x01) {
                // A character never straddles a record boundary.
                if (recordEnd(pos) - pos < 2)
                    return {};
                s.append(QChar(qFromLittleEndian<quint16>(data.constData() + pos)));
                pos += 2;
            } else {
                s.append(QChar(quint8(data.at(pos))));
                pos += 1;
            }
        }
        out.append(s);
    }
    return out;
}

// What the reader must give back for what was written.
QList<QList<QVariant>> expected(const CellRows& rows)
{
    // The widest row sets the width of every row, because the reader returns a rectangular sheet.
    // Example: rows of sizes 3, 0, 4 and 1 all come back with 4 entries, and the empty row comes
    // back as four null QVariants.
    qsizetype width = 0;
    for (const auto& r : rows)
        width = std::max(width, r.size());
    QList<QList<QVariant>> out;
    for (const auto& r : rows) {
        QList<QVariant> row;
        for (qsizetype c = 0; c < width; ++c) {
            // A missing or empty cell becomes a null QVariant, a text cell becomes its QString,
            // and any other cell becomes its number().
            if (c >= r.size() || r.at(c).isEmpty())
                row.append(QVariant());
            else if (r.at(c).kind() == XlsCell::Kind::Text)
                row.append(r.at(c).text());
            else
                row.append(r.at(c).number());
        }
        out.append(row);
    }
    return out;
}

// Builds a repeatable string from the 30 characters of chars by taking index (i * 7 + seed) mod
// 30. Because 7 and 30 share no factor, any 30 consecutive characters use each character once.
// Example: seed 3 gives indices 3, 10, 17, 24, 1 and so on. Seeds that differ modulo 30 give
// different strings of the same length.
QString chineseText(int length, int seed)
{
    static const QString chars =
        QStringLiteral("库存商品客户供应商销售进货退货金额数量单价合计铭泽通仓库货位");
    QString s;
    s.reserve(length);
    for (int i = 0; i < length; ++i)
        s.append(chars.at((i * 7 + seed) % chars.size()));
    return s;
}

// The "Workbook" stream as another reader of compound files finds it.
QByteArray workbookStreamOf(const QString& path)
{
    // libgsf has to be initialised before any of its objects are created.
    gsf_init();
    GError* err = nullptr;
    GsfInput* input = gsf_input_stdio_new(QFile::encodeName(path).constData(), &err);
    // Every failure, from opening the file to reading the stream, returns an empty array, so the
    // caller's comparison with the written stream fails instead of crashing.
    if (!input) {
        g_clear_error(&err);
        return {};
    }
    GsfInfile* ole = gsf_infile_msole_new(input, &err);
    g_object_unref(input);
    if (!ole) {
        g_clear_error(&err);
        return {};
    }
    QByteArray out;
    // The child is looked up by its exact stream name. A file without a Workbook stream gives an
    // empty array.
    if (GsfInput* child = gsf_infile_child_by_name(ole, "Workbook")) {
        const gsf_off_t size = gsf_input_size(child);
        // The whole stream is read at once into a buffer of its size. A failed read clears the
        // buffer.
        out.resize(qsizetype(size));
        if (!gsf_input_read(child, size_t(size), reinterpret_cast<guint8*>(out.data())))
            out.clear();
        g_object_unref(child);
    }
    g_object_unref(ole);
    return out;
}

} // namespace

// A Qt Test object. QTest runs its private slots in declaration order, and each _data slot feeds
// rows to the slot of the same name without the suffix.
class TestXls final : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void sharedStringsContinue();
    void textsOverManyRecords_data();
    void textsOverManyRecords();
    void decimalsComeBackExactly();
    void workbookStructure();
    void largestSheet();
    void limitsRefused_data();
    void limitsRefused();
    void invalidSheetName_data();
    void invalidSheetName();
    void unwritablePath();
    void replacesExistingFile();
    void readerErrors_data();
    void readerErrors();
    void sheetByName();
    void fileName_data();
    void fileName();

private:
    // Holds every file these tests write and is removed with the test object. Tests that need a
    // fresh file either remove it first or check that it was not created.
    QTemporaryDir m_dir;
};

// Each row pairs the cells to write with column formats keyed by zero-based column index. The
// cases cover CJK text, extreme integers, decimals under number pictures, gaps, text that looks
// numeric, repeated text, and a text long enough to span records.
void TestXls::roundTrip_data()
{
    QTest::addColumn<CellRows>("rows");
    QTest::addColumn<Formats>("formats");

    QTest::newRow("chinese titles and texts") << CellRows{{"编码", "品名", "规格", "单位"},
                                                          {"001", "康师傅红烧牛肉面", "1件*12袋*24包", "包"},
                                                          {"0002", "可口可乐(罐装)", "330ml", "罐"}}
                                              << Formats{};
    // -9007199254740991 is -(2^53 - 1), at the edge of the integers a double holds exactly, so the
    // value survives being stored as a floating-point cell.
    QTest::newRow("integers and negatives")
        << CellRows{{"数量", "金额"}, {0, -1}, {12, -250}, {2147483647, qint64(-9007199254740991)}}
        << Formats{};
    QTest::newRow("decimals in pictures")
        << CellRows{{"单价", "金额", "数量"},
                    {Decimal::fromText(u"12.50"), Decimal::fromText(u"1234567.89"),
                     Decimal::fromText(u"0.125")},
                    {Decimal::fromText(u"-0.01"), Decimal::fromText(u"-98765.43"), Decimal::fromText(u"3")}}
        << Formats{
               {0, QStringLiteral("0.00")}, {1, QStringLiteral("#,##0.00")}, {2, QStringLiteral("0.000元")}};
    QTest::newRow("empty cells and ragged rows")
        << CellRows{{"甲", XlsCell(), "丙"}, {}, {XlsCell(), XlsCell(), XlsCell(), 4}, {"末行"}} << Formats{};
    // Strings such as "0012", "1e5" or a single space must come back as text, never converted to
    // numbers.
    QTest::newRow("texts that look like numbers stay texts")
        << CellRows{{"1.50", "-3", "0012", "1e5", " "}} << Formats{};
    // The same text in several cells puts repeated entries through the shared string table.
    QTest::newRow("repeated texts") << CellRows{{"现金", "现金"}, {"现金", "银行"}, {"银行", "现金"}}
                                    << Formats{};
    // 8221 two-byte characters take 16442 bytes, more than one 8224-byte record body, so the
    // string has to continue into a following record.
    QTest::newRow("long text over two records")
        << CellRows{{"前", chineseText(8221, 3)}, {"后面的单元格"}} << Formats{};
}

void TestXls::roundTrip()
{
    QFETCH(CellRows, rows);
    QFETCH(Formats, formats);
    const QString path = m_dir.filePath(QStringLiteral("往返.xls"));

    XlsWorkbookWriter writer(QStringLiteral("Sheet1"));
    for (auto it = formats.cbegin(); it != formats.cend(); ++it)
        writer.setColumnFormat(it.key(), it.value());
    // Only the first row is passed true, which marks it as the title row.
    for (int i = 0; i < rows.size(); ++i)
        QVERIFY(writer.appendRow(rows.at(i), i == 0));
    QVERIFY2(writer.save(path), qPrintable(writer.errorString()));

    XlsWorkbookReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    QCOMPARE(reader.sheetNames(), QStringList{QStringLiteral("Sheet1")});
    const auto sheet = reader.readSheet(0);
    QVERIFY2(sheet, qPrintable(reader.errorString()));
    // The reader returns a rectangular sheet, so the result is compared with expected() rather
    // than with the written rows.
    QCOMPARE(*sheet, expected(rows));
}

void TestXls::sharedStringsContinue()
{
    // Thousands of distinct strings of every length from 1 to 300 characters end at every
    // offset of the string records, and some lengths just fill or just overflow one record.
    CellRows rows;
    QStringList written;
    int bytes = 0;
    for (int i = 0; i < 3000; ++i) {
        // The length 1 + (i * 37) mod 300 takes every value from 1 to 300, since 37 and 300 share
        // no factor. The numeric suffix keeps all 3000 strings distinct. Example: i = 2 gives 75
        // characters followed by "2".
        const QString s = chineseText(1 + (i * 37) % 300, i) + QString::number(i);
        rows.append({s, i});
        written.append(s);
        // Counts each string as a 3-byte header plus two bytes per character, its size when
        // written with two-byte characters.
        bytes += 3 + 2 * int(s.size());
    }
    // With their header, 4109 to 4112 characters take 8221 to 8227 bytes, which straddles the
    // 8224-byte body limit. 8221 characters span more than one record.
    for (int length : {4109, 4110, 4111, 4112, 8221}) {
        rows.append({chineseText(length, length), length});
        written.append(rows.last().first().text());
    }
    // The strings alone exceed ten full record bodies, which is what makes at least ten CONTINUE
    // records a fair expectation.
    QVERIFY(bytes > 8224 * 10);

    XlsWorkbookWriter writer;
    for (const auto& r : rows)
        QVERIFY(writer.appendRow(r));
    const QByteArray stream = writer.workbookStream();
    int continues = 0;
    for (const Record& r : records(stream)) {
        // No record body may exceed 8224 bytes. The failure message gives the offending record's
        // id in hex.
        QVERIFY2(r.data.size() <= 8224, qPrintable(QString::number(r.id, 16)));
        if (r.id == 0x003C)
            ++continues;
    }
    QVERIFY(continues >= 10);
    // The raw stream is decoded first, which checks the split without the reader. The saved file
    // is then read back as well.
    QCOMPARE(sharedStrings(stream), written);

    const QString path = m_dir.filePath(QStringLiteral("sst.xls"));
    QVERIFY2(writer.save(path), qPrintable(writer.errorString()));
    XlsWorkbookReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    const auto sheet = reader.readSheet(0);
    QVERIFY2(sheet, qPrintable(reader.errorString()));
    QCOMPARE(sheet->size(), rows.size());
    const auto want = expected(rows);
    // Rows are compared one at a time, so a failure reports the first differing row instead of the
    // whole sheet.
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(sheet->at(i), want.at(i));
}

void TestXls::textsOverManyRecords_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("length");
    QTest::newRow("three records") << 0 << 9000;
    // 4100 two-byte characters, plus their header and the SST's 8 leading bytes, take 8211 of the
    // first 8224 bytes. The long string therefore starts 13 bytes before a boundary.
    QTest::newRow("after a nearly full record") << 4100 << 12000;
    QTest::newRow("longest cell text") << 10 << XlsWorkbookWriter::maxTextLength;
}

void TestXls::textsOverManyRecords()
{
    // Cells may hold up to 32767 characters; such a string is split over several CONTINUE
    // records, each piece led by its flags byte, and must come back whole.
    QFETCH(int, before);
    QFETCH(int, length);
    QStringList written;
    XlsWorkbookWriter writer;
    // With before set to zero, no leading string is written and the long string is the first in
    // the table.
    if (before > 0) {
        written.append(chineseText(before, 1));
        QVERIFY(writer.appendRow({written.last()}));
    }
    written.append(chineseText(length, 2));
    written.append(QStringLiteral("尾"));
    // A one-character text follows the long one in the same row, so the string after the long text
    // must start exactly where that text ended.
    QVERIFY(writer.appendRow({written.at(written.size() - 2), written.last()}));
    const QByteArray stream = writer.workbookStream();
    for (const Record& r : records(stream))
        QVERIFY(r.data.size() <= 8224);
    QCOMPARE(sharedStrings(stream), written);
}

void TestXls::decimalsComeBackExactly()
{
    // These are fractions that binary doubles cannot hold exactly, plus an eight-digit amount.
    // Each must come back as a double that Decimal::fromDouble turns into the same decimal.
    const QList<Decimal> values = {Decimal::fromText(u"0.1"),           Decimal::fromText(u"0.3"),
                                   Decimal::fromText(u"-12.345678"),    Decimal::fromText(u"99999999.99"),
                                   Decimal::fromText(u"0.000001"),      Decimal::fromText(u"-0.5"),
                                   Decimal::fromText(u"123456.654321"), Decimal(0)};
    XlsWorkbookWriter writer;
    for (const Decimal& d : values)
        QVERIFY(writer.appendRow({d}));
    const QString path = m_dir.filePath(QStringLiteral("decimals.xls"));
    QVERIFY(writer.save(path));
    XlsWorkbookReader reader;
    QVERIFY(reader.open(path));
    const auto sheet = reader.readSheet(0);
    QVERIFY(sheet);
    QCOMPARE(sheet->size(), values.size());
    for (int i = 0; i < values.size(); ++i) {
        // Numbers are read back as doubles, never as text.
        QCOMPARE(sheet->at(i).at(0).typeId(), QMetaType::Double);
        QCOMPARE(Decimal::fromDouble(sheet->at(i).at(0).toDouble()), values.at(i));
    }
}

void TestXls::workbookStructure()
{
    XlsWorkbookWriter writer(QStringLiteral("库存查询"));
    writer.setColumnFormat(1, QStringLiteral("0.000"));
    writer.setColumnWidth(0, 20);
    QVERIFY(writer.appendRow({"品名", "数量"}, true));
    QVERIFY(writer.appendRow({"面粉", Decimal::fromText(u"2.5")}));
    const QByteArray stream = writer.workbookStream();
    const QList<Record> recs = records(stream);

    // Globals: BOF for a workbook, codepage UTF-16, 16 XFs at least, the sheet entry.
    QVERIFY(!recs.isEmpty());
    // The first record must be a BOF (0x0809) whose first two 16-bit body fields have fixed
    // values.
    QCOMPARE(recs.first().id, quint16(0x0809));
    QCOMPARE(qFromLittleEndian<quint16>(recs.first().data.constData()), quint16(0x0600));
    QCOMPARE(qFromLittleEndian<quint16>(recs.first().data.constData() + 2), quint16(0x0005));
    int xfs = 0;
    int eofs = 0;
    qsizetype sheetOffset = -1;
    bool codepage = false;
    for (const Record& r : recs) {
        if (r.id == 0x00E0)
            ++xfs;
        if (r.id == 0x000A)
            ++eofs;
        if (r.id == 0x0042)
            codepage = qFromLittleEndian<quint16>(r.data.constData()) == 1200;
        // The sheet entry holds the 32-bit stream offset of the sheet's BOF at body offset 0 and
        // the name's length in characters at offset 6. The name 库存查询 has 4 characters.
        if (r.id == 0x0085) {
            sheetOffset = qFromLittleEndian<quint32>(r.data.constData());
            QCOMPARE(quint8(r.data.at(6)), quint8(4)); // name length in characters
        }
    }
    QVERIFY(codepage);
    QVERIFY(xfs >= 16);
    // Exactly two EOF records are expected, one for the globals and one for the single sheet. The
    // sheet's EOF must also be the last record in the stream.
    QCOMPARE(eofs, 2);
    // The back-patched offset points at the sheet's BOF.
    QVERIFY(sheetOffset > 0 && sheetOffset < stream.size());
    QCOMPARE(qFromLittleEndian<quint16>(stream.constData() + sheetOffset), quint16(0x0809));
    // Offset 6 from the record start is the second body field, after the 4-byte header and the
    // 2-byte first field. For the sheet BOF it must be 0x0010.
    QCOMPARE(qFromLittleEndian<quint16>(stream.constData() + sheetOffset + 6), quint16(0x0010));
    QCOMPARE(qFromLittleEndian<quint16>(stream.constData() + stream.size() - 4), quint16(0x000A));

    // The file is a compound document whose "Workbook" stream is exactly those records.
    const QString path = m_dir.filePath(QStringLiteral("结构.xls"));
    QVERIFY(writer.save(path));
    // The saved file, opened as a compound document by libgsf, must contain exactly the bytes that
    // workbookStream() returned.
    QCOMPARE(workbookStreamOf(path), stream);
}

void TestXls::largestSheet()
{
    // The last row and the last column a BIFF8 sheet has.
    XlsWorkbookWriter writer;
    QList<XlsCell> wide;
    // Even columns hold text and odd columns hold numbers. The last column index, maxColumns - 1,
    // is odd and checked below as the number 255.
    for (int c = 0; c < XlsWorkbookWriter::maxColumns; ++c)
        wide.append(c % 2 ? XlsCell(c) : XlsCell(QStringLiteral("列%1").arg(c)));
    QVERIFY(writer.appendRow(wide));
    // Row 0 is the wide row, so rows 1 to maxRows - 1 bring the count to exactly maxRows.
    for (int r = 1; r < XlsWorkbookWriter::maxRows; ++r)
        QVERIFY(writer.appendRow({r, QStringLiteral("行%1").arg(r % 100)}));
    QCOMPARE(writer.rowCount(), XlsWorkbookWriter::maxRows);
    const QString path = m_dir.filePath(QStringLiteral("largest.xls"));
    QVERIFY2(writer.save(path), qPrintable(writer.errorString()));

    XlsWorkbookReader reader;
    QVERIFY(reader.open(path));
    const auto sheet = reader.readSheet(0);
    QVERIFY2(sheet, qPrintable(reader.errorString()));
    QCOMPARE(sheet->size(), XlsWorkbookWriter::maxRows);
    QCOMPARE(sheet->first().size(), XlsWorkbookWriter::maxColumns);
    QCOMPARE(sheet->first().last(), QVariant(255.0));
    QCOMPARE(sheet->first().at(254), QVariant(QStringLiteral("列254")));
    // The last row index is 65535, and 65535 mod 100 is 35, which gives 行35.
    QCOMPARE(sheet->last().at(0), QVariant(65535.0));
    QCOMPARE(sheet->last().at(1), QVariant(QStringLiteral("行35")));
    // Rows after the first have two cells but come back padded to the full width, so their third
    // entry is null.
    QVERIFY(sheet->last().at(2).isNull());
}

// Each case goes exactly one past a limit. reason is text the error must contain, for example
// 65536行, a row count.
void TestXls::limitsRefused_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("textLength");
    QTest::addColumn<QString>("reason");
    QTest::newRow("one row too many")
        << XlsWorkbookWriter::maxRows + 1 << 1 << 1 << QStringLiteral("65536行");
    QTest::newRow("one column too many")
        << 1 << XlsWorkbookWriter::maxColumns + 1 << 1 << QStringLiteral("256列");
    QTest::newRow("text too long") << 1 << 1 << XlsWorkbookWriter::maxTextLength + 1
                                   << QStringLiteral("32767个字符");
}

void TestXls::limitsRefused()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, textLength);
    QFETCH(QString, reason);
    XlsWorkbookWriter writer;
    QList<XlsCell> row;
    for (int c = 0; c < columns; ++c)
        row.append(QString(textLength, QLatin1Char('x')));
    bool refused = false;
    // Rows are appended until the first refusal. In the row case that happens at row maxRows + 1;
    // in the other cases it happens on the first row.
    for (int r = 0; r < rows && !refused; ++r)
        refused = !writer.appendRow(row);
    QVERIFY(refused);
    QVERIFY2(writer.errorString().contains(reason), qPrintable(writer.errorString()));
    const QString path = m_dir.filePath(QStringLiteral("refused.xls"));
    // After a refusal, the writer must also refuse to save and must leave no file behind.
    QVERIFY(!writer.save(path));
    QVERIFY(!QFile::exists(path));
}

// Names the writer must reject: an empty name, names containing / or [ ], and one of 32
// characters.
void TestXls::invalidSheetName_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("slash") << QStringLiteral("库存/查询");
    QTest::newRow("bracket") << QStringLiteral("[1]");
    QTest::newRow("32 characters") << QString(32, QChar(u'表'));
}

void TestXls::invalidSheetName()
{
    QFETCH(QString, name);
    XlsWorkbookWriter writer(name);
    // An invalid name is already refused at the first appendRow. save() then repeats the refusal
    // with an error about the sheet name (工作表名称).
    QVERIFY(!writer.appendRow({"a"}));
    const QString path = m_dir.filePath(QStringLiteral("badname.xls"));
    QVERIFY(!writer.save(path));
    QVERIFY(writer.errorString().contains(QStringLiteral("工作表名称")));
    QVERIFY(!QFile::exists(path));
}

void TestXls::unwritablePath()
{
    XlsWorkbookWriter writer;
    QVERIFY(writer.appendRow({"a"}));
    // The parent directory does not exist, so the save cannot create the file. The error must name
    // the file.
    const QString path = m_dir.filePath(QStringLiteral("没有的目录/库存.xls"));
    QVERIFY(!writer.save(path));
    QVERIFY2(writer.errorString().contains(QStringLiteral("库存.xls")), qPrintable(writer.errorString()));
    QVERIFY(!QFile::exists(path));
}

void TestXls::replacesExistingFile()
{
    const QString path = m_dir.filePath(QStringLiteral("旧文件.xls"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The 100000 junk bytes make the old file larger than the new workbook. The read-back only
        // matches if the save replaces the old content rather than writing over its start.
        f.write(QByteArray(100000, 'z'));
    }
    XlsWorkbookWriter writer;
    QVERIFY(writer.appendRow({"新"}));
    QVERIFY(writer.save(path));
    XlsWorkbookReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    const auto sheet = reader.readSheet(0);
    QVERIFY(sheet);
    QCOMPARE(*sheet, (QList<QList<QVariant>>{{QStringLiteral("新")}}));
}

void TestXls::readerErrors_data()
{
    QTest::addColumn<QByteArray>("content"); // empty name: no file at all
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("reason");

    XlsWorkbookWriter writer;
    // 500 rows of 40-character texts give a workbook whose first half still holds part of its
    // content when cut.
    for (int i = 0; i < 500; ++i)
        writer.appendRow({chineseText(40, i), i});
    const QString good = m_dir.filePath(QStringLiteral("good.xls"));
    writer.save(good);
    QFile f(good);
    f.open(QIODevice::ReadOnly);
    const QByteArray whole = f.readAll();

    QTest::newRow("missing file") << QByteArray() << false << QStringLiteral("文件不存在");
    // An empty reason matches any error text, so these rows only require the error to name the
    // file.
    QTest::newRow("empty file") << QByteArray() << true << QString();
    QTest::newRow("text file") << QByteArray("编码,品名\n001,面粉\n") << true
                               << QStringLiteral("不是Excel工作簿");
    QTest::newRow("truncated workbook") << whole.left(whole.size() / 2) << true << QString();
}

void TestXls::readerErrors()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QFETCH(QString, reason);
    const QString path = m_dir.filePath(QStringLiteral("坏文件.xls"));
    // All rows share this path, so a file from an earlier row is removed first. For the
    // missing-file row, nothing is written.
    QFile::remove(path);
    if (exists) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    XlsWorkbookReader reader;
    bool ok = reader.open(path);
    // The failure may come from open() or from readSheet(). Either counts, but the error must name
    // the file in both cases.
    if (ok)
        ok = reader.readSheet(0).has_value();
    QVERIFY(!ok);
    QVERIFY2(reader.errorString().contains(QStringLiteral("坏文件.xls")), qPrintable(reader.errorString()));
    QVERIFY2(reader.errorString().contains(reason), qPrintable(reader.errorString()));
}

void TestXls::sheetByName()
{
    XlsWorkbookWriter writer(QStringLiteral("客户信息"));
    QVERIFY(writer.appendRow({"公司名", "电话"}));
    QVERIFY(writer.appendRow({"铭泽商贸", "0755-1234"}));
    const QString path = m_dir.filePath(QStringLiteral("客户信息.xls"));
    QVERIFY(writer.save(path));

    XlsWorkbookReader reader;
    QVERIFY(reader.open(path));
    QCOMPARE(reader.sheetNames(), QStringList{QStringLiteral("客户信息")});
    const auto sheet = reader.readSheet(QStringLiteral("客户信息"));
    QVERIFY(sheet);
    QCOMPARE(sheet->at(1).at(0), QVariant(QStringLiteral("铭泽商贸")));
    // Asking for an unknown name fails, and the error names the sheet that was asked for.
    QVERIFY(!reader.readSheet(QStringLiteral("供应商")));
    QVERIFY(reader.errorString().contains(QStringLiteral("供应商")));
    // Index 1 is past the single sheet.
    QVERIFY(!reader.readSheet(1));
}

// xlsFileName keeps a name that ends in .xls or .xlsx in any letter case. Otherwise it appends
// .xls, even after another extension such as .txt.
void TestXls::fileName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("upper case kept") << QStringLiteral("库存.XLS") << QStringLiteral("库存.XLS");
    QTest::newRow("lower case kept") << QStringLiteral("库存.xls") << QStringLiteral("库存.xls");
    QTest::newRow("mixed case kept") << QStringLiteral("库存.Xls") << QStringLiteral("库存.Xls");
    QTest::newRow("no extension") << QStringLiteral("库存") << QStringLiteral("库存.xls");
    QTest::newRow("other extension") << QStringLiteral("a.txt") << QStringLiteral("a.txt.xls");
    QTest::newRow("full path") << QStringLiteral("/home/用户/客户信息")
                               << QStringLiteral("/home/用户/客户信息.xls");
    QTest::newRow("newer format kept") << QStringLiteral("库存.xlsx") << QStringLiteral("库存.xlsx");
    QTest::newRow("newer format in upper case kept") << QStringLiteral("库存.XLSX") << QStringLiteral("库存.XLSX");
}

void TestXls::fileName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QCOMPARE(xlsFileName(chosen), written);
}

MZT_TEST_MAIN(TestXls)
#include "tst_xls.moc"
