/*
 * Implements a three-page import dialog for the ImportTarget given at construction, plus a table
 * model for worksheet rows and the preview. Page one builds the ordered list of target entries,
 * starting from the spec's required ones; for goods a category must also be chosen. Page two opens
 * a workbook with OpenImportWorkbook and reads one worksheet at a time with ReadImportSheet into
 * m_sheet. Page three maps the data rows onto the chosen entries with ImportPreview and passes
 * them to RunImport. Sheet columns fill the entries by position, so the order in the chosen list
 * decides which column lands where. goNext checks each page before moving on.
 */
#include "dataimport_frm.h"

#include "categories.h"
#include "goods.h"
#include "prompter.h"
#include "session.h"
#include "splebei_new_frm.h"
#include "tree_check_frm.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace mzt {

// Rows of texts under their titles, for the worksheet and the preview: a model over the
// rows as read, so that a sheet of ten thousand rows shows at once.
class ImportRowsModel final : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces titles and rows inside one reset, so every attached view refetches everything. The
    // column count is passed separately because rows can be shorter than the widest one.
    void setRows(QStringList titles, QList<QStringList> rows, int columns)
    {
        beginResetModel();
        m_titles = std::move(titles);
        m_rows = std::move(rows);
        m_columns = columns;
        endResetModel();
    }
    void clear() { setRows({}, {}, 0); }

    // A flat table: only the invisible root has rows or columns.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_columns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        // value() gives an empty string past the end of a short row, so ragged sheet rows show
        // blanks instead of reading out of range. Tooltips repeat the text so cut-off cells can be
        // read.
        return m_rows.at(index.row()).value(index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        // Row headers count from one, e.g. section 0 shows 1.
        if (orientation == Qt::Vertical)
            return section + 1;
        return m_titles.value(section);
    }

private:
    QStringList m_titles;
    QList<QStringList> m_rows;
    // Set only by setRows; it does not depend on the length of any row.
    int m_columns = 0;
};

namespace {

// These captions are also the keys in m_buttons, so lookups through button() must use the same
// strings.
const QString nextCaption = QStringLiteral("下一步>>");
const QString backCaption = QStringLiteral("<<上一步");
const QString cancelCaption = QStringLiteral("取消");
const QString importCaption = QStringLiteral("确定导入");

// Worksheet column letters: A … Z, AA …
QString columnLetters(int column)
{
    QString out;
    // Bijective base 26. For column 27: n starts at 28, 27 % 26 gives 'B', then n becomes 1 and 0
    // % 26 gives 'A', so the result is "AB". Column 25 gives just "Z".
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        out.prepend(QChar(u'A' + (n - 1) % 26));
    return out;
}

// Shared read-only setup for the sheet and preview tables. A fixed row height taken from the font
// keeps large sheets from being sized row by row.
QTableView* makeRowsView(ImportRowsModel* model, QWidget* parent)
{
    auto* view = new QTableView(parent);
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setAlternatingRowColors(true);
    view->setWordWrap(false);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setDefaultSectionSize(110);
    view->horizontalHeader()->setHighlightSections(false);
    return view;
}

// Exact-text linear scan, used to keep the chosen list free of duplicate entries.
bool containsText(const QListWidget* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text)
            return true;
    return false;
}

} // namespace

ImportWizard::ImportWizard(Session& session, ImportTarget target, QWidget* parent)
    : QDialog(parent), m_s(session), m_spec(importSpec(target))
{
    setObjectName(m_spec.windowClass);
    setWindowTitle(m_spec.caption);
    resize(900, 620);

    // The pages are built first because the steps below use m_all, m_chosen and m_categories,
    // which the page builders create.
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(buildColumnsPage());
    m_pages->addWidget(buildSheetPage());
    m_pages->addWidget(buildPreviewPage());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);

    // A failing catalogue query leaves m_all empty, but the dialog still opens with the required
    // entries that resetChosen adds.
    try {
        m_all->addItems(ImportableEntries(m_s.db, m_spec));
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
    resetChosen();
    // m_categories exists only for goods; buildColumnsPage creates it.
    if (m_categories)
        reloadCategories();
    if (m_all->count() > 0)
        m_all->setCurrentRow(0);
    setStep(ColumnsStep);
}

ImportWizard::~ImportWizard() = default;

int ImportWizard::step() const
{
    return m_pages->currentIndex();
}

QPushButton* ImportWizard::button(const QString& caption) const
{
    // Looks in the current page first, because the back, next and cancel captions repeat on
    // several pages. Otherwise it takes the first page, in page order, that has the caption.
    if (QPushButton* b = m_buttons[step()].value(caption))
        return b;
    for (const auto& page : m_buttons)
        if (QPushButton* b = page.value(caption))
            return b;
    return nullptr;
}

QPushButton* ImportWizard::makeButton(int page, const QString& caption, const std::function<void()>& handler)
{
    auto* b = new QPushButton(caption, this);
    // Without auto-default, a button does not become the dialog's default just by having focus, so
    // Enter in the lists reaches the event filter.
    b->setAutoDefault(false);
    b->setMinimumWidth(qMax(90, b->sizeHint().width() + 8));
    connect(b, &QPushButton::clicked, this, handler);
    // Keyed by caption per page: a second button with the same caption on one page would replace
    // the first in the lookup.
    m_buttons[page].insert(caption, b);
    return b;
}

QWidget* ImportWizard::buildColumnsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // Only goods imports get the category box, and they lose the add-all and reset buttons below.
    const bool goods = m_spec.target == ImportTarget::Goods;

    if (goods) {
        auto* box = new QGroupBox(page);
        auto* g = new QHBoxLayout(box);
        auto* label = new QLabel(QStringLiteral("品类*"), box);
        m_categories = new QListWidget(box);
        m_categories->setObjectName(QStringLiteral("categories"));
        m_categories->setFixedHeight(110);
        m_categories->setMinimumWidth(300);
        label->setBuddy(m_categories);
        auto* buttons = new QVBoxLayout;
        buttons->addWidget(makeButton(ColumnsStep, QStringLiteral("增加品类>"), [this] { addCategory(); }));
        QPushButton* tree = makeButton(ColumnsStep, QStringLiteral("树状选择>"), [this] { pickCategory(); });
        tree->setToolTip(QStringLiteral("当类别多时，可以使用这个来方便选择"));
        buttons->addWidget(tree);
        buttons->addStretch();
        g->addWidget(label, 0, Qt::AlignTop);
        g->addWidget(m_categories);
        g->addLayout(buttons);
        auto* hint = new QLabel(QStringLiteral("当类别多时，可以使用这个来方便选择"), box);
        hint->setStyleSheet(QStringLiteral("color: #555;"));
        g->addWidget(hint, 1, Qt::AlignTop);
        layout->addWidget(box);
    }

    auto* lists = new QHBoxLayout;
    auto* allBox = new QVBoxLayout;
    auto* allTitle = new QLabel(QStringLiteral("<%1>表的全部列").arg(m_spec.tableTitle), page);
    allTitle->setTextFormat(Qt::PlainText);
    m_all = new QListWidget(page);
    m_all->setObjectName(QStringLiteral("allColumns"));
    allTitle->setBuddy(m_all);
    allBox->addWidget(allTitle);
    allBox->addWidget(m_all);

    auto* moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(makeButton(ColumnsStep, QStringLiteral(">"), [this] { addSelected(); }));
    moves->addWidget(makeButton(ColumnsStep, QStringLiteral("<"), [this] { removeSelected(); }));
    if (!goods) {
        moves->addSpacing(12);
        moves->addWidget(makeButton(ColumnsStep, QStringLiteral(">>"), [this] { addAll(); }));
        moves->addWidget(makeButton(ColumnsStep, QStringLiteral("<<"), [this] { resetChosen(); }));
    }
    moves->addStretch();

    auto* chosenBox = new QVBoxLayout;
    auto* chosenTitle = new QLabel(QStringLiteral("<%1>表要导入的列").arg(m_spec.tableTitle), page);
    chosenTitle->setTextFormat(Qt::PlainText);
    m_chosen = new QListWidget(page);
    m_chosen->setObjectName(QStringLiteral("chosenColumns"));
    chosenTitle->setBuddy(m_chosen);
    chosenBox->addWidget(chosenTitle);
    chosenBox->addWidget(m_chosen);

    auto* order = new QVBoxLayout;
    order->addStretch();
    order->addWidget(makeButton(ColumnsStep, QStringLiteral("上移"), [this] { moveUp(); }));
    order->addWidget(makeButton(ColumnsStep, QStringLiteral("下移"), [this] { moveDown(); }));
    order->addSpacing(16);
    auto* note = new QLabel(QStringLiteral("<<-Excel 表格中的列要与这里面的列相对应才能导入正确的资料"), page);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setFixedWidth(170);
    note->setStyleSheet(QStringLiteral("color: #a00000;"));
    order->addWidget(note);
    order->addStretch();

    lists->addLayout(allBox, 1);
    lists->addLayout(moves);
    lists->addLayout(chosenBox, 1);
    lists->addLayout(order);
    layout->addLayout(lists, 1);

    auto* hint = new QLabel(QStringLiteral("回车或双击把列加入或移出要导入的列，Delete 移出，Ctrl+↑/↓ 调整顺序。"), page);
    hint->setStyleSheet(QStringLiteral("color: #555;"));
    layout->addWidget(hint);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(makeButton(ColumnsStep, nextCaption, [this] { goNext(); }));
    bottom->addWidget(makeButton(ColumnsStep, cancelCaption, [this] { reject(); }));
    layout->addLayout(bottom);

    // Double-click and the key filter route to the same add and remove methods as the buttons.
    // currentRowChanged keeps the up and down buttons in step with every row change, including
    // those made by moveUp and moveDown.
    connect(m_all, &QListWidget::itemDoubleClicked, this, [this] { addSelected(); });
    connect(m_chosen, &QListWidget::itemDoubleClicked, this, [this] { removeSelected(); });
    connect(m_chosen, &QListWidget::currentRowChanged, this, [this] { syncMoveButtons(); });
    m_all->installEventFilter(this);
    m_chosen->installEventFilter(this);
    return page;
}

QWidget* ImportWizard::buildSheetPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* top = new QHBoxLayout;
    top->addWidget(makeButton(SheetStep, QStringLiteral("打开Excel 文件..."), [this] { chooseWorkbook(); }));
    m_file = new QLabel(page);
    m_file->setTextFormat(Qt::PlainText);
    m_file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(m_file, 1);
    layout->addLayout(top);

    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* sheetsTitle = new QLabel(QStringLiteral("选择Excel文件工作表："), page);
    m_sheets = new QListWidget(page);
    m_sheets->setObjectName(QStringLiteral("sheets"));
    m_sheets->setFixedWidth(180);
    sheetsTitle->setBuddy(m_sheets);
    left->addWidget(sheetsTitle);
    left->addWidget(m_sheets, 1);
    m_titleRow = new QCheckBox(QStringLiteral("第一行是列标题"), page);
    m_titleRow->setChecked(true);
    m_titleRow->setToolTip(QStringLiteral("勾选时工作表的第一行作为列标题，不导入"));
    left->addWidget(m_titleRow);
    middle->addLayout(left);

    auto* dataBox = new QGroupBox(QStringLiteral("当前打开的Excel 文件工作表数据"), page);
    auto* dataLayout = new QVBoxLayout(dataBox);
    m_sheetModel = new ImportRowsModel(this);
    m_sheetView = makeRowsView(m_sheetModel, dataBox);
    m_sheetView->setObjectName(QStringLiteral("sheetData"));
    dataLayout->addWidget(m_sheetView);
    middle->addWidget(dataBox, 1);
    layout->addLayout(middle, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(makeButton(SheetStep, backCaption, [this] { goBack(); }));
    bottom->addWidget(makeButton(SheetStep, nextCaption, [this] { goNext(); }));
    bottom->addWidget(makeButton(SheetStep, cancelCaption, [this] { reject(); }));
    layout->addLayout(bottom);

    connect(m_sheets, &QListWidget::currentTextChanged, this, [this](const QString& name) {
        // Rereads only when a different sheet is chosen. openWorkbook and showSheet also block
        // this list's signals while they change it, so a file is not read twice.
        if (!name.isEmpty() && (!m_sheet || m_sheet->name != name))
            showSheet(name);
    });
    // Toggling the title row rebuilds the headers and rows from m_sheet without rereading the
    // file.
    connect(m_titleRow, &QCheckBox::toggled, this, [this] { fillSheetView(); });
    return page;
}

QWidget* ImportWizard::buildPreviewPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* box = new QGroupBox(QStringLiteral("导入资料后的预览效果"), page);
    auto* boxLayout = new QVBoxLayout(box);
    m_previewModel = new ImportRowsModel(this);
    m_previewView = makeRowsView(m_previewModel, box);
    m_previewView->setObjectName(QStringLiteral("preview"));
    boxLayout->addWidget(m_previewView);
    layout->addWidget(box, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(makeButton(PreviewStep, backCaption, [this] { goBack(); }));
    // Kept so setStep can focus it and runImport can use its enabled state as a guard against
    // running twice.
    m_importButton = makeButton(PreviewStep, importCaption, [this] { runImport(); });
    bottom->addWidget(m_importButton);
    bottom->addWidget(makeButton(PreviewStep, cancelCaption, [this] { reject(); }));
    layout->addLayout(bottom);
    return page;
}

void ImportWizard::setStep(int step)
{
    m_pages->setCurrentIndex(step);
    switch (step) {
    case ColumnsStep:
        m_all->setFocus();
        syncMoveButtons();
        break;
    case SheetStep:
        // With no workbook open yet there are no sheets, so focus goes to the open-file button.
        if (m_sheets->count() > 0)
            m_sheets->setFocus();
        else
            button(QStringLiteral("打开Excel 文件..."))->setFocus();
        break;
    case PreviewStep:
        m_importButton->setFocus();
        break;
    }
}

// ---- Step one ----------------------------------------------------------------------------

QStringList ImportWizard::chosenEntries() const
{
    QStringList out;
    for (int i = 0; i < m_chosen->count(); ++i)
        out << m_chosen->item(i)->text();
    return out;
}

void ImportWizard::addSelected()
{
    QListWidgetItem* item = m_all->currentItem();
    if (!item)
        return;
    // Duplicates are ignored, but the cursor in m_all still advances below, so pressing ">"
    // repeatedly walks down the catalogue.
    if (!containsText(m_chosen, item->text())) {
        m_chosen->addItem(item->text());
        m_chosen->setCurrentRow(m_chosen->count() - 1);
    }
    // The next entry is ready for the next ">".
    if (m_all->currentRow() + 1 < m_all->count())
        m_all->setCurrentRow(m_all->currentRow() + 1);
}

void ImportWizard::removeSelected()
{
    QListWidgetItem* item = m_chosen->currentItem();
    if (!item)
        return;
    // Required entries cannot leave the chosen list; the spec's warning text is shown instead.
    if (m_spec.required.contains(item->text())) {
        m_s.prompter.warn(m_spec.requiredText);
        return;
    }
    // takeItem hands the item over to the caller, so it is deleted here.
    delete m_chosen->takeItem(m_chosen->row(item));
    syncMoveButtons();
}

void ImportWizard::addAll()
{
    // Replaces any earlier choice and order with the full catalogue order.
    m_chosen->clear();
    for (int i = 0; i < m_all->count(); ++i)
        m_chosen->addItem(m_all->item(i)->text());
    // A required entry missing from the catalogue still stays in the list.
    for (const QString& r : m_spec.required)
        if (!containsText(m_chosen, r))
            m_chosen->addItem(r);
    m_chosen->setCurrentRow(0);
    syncMoveButtons();
}

void ImportWizard::resetChosen()
{
    m_chosen->clear();
    // Back to only the required entries, in the spec's order.
    m_chosen->addItems(m_spec.required);
    m_chosen->setCurrentRow(0);
    syncMoveButtons();
}

void ImportWizard::moveUp()
{
    const int row = m_chosen->currentRow();
    if (row <= 0)
        return;
    // Take and reinsert swaps it with the row above, e.g. row 2 moves to 1 and the old row 1
    // becomes 2.
    m_chosen->insertItem(row - 1, m_chosen->takeItem(row));
    m_chosen->setCurrentRow(row - 1);
}

void ImportWizard::moveDown()
{
    const int row = m_chosen->currentRow();
    // Nothing to do with no current row or on the last row.
    if (row < 0 || row + 1 >= m_chosen->count())
        return;
    m_chosen->insertItem(row + 1, m_chosen->takeItem(row));
    m_chosen->setCurrentRow(row + 1);
}

void ImportWizard::syncMoveButtons()
{
    const int row = m_chosen->currentRow();
    // Up is enabled only below the first row, down only above the last one. With no current row
    // (-1) both are disabled.
    if (QPushButton* up = m_buttons[ColumnsStep].value(QStringLiteral("上移")))
        up->setEnabled(row > 0);
    if (QPushButton* down = m_buttons[ColumnsStep].value(QStringLiteral("下移")))
        down->setEnabled(row >= 0 && row + 1 < m_chosen->count());
}

void ImportWizard::reloadCategories()
{
    if (!m_categories)
        return;
    // The selected code is read before clearing and reselected afterwards, so a reload keeps the
    // user's choice when the code still exists.
    const QString current = categoryCode();
    m_categories->clear();
    try {
        const Rows rows = m_s.db.query(QStringLiteral("select 类名,编码 from 类别 order by 类名"));
        for (const Row& r : rows) {
            const QString name = r.value(0).toString().trimmed();
            const QString code = r.value(1).toString().trimmed();
            // Shown as name(code); the code, kept in UserRole, is what categoryCode and
            // selectCategory compare.
            auto* item = new QListWidgetItem(name + QLatin1Char('(') + code + QLatin1Char(')'), m_categories);
            item->setData(Qt::UserRole, code);
        }
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
    if (!current.isEmpty())
        selectCategory(current);
}

QString ImportWizard::categoryCode() const
{
    // The current item must also be selected, so a current but deselected row counts as no
    // category.
    if (!m_categories || !m_categories->currentItem() || !m_categories->currentItem()->isSelected())
        return {};
    return m_categories->currentItem()->data(Qt::UserRole).toString();
}

bool ImportWizard::selectCategory(const QString& code)
{
    if (!m_categories)
        return false;
    for (int i = 0; i < m_categories->count(); ++i) {
        if (m_categories->item(i)->data(Qt::UserRole).toString() == code) {
            m_categories->setCurrentRow(i);
            // Selected explicitly because categoryCode needs selection, not just a current row.
            m_categories->item(i)->setSelected(true);
            m_categories->scrollToItem(m_categories->item(i));
            return true;
        }
    }
    return false;
}

void ImportWizard::addCategory()
{
    GoodsList goods(m_s);
    // Only when the goods list allows managing. The list is reloaded whatever the editor did, so a
    // new category shows and the previous selection is restored.
    if (!goods.mayManage())
        return;
    Tfrm_splebei_new editor(m_s, this, categoryCode());
    editor.exec();
    reloadCategories();
    m_categories->setFocus();
}

void ImportWizard::pickCategory()
{
    Tfrm_tree_check picker(m_s, this, categoryCode());
    // A cancelled picker or no choice leaves the current selection unchanged.
    if (picker.exec() == QDialog::Accepted && picker.chosen())
        selectCategory(picker.chosen()->code);
    m_categories->setFocus();
}

// ---- Step two ----------------------------------------------------------------------------

void ImportWizard::chooseWorkbook()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("请选择相应的Excel文件"), {},
                                                      QStringLiteral("Excel 工作簿 (*.xlsx *.xls)"));
    if (!path.isEmpty())
        openWorkbook(path);
}

bool ImportWizard::openWorkbook(const QString& path)
{
    // Clears everything from the previous workbook first, so a failed open leaves no stale sheet,
    // rows or sheet names behind.
    m_sheet.reset();
    m_sheetModel->clear();
    {
        const QSignalBlocker block(m_sheets);
        m_sheets->clear();
    }
    m_file->clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_workbook = OpenImportWorkbook(path);
    QApplication::restoreOverrideCursor();
    // Failure is either error text or a workbook without sheets. When no error text was given, a
    // generic message is shown, and the workbook is reset so showSheet refuses to read.
    if (!m_workbook.error.isEmpty() || m_workbook.sheetNames.isEmpty()) {
        m_s.prompter.error(m_workbook.error.isEmpty() ? QStringLiteral("打开excel 表出错") : m_workbook.error);
        m_workbook = {};
        return false;
    }
    // showSheet reads by m_workbook.path and does nothing while it is empty, so the chosen path is
    // used when the opener left none.
    if (m_workbook.path.isEmpty())
        m_workbook.path = path;
    m_file->setText(QDir::toNativeSeparators(path));
    {
        // Signals are blocked so selecting row 0 does not read the sheet. showSheet below reads it
        // once, explicitly.
        const QSignalBlocker block(m_sheets);
        m_sheets->addItems(m_workbook.sheetNames);
        m_sheets->setCurrentRow(0);
    }
    const bool shown = showSheet(m_workbook.sheetNames.first());
    m_sheets->setFocus();
    return shown;
}

bool ImportWizard::showSheet(const QString& name)
{
    if (m_workbook.path.isEmpty())
        return false;
    const QString path = m_workbook.path;
    // The error text depends on whether a sheet was already shown before this read.
    const bool first = !m_sheet.has_value();
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<ImportSheet> sheet = ReadImportSheet(path, name, &error);
    QApplication::restoreOverrideCursor();
    // A failed read clears the shown data too, so goNext and runImport see no sheet.
    if (!sheet) {
        m_sheet.reset();
        m_sheetModel->clear();
        const QString text = first ? QStringLiteral("打开excel 表出错") : QStringLiteral("打开文件出错!");
        m_s.prompter.error(error.isEmpty() ? text : error);
        return false;
    }
    m_sheet = std::move(sheet);
    {
        // Brings the list selection in line with the sheet actually shown, without re-entering
        // showSheet through the signal.
        const QSignalBlocker block(m_sheets);
        const QList<QListWidgetItem*> items = m_sheets->findItems(name, Qt::MatchExactly);
        if (!items.isEmpty())
            m_sheets->setCurrentItem(items.first());
    }
    fillSheetView();
    return true;
}

ImportSheet ImportWizard::dataSheet() const
{
    if (!m_sheet)
        return {};
    // With the title-row box checked, the first row is left out of the data that is previewed and
    // imported.
    return m_titleRow->isChecked() ? m_sheet->withoutFirstRow() : *m_sheet;
}

void ImportWizard::fillSheetView()
{
    if (!m_sheet) {
        m_sheetModel->clear();
        return;
    }
    const int columns = m_sheet->columnCount;
    QStringList titles;
    // Headers join the column letters with the title-row text, e.g. "B Name". A blank title cell,
    // or the box unchecked, leaves just "B".
    const bool titleRow = m_titleRow->isChecked() && !m_sheet->rows.isEmpty();
    for (int c = 0; c < columns; ++c) {
        const QString letters = columnLetters(c);
        const QString title = titleRow ? m_sheet->rows.first().value(c).trimmed() : QString();
        titles << (title.isEmpty() ? letters : letters + QLatin1Char(' ') + title);
    }
    // The view shows dataSheet rows, so a title row does not also appear as a data row.
    m_sheetModel->setRows(titles, dataSheet().rows, columns);
}

// ---- Steps ------------------------------------------------------------------------------

void ImportWizard::goNext()
{
    if (step() == ColumnsStep) {
        // Goods need a category before the sheet step; categoryCode is empty when none is
        // selected.
        if (m_categories && categoryCode().isEmpty()) {
            m_s.prompter.warn(QStringLiteral("请先选择类别!"));
            m_categories->setFocus();
            return;
        }
        setStep(SheetStep);
        return;
    }
    if (step() == SheetStep) {
        const ImportSheet data = dataSheet();
        // An empty problem text means the data fits the chosen entries.
        const QString problem = ImportSheetProblem(data, chosenEntries());
        if (!problem.isEmpty()) {
            m_s.prompter.warn(problem);
            // Too few columns: the entries are to be chosen again.
            if (!data.rows.isEmpty())
                setStep(ColumnsStep);
            return;
        }
        // The preview is rebuilt on every advance, so it follows the latest entries, sheet and
        // title-row setting.
        showPreview();
        setStep(PreviewStep);
    }
}

void ImportWizard::goBack()
{
    // Never goes below the first page.
    if (step() > ColumnsStep)
        setStep(step() - 1);
}

void ImportWizard::showPreview()
{
    const QStringList entries = chosenEntries();
    // One preview column per chosen entry, in the chosen order. The import button is re-enabled
    // here in case an earlier cancelled run disabled it.
    m_previewModel->setRows(entries, ImportPreview(dataSheet(), entries), int(entries.size()));
    m_previewView->resizeColumnsToContents();
    m_importButton->setEnabled(true);
}

// ---- Step three --------------------------------------------------------------------------

void ImportWizard::runImport()
{
    // Guards against a second trigger while a run is in progress and against having no sheet.
    if (!m_importButton->isEnabled() || !m_sheet)
        return;
    m_importButton->setEnabled(false);
    const QStringList entries = chosenEntries();
    const ImportSheet data = dataSheet();

    // Imports exactly the rows the preview was built from. The sheet row numbers go with them so
    // skipped rows can be reported by worksheet row.
    ImportRequest request{m_spec, entries, ImportPreview(data, entries)};
    request.rowNumbers = data.rowNumbers;
    request.categoryCode = categoryCode();

    QProgressDialog progress(QStringLiteral("正在导入…"), QStringLiteral("取消"), 0,
                             qMax(1, int(request.rows.size())), this);
    progress.setWindowTitle(m_spec.caption);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    // Reaching the maximum must not hide or reset the dialog before RunImport returns; it is
    // closed explicitly below.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // The callback returns false once cancel is pressed, letting RunImport stop. It takes
    // RunImport's own total when that differs, and clamps the value to the maximum.
    request.progress = [&progress](int done, int all) {
        if (all > 0 && progress.maximum() != all)
            progress.setMaximum(all);
        progress.setValue(qMin(done, progress.maximum()));
        return !progress.wasCanceled();
    };

    ImportReport report;
    try {
        report = RunImport(m_s, request);
    } catch (const DbError& e) {
        // A DbError becomes a failure report, so it is handled like a failure RunImport reports
        // itself.
        report.failure = e.message();
    }
    progress.close();
    m_report = report;

    // A cancel keeps the wizard open with the import button enabled again, so the user can retry.
    if (report.cancelled) {
        m_s.prompter.message(QStringLiteral("导入已取消，没有导入任何资料。"));
        m_importButton->setEnabled(true);
        return;
    }
    if (!report.failure.isEmpty()) {
        // After a failure the error is shown and the wizard still closes as accepted; m_report
        // keeps the report.
        m_s.prompter.error(report.failure);
        accept();
        return;
    }
    showReport(report);
    accept();
}

void ImportWizard::showReport(const ImportReport& report)
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("importReport"));
    dialog.setWindowTitle(m_spec.caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(report.text(), &dialog);
    text->setObjectName(QStringLiteral("reportText"));
    text->setTextFormat(Qt::PlainText);
    QFont bigger = text->font();
    bigger.setPointSizeF(bigger.pointSizeF() * 1.15);
    bigger.setBold(true);
    text->setFont(bigger);
    layout->addWidget(text);
    // Skipped rows get a two-column table of worksheet row and reason, and a larger dialog.
    // Without them only the summary text is shown.
    if (!report.skipped.isEmpty()) {
        layout->addWidget(new QLabel(QStringLiteral("跳过的行:"), &dialog));
        auto* table = new QTableWidget(int(report.skipped.size()), 2, &dialog);
        table->setObjectName(QStringLiteral("skippedRows"));
        table->setHorizontalHeaderLabels({QStringLiteral("工作表行"), QStringLiteral("原因")});
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->verticalHeader()->setVisible(false);
        table->horizontalHeader()->setStretchLastSection(true);
        for (int i = 0; i < report.skipped.size(); ++i) {
            auto* row = new QTableWidgetItem(QString::number(report.skipped.at(i).row));
            row->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(i, 0, row);
            table->setItem(i, 1, new QTableWidgetItem(report.skipped.at(i).reason));
        }
        table->setColumnWidth(0, 80);
        layout->addWidget(table, 1);
        dialog.resize(560, 380);
    } else {
        dialog.resize(380, 120);
    }
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    ok->setFocus();
    dialog.exec();
}

// ---- Keys --------------------------------------------------------------------------------

bool ImportWizard::eventFilter(QObject* watched, QEvent* event)
{
    // Handles keys only for the two column lists, and only unmodified Enter or Delete, or Ctrl+Up
    // and Ctrl+Down. Returning true consumes the key so the list does not act on it too; every
    // other key passes to the base filter.
    if (event->type() == QEvent::KeyPress && (watched == m_all || watched == m_chosen)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == m_all && enter && key->modifiers() == Qt::NoModifier) {
            addSelected();
            return true;
        }
        if (watched == m_chosen) {
            if ((enter || key->key() == Qt::Key_Delete) && key->modifiers() == Qt::NoModifier) {
                removeSelected();
                return true;
            }
            if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_Up) {
                moveUp();
                return true;
            }
            if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_Down) {
                moveDown();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace mzt
