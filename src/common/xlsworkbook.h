#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace mzt {

class Decimal;

// One cell of a worksheet being written: empty, a text or a number.
class XlsCell final
{
public:
    enum class Kind
    {
        Empty,
        Text,
        Number
    };

    XlsCell() = default;
    XlsCell(const QString& text) : m_kind(Kind::Text), m_text(text) {}
    XlsCell(const char* text) : XlsCell(QString::fromUtf8(text)) {}
    XlsCell(double number) : m_kind(Kind::Number), m_number(number) {}
    XlsCell(int number) : XlsCell(double(number)) {}
    XlsCell(qint64 number) : XlsCell(double(number)) {}
    XlsCell(const Decimal& number);

    // null → empty, numbers → number, anything else → its text.
    static XlsCell fromVariant(const QVariant& value);

    Kind kind() const { return m_kind; }
    bool isEmpty() const { return m_kind == Kind::Empty; }
    const QString& text() const { return m_text; }
    double number() const { return m_number; }

private:
    Kind m_kind = Kind::Empty;
    QString m_text;
    double m_number = 0;
};

// Writes one worksheet into an Excel workbook, in either of two formats:
// - .xls (Excel 97-2003): BIFF8 records in the "Workbook" stream of an OLE2 compound file.
//   Rows are encoded as they are appended, so only the encoded records and the shared string
//   table stay in memory.
// - .xlsx: through libxlsxwriter in its constant-memory mode: each row goes to a temporary
//   file as it is appended, texts inline, so memory stays flat however many rows are written.
//   Column widths follow the contents (CJK characters count double); widths set through
//   setColumnWidth() are used only for columns holding nothing.
// The file name's extension gives the format (formatOf()); the writer is made for one format.
class XlsWorkbookWriter final
{
public:
    enum class Format
    {
        Xls,
        Xlsx
    };

    // Limits of the .xls format (the default one).
    static constexpr int maxRows = 65536;
    static constexpr int maxColumns = 256;
    static constexpr int maxTextLength = 32767;
    // Limits of the .xlsx format.
    static constexpr int maxXlsxRows = 1048576;
    static constexpr int maxXlsxColumns = 16384;

    static int maxRowsOf(Format format) { return format == Format::Xlsx ? maxXlsxRows : maxRows; }
    static int maxColumnsOf(Format format) { return format == Format::Xlsx ? maxXlsxColumns : maxColumns; }
    // .xlsx for a name ending in ".xlsx" in any letter case, .xls for any other.
    static Format formatOf(const QString& path);

    explicit XlsWorkbookWriter(const QString& sheetName = QStringLiteral("Sheet1"),
                               Format format = Format::Xls);
    ~XlsWorkbookWriter();
    XlsWorkbookWriter(const XlsWorkbookWriter&) = delete;
    XlsWorkbookWriter& operator=(const XlsWorkbookWriter&) = delete;

    Format format() const { return m_format; }

    // Number picture ("0.00", "#,##0.00", "0" …) for the numbers of a column; General otherwise.
    void setColumnFormat(int column, const QString& picture);
    // Column width in characters of the default font.
    void setColumnWidth(int column, double characters);

    // Appends the next row; false (and errorString()) once a limit of the format is passed,
    // after which the workbook can no longer be saved.
    bool appendRow(const QList<XlsCell>& cells, bool bold = false);
    int rowCount() const { return m_rowCount; }

    // Writes the workbook; false with errorString() when the file cannot be written, a row
    // was refused or the name's extension is not the writer's format. An existing file is
    // replaced only once the new one is complete.
    bool save(const QString& path);
    // The complete "Workbook" stream of an .xls writer, for inspection.
    QByteArray workbookStream() const;

    QString errorString() const { return m_error; }

private:
    struct Sst;
    struct Xlsx;
    quint16 formatXf(int column, bool bold);
    QByteArray sheet() const;
    bool appendXlsxRow(const QList<XlsCell>& cells, bool bold);
    bool saveXlsx(const QString& path);

    Format m_format = Format::Xls;
    QString m_sheetName;
    QString m_error;
    QHash<int, QString> m_columnFormats;
    QHash<int, double> m_columnWidths;
    QStringList m_customFormats;       // index 0 ↔ format id 164
    QList<QPair<quint16, bool>> m_xfs; // number format id and bold, for cell XFs after the 16 fixed ones
    QHash<quint32, quint16> m_xfIndex;
    QByteArray m_cells;
    std::unique_ptr<Sst> m_sst;
    std::unique_ptr<Xlsx> m_xlsx;
    int m_rowCount = 0;
    int m_columnCount = 0;
};

// Reads the worksheets of an Excel workbook: .xlsx (Office Open XML, read from its ZIP
// archive) or .xls (Excel 97-2003 and older BIFF files, through FreeXL). The format is told
// from the file's first bytes, not from its name.
class XlsWorkbookReader final
{
public:
    using Sheet = QList<QList<QVariant>>;

    XlsWorkbookReader();
    ~XlsWorkbookReader();
    XlsWorkbookReader(const XlsWorkbookReader&) = delete;
    XlsWorkbookReader& operator=(const XlsWorkbookReader&) = delete;

    // false with errorString() when the file is missing, not a workbook, protected or damaged.
    bool open(const QString& path);
    void close();
    bool isOpen() const { return m_handle != nullptr || m_xlsx != nullptr; }

    QStringList sheetNames() const { return m_sheetNames; }
    // Every row of the sheet from the first (A1), each as wide as the sheet: texts as QString,
    // numbers and booleans (1 or 0) as double, dates and times as their ISO text
    // ("2024-03-05", "2024-03-05 08:30:00", "08:30:00"), empty and error cells as a null
    // QVariant. A sheet holding no cell at all is refused with errorString().
    std::optional<Sheet> readSheet(int index);
    std::optional<Sheet> readSheet(const QString& name);

    QString errorString() const { return m_error; }

private:
    struct Xlsx;
    bool openXlsx(const QString& path);
    std::optional<Sheet> readXlsxSheet(int index);

    const void* m_handle = nullptr;
    std::unique_ptr<Xlsx> m_xlsx;
    QString m_path;
    QStringList m_sheetNames;
    QString m_error;
};

// The file name an export writes to: the chosen name when it ends in "xls" or ".xlsx" in any
// letter case, else the name with the extension of the given format appended.
QString xlsFileName(const QString& chosen,
                    XlsWorkbookWriter::Format otherwise = XlsWorkbookWriter::Format::Xls);

} // namespace mzt
