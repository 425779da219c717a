/*
 * Builds a filter dialog from a QueryScreenSetup: date edits, drop-downs and text boxes in a
 * six-cell grid, a button row, an optional note line, and a DataGrid with an optional bar chart
 * beside it. A filter change restarts a 300 ms single-shot timer that calls runQuery. runQuery
 * reads the filters through values(), checks the refusal and the dates, and hands them to load.
 * With a firstScreen callback, load shows a short first page at once, and a zero-interval timer
 * later reads the whole list through finishLoading. Export, print and chart printing call
 * finishLoading first so they see every row. m_rows keeps the last loaded rows, which the grid,
 * the chart and both printouts share.
 */
#include "queryscreen.h"

#include "numbers.h"

#include "decimal.h"
#include "gridexport.h"
#include "listtemplate.h"
#include "prompter.h"
#include "report.h"
#include "reportpreview.h"
#include "session.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSplitter>
#include <QValueAxis>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace mzt {

QueryScreen::QueryScreen(Session& session, QueryScreenSetup setup, QWidget* parent)
    : QDialog(parent), m_s(session), m_setup(std::move(setup))
{
    setObjectName(m_setup.windowClass);
    setWindowTitle(m_setup.title);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);

    auto* filters = new QGridLayout;
    filters->setHorizontalSpacing(6);
    int column = 0;
    // Puts a caption and its widget in the next two of six cells. column counts cells, so column /
    // 6 is the grid row and column % 6 the cell. For example, the third filter (column 4) lands in
    // row 0, cells 4 and 5, and the fourth (column 6) wraps to row 1, cell 0.
    auto place = [&](const QString& caption, QWidget* w, const QString& hint) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(w);
        w->setToolTip(hint);
        filters->addWidget(label, column / 6, column % 6, Qt::AlignRight | Qt::AlignVCenter);
        filters->addWidget(w, column / 6, column % 6 + 1);
        column += 2;
    };
    if (m_setup.dates) {
        // The start date defaults to defaultDays before today, for example 30 days back with the
        // default setup.
        m_from = new QDateEdit(QDate::currentDate().addDays(-m_setup.defaultDays), this);
        m_to = new QDateEdit(QDate::currentDate(), this);
        for (QDateEdit* d : {m_from, m_to}) {
            d->setCalendarPopup(true);
            d->setFixedWidth(120);
            d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            connect(d, &QDateEdit::dateChanged, this, [this] { scheduleRun(); });
        }
        place(m_setup.fromCaption, m_from, {});
        place(m_setup.toCaption, m_to, {});
    }
    for (const QueryChoiceFilter& c : m_setup.choices) {
        auto* box = new QComboBox(this);
        QStringList items;
        // A failing item list is reported, but the box is still built, either empty or holding
        // only the empty entry.
        try {
            if (c.items)
                items = c.items(m_s);
        } catch (const DbError& e) {
            m_s.prompter.error(e.message());
        }
        // The empty entry goes last and is selected at start, so a fresh screen filters nothing by
        // this box. Without an empty entry, the first item is chosen.
        if (c.emptyEntry)
            items << QString();
        box->addItems(items);
        box->setCurrentIndex(c.emptyEntry ? int(items.size()) - 1 : 0);
        box->setMinimumWidth(140);
        box->setMaximumWidth(220);
        connect(box, &QComboBox::currentIndexChanged, this, [this] { scheduleRun(); });
        place(c.caption, box, c.hint);
        m_choices.insert(c.key, box);
    }
    for (const QueryTextFilter& t : m_setup.texts) {
        auto* box = new QLineEdit(this);
        box->setPlaceholderText(t.hint);
        box->setMinimumWidth(160);
        box->setMaximumWidth(280);
        connect(box, &QLineEdit::textChanged, this, [this] { scheduleRun(); });
        // Enter runs the query at once instead of waiting for the typing delay.
        connect(box, &QLineEdit::returnPressed, this, [this] { runQuery(); });
        place(t.caption, box, t.hint);
        m_texts.insert(t.key, box);
        if (t.browse) {
            auto* b = new QPushButton(t.browseCaption.isEmpty() ? QStringLiteral("查找…") : t.browseCaption, this);
            b->setAutoDefault(false);
            // The browse button takes one grid cell right after its text box, so every later
            // filter shifts by one cell.
            filters->addWidget(b, column / 6, column % 6);
            column += 1;
            connect(b, &QPushButton::clicked, this, [this, box, browse = t.browse] {
                const QString chosen = browse(m_s, this);
                // A null result means nothing was chosen. A non-null empty string would still
                // clear the box.
                if (!chosen.isNull())
                    box->setText(chosen);
            });
        }
    }

    // Whatever width is left goes to the right of the filters.
    filters->setColumnStretch(6, 1);

    auto* buttons = new QHBoxLayout;
    auto* runButton = new QPushButton(m_setup.runCaption, this);
    auto* exportButton = new QPushButton(QStringLiteral("导出EXCEL"), this);
    auto* printButton = new QPushButton(QStringLiteral("打印"), this);
    QPushButton* chartButton = m_setup.chart ? new QPushButton(QStringLiteral("打印图表"), this) : nullptr;
    QPushButton* activateButton =
        m_setup.activate && !m_setup.activateCaption.isEmpty() ? new QPushButton(m_setup.activateCaption, this) : nullptr;
    auto* exitButton = new QPushButton(QStringLiteral("退出管理"), this);
    // The chart and activate buttons may be null and are skipped. The row then keeps the order
    // run, activate, export, print, chart, exit for whichever buttons exist.
    for (QPushButton* b : {runButton, activateButton, exportButton, printButton, chartButton, exitButton}) {
        if (!b)
            continue;
        // Without an auto-default button, Enter in a text box only fires its returnPressed run and
        // does not also click a button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    if (chartButton)
        connect(chartButton, &QPushButton::clicked, this, [this] { printChart(); });
    if (activateButton)
        connect(activateButton, &QPushButton::clicked, this, [this] { activateCurrent(); });
    runButton->setShortcut(QKeySequence(Qt::Key_F5));
    runButton->setToolTip(QStringLiteral("F5"));
    printButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    buttons->addStretch(1);
    m_status = new QLabel(this);
    m_status->setStyleSheet(QStringLiteral("color: #b00000;"));
    buttons->addWidget(m_status);
    connect(runButton, &QPushButton::clicked, this, [this] { runQuery(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { exportList(); });
    connect(printButton, &QPushButton::clicked, this, [this] { printPreview(); });
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);

    m_note = new QLabel(this);
    m_note->setStyleSheet(QStringLiteral("color: #1a4f8b;"));
    // The note line shows only when the setup gives a note callback; load fills its text.
    m_note->setVisible(bool(m_setup.note));

    m_grid = new DataGrid(this);
    // With columnsFor, the first columns come from the filters' starting values. load sets them
    // again at each new run.
    m_grid->setColumns(m_setup.columnsFor ? m_setup.columnsFor(values()) : m_setup.columns);
    if (m_setup.activate)
        connect(m_grid, &DataGrid::rowActivated, this, [this] { activateCurrent(); });

    auto* top = new QVBoxLayout(this);
    top->addLayout(buttons);
    top->addLayout(filters);
    top->addWidget(m_note);
    if (m_setup.chart) {
        // The figures and, beside them, what a shop owner would rather look at than read.
        auto* split = new QSplitter(Qt::Horizontal, this);
        split->addWidget(m_grid);
        auto* chart = new QChart;
        chart->setTitle(m_setup.chart->title);
        chart->legend()->setAlignment(Qt::AlignBottom);
        m_chart = new QChartView(chart, split);
        m_chart->setRenderHint(QPainter::Antialiasing);
        m_chart->setMinimumWidth(300);
        split->addWidget(m_chart);
        // The grid takes three parts of the width for every two parts the chart takes.
        split->setStretchFactor(0, 3);
        split->setStretchFactor(1, 2);
        top->addWidget(split, 1);
    } else {
        top->addWidget(m_grid, 1);
    }

    m_delay = new QTimer(this);
    m_delay->setSingleShot(true);
    // Each change restarts this single-shot timer, so typing runs the query once, 300 ms after the
    // last keystroke.
    m_delay->setInterval(300);
    connect(m_delay, &QTimer::timeout, this, [this] { runQuery(); });
    m_rest = new QTimer(this);
    m_rest->setSingleShot(true);
    // A zero-interval timer fires when the event loop next gets control, which is after the first
    // screen has been painted.
    m_rest->setInterval(0);
    connect(m_rest, &QTimer::timeout, this, [this] { finishLoading(); });
    resize(1000, 680);
    // The first run is deferred until after the constructor returns, so a caller can still set
    // filters through textBox or choiceBox before it.
    if (m_setup.runAtOpen)
        QTimer::singleShot(0, this, [this] { runQuery(); });
}

// A screen without dates leaves from and to as invalid QDates. Every text is trimmed, so a box
// holding only spaces counts as empty, and the empty entry of a choice gives an empty value.
QueryValues QueryScreen::values() const
{
    QueryValues v;
    if (m_from) {
        v.from = m_from->date();
        v.to = m_to->date();
    }
    for (auto it = m_choices.cbegin(); it != m_choices.cend(); ++it)
        v.values.insert(it.key(), it.value()->currentText().trimmed());
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
        v.values.insert(it.key(), it.value()->text().trimmed());
    return v;
}

// Before the first successful load, changes run nothing unless the screen runs at open. m_ran is
// set only by load.
void QueryScreen::scheduleRun()
{
    // A change runs the query again once a run has shown rows, or when the screen asks for it.
    if (m_setup.runOnChange && (m_ran || m_setup.runAtOpen))
        m_delay->start();
}

bool QueryScreen::runQuery()
{
    // Both timers are stopped first, so a pending typed change or an unread rest cannot run on top
    // of this run.
    m_delay->stop();
    // A new run replaces one whose rest is still to come.
    m_rest->stop();
    // Clearing m_loading means finishLoading does nothing if this run is refused or fails before
    // its first screen.
    m_loading = false;
    const QueryValues v = values();
    // The refusal is checked before the dates, and either one returns false without touching the
    // grid or m_rows.
    if (m_setup.refusal) {
        if (const QString problem = m_setup.refusal(v); !problem.isEmpty()) {
            m_s.prompter.warn(problem, m_setup.title);
            return false;
        }
    }
    if (m_from && v.from > v.to) {
        m_s.prompter.warn(QStringLiteral("起始日期不能晚于结束日期!"));
        return false;
    }
    // A grid sorted by a column gets the whole list at once, because a first screen in the
    // database's order would not be the sorted top rows.
    if (!m_setup.firstScreen || m_grid->sortColumn() >= 0)
        return load(v, Load::Whole);
    if (!load(v, Load::FirstScreen))
        return false;
    // The values used for the first screen are kept, so the rest reads the same list even if the
    // boxes change before idle time.
    m_loadingValues = v;
    m_loading = true;
    // Timers come after the paint of what was just shown.
    m_rest->start();
    return true;
}

bool QueryScreen::finishLoading()
{
    // Returns true when nothing is pending, so export and print can call this every time before
    // they act.
    if (!m_loading)
        return true;
    m_rest->stop();
    m_loading = false;
    // The whole list begins with the rows already shown: the user stays where they are.
    const int row = m_grid->currentRow();
    const int scroll = m_grid->view()->verticalScrollBar()->value();
    if (!load(m_loadingValues, Load::Rest))
        return false;
    if (row > 0 && row < m_grid->rowCount())
        m_grid->setCurrentRow(row);
    m_grid->view()->verticalScrollBar()->setValue(scroll);
    return true;
}

bool QueryScreen::load(const QueryValues& v, Load what)
{
    // The forced repaint shows the notice now, since the query blocks the event loop until it
    // returns.
    m_status->setText(m_setup.notice);
    m_status->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The first screen asks for DataGridModel::firstRows rows, and every other kind of load
        // asks run for the whole list. If the call throws, m_rows keeps the previous rows.
        m_rows = what == Load::FirstScreen ? m_setup.firstScreen(m_s, v, DataGridModel::firstRows) : m_setup.run(m_s, v);
        // Rest keeps the columns and the note of its first screen, because both came from the same
        // values.
        if (m_setup.columnsFor && what != Load::Rest)
            m_grid->setColumns(m_setup.columnsFor(v));
        m_grid->setRows(m_rows);
        if (m_setup.note && what != Load::Rest)
            m_note->setText(m_setup.note(m_s, v));
        m_ran = true;
        // The chart is drawn only from a whole list, so its sums never cover a first screen alone.
        if (what != Load::FirstScreen)
            showChart();
    } catch (const DbError& e) {
        // The wait cursor is restored on both the error path and the normal path; otherwise it
        // would stay after a failed query.
        QApplication::restoreOverrideCursor();
        m_status->clear();
        m_s.prompter.error(e.message());
        return false;
    }
    QApplication::restoreOverrideCursor();
    // Until the rest is in, the notice stays.
    if (what == Load::FirstScreen)
        return true;
    // The count shown is that of the whole list, for example "共 250 条". The empty warning follows
    // only a whole load.
    m_status->setText(QStringLiteral("共 %1 条").arg(m_rows.size()));
    if (m_rows.isEmpty() && !m_setup.emptyText.isEmpty())
        m_s.prompter.warn(m_setup.emptyText, m_setup.title);
    return true;
}

void QueryScreen::activateCurrent()
{
    if (!m_setup.activate)
        return;
    // The current row must exist in the grid. Without one, a warning replaces the action.
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_grid->rowCount()) {
        m_s.prompter.warn(QStringLiteral("当前没有记录可以修改!"));
        return;
    }
    // The row as listed: its fields by name from the grid.
    QStringList names;
    QVariantList values;
    // Every column goes into the row, hidden ones included, so the action can read fields that are
    // not displayed. The fields follow the column order of the current filters.
    for (const GridColumn& c : (m_setup.columnsFor ? m_setup.columnsFor(this->values()) : m_setup.columns)) {
        names << c.field;
        values << m_grid->rowValue(row, c.field);
    }
    const Row r = RowBuilder(names).make(values);
    try {
        // The action returns true when it has changed data, and then the list is read again. A
        // database error is shown and the list is left as it is.
        if (m_setup.activate(m_s, this, r))
            runQuery();
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
}

void QueryScreen::showChart()
{
    if (!m_chart)
        return;
    // The spec is dereferenced only after m_chart is known to exist, and m_chart is created only
    // when the setup has a chart.
    const QueryChart& spec = *m_setup.chart;
    // Σ of each value per label, the largest first by the first value.
    QMap<QString, QList<Decimal>> sums;
    // Rows are summed per trimmed label. The QMap gives alphabetical order, and the stable sort by
    // the first value, descending, keeps that order among ties. For example, rows (A,5), (B,7),
    // (A,4) give A = 9 and B = 7, so A comes first.
    for (const Row& r : std::as_const(m_rows)) {
        QList<Decimal>& s = sums[r.value(spec.labelField).toString().trimmed()];
        // Each label's list is padded to one entry per value field, so index i exists when it is
        // added to below.
        while (s.size() < spec.values.size())
            s << Decimal();
        for (qsizetype i = 0; i < spec.values.size(); ++i)
            s[i] += Decimal::fromVariant(r.value(spec.values.at(i).first));
    }
    QList<QPair<QString, QList<Decimal>>> ordered;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        ordered.append({it.key(), it.value()});
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return b.second.value(0) < a.second.value(0); });
    // Only the first top labels are kept, 12 by default.
    if (ordered.size() > spec.top)
        ordered.resize(spec.top);

    QChart* chart = m_chart->chart();
    // The previous series and axes are removed, so a new run replaces the bars instead of adding
    // to them.
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes())
        chart->removeAxis(axis);
    auto* series = new QBarSeries;
    QStringList labels;
    for (const auto& [label, values] : std::as_const(ordered))
        labels << (label.isEmpty() ? QStringLiteral("(空)") : label.left(8));
    // low and high start at 0, so the value axis always includes zero even when every bar is
    // positive.
    double low = 0;
    double high = 0;
    for (qsizetype i = 0; i < spec.values.size(); ++i) {
        auto* set = new QBarSet(spec.values.at(i).second);
        for (const auto& [label, values] : std::as_const(ordered)) {
            const double v = values.value(i).toDouble();
            *set << v;
            low = std::min(low, v);
            high = std::max(high, v);
        }
        series->append(set);
    }
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(labels);
    // More than five labels are tilted by 45 degrees so they do not overlap.
    x->setLabelsAngle(labels.size() > 5 ? -45 : 0);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = new QValueAxis;
    // The top gets 10% headroom, for example 200 becomes 220. When no value exceeds low, as when
    // all values are 0, the range is low to low + 1 so it never collapses.
    y->setRange(low, high > low ? high * 1.1 : low + 1);
    y->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
}

void QueryScreen::printChart()
{
    // Reading the rest first means the chart has been drawn from the whole list. A database error
    // stops the print.
    if (!finishLoading())
        return;
    if (!m_chart || m_rows.isEmpty()) {
        m_s.prompter.warn(QStringLiteral("当前没有资料可以打印!"));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(m_setup.title);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) {
        QPainter painter(p);
        const QRect page = p->pageLayout().paintRectPixels(p->resolution());
        QFont title = painter.font();
        title.setPointSize(14);
        title.setBold(true);
        painter.setFont(title);
        // The title takes the top twelfth of the page, and the chart is rendered into the
        // remainder below it.
        const QRect head(0, 0, page.width(), page.height() / 12);
        painter.drawText(head, Qt::AlignCenter, m_setup.title);
        m_chart->render(&painter, QRectF(0, head.height(), page.width(), page.height() - head.height()));
    });
    preview.exec();
}

void QueryScreen::exportList()
{
    // The whole list is read before the grid is counted and exported, so a first screen is never
    // exported alone.
    if (!finishLoading())
        return;
    if (m_grid->rowCount() == 0) {
        m_s.prompter.warn(QStringLiteral("当前无数据可导出!"));
        return;
    }
    ExportGridToExcel(this, m_s, m_setup.exportName.isEmpty() ? m_setup.title : m_setup.exportName, *m_grid);
}

void QueryScreen::printPreview()
{
    if (!finishLoading())
        return;
    if (m_rows.isEmpty()) {
        m_s.prompter.warn(QStringLiteral("当前没有资料可以打印!"));
        return;
    }
    const QueryValues v = values();
    // A shipped template gets the rows, the company data, the database, the period and the site
    // value, then prints through LoadReportTemplate instead of the column layout below.
    if (m_setup.printTemplate) {
        Report report;
        const QString title = m_setup.printTitle ? m_setup.printTitle(v) : m_setup.title;
        report.setTitle(title);
        report.setCompanyData(ReadCompanyData(m_s.db));
        report.setDatabase(&m_s.db);
        report.setDataSet(m_rows);
        if (m_from)
            report.setPeriod(v.from, v.to);
        if (!m_setup.siteKey.isEmpty())
            report.setSite(v.value(m_setup.siteKey));
        LoadReportTemplate(this, report, m_s.programFolder, m_setup.printTemplate(v));
        return;
    }
    QList<ListColumn> columns;
    // Hidden columns are left off the printed list. A column's picture falls back to FigurePicture
    // of its field, and any picture marks it as a number column, which gets width weight 1.0
    // against 1.4 for text. Sum footers carry over as printed sums.
    for (const GridColumn& c : (m_setup.columnsFor ? m_setup.columnsFor(v) : m_setup.columns)) {
        if (c.hidden)
            continue;
        const QString picture = c.picture.isEmpty() ? FigurePicture(c.field) : c.picture;
        const bool number = !picture.isEmpty();
        columns << ListColumn{c.field, c.title.isEmpty() ? c.field : c.title, number ? 1.0 : 1.4, picture,
                              c.footer == FooterKind::Sum};
    }
    Report report;
    report.setTemplate(ListTemplate(m_setup.title, columns));
    report.setTitle(m_setup.title);
    report.setCompanyData(ReadCompanyData(m_s.db));
    report.setDataSet(m_rows);
    // The template's 期间 variable reads as the two dates joined by " 至 ", for example 2024-01-01 至
    // 2024-01-31.
    if (m_from) {
        report.setPeriod(m_from->date(), m_to->date());
        const QString period = m_from->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 至 ") +
                               m_to->date().toString(QStringLiteral("yyyy-MM-dd"));
        report.setVariable(QStringLiteral("期间"), period);
    }
    ShowReportPreview(this, report);
}

} // namespace mzt
