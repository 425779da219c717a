/*
 * Implements the customer window, the customer browse list and the bill look-ups over the 客户
 * table. CustomerList gives MasterListLogic a column configuration and adds hooks that check and
 * write the opening receivable through its OpeningBalanceBox; its own methods handle the
 * multi-part delete, sorting and printing. CustomerBrowse builds case-insensitive contains filters
 * from its boxes, and CustomerLookup runs the two look-ups a bill makes. The queries written out
 * here order by ID.
 */
#include "customers.h"

#include "rights.h"

namespace mzt {

namespace {

const QString customerTable = QStringLiteral("客户");

void writeLog(Session& s, const QString& nature, const QString& content)
{
    // Fills in the computer, operator and job number of the current login, so callers give only
    // the nature and text.
    WriteOperationLog(s.db, s.login.ComputerName, s.login.OperatorName, s.login.JobNo, nature, content);
}

// "upper(col) like upper(?) escape '!'" with its pattern, for a filled fragment only.
void addContainsTerm(const Dialect& dialect, const QString& column, const QString& text, QStringList& terms,
                     QVariantList& values)
{
    const QString t = text.trimmed();
    // A blank fragment adds no term and so keeps every row; the pattern is built from the trimmed
    // text.
    if (t.isEmpty())
        return;
    // Terms and values grow in step, so each placeholder lines up with its value when the terms
    // are joined.
    terms << dialect.likeInsensitive(column) + QStringLiteral(" escape '!'");
    values << MasterListLogic::containsPattern(t);
}

} // namespace

CustomerChoice CustomerChoice::fromValues(const FieldValues& values)
{
    const auto text = [&values](const char* field) {
        return values.value(QString::fromUtf8(field)).trimmed();
    };
    CustomerChoice c;
    c.code = text("编码");
    c.name = text("公司名");
    c.priceClass = text("性质");
    c.account = text("结账方式");
    // A customer without a settlement method is billed as cash.
    if (c.account.isEmpty())
        c.account = QStringLiteral("现金");
    c.contact = text("联系人");
    // The 电话一 column carries the address and 电话二 the fax, as the window's captions also show.
    c.address = text("电话一");
    c.fax = text("电话二");
    c.receivable = text("应收款");
    return c;
}

CustomerChoice CustomerChoice::fromRow(const Row& row)
{
    FieldValues values;
    // Each column becomes a string under its field name and then goes through fromValues, so
    // database rows get the same trimming and the same 现金 default.
    for (int i = 0; i < row.count(); ++i)
        values.insert(row.fieldName(i), row.value(i).toString());
    return fromValues(values);
}

MasterListConfig customerListConfig()
{
    MasterListConfig c;
    c.table = customerTable;
    // Several columns hold other data than their names: 电话一 is the address, 电话二 the fax, 负责人 the
    // phone, 传真 the mobile, and 所处街区 the opening receivable that m_opening checks and writes.
    c.columns = {
        {.field = QStringLiteral("编码"),
         .caption = QStringLiteral("编码(拼音码)*"),
         .listTitle = QStringLiteral("编码"),
         .width = 90,
         .required = true},
        {.field = QStringLiteral("公司名"),
         .caption = QStringLiteral("客户名称(公司名)*"),
         .listTitle = QStringLiteral("客户名称"),
         .width = 180,
         .required = true},
        {.field = QStringLiteral("电话一"),
         .caption = QStringLiteral("地址"),
         .listTitle = QStringLiteral("地址"),
         .width = 200},
        {.field = QStringLiteral("性质"),
         .caption = QStringLiteral("性质/价格*"),
         .listTitle = QStringLiteral("性质"),
         .kind = BoxKind::Choice,
         .choices = CustomerList::priceClasses(),
         .width = 70,
         .required = true},
        {.field = QStringLiteral("电话二"), .caption = QStringLiteral("传真"), .width = 110},
        {.field = QStringLiteral("负责人"), .caption = QStringLiteral("电话"), .width = 110},
        {.field = QStringLiteral("传真"), .caption = QStringLiteral("手机"), .width = 110},
        {.field = QStringLiteral("联系人"), .caption = QStringLiteral("联系人"), .width = 80},
        {.field = QStringLiteral("银行账号"), .caption = QStringLiteral("银行账号"), .width = 150},
        {.field = QStringLiteral("结账方式"), .caption = QStringLiteral("结账方式"), .width = 80},
        {.field = QStringLiteral("结账日"), .caption = QStringLiteral("结账日"), .width = 70},
        {.field = QStringLiteral("行业类别"), .caption = QStringLiteral("行业类别"), .width = 80},
        {.field = QStringLiteral("所处片区"), .caption = QStringLiteral("所处片区"), .width = 80},
        {.field = QStringLiteral("邮件地址"), .caption = QStringLiteral("邮件"), .width = 140},
        {.field = QStringLiteral("所处街区"),
         .caption = QStringLiteral("期初应收"),
         .kind = BoxKind::Number,
         .width = 80},
    };
    // 编码 is kept; the name is matched as the row being edited had it, so a rename works.
    c.saveKeys = {{QStringLiteral("编码"), KeySource::Box},
                  {QStringLiteral("公司名"), KeySource::CurrentRow}};
    // A delete matches code and name together, because one code can belong to customers of
    // different names.
    c.deleteKeys = {QStringLiteral("编码"), QStringLiteral("公司名")};
    // Rows with an empty company name are left out of the list.
    c.listCondition = QStringLiteral("公司名<>''");
    // Entry order: the order in which customers were added.
    c.openOrderBy = QStringLiteral("ID");
    c.orderBy = QStringLiteral("ID");
    c.requiredMessage = QStringLiteral("请你确保带 [*] 的资料不为空!");
    c.askInsertText = QStringLiteral("是否保存此客户？");
    c.askInsertTitle = QStringLiteral("系统提示");
    c.askUpdateText = QStringLiteral(
        "此客户编码已经存在,你是否要修改此编码的客户资料呢?如果不要，请你重新输入其它的客户编码!");
    c.askUpdateTitle = QStringLiteral("进销存软件");
    c.insertedMessage = QStringLiteral("保存成功！");
    c.insertFailedMessage = QStringLiteral("保存失败！");
    c.updatedMessage = QStringLiteral("修改成功！");
    c.logNameField = QStringLiteral("公司名");
    c.logInsert = QStringLiteral("新增加客户信息资料,新增加的客户名是:");
    c.logUpdate = QStringLiteral("修改客户信息资料,修改后的客户名是:");
    return c;
}

CustomerList::CustomerList(Session& session) : MasterListLogic(session, customerListConfig()) {}

bool CustomerList::checkBeforeSave(const FieldValues& values, const FieldValues& currentRow, bool)
{
    // Inserts and updates are checked alike against the opening receivable.
    return m_opening.check(session(), values, currentRow);
}

void CustomerList::afterInsert(const FieldValues& values)
{
    // A new customer's balance is written under the name it was saved with.
    m_opening.write(session().db, values, values.value(QStringLiteral("公司名")));
}

void CustomerList::afterUpdate(const FieldValues& values, const FieldValues& keys)
{
    // After an update the balance is written under the key's name, which saveKeys takes from the
    // edited row.
    m_opening.write(session().db, values, keys.value(QStringLiteral("公司名")));
}

QStringList CustomerList::priceClasses()
{
    QStringList out{QStringLiteral("售价"),   QStringLiteral("批价"),   QStringLiteral("进价"),
                    QStringLiteral("价格一"), QStringLiteral("价格二"), QStringLiteral("价格三"),
                    QStringLiteral("价格四"), QStringLiteral("价格五")};
    // Adds 价格6 through 价格20: the eight named classes plus these fifteen give 23 choices.
    for (int i = 6; i <= 20; ++i)
        out << QStringLiteral("价格") + QString::number(i);
    return out;
}

SaveResult CustomerList::SaveCustomer(const FieldValues& boxes, const std::optional<FieldValues>& editedRow)
{
    // A new customer is matched by the pair it is given: an existing code under another
    // name makes a second customer, the same code and name offers to change that one.
    const FieldValues row =
        editedRow ? *editedRow
                  : FieldValues{{QStringLiteral("公司名"), boxes.value(QStringLiteral("公司名"))}};
    // For example, code 05 typed with name A, when 05 belongs to B, finds no row keyed 05/A and so
    // inserts a second customer.
    return save(boxes, row);
}

CustomerDeleteResult CustomerList::DeleteCustomerData(const QString& rawCode, const QString& rawName,
                                                      const CustomerDeleteChoices& choices)
{
    Session& s = session();
    // With nothing ticked the method returns before the question, so no confirmation dialog
    // appears.
    if (!choices.any()) {
        s.prompter.message(QStringLiteral("请选择要删除的项目!"));
        return CustomerDeleteResult::NothingChosen;
    }
    if (!s.prompter.ask(QStringLiteral("确定删除此客户？"), QStringLiteral("系统提示")))
        return CustomerDeleteResult::Cancelled;

    const QString code = rawCode.trimmed();
    const QString name = rawName.trimmed();
    try {
        TransactionGuard tx(s.db);
        // Each part's log row is written just before its delete, in the same transaction, so a
        // failure rolls back logs and deletes together.
        if (choices.customer) {
            writeLog(s, QStringLiteral("重要"), QStringLiteral("删除客户资料,删除的客户名为: ") + name);
            s.db.exec(QStringLiteral("delete from 客户 where 编码=? and 公司名=?"), {code, name});
        }
        if (choices.lastPrices) {
            writeLog(s, QStringLiteral("重要"),
                     QStringLiteral("删除客户最近所有销售商品的历史售价,删除的客户名为: ") + name);
            // Last prices and sales bills are matched by code alone, so they are removed for every
            // customer sharing the code, whatever the name.
            s.db.exec(QStringLiteral("delete from 客户售价 where 客户编码=?"), {code});
        }
        if (choices.salesBills) {
            writeLog(s, QStringLiteral("重要"),
                     QStringLiteral("删除客户所有的销售记录,删除的客户名为: ") + name);
            s.db.exec(QStringLiteral("delete from 销售主 where 客户编码=?"), {code});
            s.db.exec(QStringLiteral("delete from 销售子 where 客户编码=?"), {code});
        }
        tx.commit();
    } catch (const DbError& e) {
        s.prompter.error(e.message());
        return CustomerDeleteResult::Failed;
    }
    // The success message is shown only after the commit has gone through.
    s.prompter.message(QStringLiteral("删除成功！"));
    return CustomerDeleteResult::Deleted;
}

QStringList CustomerList::sortChoices()
{
    return {QStringLiteral("公司名"),         QStringLiteral("编码"),     QStringLiteral("性质"),
            QStringLiteral("银行账号"),       QStringLiteral("结账方式"), QStringLiteral("结账日"),
            QStringLiteral("行业类别"),       QStringLiteral("所处片区"), QStringLiteral("邮件地址"),
            QStringLiteral("电话和送货地址"), QStringLiteral("传真"),     QStringLiteral("手机")};
}

Rows CustomerList::SortCustomers(const QString& fieldChoice, const QString& direction)
{
    const QString choice = fieldChoice.trimmed();
    QString field = QStringLiteral("公司名");
    // Three screen names map to other columns. The 传真 test must come before the contains test,
    // because 传真 is itself in sortChoices; without it "传真" would sort by the 传真 column (the
    // mobile) instead of 电话二. An empty or unknown choice keeps 公司名.
    if (choice == u"电话和送货地址")
        field = QStringLiteral("电话一");
    else if (choice == u"传真")
        field = QStringLiteral("电话二");
    else if (choice == u"手机")
        field = QStringLiteral("传真");
    else if (sortChoices().contains(choice))
        field = choice;
    // Only exactly "降序" after trimming sorts descending; anything else sorts ascending.
    return loadOrdered(field, direction.trimmed() != u"降序");
}

std::optional<Rows> CustomerList::PrintCustomers()
{
    Session& s = session();
    if (!CheckRight(s, printRight()))
        return std::nullopt;
    // The log row follows the right check, so a refused print leaves no log.
    writeLog(s, QStringLiteral("一般"), QStringLiteral("打印客户资料"));
    // Uses the last filter's condition and the configured ID order, so the printout matches the
    // filtered list.
    return select(QStringLiteral("公司名,联系人,电话一,电话二,所处片区,性质,邮件地址"), lastCondition(),
                  config().orderBy);
}

Rows CustomerBrowse::open()
{
    return m_s.db.query(QStringLiteral("select * from 客户 order by ID"));
}

Rows CustomerBrowse::BrowseCustomers(const QString& code, const QString& name, const QString& phone,
                                     PriceClassFilter priceClass)
{
    const Dialect& d = m_s.db.dialect();
    QStringList terms;
    QVariantList values;
    addContainsTerm(d, QStringLiteral("编码"), code, terms, values);
    addContainsTerm(d, QStringLiteral("公司名"), name, terms, values);
    addContainsTerm(d, QStringLiteral("电话一"), phone, terms, values);
    // The price class is a contains term like the boxes, and All adds nothing.
    if (priceClass == PriceClassFilter::Retail)
        addContainsTerm(d, QStringLiteral("性质"), QStringLiteral("售价"), terms, values);
    else if (priceClass == PriceClassFilter::Trade)
        addContainsTerm(d, QStringLiteral("性质"), QStringLiteral("批价"), terms, values);
    QString sql = QStringLiteral("select * from 客户");
    // With no terms the where clause is left out, e.g. empty boxes with All give every customer
    // ordered by ID.
    if (!terms.isEmpty())
        sql += QStringLiteral(" where ") + terms.join(QStringLiteral(" and "));
    return m_s.db.query(sql + QStringLiteral(" order by ID"), values);
}

std::optional<CustomerChoice> CustomerBrowse::pick(const std::optional<FieldValues>& row)
{
    if (!row) {
        // Without a row the user sees the empty-list text and nothing is chosen.
        m_s.prompter.message(emptyListText());
        return std::nullopt;
    }
    return CustomerChoice::fromValues(*row);
}

bool CustomerBrowse::mayAddCustomer()
{
    return CheckRight(m_s, CustomerList::windowRight());
}

Rows CustomerLookup::FindCustomers(const QString& text)
{
    // One pattern binds both placeholders, so a customer matches when its code or its name
    // contains the text.
    const QString pattern = MasterListLogic::containsPattern(text.trimmed());
    const Dialect& d = m_db.dialect();
    return m_db.query(QStringLiteral("select ") + selectList() + QStringLiteral(" from 客户 where ") +
                          d.likeInsensitive(QStringLiteral("编码")) + QStringLiteral(" escape '!' or ") +
                          d.likeInsensitive(QStringLiteral("公司名")) +
                          QStringLiteral(" escape '!' order by ID"),
                      {pattern, pattern});
}

Rows CustomerLookup::FindCustomersByCode(const QString& code)
{
    // The code must match exactly after trimming; several customers can share it, and they come
    // back in ID order.
    return m_db.query(QStringLiteral("select ") + selectList() +
                          QStringLiteral(" from 客户 where 编码=? order by ID"),
                      {code.trimmed()});
}

} // namespace mzt
