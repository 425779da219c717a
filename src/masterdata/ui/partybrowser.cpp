/*
 * Builds the two partner-picking dialogs. PartyBrowseDialog lays out one fuzzy filter box per
 * caption, a button bar and a DataGrid. Every keystroke in a filter calls reload, which gathers
 * all filter texts for the subclass's filteredRows. fill shows a DbError through the prompter
 * instead of letting it escape. Activating a row, or an empty grid, goes through takeRow to the
 * subclass's take, and only a true answer accepts the dialog. PartyPickList shows a fixed set of
 * rows and stores the texts of the activated row before accepting.
 */
#include "partybrowser.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace mzt {

namespace {

QLabel* hintLabel(const QString& text, QWidget* parent)
{
    auto* hint = new QLabel(text, parent);
    hint->setStyleSheet(QStringLiteral("color: #1f4e9a;"));
    return hint;
}

} // namespace

PartyBrowseDialog::PartyBrowseDialog(Session& session, const PartyBrowseLayout& layout, QWidget* parent)
    : QDialog(parent), m_s(session)
{
    setObjectName(layout.objectName);
    setWindowTitle(layout.title);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(8, 8, 8, 8);
    top->setSpacing(6);

    auto* filters = new QGridLayout;
    filters->setHorizontalSpacing(6);
    // Clamped to at least 1 so that a zero or negative filtersPerRow cannot divide by zero. With 3
    // per row, the fifth caption (index 4) lands in row 1, with its label in grid column 2 and its
    // box in column 3.
    const int perRow = std::max(1, layout.filtersPerRow);
    for (const QString& caption : layout.filterCaptions) {
        // Read before the append below, so it counts only the boxes already placed.
        const int index = int(m_filters.size());
        const int row = index / perRow;
        const int column = (index % perRow) * 2;
        auto* label = new QLabel(caption, this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* edit = new QLineEdit(this);
        edit->setPlaceholderText(QStringLiteral("支持模糊查找"));
        edit->setToolTip(QStringLiteral("支持模糊查找"));
        edit->setMinimumWidth(120);
        label->setBuddy(edit);
        filters->addWidget(label, row, column);
        filters->addWidget(edit, row, column + 1);
        filters->setColumnStretch(column + 1, 1);
        // Each change asks the subclass for fresh rows; nothing is filtered locally.
        connect(edit, &QLineEdit::textChanged, this, [this] { reload(); });
        // Enter takes the one party the filters leave; with several it goes to the list.
        connect(edit, &QLineEdit::returnPressed, this, [this] {
            if (m_grid->rowCount() == 1)
                takeRow(0);
            else
                m_grid->view()->setFocus();
        });
        m_filters.append(edit);
    }
    top->addLayout(filters);

    m_bar = new QHBoxLayout;
    m_bar->addStretch(1);
    m_add = new QPushButton(layout.addCaption, this);
    auto* exit = new QPushButton(layout.exitCaption, this);
    for (QPushButton* b : {m_add, exit}) {
        // Not auto-default, so Enter in a filter box never clicks add or exit; the returnPressed
        // handler above decides instead.
        b->setAutoDefault(false);
        m_bar->addWidget(b);
    }
    connect(m_add, &QPushButton::clicked, this, [this] { addNew(); });
    connect(exit, &QPushButton::clicked, this, [this] { reject(); });
    top->addLayout(m_bar);

    m_grid = new DataGrid(this);
    m_grid->setColumns(layout.columns);
    top->addWidget(m_grid, 1);
    connect(m_grid, &DataGrid::rowActivated, this, [this](int row) { takeRow(row); });
    // An activation with no row reaches take as -1, which becomes an empty optional.
    connect(m_grid, &DataGrid::emptyActivated, this, [this] { takeRow(-1); });
    top->addWidget(hintLabel(layout.hint, this));
    resize(layout.size);
}

void PartyBrowseDialog::addChoice(QWidget* choice)
{
    // The bar starts with a stretch at index 0, so choices inserted at 0, 1, … sit left of it in
    // call order, and the stretch pushes the two buttons to the right.
    m_bar->insertWidget(m_choices++, choice);
}

void PartyBrowseDialog::showOpening()
{
    fill([this] { return openingRows(); });
    // The second filter box gets the focus only when there are at least two; with a single box no
    // focus is set here.
    if (m_filters.size() > 1)
        m_filters.at(1)->setFocus();
}

void PartyBrowseDialog::reload()
{
    QStringList boxes;
    for (const QLineEdit* edit : std::as_const(m_filters))
        boxes.append(edit->text());
    // Capturing boxes by reference holds because fill calls read before reload returns.
    fill([this, &boxes] { return filteredRows(boxes); });
}

void PartyBrowseDialog::addNew()
{
    addPartner();
    reload();
}

// On a DbError the grid keeps the rows it showed before.
void PartyBrowseDialog::fill(const std::function<Rows()>& read)
{
    try {
        m_grid->setRows(read());
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
}

void PartyBrowseDialog::takeRow(int row)
{
    std::optional<FieldValues> values;
    // An out-of-range row leaves values empty, so take sees it the same way as -1.
    if (row >= 0 && row < m_grid->rowCount())
        values = m_grid->rowTexts(row);
    if (take(values))
        accept();
}

PartyPickList::PartyPickList(const QString& objectName, const QString& title, const QList<GridColumn>& columns,
                             const QString& hint, const QSize& size, const Rows& rows, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(6, 6, 6, 6);
    m_grid = new DataGrid(this);
    m_grid->setColumns(columns);
    m_grid->setRows(rows);
    top->addWidget(m_grid, 1);
    top->addWidget(hintLabel(hint, this));
    connect(m_grid, &DataGrid::rowActivated, this, [this](int row) { takeRow(row); });
    resize(size);
    m_grid->view()->setFocus();
}

void PartyPickList::takeRow(int row)
{
    // Out-of-range rows are ignored. Esc rejects the dialog, so pickedRow stays empty.
    if (row < 0 || row >= m_grid->rowCount())
        return;
    m_picked = m_grid->rowTexts(row);
    accept();
}

} // namespace mzt
