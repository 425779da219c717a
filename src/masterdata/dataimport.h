#pragma once

// Master data from a worksheet: customers, suppliers, salespeople and goods read from an
// .xls or .xlsx workbook. The worksheet's i-th column fills the i-th chosen entry; an import
// runs in one transaction, every row checked before it is written (a row whose code and name
// exist, a row repeated in the worksheet, a row with a missing required value or text in a
// number column is skipped with its reason), and returns what it did. No window is asked
// anything: the wizard windows and tests call the same functions.

#include "database.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace mzt {

struct Session;

enum class ImportTarget
{
    Customers,    // 客户
    Suppliers,    // 供应商
    Salespersons, // 业务员
    Goods,        // 商品
};

// What differs between the four imports.
struct ImportSpec
{
    ImportTarget target;
    QString table;         // "客户"
    QString windowClass;   // "Tfrm_khpump"
    QString caption;       // "客户数据导入"
    QString tableTitle;    // "客户资料": "<客户资料>表的全部列"
    QString codeColumn;    // "编码" ("客服代号" for salespeople)
    QString nameColumn;    // "公司名", "业务员姓名", "品名"
    QStringList required;  // entries that cannot be removed, in their first order
    QString requiredText;  // "对不起，公司名是必须的!"
    QStringList excluded;  // columns never offered
    // screen name ← column name, for the columns offered under another name.
    QList<QPair<QString, QString>> screenNames;

    QString screenName(const QString& column) const;
    QString columnName(const QString& screen) const;
};

const ImportSpec& importSpec(ImportTarget target);

// The entries step one offers (screen names), in the table's column order; the goods' extra
// entry 规格 is among them.
QStringList ImportableEntries(Database& db, const ImportSpec& spec);

// A worksheet read for importing: its rows, each cell as the text to store (numbers in their
// shortest decimal form, dates as ISO text, empty cells empty). Rows with no cell at all are
// left out.
struct ImportSheet
{
    QString name;
    QList<QStringList> rows;
    QList<int> rowNumbers; // each row's number in the worksheet, counted from 1
    int columnCount = 0;

    // The sheet without its first row (a title row).
    ImportSheet withoutFirstRow() const;
};

// The worksheets of a workbook (.xls or .xlsx) by name, sorted; empty with a message when
// the file cannot be read ("打开excel 表出错" followed by the reason).
struct ImportWorkbook
{
    QStringList sheetNames;
    QString error;
    QString path;
};
ImportWorkbook OpenImportWorkbook(const QString& path);
// One worksheet; nullopt with the reason in error.
std::optional<ImportSheet> ReadImportSheet(const QString& path, const QString& sheet, QString* error = nullptr);

// Why the chosen entries cannot take the worksheet: no row ("当前无数据可导入!"), fewer
// columns than entries ("你选择要导入的列数量和现在选择的excel表格文件列数不对称!"). Empty when
// they can.
QString ImportSheetProblem(const ImportSheet& sheet, const QStringList& entries);

// The preview: the first entries.size() cells of each row, under the entries' names.
QList<QStringList> ImportPreview(const ImportSheet& sheet, const QStringList& entries);

// The goods code's category part from a category code: a two-character code gets "00".
QString ImportCategoryPart(const QString& categoryCode);

// One skipped worksheet row.
struct ImportSkip
{
    int row = 0; // 1-based row of the worksheet as read (the first row is 1)
    QString reason;
    bool existed = false; // already in the database or earlier in the worksheet
};

struct ImportReport
{
    int imported = 0;
    int existed = 0; // K: the code and name are stored already, or came earlier in the worksheet
    int invalid = 0; // J: the row's data cannot be stored
    bool cancelled = false; // nothing was written
    QString failure;        // a database failure: nothing was written
    QList<ImportSkip> skipped;

    int skippedCount() const { return existed + invalid; }
    // "导入 N 条, 跳过 M 条 (已存在 K, 数据有误 J)"
    QString text() const;
    bool done() const { return !cancelled && failure.isEmpty(); }
};

struct ImportRequest
{
    const ImportSpec& spec;
    QStringList entries;      // the chosen entries, in worksheet column order
    QList<QStringList> rows;  // the preview rows (entries.size() cells each)
    int firstRowNumber = 1;   // the worksheet row number of rows[0], for the report
    QList<int> rowNumbers;    // or each row's own number (ImportSheet::rowNumbers)
    QString categoryCode;     // goods: the chosen category's 编码
    // Called every few rows with (rows done, rows in all); false cancels the import.
    std::function<bool(int, int)> progress;
};

// Runs the import in one transaction with its log row; on cancel or failure nothing is
// written.
ImportReport RunImport(Session& session, const ImportRequest& request);

} // namespace mzt
