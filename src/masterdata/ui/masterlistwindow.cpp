/*
 * A generic master-data window: a button bar, a grid of edit boxes built from the logic's column
 * config, and a DataGrid of rows. MasterListLogic does all the database work (load, filter, save,
 * remove, select), while MasterListSetup supplies captions and decides what happens after a save,
 * delete or find. setBoxesMode switches the boxes; for combos, 0 empties and disables them, 1
 * empties and enables them, and 2 enables them with their text kept. m_mode is Edit, Query or
 * None. m_filling marks changes made by code so boxChanged ignores them, m_typed records user
 * edits in Edit mode, and m_editedRow is the clicked row that save() passes as the original.
 * Subclasses override the virtual actions.
 */
#include "masterlistwindow.h"
#include "windowopener.h"

#include "datagrid.h"
#include "editsmode.h"
#include "gridexport.h"
#include "report.h"
#include "reportpreview.h"
#include "rights.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace mzt {

namespace {

// An explicit list title wins. Otherwise the caption, or the field name, is stripped of asterisks,
// colons and spaces; for example "*编码：" becomes "编码".
QString titleOf(const MasterColumn& c)
{
    if (!c.listTitle.isEmpty())
        return c.listTitle;
    QString t = c.caption.isEmpty() ? c.field : c.caption;
    t.remove(QLatin1Char('*'));
    t.remove(QChar(0xFF1A)); // full-width colon
    t.remove(QLatin1Char(':'));
    t.remove(QLatin1Char(' '));
    return t.trimmed();
}

// Both the Base and Button roles are set in all three colour groups, so a combo looks white when
// enabled and grey (221) when disabled, whichever group the style draws from.
void setComboBase(QComboBox* combo, bool enabled)
{
    QPalette pal = combo->palette();
    const QColor color = enabled ? QColor(Qt::white) : QColor(221, 221, 221);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Base, color);
        pal.setColor(g, QPalette::Button, color);
    }
    combo->setPalette(pal);
}

} // namespace

bool MasterListWindow::canOpenWindow(const QString& windowClass)
{
    return CanOpenWindow(windowClass);
}

bool MasterListWindow::openWindow(const QString& windowClass)
{
    return OpenWindowModal(m_session, this, windowClass);
}

MasterListWindow::MasterListWindow(Session& session, std::unique_ptr<MasterListLogic> logic,
                                   MasterListSetup setup, QWidget* parent)
    : QDialog(parent), m_session(session), m_logic(std::move(logic)), m_setup(std::move(setup))
{
    buildUi();
    setBoxesMode(0);
}

MasterListWindow::~MasterListWindow() = default;

void MasterListWindow::buildUi()
{
    setWindowTitle(m_setup.title);
    // The window is not deleted on close, so callers can still read its members after exec()
    // returns.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(8, 8, 8, 8);
    top->setSpacing(6);

    m_buttonBar = new QHBoxLayout;
    m_buttonBar->setSpacing(4);
    top->addLayout(m_buttonBar);
    // A setup that leaves a caption empty gets no button for that action.
    const auto standard = [this](const QString& caption, std::function<void()> handler,
                                 const QString& hint = {}) {
        if (!caption.isEmpty())
            addButton(caption, std::move(handler), hint);
    };
    standard(
        m_setup.newCaption, [this] { startNew(); }, m_setup.newHint);
    standard(m_setup.saveCaption, [this] { save(); });
    standard(m_setup.deleteCaption, [this] { removeCurrent(); });
    standard(m_setup.findCaption, [this] { startFind(); });
    standard(m_setup.sortCaption, [this] { sortList(); });
    standard(m_setup.exportCaption, [this] { exportList(); });
    standard(m_setup.printCaption, [this] { printList(); });
    // This stretch is the spacer addButton looks for, so it divides the action buttons from the
    // checkbox and the exit button.
    m_buttonBar->addStretch(1);
    if (!m_setup.deleteAskCheckBox.isEmpty()) {
        m_deleteAsk = new QCheckBox(m_setup.deleteAskCheckBox, this);
        // The box starts ticked, so removeCurrent asks for confirmation until the user unticks it.
        m_deleteAsk->setChecked(true);
        m_buttonBar->addWidget(m_deleteAsk);
    }
    if (!m_setup.exitCaption.isEmpty()) {
        auto* exit = new QPushButton(m_setup.exitCaption, this);
        exit->setAutoDefault(false);
        exit->setMinimumHeight(30);
        connect(exit, &QPushButton::clicked, this, [this] { reject(); });
        m_buttonBar->addWidget(exit);
        // The exit button is registered under its caption too, so button() finds it.
        m_buttons.insert(m_setup.exitCaption, exit);
    }

    if (!m_setup.instructions.isEmpty()) {
        auto* label = new QLabel(m_setup.instructions, this);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("color: #1f4e9a;"));
        top->addWidget(label);
    }

    auto* boxArea = new QWidget(this);
    boxArea->setObjectName(QStringLiteral("boxArea"));
    m_boxGrid = new QGridLayout(boxArea);
    m_boxGrid->setContentsMargins(0, 0, 0, 0);
    m_boxGrid->setHorizontalSpacing(6);
    m_boxGrid->setVerticalSpacing(4);
    // A boxColumns of zero or less still gives one box per row.
    const int perRow = std::max(1, m_setup.boxColumns);
    int index = 0;
    QWidget* previous = nullptr;
    for (const MasterColumn& c : m_logic->config().columns) {
        auto* label = new QLabel(c.caption.isEmpty() ? c.field : c.caption, boxArea);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QWidget* w = nullptr;
        if (c.kind == BoxKind::Choice || c.kind == BoxKind::EditableChoice) {
            auto* combo = new QComboBox(boxArea);
            combo->setEditable(c.kind == BoxKind::EditableChoice);
            combo->addItems(c.choices);
            // Index -1 makes a combo start empty rather than on its first choice.
            combo->setCurrentIndex(-1);
            const QString field = c.field;
            connect(combo, &QComboBox::currentTextChanged, this, [this, field] { boxChanged(field); });
            // A combo has no returnPressed signal, so its Enter key is caught in eventFilter.
            combo->installEventFilter(this);
            w = combo;
        } else {
            auto* edit = new QLineEdit(boxArea);
            if (c.kind == BoxKind::Number) {
                // At most one sign in front and one decimal point.
                edit->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), edit));
            }
            const QString field = c.field;
            connect(edit, &QLineEdit::textChanged, this, [this, field] { boxChanged(field); });
            connect(edit, &QLineEdit::returnPressed, this, [this, field] {
                if (m_setup.saveOnEnter.contains(field))
                    save();
                else
                    focusNextBox(field);
            });
            w = edit;
        }
        w->setObjectName(c.field);
        w->setMinimumWidth(c.boxWidth > 0 ? c.boxWidth : m_setup.defaultBoxWidth);
        label->setBuddy(w);
        // With three boxes per row, index 4 puts the label in row 1, column 2 and the box in
        // column 3.
        const int row = index / perRow;
        const int col = (index % perRow) * 2;
        m_boxGrid->addWidget(label, row, col);
        m_boxGrid->addWidget(w, row, col + 1);
        m_boxGrid->setColumnStretch(col + 1, 1);
        // Tab order follows the config order, not the grid layout.
        if (previous)
            setTabOrder(previous, w);
        previous = w;
        m_boxes.insert(c.field, w);
        m_labels.insert(c.field, label);
        // m_boxOrder keeps the config order, which the QHash does not; boxValues, currentRowValues
        // and focusNextBox all iterate it.
        m_boxOrder << c.field;
        ++index;
    }
    top->addWidget(boxArea);

    m_extra = new QVBoxLayout;
    top->addLayout(m_extra);

    m_grid = new DataGrid(this);
    QList<GridColumn> columns;
    // The grid takes its columns from the same config; columns with inList off are added as hidden
    // columns, not left out.
    for (const MasterColumn& c : m_logic->config().columns) {
        GridColumn g;
        g.field = c.field;
        g.title = titleOf(c);
        g.width = c.width;
        g.hidden = !c.inList;
        g.kind = ColumnKind::Text;
        columns << g;
    }
    m_grid->setColumns(columns);
    top->addWidget(m_grid, 1);
    // Clicks go through the virtual rowClicked, so subclass overrides receive them.
    connect(m_grid->view(), &QTableView::clicked, this,
            [this](const QModelIndex& idx) { rowClicked(idx.row()); });

    resize(m_setup.size);
}

QPushButton* MasterListWindow::addButton(const QString& caption, std::function<void()> handler,
                                         const QString& hint)
{
    auto* b = new QPushButton(caption, this);
    b->setAutoDefault(false);
    b->setMinimumHeight(30);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    connect(b, &QPushButton::clicked, this, [handler = std::move(handler)] {
        if (handler)
            handler();
    });
    // Extra buttons go before the stretch that separates the exit button.
    int at = m_buttonBar->count();
    // While buildUi adds the standard buttons there is no spacer yet, so they are appended in
    // order; later buttons land in front of the stretch.
    for (int i = 0; i < m_buttonBar->count(); ++i) {
        if (m_buttonBar->itemAt(i)->spacerItem()) {
            at = i;
            break;
        }
    }
    m_buttonBar->insertWidget(at, b);
    // Buttons are keyed by caption, so a second button with the same caption replaces the first in
    // the lookup.
    m_buttons.insert(caption, b);
    return b;
}

QPushButton* MasterListWindow::button(const QString& caption) const
{
    return m_buttons.value(caption);
}

QWidget* MasterListWindow::box(const QString& field) const
{
    return m_boxes.value(field);
}

QLineEdit* MasterListWindow::lineEdit(const QString& field) const
{
    return qobject_cast<QLineEdit*>(box(field));
}

QComboBox* MasterListWindow::comboBox(const QString& field) const
{
    return qobject_cast<QComboBox*>(box(field));
}

QString MasterListWindow::boxText(const QString& field) const
{
    if (const QLineEdit* e = lineEdit(field))
        return e->text();
    if (const QComboBox* c = comboBox(field))
        return c->currentText();
    // A field with no box gives an empty string.
    return {};
}

void MasterListWindow::setBoxText(const QString& field, const QString& text)
{
    if (QLineEdit* e = lineEdit(field)) {
        e->setText(text);
    } else if (QComboBox* c = comboBox(field)) {
        // The text is trimmed for the lookup. If no item matches, an editable combo shows the raw
        // text and a fixed one is cleared.
        const int i = c->findText(text.trimmed());
        if (i >= 0)
            c->setCurrentIndex(i);
        else if (c->isEditable())
            c->setEditText(text);
        else
            c->setCurrentIndex(-1);
    }
}

FieldValues MasterListWindow::boxValues() const
{
    FieldValues v;
    // Every field is included in config order, including boxes that are disabled.
    for (const QString& f : m_boxOrder)
        v.insert(f, boxText(f));
    return v;
}

FieldValues MasterListWindow::currentRowValues() const
{
    FieldValues v;
    const int row = m_grid->currentRow();
    // With no current row the map is empty, which callers can check with isEmpty().
    if (row < 0 || row >= m_grid->rowCount())
        return v;
    for (const QString& f : m_boxOrder)
        v.insert(f, m_grid->rowValue(row, f).toString());
    return v;
}

bool MasterListWindow::boxesEnabled() const
{
    // The first box stands for all of them; a config with no columns counts as disabled.
    return !m_boxOrder.isEmpty() && box(m_boxOrder.first())->isEnabled();
}

void MasterListWindow::setBoxesMode(int mode)
{
    // Clearing the combos fires their change signals, and m_filling keeps those from counting as
    // typing or starting a filter.
    m_filling = true;
    if (QWidget* area = findChild<QWidget*>(QStringLiteral("boxArea")))
        SetEditsMode(area, mode);
    for (QWidget* w : std::as_const(m_boxes)) {
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // Modes 0 and 1 clear the combos; mode 2 keeps their current selection.
            if (mode == 0 || mode == 1) {
                combo->setCurrentIndex(-1);
                if (combo->isEditable())
                    combo->clearEditText();
                combo->setEnabled(mode == 1);
                setComboBase(combo, mode == 1);
            } else if (mode == 2) {
                combo->setEnabled(true);
                setComboBase(combo, true);
            }
        }
    }
    m_filling = false;
    // After any mode switch the boxes hold no unsaved user edits.
    m_typed = false;
}

void MasterListWindow::focusBox(const QString& field)
{
    // The fallback order is the argument, then setup.focusField, then the first box.
    QString f = field.isEmpty() ? m_setup.focusField : field;
    if (f.isEmpty() && !m_boxOrder.isEmpty())
        f = m_boxOrder.first();
    if (QWidget* w = box(f))
        w->setFocus(Qt::OtherFocusReason);
}

void MasterListWindow::focusNextBox(const QString& field)
{
    // An unknown field gives -1, so the search starts at the first box. From the last box, nothing
    // moves.
    const int i = m_boxOrder.indexOf(field);
    for (int j = i + 1; j < m_boxOrder.size(); ++j) {
        QWidget* w = box(m_boxOrder.at(j));
        if (w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void MasterListWindow::showRows(const Rows& rows)
{
    m_grid->setRows(rows);
}

void MasterListWindow::reload(bool opening)
{
    try {
        // On a database error the message is shown and the grid keeps its old rows.
        showRows(opening ? m_logic->loadOpening() : m_logic->loadAll());
    } catch (const DbError& e) {
        m_session.prompter.error(e.message());
    }
}

void MasterListWindow::startNew()
{
    // With no edited row, the next save gets an empty original and is treated as new.
    m_editedRow.reset();
    setBoxesMode(1);
    m_mode = ListMode::Edit;
    focusBox({});
}

void MasterListWindow::startFind()
{
    m_editedRow.reset();
    // FilterOnce runs a single filter with the current box values and leaves the mode and boxes
    // unchanged.
    if (m_setup.find == FindBehaviour::FilterOnce) {
        runFilter();
        return;
    }
    setBoxesMode(1);
    m_mode = ListMode::Query;
    // The boxes were just emptied, so this first filter runs with empty values.
    runFilter();
    focusBox({});
}

void MasterListWindow::runFilter()
{
    try {
        showRows(m_logic->filter(boxValues()));
    } catch (const DbError& e) {
        m_session.prompter.error(e.message());
    }
}

void MasterListWindow::boxChanged(const QString& field)
{
    // Only changes the user makes in Edit mode count as typing.
    if (!m_filling && m_mode == ListMode::Edit)
        m_typed = true;
    // Live filtering happens only in Query mode under the QueryMode find behaviour.
    if (m_filling || m_mode != ListMode::Query || m_setup.find != FindBehaviour::QueryMode)
        return;
    // An empty trigger list lets every box start the filter.
    if (!m_setup.filterTriggers.isEmpty() && !m_setup.filterTriggers.contains(field))
        return;
    runFilter();
}

void MasterListWindow::rowClicked(int row)
{
    if (row < 0 || row >= m_grid->rowCount())
        return;
    // Calls made by code may name a row that is not current, and currentRowValues reads the
    // current row.
    if (m_grid->currentRow() != row)
        m_grid->setCurrentRow(row);
    m_mode = ListMode::Edit;
    m_filling = true;
    // Only columns marked fillFromRow are copied; the others keep their text.
    for (const MasterColumn& c : m_logic->config().columns) {
        if (c.fillFromRow)
            setBoxText(c.field, m_grid->rowValue(row, c.field).toString().trimmed());
    }
    m_filling = false;
    m_typed = false;
    // The snapshot is taken after filling, so it serves as the original the next save updates.
    m_editedRow = currentRowValues();
}

void MasterListWindow::save()
{
    // startNew clears m_editedRow, so a save that starts this way is treated as new.
    if (m_setup.newBeforeSave && !boxesEnabled())
        startNew();
    const FieldValues values = boxValues();
    // Without a clicked row, the logic receives an empty original.
    const SaveResult r = m_logic->save(values, m_editedRow.value_or(FieldValues{}));
    if (r == SaveResult::Inserted || r == SaveResult::Updated)
        m_editedRow.reset();
    afterSaved(r, values);
}

void MasterListWindow::afterSaved(SaveResult result, const FieldValues& values)
{
    if (result == SaveResult::Inserted || result == SaveResult::Updated) {
        m_typed = false;
        // Inserts and updates each follow their own setup policy; KeepBoxes leaves the boxes as
        // they are.
        const AfterSave what = result == SaveResult::Inserted ? m_setup.afterInsert : m_setup.afterUpdate;
        if (what == AfterSave::EmptyBoxes) {
            setBoxesMode(1);
        } else if (what == AfterSave::DisableBoxes) {
            setBoxesMode(0);
            m_mode = ListMode::None;
        }
        try {
            // For example, saving a new customer named X shows only the rows where the
            // showOnlyField equals X.
            if (result == SaveResult::Inserted && m_setup.listAfterInsert == ListAfterSave::OnlyByName)
                showRows(
                    m_logic->loadWhereEquals(m_setup.showOnlyField, values.value(m_setup.showOnlyField)));
            else
                showRows(m_logic->loadAll());
        } catch (const DbError& e) {
            m_session.prompter.error(e.message());
        }
        return;
    }
    // Refused moves the focus to the field the logic reports missing; Failed reloads the list. Any
    // other result changes nothing.
    if (result == SaveResult::Refused)
        focusBox(m_logic->missingField());
    if (result == SaveResult::Failed)
        reload();
}

void MasterListWindow::removeCurrent()
{
    // With no checkbox present, removal always asks.
    const bool ask = !m_deleteAsk || m_deleteAsk->isChecked();
    const DeleteResult r = m_logic->remove(currentRowValues(), boxValues(), ask);
    if (r == DeleteResult::Deleted)
        m_editedRow.reset();
    afterDeleted(r);
}

void MasterListWindow::afterDeleted(DeleteResult result)
{
    if (result == DeleteResult::Deleted) {
        m_typed = false;
        // DisableBoxes disables and empties the combos; after that, every policy other than
        // KeepBoxes empties all boxes, line edits included.
        if (m_setup.afterDelete == AfterSave::DisableBoxes) {
            setBoxesMode(0);
            m_mode = ListMode::None;
        }
        if (m_setup.afterDelete != AfterSave::KeepBoxes) {
            m_filling = true;
            for (const QString& f : std::as_const(m_boxOrder)) {
                if (QLineEdit* e = lineEdit(f))
                    e->clear();
                else if (QComboBox* c = comboBox(f))
                    c->setCurrentIndex(-1);
            }
            m_filling = false;
        }
    }
    // Every result except Cancelled reloads the list, failures included.
    if (result != DeleteResult::Cancelled)
        reload();
}

void MasterListWindow::sortList()
{
    // The base sort only reloads, so the order is whatever loadAll returns.
    reload();
}

void MasterListWindow::exportList()
{
    // When the grid is empty, the logic's message is shown instead of exporting.
    if (m_grid->rowCount() == 0) {
        m_session.prompter.message(m_logic->config().emptyExportMessage);
        return;
    }
    ExportGridToExcel(this, m_session, m_setup.exportName, *m_grid);
}

void MasterListWindow::printList()
{
    // A right is checked only when the setup names one; without it, nothing is printed.
    if (!m_setup.printRight.isEmpty() && !CheckRight(m_session, m_setup.printRight, MessageKind::Information))
        return;
    try {
        // The operation log entry is written before the report is built.
        if (!m_setup.printLogText.isEmpty()) {
            const LoginContext& l = m_session.login;
            WriteOperationLog(m_session.db, l.ComputerName, l.OperatorName, l.JobNo, QStringLiteral("一般"),
                              m_setup.printLogText);
        }
        Report report;
        report.setTitle(m_setup.title);
        report.setDatabase(&m_session.db);
        report.setCompanyData(ReadCompanyData(m_session.db));
        // The dataset uses the logic's last condition and configured order, so the printout
        // follows the last query.
        report.setDataSet(
            m_logic->select(m_logic->selectList(), m_logic->lastCondition(), m_logic->config().orderBy));
        LoadReportTemplate(this, report, m_session.programFolder, m_setup.printTemplate);
    } catch (const DbError& e) {
        m_session.prompter.error(e.message());
    }
}

void MasterListWindow::reject()
{
    // When the user declines to discard unsaved edits, the window stays open; both the exit button
    // and Escape come through here.
    if (hasUnsavedEdits() && !m_session.prompter.ask(discardEditsText(), QStringLiteral("系统提示")))
        return;
    QDialog::reject();
}

void MasterListWindow::keyPressEvent(QKeyEvent* event)
{
    // Enter is handled by the boxes; it must not close the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool MasterListWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The search walks m_boxes to find the field whose box received the key.
            for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it) {
                if (it.value() != watched)
                    continue;
                auto* combo = qobject_cast<QComboBox*>(it.value());
                // While the popup is open, the event goes on to the combo so Enter picks the
                // highlighted item.
                if (combo && combo->view()->isVisible())
                    return false;
                if (m_setup.saveOnEnter.contains(it.key()))
                    save();
                else
                    focusNextBox(it.key());
                // Returning true consumes Enter, so neither the combo nor the dialog acts on it
                // again.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace mzt
