/*
 * Sets up the 库存调整管理 query screen and the adjustment dialog it opens for a row.
 * StockAdjustmentScreen fills a QueryScreenSetup with a warehouse choice, a stock filter, a
 * goods-name text and the grid columns. Its run maps the filter caption to an AdjustListFilter for
 * AdjustmentList. Its activate reads the screen's warehouse and hands the row to adjustRow.
 * adjustRow checks the 库存调整 right and a non-empty code, shows the row's figures in a modal dialog,
 * and on 确定 passes the typed quantity to AdjustStock. It returns true only after an adjustment
 * succeeds.
 */
#include "kctz_frm.h"

#include "jxchz_frm.h"
#include "packs.h"
#include "prompter.h"
#include "rights.h"
#include "session.h"
#include "stockadjust.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace mzt {

namespace {

// Sets only the four given members and leaves the rest of GridColumn, such as its footer, at their
// defaults.
GridColumn column(const QString& field, const QString& title = {}, const QString& picture = {}, bool hidden = false)
{
    GridColumn c;
    c.field = field;
    c.title = title;
    c.picture = picture;
    c.hidden = hidden;
    return c;
}

// "库存调整": the row's figures and the new quantity; true when the stock was adjusted.
bool adjustRow(Session& s, QWidget* parent, const QString& warehouse, const Row& row)
{
    // Returns before any dialog opens when the user lacks the right.
    if (!CheckRight(s, QStringLiteral("库存调整")))
        return false;
    // Trimmed so that a blank code on an empty row counts as no record.
    const QString code = row.value(QStringLiteral("编码")).toString().trimmed();
    if (code.isEmpty()) {
        s.prompter.warn(QStringLiteral("当前没有记录可以修改!"));
        return false;
    }
    // The same smallest unit is shown after the current stock figure and beside the new quantity.
    const QString unit = SmallestUnitOf(row.value(QStringLiteral("单位")).toString());
    QDialog d(parent);
    d.setObjectName(QStringLiteral("Tfrm_kctz_new"));
    d.setWindowTitle(QStringLiteral("库存调整"));
    auto* form = new QFormLayout(&d);
    form->addRow(QStringLiteral("当前调整仓库："), new QLabel(warehouse, &d));
    form->addRow(QStringLiteral("商品编码："), new QLabel(code, &d));
    form->addRow(QStringLiteral("商品名称："), new QLabel(row.value(QStringLiteral("品名")).toString(), &d));
    form->addRow(QStringLiteral("库存数量："),
                 new QLabel(Decimal::fromVariant(row.value(QStringLiteral("数量"))).toString() + unit, &d));
    auto* quantity = new QLineEdit(&d);
    // Digits and one point: a negative quantity cannot be typed.
    quantity->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), quantity));
    form->addRow(QStringLiteral("调整数量：") + QString(), quantity);
    form->addRow(QString(), new QLabel(QStringLiteral("单位：") + unit, &d));
    auto* buttons = new QDialogButtonBox(&d);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    form->addRow(buttons);
    // Set only inside the accept handler, after AdjustStock succeeds. The dialog's own exec result
    // is not read.
    bool adjusted = false;
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    // Every failure path returns without accepting, which keeps the dialog open so the quantity
    // can be retyped: a declined zero, a refusal text, or a DbError.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, [&] {
        QString n = quantity->text().trimmed();
        // An empty box means zero only after the user confirms it. If the user declines, the
        // dialog stays open.
        if (n.isEmpty()) {
            if (!s.prompter.ask(QStringLiteral("库存调整为零(0)吗？"), QStringLiteral("库存调整")))
                return;
            n = QStringLiteral("0");
        }
        try {
            // An empty result means success; any other text is the reason to show. The quantity
            // goes as the typed text, for example "12.5".
            const QString refusal = AdjustStock(s, warehouse, code, n);
            if (!refusal.isEmpty()) {
                s.prompter.warn(refusal, QStringLiteral("库存调整"));
                return;
            }
        } catch (const DbError& e) {
            s.prompter.error(e.message());
            return;
        }
        s.prompter.message(QStringLiteral("库存调整成功！"), QStringLiteral("修改库存"));
        adjusted = true;
        d.accept();
    });
    // Enter in the box emits accepted, which runs the same handler as 确定.
    QObject::connect(quantity, &QLineEdit::returnPressed, buttons, &QDialogButtonBox::accepted);
    quantity->setFocus();
    // exec blocks until accept or reject, so the locals captured by reference stay valid while the
    // handler runs.
    d.exec();
    return adjusted;
}

} // namespace

QueryScreenSetup StockAdjustmentScreen()
{
    QueryScreenSetup s;
    s.windowClass = QStringLiteral("Tfrm_kctz_chick");
    s.title = QStringLiteral("库存调整管理");
    s.exportName = QStringLiteral("库存查询");
    s.dates = false;
    s.runAtOpen = true;
    s.runCaption = QStringLiteral("刷新下面条件记录");
    s.notice = QStringLiteral("正在处理数据 请稍后......");
    s.choices = {WarehouseChoice(QStringLiteral("调整仓库："), {}, false),
                 {QStringLiteral("filter"), QStringLiteral("商品过滤区："), {},
                  [](Session&) {
                      return QStringList{QStringLiteral("大于0库存"), QStringLiteral("零库存"), QStringLiteral("小于0库存"),
                                         QStringLiteral("全部")};
                  },
                  false}};
    s.texts = {{QStringLiteral("name"), QStringLiteral("商品名称："), QStringLiteral("支持模糊查找"), QStringLiteral("查找商品"),
                ChooseGoodsName}};
    // The name column carries the 合计金额： label in the footer, beside the summed 金额 column.
    GridColumn name = column(QStringLiteral("品名"));
    name.footer = FooterKind::Label;
    name.footerText = QStringLiteral("合计金额：");
    GridColumn amount = column(QStringLiteral("金额"), {}, QStringLiteral("#,##0.00"));
    amount.footer = FooterKind::Sum;
    // 编码 is hidden but stays in the row because adjustRow reads it. The 条形码 column shows the 备注
    // field.
    s.columns = {column(QStringLiteral("编码"), {}, {}, true), column(QStringLiteral("备注"), QStringLiteral("条形码")),
                 column(QStringLiteral("单位")), name, column(QStringLiteral("数量"), QStringLiteral("当前库存"), QStringLiteral("#,##0.###")),
                 amount, column(QStringLiteral("公司名"))};
    s.run = [](Session& session, const QueryValues& v) {
        const QString f = v.value(QStringLiteral("filter"));
        // The captions must match the filter list above. Example: 零库存 gives Zero; 大于0库存, or any
        // text not listed, falls through to Positive.
        const AdjustListFilter filter = f == QStringLiteral("零库存")     ? AdjustListFilter::Zero
                                        : f == QStringLiteral("小于0库存") ? AdjustListFilter::Negative
                                        : f == QStringLiteral("全部")      ? AdjustListFilter::All
                                                                           : AdjustListFilter::Positive;
        return AdjustmentList(session.db, v.value(QStringLiteral("warehouse")), filter, v.value(QStringLiteral("name")));
    };
    s.activateCaption = QStringLiteral("修改库存");
    // The warehouse of the screen when the row was listed.
    s.activate = [](Session& session, QWidget* parent, const Row& row) {
        // The cast succeeds only when activate is called from a QueryScreen. Otherwise the
        // warehouse stays empty and adjustRow receives that empty name.
        auto* screen = qobject_cast<QueryScreen*>(parent);
        const QString warehouse = screen ? screen->values().value(QStringLiteral("warehouse")) : QString();
        return adjustRow(session, parent, warehouse, row);
    };
    return s;
}

} // namespace mzt
