/*
 * A goods management dialog that doubles as a goods picker when it is given a selection list:
 * clicked rows are tracked in that list and handed over by closing with accept. The constructor
 * reads the purchase-price right before building the UI, and then streams the first goods list
 * into the grid. Every change of the list goes through showStream: category, query, name sort, and
 * the reloads after add, change and delete. showStream clears m_shownCategory and refreshes the
 * count label. Database errors from the logic object are caught per action and shown through the
 * session's prompter.
 */
#include "spzl_frm.h"

#include "categorytree.h"
#include "datagrid.h"
#include "gridexport.h"
#include "prompter.h"
#include "reportpreview.h"
#include "settings.h"
#include "splebei_new_frm.h"
#include "windowopener.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace mzt {

namespace {

// Maps a stored field name to its grid title. A field not in the table keeps its own name, so 编码
// stays 编码 while 备注 shows as 条形码.
QString titleOf(const QString& field)
{
    static const QHash<QString, QString> titles{
        {QStringLiteral("条码"), QStringLiteral("速记码")},
        {QStringLiteral("品名"), QStringLiteral("品名规格")},
        {QStringLiteral("上限"), QStringLiteral("库存上限")},
        {QStringLiteral("下限"), QStringLiteral("库存下限")},
        {QStringLiteral("供应商"), QStringLiteral("供应商编码")},
        {QStringLiteral("公司名"), QStringLiteral("供应商名称")},
        {QStringLiteral("柜组"), QStringLiteral("商品规格")},
        {QStringLiteral("备注"), QStringLiteral("条形码")},
    };
    return titles.value(field, field);
}

} // namespace

Tfrm_spzl::Tfrm_spzl(Session& session, QWidget* parent, GoodsSelectionList* selection,
                     const QString& warehouse, GoodsWindowOpeners openers)
    : QDialog(parent), m_s(session), m_logic(session), m_selection(selection), m_warehouse(warehouse),
      m_openers(std::move(openers))
{
    setWindowTitle(QStringLiteral("商品资料管理"));
    setObjectName(QStringLiteral("Tfrm_spzl"));
    // If the right check fails, the error is shown and m_seesPurchasePrice stays false, so the 进价
    // column stays hidden.
    try {
        m_seesPurchasePrice = m_logic.canSeePurchasePrice();
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
    // This must follow the right check, because the column setup reads m_seesPurchasePrice. It
    // must also come before showStream, which needs m_grid and m_count.
    buildUi();
    try {
        showStream(m_logic.OpenGoods());
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
}

Tfrm_spzl::~Tfrm_spzl() = default;

void Tfrm_spzl::buildUi()
{
    resize(1100, 680);

    // Buttons.
    auto* bar = new QHBoxLayout;
    // Each button is stored in m_buttons under its caption, so a second button with the same
    // caption would replace the first in the lookup.
    auto addButton = [this, bar](const QString& caption, auto handler) {
        auto* b = new QPushButton(caption, this);
        // No button is auto-default, so Enter typed in a filter box does not also press one of
        // these buttons.
        b->setAutoDefault(false);
        b->setMinimumWidth(b->sizeHint().width() + 8);
        connect(b, &QPushButton::clicked, this, handler);
        bar->addWidget(b);
        m_buttons.insert(caption, b);
        return b;
    };
    addButton(QStringLiteral("新增商品资料"), [this] { addGoods(); });
    addButton(QStringLiteral("修改商品资料"), [this] { changeGoods(); });
    addButton(QStringLiteral("删除商品资料"), [this] { deleteGoods(); });
    addButton(QStringLiteral("类别设置"), [this] { manageCategories(); });
    addButton(QStringLiteral("按品名排序"), [this] { sortByName(); });
    addButton(QStringLiteral("打印商品资料"), [this] { printGoods(); });
    addButton(QStringLiteral("导出EXCEL"), [this] { exportGoods(); });
    // The import button appears only outside picker mode, and only when the window look-up can
    // open the import class.
    if (!isPicker() && CanOpenWindow(importWindowClass()))
        addButton(importCaption(), [this] { importGoods(); });
    bar->addStretch();
    addButton(QStringLiteral("退出管理"), [this] { reject(); });

    // Filter boxes, in two rows so that the window still fits a 1024 wide screen.
    auto* queryBoxGroup = new QGroupBox(QStringLiteral("商品查询(支持模糊查找)"), this);
    auto* qg = new QGridLayout(queryBoxGroup);
    struct FilterBox
    {
        QString field;
        QString caption;
        int row;
        int column;
    };
    // Five boxes laid out on three logical columns: row 0 holds 编码, 条码 and 备注, and row 1 holds 品名
    // and 公司名. This leaves the third slot of row 1 for the search button.
    const FilterBox boxes[] = {
        {QStringLiteral("编码"), QStringLiteral("编码："), 0, 0},
        {QStringLiteral("条码"), QStringLiteral("速记码："), 0, 1},
        {QStringLiteral("备注"), QStringLiteral("条形码："), 0, 2},
        {QStringLiteral("品名"), QStringLiteral("品名："), 1, 0},
        {QStringLiteral("公司名"), QStringLiteral("供应商："), 1, 1},
    };
    for (const FilterBox& b : boxes) {
        auto* e = new QLineEdit(queryBoxGroup);
        e->setMinimumWidth(90);
        connect(e, &QLineEdit::returnPressed, this, [this] { runQuery(); });
        auto* label = new QLabel(b.caption, queryBoxGroup);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Each logical column takes two grid columns, the label at 2*column and the box at
        // 2*column+1. For example, column 2 uses grid columns 4 and 5.
        qg->addWidget(label, b.row, 2 * b.column);
        qg->addWidget(e, b.row, 2 * b.column + 1);
        m_query.insert(b.field, e);
    }
    // Only the box columns 1, 3 and 5 stretch, so the labels keep their natural width.
    for (int c = 1; c < 6; c += 2)
        qg->setColumnStretch(c, 1);
    auto* find = new QPushButton(QStringLiteral("开始查询商品"), queryBoxGroup);
    find->setAutoDefault(false);
    connect(find, &QPushButton::clicked, this, [this] { runQuery(); });
    m_buttons.insert(QStringLiteral("开始查询商品"), find);
    // The search button takes grid row 1, column 5, the box position of the empty third slot.
    qg->addWidget(find, 1, 5, Qt::AlignLeft);

    // Grid.
    m_grid = new DataGrid(this);
    const QString pricePicture = m_s.settings.pricePicture();
    QList<GridColumn> columns;
    for (const QString& f : GoodsList::listFields()) {
        GridColumn c;
        c.field = f;
        c.title = titleOf(f);
        // The stock limits and the small pack show up to two decimals. Price fields use the
        // picture from settings: any name starting with 价格, as well as 进价, 批价 and 售价.
        if (f == QStringLiteral("上限") || f == QStringLiteral("下限") || f == QStringLiteral("小包装")) {
            c.kind = ColumnKind::Number;
            c.picture = QStringLiteral("0.##");
        } else if (f.startsWith(QStringLiteral("价格")) || f == QStringLiteral("进价") ||
                   f == QStringLiteral("批价") || f == QStringLiteral("售价")) {
            c.kind = ColumnKind::Number;
            c.picture = pricePicture;
        } else {
            c.kind = ColumnKind::Text;
        }
        // A count footer is set on 编码, but the footer row is switched off after setColumns.
        if (f == QStringLiteral("编码"))
            c.footer = FooterKind::Count;
        if (f == QStringLiteral("品名"))
            c.width = 240;
        // 进价 is hidden for users without the purchase-price right, including when the right check
        // itself failed.
        c.hidden = f == QStringLiteral("进价") && !m_seesPurchasePrice;
        columns.append(c);
    }
    m_grid->setColumns(columns);
    m_grid->setFooterVisible(false);
    // When a stream finishes, the label replaces its reading text with the final count.
    connect(m_grid, &DataGrid::loadFinished, this, [this] { showCount(); });
    // Activating a row hands the selection over in picker mode, and opens the change editor
    // otherwise.
    connect(m_grid, &DataGrid::rowActivated, this, [this](int) {
        if (isPicker())
            importSelected();
        else
            changeGoods();
    });
    // Clicks on valid cells feed rowClicked, which does nothing outside picker mode.
    connect(m_grid->view(), &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            rowClicked(i.row());
    });

    m_rowMenu = new QMenu(this);
    m_rowMenu->addAction(QStringLiteral("新增商品资料"), this, [this] { addGoods(); });
    m_rowMenu->addAction(QStringLiteral("修改商品资料"), this, [this] { changeGoods(); });
    m_rowMenu->addAction(QStringLiteral("删除商品资料"), this, [this] { deleteGoods(); });
    m_rowMenu->addSeparator();
    // The import action is kept in the menu but shown only in picker mode.
    m_importAction =
        m_rowMenu->addAction(QStringLiteral("导入选中行的商品"), this, [this] { importSelected(); });
    m_importAction->setVisible(isPicker());
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_rowMenu->popup(m_grid->view()->viewport()->mapToGlobal(p)); });

    m_count = new QLabel(QStringLiteral("记录数：0"), this);

    // Tree.
    m_tree = new CategoryTree(m_s, this);
    connect(m_tree, &CategoryTree::nodeChosen, this, [this](const CategoryNode& n) { showCategory(n.code); });
    // A click on the node already chosen shows its goods again after a search.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem*, int) {
        // m_shownCategory is empty after any search or sort, so a click then always reloads. A
        // click on the category already shown does nothing.
        if (m_shownCategory != m_tree->currentCode())
            showCategory(m_tree->currentCode());
    });
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* treeMenu = new QMenu(this);
    treeMenu->addAction(QStringLiteral("类别设置"), this, [this] { manageCategories(); });
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this, treeMenu](const QPoint& p) { treeMenu->popup(m_tree->viewport()->mapToGlobal(p)); });

    auto* right = new QWidget(this);
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->addWidget(queryBoxGroup);
    // The usage hint is added only in picker mode, above the grid.
    if (isPicker()) {
        auto* hint = new QLabel(
            QStringLiteral(
                "按住Ctrl键点击可选择多个商品；双击或右键“导入选中行的商品”把选中的商品带回单据。"),
            right);
        hint->setStyleSheet(QStringLiteral("color:#1f4e8c;"));
        rv->addWidget(hint);
    }
    rv->addWidget(m_grid, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_count);
    bottom->addStretch();
    rv->addLayout(bottom);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_tree);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // The two starting widths add up to 1100, the width set by resize.
    splitter->setSizes({220, 880});

    auto* main = new QVBoxLayout(this);
    main->addLayout(bar);
    main->addWidget(splitter, 1);
}

// Shows a complete row set. Like showStream, it forgets the shown category.
void Tfrm_spzl::showRows(const Rows& rows)
{
    m_shownCategory.clear();
    m_grid->setRows(rows);
    showCount();
}

void Tfrm_spzl::showStream(std::unique_ptr<RowStream> rows)
{
    m_shownCategory.clear();
    m_grid->setStream(std::move(rows));
    showCount();
}

void Tfrm_spzl::showCount()
{
    // While the grid is still loading, the label says it is reading instead of giving a partial
    // count. loadFinished calls this again to show the final number.
    m_count->setText(m_grid->isLoading() ? QStringLiteral("记录数：正在读取…")
                                         : QStringLiteral("记录数：") + QString::number(m_grid->rowCount()));
}

void Tfrm_spzl::showCategory(const QString& categoryCode)
{
    try {
        showStream(m_logic.OpenGoodsInCategory(categoryCode));
        // This is set only after showStream succeeded, because showStream clears it. A thrown
        // error leaves it empty.
        m_shownCategory = categoryCode;
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
}

void Tfrm_spzl::runQuery()
{
    GoodsQuery q;
    // Each box's text goes into the query as typed, without trimming.
    q.code = m_query.value(QStringLiteral("编码"))->text();
    q.quickCode = m_query.value(QStringLiteral("条码"))->text();
    q.name = m_query.value(QStringLiteral("品名"))->text();
    q.supplier = m_query.value(QStringLiteral("公司名"))->text();
    q.barcode = m_query.value(QStringLiteral("备注"))->text();
    try {
        showStream(m_logic.OpenGoodsByQuery(q));
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
}

void Tfrm_spzl::sortByName()
{
    try {
        // The list comes in name order; a title sort in force would hold it up until every row is in.
        m_grid->sortByColumn(-1, Qt::AscendingOrder);
        showStream(m_logic.OpenGoodsByName());
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
}

// Fetches every remaining streamed row first, because the code may lie beyond what has been
// loaded. It stops at the first row whose 编码 equals code, and leaves the current row unchanged
// when no row matches.
void Tfrm_spzl::selectCode(const QString& code)
{
    m_grid->fetchAll();
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        if (m_grid->rowValue(r, QStringLiteral("编码")).toString() == code) {
            m_grid->setCurrentRow(r);
            return;
        }
    }
}

void Tfrm_spzl::addGoods()
{
    if (!m_logic.mayManage())
        return;
    TFrm_product editor(m_s, this, m_openers);
    // A new item starts in the category currently chosen in the tree.
    editor.startAdd(m_tree->currentCode());
    // Each goodsAdded reloads the list and moves the cursor to the new code while the editor stays
    // open.
    connect(&editor, &TFrm_product::goodsAdded, this, [this](const QString& code) {
        try {
            showStream(m_logic.reopen());
        } catch (const DbError& e) {
            m_s.prompter.error(e.message());
        }
        selectCode(code);
    });
    editor.exec();
    // The tree is reloaded after the editor closes, whatever the editor's result.
    m_tree->reload();
}

void Tfrm_spzl::changeGoods()
{
    // In picker mode, "修改商品资料" hands the selection over instead of editing.
    if (isPicker()) {
        importSelected();
        return;
    }
    if (!m_logic.mayManage())
        return;
    const QString code = m_grid->currentValue(QStringLiteral("编码")).toString();
    // Both a missing current row and a blank code count as nothing to change.
    if (m_grid->currentRow() < 0 || code.isEmpty()) {
        m_s.prompter.warn(QStringLiteral("当前无资料可修改!"));
        return;
    }
    TFrm_product editor(m_s, this, m_openers);
    // When startChange returns false, the method ends here without showing the editor.
    if (!editor.startChange(code))
        return;
    // Only an accepted editor reloads the list; a cancel leaves the grid as it was.
    if (editor.exec() != QDialog::Accepted)
        return;
    try {
        showStream(m_logic.reopen());
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
    // If the reload failed, the search runs over the grid as it was before.
    selectCode(code);
}

void Tfrm_spzl::deleteGoods()
{
    if (m_grid->currentRow() < 0)
        return;
    const QString code = m_grid->currentValue(QStringLiteral("编码")).toString();
    const QString name = m_grid->currentValue(QStringLiteral("品名")).toString();
    // The row index is taken before the reload, which replaces the grid's rows.
    const int row = m_grid->currentRow();
    // A false result means the goods were not deleted, and nothing else changes.
    if (!m_logic.DeleteGoods(code, name))
        return;
    // The deleted code leaves the picker's list too, so the bill never receives it.
    if (m_selection)
        m_selection->remove(code);
    // The list stays in the order it was shown; the item after the deleted one takes its place
    // under the cursor, so that the next key or click acts where the clerk expects.
    try {
        showStream(m_logic.reopen());
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
        return;
    }
    // The reloaded stream may not yet reach the old index, so every row is fetched before the
    // cursor is placed. For example, deleting row 5 of 6 leaves 5 rows, and qMin then selects row
    // 4, the new last row.
    if (row >= m_grid->rowCount())
        m_grid->fetchAll();
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentRow(qMin(row, m_grid->rowCount() - 1));
}

void Tfrm_spzl::printGoods()
{
    // An empty result means there is nothing to print, and no report is built.
    const std::optional<GoodsList::PrintJob> job = m_logic.PrintGoods();
    if (!job)
        return;
    Report report;
    report.setTitle(QStringLiteral("商品资料"));
    report.setDatabase(&m_s.db);
    report.setCompanyData(ReadCompanyData(m_s.db));
    report.setDataSet(job->rows);
    // The report template is looked up under the program folder by the file name the print job
    // gives.
    LoadReportTemplate(this, report, m_s.programFolder, job->templateFile);
}

void Tfrm_spzl::exportGoods()
{
    // An empty grid is refused with a warning before any export starts.
    if (m_grid->rowCount() == 0) {
        m_s.prompter.warn(QStringLiteral("当前无数据可导出!"));
        return;
    }
    ExportGridToExcel(this, m_s, QStringLiteral("商品信息"), *m_grid);
}

void Tfrm_spzl::importGoods()
{
    // A false result from the modal import leaves the tree and the list untouched.
    if (!OpenWindowModal(m_s, this, importWindowClass()))
        return;
    m_tree->reload();
    // The imported goods show with the others, by name.
    sortByName();
}

void Tfrm_spzl::manageCategories()
{
    if (!m_logic.mayManage())
        return;
    Tfrm_splebei_new editor(m_s, this, m_tree->currentCode());
    editor.exec();
    // The tree is reloaded only when the category editor reports a change.
    if (editor.changedAny())
        m_tree->reload();
}

void Tfrm_spzl::rowClicked(int row)
{
    // Outside picker mode, and for negative rows, clicks change nothing.
    if (!m_selection || row < 0)
        return;
    const QList<int> selected = m_grid->selectedRows();
    // A click that leaves a single row selected is a plain click, and it starts the list anew. A
    // Ctrl-click with several rows selected keeps the list and changes only the clicked row's
    // entry.
    if (selected.size() == 1)
        m_selection->clear();
    const QString code = m_grid->rowValue(row, QStringLiteral("编码")).toString();
    // A Ctrl-click on a row that was already selected deselects it, so its code is removed
    // instead.
    if (selected.contains(row)) {
        // Each entry carries the warehouse given to the constructor, along with the row's unit,
        // sale price and name.
        m_selection->add(
            GoodsList::selectionEntry(code, m_grid->rowValue(row, QStringLiteral("单位")).toString(),
                                      m_grid->rowValue(row, QStringLiteral("售价")),
                                      m_grid->rowValue(row, QStringLiteral("品名")).toString(), m_warehouse));
    } else {
        m_selection->remove(code);
    }
}

void Tfrm_spzl::importSelected()
{
    if (!m_selection)
        return;
    // Closing with accept ends the picker; the caller reads the list it passed in.
    accept();
}

} // namespace mzt
