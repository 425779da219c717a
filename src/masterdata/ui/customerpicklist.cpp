/*
 * Turns a customer search into at most one CustomerChoice. offer runs the look-up it is given and
 * handles the result: on a database error or an empty result it tells the user through the
 * session's prompter and returns nothing. A single row is taken at once. The modal pick list opens
 * only for two or more rows. findAndPick and findByCodeAndPick differ only in which CustomerLookup
 * query they hand to offer.
 */
#include "customerpicklist.h"

namespace mzt {

// The column fields must match the field names in the look-up rows. The phone column reads 电话一 but
// shows the shorter title 电话.
CustomerPickList::CustomerPickList(const Rows& rows, QWidget* parent)
    : PartyPickList(QStringLiteral("CustomerPickList"), QStringLiteral("选择客户"),
                    {{.field = QStringLiteral("编码"),
                      .title = QStringLiteral("编码"),
                      .width = 90,
                      .kind = ColumnKind::Text},
                     {.field = QStringLiteral("公司名"),
                      .title = QStringLiteral("公司名"),
                      .width = 200,
                      .kind = ColumnKind::Text},
                     {.field = QStringLiteral("联系人"),
                      .title = QStringLiteral("联系人"),
                      .width = 80,
                      .kind = ColumnKind::Text},
                     {.field = QStringLiteral("电话一"),
                      .title = QStringLiteral("电话"),
                      .width = 160,
                      .kind = ColumnKind::Text}},
                    QStringLiteral("回车或双击选择客户，Esc 取消"), QSize(580, 340), rows, parent)
{
}

std::optional<CustomerChoice> CustomerPickList::pickedCustomer() const
{
    // No picked row, as when the list closes without a choice, gives nullopt. Otherwise the picked
    // row's field values become the choice.
    if (const std::optional<FieldValues> row = pickedRow())
        return CustomerChoice::fromValues(*row);
    return std::nullopt;
}

std::optional<CustomerChoice> CustomerPickList::offer(Session& session, const std::function<Rows()>& find,
                                                      QWidget* parent)
{
    Rows rows;
    try {
        rows = find();
    } catch (const DbError& e) {
        session.prompter.error(e.message());
        return std::nullopt;
    }
    if (rows.isEmpty()) {
        session.prompter.message(CustomerLookup::notFoundText());
        return std::nullopt;
    }
    // A single match skips the dialog and converts the raw row with fromRow. A row picked from the
    // list goes through fromValues instead.
    if (rows.size() == 1)
        return CustomerChoice::fromRow(rows.first());
    CustomerPickList list(rows, parent);
    list.exec();
    return list.pickedCustomer();
}

std::optional<CustomerChoice> CustomerPickList::findAndPick(Session& session, const QString& text,
                                                            QWidget* parent)
{
    // offer calls the lambda before it returns, so capturing session and text by reference is
    // enough. A DbError from the query is caught in offer.
    return offer(session, [&] { return CustomerLookup(session.db).FindCustomers(text); }, parent);
}

std::optional<CustomerChoice> CustomerPickList::findByCodeAndPick(Session& session, const QString& code,
                                                                  QWidget* parent)
{
    return offer(session, [&] { return CustomerLookup(session.db).FindCustomersByCode(code); }, parent);
}

} // namespace mzt
