/*
 * Exports the rows of a DataGrid to an Excel workbook. ExportGridToExcel checks the user's right
 * and reads every row still to come. It refuses a list too large for any worksheet before asking
 * for a path, then checks again against the format the chosen path names. It writes a title row
 * and then the rows, column by column in the order the user sees them, and reports either the
 * writer's error or success. chooseXlsExportPath is the default path chooser, numberCell writes
 * numeric cells as numbers where it can, and WaitCursor keeps the busy cursor while the file is
 * written.
 */
#include "gridexport.h"

#include "database.h"
#include "datagrid.h"
#include "decimal.h"
#include "prompter.h"
#include "rights.h"
#include "session.h"
#include "xlsworkbook.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QTableView>

#include <optional>

namespace mzt {

namespace {

// A cell of a numeric column as a number; text that is no number stays as shown.
XlsCell numberCell(const DataGridModel& model, int row, int column)
{
    // The stored, unformatted value; an unknown row or field gives an invalid value and so an
    // empty cell.
    const QVariant v = model.value(row, column);
    if (v.isNull() || !v.isValid())
        return {};
    // A Decimal is written as it is, keeping its exact digits instead of going through double.
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return XlsCell(v.value<Decimal>());
    // Stored text such as "12.50" is parsed into a number; text that is no number keeps the
    // column's shown text, e.g. its listed words.
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        if (const std::optional<Decimal> d = Decimal::parse(v.toString()))
            return XlsCell(*d);
        return XlsCell(model.text(row, column));
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? XlsCell(d) : XlsCell(model.text(row, column));
}

// Restores the cursor however the export ends.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

QString chooseXlsExportPath(QWidget* parent, const QString& suggestedName)
{
    static const QString xlsxFilter = QStringLiteral("Excel 工作簿 (*.xlsx)");
    static const QString xlsFilter = QStringLiteral("Excel 97-2003 工作簿 (*.xls)");
    QFileDialog dialog(parent, QStringLiteral("导出数据到excel"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({xlsxFilter, xlsFilter});
    dialog.selectNameFilter(xlsxFilter);
    // The suffix is added before the overwrite question, so that question names the real file;
    // it follows the chosen filter.
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    // Keeps the default suffix in step with the filter, so a name typed without a suffix gets the
    // extension of the format chosen.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(filter == xlsFilter ? QStringLiteral("xls") : QStringLiteral("xlsx"));
    });
    dialog.selectFile(suggestedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return xlsFileName(dialog.selectedFiles().first(), dialog.selectedNameFilter() == xlsFilter
                                                           ? XlsWorkbookWriter::Format::Xls
                                                           : XlsWorkbookWriter::Format::Xlsx);
}

bool ExportGridToExcel(QWidget* parent, Session& session, const QString& defaultName, const DataGrid& grid,
                       const ExportPathChooser& choosePath)
{
    if (!CheckRight(session, QStringLiteral("导出数据到excel")))
        return false;

    // Every row of the list, also those a long list has not read yet.
    grid.fetchAll();
    // Sheet column i holds grid column columns[i], so hidden columns are left out and the user's
    // column order is kept.
    const QList<int> columns = grid.visibleColumns();
    // Refused before the dialog: no worksheet could take it whatever the file.
    using Format = XlsWorkbookWriter::Format;
    const auto tooLarge = [&](Format format) {
        // The +1 counts the title row: a list with exactly as many rows as the format's limit is
        // refused.
        if (grid.rowCount() + 1 > XlsWorkbookWriter::maxRowsOf(format)) {
            session.prompter.error(
                QStringLiteral("共有%1行数据,超过Excel工作表的上限(%2行,含标题行),无法导出%3")
                    .arg(grid.rowCount())
                    .arg(XlsWorkbookWriter::maxRowsOf(format))
                    .arg(format == Format::Xls ? QStringLiteral(";请改存为 .xlsx 格式") : QString()));
            return true;
        }
        if (columns.size() > XlsWorkbookWriter::maxColumnsOf(format)) {
            session.prompter.error(
                QStringLiteral("共有%1列数据,超过Excel工作表的上限(%2列),无法导出%3")
                    .arg(columns.size())
                    .arg(XlsWorkbookWriter::maxColumnsOf(format))
                    .arg(format == Format::Xls ? QStringLiteral(";请改存为 .xlsx 格式") : QString()));
            return true;
        }
        return false;
    };
    // A list past the .xlsx limits fits no format, so it is refused before the dialog opens.
    if (tooLarge(Format::Xlsx))
        return false;

    grid.selectAllRows();
    const QString chosen =
        choosePath ? choosePath(parent, defaultName) : chooseXlsExportPath(parent, defaultName);
    // An empty or blank path means the choice was cancelled.
    if (chosen.trimmed().isEmpty())
        return false;
    const QString path = xlsFileName(chosen);
    // The format follows the path's suffix and not the dialog's filter, so a custom chooser can
    // pick either format.
    const Format format = XlsWorkbookWriter::formatOf(path);
    // An .xls worksheet takes fewer rows and columns.
    if (tooLarge(format))
        return false;

    XlsWorkbookWriter writer(QStringLiteral("Sheet1"), format);
    {
        // Scoped so that the cursor is restored before any error or success message shows.
        WaitCursor wait;
        const QHeaderView* header = grid.view()->horizontalHeader();
        // Widths go from pixels to average characters, e.g. a 120-pixel section with 8-pixel
        // characters gives 15; the max(1, …) keeps the divisor from being zero.
        const int charWidth = std::max(1, grid.view()->fontMetrics().averageCharWidth());
        QList<XlsCell> titles;
        for (int i = 0; i < columns.size(); ++i) {
            const int c = columns.at(i);
            titles.append(grid.model()->headerData(c, Qt::Horizontal).toString());
            if (grid.isNumericColumn(c))
                writer.setColumnFormat(i, grid.columnPicture(c));
            writer.setColumnWidth(i, double(header->sectionSize(c)) / charWidth);
        }
        writer.appendRow(titles, true);

        const DataGridModel* model = grid.model();
        QList<XlsCell> cells;
        for (int r = 0; r < grid.rowCount(); ++r) {
            cells.clear();
            for (int c : columns) {
                if (grid.isNumericColumn(c)) {
                    cells.append(numberCell(*model, r, c));
                } else {
                    // Text columns take the text as shown, and an empty text becomes an empty
                    // cell.
                    const QString shown = model->text(r, c);
                    cells.append(shown.isEmpty() ? XlsCell() : XlsCell(shown));
                }
            }
            // A refused row ends the loop, but the file is still saved; the writer's errorString
            // below decides whether the export counts as failed.
            if (!writer.appendRow(cells))
                break;
        }
        writer.save(path);
    }
    if (!writer.errorString().isEmpty()) {
        session.prompter.error(writer.errorString());
        return false;
    }
    session.prompter.message(QStringLiteral("导出成功"));
    return true;
}

} // namespace mzt
