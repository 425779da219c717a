/*
 * Builds the query-screen setup for the period movement summary, plus two helpers the stock
 * screens share: a warehouse drop-down and a goods-name finder dialog. MovementSummaryScreen fills
 * a QueryScreenSetup with captions, a warehouse choice, a name box whose finder is
 * ChooseGoodsName, and a column list whose middle part follows MovementSummary::Movements(). Its
 * run and note callbacks each build a MovementSummary on the session at the time they are called.
 * ChooseGoodsName runs a modal dialog whose search box feeds FindGoodsForStock and returns the 品名
 * of the row the user activates.
 */
#include "jxchz_frm.h"

#include "lists.h"
#include "movementsummary.h"
#include "prompter.h"
#include "session.h"
#include "stockquery.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace mzt {

namespace {

// Every numeric column gets a Sum footer, so the grid totals it under the 合计： label of the 品名
// column; the amount columns pass an empty title.
GridColumn number(const QString& field, const QString& title, const QString& picture)
{
    GridColumn c;
    c.field = field;
    c.title = title;
    c.picture = picture;
    c.footer = FooterKind::Sum;
    return c;
}

} // namespace

QueryScreenSetup MovementSummaryScreen()
{
    QueryScreenSetup s;
    s.windowClass = QStringLiteral("Tfrm_jxchz");
    s.title = QStringLiteral("任意时间段进销存明细");
    s.fromCaption = QStringLiteral("汇总日期从：");
    s.exportName = QStringLiteral("任意时间进销存汇总");
    s.notice = QStringLiteral("正在汇总,请稍后...");
    s.choices = {WarehouseChoice(QStringLiteral("汇总仓库："), QStringLiteral("要汇总全部仓库,清空本框即可"), true)};
    s.texts = {{QStringLiteral("name"), QStringLiteral("商品名称："), QStringLiteral("支持模糊查找,不要输入[ ]"),
                QStringLiteral("查找商品"), ChooseGoodsName}};
    const QString q = QStringLiteral("#,##0.###");
    const QString a = QStringLiteral("#,##0.00");
    GridColumn code;
    code.field = QStringLiteral("编码");
    GridColumn unit;
    unit.field = QStringLiteral("单位");
    GridColumn name;
    name.field = QStringLiteral("品名");
    name.footer = FooterKind::Label;
    name.footerText = QStringLiteral("合计：");
    s.columns = {code, unit, name, number(QStringLiteral("期初数量"), QStringLiteral("期初数量(最小单位)"), q),
                 number(QStringLiteral("期初金额"), {}, a)};
    // These titles pair with MovementSummary::Movements() by position: the loop takes titles.at(i)
    // for the i-th movement. The list must therefore name the movements in that order and hold at
    // least as many entries as Movements() returns.
    const QStringList titles = {QStringLiteral("采购入库数量(最小单位)"), QStringLiteral("采购退货数量(最小单位)"),
                                QStringLiteral("销售数量(最小单位)"),     QStringLiteral("销售退货数量(最小单位)"),
                                QStringLiteral("其它出库数量(最小单位)"), QStringLiteral("其它入库数量(最小单位)")};
    int i = 0;
    for (const MovementSummary::Movement& m : MovementSummary::Movements()) {
        // Each movement adds two columns, its quantity with a title and then its amount without
        // one. The first movement, for example, yields 采购入库数量(最小单位) followed by its amount.
        s.columns << number(m.quantity, titles.at(i++), q) << number(m.amount, {}, a);
    }
    s.columns << number(QStringLiteral("其它变动数量"), QStringLiteral("盘点调拨等变动(最小单位)"), q)
              << number(QStringLiteral("期末数量"), QStringLiteral("期末数量(最小单位)"), q)
              << number(QStringLiteral("期末金额"), {}, a);
    // The warehouse value is empty when the box is cleared (the choice was built with an empty
    // entry), which the hint presents as summarising every warehouse.
    s.run = [](Session& session, const QueryValues& v) {
        return MovementSummary(session).Run({v.from, v.to, v.value(QStringLiteral("warehouse")), v.value(QStringLiteral("name"))});
    };
    s.note = [](Session& session, const QueryValues& v) {
        const QDate begins = MovementSummary(session).JournalBegins();
        QString text = QStringLiteral("期初、期末为库存数量与库存金额; 各项进出为期间内已审核单据的数量与单据金额。");
        // The warning is added only for a period that starts before the journal is complete. A
        // from date one day before JournalBegins() gets it; a from date equal to JournalBegins()
        // does not.
        if (v.from < begins)
            text += QStringLiteral(" 注意: 库存流水自 ") + begins.toString(QStringLiteral("yyyy-MM-dd")) +
                    QStringLiteral(" 起才完整, 此前的期初数量按该日的库存计算。");
        return text;
    };
    return s;
}

// The list comes from FillNameList with kind 0 on the session's database; emptyEntry is passed
// straight into the filter.
QueryChoiceFilter WarehouseChoice(const QString& caption, const QString& hint, bool emptyEntry)
{
    return {QStringLiteral("warehouse"), caption, hint,
            [](Session& session) {
                QStringList names;
                FillNameList(session.db, 0, names);
                return names;
            },
            emptyEntry};
}

QString ChooseGoodsName(Session& session, QWidget* parent)
{
    QDialog d(parent);
    d.setWindowTitle(QStringLiteral("查找商品"));
    auto* hint = new QLabel(QStringLiteral("可输入[编码],[条码],[品名]任意一种查询"), &d);
    auto* box = new QLineEdit(&d);
    auto* go = new QPushButton(QStringLiteral("开始查找"), &d);
    auto* grid = new DataGrid(&d);
    GridColumn c1, c2, c3, c4;
    c1.field = QStringLiteral("编码");
    c2.field = QStringLiteral("品名");
    c3.field = QStringLiteral("批价");
    c3.picture = QStringLiteral("0.00");
    c4.field = QStringLiteral("售价");
    c4.picture = QStringLiteral("0.00");
    grid->setColumns({c1, c2, c3, c4});
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(hint);
    layout->addWidget(box);
    layout->addWidget(go);
    layout->addWidget(grid, 1);
    // Runs on every keystroke, on the button and once at open. A DbError goes to the prompter and
    // leaves the grid's previous rows in place. The lambdas capture locals by reference, which
    // works because they are connected with the dialog as context and the dialog ends with this
    // function.
    auto search = [&] {
        try {
            grid->setRows(FindGoodsForStock(session.db, box->text()));
        } catch (const DbError& e) {
            session.prompter.error(e.message());
        }
    };
    // Stays null unless a row is activated, so closing or cancelling the dialog yields a null
    // text.
    QString chosen;
    QObject::connect(box, &QLineEdit::textChanged, &d, search);
    QObject::connect(go, &QPushButton::clicked, &d, search);
    // Return searches and, when rows came back, moves focus into the grid so the user can go on
    // with the keyboard and activate a row.
    QObject::connect(box, &QLineEdit::returnPressed, &d, [&] {
        search();
        if (grid->rowCount() > 0)
            grid->view()->setFocus();
    });
    QObject::connect(grid, &DataGrid::rowActivated, &d, [&](int row) {
        chosen = grid->rowValue(row, QStringLiteral("品名")).toString().trimmed();
        d.accept();
    });
    // Filled before exec, so the dialog opens with the result for empty text, which
    // FindGoodsForStock gives as every goods item.
    search();
    d.resize(560, 420);
    if (d.exec() != QDialog::Accepted)
        return QString();
    return chosen;
}

} // namespace mzt
