/*
 * Reads one grid line's cells by role, as text or as a number.
 */
#include "billkind.h"

namespace mzt {

QString SaveLineContext::cell(LineRole role) const
{
    const int column = layout.columnOf(role);
    // A column of 0, or one past the line's cells, reads as empty text.
    return column > 0 && column < line.cells.size() ? line.cells.at(column) : QString();
}

Decimal SaveLineContext::number(LineRole role) const
{
    return Decimal::fromText(cell(role).trimmed());
}

} // namespace mzt
