#pragma once

// The list a bill header shows under a field while its text is typed: the customers or
// suppliers whose code or name holds it. The cursor stays in the field; Down moves into the
// list, Enter or a double-click there takes a row, Esc goes back to the field. The list goes
// away when the cursor leaves both.

#include "database.h"
#include "datagrid.h"

#include <QObject>

class QLineEdit;

namespace mzt {

class TypingPickList final : public QObject
{
    Q_OBJECT
public:
    // The list floats over `window` (the field's window), under the field.
    TypingPickList(QLineEdit* field, const QList<GridColumn>& columns, QWidget* window);

    DataGrid* grid() const { return m_grid; }
    bool isShown() const;
    // Shows these rows under the field; with none the list is hidden.
    void showRows(const Rows& rows);
    void hide();
    // The cursor into the list, on its first row.
    void focusList();
    // Every field of a listed row as text, keyed by column name.
    QHash<QString, QString> rowTexts(int row) const { return m_grid->rowTexts(row); }

signals:
    // Enter or a double-click on a row of the list.
    void rowTaken(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_field;
    QWidget* m_window;
    DataGrid* m_grid;
};

} // namespace mzt
