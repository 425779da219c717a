#pragma once

// The opening figure of a party window (a customer's 期初应收, a supplier's 期初应付): saved
// with the party, it is kept as the party's opening debt row (billdebts.h), in the party's
// save transaction.

#include "billdebts.h"
#include "masterlist.h"

namespace mzt {

class OpeningBalanceBox final
{
public:
    // field: the party's column holding the figure; caption: its box's name in messages.
    OpeningBalanceBox(DebtSide side, QString field, QString caption)
        : m_side(side), m_field(std::move(field)), m_caption(std::move(caption))
    {
    }

    // Before the save's question: refuses (with the message) a figure that is no amount, or a
    // change of an opening row someone has paid on. currentRow: the row being edited, if any.
    bool check(Session& s, const FieldValues& boxes, const FieldValues& currentRow) const;
    // Inside the save transaction: the opening row follows the saved figure. storedName: the
    // party's name before this save (its new name for a new party).
    void write(Database& db, const FieldValues& boxes, const QString& storedName) const;

private:
    std::optional<Decimal> amountOf(const FieldValues& boxes) const;

    DebtSide m_side;
    QString m_field;
    QString m_caption;
};

} // namespace mzt
