#pragma once

// Pieces the other income and expense windows build alike.

#include "datagrid.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class QBoxLayout;
class QComboBox;
class QDateEdit;
class QPushButton;
class QWidget;

namespace mzt {

using ToolAction = std::pair<QString, std::function<void()>>;

// A text column shown under its field name.
GridColumn otherMoneyTextColumn(const QString& field, int width);
// 编码 with "合计：" in the footer.
GridColumn otherMoneyCodeColumn();
// 金额 in "0.00", summed in the footer when asked.
GridColumn otherMoneyAmountColumn(const QString& title, bool summed);

// Buttons in a row, in order, none of them taking Enter; each appended to buttons.
void addOtherMoneyButtons(QWidget* owner, QBoxLayout* row, QList<QPushButton*>& buttons,
                          const QList<ToolAction>& actions);
QPushButton* otherMoneyButton(const QList<QPushButton*>& buttons, const QString& caption);

// A date box of today in the short date form, with its calendar.
QDateEdit* makeOtherMoneyDateBox(QWidget* parent);
// The item filter: the items, then "全部", which is chosen.
void fillOtherMoneyItemFilter(QComboBox* box, const QStringList& items);

} // namespace mzt
