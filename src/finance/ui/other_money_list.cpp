/*
 * Lists other income or expense records under filter conditions and runs the toolbar actions on
 * the selected row. Each filter change, action and entry dialog ends in refresh. refresh reads the
 * records again through m_logic.ListRecords with the current filter, reselects the row by its 编码
 * and decides which audit button shows. Adding and changing go through runEntry and the virtual
 * createEntryDialog, so a subclass supplies its own entry dialog.
 */
#include "other_money_list.h"

#include "bankui.h"
#include "datagrid.h"
#include "gridexport.h"
#include "other_money_entry.h"
#include "other_money_widgets.h"
#include "prompter.h"
#include "report.h"
#include "reportpreview.h"
#include "session.h"
#include "settlementui.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace mzt {

namespace {

// The field names matter: currentCode and refresh find rows by "编码", which otherMoneyCodeColumn
// supplies, and isAuditedRow reads "审核状态". The date, item, account and method titles come from the
// kind's config.
QList<GridColumn> listColumns(const OtherMoneyConfig& c)
{
    return {otherMoneyCodeColumn(),
            otherMoneyAmountColumn(QStringLiteral("金额"), true),
            textColumn(c.dateColumn, 80),
            textColumn(QStringLiteral("相关单据"), 75),
            textColumn(c.itemColumn, 80),
            textColumn(c.accountColumn, 80),
            textColumn(c.methodColumn, 70),
            auditColumn(QStringLiteral("审核状态"), 60),
            textColumn(QStringLiteral("经手人"), 55),
            textColumn(QStringLiteral("付款客户"), 90),
            textColumn(QStringLiteral("操作员"), 60),
            textColumn(QStringLiteral("备注"), 80)};
}

} // namespace

OtherMoneyListWindow::OtherMoneyListWindow(Session& session, OtherMoneyKind kind, QWidget* parent)
    : QDialog(parent), m_s(session), m_logic(session, kind)
{
    setWindowTitle(m_logic.config().listCaption);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    buildUi();
    resize(1000, 640);
    // Filter signals list again only once this is set, so the refresh below is the first listing.
    m_ready = true;
    refresh();
}

OtherMoneyListWindow::~OtherMoneyListWindow() = default;

void OtherMoneyListWindow::buildUi()
{
    const OtherMoneyConfig& c = m_logic.config();
    auto* layout = new QVBoxLayout(this);

    // MakeToolbar fills m_buttons keyed by caption, which is how button() finds them. "刷新下面条件记录"
    // keeps the selected record selected.
    layout->addLayout(MakeToolbar(this,
                                  {{QStringLiteral("退出管理"), [this] { close(); }},
                                   {QStringLiteral("刷新下面条件记录"), [this] { refresh(currentCode()); }},
                                   {QStringLiteral("新增单据"), [this] { addRecord(); }},
                                   {QStringLiteral("修改单据"), [this] { changeRecord(); }},
                                   {QStringLiteral("删除当前记录"), [this] { deleteRecord(); }},
                                   {QStringLiteral("打印预览"), [this] { printPreview(); }},
                                   {QStringLiteral("导出EXCEL"), [this] { exportList(); }},
                                   {QStringLiteral("审核记录"), [this] { auditRecord(); }},
                                   {QStringLiteral("反审核记录"), [this] { unauditRecord(); }}},
                                  m_buttons));
    // These captions must match the toolbar's exactly, as button() gives nullptr for a caption it
    // has not got; updateAuditButtons uses both pointers on every refresh.
    m_audit = button(QStringLiteral("审核记录"));
    m_unaudit = button(QStringLiteral("反审核记录"));

    auto* area = new QGroupBox(QStringLiteral("查询条件区"), this);
    auto* filters = new QGridLayout(area);
    const auto label = [area](const QString& text) {
        auto* l = new QLabel(text, area);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    filters->addWidget(label(c.itemColumn), 0, 0);
    m_item = new QComboBox(area);
    // Filled before the signals are connected at the end of buildUi, so choosing "全部" here does
    // not list.
    fillOtherMoneyItemFilter(m_item, m_logic.items());
    filters->addWidget(m_item, 0, 1);
    filters->addWidget(label(QStringLiteral("审核标志：")), 0, 2);
    m_status = new QComboBox(area);
    // The order matters: filter() turns the index straight into AuditFilter, so 0 is 全部, 1 未审核 and
    // 2 已审核.
    m_status->addItems({QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")});
    filters->addWidget(m_status, 0, 3);
    filters->addWidget(label(QStringLiteral("备注")), 0, 4);
    m_remark = new QLineEdit(area);
    m_remark->setClearButtonEnabled(true);
    filters->addWidget(m_remark, 0, 5);
    filters->setColumnStretch(5, 1);

    filters->addWidget(label(c.dateLabel), 1, 0);
    m_from = MakeDateBox(area);
    filters->addWidget(m_from, 1, 1);
    filters->addWidget(label(QStringLiteral("至")), 1, 2);
    m_to = MakeDateBox(area);
    filters->addWidget(m_to, 1, 3);
    layout->addWidget(area);

    m_grid = new DataGrid(this);
    m_grid->setColumns(listColumns(c));
    // Audited records stand out: yellow ground, purple text.
    m_grid->view()->setItemDelegate(new RowStyleDelegate(
        [this](int row) -> std::optional<RowStyle> {
            if (isAuditedRow(row))
                return RowStyle{yellowGround, purpleText};
            return std::nullopt;
        },
        m_grid->view()));
    layout->addWidget(m_grid, 1);

    const auto again = [this] {
        if (m_ready)
            refresh(currentCode());
    };
    connect(m_item, &QComboBox::currentIndexChanged, this, again);
    connect(m_status, &QComboBox::currentIndexChanged, this, again);
    connect(m_remark, &QLineEdit::textChanged, this, again);
    connect(m_from, &QDateEdit::dateChanged, this, again);
    connect(m_to, &QDateEdit::dateChanged, this, again);
    // The audit buttons follow the selection; activating a row, such as by a double-click, opens
    // it for change.
    connect(m_grid, &DataGrid::currentRowChanged, this, [this] { updateAuditButtons(); });
    connect(m_grid, &DataGrid::rowActivated, this, [this] { changeRecord(); });
}

QPushButton* OtherMoneyListWindow::button(const QString& caption) const
{
    return m_buttons.value(caption);
}

OtherMoneyFilter OtherMoneyListWindow::filter() const
{
    OtherMoneyFilter f;
    f.item = m_item->currentText();
    // An empty combo box gives index -1, which is read as 0, all statuses.
    f.status = AuditFilter(m_status->currentIndex() < 0 ? 0 : m_status->currentIndex());
    f.remark = m_remark->text();
    f.from = m_from->date();
    f.to = m_to->date();
    return f;
}

bool OtherMoneyListWindow::isAuditedRow(int row) const
{
    // An index out of range, such as -1 when nothing is selected, counts as not audited; only a
    // status value of exactly 1 counts as audited.
    return row >= 0 && row < m_grid->rowCount() &&
           m_grid->rowValue(row, QStringLiteral("审核状态")).toInt() == 1;
}

QString OtherMoneyListWindow::currentCode() const
{
    return m_grid->currentValue(QStringLiteral("编码")).toString();
}

void OtherMoneyListWindow::refresh(const QString& keepCode)
{
    m_grid->setRows(m_logic.ListRecords(filter()));
    if (!keepCode.isEmpty()) {
        // Linear search for the first row with that code. When the record is gone or filtered out,
        // for example after deleting it, nothing is reselected and the selection is whatever
        // setRows left.
        for (int r = 0; r < m_grid->rowCount(); ++r) {
            if (m_grid->rowValue(r, QStringLiteral("编码")).toString() == keepCode) {
                m_grid->setCurrentRow(r);
                break;
            }
        }
    }
    updateAuditButtons();
}

void OtherMoneyListWindow::updateAuditButtons()
{
    // Exactly one of the two buttons shows: with no row selected, audited is false, so "审核记录"
    // shows and "反审核记录" is hidden.
    const bool audited = isAuditedRow(m_grid->currentRow());
    m_audit->setVisible(!audited);
    m_unaudit->setVisible(audited);
}

OtherMoneyEntryDialog* OtherMoneyListWindow::createEntryDialog(const std::optional<OtherMoneyRecord>& record)
{
    return new OtherMoneyEntryDialog(m_s, m_logic.config().kind, record, this);
}

void OtherMoneyListWindow::runEntry(const std::optional<OtherMoneyRecord>& record)
{
    // The unique_ptr deletes the dialog when runEntry returns, so it does not stay on as a child
    // of this window after each entry.
    const std::unique_ptr<OtherMoneyEntryDialog> dialog(createEntryDialog(record));
    dialog->exec();
    // When the dialog reports no saved code, the row selected before stays selected; otherwise the
    // saved record is selected, e.g. a newly added one.
    const QString saved = dialog->savedCode();
    refresh(saved.isEmpty() ? currentCode() : saved);
}

void OtherMoneyListWindow::addRecord()
{
    runEntry(std::nullopt);
}

void OtherMoneyListWindow::changeRecord()
{
    const QString code = currentCode();
    if (code.isEmpty()) {
        m_s.prompter.message(QStringLiteral("当前没有记录可修改!"));
        return;
    }
    // BeginChange may give no record; then no dialog opens and the list is only read again,
    // keeping the row if it is still there.
    if (const std::optional<OtherMoneyRecord> rec = m_logic.BeginChange(code))
        runEntry(rec);
    else
        refresh(code);
}

void OtherMoneyListWindow::deleteRecord()
{
    const QString code = currentCode();
    if (code.isEmpty()) {
        m_s.prompter.message(QStringLiteral("当前没有记录可删除!"));
        return;
    }
    // The list is read again after DeleteRecord; the row stays selected only if the record is
    // still listed.
    m_logic.DeleteRecord(code);
    refresh(code);
}

void OtherMoneyListWindow::auditRecord()
{
    setAuditState(true);
}

void OtherMoneyListWindow::unauditRecord()
{
    setAuditState(false);
}

// The list is read again whatever came of it, as it may have changed meanwhile.
void OtherMoneyListWindow::setAuditState(bool audit)
{
    const QString code = currentCode();
    // With nothing selected this returns with no message, unlike change and delete.
    if (code.isEmpty())
        return;
    if (audit)
        m_logic.AuditRecord(code);
    else
        m_logic.UnauditRecord(code);
    refresh(code);
}

void OtherMoneyListWindow::printPreview()
{
    const OtherMoneyConfig& c = m_logic.config();
    // The rows are read again and put into the grid, so the printout matches what the grid then
    // lists; the selection is not kept.
    const Rows rows = m_logic.ListRecords(filter());
    m_grid->setRows(rows);
    updateAuditButtons();
    if (rows.isEmpty()) {
        m_s.prompter.message(QStringLiteral("当前没有记录可打印！"));
        return;
    }
    Report report;
    report.setTitle(c.listReportTitle);
    report.setDatabase(&m_s.db);
    report.setCompanyData(ReadCompanyData(m_s.db));
    report.setDataSet(rows);
    LoadReportTemplate(this, report, m_s.programFolder, c.listTemplate);
}

void OtherMoneyListWindow::exportList()
{
    // Exports the grid as it stands, without reading again, unlike printPreview.
    if (m_grid->rowCount() == 0) {
        m_s.prompter.message(QStringLiteral("当前无数据可导出!"));
        return;
    }
    ExportGridToExcel(this, m_s, m_logic.config().listExportName, *m_grid);
}

} // namespace mzt
