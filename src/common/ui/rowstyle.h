#pragma once

// Lists that colour some of their rows (audited bills, settled debts): a row's colours come
// from a function of the row, drawn by one delegate.

#include <QColor>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

namespace mzt {

// How a list draws one row; nothing: the view's own colours.
struct RowStyle
{
    QColor background; // invalid: the view's own ground
    QColor text;
    QColor selectedText = {}; // invalid: the view's own text of a selected row

    friend bool operator==(const RowStyle&, const RowStyle&) = default;
};

inline const QColor yellowGround{255, 255, 0};
inline const QColor aquaGround{0, 255, 255};
inline const QColor purpleText{128, 0, 128};
inline const QColor redText{255, 0, 0};

// Draws each row of a list in the colours a function gives for it.
class RowStyleDelegate final : public QStyledItemDelegate
{
public:
    using StyleOf = std::function<std::optional<RowStyle>(int row)>;
    RowStyleDelegate(StyleOf styleOf, QObject* parent);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    StyleOf m_styleOf;
};

} // namespace mzt
