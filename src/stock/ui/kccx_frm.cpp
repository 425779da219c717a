/*
 * The stock query dialog: a toolbar, a filter area, a goods finder panel, the stock grid and a
 * where-it-lies panel. Each change to a condition calls runQuery, which copies the widgets into
 * m_query and reloads the grid. With stored values the grid streams the StockListSql statement and
 * m_data is emptied. With the weighted average, QueryStock's full result is kept in m_data.
 * Clicking a header sorts in the database by putting the field and direction into m_query. In the
 * totals view, activating a row lists the warehouses holding that code. Printing uses m_data, or
 * reads QueryStock when m_data is empty.
 */
#include "kccx_frm.h"

#include "database.h"
#include "datagrid.h"
#include "decimal.h"
#include "gridexport.h"
#include "gyshz_check_frm.h"
#include "prompter.h"
#include "report.h"
#include "reportpreview.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace mzt {

namespace {

// Passed together with the session's programFolder to LoadReportTemplate in printPreview.
const QString printTemplate = QStringLiteral("zcfrf\\kccx_report.frf");

struct FilterRadio
{
    StockFilter filter;
    const char* caption;
};

// Each radio's button-group id is int(filter), so readConditions turns checkedId() straight back
// into a StockFilter. The order here is the radios' order on screen.
const FilterRadio filterRadios[] = {
    {StockFilter::Zero, "零库存"}, {StockFilter::Negative, "小于0库存"}, {StockFilter::Positive, "大于0库存"},
    {StockFilter::All, "全部"},    {StockFilter::Goods, "商品"},
};

// The fields must match the names of StockListFields. 进价, 编码 and 加权价 stay as hidden columns so
// that rows keep them; showDistribution reads 编码 through rowValue.
QList<GridColumn> stockColumns()
{
    return {
        {.field = QStringLiteral("备注"),
         .title = QStringLiteral("条形码"),
         .width = 130,
         .kind = ColumnKind::Text},
        // The unit name, also on the stored list read straight from the table ("个*10" → 个).
        {.field = QStringLiteral("单位"),
         .title = QStringLiteral("单位"),
         .width = 50,
         .kind = ColumnKind::Text,
         .rowText = [](const Row& r) { return StockUnitText(r.value(QStringLiteral("单位")).toString()); }},
        {.field = QStringLiteral("品名"),
         .title = QStringLiteral("品名"),
         .width = 200,
         .footer = FooterKind::Label,
         .footerText = QStringLiteral("合计金额："),
         .kind = ColumnKind::Text},
        {.field = QStringLiteral("数量"),
         .title = QStringLiteral("当前库存"),
         .width = 90,
         .picture = QStringLiteral("#,##0.00")},
        // Beside the quantity of smallest units, the same in whole packs (2件5盒).
        {.field = QStringLiteral("件数"),
         .title = QStringLiteral("件数"),
         .width = 100,
         .kind = ColumnKind::Text,
         .rowText =
             [](const Row& r) {
                 // Reads 柜组 and 换算数 from the row even though neither is a column here;
                 // StockPackText gives an empty text for single-unit goods.
                 return StockPackText(r.value(QStringLiteral("数量")), r.value(QStringLiteral("柜组")).toString(),
                                      r.value(QStringLiteral("换算数")).toString());
             }},
        {.field = QStringLiteral("金额"),
         .title = QStringLiteral("金额"),
         .width = 110,
         .picture = QStringLiteral("#,##0.00"),
         .footer = FooterKind::Sum},
        {.field = QStringLiteral("批价"),
         .title = QStringLiteral("批价"),
         .width = 80,
         .kind = ColumnKind::Number},
        {.field = QStringLiteral("售价"),
         .title = QStringLiteral("售价"),
         .width = 80,
         .kind = ColumnKind::Number},
        {.field = QStringLiteral("公司名"),
         .title = QStringLiteral("公司名"),
         .width = 180,
         .kind = ColumnKind::Text},
        {.field = QStringLiteral("进价"), .hidden = true, .kind = ColumnKind::Number},
        {.field = QStringLiteral("编码"), .hidden = true, .kind = ColumnKind::Text},
        {.field = QStringLiteral("加权价"), .hidden = true, .kind = ColumnKind::Number},
        // "按当前进价计" on the rows the weighted average values at the current 进价.
        {.field = QStringLiteral("计价"),
         .title = QStringLiteral("计价"),
         .width = 90,
         .kind = ColumnKind::Text},
    };
}

QList<GridColumn> finderColumns()
{
    return {
        {.field = QStringLiteral("编码"),
         .title = QStringLiteral("编码"),
         .width = 100,
         .kind = ColumnKind::Text},
        {.field = QStringLiteral("条码"),
         .title = QStringLiteral("条码"),
         .width = 90,
         .kind = ColumnKind::Text},
        {.field = QStringLiteral("品名"),
         .title = QStringLiteral("品名"),
         .width = 200,
         .kind = ColumnKind::Text},
        {.field = QStringLiteral("批价"),
         .title = QStringLiteral("批价"),
         .width = 70,
         .kind = ColumnKind::Number},
        {.field = QStringLiteral("售价"),
         .title = QStringLiteral("售价"),
         .width = 70,
         .kind = ColumnKind::Number},
    };
}

QList<GridColumn> distributionColumns()
{
    return {
        {.field = QStringLiteral("序号"), .title = QString(), .width = 36, .kind = ColumnKind::Text},
        {.field = QStringLiteral("编码"),
         .title = QStringLiteral("店内码"),
         .width = 100,
         .kind = ColumnKind::Text},
        {.field = QStringLiteral("备注"),
         .title = QStringLiteral("条形码"),
         .width = 120,
         .kind = ColumnKind::Text},
        {.field = QStringLiteral("品名"),
         .title = QStringLiteral("品名规格"),
         .width = 180,
         .kind = ColumnKind::Text},
        {.field = QStringLiteral("数量"),
         .title = QStringLiteral("库存数量"),
         .width = 90,
         .picture = QStringLiteral("#,##0.00")},
        {.field = QStringLiteral("金额"),
         .title = QStringLiteral("库存金额"),
         .width = 100,
         .picture = QStringLiteral("#,##0.00")},
        {.field = QStringLiteral("货位"),
         .title = QStringLiteral("所在仓库区"),
         .width = 120,
         .kind = ColumnKind::Text},
    };
}

} // namespace

// An empty warehouse means the totals. Only then does activating a row open the distribution
// panel, and the title names no warehouse.
Tfrm_kccx::Tfrm_kccx(Session& session, const QString& warehouse, QWidget* parent)
    : QDialog(parent), m_s(session)
{
    setObjectName(QStringLiteral("Tfrm_kccx"));
    m_query.warehouse = warehouse;
    setWindowTitle(warehouse.isEmpty()
                       ? QStringLiteral("库存查询管理")
                       : QStringLiteral("库存查询管理 当前仓库：[") + warehouse + QLatin1Char(']'));
    resize(1000, 640);

    auto* layout = new QVBoxLayout(this);
    auto* toolbar = new QHBoxLayout;
    // The captions also serve as the keys of button(caption), so renaming one changes what that
    // lookup finds.
    const std::pair<const char*, std::function<void()>> actions[] = {
        {"退出管理", [this] { close(); }},
        {"刷新下面条件记录", [this] { refresh(); }},
        {"打印预览", [this] { printPreview(); }},
        {"导出EXCEL", [this] { exportList(); }},
    };
    for (const auto& [caption, action] : actions) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        toolbar->addWidget(b);
        m_buttons << b;
    }
    toolbar->addStretch();
    layout->addLayout(toolbar);

    auto* area = new QWidget(this);
    buildFilters(area);
    layout->addWidget(area);

    buildFinder();
    layout->addWidget(m_finder);

    m_notice = new QLabel(QStringLiteral("正在处理数据 请稍后......"), this);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setFrameShape(QFrame::Panel);
    m_notice->hide();
    layout->addWidget(m_notice);

    m_grid = new DataGrid(this);
    m_grid->setColumns(stockColumns());
    m_grid->setMinimumHeight(240);
    layout->addWidget(m_grid, 1);
    // A header click changes the sort indicator. orderChanged then rereads the list in that order
    // from the database instead of sorting the rows already shown.
    connect(m_grid->view()->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder) { orderChanged(column); });
    connect(m_grid, &DataGrid::rowActivated, this, [this](int row) {
        if (m_query.warehouse.isEmpty())
            showDistribution(row);
    });

    buildDistribution();
    layout->addWidget(m_distribution);

    // runQuery returns early until this is set, so it cannot run while m_notice and m_grid are
    // still missing. The call below loads the first list.
    m_ready = true;
    runQuery();
}

void Tfrm_kccx::buildFilters(QWidget* area)
{
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);

    auto* filterBox = new QGroupBox(QStringLiteral("商品过滤区"), area);
    auto* filterLayout = new QVBoxLayout(filterBox);
    auto* radios = new QHBoxLayout;
    m_filters = new QButtonGroup(this);
    for (const FilterRadio& f : filterRadios) {
        auto* r = new QRadioButton(QString::fromUtf8(f.caption), filterBox);
        m_filters->addButton(r, int(f.filter));
        radios->addWidget(r);
    }
    // Checked before idToggled is connected below, so this initial choice runs no query.
    m_filters->button(int(StockFilter::Positive))->setChecked(true);
    radios->addStretch();
    filterLayout->addLayout(radios);

    // The name box, its finder and "使用模糊查找" belong to the "商品" radio only.
    m_nameRow = new QWidget(filterBox);
    auto* nameLayout = new QHBoxLayout(m_nameRow);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameLayout->addWidget(new QLabel(QStringLiteral("品名："), m_nameRow));
    m_name = new QLineEdit(m_nameRow);
    nameLayout->addWidget(m_name, 1);
    auto* find = new QPushButton(QStringLiteral("查找商品"), m_nameRow);
    find->setAutoDefault(false);
    nameLayout->addWidget(find);
    m_fuzzy = new QCheckBox(QStringLiteral("使用模糊查找"), m_nameRow);
    nameLayout->addWidget(m_fuzzy);
    m_nameRow->hide();
    filterLayout->addWidget(m_nameRow);

    auto* supplierLayout = new QHBoxLayout;
    supplierLayout->addWidget(new QLabel(QStringLiteral("供应商："), filterBox));
    m_supplier = new QLineEdit(filterBox);
    supplierLayout->addWidget(m_supplier, 1);
    auto* supplier = new QPushButton(QStringLiteral("查找供应商"), filterBox);
    supplier->setAutoDefault(false);
    supplierLayout->addWidget(supplier);
    filterLayout->addLayout(supplierLayout);
    row->addWidget(filterBox, 3);

    auto* costBox = new QGroupBox(area);
    auto* costLayout = new QVBoxLayout(costBox);
    m_costs = new QButtonGroup(this);
    auto* fifo = new QRadioButton(QStringLiteral("采用先进先出算法"), costBox);
    auto* average = new QRadioButton(QStringLiteral("采用加权平均算法"), costBox);
    m_costs->addButton(fifo, int(CostMethod::Fifo));
    m_costs->addButton(average, int(CostMethod::WeightedAverage));
    fifo->setChecked(true);
    costLayout->addWidget(fifo);
    costLayout->addWidget(average);
    costLayout->addStretch();
    row->addWidget(costBox, 1);

    // Switching radios emits idToggled twice, once for the radio leaving (on false) and once for
    // the one entering. Ignoring the first makes each switch run exactly one query. Leaving 商品
    // also closes the finder.
    connect(m_filters, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (!on)
            return;
        m_nameRow->setVisible(id == int(StockFilter::Goods));
        if (id != int(StockFilter::Goods))
            m_finder->hide();
        runQuery();
    });
    connect(m_costs, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            runQuery();
    });
    // Every keystroke in the name or supplier box reruns the whole query, as does ticking 使用模糊查找.
    connect(m_name, &QLineEdit::textChanged, this, [this] { runQuery(); });
    connect(m_supplier, &QLineEdit::textChanged, this, [this] { runQuery(); });
    connect(m_fuzzy, &QCheckBox::toggled, this, [this] { runQuery(); });
    // Toggles the finder panel and puts the cursor in its box when it opens.
    connect(find, &QPushButton::clicked, this, [this] {
        m_finder->setVisible(!m_finder->isVisible());
        if (m_finder->isVisible())
            m_finderText->setFocus();
    });
    connect(supplier, &QPushButton::clicked, this, [this] { chooseSupplier(); });
}

void Tfrm_kccx::buildFinder()
{
    m_finder = new QFrame(this);
    m_finder->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(m_finder);
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("可输入[编码],[条码],[品名]任意一种查询"), m_finder));
    m_finderText = new QLineEdit(m_finder);
    line->addWidget(m_finderText, 1);
    auto* start = new QPushButton(QStringLiteral("开始查找"), m_finder);
    start->setAutoDefault(false);
    line->addWidget(start);
    layout->addLayout(line);
    m_finderGrid = new DataGrid(m_finder);
    m_finderGrid->setColumns(finderColumns());
    // The panels stay small so that the stock list keeps most of the window.
    m_finderGrid->setFixedHeight(150);
    layout->addWidget(m_finderGrid);
    m_finder->hide();

    connect(m_finderText, &QLineEdit::returnPressed, this, [this] { findGoods(); });
    connect(start, &QPushButton::clicked, this, [this] { findGoods(); });
    // Activating a found row fills the name box, which in turn reruns the stock query.
    connect(m_finderGrid, &DataGrid::rowActivated, this, [this](int row) { takeFoundGoods(row); });
}

void Tfrm_kccx::buildDistribution()
{
    m_distribution = new QFrame(this);
    m_distribution->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(m_distribution);
    m_distributionGrid = new DataGrid(m_distribution);
    m_distributionGrid->setColumns(distributionColumns());
    m_distributionGrid->setFixedHeight(150);
    layout->addWidget(m_distributionGrid);
    auto* close = new QPushButton(QStringLiteral("关 闭"), m_distribution);
    close->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    m_distribution->hide();
    // Closing only hides the panel; its rows stay until the next showDistribution replaces them.
    connect(close, &QPushButton::clicked, m_distribution, &QWidget::hide);
}

QRadioButton* Tfrm_kccx::filterRadio(StockFilter filter) const
{
    return qobject_cast<QRadioButton*>(m_filters->button(int(filter)));
}

QRadioButton* Tfrm_kccx::costRadio(CostMethod method) const
{
    return qobject_cast<QRadioButton*>(m_costs->button(int(method)));
}

QPushButton* Tfrm_kccx::button(const QString& caption) const
{
    for (QPushButton* b : m_buttons) {
        if (b->text() == caption)
            return b;
    }
    return nullptr;
}

// Both groups are exclusive and had a radio checked at build time, so checkedId() always maps to a
// valid enum value. Names and supplier are trimmed, so surrounding spaces change nothing.
void Tfrm_kccx::readConditions()
{
    m_query.filter = StockFilter(m_filters->checkedId());
    m_query.cost = CostMethod(m_costs->checkedId());
    m_query.name = m_name->text().trimmed();
    m_query.fuzzy = m_fuzzy->isChecked();
    m_query.supplier = m_supplier->text().trimmed();
}

void Tfrm_kccx::runQuery()
{
    if (!m_ready)
        return;
    readConditions();
    ++m_queries;
    // The query blocks the event loop, so repaint() draws the notice right away; show() alone
    // would not be painted before the query ends.
    m_notice->show();
    m_notice->repaint();
    try {
        // The stored values are read as the list is shown, so a long list shows its first
        // screen at once; the weighted values are computed over every row first.
        if (const std::optional<StockListStatement> st = StockListSql(m_s.db, m_query)) {
            // Emptying m_data on this path tells printPreview that it must read the full list
            // itself.
            m_data = ReportData();
            m_grid->setStream(m_s.db.stream(st->sql, st->values));
        } else {
            // Every row is read and valued before anything shows, and the result is kept for
            // printing.
            m_data = QueryStock(m_s.db, m_query);
            m_grid->setValues(m_data.columns, m_data.rows);
        }
    } catch (const DbError& e) {
        // A list that cannot be read stays empty.
        m_data = ReportData();
        m_grid->clear();
        m_notice->hide();
        m_s.prompter.error(e.message());
        return;
    }
    m_notice->hide();
}

void Tfrm_kccx::refresh()
{
    runQuery();
}

void Tfrm_kccx::orderChanged(int column)
{
    // A column index outside the grid's columns is ignored.
    if (column < 0 || column >= m_grid->columns().size())
        return;
    const QString field = m_grid->columns().at(column).field;
    const bool descending = m_grid->sortOrder() == Qt::DescendingOrder;
    // The same field and direction again would reread an identical list, so nothing runs.
    if (field == m_query.orderField && descending == m_query.descending)
        return;
    m_query.orderField = field;
    m_query.descending = descending;
    runQuery();
}

void Tfrm_kccx::printPreview()
{
    // Rerunning first makes m_data follow the current conditions.
    runQuery();
    try {
        // The printout takes every row of the current query.
        if (m_data.rows.isEmpty())
            m_data = QueryStock(m_s.db, m_query);
        if (m_data.rows.isEmpty()) {
            m_s.prompter.warn(QStringLiteral("当前没有记录可打印！"));
            return;
        }
        Report report;
        report.setTitle(StockReportTitle(m_query));
        report.setDatabase(&m_s.db);
        report.setCompanyData(ReadCompanyData(m_s.db));
        report.setDataSet(m_data);
        LoadReportTemplate(this, report, m_s.programFolder, printTemplate);
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
}

void Tfrm_kccx::exportList()
{
    // Exports the grid as it stands, which may differ from m_data on the streamed path.
    if (m_grid->rowCount() == 0) {
        m_s.prompter.warn(QStringLiteral("当前无数据可导出!"));
        return;
    }
    ExportGridToExcel(this, m_s, QStringLiteral("库存查询"), *m_grid);
}

void Tfrm_kccx::showDistribution(int row)
{
    // Rows outside the grid are ignored; the code comes from the hidden 编码 column.
    if (row < 0 || row >= m_grid->rowCount())
        return;
    const QString code = m_grid->rowValue(row, QStringLiteral("编码")).toString();
    try {
        const Rows rows = StockDistribution(m_s.db, code);
        const QStringList fields = {QStringLiteral("序号"), QStringLiteral("编码"), QStringLiteral("备注"),
                                    QStringLiteral("品名"), QStringLiteral("数量"), QStringLiteral("金额"),
                                    QStringLiteral("货位")};
        QList<QVariantList> values;
        int n = 0;
        for (const Row& r : rows) {
            // 序号 counts from 1 in 货位's order. 数量 and 金额 become Decimals so the grid's #,##0.00
            // pictures format them.
            values.append(
                QVariantList{++n, r.value(QStringLiteral("编码")), r.value(QStringLiteral("备注")),
                             r.value(QStringLiteral("品名")),
                             QVariant::fromValue(Decimal::fromVariant(r.value(QStringLiteral("数量")))),
                             QVariant::fromValue(Decimal::fromVariant(r.value(QStringLiteral("金额")))),
                             r.value(QStringLiteral("货位"))});
        }
        m_distributionGrid->setValues(fields, values);
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
        return;
    }
    // Shown only after a successful read; on error the panel keeps its earlier state.
    m_distribution->show();
}

void Tfrm_kccx::findGoods()
{
    try {
        // On error the finder grid is emptied instead of keeping the old matches.
        m_finderGrid->setRows(FindGoodsForStock(m_s.db, m_finderText->text()));
    } catch (const DbError& e) {
        m_finderGrid->clear();
        m_s.prompter.error(e.message());
    }
}

void Tfrm_kccx::takeFoundGoods(int row)
{
    if (row < 0 || row >= m_finderGrid->rowCount())
        return;
    // setText fires textChanged, so the stock list is rerun with this 品名. The finder is only
    // reachable while 商品 is checked, so the name takes effect.
    m_name->setText(m_finderGrid->rowValue(row, QStringLiteral("品名")).toString());
    m_finder->hide();
}

void Tfrm_kccx::chooseSupplier()
{
    const std::optional<SupplierChoice> chosen =
        Tfrm_gyshz_check::choose(m_s, SupplierPickMode::NameOnly, this);
    // Nothing changes when the choice is cancelled. A chosen name fills the box and, through
    // textChanged, reruns the query.
    if (chosen)
        m_supplier->setText(chosen->name);
}

} // namespace mzt
