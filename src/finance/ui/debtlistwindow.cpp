/*
 * A list window shows the debts Settlement returns for the filters above it, colours each row by
 * its state and owed figure, and passes the current row to the editor, to deletion, to the
 * settlement desk or to the payment list. The constructor sets up buttons, filters and columns for
 * its mode. In the manager's query mode it leaves out editing and collecting, and each action also
 * checks the mode itself. filter gathers the boxes into a DebtFilter that readRows hands to
 * Settlement, and each action that reaches the data ends by reading the list again.
 */
#include "debtlistwindow.h"

#include "datagrid.h"
#include "debteditor.h"
#include "decimal.h"
#include "paymentlistwindow.h"
#include "prompter.h"
#include "session.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>

#include <memory>

namespace mzt {

namespace {

// These are the state column's texts; rowStyle and CollectFromList compare the trimmed cell text
// with them.
const QString stateColumn = QStringLiteral("付清状态");
const QString openState = QStringLiteral("未付清");
const QString awaitingState = QStringLiteral("正待审核");

// Builds one grid column per configured debt field, in that order. The four money fields become
// money columns, 100 wide for owed and 90 for the rest. All other fields become text columns whose
// width depends on the field, 90 by default.
QList<GridColumn> debtColumns(const SettlementUi& ui)
{
    const SettlementConfig& c = ui.config;
    const QStringList summed = {c.amount, QStringLiteral("去零头"), c.paid, c.owed};
    QList<GridColumn> columns;
    for (const QString& field : ui.debtFields) {
        if (summed.contains(field)) {
            columns << moneyColumn(field, field == c.owed ? 100 : 90, true);
            continue;
        }
        int width = 90;
        if (field == documentColumn)
            width = 140;
        else if (field == c.debtCode)
            width = 150;
        else if (field == c.debtParty)
            width = 160;
        else if (field == QStringLiteral("备注"))
            width = 180;
        columns << textColumn(field, width);
    }
    // The first column carries the footer's caption.
    columns.first().footer = FooterKind::Label;
    columns.first().footerText = QStringLiteral("合计：");
    return columns;
}

} // namespace

DebtListWindow::DebtListWindow(Session& session, const SettlementUi& ui, SettlementListMode mode,
                               QWidget* parent)
    : SettlementListWindow(session, ui, QStringLiteral(" 处理单据 asc"), mode, parent)
{
    setObjectName(ui.debtListClass);
    setWindowTitle(isManagerQuery() ? ui.debtQueryCaption : ui.debtListCaption);

    // Only the editing list gets add, change and delete; export, print and exit appear in both
    // modes.
    if (!isManagerQuery()) {
        addButton(ui.addDebtButton, [this] { AddDebt(); });
        addButton(QStringLiteral("修改当前单据资料"), [this] { ChangeDebt(); });
        addButton(QStringLiteral("删除当前选择的单据"), [this] { DeleteDebt(); });
    }
    addButton(QStringLiteral("导出EXCEL"), [this] { exportList(); });
    addButton(ui.printDebtButton, [this] { printPreview(); });
    addButton(QStringLiteral("退出管理"), [this] { close(); });

    m_order = addTextFilter(0, 0, QStringLiteral("订单号："));
    m_document = addTextFilter(0, 2, QStringLiteral("处理单据："));
    addPartyFilter(0, 4, ui.partyFilter);
    addDateBox(1, 0, QStringLiteral("发生日期从："));
    addDateBox(1, 2, QStringLiteral("至："));
    m_state = new QComboBox(this);
    // 全部 is the first item and so the starting choice; changing the state lists the rows again.
    m_state->addItems({QStringLiteral("全部"), QStringLiteral("已付清"), openState, awaitingState});
    filterGrid()->addWidget(new QLabel(QStringLiteral("付清状态："), this), 1, 4,
                            Qt::AlignRight | Qt::AlignVCenter);
    filterGrid()->addWidget(m_state, 1, 5);
    listAgainOnChange(m_state);

    // The query mode passes an empty hint.
    finish(debtColumns(ui), isManagerQuery() ? QString() : ui.debtHint);
    if (isManagerQuery())
        return; // nothing is collected or paid from the manager's query

    m_popup = new QMenu(this);
    m_popup->addAction(ui.payCommand, this, [this] { CollectFromList(); });
    grid()->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid()->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu opens only when the grid has rows, at the click point mapped from the viewport
        // to the screen.
        if (grid()->rowCount() > 0)
            m_popup->popup(grid()->view()->viewport()->mapToGlobal(at));
    });
    connect(grid(), &DataGrid::rowActivated, this, [this] { CollectFromList(); });
}

DebtFilter DebtListWindow::filter() const
{
    DebtFilter f;
    f.order = m_order->text();
    f.document = m_document->text();
    f.party = partyBox()->text();
    f.from = fromBox()->date();
    f.to = toBox()->date();
    f.state = m_state->currentText();
    f.sort = sort();
    return f;
}

Rows DebtListWindow::readRows()
{
    return m_logic.ListDebts(filter());
}

std::optional<RowStyle> DebtListWindow::rowStyle(int row) const
{
    // A row awaiting the audit of its payment owes nothing any more; its state tells it apart.
    if (grid()->rowValue(row, stateColumn).toString().trimmed() == awaitingState)
        return RowStyle{aquaGround, purpleText};
    // The awaiting state is checked first, so it wins over any owed figure. After that, an owed of
    // zero gives yellow, a negative one such as -5.00 gives red text on the default ground, and a
    // positive one the default style.
    const Decimal owed = Decimal::fromVariant(grid()->rowValue(row, m_ui.config.owed));
    if (owed.isZero())
        return RowStyle{yellowGround, purpleText};
    if (owed.isNegative())
        return RowStyle{QColor(), redText};
    return std::nullopt;
}

DebtKey DebtListWindow::currentKey() const
{
    return DebtKeyOf(*grid(), grid()->currentRow(), m_ui.config);
}

void DebtListWindow::runEditor(const DebtKey& key)
{
    // The editor is owned here and deleted when its modal run ends; the list is read again
    // whatever the editor's result.
    const std::unique_ptr<DebtEditor> editor(m_ui.makeEditor(m_s, key, this));
    editor->exec();
    refresh();
}

void DebtListWindow::AddDebt()
{
    if (isManagerQuery())
        return;
    // An empty key opens the editor for a new debt.
    runEditor({});
}

void DebtListWindow::ChangeDebt()
{
    if (isManagerQuery())
        return;
    const DebtKey key = currentKey();
    // No current row gives an empty key, and Settlement may also refuse the change; in either case
    // nothing opens.
    if (key.isEmpty() || !m_logic.CanChangeDebt(key))
        return;
    runEditor(key);
}

void DebtListWindow::DeleteDebt()
{
    if (isManagerQuery())
        return;
    const DebtKey key = currentKey();
    if (key.isEmpty())
        return;
    // Settlement carries out the delete for the key, and the list is read again afterwards.
    m_logic.DeleteDebt(key);
    refresh();
}

void DebtListWindow::CollectFromList()
{
    if (isManagerQuery())
        return;
    const int row = grid()->currentRow();
    // Without a current row nothing happens, not even a refresh.
    if (row < 0)
        return;
    const QString state = grid()->rowValue(row, stateColumn).toString().trimmed();
    const QString party = grid()->rowValue(row, m_ui.config.debtParty).toString().trimmed();
    const QString document = grid()->rowValue(row, documentColumn).toString().trimmed();
    // An open debt sends its party to the settlement desk.
    if (state == openState) {
        SettleWithParty(m_s, m_ui, party, this);
    } else if (state == awaitingState) {
        // Without the right the payments stay out of sight, without a word.
        if (UserHolds(m_s, m_ui.config.payRight)) {
            // The payment list is owned here; it shows the row's document within the list's date
            // range and runs modally.
            const std::unique_ptr<PaymentListWindow> list(m_ui.makePaymentList(m_s, this));
            list->showDocument(document, fromBox()->date(), toBox()->date());
            list->exec();
        }
    }
    // A settled row, or any other state, reaches only this refresh.
    refresh();
}

} // namespace mzt
