/*
 * Shows the defaults dialog: the counter's warehouse, collecting account and receipt switch, the
 * warehouse and account proposed to sales bills, and the warehouse proposed to goods receipts. The
 * constructor fills the lists with names from the database, selects the stored defaults and lays
 * them out in two groups. save gathers the current texts into PosDefaults and closes the dialog
 * only when SavePosDefaults reports success.
 */
#include "default_frm.h"

#include "database.h"
#include "lists.h"
#include "prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace mzt {

namespace {

// A choose-only list; `optional` lists start with an empty entry for "not set".
QComboBox* makeList(const QStringList& names, bool optional, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setEditable(false);
    box->setMinimumWidth(220);
    if (optional)
        box->addItem(QString());
    box->addItems(names);
    // A required list starts with nothing selected, so its text is empty until a name is chosen or
    // stored; an optional list starts on its blank entry.
    box->setCurrentIndex(optional ? 0 : -1);
    return box;
}

// Selects a stored name when it is listed; a name no longer listed selects nothing.
void select(QComboBox* box, const QString& name)
{
    // A stored name that is not found leaves the list as makeList started it.
    const int i = box->findText(name);
    if (i >= 0)
        box->setCurrentIndex(i);
}

} // namespace

Tfrm_Default::Tfrm_Default(Session& session, QWidget* parent) : QDialog(parent), m_s(session)
{
    setObjectName(QStringLiteral("Tfrm_Default"));
    setWindowTitle(QStringLiteral("默认资料设置"));

    QStringList warehouses;
    QStringList accounts;
    PosDefaults stored;
    try {
        // The three reads run in order, so a failure in one skips the rest; a failed warehouse
        // read also leaves the stored defaults at their initial values.
        FillNameList(m_s.db, 0, warehouses);
        FillFinanceList(m_s.db, 1, accounts);
        stored = LoadPosDefaults(m_s.db);
    } catch (const DbError& e) {
        // The window still opens: what could not be read stays unselected.
        m_s.prompter.error(e.message());
    }

    m_posWarehouse = makeList(warehouses, false, this);
    m_posAccount = makeList(accounts, false, this);
    m_printReceipt = new QCheckBox(QStringLiteral("收银后打印小票"), this);
    m_salesWarehouse = makeList(warehouses, true, this);
    m_salesAccount = makeList(accounts, true, this);
    m_receiptWarehouse = makeList(warehouses, true, this);

    select(m_posWarehouse, stored.posWarehouse);
    select(m_posAccount, stored.posAccount);
    m_printReceipt->setChecked(stored.printReceipt);
    select(m_salesWarehouse, stored.salesWarehouse);
    select(m_salesAccount, stored.salesAccount);
    select(m_receiptWarehouse, stored.receiptWarehouse);

    auto* pos = new QGroupBox(QStringLiteral("前台POS 销售默认设置"), this);
    auto* posForm = new QFormLayout(pos);
    posForm->setLabelAlignment(Qt::AlignRight);
    posForm->setVerticalSpacing(10);
    posForm->addRow(QStringLiteral("默认出货仓库："), m_posWarehouse);
    posForm->addRow(QStringLiteral("默认收款去向："), m_posAccount);
    posForm->addRow(QString(), m_printReceipt);

    auto* bills = new QGroupBox(QStringLiteral("销售单与进货单默认设置"), this);
    auto* billForm = new QFormLayout(bills);
    billForm->setLabelAlignment(Qt::AlignRight);
    billForm->setVerticalSpacing(10);
    billForm->addRow(QStringLiteral("销售出货仓库："), m_salesWarehouse);
    billForm->addRow(QStringLiteral("销售收款去向："), m_salesAccount);
    billForm->addRow(QStringLiteral("进货入库仓库："), m_receiptWarehouse);

    m_save = new QPushButton(QStringLiteral("保  存"), this);
    m_cancel = new QPushButton(QStringLiteral("放  弃"), this);
    // Neither button is auto-default, so Enter in a list neither saves nor cancels.
    for (QPushButton* b : {m_save, m_cancel}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 14);
    layout->setSpacing(12);
    layout->addWidget(pos);
    layout->addWidget(bills);
    layout->addLayout(buttons);

    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The size is fixed to the laid-out hint, so the dialog cannot be resized.
    setFixedSize(sizeHint());
}

void Tfrm_Default::save()
{
    // The texts are saved, not the indices, so a required list with nothing selected saves an
    // empty name; when saving fails the dialog stays open.
    PosDefaults d;
    d.posWarehouse = m_posWarehouse->currentText();
    d.posAccount = m_posAccount->currentText();
    d.printReceipt = m_printReceipt->isChecked();
    d.salesWarehouse = m_salesWarehouse->currentText();
    d.salesAccount = m_salesAccount->currentText();
    d.receiptWarehouse = m_receiptWarehouse->currentText();
    if (SavePosDefaults(m_s, d))
        accept();
}

} // namespace mzt
