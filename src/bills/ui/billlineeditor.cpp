/*
 * The line grid of a bill: a table view over a BillLineModel whose keys, input-method text and
 * viewport clicks are caught by an event filter and turned into cell edits. A combo box is laid
 * over warehouse cells, and a goods search dialog is opened on demand. Every cursor move goes
 * through setCurrent, whether it comes from a key, a click or the view's own navigation.
 * setCurrent first applies what leaving the old cell needs (looking up a typed code, leaving
 * quantity, checking the unit, recalculating), then what entering the new cell needs. Database
 * errors thrown by look-ups are caught where each action starts and shown through the session's
 * prompter.
 */
#include "billlineeditor.h"

#include "goodssearchdialog.h"
#include "lists.h"
#include "prompter.h"
#include "session.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace mzt {

// Editor state kept out of the header: the overlaid warehouse box, the search button, the goods
// ticked for import, and the cursor's bookkeeping.
struct BillLineEditor::Impl
{
    QPushButton* searchButton = nullptr;
    QComboBox* warehouses = nullptr;
    // Goods ticked in the search dialog. It is cleared before each search and after an import, and
    // handed to ImportSelection.
    GoodsSelectionList selection;
    // The cursor has just come into the cell: the first key typed replaces its text.
    bool freshCell = true;
    // Set while a move applies its own steps, so that the view's signal does not apply them again.
    bool moving = false;
    // The cell setCurrent last placed the cursor in; the next setCurrent applies its leaving steps
    // to this cell.
    QModelIndex previous;
    // The text of the current cell when the cursor came into it: Esc brings it back.
    QString entered;
};

BillLineEditor::BillLineEditor(Session& session, BillLineModel& model, QWidget* parent)
    : QWidget(parent), m_session(session), m_model(model), d(std::make_unique<Impl>())
{
    // Edit triggers are off, so the view never opens editors of its own. Every key reaches gridKey
    // through the filter on the view, and clicks are seen through the filter on its viewport.
    m_view = new QTableView(this);
    m_view->setModel(&m_model);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_view->setTabKeyNavigation(false);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(22);
    m_view->setColumnWidth(0, 36);
    m_view->setAttribute(Qt::WA_InputMethodEnabled);
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    // Every column as wide as what it holds (and its title) needs; the name takes the rest.
    const LineLayout& lineLayout = m_model.config().layout;
    const QFontMetrics titles(m_view->horizontalHeader()->font());
    for (int c = 1; c <= lineLayout.count(); ++c) {
        int width = 84;
        switch (lineLayout.roleAt(c)) {
        case LineRole::Code: width = 96; break;
        case LineRole::Unit:
        case LineRole::Discount: width = 48; break;
        case LineRole::Quantity: width = 64; break;
        case LineRole::Warehouse:
        case LineRole::TargetWarehouse: width = 80; break;
        case LineRole::Price: width = 72; break;
        case LineRole::Remark: width = 96; break;
        default: break;
        }
        // A column gets its role's width or its title's width plus 18 pixels, whichever is larger.
        // For example, a Unit column whose title is 40 pixels wide gets max(48, 58) = 58.
        m_view->setColumnWidth(c, std::max(width, titles.horizontalAdvance(lineLayout.titleAt(c)) + 18));
    }
    const int nameColumn = lineLayout.columnOf(LineRole::Name);
    // Only a layout that places a name column above column 0 stretches it; otherwise every column
    // keeps its computed width.
    if (nameColumn > 0) {
        // The name takes what the other columns leave, so the grid fills its width.
        m_view->horizontalHeader()->setMinimumSectionSize(40);
        m_view->setColumnWidth(nameColumn, 200);
        m_view->horizontalHeader()->setSectionResizeMode(nameColumn, QHeaderView::Stretch);
    }

    // The box is a child of the viewport, so visualRect places it exactly over a cell. It takes no
    // focus, so keys keep going to the view, where gridKey opens its popup.
    d->warehouses = new QComboBox(m_view->viewport());
    d->warehouses->hide();
    d->warehouses->setFocusPolicy(Qt::NoFocus);
    d->warehouses->setToolTip(QStringLiteral("回车或F4打开仓库列表,输入文字查找,回车选定"));
    connect(d->warehouses, &QComboBox::activated, this, [this](int i) {
        const QModelIndex cur = m_view->currentIndex();
        // A pick is written only while editing and with a current cell. Focus returns to the grid
        // in every case, so the next key reaches gridKey again.
        if (cur.isValid() && m_model.isEditing() && i >= 0) {
            // A transfer's two warehouses are never the same one.
            const LineLayout& l = m_model.config().layout;
            const LineRole role = l.roleAt(cur.column());
            const LineRole other = role == LineRole::Warehouse ? LineRole::TargetWarehouse : LineRole::Warehouse;
            const QString name = d->warehouses->itemText(i);
            // Only layouts with a target warehouse column meet this check. A name equal to the
            // row's other warehouse is refused with a warning, and the cell keeps its text.
            if (l.has(LineRole::TargetWarehouse) && m_model.cell(cur.row(), other).trimmed() == name) {
                m_session.prompter.warn(role == LineRole::Warehouse ? QStringLiteral("警告!调出仓库不能等于调入仓库!")
                                                                    : QStringLiteral("警告!调入仓库不能等于调出仓库!"));
                m_view->setFocus();
                return;
            }
            m_model.setCell(cur.row(), cur.column(), name);
        }
        m_view->setFocus();
    });

    d->searchButton = new QPushButton(QStringLiteral("查找商品"), this);
    d->searchButton->setAutoDefault(false);
    d->searchButton->setFocusPolicy(Qt::NoFocus);
    connect(d->searchButton, &QPushButton::clicked, this, [this] {
        // With no current cell the search starts from row 0, seeded with that row's code text.
        const int row = qMax(currentRow(), 0);
        openSearch(m_model.cell(row, LineRole::Code).trimmed());
    });

    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("unitHint"));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_hint, 1);
    bottom->addWidget(d->searchButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view, 1);
    layout->addLayout(bottom);

    connect(&m_model, &BillLineModel::totalChanged, this, &BillLineEditor::totalChanged);
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] {
        // The old cell is dropped so that no leaving step runs against a row that may be gone.
        // Then the cursor goes to the first row and column.
        d->previous = QModelIndex();
        d->warehouses->hide();
        setCurrent(0, 1);
    });
    // Mouse moves and the view's own keys (Up, Down, Page Up …) take the same steps as ours.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                // moving is set while setCurrent moves the view itself, so this does not re-enter.
                // A move made by the view is sent through setCurrent, so clamping and the leaving
                // and entering steps apply to it too.
                if (d->moving || !current.isValid())
                    return;
                try {
                    setCurrent(current.row(), current.column());
                } catch (const DbError& e) {
                    m_session.prompter.error(e.message());
                }
            });

    setEditing(m_model.isEditing());
    // setEditing moves the cursor only when editing, so this call places it in the other case as
    // well.
    setCurrent(0, 1);
}

BillLineEditor::~BillLineEditor()
{
    // Only a dialog still open is deleted here; a finished one has already cleared m_search.
    delete m_search;
}

void BillLineEditor::setEditing(bool editing)
{
    // Leaving editing closes an open search by rejecting it, and its finished handler then frees
    // it. Entering editing re-enters the current cell, or row 0 column 1, so that cell's entering
    // steps run.
    if (!editing && m_search)
        m_search->reject();
    m_model.setEditing(editing);
    d->searchButton->setVisible(editing);
    d->warehouses->hide();
    if (editing)
        setCurrent(qMax(currentRow(), 0), qMax(currentColumn(), 1));
}

void BillLineEditor::focusLine(int row)
{
    setCurrent(row, 1);
    m_view->setFocus();
}

int BillLineEditor::currentRow() const
{
    return m_view->currentIndex().isValid() ? m_view->currentIndex().row() : -1;
}

int BillLineEditor::currentColumn() const
{
    return m_view->currentIndex().isValid() ? m_view->currentIndex().column() : -1;
}

// Every move of the cursor comes here, and with it what entering and leaving a column does.
void BillLineEditor::setCurrent(int row, int column)
{
    const LineLayout& layout = m_model.config().layout;
    // Clamping makes Left at column 1 and Right at the last column stay put. Column 0 is never a
    // cursor target.
    row = qBound(0, row, m_model.lineCount() - 1);
    column = qBound(1, column, layout.count());
    const QModelIndex from = d->previous;
    const bool editing = m_model.isEditing();
    const int quantity = layout.columnOf(LineRole::Quantity);
    const int unit = layout.columnOf(LineRole::Unit);

    // Leaving steps need an earlier cell whose row still exists in the model.
    if (editing && from.isValid() && from.row() < m_model.lineCount()) {
        const bool leavesCell = from.row() != row || from.column() != column;
        // A code typed and left without Enter is looked up all the same, so that its line
        // never keeps an empty unit.
        const int code = layout.columnOf(LineRole::Code);
        if (leavesCell && from.column() == code && !m_model.cell(from.row(), code).trimmed().isEmpty() &&
            unit > 0 && m_model.cell(from.row(), unit).trimmed().isEmpty()) {
            m_model.EnterCode(from.row());
            m_hint->setText(m_model.unitHint(from.row()));
        }
        if (leavesCell && from.column() == quantity)
            m_model.LeaveQuantityCell(from.row());
        // A refused unit keeps the cursor in the unit column.
        if (column == quantity && from.column() != quantity && row == from.row() &&
            !m_model.LeaveUnitCell(row))
            column = unit;
        // A pending recalculation runs as soon as the cursor changes row, so amounts are settled
        // before another line is worked on.
        if (from.row() != row && m_model.recalcPending())
            m_model.Recalculate();
    }

    // The view is moved with moving set, so its currentChanged handler skips this move. The cell
    // is then marked fresh so the first typed key replaces its text, and that text is kept for
    // Esc.
    d->moving = true;
    m_view->setCurrentIndex(m_model.index(row, column));
    m_view->scrollTo(m_model.index(row, column));
    d->moving = false;
    d->freshCell = true;
    d->previous = m_model.index(row, column);
    d->entered = m_model.cell(row, column);

    const LineRole role = layout.roleAt(column);
    d->warehouses->hide();
    // The default warehouse is filled before the list is shown, so the list selects it.
    if (editing && (role == LineRole::Unit || role == LineRole::Warehouse))
        m_model.fillDefaultWarehouse(row);
    if (editing && role == LineRole::Warehouse) {
        if (m_model.config().stockCheck)
            m_model.CheckStock(row);
        showWarehouseList(row, column);
    }
    if (editing && role == LineRole::TargetWarehouse)
        showWarehouseList(row, column);
    // The unit hint is refreshed on the first move, on a change of row, or when leaving column 1;
    // other moves within a row keep it.
    if (!from.isValid() || from.row() != row || from.column() == 1)
        m_hint->setText(editing ? m_model.unitHint(row) : QString());
}

void BillLineEditor::showWarehouseList(int row, int column)
{
    QStringList names;
    const QString fallback = m_model.config().defaultWarehouse;
    // With defaultWarehouseOnly the list holds just the default, or nothing when there is none.
    // Otherwise a database error is shown, and the box is still placed with the names gathered.
    if (m_model.config().defaultWarehouseOnly) {
        if (!fallback.isEmpty())
            names << fallback;
    } else {
        try {
            FillNameList(m_session.db, 0, names);
        } catch (const DbError& e) {
            m_session.prompter.error(e.message());
        }
    }
    QComboBox* box = d->warehouses;
    box->clear();
    box->addItems(names);
    // indexOf gives -1 for text that is not in the list, which leaves the box with no current
    // item.
    box->setCurrentIndex(names.indexOf(m_model.cell(row, column).trimmed()));
    box->setGeometry(m_view->visualRect(m_model.index(row, column)));
    box->show();
}

QString BillLineEditor::unitHintText() const
{
    return m_hint->text();
}

void BillLineEditor::openSearch(const QString& text)
{
    if (!m_model.isEditing())
        return;
    const int row = qMax(currentRow(), 0);
    d->selection.clear();
    // The dialog is made once and reused while it stays open. Its handlers capture the row that
    // was current when it was made, so picks and imports go to that row even after the cursor
    // moves.
    if (!m_search) {
        m_search = new GoodsSearchDialog(m_session, m_model, d->selection, this);
        m_search->setWindowModality(Qt::WindowModal);
        connect(m_search, &GoodsSearchDialog::picked, this, [this, row](const QString& code) {
            try {
                m_model.TakeSearchPick(row, code);
                m_hint->setText(m_model.unitHint(row));
                // After a pick the cursor goes to the column right after the code.
                setCurrent(row, m_model.config().layout.columnOf(LineRole::Code) + 1);
            } catch (const DbError& e) {
                m_session.prompter.error(e.message());
            }
        });
        connect(m_search, &GoodsSearchDialog::importRequested, this, [this, row] {
            try {
                // ImportSelection gives the row to go to next. The selection is emptied afterwards
                // so the next import starts afresh.
                const int next = m_model.ImportSelection(row, d->selection);
                d->selection.clear();
                setCurrent(next, 1);
            } catch (const DbError& e) {
                m_session.prompter.error(e.message());
            }
        });
        connect(m_search, &QDialog::finished, this, [this] {
            // deleteLater is used because the dialog is still emitting finished when this runs.
            m_search->deleteLater();
            m_search = nullptr;
            m_view->setFocus();
        });
    }
    m_search->search(text);
    m_search->show();
    m_search->searchBox()->setFocus();
}

void BillLineEditor::typeText(const QString& text)
{
    const int row = currentRow();
    const int column = currentColumn();
    if (row < 0 || column < 1)
        return;
    // A fresh cell is replaced, and later keys append. For example, a quantity cell showing 5
    // becomes 2 on the key '2', then 23 on the key '3'.
    const QString current = d->freshCell ? QString() : m_model.cell(row, column);
    m_model.setCell(row, column, current + text);
    d->freshCell = false;
}

void BillLineEditor::enterKey()
{
    const int row = currentRow();
    const int column = currentColumn();
    const LineLayout& layout = m_model.config().layout;
    // Enter on the code looks it up, moves right and opens the search when the model asks for it.
    // On the price it recalculates and goes to the next line's first column. On the discount it
    // recalculates and moves on. At the last column the cursor wraps to the next line.
    switch (layout.roleAt(column)) {
    case LineRole::Code: {
        const EnterCodeResult r = m_model.EnterCode(row);
        m_hint->setText(m_model.unitHint(row));
        setCurrent(row, column + 1);
        if (r.openSearch)
            openSearch(r.searchText);
        return;
    }
    case LineRole::Price:
        m_model.Recalculate();
        setCurrent(m_model.NextLine(row), 1);
        return;
    case LineRole::Discount:
        m_model.Recalculate();
        break;
    default:
        break;
    }
    if (column >= layout.count())
        setCurrent(m_model.NextLine(row), 1);
    else
        setCurrent(row, column + 1);
}

// The keyboard of the line grid. Returns true for a key it has dealt with.
bool BillLineEditor::gridKey(QKeyEvent* e)
{
    const int key = e->key();
    const int row = currentRow();
    const int column = currentColumn();
    const LineLayout& layout = m_model.config().layout;
    const int last = layout.count();
    // Esc takes back what was typed into the cell; a cell as it was lets Esc go to the window.
    if (key == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // Esc is eaten only when it restores something. Outside editing, with no cursor, or with
        // the cell unchanged, it returns false so the window receives it.
        if (!m_model.isEditing() || row < 0 || m_model.cell(row, column) == d->entered)
            return false;
        m_model.setCell(row, column, d->entered);
        d->freshCell = true;
        return true;
    }
    // Home, End, Left and Right move within the row even when not editing. Tab and Backtab pass on
    // to the window.
    switch (key) {
    case Qt::Key_Home:
        setCurrent(row, 1);
        return true;
    case Qt::Key_End:
        setCurrent(row, last);
        return true;
    case Qt::Key_Left:
        setCurrent(row, column - 1);
        return true;
    case Qt::Key_Right:
        setCurrent(row, column + 1);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    default:
        break;
    }
    // Outside editing, Enter and keys that carry text are swallowed so they neither edit nor reach
    // the window. Other keys, such as Up and Down, go on to the view.
    if (!m_model.isEditing() || row < 0)
        return key == Qt::Key_Return || key == Qt::Key_Enter || !e->text().isEmpty();

    if (key == Qt::Key_F4 || (key == Qt::Key_Down && (e->modifiers() & Qt::AltModifier))) {
        // F4 or Alt+Down opens the list only when it is shown over the current cell. The key is
        // eaten either way.
        if (d->warehouses->isVisible())
            d->warehouses->showPopup();
        return true;
    }
    const LineRole role = layout.roleAt(column);
    const bool warehouseList = (role == LineRole::Warehouse || role == LineRole::TargetWarehouse) &&
                               d->warehouses->isVisible() && d->warehouses->count() > 0;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A warehouse cell that names no warehouse opens its list instead of being left empty.
        if (warehouseList && d->warehouses->findText(m_model.cell(row, column).trimmed()) < 0) {
            d->warehouses->showPopup();
            return true;
        }
        enterKey();
        return true;
    }

    const QString text = e->text();
    const bool backspace = key == Qt::Key_Backspace;
    switch (role) {
    case LineRole::Code:
        if (key == Qt::Key_Delete) {
            m_model.ClearLine(row);
            m_hint->clear();
            return true;
        }
        // Space repeats the code of the row above, so row 0 cannot use it.
        if (key == Qt::Key_Space && row >= 1) {
            m_model.RepeatPreviousCode(row);
            d->freshCell = false;
            return true;
        }
        break;
    case LineRole::Unit:
        // A digit 1–9 becomes the unit and the cursor jumps to quantity. Every other key is eaten
        // here except Up, Down, Page Up and Page Down, which the view uses to move.
        if (text.size() == 1 && text.at(0) >= QLatin1Char('1') && text.at(0) <= QLatin1Char('9')) {
            m_model.setCell(row, column, text);
            setCurrent(row, layout.columnOf(LineRole::Quantity));
        }
        return key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_PageUp && key != Qt::Key_PageDown;
    case LineRole::Quantity:
    case LineRole::Discount:
    case LineRole::Price: {
        // A price that may not be edited swallows typing, Backspace and Delete.
        if (role == LineRole::Price && !m_model.config().priceEditable)
            return !text.isEmpty() || backspace || key == Qt::Key_Delete;
        if (backspace) {
            QString t = m_model.cell(row, column);
            t.chop(1);
            m_model.setCell(row, column, t);
            d->freshCell = false;
            return true;
        }
        if (text.size() == 1 && (text.at(0).isDigit() || text.at(0) == QLatin1Char('.'))) {
            // One point to a number.
            if (text.at(0) == QLatin1Char('.') && !d->freshCell && m_model.cell(row, column).contains(QLatin1Char('.')))
                return true;
            typeText(text);
            return true;
        }
        // Letters and Delete are eaten so they never enter a number cell.
        return !text.isEmpty() || key == Qt::Key_Delete;
    }
    case LineRole::Warehouse:
    case LineRole::TargetWarehouse:
        // Typing in the warehouse cell opens the list on the first name that fits.
        if (warehouseList && !text.isEmpty() && text.at(0).isPrint()) {
            d->warehouses->showPopup();
            if (QAbstractItemView* list = d->warehouses->view())
                list->keyboardSearch(text);
            return true;
        }
        return !text.isEmpty() || backspace || key == Qt::Key_Delete;
    case LineRole::Amount:
    case LineRole::Name:
    case LineRole::Extra:
        // These cells are filled by the model and take no typing; their keys are eaten.
        return !text.isEmpty() || backspace || key == Qt::Key_Delete;
    default:
        break;
    }
    // Free text: the code (any search text), the production date and the remark.
    if (backspace) {
        QString t = m_model.cell(row, column);
        t.chop(1);
        m_model.setCell(row, column, t);
        d->freshCell = false;
        return true;
    }
    // In free text, Delete empties the whole cell while Backspace removes one character.
    if (key == Qt::Key_Delete) {
        m_model.setCell(row, column, QString());
        return true;
    }
    if (!text.isEmpty() && text.at(0).isPrint()) {
        typeText(text);
        return true;
    }
    // Keys left over, such as Up and Down, go to the view.
    return false;
}

bool BillLineEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        // A look-up the database refuses shows the server's message; the grid stays as it is.
        try {
            return gridKey(static_cast<QKeyEvent*>(event));
        } catch (const DbError& e) {
            m_session.prompter.error(e.message());
            return true;
        }
    }
    if (watched == m_view && event->type() == QEvent::InputMethod) {
        // Chinese text typed through an input method goes into the free-text cells.
        const QString text = static_cast<QInputMethodEvent*>(event)->commitString();
        const LineRole role = m_model.config().layout.roleAt(currentColumn());
        if (m_model.isEditing() && !text.isEmpty() &&
            (role == LineRole::Code || role == LineRole::Remark || role == LineRole::ProductionDate))
            typeText(text);
        return true;
    }
    // The recalculation waits at the latest until the next click in the grid.
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonPress && m_model.isEditing() &&
        m_model.recalcPending())
        m_model.Recalculate();
    // The click itself still goes on to the view, which moves the cursor through currentChanged.
    return QWidget::eventFilter(watched, event);
}

} // namespace mzt
