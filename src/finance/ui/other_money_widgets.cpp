#include "other_money_widgets.h"

#include "othermoney.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>

namespace mzt {

GridColumn otherMoneyTextColumn(const QString& field, int width)
{
    return GridColumn{.field = field, .title = field, .width = width, .kind = ColumnKind::Text};
}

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
    return GridColumn{.field = QStringLiteral("金额"),
                      .title = title,
                      .width = summed ? 80 : 120,
                      .picture = QStringLiteral("0.00"),
                      .footer = summed ? FooterKind::Sum : FooterKind::None,
                      .kind = ColumnKind::Number};
}

void addOtherMoneyButtons(QWidget* owner, QBoxLayout* row, QList<QPushButton*>& buttons,
                          const QList<ToolAction>& actions)
{
    for (const auto& [caption, action] : actions) {
        auto* b = new QPushButton(caption, owner);
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, owner, action);
        row->addWidget(b);
        buttons << b;
    }
}

QPushButton* otherMoneyButton(const QList<QPushButton*>& buttons, const QString& caption)
{
    for (QPushButton* b : buttons) {
        if (b->text() == caption)
            return b;
    }
    return nullptr;
}

QDateEdit* makeOtherMoneyDateBox(QWidget* parent)
{
    auto* d = new QDateEdit(QDate::currentDate(), parent);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

void fillOtherMoneyItemFilter(QComboBox* box, const QStringList& items)
{
    box->setMinimumWidth(140);
    box->addItems(items);
    box->addItem(allItemsText());
    box->setCurrentText(allItemsText());
}

} // namespace mzt
