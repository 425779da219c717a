/*
 * Queries other income or expense records in two views held in a stacked widget: a detail grid
 * filtered by the dates and the item, and a per-item summary grid. refresh queries only the view
 * on show and counts each run in m_queries, as printPreview does. Toggling the view switches the
 * page, enables print and export for the detail view only, and lists again.
 */
#include "other_money_query.h"

#include "bankui.h"
#include "datagrid.h"
#include "gridexport.h"
#include "other_money_widgets.h"
#include "prompter.h"
#include "report.h"
#include "reportpreview.h"
#include "session.h"
#include "settlementui.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mzt {

namespace {

QList<GridColumn> detailColumns(const OtherMoneyConfig& c)
{
    return {otherMoneyCodeColumn(),
            textColumn(QStringLiteral("经手人"), 60),
            textColumn(c.dateColumn, 85),
            textColumn(c.itemColumn, 90),
            otherMoneyAmountColumn(QStringLiteral("金额"), true),
            textColumn(c.methodColumn, 80),
            textColumn(c.accountColumn, 90),
            textColumn(QStringLiteral("相关单据"), 90),
            textColumn(QStringLiteral("备注"), 140),
            textColumn(QStringLiteral("操作员"), 60)};
}

// The item column is retitled "项目名称", and the amount column is wider, with no footer sum.
QList<GridColumn> summaryColumns(const OtherMoneyConfig& c)
{
    GridColumn item = textColumn(c.itemColumn, 200);
    item.title = QStringLiteral("项目名称");
    return {item, otherMoneyAmountColumn(QStringLiteral("收款金额"), false)};
}

} // namespace

OtherMoneyQueryWindow::OtherMoneyQueryWindow(Session& session, OtherMoneyKind kind, QWidget* parent)
    : QDialog(parent), m_s(session), m_logic(session, kind)
{
    setWindowTitle(m_logic.config().queryCaption);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    buildUi();
    resize(1000, 620);
    // Signals before this point do not query, so the refresh below is counted as the first run.
    m_ready = true;
    refresh();
}

void OtherMoneyQueryWindow::buildUi()
{
    const OtherMoneyConfig& c = m_logic.config();
    // Only the date and item captions depend on the kind.
    const bool income = c.kind == OtherMoneyKind::Income;
    auto* layout = new QVBoxLayout(this);

    layout->addLayout(MakeToolbar(this,
                                  {{QStringLiteral("退出管理"), [this] { close(); }},
                                   {QStringLiteral("刷新下面条件记录"), [this] { refresh(); }},
                                   {QStringLiteral("打印预览"), [this] { printPreview(); }},
                                   {QStringLiteral("导出EXCEL"), [this] { exportList(); }}},
                                  m_buttons));

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(income ? QStringLiteral("收款日期") : QStringLiteral("付款日期"), this));
    m_from = MakeDateBox(this);
    filters->addWidget(m_from);
    filters->addWidget(new QLabel(QStringLiteral("至"), this));
    m_to = MakeDateBox(this);
    filters->addWidget(m_to);
    filters->addSpacing(12);
    filters->addWidget(new QLabel(income ? QStringLiteral("收款项目") : QStringLiteral("付款项目"), this));
    m_item = new QComboBox(this);
    fillOtherMoneyItemFilter(m_item, m_logic.items());
    filters->addWidget(m_item);
    filters->addSpacing(12);

    auto* type = new QGroupBox(QStringLiteral("查询类型"), this);
    auto* typeLayout = new QHBoxLayout(type);
    m_detailView = new QRadioButton(QStringLiteral("明细表"), type);
    m_summaryView = new QRadioButton(QStringLiteral("汇总表"), type);
    // Checked before any signal is connected, so the detail view opens without a viewChanged call.
    m_detailView->setChecked(true);
    typeLayout->addWidget(m_detailView);
    typeLayout->addWidget(m_summaryView);
    // The group keeps the two buttons exclusive, so checking either one toggles m_summaryView and
    // one connection covers both directions.
    auto* views = new QButtonGroup(this);
    views->addButton(m_detailView);
    views->addButton(m_summaryView);
    filters->addWidget(type);
    filters->addStretch();
    layout->addLayout(filters);

    m_pages = new QStackedWidget(this);
    m_detail = new DataGrid(m_pages);
    m_detail->setColumns(detailColumns(c));
    m_summary = new DataGrid(m_pages);
    m_summary->setColumns(summaryColumns(c));
    // Detail is added first, so it is the page shown until the view changes.
    m_pages->addWidget(m_detail);
    m_pages->addWidget(m_summary);
    layout->addWidget(m_pages, 1);

    const auto again = [this] {
        if (m_ready)
            refresh();
    };
    connect(m_from, &QDateEdit::dateChanged, this, again);
    connect(m_to, &QDateEdit::dateChanged, this, again);
    connect(m_item, &QComboBox::currentIndexChanged, this, again);
    // Both windows list the chosen view at once.
    connect(m_summaryView, &QRadioButton::toggled, this, [this] { viewChanged(); });
}

QPushButton* OtherMoneyQueryWindow::button(const QString& caption) const
{
    return m_buttons.value(caption);
}

bool OtherMoneyQueryWindow::isSummary() const
{
    return m_summaryView->isChecked();
}

void OtherMoneyQueryWindow::viewChanged()
{
    // The page switches before the query, so refresh reads isSummary for the page now on show. The
    // captions must match the toolbar's, as button() gives nullptr otherwise.
    m_pages->setCurrentWidget(isSummary() ? m_summary : m_detail);
    button(QStringLiteral("打印预览"))->setEnabled(!isSummary());
    button(QStringLiteral("导出EXCEL"))->setEnabled(!isSummary());
    if (m_ready)
        refresh();
}

Rows OtherMoneyQueryWindow::detailRows()
{
    // The item box text goes as it is, "全部" included; QueryDetail decides what it means.
    return m_logic.QueryDetail(m_from->date(), m_to->date(), m_item->currentText());
}

void OtherMoneyQueryWindow::refresh()
{
    ++m_queries;
    // Only the visible view is queried; the hidden grid keeps its last rows until it is shown
    // again. QuerySummary takes no dates or item, so the filters do not narrow the summary.
    if (isSummary())
        m_summary->setRows(m_logic.QuerySummary());
    else
        m_detail->setRows(detailRows());
}

void OtherMoneyQueryWindow::printPreview()
{
    // The button is disabled in the summary view; this check also covers direct calls.
    if (isSummary())
        return;
    // Printing reads the detail again and counts as a query run, so the printout matches the grid.
    ++m_queries;
    const Rows rows = detailRows();
    m_detail->setRows(rows);
    if (rows.isEmpty()) {
        m_s.prompter.message(QStringLiteral("当前没有记录可打印！"));
        return;
    }
    const OtherMoneyConfig& c = m_logic.config();
    Report report;
    report.setTitle(c.queryReportTitle);
    report.setDatabase(&m_s.db);
    report.setCompanyData(ReadCompanyData(m_s.db));
    report.setDataSet(rows);
    // Unlike the list window's report, this one is given the period.
    report.setPeriod(m_from->date(), m_to->date());
    LoadReportTemplate(this, report, m_s.programFolder, c.queryTemplate);
}

void OtherMoneyQueryWindow::exportList()
{
    if (isSummary())
        return;
    // Exports the detail grid as shown, without querying again.
    if (m_detail->rowCount() == 0) {
        m_s.prompter.message(QStringLiteral("当前无数据可导出!"));
        return;
    }
    ExportGridToExcel(this, m_s, m_logic.config().queryExportName, *m_detail);
}

} // namespace mzt
