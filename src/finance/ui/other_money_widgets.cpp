/*
 * Builds the grid columns and the item filter box that the other income and expense windows share.
 */
#include "other_money_widgets.h"
#include "numbers.h"

#include "othermoney.h"

#include <QComboBox>

namespace mzt {

GridColumn otherMoneyCodeColumn()
{
    return GridColumn{.field = QStringLiteral("编码"),
                      .title = QStringLiteral("编码"),
                      .width = 150,
                      .footer = FooterKind::Label,
                      .footerText = QStringLiteral("合计："),
                      .kind = ColumnKind::Text};
}

GridColumn otherMoneyAmountColumn(const QString& title, bool summed)
{
    // Both variants use the field "金额", so only the title differs: summed is 80 wide with a footer
    // sum, unsummed is 120 wide with none.
    return GridColumn{.field = QStringLiteral("金额"),
                      .title = title,
                      .width = summed ? 80 : 120,
                      .picture = AmountPicture(),
                      .footer = summed ? FooterKind::Sum : FooterKind::None,
                      .kind = ColumnKind::Number};
}

void fillOtherMoneyItemFilter(QComboBox* box, const QStringList& items)
{
    box->setMinimumWidth(140);
    box->addItems(items);
    box->addItem(allItemsText());
    // Adding items to an empty box selects the first one, so "全部" is chosen explicitly afterwards.
    box->setCurrentText(allItemsText());
}

} // namespace mzt
