/*
 * The stock-take bill window and its query window, built on stockTakeKind. The header holds a
 * warehouse combo, a remark and a note. The lines stay locked until a warehouse has been accepted;
 * once one is accepted in an editable bill, the combo is locked in its turn, so all lines are
 * counted against one warehouse. m_editing, set by setHeaderEditable, gates both chooseWarehouse
 * and showBook. Moving to a line reads that goods item's book figures in the chosen warehouse and
 * writes them into the line's columns 7 and 8.
 */
#include "kcpd_frm.h"

#include "billlineeditor.h"
#include "prompter.h"
#include "session.h"
#include "stocktake.h"

#include <QComboBox>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include <memory>

namespace mzt {

namespace {

const QString lockedText = QStringLiteral("请先选择您要盘点的仓库!");

} // namespace

Tfrm_kcpd_modi::Tfrm_kcpd_modi(Session& session, QWidget* parent) : BillWindow(session, stockTakeKind(), parent)
{
    setUpWindow();
    // The footer names the stock-take's own figures.
    for (QLabel* label : findChildren<QLabel*>()) {
        // Runs after setUpWindow, once the footer fields and their labels exist; labels are
        // matched through their buddy, not through their text.
        if (label->buddy() == footerField(QStringLiteral("总额")))
            label->setText(QStringLiteral("盘点总额"));
        else if (label->buddy() == footerField(QStringLiteral("操作")))
            label->setText(QStringLiteral("操作员"));
    }
    // Every change of current line refreshes that line's book figures through showBook.
    connect(lineEditor()->view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { showBook(current.row()); });
}

void Tfrm_kcpd_modi::buildHeader(QGridLayout* grid)
{
    QWidget* area = grid->parentWidget();
    m_warehouse = new QComboBox(area);
    m_warehouse->setObjectName(QStringLiteral("货位"));
    m_warehouse->setEditable(true);
    m_warehouse->setInsertPolicy(QComboBox::NoInsert);
    m_warehouse->setMinimumContentsLength(12);
    m_warehouse->setToolTip(lockedText);
    m_warehouse->lineEdit()->setPlaceholderText(lockedText);
    m_remark = new QLineEdit(area);
    m_remark->setObjectName(QStringLiteral("备注"));
    m_note = new QLineEdit(area);
    m_note->setObjectName(QStringLiteral("附加说明"));
    m_note->setMaxLength(13);

    const auto label = [area](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, area);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label(QStringLiteral("盘点仓库"), m_warehouse), 0, 0, Qt::AlignRight);
    grid->addWidget(m_warehouse, 0, 1);
    grid->addWidget(label(QStringLiteral("备 注"), m_remark), 0, 2, Qt::AlignRight);
    grid->addWidget(m_remark, 0, 3);
    grid->addWidget(label(QStringLiteral("附加说明"), m_note), 0, 4, Qt::AlignRight);
    grid->addWidget(m_note, 0, 5);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 2);
    grid->setColumnStretch(5, 1);

    // Enter moves on to the remark only when a warehouse is accepted; picking from the list
    // commits it through activated in the same way.
    connect(m_warehouse->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (chooseWarehouse())
            m_remark->setFocus();
    });
    connect(m_warehouse, &QComboBox::activated, this, [this] { chooseWarehouse(); });
    connect(m_remark, &QLineEdit::returnPressed, this, [this] { m_note->setFocus(); });
    // Enter on the note leads into the lines only when a warehouse is already stored; otherwise it
    // prompts and returns focus to the combo.
    connect(m_note, &QLineEdit::returnPressed, this, [this] {
        if (chosenWarehouse().isEmpty()) {
            session().prompter.message(lockedText);
            m_warehouse->setFocus();
        }
        else
            lineEditor()->focusLine(0);
    });
}

QString Tfrm_kcpd_modi::chosenWarehouse()
{
    // Reads the engine's stored 货位, not the combo text, so typed text counts as chosen only after
    // chooseWarehouse has accepted it.
    return engine().headerValue(QStringLiteral("货位")).toString().trimmed();
}

bool Tfrm_kcpd_modi::chooseWarehouse()
{
    // When not editing, or once a warehouse is stored, nothing changes and the result only tells
    // whether one is stored.
    if (!m_editing || !chosenWarehouse().isEmpty())
        return !chosenWarehouse().isEmpty();
    const QString name = m_warehouse->currentText().trimmed();
    if (name.isEmpty())
        return false;
    // MatchFixedString matches the whole text without regard to case, so typing "a1" with "A1" in
    // the list is accepted and the list's spelling "A1" is stored.
    if (m_warehouse->findText(name, Qt::MatchFixedString) < 0) {
        session().prompter.warn(QStringLiteral("此货位不存在!"));
        m_warehouse->setFocus();
        return false;
    }
    engine().setHeaderValue(QStringLiteral("货位"), m_warehouse->itemText(m_warehouse->findText(name, Qt::MatchFixedString)));
    showChoice(m_warehouse, chosenWarehouse());
    // Runs the locking again: with a warehouse now stored, the combo locks and the lines open.
    setHeaderEditable(true);
    return true;
}

void Tfrm_kcpd_modi::showBook(int row)
{
    BillLineModel& lines = engine().lines();
    const QString warehouse = chosenWarehouse();
    // Figures are written only into an editable bill with a warehouse chosen and a row that
    // exists.
    if (!m_editing || engine().state() != BillState::Editing || warehouse.isEmpty() || row < 0 ||
        row >= lines.lineCount())
        return;
    const QString code = lines.cell(row, LineRole::Code).trimmed();
    if (code.isEmpty() || code == QStringLiteral("0"))
        return;
    try {
        const StockTakeBook book = ReadStockTakeBook(session().db, warehouse, code);
        // An empty unit means the code names no goods item, so the cells are left alone.
        if (book.unit.isEmpty())
            return; // not (yet) a goods code: nothing to show
        lines.setCell(row, 7, book.quantityText());
        // Column 7 gets the book quantity text ("0" when the warehouse has no row of the item);
        // column 8 gets the amount, or "0.00" when no row was found.
        lines.setCell(row, 8, book.found ? book.amountText() : QStringLiteral("0.00"));
    } catch (const DbError&) {
        // Figures that cannot be read leave the cells as they were.
    }
}

void Tfrm_kcpd_modi::readHeader(BillEngine& engine)
{
    // Stores the engine's accepted warehouse again, so text typed into the combo but never
    // accepted is not saved.
    engine.setHeaderValue(QStringLiteral("货位"), chosenWarehouse());
    engine.setHeaderValue(QStringLiteral("备注"), m_remark->text().trimmed());
    engine.setHeaderValue(QStringLiteral("附加说明"), m_note->text().trimmed());
}

void Tfrm_kcpd_modi::showHeader(const BillEngine& engine)
{
    // The list is read again for every bill: warehouses come and go at other workstations.
    const QString warehouse = engine.headerValue(QStringLiteral("货位")).toString();
    // When the list cannot be read, the combo stays empty but still shows the bill's stored
    // warehouse.
    m_warehouse->clear();
    try {
        m_warehouse->addItems(session().db.column(QStringLiteral("select 货位名称 from 货位 order by 货位名称")));
    } catch (const DbError&) {
    }
    showChoice(m_warehouse, warehouse);
    m_remark->setText(engine.headerValue(QStringLiteral("备注")).toString());
    m_remark->setCursorPosition(0);
    m_note->setText(engine.headerValue(QStringLiteral("附加说明")).toString());
    m_note->setCursorPosition(0);
}

void Tfrm_kcpd_modi::setHeaderEditable(bool editable)
{
    // m_editing is recorded first because chooseWarehouse and showBook test it; the combo is open
    // only while editing and no warehouse is stored.
    m_editing = editable;
    const bool chosen = !chosenWarehouse().isEmpty();
    setFieldEditable(m_warehouse, editable && !chosen);
    setFieldEditable(m_remark, editable);
    setFieldEditable(m_note, editable);
    // The lines wait for the warehouse.
    if (editable)
        lineEditor()->setEditing(chosen);
}

QWidget* Tfrm_kcpd_modi::firstHeaderField() const
{
    return m_warehouse;
}

QDialog* Tfrm_kcpd_modi::createQueryWindow()
{
    return new Tfrm_kcpd_modi_loc(session(), &engine(), this);
}

Tfrm_kcpd_modi_loc::Tfrm_kcpd_modi_loc(Session& session, BillEngine* engine, QWidget* parent)
    : BillQueryWindow(session, stockTakeKind(), engine, parent)
{
    // Same rule as the transfer query: with an engine no opener is set; without one, each bill
    // opens in a new modal window that is destroyed after exec.
    if (engine)
        return;
    setBillOpener([this, &session](const QString& number, bool forAudit) {
        const auto bill = std::make_unique<Tfrm_kcpd_modi>(session, parentWidget());
        if (bill->engine().openFromQuery(number, forAudit))
            bill->exec();
    });
}

} // namespace mzt
