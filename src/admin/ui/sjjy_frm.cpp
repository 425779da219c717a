/*
 * Runs the books check on the UI thread and shows the outcome. runCheck disables the other
 * buttons, hands BooksCheck a cancel flag and a progress callback, stores the BooksCheckResult in
 * m_result, and calls showResult to fill the findings grid, the rules grid and the verdict line.
 * The findings grid keeps each finding's index in the hidden 序 column, and openFinding and
 * repairAccount use it to get back into m_result whatever order the grid shows. Print and export
 * read from the grid; each repair needs the 系统初始化 right and reruns the whole check when it returns
 * a non-negative value. m_running and m_cancelled link reject and the 取消 button to a check in
 * progress.
 */
#include "sjjy_frm.h"

#include "billengine.h"
#include "billkind.h"
#include "billwindow.h"
#include "datagrid.h"
#include "listtemplate.h"
#include "prompter.h"
#include "report.h"
#include "reportpreview.h"
#include "rights.h"
#include "windowopener.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace mzt {

namespace {

QPushButton* makeButton(const QString& caption, const QString& hint, QWidget* owner)
{
    auto* b = new QPushButton(caption, owner);
    b->setAutoDefault(false);
    b->setToolTip(hint);
    return b;
}

// The row lists built in showResult and printFindings give one value per name in this same order,
// so a new column needs its value added in each of those lists as well.
const QStringList findingFields{QStringLiteral("序"),   QStringLiteral("规则"),   QStringLiteral("类别"),
                                QStringLiteral("对象"), QStringLiteral("记录值"), QStringLiteral("应为"),
                                QStringLiteral("说明"), QStringLiteral("单据")};

// Each document becomes kind, a space and number, joined with "; ": documents (A, 1) and (B, 2)
// give "A 1; B 2"; a finding with no documents gives an empty string.
QString documentsText(const BookFinding& f)
{
    QStringList docs;
    for (const BookDocument& d : f.documents)
        docs << d.kind + QLatin1Char(' ') + d.number;
    return docs.join(QStringLiteral("; "));
}

} // namespace

Tfrm_sjjy::Tfrm_sjjy(Session& session, QWidget* parent) : QDialog(parent), m_s(session)
{
    setObjectName(QStringLiteral("Tfrm_sjjy"));
    setWindowTitle(QStringLiteral("数据校验"));
    resize(1000, 680);

    auto* intro = new QLabel(QStringLiteral("核对库存、库存流水、单据、应收应付、往来余额和帐户余额是否相符。"
                                            "校验只读取数据, 不改动任何单据。"),
                             this);
    intro->setWordWrap(true);
    m_start =
        makeButton(QStringLiteral("开始校验"), QStringLiteral("在一个一致的快照中运行全部规则  (F5)"), this);
    m_start->setShortcut(Qt::Key_F5);
    m_cancel = makeButton(QStringLiteral("取消"), QStringLiteral("在下一步之前停止校验"), this);
    m_cancel->setEnabled(false);
    m_print = makeButton(QStringLiteral("打印"), QStringLiteral("打印不符记录列表"), this);
    m_export = makeButton(QStringLiteral("导出EXCEL"), QStringLiteral("把不符记录列表导出到Excel"), this);
    m_repairStock = makeButton(QStringLiteral("按仓库重算库存"),
                               QStringLiteral("按各仓库库存重新计算库存表的数量、金额和组合库存"), this);
    m_repairPacks =
        makeButton(QStringLiteral("重写组合库存"), QStringLiteral("按库存数量重新写出组合库存"), this);
    m_repairAccount = makeButton(QStringLiteral("重算帐户余额"),
                                 QStringLiteral("按期初额和已审核现金明细重算所选帐户的期未额"), this);
    m_quit = makeButton(QStringLiteral("退出"), QStringLiteral("退出  (Esc)"), this);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_start, m_cancel, m_print, m_export})
        buttons->addWidget(b);
    buttons->addSpacing(16);
    for (QPushButton* b : {m_repairStock, m_repairPacks, m_repairAccount})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_quit);

    m_progress = new QProgressBar(this);
    // A range of 0 to 1000 gives tenths of a percent: the progress callback turns a fraction of
    // 0.4235 into 423, since int() truncates.
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    m_progress->setTextVisible(true);
    m_progress->setFormat(QStringLiteral("%p%"));
    m_status = new QLabel(this);
    m_status->setStyleSheet(QStringLiteral("color:#1f5fa8;"));
    m_verdict = new QLabel(this);
    m_verdict->setWordWrap(true);
    QFont big = m_verdict->font();
    big.setPointSizeF(big.pointSizeF() * 1.25);
    big.setBold(true);
    m_verdict->setFont(big);

    m_findings = new DataGrid(this);
    m_findings->setColumns({
        {.field = QStringLiteral("序"), .hidden = true},
        {.field = QStringLiteral("规则"), .width = 120, .kind = ColumnKind::Text},
        {.field = QStringLiteral("类别"), .width = 48, .kind = ColumnKind::Text},
        {.field = QStringLiteral("对象"), .width = 220, .kind = ColumnKind::Text},
        {.field = QStringLiteral("记录值"), .width = 160, .kind = ColumnKind::Text},
        {.field = QStringLiteral("应为"),
         .title = QStringLiteral("规则得出"),
         .width = 160,
         .kind = ColumnKind::Text},
        {.field = QStringLiteral("说明"), .width = 240, .kind = ColumnKind::Text},
        {.field = QStringLiteral("单据"),
         .title = QStringLiteral("涉及单据"),
         .width = 160,
         .kind = ColumnKind::Text},
    });
    m_findings->setToolTip(QStringLiteral("双击打开所涉及的单据; 单击标题可以按此列排序"));
    m_rules = new DataGrid(this);
    m_rules->setColumns({
        {.field = QStringLiteral("规则"), .width = 200, .kind = ColumnKind::Text},
        {.field = QStringLiteral("检查行数"), .width = 120, .picture = QStringLiteral("#,##0")},
        {.field = QStringLiteral("不符处数"), .width = 100, .picture = QStringLiteral("#,##0")},
        {.field = QStringLiteral("结果"), .width = 120, .kind = ColumnKind::Text},
    });
    m_rules->setFixedHeight(262); // the eleven rules without a scroll bar

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(buttons);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);
    layout->addWidget(m_verdict);
    layout->addWidget(m_findings, 3);
    layout->addWidget(new QLabel(QStringLiteral("各规则检查的行数:"), this));
    layout->addWidget(m_rules, 2);

    connect(m_start, &QPushButton::clicked, this, [this] { runCheck(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // This only sets the flag, which BooksCheck reads through o.cancel; the click can reach
        // this handler during a run only because the progress callback processes events.
        m_cancelled = true;
        m_status->setText(QStringLiteral("正在取消......"));
    });
    connect(m_print, &QPushButton::clicked, this, [this] { printFindings(); });
    connect(m_export, &QPushButton::clicked, this, [this] { exportFindings(); });
    connect(m_repairStock, &QPushButton::clicked, this, [this] { repairStock(); });
    connect(m_repairPacks, &QPushButton::clicked, this, [this] { repairPacks(); });
    connect(m_repairAccount, &QPushButton::clicked, this, [this] { repairAccount(); });
    connect(m_quit, &QPushButton::clicked, this, [this] { reject(); });
    // rowActivated passes the grid row, and openFinding turns it into a finding through 序.
    connect(m_findings, &DataGrid::rowActivated, this, [this](int row) { openFinding(row); });
    m_start->setFocus();
}

void Tfrm_sjjy::runCheck()
{
    // processEvents in the progress callback can deliver F5 again while a check is running; this
    // guard makes such a nested call return at once instead of starting a second run inside the
    // first.
    if (m_running)
        return;
    m_running = true;
    m_cancelled = false;
    // Everything but 取消 is disabled so that no repair, export, print or new run can start halfway
    // through; Esc still reaches reject, which only sets the flag.
    for (QPushButton* b : {m_start, m_print, m_export, m_repairStock, m_repairPacks, m_repairAccount, m_quit})
        b->setEnabled(false);
    m_cancel->setEnabled(true);
    m_verdict->clear();
    m_findings->clear();
    m_rules->clear();
    m_progress->setValue(0);
    BooksCheckOptions o;
    o.cancel = &m_cancelled;
    o.progress = [this](double fraction, const QString& text) {
        m_progress->setValue(int(fraction * 1000));
        m_status->setText(QStringLiteral("正在校验: ") + text);
        // The check runs on this thread: the bar is drawn and 取消 heard between its steps.
        QApplication::processEvents();
    };
    // On DbError the result is reset to empty, so showResult takes the empty-tallies branch and
    // clears the verdict. The buttons are re-enabled after the try, whichever way it ended.
    try {
        m_result = BooksCheck(m_s.db).Run(o);
    } catch (const DbError& e) {
        m_result = {};
        m_status->clear();
        m_s.prompter.error(e.message());
    }
    m_running = false;
    m_cancel->setEnabled(false);
    for (QPushButton* b : {m_start, m_print, m_export, m_repairStock, m_repairPacks, m_repairAccount, m_quit})
        b->setEnabled(true);
    showResult();
}

void Tfrm_sjjy::showResult()
{
    QList<QVariantList> rows;
    for (int i = 0; i < m_result.findings.size(); ++i) {
        const BookFinding& f = m_result.findings.at(i);
        // The first value is the loop index i, the finding's position in m_result.findings, which
        // the 序 column keeps through any sorting.
        rows << QVariantList{i,      BookRuleTitle(f.rule), f.subjectKind, f.subject, f.stored, f.expected,
                             f.note, documentsText(f)};
    }
    m_findings->setValues(findingFields, rows);
    QList<QVariantList> tallies;
    // Summed as qint64 because it adds the rows checked by every rule.
    qint64 total = 0;
    for (const BookRuleTally& t : m_result.tallies) {
        total += t.rowsChecked;
        tallies << QVariantList{BookRuleTitle(t.rule), t.rowsChecked, t.findings,
                                t.findings == 0 ? QStringLiteral("相符") : QStringLiteral("不符")};
    }
    m_rules->setValues({QStringLiteral("规则"), QStringLiteral("检查行数"), QStringLiteral("不符处数"),
                        QStringLiteral("结果")},
                       tallies);
    // Order matters: a cancelled run is reported first even when some tallies exist, and an empty
    // tally list means there is no result to judge. The bar goes to 1000 only for a run that
    // finished; a cancelled run leaves it where it stopped.
    if (m_result.cancelled) {
        m_verdict->setStyleSheet(QStringLiteral("color:#a06010;"));
        m_verdict->setText(
            QStringLiteral("校验已取消, 只完成了 %1 条规则, 结果不完整。").arg(m_result.tallies.size()));
        m_status->clear();
    } else if (m_result.tallies.isEmpty()) {
        m_verdict->clear();
    } else if (m_result.clean()) {
        m_progress->setValue(1000);
        m_verdict->setStyleSheet(QStringLiteral("color:#107010;"));
        m_verdict->setText(QStringLiteral("数据校验通过: %1 条规则全部相符, 共检查 %2 行。")
                               .arg(m_result.tallies.size())
                               .arg(QLocale::c().toString(total)));
        m_status->setText(QStringLiteral("没有发现不符的数据。"));
    } else {
        m_progress->setValue(1000);
        // The total comes from the tallies and can differ from the number of rows listed, so both
        // are shown: tallies of 3 and 5 with 6 rows listed read "发现 8 处不符 (列出 6 处)". Totals are
        // formatted with the C locale, so the text does not depend on the system locale.
        int found = 0;
        for (const BookRuleTally& t : m_result.tallies)
            found += t.findings;
        m_verdict->setStyleSheet(QStringLiteral("color:#b01010;"));
        m_verdict->setText(
            QStringLiteral("发现 %1 处不符 (列出 %2 处), 共检查 %3 行。双击一行可打开所涉及的单据。")
                .arg(found)
                .arg(m_result.findings.size())
                .arg(QLocale::c().toString(total)));
        m_status->setText(QStringLiteral("库存、组合库存和帐户期未额可按其来源重算; 单据不会被改动。"));
    }
}

void Tfrm_sjjy::printFindings()
{
    // Refused until a check has produced tallies, which also covers a failed or never-run check.
    if (m_result.tallies.isEmpty()) {
        m_s.prompter.warn(QStringLiteral("请先进行数据校验!"));
        return;
    }
    QList<ListColumn> columns;
    for (const GridColumn& c : m_findings->columns()) {
        if (c.hidden)
            continue;
        // 说明 and 对象 get weight 1.6 against 1.0 for the rest. A column without a title prints its
        // field name, so 规则 prints as 规则 while 应为 prints as 规则得出.
        const bool wide = c.field == QStringLiteral("说明") || c.field == QStringLiteral("对象");
        columns << ListColumn{c.field, c.title.isEmpty() ? c.field : c.title, wide ? 1.6 : 1.0, QString(),
                              false};
    }
    RowBuilder builder(findingFields);
    Rows rows;
    // Rows are read back from the grid by field name, not from m_result.
    for (int i = 0; i < m_findings->rowCount(); ++i) {
        QVariantList values;
        for (const QString& f : findingFields)
            values << m_findings->rowValue(i, f);
        rows << builder.make(values);
    }
    if (rows.isEmpty()) {
        // A clean result prints the rules and their rows checked.
        for (const BookRuleTally& t : m_result.tallies)
            rows << builder.make({0, BookRuleTitle(t.rule), QString(),
                                  QStringLiteral("检查 %1 行").arg(t.rowsChecked), QString(), QString(),
                                  QStringLiteral("相符"), QString()});
    }
    const QString title = QStringLiteral("数据校验结果");
    Report report;
    report.setTemplate(ListTemplate(title, columns));
    report.setTitle(title);
    report.setCompanyData(ReadCompanyData(m_s.db));
    report.setDataSet(rows);
    ShowReportPreview(this, report);
}

void Tfrm_sjjy::exportFindings()
{
    if (m_findings->rowCount() == 0) {
        m_s.prompter.warn(QStringLiteral("当前无数据可导出!"));
        return;
    }
    ExportGridToExcel(this, m_s, QStringLiteral("数据校验"), *m_findings, m_choosePath);
}

// A row whose 序 gives an index outside the current findings is ignored. For each document, each
// bill kind whose key equals the document's kind, whose window class is not empty and whose window
// the user may open is tried; the first window whose engine opens the number ends the search. If
// none opens, the finding's details are shown in a message instead.
void Tfrm_sjjy::openFinding(int row)
{
    const int index = m_findings->rowValue(row, QStringLiteral("序")).toInt();
    if (index < 0 || index >= m_result.findings.size())
        return;
    for (const BookDocument& d : m_result.findings.at(index).documents) {
        for (const BillKind* k : BooksCheck::billKinds()) {
            if (k->id.key != d.kind || k->id.windowClass.isEmpty() || !CanOpenWindow(k->id.windowClass))
                continue;
            // Copied into a local so the lambda holds its own copy of the number.
            const QString number = d.number;
            const bool opened = OpenWindowModal(m_s, this, k->id.windowClass, [number](QDialog* w) {
                auto* bill = qobject_cast<BillWindow*>(w);
                return bill && bill->engine().openFromQuery(number, false);
            });
            if (opened)
                return;
        }
    }
    const BookFinding& f = m_result.findings.at(index);
    m_s.prompter.message(
        QStringLiteral("%1\n%2 %3\n记录值: %4\n规则得出: %5\n涉及: %6")
            .arg(BookRuleTitle(f.rule), f.subjectKind, f.subject, f.stored, f.expected, documentsText(f)),
        QStringLiteral("数据校验"));
}

void Tfrm_sjjy::repairStock()
{
    if (!CheckRight(m_s, QStringLiteral("系统初始化")))
        return;
    // A negative return skips the rerun; any other value, including 0, reruns the check so the
    // lists show the books after the repair.
    if (BooksCheck::RepairStockTotals(m_s) >= 0)
        runCheck();
}

void Tfrm_sjjy::repairPacks()
{
    if (!CheckRight(m_s, QStringLiteral("系统初始化")))
        return;
    if (BooksCheck::RepairPackTexts(m_s) >= 0)
        runCheck();
}

void Tfrm_sjjy::repairAccount()
{
    if (!CheckRight(m_s, QStringLiteral("系统初始化")))
        return;
    const int row = m_findings->currentRow();
    // With no current row the index becomes -1, so the same warning as for a wrong rule is shown.
    const int index = row < 0 ? -1 : m_findings->rowValue(row, QStringLiteral("序")).toInt();
    if (index < 0 || index >= m_result.findings.size() ||
        (m_result.findings.at(index).rule != BookRule::AccountBalance &&
         m_result.findings.at(index).rule != BookRule::LedgerBalance)) {
        m_s.prompter.warn(QStringLiteral("请先在列表中选择一条帐户期未额不符的记录!"));
        return;
    }
    // The finding's subject is passed as the account to recompute.
    if (BooksCheck::RepairAccountBalance(m_s, m_result.findings.at(index).subject) >= 0)
        runCheck();
}

void Tfrm_sjjy::reject()
{
    // Esc while the check runs cancels it; the window closes once it has stopped.
    if (m_running) {
        // Only the flag is set here; the running check reads it through o.cancel, and the dialog
        // stays open.
        m_cancelled = true;
        return;
    }
    QDialog::reject();
}

} // namespace mzt
