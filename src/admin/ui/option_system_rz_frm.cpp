/*
 * Builds and drives the operation-log window: one helper makes two sets of filter boxes, one for
 * the query and one for the deletion panel, and a DataGrid fed from a RowStream shows the result
 * with a status line below it. A query runs from the query boxes through FilterBoxes::filter to
 * OperationLog::QueryLog and then into showRows, and 删除日志 stays disabled until a query finds rows.
 * Deletion goes through the hidden red panel: DeleteLog runs with the panel's own filter, then the
 * grid is refilled with QueryAll. Every filter box reports key presses to this dialog, so Enter
 * either queries or moves focus, and Esc closes the panel before it closes the window.
 */
#include "option_system_rz_frm.h"

#include "datagrid.h"
#include "prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mzt {

namespace {

QPushButton* makeButton(const QString& caption, QWidget* owner)
{
    auto* b = new QPushButton(caption, owner);
    // With auto-default off, a button that gets focus does not become the dialog's default button,
    // so Enter typed after clicking one is not turned into another click on it.
    b->setAutoDefault(false);
    b->setMinimumWidth(90);
    return b;
}

} // namespace

LogFilter Tfrm_option_system_rz::FilterBoxes::filter() const
{
    // Fields go in the order from, to, job text, nature text; a combo whose index is -1 yields an
    // empty current text.
    return {from->date(), to->date(), job->currentText(), nature->currentText()};
}

Tfrm_option_system_rz::Tfrm_option_system_rz(Session& session, QWidget* parent)
    : QDialog(parent), m_s(session), m_logic(session)
{
    setObjectName(QStringLiteral("Tfrm_option_system_rz"));
    setWindowTitle(QStringLiteral("系统操作日志查询"));
    resize(1000, 660);
    // The job list is read once and given to both filter sets, so the query and deletion combos
    // offer the same operators.
    const QStringList jobs = m_logic.jobNumbers();

    auto* filters = new QGroupBox(QStringLiteral("查询条件"), this);
    m_query = makeFilterBoxes(filters, OperationLog::defaultQuery(), jobs);
    m_queryButton = makeButton(QStringLiteral("刷新下面条件记录"), filters);
    m_queryButton->setToolTip(QStringLiteral("按上面的条件查询日志  (Enter)"));
    m_exportButton = makeButton(QStringLiteral("导出EXCEL"), filters);
    m_deleteLogButton = makeButton(QStringLiteral("删除日志"), filters);
    // Only queryLog changes this, after each query, from whether the grid holds any row.
    m_deleteLogButton->setEnabled(false);
    m_deleteLogButton->setToolTip(QStringLiteral("查到日志后才能删除"));
    auto* quit = makeButton(QStringLiteral("退出"), filters);
    quit->setToolTip(QStringLiteral("退出  (Esc)"));
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("操作日期："), filters));
    filterRow->addWidget(m_query.from);
    filterRow->addWidget(new QLabel(QStringLiteral("至"), filters));
    filterRow->addWidget(m_query.to);
    filterRow->addSpacing(12);
    filterRow->addWidget(new QLabel(QStringLiteral("操作员工号："), filters));
    filterRow->addWidget(m_query.job);
    filterRow->addSpacing(12);
    filterRow->addWidget(new QLabel(QStringLiteral("操作性质："), filters));
    filterRow->addWidget(m_query.nature);
    filterRow->addStretch();
    auto* buttonRow = new QHBoxLayout;
    for (QPushButton* b : {m_queryButton, m_exportButton, m_deleteLogButton})
        buttonRow->addWidget(b);
    buttonRow->addStretch();
    buttonRow->addWidget(quit);
    auto* filterLayout = new QVBoxLayout(filters);
    filterLayout->addLayout(filterRow);
    filterLayout->addLayout(buttonRow);

    m_panel = new QGroupBox(QStringLiteral("删除日志选项"), this);
    m_deletion = makeFilterBoxes(m_panel, OperationLog::defaultDeletion(), jobs);
    m_deleteButton = makeButton(QStringLiteral("删 除"), m_panel);
    m_cancelDeleteButton = makeButton(QStringLiteral("取 消"), m_panel);
    auto* panelRow = new QHBoxLayout(m_panel);
    panelRow->addWidget(new QLabel(QStringLiteral("删除日期范围："), m_panel));
    panelRow->addWidget(m_deletion.from);
    panelRow->addWidget(new QLabel(QStringLiteral("至"), m_panel));
    panelRow->addWidget(m_deletion.to);
    panelRow->addSpacing(8);
    panelRow->addWidget(new QLabel(QStringLiteral("操作员工号："), m_panel));
    panelRow->addWidget(m_deletion.job);
    panelRow->addSpacing(8);
    panelRow->addWidget(new QLabel(QStringLiteral("操作性质："), m_panel));
    panelRow->addWidget(m_deletion.nature);
    panelRow->addStretch();
    panelRow->addWidget(m_deleteButton);
    panelRow->addWidget(m_cancelDeleteButton);
    m_panel->setStyleSheet(QStringLiteral("QGroupBox{color:#a01010;}"));
    // Hidden at start; only showDeletePanel shows it, and 取 消, Esc and a successful deletion hide
    // it again.
    m_panel->hide();

    m_grid = new DataGrid(this);
    m_grid->setColumns({
        {.field = QStringLiteral("日期"), .title = QStringLiteral("操作日期"), .width = 86, .kind = ColumnKind::Text},
        {.field = QStringLiteral("时间"), .title = QStringLiteral("操作时间"), .width = 70, .kind = ColumnKind::Text},
        {.field = QStringLiteral("操作电脑名"),
         .title = QStringLiteral("操作所使用的电脑名"),
         .width = 130,
         .kind = ColumnKind::Text},
        {.field = QStringLiteral("操作内容"), .width = 450, .kind = ColumnKind::Text},
        {.field = QStringLiteral("操作员"), .title = QStringLiteral("操作员姓名"), .width = 80, .kind = ColumnKind::Text},
        {.field = QStringLiteral("工号"), .title = QStringLiteral("操作员工号"), .width = 76, .kind = ColumnKind::Text},
        {.field = QStringLiteral("性质"), .title = QStringLiteral("操作重要性"), .width = 76, .kind = ColumnKind::Text},
    });
    m_grid->setToolTip(QStringLiteral("单击标题可以按此列排序"));
    m_status = new QLabel(this);
    m_status->setStyleSheet(QStringLiteral("color:#1f5fa8;"));
    // A streamed grid knows its final count only when loading ends, so the count is written again
    // here; showRows writes it at once when the stream was read in one go.
    connect(m_grid, &DataGrid::loadFinished, this,
            [this] { m_status->setText(QStringLiteral("记录数：%1").arg(m_grid->rowCount())); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filters);
    layout->addWidget(m_panel);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_status);

    connect(m_queryButton, &QPushButton::clicked, this, [this] { queryLog(); });
    connect(m_exportButton, &QPushButton::clicked, this, [this] { exportLog(); });
    connect(m_deleteLogButton, &QPushButton::clicked, this, [this] { showDeletePanel(); });
    connect(quit, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { deleteLog(); });
    connect(m_cancelDeleteButton, &QPushButton::clicked, this, [this] { m_panel->hide(); });

    // The query boxes and the panel boxes are chained separately, each chain ending at its own
    // action button; focusNextChild in eventFilter follows the panel chain, so Enter in the last
    // panel box lands on 删 除.
    setTabOrder(m_query.from, m_query.to);
    setTabOrder(m_query.to, m_query.job);
    setTabOrder(m_query.job, m_query.nature);
    setTabOrder(m_query.nature, m_queryButton);
    setTabOrder(m_deletion.from, m_deletion.to);
    setTabOrder(m_deletion.to, m_deletion.job);
    setTabOrder(m_deletion.job, m_deletion.nature);
    setTabOrder(m_deletion.nature, m_deleteButton);
    setTabOrder(m_deleteButton, m_cancelDeleteButton);
    m_query.from->setFocus();
}

// The lambdas capture this only to install the dialog as event filter on each box, which routes
// Enter in any of the eight boxes to eventFilter.
Tfrm_option_system_rz::FilterBoxes Tfrm_option_system_rz::makeFilterBoxes(QWidget* owner, const LogFilter& initial,
                                                                          const QStringList& jobs)
{
    FilterBoxes boxes;
    const auto dateBox = [this, owner](const QDate& date) {
        auto* box = new QDateEdit(date, owner);
        box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        box->setCalendarPopup(true);
        box->setMinimumWidth(110);
        box->installEventFilter(this);
        return box;
    };
    const auto list = [this, owner](const QStringList& items, const QString& hint) {
        auto* box = new QComboBox(owner);
        box->addItems(items);
        box->setCurrentIndex(-1); // nothing chosen: every row
        box->setMinimumWidth(90);
        box->setToolTip(hint);
        box->installEventFilter(this);
        return box;
    };
    boxes.from = dateBox(initial.from);
    boxes.to = dateBox(initial.to);
    boxes.job = list(jobs, QStringLiteral("不选或选[全部]: 所有操作员"));
    boxes.nature = list(OperationLog::natures(), QStringLiteral("不选或选[全部]: 所有性质"));
    return boxes;
}

// A null stream clears the status and leaves the grid showing its earlier rows. Otherwise the grid
// takes ownership of the stream; if it has already finished loading, the count is written here,
// and if not, the loadFinished handler writes it later.
void Tfrm_option_system_rz::showRows(std::unique_ptr<RowStream> rows)
{
    if (!rows) {
        m_status->clear();
        return;
    }
    m_grid->setStream(std::move(rows));
    if (!m_grid->isLoading())
        m_status->setText(QStringLiteral("记录数：%1").arg(m_grid->rowCount()));
}

// The repaint draws the "processing" text before the blocking query, because events are not
// handled until QueryLog returns. The override cursor is restored before the null check so that an
// early return cannot leave the wait cursor on.
void Tfrm_option_system_rz::queryLog()
{
    m_status->setText(QStringLiteral("正在处理数据 请稍后......"));
    m_status->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<RowStream> rows = m_logic.QueryLog(m_query.filter());
    QApplication::restoreOverrideCursor();
    if (!rows) {
        m_status->clear();
        return;
    }
    showRows(std::move(rows));
    // The count is read right after setStream, from the rows the grid holds at that moment.
    const bool found = m_grid->rowCount() > 0;
    m_deleteLogButton->setEnabled(found);
    if (!found)
        m_logic.NothingFound();
}

void Tfrm_option_system_rz::exportLog()
{
    // An empty grid is refused with a warning; otherwise the path comes from m_choosePath, which
    // is chooseXlsExportPath unless setExportPathChooser replaced it.
    if (m_grid->rowCount() == 0) {
        m_s.prompter.warn(QStringLiteral("当前无数据可导出!"));
        return;
    }
    ExportGridToExcel(this, m_s, QStringLiteral("系统操作日志查询"), *m_grid, m_choosePath);
}

void Tfrm_option_system_rz::showDeletePanel()
{
    m_panel->show();
    m_deletion.from->setFocus();
}

void Tfrm_option_system_rz::deleteLog()
{
    // When DeleteLog returns false the panel stays open with its choices for another try. On
    // success the grid is refilled with every row rather than the query's filter, and the panel is
    // hidden.
    if (!m_logic.DeleteLog(m_deletion.filter()))
        return;
    showRows(m_logic.QueryAll());
    m_panel->hide();
    m_queryButton->setFocus();
}

// The 退出 button also comes through here, so it too closes an open panel first instead of the
// window.
void Tfrm_option_system_rz::reject()
{
    // Esc first closes the deletion panel.
    if (m_panel->isVisible()) {
        m_panel->hide();
        m_queryButton->setFocus();
        return;
    }
    QDialog::reject();
}

bool Tfrm_option_system_rz::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const bool inPanel = watched == m_deletion.from || watched == m_deletion.to ||
                                 watched == m_deletion.job || watched == m_deletion.nature;
            // Enter in a query box lists at once; in the panel it walks to "删 除".
            if (inPanel)
                focusNextChild();
            else
                queryLog();
            // Returning true swallows Return and Enter, so the boxes never see them; every other
            // event goes on to QDialog::eventFilter.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace mzt
