#pragma once

#include <functional>

#include "database.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <optional>

class QTableView;

namespace mzt {

class Decimal;

enum class FooterKind
{
    None,
    Sum,   // exact sum of the column, in its number picture
    Label, // the column's footerText
    Count, // number of rows
    // A running balance: per value of footerGroup, the value of the row with the greatest
    // footerOrder, summed over the groups (each account's closing balance, not a sum of
    // running balances).
    LastPerGroup,
};

enum class ColumnKind
{
    Auto,   // numeric when it has a picture or every value is a number
    Text,   // shown and sorted as text (codes such as "001" stay text)
    Number, // shown in its picture, sorted and summed by value
};

// One column of a grid, e.g. {.field = "金额", .title = "金额", .picture = "0.00",
// .footer = FooterKind::Sum}.
struct GridColumn
{
    QString field = {};
    QString title = {};           // the field name when empty
    int width = 0;                // pixels; 0 fits the title and the first rows
    Qt::Alignment alignment = {}; // numbers right, texts left when not given
    QString picture = {};         // number picture: "#,##0.00", "0.00", "0"
    bool hidden = false;
    FooterKind footer = FooterKind::None;
    QString footerText = {};
    ColumnKind kind = ColumnKind::Auto;
    QString footerGroup = {}; // LastPerGroup: the field that names a group
    QString footerOrder = {}; // LastPerGroup: the field whose greatest value is a group's last row
    // Words shown (and exported) for stored values, e.g. {{"0", "未审核"}, {"1", "已审核"}};
    // sorting and row values still use the stored value. A value not listed shows as stored.
    QHash<QString, QString> valueTexts = {};
    // The text shown (and exported), made from the stored fields of the row, e.g. a pack
    // text from 数量 and the packing; the field need not be in the data. Sorting still uses
    // the field's stored value.
    std::function<QString(const Row&)> rowText = {};
};

// The rows of a list as the grid shows them: every field of the data is kept (columns
// show some of them) in the packed rows of the query, shared with it; the order is a
// permutation sorted by precomputed keys.
class DataGridModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The stored value of a cell, unformatted.
    static constexpr int ValueRole = Qt::UserRole;
    // Rows read at once from a stream (the first screen and the column widths), and per
    // fetchMore() of the view.
    static constexpr qsizetype firstRows = 200;
    static constexpr qsizetype viewRows = 1000;

    explicit DataGridModel(QObject* parent = nullptr);
    ~DataGridModel() override;

    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return m_columns; }
    // Rows of a query; without columns set, one column per field of the query.
    void setRows(const Rows& rows);
    // Rows read as they are wanted: the first ones at once, more through fetchMore(). Until
    // the last row is in, sums and counts of the footer stay empty; a sort in force, or one
    // asked for, reads the rest first.
    void setStream(std::unique_ptr<RowStream> stream);
    bool isLoading() const { return m_stream != nullptr; }
    // Reads every row still to come.
    void fetchAll();
    // Reads at least count more rows, if there are any.
    void fetchRows(qsizetype count);
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    void setValues(const QStringList& fields, const QList<QVariantList>& rows);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Stable; column -1 gives back the order of the data.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // The value of a field in a shown row (any field of the data, shown or not);
    // invalid for an unknown field or row.
    QVariant value(int row, const QString& field) const;
    QVariant value(int row, int column) const;
    // The cell as shown: numbers in the column's picture, listed values in their words.
    QString text(int row, int column) const;
    bool isNumeric(int column) const;
    // The picture a number column shows in: its own, else the one of its kind of figure
    // (FigurePicture); empty for text columns.
    QString picture(int column) const;
    int columnIndex(const QString& field) const;
    QString footerText(int column) const;
    bool hasFooter() const;
    QStringList fields() const { return m_fields; }

signals:
    // The last row of a stream is in.
    void loadFinished();

private:
    void remap();
    void computeFooter();
    void applySort(int column, Qt::SortOrder order);
    int fieldIndex(const QString& field) const;
    void resetRows(const QStringList& fields, const Rows& rows);
    void appendRows(const Rows& rows);
    void finishLoading();
    QVariant cell(int row, int column) const;
    QString numberText(const QVariant& v, const QString& picture) const;
    static QString numberText(const Decimal& d, const QString& picture);

    QList<GridColumn> m_columns;
    bool m_autoColumns = true;
    QStringList m_fields;
    QHash<QString, int> m_fieldIndex; // folded names
    Rows m_rows;                      // shared with the caller's rows, never copied value by value
    std::unique_ptr<RowStream> m_stream; // while rows are still to come
    bool m_notifying = false;            // inside a reset or an insertion
    QList<int> m_order;       // shown row → data row
    QList<int> m_columnField; // column → field index or -1
    QList<bool> m_numeric;    // per column
    QList<QString> m_pictures; // per column: what numbers show in
    QStringList m_footer;     // per column
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

class GridFooter;

// The one list widget: a table over query rows with title-click sorting (the marker
// toggles ascending/descending), a footer of sums and labels under their columns,
// number pictures and hidden columns. Rows are numbered as shown (after sorting).
class DataGrid final : public QWidget
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return m_model->columns(); }
    // Shows the rows, keeps the sort in force and makes the first row current.
    void setRows(const Rows& rows);
    // The same for a long list: shows the first screen at once and reads the rest in slices
    // while the program is idle (or at once when sorted, exported or asked for), then
    // completes the footer and emits loadFinished().
    void setStream(std::unique_ptr<RowStream> stream);
    bool isLoading() const { return m_model->isLoading(); }
    // Reads every row still to come; rowCount() is then the whole list.
    void fetchAll() const;
    void setValues(const QStringList& fields, const QList<QVariantList>& rows);
    void clear();

    int rowCount() const;
    int columnCount() const;
    // -1 when there is no current row.
    int currentRow() const;
    void setCurrentRow(int row);
    QVariant rowValue(int row, const QString& field) const;
    // Every field of a row as text, keyed by field name.
    QHash<QString, QString> rowTexts(int row) const;
    QVariant currentValue(const QString& field) const;
    QString cellText(int row, int column) const;
    int columnIndex(const QString& field) const;
    // Neither defined hidden nor hidden later on the view.
    bool isColumnVisible(int column) const;
    // Shown columns in the order the user sees them.
    QList<int> visibleColumns() const;
    bool isNumericColumn(int column) const;
    QString columnPicture(int column) const;

    void sortByColumn(int column, Qt::SortOrder order);
    // Sorts by a field; ascending first, descending when it is already sorted ascending.
    void toggleSort(int column);
    int sortColumn() const;
    Qt::SortOrder sortOrder() const;

    QString footerText(int column) const;
    QString footerText(const QString& field) const;
    // The footer shows when a column asks for one, unless switched off here.
    void setFooterVisible(bool visible);
    bool isFooterVisible() const;

    void selectAllRows() const;
    QList<int> selectedRows() const;

    QTableView* view() const { return m_view; }
    DataGridModel* model() const { return m_model; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // Double-click or Enter on a row.
    void rowActivated(int row);
    // Double-click or Enter while the list has no rows.
    void emptyActivated();
    void currentRowChanged(int row);
    // Every row of a stream is in.
    void loadFinished();

private:
    void applyColumnLayout();
    void afterDataChange(bool columnsChanged);
    void updateFooter();
    void loadSlice();

    DataGridModel* m_model;
    QTableView* m_view;
    GridFooter* m_footer;
    std::optional<bool> m_footerWanted;
    bool m_layoutPending = true; // widths still to fit to the first rows
};

} // namespace mzt
