/*
 * Implements the frame that both money lists share. A subclass constructor adds buttons and
 * filters through the add* helpers, which wire every change to refresh(), and then calls finish()
 * to lay out the window and make the first listing. Until then, m_ready keeps refresh() idle.
 * refresh() asks the subclass for rows, keeps them in m_rows and shows them with the count; title
 * clicks become a new sort phrase that lists again. Export works from the grid, while print
 * preview lists again and works from m_rows.
 */
#include "settlementlist.h"

#include "datagrid.h"
#include "gridexport.h"
#include "prompter.h"
#include "report.h"
#include "reportpreview.h"
#include "session.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace mzt {

SettlementListWindow::SettlementListWindow(Session& session, const SettlementUi& ui,
                                           const QString& defaultSort, SettlementListMode mode,
                                           QWidget* parent)
    : QDialog(parent), m_s(session), m_ui(ui), m_logic(session, ui.config), m_sort(defaultSort), m_mode(mode)
{
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    // The filter layout is created unparented and only attached to the window in finish(), so
    // subclasses can fill it first.
    m_filters = new QGridLayout;
    m_filters->setHorizontalSpacing(6);
    m_filters->setVerticalSpacing(6);
}

QPushButton* SettlementListWindow::addButton(const QString& caption, std::function<void()> action)
{
    auto* b = new QPushButton(caption, this);
    // Without auto-default, Enter in a filter box does not press one of the list's buttons.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, std::move(action));
    m_buttons << b;
    return b;
}

QPushButton* SettlementListWindow::button(const QString& caption) const
{
    // The first button with the caption wins; null is returned when none matches.
    for (QPushButton* b : m_buttons) {
        if (b->text() == caption)
            return b;
    }
    return nullptr;
}

QDateEdit* SettlementListWindow::addDateBox(int row, int column, const QString& caption)
{
    auto* box = new QDateEdit(QDate::currentDate(), this);
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    box->setCalendarPopup(true);
    auto* label = new QLabel(caption, this);
    label->setBuddy(box);
    m_filters->addWidget(label, row, column, Qt::AlignRight | Qt::AlignVCenter);
    m_filters->addWidget(box, row, column + 1);
    connect(box, &QDateEdit::dateChanged, this, [this] { refresh(); });
    // The first date box added is the from date; every later one replaces the to date.
    if (!m_from)
        m_from = box;
    else
        m_to = box;
    return box;
}

QLineEdit* SettlementListWindow::addTextFilter(int row, int column, const QString& caption)
{
    auto* box = new QLineEdit(this);
    box->setMinimumWidth(120);
    auto* label = new QLabel(caption, this);
    label->setBuddy(box);
    m_filters->addWidget(label, row, column, Qt::AlignRight | Qt::AlignVCenter);
    m_filters->addWidget(box, row, column + 1);
    connect(box, &QLineEdit::textChanged, this, [this] { refresh(); });
    return box;
}

void SettlementListWindow::addPartyFilter(int row, int column, const QString& caption)
{
    m_party = addTextFilter(row, column, caption);
    auto* find = new QPushButton(m_ui.findParty, this);
    find->setAutoDefault(false);
    m_filters->addWidget(find, row, column + 2);
    connect(find, &QPushButton::clicked, this, [this] { chooseParty(); });
}

void SettlementListWindow::listAgainOnChange(QComboBox* box)
{
    connect(box, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
}

void SettlementListWindow::finish(const QList<GridColumn>& columns, const QString& hint)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : m_buttons)
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);

    // An empty stretching column after the last used one keeps the filters packed at the left.
    m_filters->setColumnStretch(m_filters->columnCount(), 1);
    layout->addLayout(m_filters);

    m_count = new QLabel(QStringLiteral("记录数：0"), this);
    layout->addWidget(m_count);

    m_grid = new DataGrid(this);
    m_grid->setColumns(columns);
    m_grid->setToolTip(hint);
    // The delegate asks the subclass's rowStyle() for each row as it is drawn.
    m_grid->view()->setItemDelegate(
        new RowStyleDelegate([this](int row) { return rowStyle(row); }, m_grid->view()));
    layout->addWidget(m_grid, 1);
    connect(m_grid->view()->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder) { sortByTitle(column); });
    resize(1000, 640);

    // Only now may refresh() run. The date boxes start at today, so the first listing is for
    // today.
    m_ready = true;
    refresh();
}

void SettlementListWindow::setDates(const QDate& from, const QDate& to)
{
    // One listing for both changes.
    const bool ready = m_ready;
    // Clearing m_ready keeps the two dateChanged signals from listing separately. The previous
    // flag is restored, so a window that is not yet finished still lists nothing.
    m_ready = false;
    m_from->setDate(from);
    m_to->setDate(to);
    m_ready = ready;
    refresh();
}

void SettlementListWindow::refresh()
{
    if (!m_ready)
        return;
    try {
        m_rows = readRows();
    } catch (const DbError& e) {
        m_rows = Rows();
        m_s.prompter.error(e.message());
    }
    m_grid->setRows(m_rows);
    m_count->setText(QStringLiteral("记录数：") + QString::number(m_rows.size()));
}

void SettlementListWindow::sortByTitle(int column)
{
    if (column < 0 || column >= m_grid->columns().size())
        return;
    // Example: clicking a column whose field is 欠款 with a descending indicator gives "欠款 DESC"; if
    // that phrase is already in force, nothing is listed again.
    const QString sort =
        m_grid->columns().at(column).field +
        (m_grid->sortOrder() == Qt::DescendingOrder ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    if (sort == m_sort)
        return;
    m_sort = sort;
    refresh();
}

void SettlementListWindow::chooseParty()
{
    if (const std::optional<QString> name = m_ui.browseParty(m_s, this))
        m_party->setText(*name);
}

void SettlementListWindow::exportList()
{
    // Export reads the grid rather than m_rows, so it works on what is on screen.
    if (m_grid->rowCount() == 0) {
        m_s.prompter.warn(QStringLiteral("当前无数据可导出!"));
        return;
    }
    ExportGridToExcel(this, m_s, exportName(), *m_grid);
}

void SettlementListWindow::printPreview()
{
    // Listing again first makes the report match the filters in force, even after an earlier
    // database error emptied m_rows.
    refresh();
    if (m_rows.isEmpty()) {
        m_s.prompter.warn(QStringLiteral("当前没有资料可以打印!"));
        return;
    }
    Report report;
    report.setTitle(reportTitle());
    report.setPeriod(m_from->date(), m_to->date());
    report.setCompanyData(ReadCompanyData(m_s.db));
    report.setDataSet(m_rows);
    LoadReportTemplate(this, report, m_s.programFolder, printTemplate());
}

} // namespace mzt
