/*
 * Paints list rows in per-row colours: for each cell being drawn, the delegate asks its function
 * about that cell's row and lays any colours returned over the options Qt prepared.
 */
#include "rowstyle.h"

namespace mzt {

RowStyleDelegate::RowStyleDelegate(StyleOf styleOf, QObject* parent)
    : QStyledItemDelegate(parent), m_styleOf(std::move(styleOf))
{
}

void RowStyleDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The base options come first, so only colours the function sets replace the view's own; an
    // invalid colour or nullopt keeps them.
    QStyledItemDelegate::initStyleOption(option, index);
    const std::optional<RowStyle> style = m_styleOf(index.row());
    if (!style)
        return;
    if (style->background.isValid())
        option->backgroundBrush = QBrush(style->background);
    if (style->text.isValid())
        option->palette.setColor(QPalette::Text, style->text);
    if (style->selectedText.isValid())
        option->palette.setColor(QPalette::HighlightedText, style->selectedText);
}

} // namespace mzt
