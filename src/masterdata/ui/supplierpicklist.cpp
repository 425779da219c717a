/*
 * A supplier pick list built on PartyPickList with code and name columns. It also offers a static
 * look-up that runs FindSuppliers on typed text. The look-up returns nothing for no match, takes a
 * single match directly, and shows the list modally for several. Database errors are reported
 * through the session's prompter and give no supplier.
 */
#include "supplierpicklist.h"

namespace mzt {

SupplierPickList::SupplierPickList(const Rows& rows, QWidget* parent)
    : PartyPickList(QStringLiteral("SupplierPickList"), QStringLiteral("选择供应商"),
                    {{.field = QStringLiteral("编码"),
                      .title = QStringLiteral("编码"),
                      .width = 100,
                      .kind = ColumnKind::Text},
                     {.field = QStringLiteral("公司名"),
                      .title = QStringLiteral("供应商名称"),
                      .width = 260,
                      .kind = ColumnKind::Text}},
                    QStringLiteral("回车或双击选择供应商，Esc 取消"), QSize(420, 320), rows, parent)
{
}

std::optional<SupplierChoice> SupplierPickList::pickedSupplier() const
{
    // pickedRow gives nothing when the list was left without a choice.
    if (const std::optional<FieldValues> row = pickedRow())
        return SupplierChoice::fromValues(*row);
    return std::nullopt;
}

std::optional<SupplierChoice> SupplierPickList::findAndPick(Session& session, const QString& text,
                                                            QWidget* parent)
{
    try {
        const Rows rows = SupplierLookup(session.db).FindSuppliers(text);
        if (rows.isEmpty())
            return std::nullopt;
        // A single match is returned without showing any window.
        if (rows.size() == 1)
            return SupplierChoice::fromRow(rows.first());
        SupplierPickList list(rows, parent);
        // The exec result is not checked; pickedSupplier alone decides what comes back.
        list.exec();
        return list.pickedSupplier();
    } catch (const DbError& e) {
        session.prompter.error(e.message());
        return std::nullopt;
    }
}

} // namespace mzt
