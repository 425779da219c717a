/*
 * Customer browse dialog built on PartyBrowseDialog: a layout with three filter boxes and eight
 * columns, plus a price-class radio group, with the dialog's hooks forwarded to CustomerBrowse.
 * The base class calls openingRows to fill the list, filteredRows with the filter boxes' texts,
 * take for a chosen row and addPartner for the add button. take keeps the chosen customer, which
 * choose returns once the modal run ends.
 */
#include "check_khzl_frm.h"

#include "khzl_frm.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>

namespace mzt {

namespace {

PartyBrowseLayout customerBrowseLayout()
{
    const auto text = [](const QString& field, const QString& title, int width) {
        return GridColumn{.field = field, .title = title, .width = width, .kind = ColumnKind::Text};
    };
    // Several grid titles differ from their fields: 电话一 is shown as 地址, 负责人 as 电话 and 传真 as 手机.
    return {
        .objectName = QStringLiteral("Tfrm_check_khzl"),
        .title = QStringLiteral("客户档案浏览"),
        .filterCaptions = {QStringLiteral("客户编码:"), QStringLiteral("客户名称:"), QStringLiteral("电话:")},
        .filtersPerRow = 3,
        .addCaption = QStringLiteral("新增客户资料"),
        .exitCaption = QStringLiteral("退出"),
        .hint = QStringLiteral("双击选择客户"),
        .columns = {text(QStringLiteral("编码"), QStringLiteral("编码"), 90),
                    text(QStringLiteral("公司名"), QStringLiteral("客户名称"), 180),
                    text(QStringLiteral("性质"), QStringLiteral("性质"), 60),
                    text(QStringLiteral("电话一"), QStringLiteral("地址"), 190),
                    text(QStringLiteral("负责人"), QStringLiteral("电话"), 110),
                    text(QStringLiteral("联系人"), QStringLiteral("联系人"), 80),
                    text(QStringLiteral("传真"), QStringLiteral("手机"), 110),
                    text(QStringLiteral("结账方式"), QStringLiteral("结账方式"), 80)},
        .size = QSize(980, 560),
    };
}

} // namespace

Tfrm_check_khzl::Tfrm_check_khzl(Session& session, QWidget* parent)
    : PartyBrowseDialog(session, customerBrowseLayout(), parent), m_browse(session)
{
    addChoice(new QLabel(QStringLiteral("性质/价格:"), this));
    auto* classes = new QButtonGroup(this);
    m_retail = new QRadioButton(QStringLiteral("售价"), this);
    m_trade = new QRadioButton(QStringLiteral("批价"), this);
    m_all = new QRadioButton(QStringLiteral("全部"), this);
    // 全部 is checked before the toggled handlers are connected, so building the dialog triggers no
    // reload.
    m_all->setChecked(true);
    for (QRadioButton* r : {m_retail, m_trade, m_all}) {
        classes->addButton(r);
        addChoice(r);
        // Only the button that turns on reloads; the one turning off is ignored, so each choice
        // reads the list once.
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                reload();
        });
    }
    // The opening rows are loaded only after the radio buttons exist, because later filtering
    // reads them.
    showOpening();
}

std::optional<CustomerChoice> Tfrm_check_khzl::choose(Session& session, QWidget* parent)
{
    // The dialog lives on the stack; the chosen customer is copied out after exec returns and
    // stays empty if the list was closed without a pick.
    Tfrm_check_khzl list(session, parent);
    list.exec();
    return list.chosenCustomer();
}

Rows Tfrm_check_khzl::openingRows()
{
    return m_browse.open();
}

Rows Tfrm_check_khzl::filteredRows(const QStringList& boxes)
{
    // The checked radio button picks the price class; boxes.value gives an empty string for a
    // missing index.
    const PriceClassFilter priceClass = m_retail->isChecked()  ? PriceClassFilter::Retail
                                        : m_trade->isChecked() ? PriceClassFilter::Trade
                                                               : PriceClassFilter::All;
    return m_browse.BrowseCustomers(boxes.value(0), boxes.value(1), boxes.value(2), priceClass);
}

bool Tfrm_check_khzl::take(const std::optional<FieldValues>& row)
{
    m_chosen = m_browse.pick(row);
    // The result tells the caller whether a customer was taken.
    return m_chosen.has_value();
}

void Tfrm_check_khzl::addPartner()
{
    // Without the right to add customers the partner window is not opened.
    if (!m_browse.mayAddCustomer())
        return;
    Tfrm_khzl window(m_s, this);
    window.exec();
}

} // namespace mzt
