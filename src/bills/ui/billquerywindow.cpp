/*
 * The query dialog of one bill kind: filter boxes and buttons on top, the list of bill headers,
 * and under it the lines of the selected bill. runQuery reads the filter, runs m_query, turns the
 * rows into the header grid (审核标志 shown as 已审核/未审核), hides text columns no row fills, then
 * refreshes the lines grid and the buttons. Database calls made through run turn a DbError into an
 * error prompt instead of leaving the dialog. Modify, audit and double-click all go through
 * openSelected, which hands the bill number to the engine when one was given and otherwise to
 * m_opener.
 */
#include "billquerywindow.h"
#include "numbers.h"

#include "datagrid.h"
#include "gridexport.h"
#include "prompter.h"
#include "report.h"
#include "reportpreview.h"
#include "rowstyle.h"
#include "session.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace mzt {

namespace {

const QString auditColumn = QStringLiteral("审核标志");
const QString auditedText = QStringLiteral("已审核");
const QString unauditedText = QStringLiteral("未审核");

// Counts as audited a bool true, the word 已审核, "true" in any case, or integer text other than
// zero; anything else is unaudited, including empty or null. For example "1" gives true, while "0"
// and "abc" give false.
bool isAuditedFlag(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString t = v.toString().trimmed();
    if (t == auditedText)
        return true;
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok && n != 0;
}

// Titles the lists show in place of a column name.
QString titleOf(const QString& column)
{
    // Only 发票号 is renamed; every other column keeps its own name as title.
    if (column == QStringLiteral("发票号"))
        return QStringLiteral("订单号");
    return column;
}

bool isMoneyColumn(const QString& column)
{
    return column == QStringLiteral("金额合计") || column == QStringLiteral("金额") ||
           column == QStringLiteral("本次付款") || column == QStringLiteral("本次收款") ||
           column == QStringLiteral("预发生款");
}

// An explicit title from titles wins over titleOf. Money columns get the amount picture,
// identifier-like columns are forced to text (序号 to number), and the rest keep the GridColumn
// defaults. If sumColumn is not among the columns, no column sums.
QList<GridColumn> gridColumns(const QStringList& columns, const QString& sumColumn,
                              const QHash<QString, QString>& titles = {})
{
    QList<GridColumn> out;
    for (const QString& c : columns) {
        GridColumn g;
        g.field = c;
        g.title = titles.value(c, titleOf(c));
        if (isMoneyColumn(c)) {
            g.picture = AmountPicture();
            g.kind = ColumnKind::Number;
        } else if (c == QStringLiteral("单号") || c == QStringLiteral("编码") ||
                   c == QStringLiteral("序号") || c == QStringLiteral("日期") ||
                   c == QStringLiteral("时间") || c == auditColumn) {
            g.kind = c == QStringLiteral("序号") ? ColumnKind::Number : ColumnKind::Text;
        }
        if (c == sumColumn)
            g.footer = FooterKind::Sum;
        out << g;
    }
    // The first column carries the 合计 label unless it is itself the summed column.
    if (!out.isEmpty() && out.first().footer == FooterKind::None) {
        out.first().footer = FooterKind::Label;
        out.first().footerText = QStringLiteral("合计");
    }
    return out;
}

// The fields and values of a result; 审核标志 shown in words.
void toValues(const Rows& rows, const QStringList& fallbackFields, QStringList& fields,
              QList<QVariantList>& values)
{
    fields.clear();
    values.clear();
    // With no rows the grid still gets the fallback column names, so its headings stay while it
    // shows nothing.
    if (rows.isEmpty()) {
        fields = fallbackFields;
        return;
    }
    const Row& first = rows.first();
    // Field names and the audit position come from the first row, so every row is read with its
    // layout; with no 审核标志 column audit is -1 and no value is replaced.
    for (int i = 0; i < first.count(); ++i)
        fields << first.fieldName(i);
    const int audit = first.indexOf(auditColumn);
    values.reserve(rows.size());
    for (const Row& row : rows) {
        QVariantList v;
        v.reserve(row.count());
        for (int i = 0; i < row.count(); ++i) {
            if (i == audit)
                v << (isAuditedFlag(row.value(i)) ? auditedText : unauditedText);
            else
                v << row.value(i);
        }
        values << v;
    }
}

} // namespace

BillQueryWindow::BillQueryWindow(Session& session, BillKind kind, BillEngine* engine, QWidget* parent)
    : QDialog(parent), m_session(session), m_kind(std::move(kind)), m_engine(engine),
      m_query(m_session, m_kind)
{
    setWindowTitle(m_kind.query.caption);
    setObjectName(m_kind.query.windowClass);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    buildUi();
    resize(1100, 660);
    // A kind that queries on open fills the list at once (runQuery also sets the buttons);
    // otherwise only the buttons are set from the empty list.
    if (m_kind.query.onOpen)
        runQuery();
    else
        updateButtons();
}

BillQueryWindow::~BillQueryWindow() = default;

void BillQueryWindow::buildUi()
{
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(10, 10, 10, 10);
    top->setSpacing(8);

    auto* filters = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* grid = new QGridLayout(filters);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    int column = 0;
    // Each box takes the next two grid columns of row 0, since column is captured by reference and
    // moved on by two. Enter in any box runs the query.
    const auto addBox = [this, filters, grid, &column](const QString& caption, const QString& name) {
        auto* label = new QLabel(caption, filters);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* edit = new QLineEdit(filters);
        edit->setObjectName(name);
        edit->setClearButtonEnabled(true);
        label->setBuddy(edit);
        grid->addWidget(label, 0, column);
        grid->addWidget(edit, 0, column + 1);
        grid->setColumnStretch(column + 1, 1);
        column += 2;
        connect(edit, &QLineEdit::returnPressed, this, [this] { runQuery(); });
        return edit;
    };
    m_number = addBox(QStringLiteral("单据号"), QStringLiteral("单据号"));
    m_remark = addBox(m_kind.query.remarkTitle, QStringLiteral("备注"));
    // The partner boxes exist only when the kind titles them, so m_partnerCode and m_partnerName
    // may stay null; filter() checks them.
    if (!m_kind.query.partnerCodeTitle.isEmpty())
        m_partnerCode = addBox(m_kind.query.partnerCodeTitle, QStringLiteral("partnerCode"));
    if (!m_kind.query.partnerNameTitle.isEmpty())
        m_partnerName = addBox(m_kind.query.partnerNameTitle, QStringLiteral("partnerName"));

    const QDate today = QDate::currentDate();
    const auto makeDate = [filters](const QDate& date) {
        auto* edit = new QDateEdit(date, filters);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return edit;
    };
    // The default range runs from thirty days ago through today.
    m_from = makeDate(today.addDays(-30));
    m_from->setObjectName(QStringLiteral("fromDate"));
    m_to = makeDate(today);
    m_to->setObjectName(QStringLiteral("toDate"));
    auto* dateLabel = new QLabel(QStringLiteral("日期范围"), filters);
    dateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    dateLabel->setBuddy(m_from);
    auto* dates = new QHBoxLayout;
    dates->setSpacing(6);
    dates->addWidget(m_from, 1);
    dates->addWidget(new QLabel(QStringLiteral("至"), filters));
    dates->addWidget(m_to, 1);
    grid->addWidget(dateLabel, 1, 0);
    grid->addLayout(dates, 1, 1, 1, 3);

    m_sort = new QComboBox(filters);
    m_sort->setObjectName(QStringLiteral("排序"));
    // The empty first item means no sort; filter() then passes an empty sort text.
    m_sort->addItem(QString());
    m_sort->addItems(m_kind.query.sortChoices);
    m_sort->setMinimumContentsLength(8);
    auto* sortLabel = new QLabel(QStringLiteral("排序"), filters);
    sortLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sortLabel->setBuddy(m_sort);
    grid->addWidget(sortLabel, 1, 4);
    grid->addWidget(m_sort, 1, 5);
    top->addWidget(filters);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    const auto addButton = [this, buttons](const QString& caption, std::function<void()> handler) {
        auto* b = new QPushButton(caption, this);
        // Not auto-default, so Enter in a filter box is left to the box's own query and does not
        // press a button. Buttons are kept by caption for button().
        b->setAutoDefault(false);
        b->setMinimumHeight(30);
        b->setMinimumWidth(88);
        connect(b, &QPushButton::clicked, this, [handler = std::move(handler)] { handler(); });
        buttons->addWidget(b);
        m_buttons.insert(caption, b);
        return b;
    };
    addButton(QStringLiteral("执行查询"), [this] {
        runQuery();
    })->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    addButton(QStringLiteral("明细打印"), [this] { printSelected(); });
    if (m_kind.print.hasStatement)
        addButton(QStringLiteral("打印对账单"), [this] { printStatement(); });
    m_modifyButton = addButton(QStringLiteral("修改"), [this] { modifySelected(); });
    m_auditButton = addButton(QStringLiteral("审核"), [this] { auditSelected(); });
    // The list goes to a workbook from a button, as on every list, not only from its menu.
    addButton(QStringLiteral("导出EXCEL"), [this] { exportHeaders(); });
    buttons->addStretch(1);
    auto* hint = new QLabel(QStringLiteral("黄底紫字为已审核单据"), this);
    hint->setStyleSheet(QStringLiteral("color: #800080;"));
    buttons->addWidget(hint);
    buttons->addSpacing(12);
    addButton(QStringLiteral("退出"), [this] {
        reject();
    })->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    top->addLayout(buttons);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->setChildrenCollapsible(false);
    // The header grid sums the kind's total column; the lines grid below sums 金额.
    m_headers = new DataGrid(split);
    m_headers->setObjectName(QStringLiteral("headerGrid"));
    m_headers->setColumns(
        gridColumns(m_kind.query.headerColumns, m_kind.header.totalColumn, m_kind.query.headerTitles));
    // Audited bills: yellow ground, purple text, pale yellow text when selected.
    m_headers->view()->setItemDelegate(new RowStyleDelegate(
        [this](int row) -> std::optional<RowStyle> {
            if (!isAuditedRow(row))
                return std::nullopt;
            return RowStyle{yellowGround, purpleText, QColor(255, 255, 160)};
        },
        m_headers->view()));
    m_headers->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    m_headers->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_headers->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("导出到Excel"), this, [this] { exportHeaders(); });
        menu.exec(m_headers->view()->viewport()->mapToGlobal(pos));
    });
    m_headers->view()->setToolTip(QStringLiteral("双击打开单据；右键可导出到Excel"));
    m_lines = new DataGrid(split);
    m_lines->setObjectName(QStringLiteral("lineGrid"));
    m_lines->setColumns(gridColumns(m_kind.query.lineColumns, QStringLiteral("金额")));
    split->addWidget(m_headers);
    split->addWidget(m_lines);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    top->addWidget(split, 1);

    connect(m_headers, &DataGrid::currentRowChanged, this, [this](int row) {
        showLines(row);
        updateButtons();
    });
    // Double-click opens the bill for audit, which, unlike modify, also opens audited bills.
    connect(m_headers, &DataGrid::rowActivated, this, [this](int) { auditSelected(); });
}

QPushButton* BillQueryWindow::button(const QString& caption) const
{
    // The audit button is found only under the caption it shows now: on an audited row "反审核"
    // returns it and "审核" returns null.
    if (caption == QStringLiteral("反审核") || caption == QStringLiteral("审核"))
        return m_auditButton->text() == caption ? m_auditButton : nullptr;
    return m_buttons.value(caption);
}

BillQueryFilter BillQueryWindow::filter() const
{
    BillQueryFilter f;
    f.number = m_number->text().trimmed();
    f.remark = m_remark->text().trimmed();
    if (m_partnerCode)
        f.partnerCode = m_partnerCode->text().trimmed();
    if (m_partnerName)
        f.partnerName = m_partnerName->text().trimmed();
    f.from = m_from->date();
    f.to = m_to->date();
    f.sort = m_sort->currentText();
    return f;
}

// Only DbError is caught here; any other exception passes on to the caller.
void BillQueryWindow::run(const std::function<void()>& action)
{
    try {
        action();
    } catch (const DbError& e) {
        m_session.prompter.error(e.message());
    }
}

void BillQueryWindow::runQuery()
{
    run([this] {
        const Rows rows = m_query.run(filter());
        QStringList fields;
        QList<QVariantList> values;
        toValues(rows, m_kind.query.headerColumns, fields, values);
        // On a DbError the grid keeps its earlier rows, yet column hiding, the lines and the
        // buttons below still refresh.
        m_headers->setValues(fields, values);
    });
    hideUnfilledColumns(m_headers);
    showLines(m_headers->currentRow());
    updateButtons();
}

void BillQueryWindow::hideUnfilledColumns(DataGrid* grid)
{
    // Header columns a kind never fills (the order number of a receipt …) only take room;
    // with rows listed, a text column that none of them fills is left out.
    const QList<GridColumn>& columns = grid->columns();
    for (int c = 0; c < columns.size(); ++c) {
        // With no rows every column counts as filled, and numeric columns always do; the scan
        // stops at the first nonblank cell. A column marked hidden stays hidden either way.
        bool filled = grid->rowCount() == 0 || grid->isNumericColumn(c);
        for (int r = 0; r < grid->rowCount() && !filled; ++r)
            filled = !grid->cellText(r, c).trimmed().isEmpty();
        grid->view()->setColumnHidden(c, columns.at(c).hidden || !filled);
    }
}

bool BillQueryWindow::isAuditedRow(int row) const
{
    // Out-of-range rows, including -1 for no selection, count as unaudited.
    if (row < 0 || row >= m_headers->rowCount())
        return false;
    return isAuditedFlag(m_headers->rowValue(row, auditColumn));
}

void BillQueryWindow::showLines(int row)
{
    const QString number = row >= 0 ? m_headers->rowValue(row, QStringLiteral("单号")).toString() : QString();
    // No selection or a row without a number clears the lines without querying.
    if (number.isEmpty()) {
        m_lines->clear();
        return;
    }
    run([this, &number] { m_lines->setRows(m_query.lines(number)); });
    hideUnfilledColumns(m_lines);
}

void BillQueryWindow::updateButtons()
{
    const int row = m_headers->currentRow();
    const bool audited = isAuditedRow(row);
    // An audited current row offers 反审核 and disables 修改; with no row the button reads 审核 and 修改
    // stays enabled.
    m_auditButton->setText(audited ? QStringLiteral("反审核") : QStringLiteral("审核"));
    m_modifyButton->setEnabled(!audited);
}

bool BillQueryWindow::openSelected(bool forAudit)
{
    // A typed number is looked for first, so that it is that bill which opens.
    if (!m_number->text().trimmed().isEmpty())
        runQuery();
    const int row = m_headers->currentRow();
    // Checked after the possible re-query, since that can empty the list or move the current row.
    if (m_headers->rowCount() == 0 || row < 0) {
        m_session.prompter.message(QStringLiteral("当前无单据可修改或审核"));
        return false;
    }
    // Only opening for modification refuses an audited bill; opening for audit takes it either
    // way.
    if (!forAudit && isAuditedRow(row)) {
        m_session.prompter.message(QStringLiteral("审核单据，不能修改！"));
        return false;
    }
    const QString number = m_headers->rowValue(row, QStringLiteral("单号")).toString();
    if (m_engine) {
        // The dialog closes only when the engine reports the bill opened; a DbError leaves opened
        // false and keeps the dialog up with the prompt shown.
        bool opened = false;
        run([this, &number, forAudit, &opened] { opened = m_engine->openFromQuery(number, forAudit); });
        if (!opened)
            return false;
        accept();
        return true;
    }
    // With neither an engine nor an opener nothing opens, and no message is shown.
    if (!m_opener)
        return false;
    // The dialog hides before the opener runs and is accepted after it returns.
    hide();
    m_opener(number, forAudit);
    accept();
    return true;
}

void BillQueryWindow::modifySelected()
{
    openSelected(false);
}

void BillQueryWindow::auditSelected()
{
    openSelected(true);
}

void BillQueryWindow::printSelected()
{
    const int row = m_headers->currentRow();
    // Nothing is printed without a current row.
    if (row < 0)
        return;
    const QString number = m_headers->rowValue(row, QStringLiteral("单号")).toString();
    run([this, &number] {
        BillEngine* engine = m_engine;
        // Without an engine, one BillEngine for this kind is made on the first print and kept in
        // m_printEngine for later prints.
        if (!engine) {
            if (!m_printEngine)
                m_printEngine = std::make_unique<BillEngine>(m_session, m_kind);
            engine = m_printEngine.get();
        }
        Report report;
        // The preview appears only when PreparePrint reports a report was prepared.
        if (engine->PreparePrint(report, number, true))
            ShowReportPreview(this, report);
    });
}

void BillQueryWindow::printStatement()
{
    Report report;
    // The statement covers the bills the current filter selects, not just the current row.
    if (m_query.PrepareStatementPrint(report, filter()))
        ShowReportPreview(this, report);
}

void BillQueryWindow::exportHeaders()
{
    // Both the 导出EXCEL button and the grid's context menu end here, exporting the header list
    // under the kind's caption.
    ExportGridToExcel(this, m_session, m_kind.query.caption, *m_headers);
}

} // namespace mzt
