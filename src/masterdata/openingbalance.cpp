/*
 * Turns the opening-figure box of a party window into a Decimal, then checks or writes the party's
 * opening debt row through OpeningDebtRefusal and WriteOpeningDebt. check runs before the save's
 * question and reports every problem through the session's prompter. write runs inside the save
 * transaction and throws ActionRefusal instead of prompting.
 */
#include "openingbalance.h"

#include "refusal.h"

namespace mzt {

namespace {

const QString codeField = QStringLiteral("编码");
const QString nameField = QStringLiteral("公司名");

} // namespace

std::optional<Decimal> OpeningBalanceBox::amountOf(const FieldValues& boxes) const
{
    const QString text = boxes.value(m_field).trimmed();
    // A blank box counts as a default Decimal, not as a refusal, so a party saved without a figure
    // passes; any other text must parse or the result is empty.
    if (text.isEmpty())
        return Decimal();
    return Decimal::parse(text);
}

bool OpeningBalanceBox::check(Session& s, const FieldValues& boxes, const FieldValues& currentRow) const
{
    const auto amount = amountOf(boxes);
    if (!amount) {
        s.prompter.warn(QStringLiteral("请在[") + m_caption + QStringLiteral("]中输入正确的数字!"));
        return false;
    }
    // An edited row supplies the name it had before this save, so a party renamed in the same save
    // still reaches its existing opening row; a new party uses the name box.
    const QString storedName = currentRow.isEmpty() ? boxes.value(nameField) : currentRow.value(nameField);
    QString why;
    try {
        why = OpeningDebtRefusal(s.db, m_side, boxes.value(codeField), storedName, *amount);
    } catch (const DbError& e) {
        s.prompter.error(e.message());
        return false;
    }
    if (why.isEmpty())
        return true;
    s.prompter.warn(why);
    return false;
}

void OpeningBalanceBox::write(Database& db, const FieldValues& boxes, const QString& storedName) const
{
    const auto amount = amountOf(boxes);
    if (!amount)
        throw ActionRefusal(QStringLiteral("请在[") + m_caption + QStringLiteral("]中输入正确的数字!"));
    WriteOpeningDebt(db, m_side, boxes.value(codeField), storedName, boxes.value(nameField), *amount);
}

} // namespace mzt
