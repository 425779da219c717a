/*
 * Implements a floating pick list for a line edit: a DataGrid made a child of the window, placed
 * under the field by showRows and hidden when there are no rows. Event filters on the field and on
 * the grid's view move the cursor into the list on Down and back on Esc. The application's focus
 * signal hides the list when focus goes elsewhere, and an activated row is passed on as rowTaken.
 */
#include "typingpicklist.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

#include <algorithm>

namespace mzt {

TypingPickList::TypingPickList(QLineEdit* field, const QList<GridColumn>& columns, QWidget* window)
    : QObject(window), m_field(field), m_window(window), m_grid(new DataGrid(window))
{
    m_grid->setColumns(columns);
    m_grid->setFooterVisible(false);
    m_grid->setAutoFillBackground(true);
    m_grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->view()->horizontalHeader()->setStretchLastSection(true);
    m_grid->view()->installEventFilter(this);
    m_grid->hide();
    m_field->installEventFilter(this);
    connect(m_grid, &DataGrid::rowActivated, this, [this](int row) {
        if (row >= 0 && row < m_grid->rowCount())
            emit rowTaken(row);
    });
    // A null new focus widget, such as when the application loses focus, keeps the list shown. So
    // does focus in the field or in any widget inside the grid.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (m_grid->isVisible() && now && now != m_field && !m_grid->isAncestorOf(now))
            hide();
    });
}

bool TypingPickList::isShown() const
{
    return m_grid->isVisible();
}

void TypingPickList::showRows(const Rows& rows)
{
    m_grid->setRows(rows);
    if (rows.isEmpty()) {
        hide();
        return;
    }
    QTableView* view = m_grid->view();
    // At most eight rows set the height, and more rows scroll. With a 24-pixel header, 22-pixel
    // rows and a 1-pixel frame, five rows give 24 + 110 + 2 + 2 = 138.
    const int shown = int(std::min<qsizetype>(rows.size(), 8));
    const int height = view->horizontalHeader()->sizeHint().height() +
                       shown * view->verticalHeader()->defaultSectionSize() + 2 * view->frameWidth() + 2;
    // This is the field's bottom-left corner in window coordinates. The list is as wide as the
    // field but never narrower than 420.
    const QPoint at = m_field->mapTo(m_window, QPoint(0, m_field->height()));
    m_grid->setGeometry(at.x(), at.y(), std::max(m_field->width(), 420), height);
    m_grid->raise();
    m_grid->show();
}

void TypingPickList::hide()
{
    m_grid->hide();
}

void TypingPickList::focusList()
{
    if (m_grid->rowCount() == 0)
        return;
    m_grid->setCurrentRow(0);
    m_grid->view()->setFocus();
}

bool TypingPickList::eventFilter(QObject* watched, QEvent* event)
{
    // Keys are taken only while the list is visible; otherwise Down and Esc pass through as usual.
    if (event->type() == QEvent::KeyPress && m_grid->isVisible()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == m_field && key == Qt::Key_Down) {
            focusList();
            return true;
        }
        if (watched == m_grid->view() && key == Qt::Key_Escape) {
            hide();
            m_field->setFocus();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace mzt
