/*
 * Sets up the sales bill query on the sales outbound kind and adds a receipt reprint button right
 * after the export button. layoutHolding walks the window's nested layouts to find the box that
 * holds that button. Without an engine, a chosen bill opens in its own sales bill dialog.
 */
#include "locate_sell_frm.h"

#include "datagrid.h"
#include "pos.h"
#include "prompter.h"
#include "salesbills.h"
#include "sell_frm.h"

#include <QBoxLayout>
#include <QPushButton>

#include <memory>

namespace mzt {

namespace {

// The box layout that holds the widget, searched from the window's own layout.
QBoxLayout* layoutHolding(QLayout* layout, QWidget* widget)
{
    if (!layout)
        return nullptr;
    // Only a box layout can insert a widget at a position; if the layout holding the button is of
    // another kind, the result is null and the reprint button stays out of the layouts.
    if (layout->indexOf(widget) >= 0)
        return qobject_cast<QBoxLayout*>(layout);
    for (int i = 0; i < layout->count(); ++i) {
        if (QBoxLayout* found = layoutHolding(layout->itemAt(i)->layout(), widget))
            return found;
    }
    return nullptr;
}

} // namespace

Tfrm_locate_sell::Tfrm_locate_sell(Session& session, BillEngine* engine, QWidget* parent)
    : BillQueryWindow(session, salesOutboundKind(), engine, parent), m_session(session)
{
    // Counter sales (POS…) print their receipt again, marked 重印.
    m_reprint = new QPushButton(QStringLiteral("重印小票"), this);
    m_reprint->setObjectName(QStringLiteral("重印小票"));
    m_reprint->setAutoDefault(false);
    m_reprint->setMinimumHeight(30);
    m_reprint->setToolTip(QStringLiteral("前台销售(POS)单据的小票再打印一次, 小票上印\"重印\""));
    QPushButton* after = button(QStringLiteral("导出EXCEL"));
    if (QBoxLayout* row = layoutHolding(layout(), after))
        row->insertWidget(row->indexOf(after) + 1, m_reprint);
    // An empty result means the reprint went through; any other text is shown as a warning.
    connect(m_reprint, &QPushButton::clicked, this, [this, &session] {
        const QString problem = reprintSelected();
        if (!problem.isEmpty())
            session.prompter.warn(problem);
    });
    // With an engine given, the bill opener is left as it is.
    if (engine)
        return;
    setBillOpener([this, &session](const QString& number, bool forAudit) {
        // The bill dialog lives only for this call and opens modally only when the chosen number
        // loads.
        const auto bill = std::make_unique<Tfrm_sell>(session, parentWidget());
        if (bill->engine().openFromQuery(number, forAudit))
            bill->exec();
    });
}

QString Tfrm_locate_sell::reprintSelected()
{
    const int row = headerGrid()->currentRow();
    // Without a current row the user is asked to choose a bill first.
    if (row < 0 || row >= headerGrid()->rowCount())
        return QStringLiteral("请先选择单据!");
    return ReprintPosSale(m_session, headerGrid()->rowValue(row, QStringLiteral("单号")).toString());
}

} // namespace mzt
