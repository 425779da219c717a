/*
 * Lists the offline counter sales that the server refused, as held in the till's local copy, and
 * lets the user repair and resend them. reload reads the queued sales in exception state into
 * m_exceptions and fills the upper grid. showLines fills the lower grid with the current sale's
 * lines and its refusal text, and select restores the sale and line that were current before. The
 * repair actions first pass ready, then work on the local database and reload so the grids show
 * what is stored.
 */
#include "lxdjyc_frm.h"

#include "billlines.h"
#include "datagrid.h"
#include "decimal.h"
#include "goodssearchdialog.h"
#include "goodsselection.h"
#include "numbers.h"
#include "prompter.h"
#include "rights.h"
#include "settings.h"

#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

namespace mzt {

namespace {

// Used both to fill the grids and to read rows back, so the column and the value must use the same
// field name.
const QString numberField = QStringLiteral("单号");
const QString sequenceField = QStringLiteral("序号");

QString timeText(const QDateTime& t)
{
    // An invalid moment shows as an empty cell.
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

GridColumn textColumn(const QString& field, const QString& title, int width)
{
    // The designated initializers leave the other GridColumn members at their defaults.
    return {.field = field, .title = title, .width = width, .kind = ColumnKind::Text};
}

// Amounts and prices take their kind's picture from the field's name.
GridColumn numberColumn(const QString& field, const QString& title, int width,
                        FooterKind footer = FooterKind::None)
{
    return {.field = field, .title = title, .width = width, .footer = footer, .kind = ColumnKind::Number};
}

} // namespace

Tfrm_lxdjyc::Tfrm_lxdjyc(Session& session, QWidget* parent) : QDialog(parent), m_s(session)
{
    setObjectName(QStringLiteral("Tfrm_lxdjyc"));
    setWindowTitle(QStringLiteral("离线单据异常"));
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(10, 10, 10, 10);
    top->setSpacing(6);

    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("异常状态"));
    QFont big = m_state->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.2);
    m_state->setFont(big);
    m_state->setWordWrap(true);
    top->addWidget(m_state);

    m_sales = new DataGrid(this);
    m_sales->setObjectName(QStringLiteral("异常单据"));
    // The field list passed to setValues in reload follows the same order as these columns.
    m_sales->setColumns({
        textColumn(numberField, QStringLiteral("单号"), 210),
        textColumn(QStringLiteral("时间"), QStringLiteral("收银时间"), 145),
        textColumn(QStringLiteral("收银机号"), QStringLiteral("收银机"), 60),
        textColumn(QStringLiteral("操作员"), QStringLiteral("操作员"), 80),
        numberColumn(QStringLiteral("金额合计"), QStringLiteral("金额合计"), 85),
        numberColumn(QStringLiteral("应收"), QStringLiteral("应收金额"), 85),
        numberColumn(QStringLiteral("尝试次数"), QStringLiteral("上传次数"), 65),
        textColumn(QStringLiteral("说明"), QStringLiteral("服务器拒收原因"), 240),
    });
    // The reason takes what the window has left; the label under the list shows it whole.
    m_sales->view()->horizontalHeader()->setStretchLastSection(true);
    top->addWidget(m_sales, 1);

    m_reason = new QLabel(this);
    m_reason->setObjectName(QStringLiteral("拒收原因"));
    m_reason->setWordWrap(true);
    m_reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_reason->setStyleSheet(QStringLiteral("color: #b00000;"));
    top->addWidget(m_reason);

    top->addWidget(new QLabel(QStringLiteral("单据明细:"), this));
    m_lines = new DataGrid(this);
    m_lines->setObjectName(QStringLiteral("单据明细"));
    // The sequence column's footer carries the 合计 label, while quantity and amount sum in the
    // footer.
    GridColumn sequence = numberColumn(sequenceField, QStringLiteral("序号"), 50);
    sequence.footer = FooterKind::Label;
    sequence.footerText = QStringLiteral("合计");
    GridColumn discount = numberColumn(QStringLiteral("折扣"), QStringLiteral("折扣"), 70);
    // The discount gets an explicit picture rather than one taken from its name.
    discount.picture = QStringLiteral("0.00");
    m_lines->setColumns({
        sequence,
        textColumn(QStringLiteral("编码"), QStringLiteral("编码"), 120),
        textColumn(QStringLiteral("品名"), QStringLiteral("品名"), 400),
        textColumn(QStringLiteral("单位"), QStringLiteral("单位"), 60),
        numberColumn(QStringLiteral("数量"), QStringLiteral("数量"), 80, FooterKind::Sum),
        numberColumn(QStringLiteral("单价"), QStringLiteral("单价"), 90),
        discount,
        numberColumn(QStringLiteral("金额"), QStringLiteral("金额"), 100, FooterKind::Sum),
    });
    top->addWidget(m_lines, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // Each button shows its key in brackets and is kept in m_buttons by caption, so reload can
    // enable it. When keys are given, a window shortcut runs the same action.
    const auto addButton = [this, buttons](const QString& caption, const QString& key,
                                           const QKeySequence& keys, void (Tfrm_lxdjyc::*action)()) {
        auto* b = new QPushButton(caption + QStringLiteral("[") + key + QStringLiteral("]"), this);
        b->setAutoDefault(false);
        b->setMinimumWidth(110);
        connect(b, &QPushButton::clicked, this, action);
        buttons->addWidget(b);
        m_buttons.insert(caption, b);
        if (!keys.isEmpty())
            connect(new QShortcut(keys, this), &QShortcut::activated, this, action);
    };
    // The lists are never edited, so Del belongs to the window.
    addButton(QStringLiteral("更换商品"), QStringLiteral("F2"), QKeySequence(Qt::Key_F2),
              qOverload<>(&Tfrm_lxdjyc::replaceGoods));
    addButton(QStringLiteral("删除此行"), QStringLiteral("Del"), QKeySequence(Qt::Key_Delete),
              &Tfrm_lxdjyc::removeLine);
    addButton(QStringLiteral("重新上传"), QStringLiteral("F8"), QKeySequence(Qt::Key_F8),
              &Tfrm_lxdjyc::repost);
    buttons->addStretch(1);
    addButton(QStringLiteral("刷新"), QStringLiteral("F5"), QKeySequence(Qt::Key_F5), &Tfrm_lxdjyc::reload);
    // Esc closes a dialog by itself.
    addButton(QStringLiteral("退出"), QStringLiteral("Esc"), QKeySequence(), &QDialog::reject);
    top->addLayout(buttons);

    // Moving in the sale list refills the lines below.
    connect(m_sales, &DataGrid::currentRowChanged, this, [this] { showLines(); });
    // Enter on a sale goes to its lines; Enter on a line chooses its new goods.
    connect(m_sales, &DataGrid::rowActivated, this, [this] { m_lines->view()->setFocus(); });
    connect(m_lines, &DataGrid::rowActivated, this, [this] { replaceGoods(); });

    // reload runs before the sale list takes focus, so the grids are filled first.
    resize(1000, 680);
    reload();
    m_sales->view()->setFocus();
}

Tfrm_lxdjyc::~Tfrm_lxdjyc() = default;

QString Tfrm_lxdjyc::currentNumber() const
{
    const int row = m_sales->currentRow();
    // Empty when no sale is current.
    return row < 0 ? QString() : m_sales->rowValue(row, numberField).toString();
}

int Tfrm_lxdjyc::currentSequence() const
{
    const int row = m_lines->currentRow();
    // -1 means that no line is current.
    return row < 0 ? -1 : m_lines->rowValue(row, sequenceField).toInt();
}

void Tfrm_lxdjyc::reload()
{
    // The current sale and line are noted first, because setValues refills both grids; select
    // looks them up again afterwards by number and sequence.
    const QString number = currentNumber();
    const int sequence = currentSequence();
    // Cleared before reading, so a failed read shows an empty list rather than the sales from
    // before.
    m_exceptions.clear();
    try {
        // Only a till that sold offline has the file; looking must not make one.
        if (!m_local && QFileInfo::exists(PosLocalCopy::filePath(m_s.programFolder)))
            m_local = std::make_unique<PosLocalCopy>(m_s.programFolder);
        // Once opened, the local copy is kept for the window's life and used by every later reload
        // and action.
        if (m_local)
            m_exceptions = QueuedPosSales(m_local->db(), PosQueueState::Exception);
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }

    QList<QVariantList> rows;
    for (const QueuedPosSale& q : m_exceptions) {
        const PosSaleValues& s = q.sale;
        // Each row follows the field order passed to setValues below.
        rows.append({s.number, timeText(s.moment), s.till, s.operatorName, s.total.toVariant(),
                     s.due().toVariant(), q.attempts, q.text});
    }
    m_sales->setValues({numberField, QStringLiteral("时间"), QStringLiteral("收银机号"),
                        QStringLiteral("操作员"), QStringLiteral("金额合计"), QStringLiteral("应收"),
                        QStringLiteral("尝试次数"), QStringLiteral("说明")},
                       rows);
    m_state->setText(m_exceptions.isEmpty()
                         ? noExceptionsText()
                         : QStringLiteral("离线单据异常 %1 笔: 服务器拒收了这些离线收银单据。"
                                          "请更换或删除出错的商品行,再重新上传。")
                               .arg(m_exceptions.size()));
    // The three repair buttons work only while there are refused sales; 刷新 and 退出 stay enabled.
    for (const QString& caption :
         {QStringLiteral("更换商品"), QStringLiteral("删除此行"), QStringLiteral("重新上传")})
        m_buttons.value(caption)->setEnabled(!m_exceptions.isEmpty());
    select(number, sequence);
}

// The first row with that number becomes current. showLines runs even when none matches, so the
// lines match whatever sale is current.
void Tfrm_lxdjyc::select(const QString& number, int sequence)
{
    for (int row = 0; row < m_sales->rowCount(); ++row) {
        if (m_sales->rowValue(row, numberField).toString() == number) {
            m_sales->setCurrentRow(row);
            break;
        }
    }
    showLines();
    for (int row = 0; row < m_lines->rowCount(); ++row) {
        if (m_lines->rowValue(row, sequenceField).toInt() == sequence) {
            m_lines->setCurrentRow(row);
            break;
        }
    }
}

// Each queued entry with the current number adds its lines, and the reason is the text of the last
// such entry. With no current sale the reason label is emptied.
void Tfrm_lxdjyc::showLines()
{
    const QString number = currentNumber();
    QList<QVariantList> rows;
    QString reason;
    for (const QueuedPosSale& q : m_exceptions) {
        if (q.sale.number != number)
            continue;
        reason = q.text;
        for (const PosSaleLine& l : q.sale.lines)
            rows.append({l.sequence, l.code, l.name, l.unit, l.quantity.toVariant(), l.price.toVariant(),
                         l.discount.toVariant(), l.amount.toVariant()});
    }
    m_lines->setValues({sequenceField, QStringLiteral("编码"), QStringLiteral("品名"), QStringLiteral("单位"),
                        QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("折扣"),
                        QStringLiteral("金额")},
                       rows);
    m_reason->setText(number.isEmpty() ? QString() : QStringLiteral("服务器拒收原因: ") + reason);
}

// The checks run in order and stop at the first failure: the right, a loaded copy with refused
// sales, a chosen sale, then a chosen line when needsLine is set.
bool Tfrm_lxdjyc::ready(bool needsLine)
{
    if (!CheckRight(m_s, PosExceptionRight()))
        return false;
    // With m_local checked here, the actions may use m_local->db() once ready has passed.
    if (!m_local || m_exceptions.isEmpty()) {
        m_s.prompter.message(noExceptionsText());
        return false;
    }
    if (currentNumber().isEmpty()) {
        m_s.prompter.message(QStringLiteral("请先选择一张异常单据!"));
        return false;
    }
    if (needsLine && currentSequence() < 0) {
        m_s.prompter.message(QStringLiteral("请先在单据明细中选择一行商品!"));
        return false;
    }
    return true;
}

void Tfrm_lxdjyc::replaceGoods()
{
    if (!ready(true))
        return;
    // The server's goods search list, as a bill line uses it, offering only the pick.
    LineEditorConfig config;
    config.pricePicture = m_s.settings.pricePicture();
    config.importGoods = false;
    // The line model and the selection exist only for this search; only the picked code is used.
    BillLineModel lines(m_s, config);
    GoodsSelectionList selection;
    GoodsSearchDialog search(m_s, lines, selection, this);
    search.setWindowTitle(QStringLiteral("选择第%1行的新商品").arg(currentSequence()));
    QString picked;
    // picked holds the last code the dialog sent; nothing changes when the dialog is cancelled or
    // sent none.
    connect(&search, &GoodsSearchDialog::picked, this, [&picked](const QString& code) { picked = code; });
    if (search.exec() == QDialog::Accepted && !picked.isEmpty())
        replaceLine(picked);
}

// Skips the search dialog but passes the same checks.
void Tfrm_lxdjyc::replaceGoods(const QString& goodsCode)
{
    if (ready(true))
        replaceLine(goodsCode);
}

void Tfrm_lxdjyc::replaceLine(const QString& goodsCode)
{
    // An empty reply means the line was changed; the grids are reloaded in either case so they
    // show what is stored.
    const QString why =
        ReplaceQueuedLineGoods(m_s, m_local->db(), currentNumber(), currentSequence(), goodsCode);
    if (!why.isEmpty())
        m_s.prompter.warn(why);
    reload();
}

void Tfrm_lxdjyc::removeLine()
{
    if (!ready(true))
        return;
    // Row, number and sequence are read before asking, as the question quotes the line's code,
    // name and amount.
    const int row = m_lines->currentRow();
    const QString number = currentNumber();
    const int sequence = currentSequence();
    const QString question =
        QStringLiteral("确定从离线单据%1中删除第%2行[%3 %4]吗?\n删除后单据金额减少%5,收银时收取的现金不变。")
            .arg(number)
            .arg(sequence)
            .arg(
                m_lines->rowValue(row, QStringLiteral("编码")).toString(),
                m_lines->rowValue(row, QStringLiteral("品名")).toString(),
                Decimal::fromVariant(m_lines->rowValue(row, QStringLiteral("金额"))).format(AmountPicture()));
    // Declining the question changes nothing.
    if (!m_s.prompter.ask(question, QStringLiteral("删除提示")))
        return;
    const QString why = RemoveQueuedLine(m_s, m_local->db(), number, sequence);
    if (!why.isEmpty())
        m_s.prompter.warn(why);
    reload();
}

void Tfrm_lxdjyc::repost()
{
    // Needs only a chosen sale, no line.
    if (!ready(false))
        return;
    const QString number = currentNumber();
    const PosPostResult r = RepostQueuedSale(m_s, m_local->db(), number);
    switch (r.outcome) {
    case PosPostOutcome::Posted:
        m_s.prompter.message(QStringLiteral("离线单据%1已经上传到服务器。").arg(number));
        break;
    case PosPostOutcome::AlreadyPosted:
        m_s.prompter.message(QStringLiteral("离线单据%1: %2,不再重复上传。").arg(number, r.text));
        break;
    case PosPostOutcome::Refused:
        // A refusal for a missing right shows its text alone; other refusals are prefixed with the
        // sale's number.
        m_s.prompter.warn(r.refusal == BillRefusalKind::NoRight
                              ? r.text
                              : QStringLiteral("离线单据%1仍然不能上传:\n%2").arg(number, r.text));
        break;
    case PosPostOutcome::Failed:
        m_s.prompter.error(QStringLiteral("离线单据%1上传失败:\n%2").arg(number, r.text));
        break;
    }
    // Reloading lists only the sales still in exception state.
    reload();
}

} // namespace mzt
