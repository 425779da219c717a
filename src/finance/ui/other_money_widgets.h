#pragma once

// Pieces the other income and expense windows build alike.

#include "datagrid.h"

#include <QString>
#include <QStringList>

class QComboBox;

namespace mzt {

// 编码 with "合计：" in the footer.
GridColumn otherMoneyCodeColumn();
// 金额 in "0.00", summed in the footer when asked.
GridColumn otherMoneyAmountColumn(const QString& title, bool summed);

// The item filter: the items, then "全部", which is chosen.
void fillOtherMoneyItemFilter(QComboBox* box, const QStringList& items);

} // namespace mzt
