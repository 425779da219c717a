/*
 * Builds the 银行存取款管理 window: a filter box whose every change reads the list again, a grid of
 * transfers, and a toolbar whose buttons hand the selected 单据 to BankTransfers. filter() turns the
 * boxes into a TransferFilter, BankTransfers builds the query, and readList puts the rows into the
 * grid; after an add, change, audit or un-audit the list is read again and the affected transfer
 * reselected. The grid's 审核状态 text decides both the yellow-and-purple row style and whether the
 * un-audit button is visible. refresh does nothing until the constructor has built the grid.
 */
#include "bank_access_frm.h"
#include "numbers.h"

#include "bank_add_frm.h"
#include "bankui.h"
#include "datagrid.h"
#include "gridexport.h"
#include "prompter.h"
#include "report.h"
#include "reportpreview.h"
#include "settlementui.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace mzt {

namespace {

// Matches the text the list query gives audited rows in 审核状态; the row style and currentAudited
// both compare against it.
const QString auditedText = QStringLiteral("已审核");

QList<GridColumn> transferColumns()
{
    // rowValue and currentValue look up 单据 and 审核状态 by these names, so they match the list query's
    // column names.
    GridColumn number = textColumn(QStringLiteral("单据"), 150);
    // The 单据 column's footer carries only the label 合计：.
    number.footer = FooterKind::Label;
    number.footerText = QStringLiteral("合计：");
    GridColumn amount = moneyColumn(QStringLiteral("金额"), 100, true);
    amount.picture = AmountPicture();
    return {number,
            amount,
            textColumn(QStringLiteral("日期"), 86),
            textColumn(QStringLiteral("相关单据"), 90),
            textColumn(QStringLiteral("转出帐户"), 90),
            textColumn(QStringLiteral("转入帐户"), 90),
            textColumn(QStringLiteral("经手人"), 70),
            textColumn(QStringLiteral("审核状态"), 66),
            textColumn(QStringLiteral("操作员"), 76),
            textColumn(QStringLiteral("备注"), 130)};
}

} // namespace

Tfrm_bank_access::Tfrm_bank_access(Session& session, QWidget* parent)
    : QDialog(parent), m_s(session), m_transfers(session)
{
    QVBoxLayout* layout =
        SetUpListWindow(this, QStringLiteral("Tfrm_bank_access"), QStringLiteral("银行存取款管理"));
    layout->addLayout(MakeToolbar(this,
                                  {{QStringLiteral("退出管理"), [this] { close(); }},
                                   {QStringLiteral("刷新下面条件记录"), [this] { refresh(); }},
                                   {QStringLiteral("新增单据"), [this] { addTransfer(); }},
                                   {QStringLiteral("修改单据"), [this] { changeTransfer(); }},
                                   {QStringLiteral("删除当前记录"), [this] { deleteTransfer(); }},
                                   {QStringLiteral("打印预览"), [this] { printPreview(); }},
                                   {QStringLiteral("导出EXCEL"), [this] { exportList(); }},
                                   {QStringLiteral("审核记录"), [this] { auditTransfer(); }},
                                   {QStringLiteral("反审核记录"), [this] { unauditTransfer(); }}},
                                  m_buttons));
    m_buttons.value(QStringLiteral("新增单据"))->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    m_buttons.value(QStringLiteral("删除当前记录"))->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));

    auto* area = new QWidget(this);
    buildFilters(area);
    layout->addWidget(area);

    m_grid = new DataGrid(this);
    m_grid->setColumns(transferColumns());
    m_grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    // The delegate is asked per row; returning nullopt leaves unaudited rows in the default style.
    m_grid->view()->setItemDelegate(new RowStyleDelegate(
        [this](int row) -> std::optional<RowStyle> {
            if (m_grid->rowValue(row, QStringLiteral("审核状态")).toString() == auditedText)
                return RowStyle{yellowGround, purpleText};
            return std::nullopt;
        },
        m_grid->view()));
    layout->addWidget(m_grid, 1);
    // Moving the selection updates the un-audit button, and a double-click takes the same path as
    // 修改单据, including its refusal of audited transfers.
    connect(m_grid, &DataGrid::currentRowChanged, this, [this] { updateButtons(); });
    connect(m_grid, &DataGrid::rowActivated, this, [this] { changeTransfer(); });

    auto* hint = new QLabel(QStringLiteral("黄底紫字为已审核记录；双击记录可修改未审核的记录"), this);
    hint->setStyleSheet(QStringLiteral("color: #800080;"));
    layout->addWidget(hint);

    // Set only once the grid exists, so refresh cannot read into a grid not yet created; the first
    // read follows at once.
    m_ready = true;
    refresh();
}

void Tfrm_bank_access::buildFilters(QWidget* area)
{
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    auto* box = new QGroupBox(QStringLiteral("查询条件"), area);
    auto* grid = new QGridLayout(box);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    const auto label = [box](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, box);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setBuddy(buddy);
        return l;
    };
    m_from = MakeDateBox(box);
    m_to = MakeDateBox(box);
    grid->addWidget(label(QStringLiteral("开始日期"), m_from), 0, 0);
    auto* dates = new QHBoxLayout;
    dates->addWidget(m_from);
    dates->addWidget(new QLabel(QStringLiteral("至"), box));
    dates->addWidget(m_to);
    dates->addStretch();
    grid->addLayout(dates, 0, 1);

    m_direction = new QComboBox(box);
    m_direction->addItems({QStringLiteral("转出"), QStringLiteral("转入")});
    grid->addWidget(label(QStringLiteral("转账类型"), m_direction), 0, 2);
    grid->addWidget(m_direction, 0, 3);

    m_account = new QComboBox(box);
    m_account->setMinimumContentsLength(12);
    // 全部 stays the first item; listSql puts no account condition for it, while any other text must
    // equal the account exactly.
    m_account->addItem(QStringLiteral("全部"));
    m_account->addItems(m_transfers.AccountNames());
    // The label follows the direction box, since the account filter applies to 转出帐户 or to 转入帐户
    // depending on it.
    m_accountLabel = label(QStringLiteral("转出帐户"), m_account);
    grid->addWidget(m_accountLabel, 0, 4);
    grid->addWidget(m_account, 0, 5);

    m_remark = new QLineEdit(box);
    m_remark->setClearButtonEnabled(true);
    grid->addWidget(label(QStringLiteral("备  注："), m_remark), 1, 0);
    grid->addWidget(m_remark, 1, 1);

    m_audit = new QComboBox(box);
    // The item order must stay 全部, 未审核, 已审核, because filter() casts the index straight to
    // TransferAuditFilter.
    m_audit->addItems({QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")});
    grid->addWidget(label(QStringLiteral("审核标志："), m_audit), 1, 2);
    grid->addWidget(m_audit, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(6, 1);
    row->addWidget(box);

    // Each filter change reads the list again at once; the remark box does so on every keystroke.
    connect(m_from, &QDateEdit::dateChanged, this, [this] { refresh(); });
    connect(m_to, &QDateEdit::dateChanged, this, [this] { refresh(); });
    connect(m_direction, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_accountLabel->setText(index == 1 ? QStringLiteral("转入帐户") : QStringLiteral("转出帐户"));
        refresh();
    });
    connect(m_account, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(m_audit, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(m_remark, &QLineEdit::textChanged, this, [this] { refresh(); });
}

TransferFilter Tfrm_bank_access::filter() const
{
    TransferFilter f;
    f.from = m_from->date();
    f.to = m_to->date();
    // Index 1 is 转入; any other index is taken as 转出.
    f.direction = m_direction->currentIndex() == 1 ? TransferDirection::In : TransferDirection::Out;
    f.account = m_account->currentText();
    f.audit = TransferAuditFilter(m_audit->currentIndex());
    f.remark = m_remark->text();
    return f;
}

QString Tfrm_bank_access::currentNumber() const
{
    // With no current row the number is empty, and the BankTransfers operations refuse it with
    // their own message.
    return m_grid->currentRow() < 0 ? QString() : m_grid->currentValue(QStringLiteral("单据")).toString();
}

bool Tfrm_bank_access::currentAudited() const
{
    return m_grid->currentRow() >= 0 &&
           m_grid->currentValue(QStringLiteral("审核状态")).toString() == auditedText;
}

void Tfrm_bank_access::updateButtons()
{
    // Only the un-audit button depends on the row; the audit button stays visible and
    // BankTransfers refuses an already audited transfer.
    m_buttons.value(QStringLiteral("反审核记录"))->setVisible(currentAudited());
}

void Tfrm_bank_access::refresh()
{
    if (m_ready)
        readList();
}

std::optional<Rows> Tfrm_bank_access::readList()
{
    std::optional<Rows> rows;
    // On a database error the grid is emptied instead of keeping rows of the previous filter, and
    // nullopt tells printPreview not to print.
    try {
        rows = m_transfers.ListTransfers(filter());
        m_grid->setRows(*rows);
    } catch (const DbError& e) {
        rows.reset();
        m_grid->clear();
        m_s.prompter.error(e.message());
    }
    updateButtons();
    return rows;
}

void Tfrm_bank_access::refreshOn(const QString& number)
{
    refresh();
    // A saved transfer outside the current filters is not found, and the selection stays where
    // setRows left it.
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        if (m_grid->rowValue(row, QStringLiteral("单据")).toString() == number) {
            m_grid->setCurrentRow(row);
            break;
        }
    }
    updateButtons();
}

void Tfrm_bank_access::addTransfer()
{
    // An empty number opens the dialog for a new transfer; savedNumber gives the number it was
    // saved under so its row can be selected.
    Tfrm_bank_add dialog(m_s, QString(), this);
    if (dialog.exec() == QDialog::Accepted)
        refreshOn(dialog.savedNumber());
}

void Tfrm_bank_access::changeTransfer()
{
    const QString number = currentNumber();
    // OpenForChange shows why a missing or audited transfer cannot be changed; its entry only
    // serves as the go-ahead, and the dialog gets the number.
    if (!m_transfers.OpenForChange(number))
        return;
    Tfrm_bank_add dialog(m_s, number, this);
    if (dialog.exec() == QDialog::Accepted)
        refreshOn(number);
}

void Tfrm_bank_access::deleteTransfer()
{
    // After a delete the list is read again and nothing is reselected.
    if (m_transfers.DeleteTransfer(currentNumber()))
        refresh();
}

void Tfrm_bank_access::auditTransfer()
{
    const QString number = currentNumber();
    if (m_transfers.AuditTransfer(number))
        refreshOn(number);
}

void Tfrm_bank_access::unauditTransfer()
{
    const QString number = currentNumber();
    if (m_transfers.UnauditTransfer(number))
        refreshOn(number);
}

void Tfrm_bank_access::printPreview()
{
    // One read: the grid shows the rows that are printed.
    const std::optional<Rows> rows = readList();
    // nullopt means the read failed and its error has already been shown.
    if (!rows)
        return;
    if (rows->isEmpty()) {
        m_s.prompter.warn(QStringLiteral("当前没有记录可打印！"));
        return;
    }
    try {
        Report report;
        report.setTitle(QStringLiteral("银行存取款管理报表"));
        report.setCompanyData(ReadCompanyData(m_s.db));
        report.setDataSet(*rows);
        report.setPeriod(m_from->date(), m_to->date());
        // The template path is relative to the program folder; a DbError while reading the company
        // data is shown instead of the preview.
        LoadReportTemplate(this, report, m_s.programFolder, QStringLiteral("zcfrf\\bank_report1.frf"));
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
}

void Tfrm_bank_access::exportList()
{
    // The export takes the grid's rows, so the list is read first; a failed read leaves the grid
    // empty and the export is refused.
    refresh();
    if (m_grid->rowCount() == 0) {
        m_s.prompter.warn(QStringLiteral("当前无数据可导出!"));
        return;
    }
    ExportGridToExcel(this, m_s, QStringLiteral("银行存取款"), *m_grid);
}

} // namespace mzt
