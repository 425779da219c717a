/*
 * Writes one-sheet workbooks and reads sheets back from Excel files of either format. For .xls,
 * XlsWorkbookWriter gathers BIFF8 cell records, shared strings, number formats and XF records in
 * memory while rows are appended, and at save it assembles the Workbook stream into a compound
 * file through libgsf. For .xlsx it streams cells into a libxlsxwriter workbook in a temporary
 * directory and copies the built file to the target. The first error is kept in m_error, and every
 * later appendRow or save then returns false. XlsWorkbookReader::open picks its reader from the
 * file's signature (its own XML reader for ZIP archives, FreeXL for compound files), and readSheet
 * returns a rectangular grid of QVariant.
 */
#include "xlsworkbook.h"

#include "decimal.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>

#include <freexl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile-zip.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>
#include <xlsxwriter.h>

namespace mzt {

namespace {

void initGsf()
{
    // call_once runs gsf_init once per process, however many readers and writers start and from
    // whatever thread.
    static std::once_flag gsfReady;
    std::call_once(gsfReady, [] { gsf_init(); });
}

bool endsWithXlsx(const QString& name)
{
    return name.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Cells

XlsCell::XlsCell(const Decimal& number) : XlsCell(number.toDouble()) {}

// Null or invalid values give an empty cell. Decimal and the integer and floating types give
// numbers, all held as double. Anything else becomes text through QVariant::toString, so a bool
// becomes "true" or "false".
XlsCell XlsCell::fromVariant(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return XlsCell(value.value<Decimal>());
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return XlsCell(value.toDouble());
    default:
        return XlsCell(value.toString());
    }
}

QString xlsFileName(const QString& chosen, XlsWorkbookWriter::Format otherwise)
{
    // A name ending in "xls" (any case) or ".xlsx" is kept as it is; otherwise the extension for
    // otherwise is added. Example: "sales" with Xlsx gives "sales.xlsx", while "a.XLS" stays
    // "a.XLS".
    if (chosen.right(3).compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0 || endsWithXlsx(chosen))
        return chosen;
    return chosen +
           (otherwise == XlsWorkbookWriter::Format::Xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".xls"));
}

XlsWorkbookWriter::Format XlsWorkbookWriter::formatOf(const QString& path)
{
    // Anything not ending in .xlsx counts as .xls, so a name with neither extension is written in
    // the old format.
    return endsWithXlsx(path) ? Format::Xlsx : Format::Xls;
}

// ---------------------------------------------------------------------------------------------
// BIFF8 records

namespace {

// Largest record body BIFF8 allows; longer data goes on in CONTINUE records.
constexpr int maxRecordData = 8224;

enum RecordId : quint16
{
    BOF = 0x0809,
    EOF_ = 0x000A,
    CODEPAGE = 0x0042,
    WINDOW1 = 0x003D,
    DATEMODE = 0x0022,
    FONT = 0x0031,
    FORMAT = 0x041E,
    XF = 0x00E0,
    STYLE = 0x0293,
    BOUNDSHEET = 0x0085,
    SST = 0x00FC,
    CONTINUE = 0x003C,
    EXTSST = 0x00FF,
    COLINFO = 0x007D,
    DIMENSIONS = 0x0200,
    WINDOW2 = 0x023E,
    LABELSST = 0x00FD,
    NUMBER = 0x0203,
};

// Little-endian record body under construction.
class Body
{
public:
    Body& u8(quint8 v)
    {
        m_data.append(char(v));
        return *this;
    }
    Body& u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        m_data.append(b, 2);
        return *this;
    }
    Body& u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_data.append(b, 4);
        return *this;
    }
    Body& f64(double v)
    {
        // The double's bit pattern is copied out and written little-endian, the eight-byte IEEE
        // layout a NUMBER record holds.
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        char b[8];
        qToLittleEndian(bits, b);
        m_data.append(b, 8);
        return *this;
    }
    // UTF-16LE characters, no length.
    Body& utf16(const QString& s)
    {
        for (QChar c : s)
            u16(c.unicode());
        return *this;
    }
    // Length byte, flags byte (uncompressed), characters.
    Body& shortString(const QString& s)
    {
        u8(quint8(s.size())).u8(0x01);
        return utf16(s);
    }
    // Length word, flags byte (uncompressed), characters.
    Body& longString(const QString& s)
    {
        u16(quint16(s.size())).u8(0x01);
        return utf16(s);
    }
    const QByteArray& data() const { return m_data; }
    int size() const { return int(m_data.size()); }

private:
    QByteArray m_data;
};

void appendRecord(QByteArray& out, quint16 id, const QByteArray& body)
{
    // The header is four bytes, the type code and then the body length, both little-endian. The
    // assert makes callers split longer bodies themselves, as the shared-string writer does with
    // CONTINUE records.
    Q_ASSERT(body.size() <= maxRecordData);
    char h[4];
    qToLittleEndian(id, h);
    qToLittleEndian(quint16(body.size()), h + 2);
    out.append(h, 4);
    out.append(body);
}

void appendRecord(QByteArray& out, quint16 id, const Body& body)
{
    appendRecord(out, id, body.data());
}

Body bof(quint16 kind)
{
    // BIFF8, written as by the 97 release; lowest version able to read it: BIFF8.
    return std::move(Body().u16(0x0600).u16(kind).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x06));
}

// XF record. Style XFs stand alone (parent 0xFFF); cell XFs inherit from the Normal style.
Body xf(quint16 font, quint16 format, bool style, quint8 usedAttributes)
{
    Body b;
    b.u16(font).u16(format);
    b.u16(style ? 0xFFF5 : 0x0001); // locked; style flag and parent
    b.u8(0x20);                     // general horizontal, bottom vertical alignment
    b.u8(0x00);                     // no rotation
    b.u8(0x00);                     // no indent, no shrink
    b.u8(usedAttributes);
    b.u32(0).u32(0); // no borders, no fill pattern
    b.u16(0x20C0);   // automatic pattern colours
    return b;
}

bool isValidSheetName(const QString& name)
{
    // Sheet names must have 1 to 31 characters, none of the brackets, colon, star, question mark
    // or slashes, and no apostrophe at either end; the constructor refuses other names before
    // anything is written.
    if (name.isEmpty() || name.size() > 31)
        return false;
    for (QChar c : name) {
        if (QStringLiteral("[]:*?/\\").contains(c))
            return false;
    }
    return !name.startsWith(QLatin1Char('\'')) && !name.endsWith(QLatin1Char('\''));
}

// Built-in number formats that need no FORMAT record.
int builtinFormat(const QString& picture)
{
    // An empty picture is General, id 0. The four pictures below map to the built-in ids 1 to 4,
    // and -1 tells formatXf to register a custom FORMAT record.
    if (picture.isEmpty())
        return 0;
    if (picture == QLatin1String("0"))
        return 1;
    if (picture == QLatin1String("0.00"))
        return 2;
    if (picture == QLatin1String("#,##0"))
        return 3;
    if (picture == QLatin1String("#,##0.00"))
        return 4;
    return -1;
}

// Our pictures keep any text around the digits ("0.00元"); Excel wants such text quoted.
QString excelFormatCode(const QString& picture)
{
    // Digit characters 0, #, point and comma pass through, each run of other characters is wrapped
    // in double quotes, and quote characters in the picture are dropped. Example: 0.00元 becomes
    // 0.00"元".
    QString out;
    QString literal;
    auto flushLiteral = [&] {
        if (!literal.isEmpty())
            out += QLatin1Char('"') + literal + QLatin1Char('"');
        literal.clear();
    };
    for (QChar c : picture) {
        if (QStringLiteral("0#.,").contains(c)) {
            flushLiteral();
            out += c;
        } else if (c != QLatin1Char('"')) {
            literal += c;
        }
    }
    flushLiteral();
    return out;
}

} // namespace

// The shared string table: every distinct text once, cells refer to it by index.
struct XlsWorkbookWriter::Sst
{
    QHash<QString, quint32> index;
    QStringList strings;
    // total counts every reference, repeats included; the SST head carries it beside the number of
    // distinct strings.
    quint32 total = 0;

    // A text seen before returns its earlier index. Example: adding "a", "b", "a" returns 0, 1, 0
    // and leaves total at 3 with two strings.
    quint32 add(const QString& s)
    {
        ++total;
        auto it = index.constFind(s);
        if (it != index.constEnd())
            return it.value();
        const quint32 i = quint32(strings.size());
        strings.append(s);
        index.insert(s, i);
        return i;
    }
};

namespace {

// Display width of a text in characters of the default font: CJK and other wide characters
// take two.
int displayWidth(const QString& text)
{
    int width = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // A surrogate pair counts once: the high half is counted as wide and the low half is
        // skipped. Example: "中文A" gives 2 + 2 + 1 = 5.
        if (c.isLowSurrogate())
            continue;
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                          (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                          (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                          (u >= 0xFFE0 && u <= 0xFFE6) || c.isHighSurrogate();
        width += wide ? 2 : 1;
    }
    return width;
}

// How wide a number shows under a picture: its digits with the picture's decimals, the
// thousands separators it asks for and the text around the digits.
int numberWidth(double number, const QString& picture)
{
    // With no picture, the width is the length of the shortest form with 15 significant digits;
    // 3.5 gives 3.
    if (picture.isEmpty())
        return int(QString::number(number, 'g', 15).size());
    // Decimals are the 0 and # signs after the picture's point, and every character other than
    // digits, point, comma and quote adds its display width. Example: -1234.5 under #,##0.00元:
    // "1234.50" gives 7, the sign adds 1, 元 adds 2 and one thousands separator adds 1, which makes
    // 11.
    const qsizetype point = picture.indexOf(QLatin1Char('.'));
    int decimals = 0;
    int literal = 0;
    for (qsizetype i = 0; i < picture.size(); ++i) {
        const QChar c = picture.at(i);
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (point >= 0 && i > point)
                ++decimals;
        } else if (c != QLatin1Char('.') && c != QLatin1Char(',') && c != QLatin1Char('"')) {
            literal += displayWidth(QString(c));
        }
    }
    const QString digits = QString::number(std::abs(number), 'f', decimals);
    int width = int(digits.size()) + (number < 0 ? 1 : 0) + literal;
    if (picture.contains(QLatin1Char(','))) {
        const qsizetype intDigits =
            digits.indexOf(QLatin1Char('.')) < 0 ? digits.size() : digits.indexOf(QLatin1Char('.'));
        // One separator for each full group of three integer digits after the first: 4 digits give
        // 1 and 7 digits give 2.
        width += int((intDigits - 1) / 3);
    }
    return width;
}

} // namespace

// The .xlsx side: a libxlsxwriter workbook in constant-memory mode, written into a private
// temporary directory and copied to its place on save.
struct XlsWorkbookWriter::Xlsx
{
    // dir is declared first, so it is destroyed last, after the destructor has freed any workbook
    // that is still open inside it.
    QTemporaryDir dir;
    // The encoded bytes are kept as members rather than temporaries, so the pointers passed to
    // libxlsxwriter stay valid while the workbook lives.
    QByteArray tmpdir;
    QByteArray file;
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    QHash<QString, lxw_format*> formats; // by picture, "b:" in front for bold
    QList<int> widths;                   // widest content of each column, in characters
    // Set before workbook_close, which frees the workbook, so that neither the destructor nor a
    // second saveXlsx frees or closes it again.
    bool closed = false;

    ~Xlsx()
    {
        if (book && !closed)
            lxw_workbook_free(book);
    }

    QString start(const QString& sheetName)
    {
        if (!dir.isValid())
            return QStringLiteral("无法创建临时目录:%1").arg(dir.errorString());
        tmpdir = QFile::encodeName(dir.path());
        file = QFile::encodeName(dir.filePath(QStringLiteral("book.xlsx")));
        lxw_workbook_options options{};
        // In constant-memory mode rows must be written in ascending order; appendXlsxRow keeps
        // that order by numbering rows from m_rowCount.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = tmpdir.data();
        options.use_zip64 = LXW_FALSE;
        book = workbook_new_opt(file.constData(), &options);
        if (!book)
            return QStringLiteral("无法创建工作簿");
        sheet = workbook_add_worksheet(book, sheetName.toUtf8().constData());
        if (!sheet)
            return QStringLiteral("无法创建工作表“%1”").arg(sheetName);
        // Empty text means success; the constructor stores whatever comes back as m_error.
        return {};
    }

    lxw_format* format(const QString& picture, bool bold)
    {
        // Plain cells get no format object, which libxlsxwriter treats as its default format.
        if (picture.isEmpty() && !bold)
            return nullptr;
        // Keys such as "b:0.00" and "n:0.00" keep one format object per picture and weight;
        // workbook_add_format makes each object part of the workbook.
        const QString key = (bold ? QStringLiteral("b:") : QStringLiteral("n:")) + picture;
        auto it = formats.constFind(key);
        if (it != formats.constEnd())
            return it.value();
        lxw_format* f = workbook_add_format(book);
        if (bold)
            format_set_bold(f);
        if (!picture.isEmpty())
            format_set_num_format(f, excelFormatCode(picture).toUtf8().constData());
        formats.insert(key, f);
        return f;
    }

    void fit(int column, int width)
    {
        // The list grows with zeros the first time a column is seen, and each call keeps the
        // widest content so far.
        if (widths.size() <= column)
            widths.resize(column + 1, 0);
        widths[column] = std::max(widths[column], width);
    }
};

XlsWorkbookWriter::XlsWorkbookWriter(const QString& sheetName, Format format)
    : m_format(format), m_sheetName(sheetName), m_sst(std::make_unique<Sst>())
{
    // An invalid name leaves m_error set and no Xlsx part made. appendRow and save both check
    // m_error first, so neither reaches the missing part.
    if (!isValidSheetName(sheetName)) {
        m_error = QStringLiteral("工作表名称“%1”无效:须为1到31个字符,且不含 [ ] : * ? / \\").arg(sheetName);
        return;
    }
    if (format == Format::Xlsx) {
        m_xlsx = std::make_unique<Xlsx>();
        m_error = m_xlsx->start(sheetName);
    }
}

XlsWorkbookWriter::~XlsWorkbookWriter() = default;

void XlsWorkbookWriter::setColumnFormat(int column, const QString& picture)
{
    // The picture is looked up for each number cell as it is appended, so it applies only to rows
    // appended after this call.
    m_columnFormats.insert(column, picture);
}

void XlsWorkbookWriter::setColumnWidth(int column, double characters)
{
    // Used only by save: written as COLINFO records for .xls, and for .xlsx only in columns that
    // got no content width.
    m_columnWidths.insert(column, characters);
}

quint16 XlsWorkbookWriter::formatXf(int column, bool bold)
{
    // A column without a picture has format 0, General. That includes column -1, which text cells
    // pass.
    const QString picture = m_columnFormats.value(column);
    int format = builtinFormat(picture);
    // A custom picture gets the next id from 164 on, in m_customFormats order, so workbookStream
    // writes its FORMAT record under that same id.
    if (format < 0) {
        int i = int(m_customFormats.indexOf(picture));
        if (i < 0) {
            i = int(m_customFormats.size());
            m_customFormats.append(picture);
        }
        format = 164 + i;
    }
    // General without bold uses the default cell XF 15 and adds no XF.
    if (format == 0 && !bold)
        return 15;
    // Example: picture "0.00" without bold gives format 2 and key 4. The first new key gets XF 16,
    // because m_xfs is written straight after the 16 fixed XFs.
    const quint32 key = (quint32(format) << 1) | (bold ? 1u : 0u);
    auto it = m_xfIndex.constFind(key);
    if (it != m_xfIndex.constEnd())
        return it.value();
    const quint16 index = quint16(16 + m_xfs.size());
    m_xfs.append({quint16(format), bold});
    m_xfIndex.insert(key, index);
    return index;
}

bool XlsWorkbookWriter::appendRow(const QList<XlsCell>& cells, bool bold)
{
    if (!m_error.isEmpty())
        return false;
    if (m_format == Format::Xlsx)
        return appendXlsxRow(cells, bold);
    if (m_rowCount >= maxRows) {
        m_error = QStringLiteral("数据超过Excel工作表的行数上限(%1行),无法导出").arg(maxRows);
        return false;
    }
    if (cells.size() > maxColumns) {
        m_error = QStringLiteral("数据超过Excel工作表的列数上限(%1列),无法导出").arg(maxColumns);
        return false;
    }
    const quint16 row = quint16(m_rowCount);
    // Empty cells write no record. The column index still advances, so later cells keep their
    // places.
    for (int col = 0; col < cells.size(); ++col) {
        const XlsCell& cell = cells.at(col);
        switch (cell.kind()) {
        case XlsCell::Kind::Empty:
            break;
        case XlsCell::Kind::Text: {
            if (cell.text().size() > maxTextLength) {
                m_error = QStringLiteral("第%1行第%2列的文字超过Excel单元格的上限(%3个字符),无法导出")
                              .arg(m_rowCount + 1)
                              .arg(col + 1)
                              .arg(maxTextLength);
                return false;
            }
            Body b;
            // Text cells ignore the column's picture: bold ones share the XF for General plus
            // bold, and the others use XF 15. The text goes into the shared table and the record
            // holds its index.
            b.u16(row).u16(quint16(col)).u16(bold ? formatXf(-1, true) : 15).u32(m_sst->add(cell.text()));
            appendRecord(m_cells, LABELSST, b);
            break;
        }
        case XlsCell::Kind::Number: {
            // NaN and infinities cannot be written as a cell, so the export stops with a message
            // naming the cell, counted from 1.
            if (!std::isfinite(cell.number())) {
                m_error =
                    QStringLiteral("第%1行第%2列不是有效的数值,无法导出").arg(m_rowCount + 1).arg(col + 1);
                return false;
            }
            Body b;
            b.u16(row).u16(quint16(col)).u16(formatXf(col, bold)).f64(cell.number());
            appendRecord(m_cells, NUMBER, b);
            break;
        }
        }
    }
    // The widest row sets the column count that DIMENSIONS reports.
    m_columnCount = std::max(m_columnCount, int(cells.size()));
    ++m_rowCount;
    return true;
}

QByteArray XlsWorkbookWriter::workbookStream() const
{
    // Assembles the whole Workbook stream: the globals, from BOF through the shared strings and
    // EXTSST to EOF, then the sheet substream. The sheet's offset is known only once the globals
    // end, so the BOUNDSHEET entry is written with 0 and patched at the end.
    QByteArray out;
    appendRecord(out, BOF, bof(0x0005));
    appendRecord(out, CODEPAGE, Body().u16(1200)); // UTF-16
    appendRecord(
        out, WINDOW1,
        Body().u16(0x01E0).u16(0x005A).u16(0x3FCF).u16(0x2A4E).u16(0x0038).u16(0).u16(0).u16(1).u16(0x0258));
    appendRecord(out, DATEMODE, Body().u16(0)); // dates count from 1900

    // Fonts 0 to 3 are the defaults; index 4 is never written, so the bold font is index 5.
    auto font = [](bool bold) {
        Body b;
        // The old bold bit goes with the weight: some readers look only at it.
        b.u16(220)
            .u16(bold ? 0x0001 : 0)
            .u16(0x7FFF)
            .u16(bold ? 700 : 400)
            .u16(0)
            .u8(0)
            .u8(0x02)
            .u8(134)
            .u8(0);
        b.shortString(QStringLiteral("宋体"));
        return b;
    };
    for (int i = 0; i < 4; ++i)
        appendRecord(out, FONT, font(false));
    appendRecord(out, FONT, font(true));

    // These ids match the ones formatXf handed out: the i-th custom picture is 164 + i.
    for (int i = 0; i < m_customFormats.size(); ++i)
        appendRecord(out, FORMAT,
                     Body().u16(quint16(164 + i)).longString(excelFormatCode(m_customFormats.at(i))));

    // 15 style XFs (0 = Normal), then the default cell XF 15, then one per format in use.
    appendRecord(out, XF, xf(0, 0, true, 0x00));
    for (int i = 1; i < 15; ++i)
        appendRecord(out, XF, xf(i <= 2 ? 1 : i <= 4 ? 2 : 0, 0, true, 0xF4));
    appendRecord(out, XF, xf(0, 0, false, 0x00));
    // m_xfs is written in insertion order, so its i-th entry becomes XF 16 + i as formatXf
    // returned; bold entries use font 5.
    for (const auto& [format, bold] : m_xfs)
        appendRecord(out, XF,
                     xf(bold ? 5 : 0, format, false, quint8((format ? 0x04 : 0) | (bold ? 0x08 : 0))));
    appendRecord(out, STYLE, Body().u16(0x8000).u8(0).u8(0xFF)); // built-in Normal on XF 0

    Body sheetEntry;
    sheetEntry.u32(0).u16(0).shortString(m_sheetName);
    // This is where the offset field lies: four bytes past the record header that appendRecord
    // writes first.
    const qsizetype offsetPos = out.size() + 4;
    appendRecord(out, BOUNDSHEET, sheetEntry);

    // Shared strings: a string goes whole into the record it starts in; one that does not fit
    // the rest of the record starts the next CONTINUE record, and only a string longer than a
    // whole record is split, at a character, each piece after the first led by its flags byte.
    // Starting long strings afresh also keeps strings of up to 8221 characters within two
    // records, the most some readers follow.
    const int perBucket = std::max(8, int((m_sst->strings.size() + 127) / 128));
    // For every perBucket-th string, EXTSST lists its absolute position in the stream and its
    // offset within its record. perBucket is at least 8 and grows to keep the buckets near 128:
    // 1000 strings give 8 and 2000 give 16.
    Body ext;
    ext.u16(quint16(perBucket));
    QByteArray record;
    Body head;
    // Head of the SST record: total references, then distinct strings.
    head.u32(m_sst->total).u32(quint32(m_sst->strings.size()));
    record = head.data();
    quint16 recordId = SST;
    // Writes the pending record and makes every later one a CONTINUE. It also runs once at the
    // end, so an empty table still yields an SST record holding only its head.
    auto flush = [&]() {
        appendRecord(out, recordId, record);
        record.clear();
        recordId = CONTINUE;
    };
    for (int i = 0; i < m_sst->strings.size(); ++i) {
        const QString& s = m_sst->strings.at(i);
        // A 3-byte string header (length word and flags byte) plus two bytes per character.
        const int need = 3 + 2 * int(s.size());
        if (maxRecordData - record.size() < need)
            flush();
        if (i % perBucket == 0) {
            // Recorded after any flush, so the bucket points to where the string really starts;
            // the +4 counts the header the pending record will get.
            ext.u32(quint32(out.size() + 4 + record.size())).u16(quint16(4 + record.size())).u16(0);
        }
        Body h;
        h.u16(quint16(s.size())).u8(0x01);
        record.append(h.data());
        qsizetype done = 0;
        while (true) {
            // Only whole two-byte characters are placed. Example: a 10000-character string
            // starting in an empty record puts 4110 characters after its 3-byte header, 4111 in
            // the next CONTINUE after the flags byte, and the last 1779 in a third record.
            const qsizetype room = (maxRecordData - record.size()) / 2;
            const qsizetype n = std::min(room, s.size() - done);
            Body chars;
            chars.utf16(s.mid(done, n));
            record.append(chars.data());
            done += n;
            if (done >= s.size())
                break;
            flush();
            record.append(char(0x01));
        }
    }
    flush();
    appendRecord(out, EXTSST, ext);
    appendRecord(out, EOF_, Body());

    // The sheet's substream starts right after the globals.
    qToLittleEndian(quint32(out.size()), out.data() + offsetPos);
    out.append(sheet());
    return out;
}

QByteArray XlsWorkbookWriter::sheet() const
{
    QByteArray out;
    appendRecord(out, BOF, bof(0x0010));
    // Widths are sorted so that COLINFO records come in ascending column order; columns outside
    // the sheet's range are dropped.
    QList<int> widthColumns = m_columnWidths.keys();
    std::sort(widthColumns.begin(), widthColumns.end());
    for (int col : widthColumns) {
        if (col < 0 || col >= maxColumns)
            continue;
        // The width is in 1/256 of a character and held between 1 and 255 characters: 12.5 gives
        // 3200 and 0.2 gives 256.
        const int width = std::clamp(int(std::lround(m_columnWidths.value(col) * 256)), 256, 255 * 256);
        appendRecord(out, COLINFO,
                     Body().u16(quint16(col)).u16(quint16(col)).u16(quint16(width)).u16(15).u16(0).u16(0));
    }
    Body dim;
    // The last row and column are stored one past the end. An empty sheet writes all zeros.
    if (m_rowCount > 0 && m_columnCount > 0)
        dim.u32(0).u32(quint32(m_rowCount)).u16(0).u16(quint16(m_columnCount)).u16(0);
    else
        dim.u32(0).u32(0).u16(0).u16(0).u16(0);
    appendRecord(out, DIMENSIONS, dim);
    // The cell records that appendRow collected, in row order.
    out.append(m_cells);
    // Grid lines, headers and zeros shown; the one sheet selected and active.
    appendRecord(out, WINDOW2, Body().u16(0x06B6).u16(0).u16(0).u32(0x40).u16(0).u16(0).u32(0));
    appendRecord(out, EOF_, Body());
    return out;
}

bool XlsWorkbookWriter::save(const QString& path)
{
    if (!m_error.isEmpty())
        return false;
    // The path's extension has to match the format given to the constructor, because formatOf
    // decides the format by the extension alone.
    if (formatOf(path) != m_format) {
        m_error = QStringLiteral("无法写入文件“%1”:扩展名与工作簿格式(%2)不符")
                      .arg(QDir::toNativeSeparators(path),
                           m_format == Format::Xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".xls"));
        return false;
    }
    if (m_format == Format::Xlsx)
        return saveXlsx(path);
    // libgsf has to be initialised before any of its objects are made.
    initGsf();

    const QByteArray stream = workbookStream();
    const QByteArray fileName = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    auto fail = [&](const QString& why) {
        m_error = QStringLiteral("无法写入文件“%1”:%2").arg(QDir::toNativeSeparators(path), why);
        return false;
    };
    auto errorText = [](const GError* e) {
        // The GError may be missing or may carry no message; a general write-failure text is used
        // then.
        return e && e->message ? QString::fromUtf8(e->message) : QStringLiteral("写入失败");
    };

    GError* err = nullptr;
    // The stdio sink writes a temporary file beside the target and renames it on close.
    GsfOutput* sink = gsf_output_stdio_new(fileName.constData(), &err);
    if (!sink) {
        const QString why = errorText(err);
        if (err)
            g_error_free(err);
        return fail(why);
    }
    GsfOutfile* ole = gsf_outfile_msole_new(sink);
    // The local reference is dropped at once; the compound-file writer holds its own reference to
    // the sink.
    g_object_unref(sink);
    if (!ole)
        return fail(QStringLiteral("无法创建复合文档"));

    // Only the first failure's reason is kept. Later close errors are recorded only while ok is
    // still true, and every object is still closed and released.
    bool ok = true;
    QString why;
    GsfOutput* workbook = gsf_outfile_new_child(ole, "Workbook", FALSE);
    if (!workbook) {
        ok = false;
        why = QStringLiteral("无法创建工作簿数据流");
    } else {
        if (!gsf_output_write(workbook, size_t(stream.size()),
                              reinterpret_cast<const guint8*>(stream.constData()))) {
            ok = false;
            why = errorText(gsf_output_error(workbook));
        }
        // The child is closed before the outer file, whose close finishes the file on disk.
        if (!gsf_output_close(workbook) && ok) {
            ok = false;
            why = errorText(gsf_output_error(workbook));
        }
        g_object_unref(workbook);
    }
    if (!gsf_output_close(GSF_OUTPUT(ole)) && ok) {
        ok = false;
        why = errorText(gsf_output_error(GSF_OUTPUT(ole)));
    }
    g_object_unref(ole);
    if (!ok)
        return fail(why);
    return true;
}

bool XlsWorkbookWriter::appendXlsxRow(const QList<XlsCell>& cells, bool bold)
{
    // Same limits and messages as the .xls path, with the larger .xlsx bounds; cells go straight
    // to libxlsxwriter row by row.
    if (m_rowCount >= maxXlsxRows) {
        m_error = QStringLiteral("数据超过Excel工作表的行数上限(%1行),无法导出").arg(maxXlsxRows);
        return false;
    }
    if (cells.size() > maxXlsxColumns) {
        m_error = QStringLiteral("数据超过Excel工作表的列数上限(%1列),无法导出").arg(maxXlsxColumns);
        return false;
    }
    Xlsx& x = *m_xlsx;
    const lxw_row_t row = lxw_row_t(m_rowCount);
    for (int col = 0; col < cells.size(); ++col) {
        const XlsCell& cell = cells.at(col);
        lxw_error rc = LXW_NO_ERROR;
        switch (cell.kind()) {
        case XlsCell::Kind::Empty:
            break;
        case XlsCell::Kind::Text:
            if (cell.text().size() > maxTextLength) {
                m_error = QStringLiteral("第%1行第%2列的文字超过Excel单元格的上限(%3个字符),无法导出")
                              .arg(m_rowCount + 1)
                              .arg(col + 1)
                              .arg(maxTextLength);
                return false;
            }
            // Empty texts write no cell at all and add no width.
            if (cell.text().isEmpty())
                break;
            rc = worksheet_write_string(x.sheet, row, lxw_col_t(col), cell.text().toUtf8().constData(),
                                        x.format(QString(), bold));
            // Each written cell can widen its column's content width, which saveXlsx applies.
            x.fit(col, displayWidth(cell.text()));
            break;
        case XlsCell::Kind::Number: {
            if (!std::isfinite(cell.number())) {
                m_error =
                    QStringLiteral("第%1行第%2列不是有效的数值,无法导出").arg(m_rowCount + 1).arg(col + 1);
                return false;
            }
            const QString picture = m_columnFormats.value(col);
            // Number cells use the column's picture turned into an Excel format code, bold when
            // the row is bold.
            rc = worksheet_write_number(x.sheet, row, lxw_col_t(col), cell.number(), x.format(picture, bold));
            x.fit(col, numberWidth(cell.number(), picture));
            break;
        }
        }
        // A libxlsxwriter failure stops at that cell, named from 1, with the library's message.
        if (rc != LXW_NO_ERROR) {
            m_error = QStringLiteral("第%1行第%2列无法写入:%3")
                          .arg(m_rowCount + 1)
                          .arg(col + 1)
                          .arg(QString::fromUtf8(lxw_strerror(rc)));
            return false;
        }
    }
    m_columnCount = std::max(m_columnCount, int(cells.size()));
    ++m_rowCount;
    return true;
}

bool XlsWorkbookWriter::saveXlsx(const QString& path)
{
    Xlsx& x = *m_xlsx;
    auto fail = [&](const QString& why) {
        m_error = QStringLiteral("无法写入文件“%1”:%2").arg(QDir::toNativeSeparators(path), why);
        return false;
    };
    // The workbook is closed only once; a later call after a failed copy goes straight to copying
    // the built file again.
    if (!x.closed) {
        // The columns reach as far as any content, any written row or any valid set width.
        int columns = std::max(int(x.widths.size()), m_columnCount);
        for (auto it = m_columnWidths.cbegin(); it != m_columnWidths.cend(); ++it) {
            if (it.key() >= 0 && it.key() < maxXlsxColumns)
                columns = std::max(columns, it.key() + 1);
        }
        for (int col = 0; col < columns; ++col) {
            const int content = col < x.widths.size() ? x.widths.at(col) : 0;
            // Content width wins over a set width: two characters of margin are added, and the
            // result is held between 4 and 100. Example: the widest text "中文A" gives 5 + 2 = 7. A
            // column with no content takes its set width, and one with neither keeps the default.
            double width = content > 0 ? content + 2 : m_columnWidths.value(col, 0);
            if (width <= 0)
                continue;
            worksheet_set_column(x.sheet, lxw_col_t(col), lxw_col_t(col), std::clamp(width, 4.0, 100.0),
                                 nullptr);
        }
        x.closed = true; // closing frees the workbook whatever it returns
        const lxw_error rc = workbook_close(x.book);
        x.book = nullptr;
        x.sheet = nullptr;
        if (rc != LXW_NO_ERROR) {
            m_error = QStringLiteral("无法生成工作簿:%1").arg(QString::fromUtf8(lxw_strerror(rc)));
            return false;
        }
    }
    // The built file lies in the temporary directory. It is copied in 1 MiB chunks through
    // QSaveFile, which replaces the target only on commit, so a failed copy leaves any old file at
    // path as it was.
    QFile built(QFile::decodeName(x.file));
    if (!built.open(QIODevice::ReadOnly))
        return fail(built.errorString());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.errorString());
    QByteArray chunk;
    while (!(chunk = built.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return fail(out.errorString());
        }
    }
    if (!out.commit())
        return fail(out.errorString());
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

QString freexlErrorText(int code)
{
    // Maps FreeXL error codes to messages; any code not listed is shown with its number.
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("文件不存在或无法读取");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("内存不足");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("不是Excel 97-2003工作簿(.xls)文件");
    case FREEXL_BIFF_ILLEGAL_SHEET_INDEX:
        return QStringLiteral("工作表不存在");
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER:
        return QStringLiteral("文件的字符编码无法识别");
    default:
        return QStringLiteral("文件已损坏或格式无法识别(错误代码 %1)").arg(code);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Reading .xlsx

namespace {

const QString notAWorkbook = QStringLiteral("不是Excel工作簿(.xlsx或.xls)文件");
const QString damaged = QStringLiteral("文件已损坏或不完整");

// A member of the archive as a sequential device, so the XML is parsed as it is inflated.
class GsfDevice final : public QIODevice
{
public:
    // Opened read-only at once so QXmlStreamReader can read from it; the device owns the reference
    // to input and drops it when destroyed.
    explicit GsfDevice(GsfInput* input) : m_input(input) { open(QIODevice::ReadOnly); }
    ~GsfDevice() override
    {
        if (m_input)
            g_object_unref(m_input);
    }
    bool isSequential() const override { return true; }
    bool atEnd() const override
    {
        // The device ends only when libgsf has nothing left and QIODevice's own buffer is drained
        // as well.
        return gsf_input_remaining(m_input) <= 0 && QIODevice::bytesAvailable() == 0;
    }
    bool failed() const { return m_failed; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Reads at most what remains. A failed read marks the device failed, which parse and
        // readXlsxSheet report as damage even when the XML read so far looked whole.
        const gsf_off_t n = std::min<gsf_off_t>(gsf_input_remaining(m_input), maxSize);
        if (n <= 0)
            return 0;
        if (!gsf_input_read(m_input, size_t(n), reinterpret_cast<guint8*>(data))) {
            m_failed = true;
            return -1;
        }
        return qint64(n);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    GsfInput* m_input;
    bool m_failed = false;
};

GsfInput* member(GsfInfile* zip, const QString& path)
{
    // Splits a path such as "xl/worksheets/sheet1.xml" into the names gsf_infile_child_by_aname
    // wants. parts keeps the UTF-8 bytes alive while names points into them, and the list ends
    // with nullptr as that call needs. An empty path gives nullptr.
    QList<QByteArray> parts;
    for (const QString& p : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts.append(p.toUtf8());
    if (parts.isEmpty())
        return nullptr;
    std::vector<const char*> names;
    for (const QByteArray& p : parts)
        names.push_back(p.constData());
    names.push_back(nullptr);
    return gsf_infile_child_by_aname(zip, names.data());
}

// The attribute of a relationship id (r:id), whatever prefix the document gives it.
QString relationshipId(const QXmlStreamAttributes& attributes)
{
    for (const QXmlStreamAttribute& a : attributes) {
        // Only an id attribute that has a namespace is taken, so an unprefixed Id attribute does
        // not match.
        if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
            return a.value().toString();
    }
    return {};
}

// Where a relationship's target lies in the archive, seen from xl/.
QString resolveTarget(const QString& target)
{
    // Absolute targets lose their leading slash, and relative ones are taken from xl/ and cleaned:
    // "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml" both give
    // "xl/worksheets/sheet1.xml".
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(QStringLiteral("xl/") + target);
}

// Column and row, from 0, of a reference such as "B3"; false for anything else.
bool parseReference(QStringView ref, int& row, int& column)
{
    // Letters are read as a base-26 number with A = 1: "B3" gives column 1 and row 2, and "AA10"
    // gives column 26 and row 9. The check inside the loop stops a long run of letters before the
    // value can overflow.
    int col = 0;
    qsizetype i = 0;
    while (i < ref.size() && ref.at(i).isLetter()) {
        col = col * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
        if (col > XlsWorkbookWriter::maxXlsxColumns)
            return false;
        ++i;
    }
    // No letters, or letters with no digits after them, do not make a reference.
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || r < 1 || r > XlsWorkbookWriter::maxXlsxRows)
        return false;
    row = r - 1;
    column = col - 1;
    return true;
}

// Built-in number formats that show dates or times, and whether they show a date and a time.
bool isDateFormatCode(const QString& code)
{
    // Only the first section is scanned. Quoted text and bracketed parts are passed over, and a
    // backslash, underscore or star also skips the character after it. The first y, m, d, h or s
    // outside these marks a date format. Example: "yyyy-mm-dd" is a date format, "0.00;[Red]-0.00"
    // is not.
    bool inQuote = false;
    bool inBracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"'))
            inQuote = !inQuote;
        else if (inQuote)
            continue;
        else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*'))
            ++i;
        else if (c == QLatin1Char('['))
            inBracket = true;
        else if (c == QLatin1Char(']'))
            inBracket = false;
        else if (!inBracket && QStringLiteral("yYmMdDhHsS").contains(c))
            return true;
        else if (c == QLatin1Char(';'))
            return false; // the first section decides
    }
    return false;
}

// The ISO text of a date serial, as the .xls reader gives it: date, date and time, or time.
QString dateText(double serial, bool date1904, bool showsDate, bool showsTime)
{
    const double days = std::floor(serial);
    // The fraction of the day is rounded to whole seconds, and a fraction that rounds to 86400
    // moves to the next day at 00:00:00. Example: 0.75 gives 64800 seconds, shown as 18:00:00.
    qint64 seconds = std::llround((serial - days) * 86400.0);
    qint64 whole = qint64(days);
    if (seconds >= 86400) {
        seconds -= 86400;
        ++whole;
    }
    const QDate epoch = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // The 1900 system counts a 29 February 1900 that never was.
    const QDate date = epoch.addDays(!date1904 && whole < 61 ? whole + 1 : whole);
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    const QString d = date.toString(QStringLiteral("yyyy-MM-dd"));
    const QString t = time.toString(QStringLiteral("HH:mm:ss"));
    if (showsDate && showsTime)
        return d + QLatin1Char(' ') + t;
    return showsDate ? d : t;
}

} // namespace

struct XlsWorkbookReader::Xlsx
{
    // State of an opened .xlsx: the archive, each sheet's member path in workbook order, the
    // shared strings, and the date kind of each cellXfs entry, indexed by a cell's s attribute.
    GsfInfile* zip = nullptr;
    QStringList sheetPaths;
    QStringList sharedStrings;
    QList<int> dateStyles; // per cell style: 0 no date, 1 date, 2 time, 3 date and time
    bool date1904 = false;

    ~Xlsx()
    {
        if (zip)
            g_object_unref(zip);
    }
};

bool XlsWorkbookReader::openXlsx(const QString& path)
{
    // Metadata is read in a fixed order. workbook.xml gives the sheet names, relationship ids and
    // the 1904 flag; the relationships give each sheet's member and the shared-string and style
    // parts; then the shared strings and the styles are read. Missing shared strings or styles are
    // accepted. Every other failure goes through fail, which also closes the reader and so clears
    // the sheet names gathered so far.
    auto fail = [&](const QString& why) {
        m_error = QStringLiteral("无法读取文件“%1”:%2").arg(QDir::toNativeSeparators(path), why);
        close();
        return false;
    };
    initGsf();
    m_xlsx = std::make_unique<Xlsx>();
    GError* err = nullptr;
    GsfInput* input = gsf_input_stdio_new(QFile::encodeName(path).constData(), &err);
    if (!input) {
        // The GError detail is dropped; only the general reason is shown.
        g_clear_error(&err);
        return fail(QStringLiteral("文件无法打开"));
    }
    m_xlsx->zip = gsf_infile_zip_new(input, &err);
    g_object_unref(input);
    if (!m_xlsx->zip) {
        g_clear_error(&err);
        return fail(damaged + QStringLiteral("(压缩包无法打开)"));
    }

    // Parses one member; a missing member is an empty optional error text "missing".
    enum class Parsed
    {
        Ok,
        Missing,
        Damaged
    };
    // Each part is parsed while it is being inflated; Damaged covers both XML errors and failed
    // reads from the archive.
    auto parse = [&](const QString& name, const std::function<void(QXmlStreamReader&)>& body) {
        GsfInput* in = member(m_xlsx->zip, name);
        if (!in)
            return Parsed::Missing;
        GsfDevice device(in);
        QXmlStreamReader xml(&device);
        body(xml);
        return xml.hasError() || device.failed() ? Parsed::Damaged : Parsed::Ok;
    };

    // The sheets in order and their relationship ids.
    QStringList ids;
    Parsed p = parse(QStringLiteral("xl/workbook.xml"), [&](QXmlStreamReader& xml) {
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("sheet")) {
                m_sheetNames.append(xml.attributes().value(QLatin1String("name")).toString());
                ids.append(relationshipId(xml.attributes()));
            } else if (xml.name() == QLatin1String("workbookPr")) {
                const auto v = xml.attributes().value(QLatin1String("date1904"));
                m_xlsx->date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            }
        }
    });
    if (p == Parsed::Missing)
        return fail(notAWorkbook);
    if (p == Parsed::Damaged)
        return fail(damaged + QStringLiteral("(工作簿目录无法读出)"));
    if (m_sheetNames.isEmpty())
        return fail(QStringLiteral("工作簿中没有工作表"));

    QHash<QString, QString> targets;
    QString sharedStringsPath = QStringLiteral("xl/sharedStrings.xml");
    QString stylesPath = QStringLiteral("xl/styles.xml");
    // The default paths hold unless a relationship of the sharedStrings or styles type names
    // another target.
    p = parse(QStringLiteral("xl/_rels/workbook.xml.rels"), [&](QXmlStreamReader& xml) {
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement ||
                xml.name() != QLatin1String("Relationship"))
                continue;
            const auto a = xml.attributes();
            const QString target = resolveTarget(a.value(QLatin1String("Target")).toString());
            const auto type = a.value(QLatin1String("Type"));
            targets.insert(a.value(QLatin1String("Id")).toString(), target);
            if (type.endsWith(QLatin1String("/sharedStrings")))
                sharedStringsPath = target;
            else if (type.endsWith(QLatin1String("/styles")))
                stylesPath = target;
        }
    });
    if (p != Parsed::Ok)
        return fail(damaged + QStringLiteral("(工作簿关系表无法读出)"));
    // A sheet whose relationship id has no target counts as damage; the paths keep the order of
    // the sheet names.
    for (int i = 0; i < ids.size(); ++i) {
        const QString target = targets.value(ids.at(i));
        if (target.isEmpty())
            return fail(damaged + QStringLiteral("(找不到工作表“%1”)").arg(m_sheetNames.at(i)));
        m_xlsx->sheetPaths.append(target);
    }

    // Shared strings: the text of each <si>, its rich-text runs joined, phonetic runs left out.
    p = parse(sharedStringsPath, [&](QXmlStreamReader& xml) {
        QString current;
        // phonetic counts open rPh elements, so a <t> inside a phonetic run adds nothing;
        // readElementText consumes each <t> whole.
        int phonetic = 0;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (xml.name() == QLatin1String("si"))
                    current.clear();
                else if (xml.name() == QLatin1String("rPh"))
                    ++phonetic;
                else if (xml.name() == QLatin1String("t") && phonetic == 0)
                    current += xml.readElementText();
            } else if (token == QXmlStreamReader::EndElement) {
                if (xml.name() == QLatin1String("si"))
                    m_xlsx->sharedStrings.append(current);
                else if (xml.name() == QLatin1String("rPh"))
                    --phonetic;
            }
        }
    });
    // Missing shared strings are acceptable for a workbook without string cells; a cell that
    // refers to one later fails with an invalid index.
    if (p == Parsed::Damaged)
        return fail(damaged + QStringLiteral("(共享字符串表无法读出)"));

    // Which cell styles show dates or times.
    p = parse(stylesPath, [&](QXmlStreamReader& xml) {
        QHash<int, int> custom;
        // Only xf elements inside cellXfs count, because a cell's s attribute indexes that list
        // and not cellStyleXfs.
        bool inCellXfs = false;
        // Once quoted and bracketed text is removed, y or d, or m without h or s, means a date,
        // and h or s means a time: "yyyy-mm-dd" gives 1, "mm:ss" gives 2 and "yyyy-mm-dd hh:mm"
        // gives 3.
        auto kindOf = [](const QString& code) {
            if (!isDateFormatCode(code))
                return 0;
            QString bare = code;
            bare.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]")));
            const bool date = bare.contains(QRegularExpression(QStringLiteral("[yYdD]"))) ||
                              (bare.contains(QRegularExpression(QStringLiteral("[mM]"))) &&
                               !bare.contains(QRegularExpression(QStringLiteral("[hHsS]"))));
            const bool time = bare.contains(QRegularExpression(QStringLiteral("[hHsS]")));
            return (date ? 1 : 0) | (time ? 2 : 0);
        };
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                // Custom kinds are looked up as each xf is reached, so only numFmt elements read
                // before it count.
                if (xml.name() == QLatin1String("numFmt")) {
                    custom.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                                  kindOf(xml.attributes().value(QLatin1String("formatCode")).toString()));
                } else if (xml.name() == QLatin1String("cellXfs")) {
                    inCellXfs = true;
                } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                    const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                    int kind = 0;
                    // Built-in ids are classified by these ranges without looking at their codes;
                    // any other id takes its custom kind, or 0 when unknown.
                    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
                        (id >= 50 && id <= 58))
                        kind = 1;
                    else if ((id >= 18 && id <= 21) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47))
                        kind = 2;
                    else if (id == 22)
                        kind = 3;
                    else
                        kind = custom.value(id, 0);
                    m_xlsx->dateStyles.append(kind);
                }
            } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
    });
    if (p == Parsed::Damaged)
        return fail(damaged + QStringLiteral("(样式表无法读出)"));
    return true;
}

std::optional<XlsWorkbookReader::Sheet> XlsWorkbookReader::readXlsxSheet(int index)
{
    // Streams one sheet's XML up to the end of sheetData into rows of QVariant. Shared, inline and
    // formula strings become text, booleans 1.0 or 0.0, errors null, and numbers doubles, or ISO
    // text under a date style. Rows and cells without references follow the previous ones, gaps
    // stay null, and every row is padded to the widest, so the result is rectangular.
    const QString sheetName = m_sheetNames.at(index);
    auto fail = [&](const QString& why) {
        m_error = QStringLiteral("无法读取工作表“%1”:%2").arg(sheetName, why);
        return std::nullopt;
    };
    GsfInput* in = member(m_xlsx->zip, m_xlsx->sheetPaths.at(index));
    if (!in)
        return fail(damaged + QStringLiteral("(缺少%1)").arg(m_xlsx->sheetPaths.at(index)));
    GsfDevice device(in);
    QXmlStreamReader xml(&device);

    Sheet sheet;
    int width = 0;
    int row = -1;
    int column = -1;
    // put grows the grid on demand, so a cell far to the right or below creates the null cells and
    // empty rows before it.
    auto put = [&](int r, int c, QVariant value) {
        while (sheet.size() <= r)
            sheet.append(QList<QVariant>());
        QList<QVariant>& cells = sheet[r];
        while (cells.size() <= c)
            cells.append(QVariant());
        cells[c] = std::move(value);
        width = std::max(width, c + 1);
    };
    bool inSheetData = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("sheetData"))
            break;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("sheetData")) {
            inSheetData = true;
            continue;
        }
        if (!inSheetData)
            continue;
        if (xml.name() == QLatin1String("row")) {
            bool ok = false;
            const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
            // A row without a valid r follows the previous row, and each row restarts the column
            // count.
            row = ok && r >= 1 ? r - 1 : row + 1;
            column = -1;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const auto ref = a.value(QLatin1String("r"));
        int r = row;
        int c = column + 1;
        // A cell without r takes the next column of the current row; a malformed r fails the whole
        // sheet.
        if (!ref.isEmpty() && !parseReference(ref, r, c))
            return fail(damaged + QStringLiteral("(单元格引用“%1”无效)").arg(ref.toString()));
        // max puts a cell met before any row element into row 0.
        row = std::max(r, 0);
        column = c;
        const QString type = a.value(QLatin1String("t")).toString();
        const int style = a.value(QLatin1String("s")).toInt();
        QString value;
        QString inlineText;
        bool hasValue = false;
        // The cell's children: <v>, <f>, <is> with <t> or rich runs.
        while (!xml.atEnd()) {
            const auto t = xml.readNext();
            if (t == QXmlStreamReader::EndElement && xml.name() == QLatin1String("c"))
                break;
            if (t != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("v")) {
                value = xml.readElementText();
                hasValue = true;
            } else if (xml.name() == QLatin1String("t")) {
                inlineText += xml.readElementText();
                hasValue = true;
            } else if (xml.name() == QLatin1String("rPh") || xml.name() == QLatin1String("f")) {
                // Phonetic runs and formulas are skipped whole, so their text is not taken as the
                // cell's value.
                xml.skipCurrentElement();
            }
        }
        // A cell with no value, such as a styled blank, stays null but still moves the column on.
        if (!hasValue)
            continue;
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int i = value.toInt(&ok);
            if (!ok || i < 0 || i >= m_xlsx->sharedStrings.size())
                return fail(damaged + QStringLiteral("(共享字符串序号%1无效)").arg(value));
            put(row, column, m_xlsx->sharedStrings.at(i));
        } else if (type == QLatin1String("inlineStr")) {
            put(row, column, inlineText);
        } else if (type == QLatin1String("str") || type == QLatin1String("d")) {
            put(row, column, value);
        } else if (type == QLatin1String("b")) {
            put(row, column,
                value.trimmed() == QLatin1String("1") || value.trimmed() == QLatin1String("true") ? 1.0
                                                                                                  : 0.0);
        } else if (type == QLatin1String("e")) {
            put(row, column, QVariant());
        } else {
            bool ok = false;
            const double d = value.trimmed().toDouble(&ok);
            if (!ok)
                return fail(damaged + QStringLiteral("(单元格%1的数值“%2”无效)").arg(ref.toString(), value));
            const int kind =
                style >= 0 && style < m_xlsx->dateStyles.size() ? m_xlsx->dateStyles.at(style) : 0;
            // Negative serials stay plain numbers even under a date style.
            if (kind != 0 && d >= 0)
                put(row, column, dateText(d, m_xlsx->date1904, kind & 1, kind & 2));
            else
                put(row, column, d);
        }
    }
    // An XML error adds its message; a failed read from the archive reports damage alone.
    if (xml.hasError() || device.failed())
        return fail(damaged + (device.failed() ? QString() : QStringLiteral("(%1)").arg(xml.errorString())));
    if (sheet.isEmpty() || width == 0)
        return fail(QStringLiteral("工作表中没有数据"));
    // Every row, empty ones included, is padded to the widest row.
    for (QList<QVariant>& cells : sheet) {
        while (cells.size() < width)
            cells.append(QVariant());
    }
    return sheet;
}

XlsWorkbookReader::XlsWorkbookReader() = default;

XlsWorkbookReader::~XlsWorkbookReader()
{
    close();
}

void XlsWorkbookReader::close()
{
    // Frees whichever reader side is open and forgets the sheet names. m_error and m_path are
    // kept, so fail can set the message before closing.
    if (m_handle)
        freexl_close(m_handle);
    m_handle = nullptr;
    m_xlsx.reset();
    m_sheetNames.clear();
}

bool XlsWorkbookReader::open(const QString& path)
{
    // Any workbook already open is closed first. The first eight bytes choose the reader: a ZIP
    // signature goes to openXlsx, the compound-file signature goes on to FreeXL after a check for
    // an encrypted package, and anything else is refused.
    close();
    m_error.clear();
    m_path = path;
    auto fail = [&](const QString& why) {
        m_error = QStringLiteral("无法读取文件“%1”:%2").arg(QDir::toNativeSeparators(path), why);
        close();
        return false;
    };
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("文件不存在"));

    const QByteArray fileName = QFile::encodeName(path);
    const void* handle = nullptr;
    {
        // A ZIP archive is an .xlsx; anything else without the compound-file signature is no
        // workbook at all.
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("文件无法打开:%1").arg(f.errorString()));
        const QByteArray magic = f.read(8);
        if (magic.startsWith("PK\x03\x04") || magic.startsWith("PK\x05\x06"))
            return openXlsx(path);
        if (magic != QByteArray::fromHex("d0cf11e0a1b11ae1"))
            return fail(notAWorkbook);
    }
    // A password-protected .xlsx is a compound file holding the encrypted package.
    initGsf();
    // A failure of this check is not reported here; FreeXL's own open below reports a file it
    // cannot read.
    if (GsfInput* input = gsf_input_stdio_new(fileName.constData(), nullptr)) {
        GsfInfile* ole = gsf_infile_msole_new(input, nullptr);
        g_object_unref(input);
        if (ole) {
            // The child reference is dropped before the result is acted on, so the early return
            // leaks nothing.
            GsfInput* encrypted = gsf_infile_child_by_name(ole, "EncryptedPackage");
            if (encrypted)
                g_object_unref(encrypted);
            g_object_unref(ole);
            if (encrypted)
                return fail(QStringLiteral("工作簿设有密码保护(已加密),请先在Excel中取消密码"));
        }
    }
    const int rc = freexl_open(fileName.constData(), &handle);
    // Stored before rc is checked, so fail's close also releases a handle FreeXL made despite an
    // error.
    m_handle = handle;
    if (rc != FREEXL_OK)
        return fail(freexlErrorText(rc));
    // FreeXL reports success without a handle for records it cannot follow.
    if (!m_handle)
        return fail(QStringLiteral("文件内容无法识别(已损坏,或单元格文字过长)"));

    unsigned int info = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return fail(QStringLiteral("工作簿设有密码保护"));
    if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK)
        return fail(QStringLiteral("无法读出工作表"));
    // Sheet names follow FreeXL's order, and a missing name becomes empty text.
    for (unsigned int i = 0; i < info; ++i) {
        const char* name = nullptr;
        const int r = freexl_get_worksheet_name(m_handle, quint16(i), &name);
        if (r != FREEXL_OK)
            return fail(freexlErrorText(r));
        m_sheetNames.append(QString::fromUtf8(name ? name : ""));
    }
    return true;
}

std::optional<XlsWorkbookReader::Sheet> XlsWorkbookReader::readSheet(const QString& name)
{
    // The first sheet with exactly that name is read; when names repeat, the later sheets can be
    // reached only by index.
    const int index = int(m_sheetNames.indexOf(name));
    if (index < 0) {
        m_error = QStringLiteral("工作簿中没有工作表“%1”").arg(name);
        return std::nullopt;
    }
    return readSheet(index);
}

std::optional<XlsWorkbookReader::Sheet> XlsWorkbookReader::readSheet(int index)
{
    if (!isOpen()) {
        m_error = QStringLiteral("没有打开的工作簿");
        return std::nullopt;
    }
    if (index < 0 || index >= m_sheetNames.size()) {
        m_error = QStringLiteral("工作表不存在");
        return std::nullopt;
    }
    if (m_xlsx)
        return readXlsxSheet(index);
    auto fail = [&](int code) {
        m_error = QStringLiteral("无法读取工作表“%1”:%2").arg(m_sheetNames.at(index), freexlErrorText(code));
        return std::nullopt;
    };
    // FreeXL reads cells only from the selected sheet, so the selection comes first.
    int rc = freexl_select_active_worksheet(m_handle, quint16(index));
    if (rc != FREEXL_OK)
        return fail(rc);
    unsigned int rows = 0;
    unsigned short columns = 0;
    rc = freexl_worksheet_dimensions(m_handle, &rows, &columns);
    if (rc != FREEXL_OK)
        return fail(rc);

    Sheet sheet;
    sheet.reserve(rows);
    // Every cell of the rectangle is read, so the result is rectangular like the .xlsx reader's.
    for (unsigned int r = 0; r < rows; ++r) {
        QList<QVariant> row;
        row.reserve(columns);
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            rc = freexl_get_cell_value(m_handle, r, c, &v);
            if (rc != FREEXL_OK)
                return fail(rc);
            switch (v.type) {
            case FREEXL_CELL_INT:
                // Integers become doubles, so both readers give numbers of one type.
                row.append(double(v.value.int_value));
                break;
            case FREEXL_CELL_DOUBLE:
                row.append(v.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            // Dates and times are taken as the text FreeXL gives for them.
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                row.append(QString::fromUtf8(v.value.text_value ? v.value.text_value : ""));
                break;
            default:
                row.append(QVariant());
                break;
            }
        }
        sheet.append(row);
    }
    // Checked after the loop, which reads nothing when the sheet is empty.
    if (rows == 0 || columns == 0) {
        m_error = QStringLiteral("无法读取工作表“%1”:工作表中没有数据").arg(m_sheetNames.at(index));
        return std::nullopt;
    }
    return sheet;
}

} // namespace mzt
