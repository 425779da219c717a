/*
 * Supplier master data: the column set and messages the generic master list uses for the 供应商
 * table, the supplier window's save and delete with its opening payable, the browse list's
 * filtering and picking, and the typed-name look-up. SupplierList plugs an OpeningBalanceBox into
 * the MasterListLogic hooks. checkBeforeSave validates the 期初应付 figure before the save goes ahead,
 * and afterInsert and afterUpdate write the opening debt row under the supplier's name.
 * SupplierBrowse and SupplierLookup query the table directly, with case-insensitive contains
 * patterns whose escape character is '!'.
 */
#include "suppliers.h"

#include "rights.h"

namespace mzt {

SupplierChoice SupplierChoice::fromValues(const FieldValues& values)
{
    // Every value is trimmed, so a code of only spaces becomes empty, which pick treats as a row
    // without a code.
    const auto text = [&values](const char* field) {
        return values.value(QString::fromUtf8(field)).trimmed();
    };
    SupplierChoice c;
    c.code = text("编码");
    c.name = text("公司名");
    c.contact = text("联系人");
    c.phone = text("电话");
    // The columns are read by what the window shows in them: 电话一 holds the address and 电话二 the
    // fax.
    c.address = text("电话一");
    c.fax = text("电话二");
    return c;
}

SupplierChoice SupplierChoice::fromRow(const Row& row)
{
    FieldValues values;
    // Each column of the row is copied under its field name, so rows and field maps share the
    // single mapping in fromValues.
    for (int i = 0; i < row.count(); ++i)
        values.insert(row.fieldName(i), row.value(i).toString());
    return fromValues(values);
}

MasterListConfig supplierListConfig()
{
    MasterListConfig c;
    c.table = QStringLiteral("供应商");
    c.columns = {
        {.field = QStringLiteral("编码"),
         .caption = QStringLiteral("商号(拼音码)*"),
         .listTitle = QStringLiteral("编码"),
         .width = 90,
         .required = true},
        {.field = QStringLiteral("公司名"),
         .caption = QStringLiteral("供应商名称(公司名)*"),
         .listTitle = QStringLiteral("公司名"),
         .width = 180,
         .required = true},
        {.field = QStringLiteral("联系人"), .caption = QStringLiteral("联系人："), .width = 80},
        {.field = QStringLiteral("电话一"),
         .caption = QStringLiteral("地 址："),
         .listTitle = QStringLiteral("地址"),
         .width = 200},
        {.field = QStringLiteral("电话二"),
         .caption = QStringLiteral("传 真："),
         .listTitle = QStringLiteral("传真"),
         .width = 110},
        {.field = QStringLiteral("电话"), .caption = QStringLiteral("电话："), .width = 110},
        {.field = QStringLiteral("手机"), .caption = QStringLiteral("手机："), .width = 110},
        {.field = QStringLiteral("邮箱"), .caption = QStringLiteral("邮 箱："), .width = 140},
        {.field = QStringLiteral("银行账户"), .caption = QStringLiteral("银行账户："), .width = 150},
        {.field = QStringLiteral("行业类别"), .caption = QStringLiteral("行业类别："), .width = 80},
        {.field = QStringLiteral("期初应付"),
         .caption = QStringLiteral("期初应付："),
         .kind = BoxKind::Number,
         .width = 80},
    };
    // The save key pairs the code typed in the box with the name of the row being edited, so
    // renaming a supplier still finds its row, while its code stays the key.
    c.saveKeys = {{QStringLiteral("编码"), KeySource::Box},
                  {QStringLiteral("公司名"), KeySource::CurrentRow}};
    // A delete matches on both code and name, so two suppliers that share a code are told apart.
    c.deleteKeys = {QStringLiteral("编码"), QStringLiteral("公司名")};
    // The window first lists suppliers by ID; reads after a save or delete use the name order
    // below.
    c.openOrderBy = QStringLiteral("ID");
    c.orderBy = QStringLiteral("公司名 asc");
    c.requiredMessage = QStringLiteral("请你确保:带[*]号的资料不为空!");
    c.askReplaceText = SupplierList::existingQuestion();
    c.askInsertText = QStringLiteral("是否保存此客户？");
    c.askInsertTitle = QStringLiteral("系统提示");
    c.insertedMessage = QStringLiteral("保存成功！");
    c.insertFailedMessage = QStringLiteral("保存失败！");
    c.updatedMessage = QStringLiteral("修改成功！");
    c.askDeleteText = QStringLiteral("是否删除当前供应商？");
    c.askDeleteTitle = QStringLiteral("删除提示");
    c.deletedMessage = QStringLiteral("删除成功！");
    // Each log line ends with the 公司名 value of the affected supplier.
    c.logNameField = QStringLiteral("公司名");
    c.logInsert = QStringLiteral("新增加供应商资料,新增的供应商名称是：");
    c.logUpdate = QStringLiteral("修改供应商资料,修改后的供应商名称是：");
    c.logDelete = QStringLiteral("删除供应商资料,删除的供应商名称是：");
    return c;
}

SupplierList::SupplierList(Session& session) : MasterListLogic(session, supplierListConfig()) {}

// The inserting flag is not used: inserts and updates go through the same opening-figure check.
bool SupplierList::checkBeforeSave(const FieldValues& values, const FieldValues& currentRow, bool)
{
    return m_opening.check(session(), values, currentRow);
}

void SupplierList::afterInsert(const FieldValues& values)
{
    // For a new supplier, the opening row is written under the name just saved.
    m_opening.write(session().db, values, values.value(QStringLiteral("公司名")));
}

void SupplierList::afterUpdate(const FieldValues& values, const FieldValues& keys)
{
    // For an update, the keys carry the name before this save, so a supplier renamed in this save
    // still reaches its existing opening row.
    m_opening.write(session().db, values, keys.value(QStringLiteral("公司名")));
}

SaveResult SupplierList::SaveSupplier(const FieldValues& boxes, const std::optional<FieldValues>& editedRow)
{
    // A new supplier (no row being edited) is matched by the pair it is given, so "new" never
    // changes the row that happens to be selected in the list.
    return save(boxes, editedRow.value_or(FieldValues{}));
}

DeleteResult SupplierList::DeleteSupplier(const FieldValues& currentRow, const FieldValues& boxes)
{
    return remove(currentRow, boxes, true);
}

Rows SupplierBrowse::open()
{
    // The unfiltered list, in ID order, like the supplier window's first read.
    return m_s.db.query(QStringLiteral("select ") + selectList() +
                        QStringLiteral(" from 供应商 order by ID"));
}

Rows SupplierBrowse::BrowseSuppliers(const QString& code, const QString& name, const QString& phone,
                                     const QString& contact)
{
    const Dialect& d = m_s.db.dialect();
    QStringList terms;
    QVariantList values;
    const QList<QPair<QString, QString>> parts = {{QStringLiteral("编码"), code},
                                                  {QStringLiteral("公司名"), name},
                                                  {QStringLiteral("电话"), phone},
                                                  {QStringLiteral("联系人"), contact}};
    for (const auto& [column, text] : parts) {
        // A blank box adds no term; with all four boxes blank there is no where clause and every
        // supplier is listed.
        if (text.trimmed().isEmpty())
            continue;
        // Terms and bound values are appended in step, so each placeholder gets its own fragment.
        // Example: code "ab" and phone "123" give two like terms joined by "and", with two values.
        terms << d.likeInsensitive(column) + QStringLiteral(" escape '!'");
        values << MasterListLogic::containsPattern(text.trimmed());
    }
    QString sql = QStringLiteral("select ") + selectList() + QStringLiteral(" from 供应商");
    if (!terms.isEmpty())
        sql += QStringLiteral(" where ") + terms.join(QStringLiteral(" and "));
    return m_s.db.query(sql + QStringLiteral(" order by ID"), values);
}

std::optional<SupplierChoice> SupplierBrowse::pick(const std::optional<FieldValues>& row,
                                                   SupplierPickMode mode)
{
    // With no row there is nothing to take; the empty-list message is shown and nothing is
    // returned.
    if (!row) {
        m_s.prompter.message(emptyListText());
        return std::nullopt;
    }
    SupplierChoice c = SupplierChoice::fromValues(*row);
    // In CodeAndName mode, a row with an empty code gives nothing and shows no message; NameOnly
    // accepts such a row.
    if (mode == SupplierPickMode::CodeAndName && c.code.isEmpty())
        return std::nullopt;
    return c;
}

bool SupplierBrowse::mayAddSupplier()
{
    return CheckRight(m_s, SupplierList::windowRight());
}

Rows SupplierLookup::FindSuppliers(const QString& text)
{
    // The one pattern is bound twice, once for each like term, so a match on either the code or
    // the name is enough.
    const QString pattern = MasterListLogic::containsPattern(text.trimmed());
    const Dialect& d = m_db.dialect();
    return m_db.query(QStringLiteral("select 编码,公司名 from 供应商 where ") +
                          d.likeInsensitive(QStringLiteral("编码")) + QStringLiteral(" escape '!' or ") +
                          d.likeInsensitive(QStringLiteral("公司名")) +
                          QStringLiteral(" escape '!' order by 公司名"),
                      {pattern, pattern});
}

} // namespace mzt
