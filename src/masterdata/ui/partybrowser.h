#pragma once

#include "datagrid.h"
#include "masterlist.h"
#include "session.h"

#include <QDialog>
#include <QSize>
#include <QStringList>

#include <functional>

#include <optional>

class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace mzt {

// What tells one browse list of business partners from the other: customers and suppliers
// are browsed by the same dialog with other captions, boxes and columns.
struct PartyBrowseLayout
{
    QString objectName;
    QString title;
    QStringList filterCaptions; // one fuzzy filter box each, in this order
    int filtersPerRow = 3;
    QString addCaption;  // "新增客户资料"
    QString exitCaption; // "退出"
    QString hint;        // "双击选择客户"
    QList<GridColumn> columns;
    QSize size;
};

// The browse list of customers or suppliers: typing in a filter box narrows the list, a
// double-click (or Enter) on a row takes that partner and closes the list, and the add
// button opens the partner window. What the rows are, what taking one means and what adding
// opens is the subclass's.
class PartyBrowseDialog : public QDialog
{
    Q_OBJECT

public:
    DataGrid* grid() const { return m_grid; }
    QLineEdit* filterBox(int index) const { return m_filters.value(index); }
    QPushButton* addButton() const { return m_add; }

    // Reads the rows again under the filter boxes.
    void reload();
    // The add button: the partner window (when the user may), then the list read again.
    void addNew();
    // Takes the partner of a shown row; -1 (no row) leaves the choice to the subclass's
    // empty-list message.
    void takeRow(int row);

protected:
    PartyBrowseDialog(Session& session, const PartyBrowseLayout& layout, QWidget* parent);

    // The bar above the grid, for extra choices of a subclass (placed before the buttons).
    void addChoice(QWidget* choice);
    // Fills the list as the dialog opens; subclasses call it last in their constructor.
    void showOpening();

    virtual Rows openingRows() = 0;
    virtual Rows filteredRows(const QStringList& boxes) = 0;
    // Takes the row's partner; true closes the list.
    virtual bool take(const std::optional<FieldValues>& row) = 0;
    // The add button: opens the partner window when the user may.
    virtual void addPartner() = 0;

    Session& m_s;

private:
    void fill(const std::function<Rows()>& read);

    QList<QLineEdit*> m_filters;
    QHBoxLayout* m_bar = nullptr;
    int m_choices = 0;
    DataGrid* m_grid = nullptr;
    QPushButton* m_add = nullptr;
};

// The small list a window offers when a typed name or code fits several partners; Enter or a
// double-click takes the row, Esc takes none.
class PartyPickList : public QDialog
{
    Q_OBJECT

public:
    DataGrid* grid() const { return m_grid; }
    // The fields of the row taken, by column name.
    std::optional<FieldValues> pickedRow() const { return m_picked; }
    void takeRow(int row);

protected:
    PartyPickList(const QString& objectName, const QString& title, const QList<GridColumn>& columns,
                  const QString& hint, const QSize& size, const Rows& rows, QWidget* parent);

private:
    DataGrid* m_grid = nullptr;
    std::optional<FieldValues> m_picked;
};

} // namespace mzt
