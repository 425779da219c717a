/*
 * Builds the chooser that picks between the stock totals and one warehouse, then opens a Tfrm_kccx
 * for that choice. The constructor fills the warehouse list from StockTables and selects its first
 * row. syncChoice shows the list only while the one-warehouse radio is checked. openChosen reads
 * the radios and the list, creates the stock list under this dialog's parent, and accepts this
 * dialog.
 */
#include "kcloc_chose_frm.h"

#include "database.h"
#include "kccx_frm.h"
#include "prompter.h"
#include "stocktables.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace mzt {

Tfrm_kcloc_chose::Tfrm_kcloc_chose(Session& session, QWidget* parent) : QDialog(parent), m_s(session)
{
    setObjectName(QStringLiteral("Tfrm_kcloc_chose"));
    setWindowTitle(QStringLiteral("库存查询"));
    auto* layout = new QVBoxLayout(this);
    auto* kind = new QGroupBox(QStringLiteral("查询类型选择"), this);
    auto* kindLayout = new QVBoxLayout(kind);
    m_totals = new QRadioButton(QStringLiteral("查询汇总库存"), kind);
    m_oneWarehouse = new QRadioButton(QStringLiteral("查询仓库明细"), kind);
    m_totals->setChecked(true);
    kindLayout->addWidget(m_totals);
    kindLayout->addWidget(m_oneWarehouse);
    layout->addWidget(kind);

    m_listLabel = new QLabel(QStringLiteral("请选择仓库："), this);
    m_list = new QListWidget(this);
    layout->addWidget(m_listLabel);
    layout->addWidget(m_list, 1);
    // A failed warehouse read is reported and leaves the list empty, but the dialog still opens,
    // so the totals choice can still be used.
    try {
        m_list->addItems(StockTables::warehouseNames(m_s.db));
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
    // Selecting the first row lets 确定 open a warehouse without a click. With no warehouses,
    // openChosen returns nullptr while 查询仓库明细 is checked.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    auto* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { openChosen(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_oneWarehouse, &QRadioButton::toggled, this, [this] { syncChoice(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { openChosen(); });
    // Called once so the list starts hidden to match the checked totals radio, because toggled
    // fires only on later changes.
    syncChoice();
    resize(320, 360);
}

void Tfrm_kcloc_chose::syncChoice()
{
    const bool one = m_oneWarehouse->isChecked();
    m_listLabel->setVisible(one);
    m_list->setVisible(one);
}

Tfrm_kccx* Tfrm_kcloc_chose::openChosen()
{
    // Stays empty for the totals, which is how Tfrm_kccx is told to list them.
    QString warehouse;
    if (m_oneWarehouse->isChecked()) {
        if (!m_list->currentItem())
            return nullptr;
        warehouse = m_list->currentItem()->text();
    }
    // The list outlives this chooser, which closes now.
    auto* list = new Tfrm_kccx(m_s, warehouse, parentWidget());
    // Freed when the user closes it; otherwise it would live as long as the chooser's parent.
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->show();
    accept();
    return list;
}

} // namespace mzt
