/*
 * Lays out the cash-flow window and runs its two queries through CashFlowQuery: a streamed detail
 * list for the date range and account, or a one-shot list of account balances. Every filter
 * change, and every switch of the view kind, calls runQuery. runQuery swaps the grid's columns for
 * the view before loading rows, and enables the filters and the print and export buttons only in
 * the detail view. Printing reads the detail in one go and shows those same rows, while export
 * reruns the query and has the grid fetch all rows first. m_queries counts each read.
 */
#include "bank_xjl_frm.h"

#include "bankui.h"
#include "datagrid.h"
#include "decimal.h"
#include "gridexport.h"
#include "prompter.h"
#include "report.h"
#include "reportpreview.h"
#include "settlementui.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace mzt {

namespace {

// The last, hidden column holds 自动编码, the field the balance footer is ordered by.
QList<GridColumn> detailColumns()
{
    GridColumn code = textColumn(QStringLiteral("编码"), 170);
    code.footer = FooterKind::Label;
    code.footerText = QStringLiteral("合计：");
    // Each account's balance after its last row listed, summed: what the accounts hold at
    // the end of the range.
    GridColumn balance = moneyColumn(QStringLiteral("余额"), 110, true);
    // Rows are grouped by 备注 and ordered by 自动编码. For example, two groups whose last rows show 500
    // and -20 give a footer of 480.
    balance.footer = FooterKind::LastPerGroup;
    balance.footerGroup = QStringLiteral("备注");
    balance.footerOrder = QStringLiteral("自动编码");
    return {code,
            textColumn(QStringLiteral("日期"), 86),
            textColumn(QStringLiteral("业务类型"), 190),
            moneyColumn(QStringLiteral("借方发生"), 100, true),
            moneyColumn(QStringLiteral("贷方发生"), 100, true),
            balance,
            textColumn(QStringLiteral("票据号码"), 110),
            textColumn(QStringLiteral("备注"), 100),
            {.field = QStringLiteral("自动编码"), .hidden = true, .kind = ColumnKind::Text}};
}

QList<GridColumn> balanceColumns()
{
    GridColumn name = textColumn(QStringLiteral("账户名称"), 260);
    name.footer = FooterKind::Label;
    name.footerText = QStringLiteral("合计：");
    // The fields keep the query's names; only the header titles differ.
    GridColumn opening = moneyColumn(QStringLiteral("期初额"), 160, true);
    opening.title = QStringLiteral("帐户初始金额");
    GridColumn current = moneyColumn(QStringLiteral("期未额"), 160, true);
    current.title = QStringLiteral("帐户余额");
    return {name, opening, current};
}

} // namespace

Tfrm_bank_xjl::Tfrm_bank_xjl(Session& session, QWidget* parent)
    : QDialog(parent), m_s(session), m_query(session)
{
    QVBoxLayout* layout =
        SetUpListWindow(this, QStringLiteral("Tfrm_bank_xjl"), QStringLiteral("银行现金流查询"));
    layout->addLayout(MakeToolbar(this,
                                  {{QStringLiteral("退出管理"), [this] { close(); }},
                                   {QStringLiteral("刷新查询"), [this] { runQuery(); }},
                                   {QStringLiteral("打印预览"), [this] { printPreview(); }},
                                   {QStringLiteral("导出EXCEL"), [this] { exportList(); }}},
                                  m_buttons));

    auto* conditions = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* row = new QHBoxLayout(conditions);
    row->setSpacing(8);
    m_from = MakeDateBox(conditions);
    m_to = MakeDateBox(conditions);
    row->addWidget(new QLabel(QStringLiteral("开始日期："), conditions));
    row->addWidget(m_from);
    row->addWidget(new QLabel(QStringLiteral("至"), conditions));
    row->addWidget(m_to);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("银行账户："), conditions));
    m_account = new QComboBox(conditions);
    m_account->setMinimumContentsLength(12);
    // When the choices cannot be read, the box still holds 全部, so the window opens and filter()
    // has an account text.
    try {
        m_account->addItems(m_query.AccountChoices());
    } catch (const DbError& e) {
        m_account->addItem(QStringLiteral("全部"));
        m_s.prompter.error(e.message());
    }
    row->addWidget(m_account);
    row->addSpacing(12);
    auto* kind = new QGroupBox(QStringLiteral("查询类型"), conditions);
    auto* kindRow = new QHBoxLayout(kind);
    kindRow->setContentsMargins(8, 2, 8, 2);
    m_detail = new QRadioButton(QStringLiteral("明细账"), kind);
    m_balances = new QRadioButton(QStringLiteral("余额账"), kind);
    m_detail->setChecked(true);
    kindRow->addWidget(m_detail);
    kindRow->addWidget(m_balances);
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(m_detail);
    kinds->addButton(m_balances);
    row->addWidget(kind);
    row->addStretch();
    layout->addWidget(conditions);

    m_grid = new DataGrid(this);
    m_grid->setColumns(detailColumns());
    m_grid->view()->setItemDelegate(new RowStyleDelegate(
        [this](int r) -> std::optional<RowStyle> {
            if (detailView() &&
                Decimal::fromVariant(m_grid->rowValue(r, QStringLiteral("余额"))).isNegative())
                return RowStyle{QColor(), redText};
            return std::nullopt;
        },
        m_grid->view()));
    layout->addWidget(m_grid, 1);

    auto* status = new QHBoxLayout;
    auto* hint = new QLabel(QStringLiteral("只列出已审核的现金流水；红字为余额小于零的记录"), this);
    hint->setStyleSheet(QStringLiteral("color: #606060;"));
    status->addWidget(hint);
    status->addStretch();
    m_rows = new QLabel(this);
    status->addWidget(m_rows);
    layout->addLayout(status);
    // The detail count is written when the stream reports it has finished. runQuery clears the
    // label first, so an old count never shows while rows load.
    connect(m_grid, &DataGrid::loadFinished, this,
            [this] { m_rows->setText(QStringLiteral("共 %1 条记录").arg(m_grid->rowCount())); });

    connect(m_from, &QDateEdit::dateChanged, this, [this] { runQuery(); });
    connect(m_to, &QDateEdit::dateChanged, this, [this] { runQuery(); });
    connect(m_account, &QComboBox::currentIndexChanged, this, [this] { runQuery(); });
    // A switch between the two radio buttons toggles both, one off and one on. Only the "on"
    // signal queries, so each switch runs one query, not two.
    connect(kinds, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool on) {
        if (on)
            runQuery();
    });

    // Every signal is connected before this point, but runQuery returns early until m_ready is
    // set. This call is therefore the opening query that queryCount includes.
    m_ready = true;
    runQuery();
}

CashFlowFilter Tfrm_bank_xjl::filter() const
{
    return {m_from->date(), m_to->date(), m_account->currentText()};
}

bool Tfrm_bank_xjl::detailView() const
{
    return m_detail->isChecked();
}

void Tfrm_bank_xjl::runQuery()
{
    if (!m_ready)
        return;
    // The count goes up before the read, so a failed query counts too.
    ++m_queries;
    const bool detail = detailView();
    // Balances ignore the dates and account, so those filters, printing and export are off in that
    // view.
    m_from->setEnabled(detail);
    m_to->setEnabled(detail);
    m_account->setEnabled(detail);
    m_buttons.value(QStringLiteral("打印预览"))->setEnabled(detail);
    m_buttons.value(QStringLiteral("导出EXCEL"))->setEnabled(detail);
    m_rows->clear();
    try {
        if (detail) {
            // Columns are set before the rows, so each view's rows meet its own columns.
            m_grid->setColumns(detailColumns());
            m_grid->setStream(m_query.StreamDetail(filter()));
        } else {
            m_grid->setColumns(balanceColumns());
            m_grid->setRows(m_query.Balances());
            // Balances come back whole, so the count is written here rather than on loadFinished.
            m_rows->setText(QStringLiteral("共 %1 个账户").arg(m_grid->rowCount()));
        }
    } catch (const DbError& e) {
        // A failed read empties the grid rather than leaving the other view's rows under the new
        // columns.
        m_grid->clear();
        m_s.prompter.error(e.message());
    }
}

void Tfrm_bank_xjl::printPreview()
{
    if (!detailView())
        return;
    // One read: the grid shows the rows that are printed.
    ++m_queries;
    // Detail, unlike StreamDetail, returns all rows at once, so the list and the report hold the
    // same rows.
    Rows rows;
    try {
        rows = m_query.Detail(filter());
    } catch (const DbError& e) {
        m_grid->clear();
        m_rows->clear();
        m_s.prompter.error(e.message());
        return;
    }
    m_grid->setRows(rows);
    m_rows->setText(QStringLiteral("共 %1 条记录").arg(m_grid->rowCount()));
    // The grid is filled even when the result is empty, so the window shows that result along with
    // the warning.
    if (rows.isEmpty()) {
        m_s.prompter.warn(QStringLiteral("当前没有记录可打印！"));
        return;
    }
    try {
        Report report;
        report.setTitle(QStringLiteral("银行现金流查询报表"));
        report.setCompanyData(ReadCompanyData(m_s.db));
        report.setDataSet(rows);
        report.setPeriod(m_from->date(), m_to->date());
        report.setVariable(QStringLiteral("账户"), m_account->currentText());
        // The template path is relative to the program folder. Errors from reading the company
        // data or loading the template are reported.
        LoadReportTemplate(this, report, m_s.programFolder, QStringLiteral("zcfrf\\bank_report2.frf"));
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
}

void Tfrm_bank_xjl::exportList()
{
    if (!detailView())
        return;
    // runQuery starts a new stream from the current filters; fetchAll is called on the grid before
    // the count is checked and the grid exported.
    runQuery();
    m_grid->fetchAll();
    if (m_grid->rowCount() == 0) {
        m_s.prompter.warn(QStringLiteral("当前无数据可导出!"));
        return;
    }
    ExportGridToExcel(this, m_s, QStringLiteral("银行现金流"), *m_grid);
}

} // namespace mzt
