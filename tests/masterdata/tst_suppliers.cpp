/*
 * Qt Test cases for the supplier master data: SupplierList saves, deletes, filters and lists
 * suppliers, SupplierBrowse searches and picks them, and SupplierLookup finds them by one
 * fragment. Each test opens a fresh test::TestSession and seeds the 供应商 table through the helpers
 * below. It then calls the logic and reads back three things: the table, the 日志 log texts and the
 * messages the session's prompter recorded. Answers to questions must be queued in
 * prompter().answers before the call that asks them. Data-driven tests pair a _data slot with a
 * test slot that reads each column by QFETCH.
 */
#include "testdb.h"

#include "suppliers.h"

using namespace mzt;

namespace {

// "编码|公司名|联系人|电话一" rows.
void addSuppliers(Database& db, const QStringList& rows)
{
    for (const QString& r : rows) {
        QStringList p = r.split(QLatin1Char('|'));
        // Without the padding, p.at(2) or p.at(3) would read past the end for rows given with only
        // a code and a name.
        while (p.size() < 4)
            p << QString();
        db.exec(QStringLiteral("insert into 供应商(编码,公司名,联系人,电话一,电话二) values(?,?,?,?,'')"),
                {p.at(0), p.at(1), p.at(2), p.at(3)});
    }
}

// Suppliers of the browse list: telephone (电话), address (电话一) and fax (电话二) apart.
void addBrowsedSuppliers(Database& db)
{
    // Each row gives code, name, contact, 电话, 电话一 and 电话二 in that order. The third row has no
    // code, for the pick test. The second name holds a quote, and the fourth 电话 holds a percent
    // sign, for the literal-match cases.
    const QList<QStringList> rows = {{"G1", "华联批发", "王工", "0571-1", "湖滨路1号", "0571-9"},
                                     {"G2", "O'Hara", "李工", "0571-2", "2号楼", ""},
                                     {"", "无码批发", "赵工", "021", "", ""},
                                     {"G4", "百分", "钱工", "5%", "", ""}};
    for (const QStringList& p : rows)
        db.exec(QStringLiteral("insert into 供应商(编码,公司名,联系人,电话,电话一,电话二) values(?,?,?,?,?,?)"),
                {p.at(0), p.at(1), p.at(2), p.at(3), p.at(4), p.at(5)});
}

// Gives "code|name|contact" per row in ID order. The contact is included, so an update that
// changes only that column still shows in the comparison.
QStringList supplierRows(Database& db)
{
    QStringList out;
    for (const Row& r : db.query(QStringLiteral("select 编码,公司名,联系人 from 供应商 order by ID")))
        out << r.value(0).toString() + QLatin1Char('|') + r.value(1).toString() + QLatin1Char('|') +
                   r.value(2).toString();
    return out;
}

// Turns a result row into field name to text, the form that SupplierBrowse::pick takes.
FieldValues valuesOf(const Row& r)
{
    FieldValues v;
    for (int i = 0; i < r.count(); ++i)
        v.insert(r.fieldName(i), r.value(i).toString());
    return v;
}

// Reads 编码 by field name, so it works on any column set the logic returns. A row without a code
// gives an empty entry.
QStringList codesOf(const Rows& rows)
{
    QStringList out;
    for (const Row& r : rows)
        out << r.value(QStringLiteral("编码")).toString();
    return out;
}

// SQL joins 性质 and 操作内容 with ':', so an entry reads like "重要:…". No order is requested, and the
// tests compare lists of at most one entry.
QStringList logTexts(Database& db)
{
    return db.column(QStringLiteral("select 性质 || ':' || 操作内容 from 日志"));
}

// Every field named by supplierListConfig().fields() is first set to empty text, so the logic sees
// all boxes of the form. The later inserts then overwrite code, name and contact.
FieldValues boxes(const QString& code, const QString& name, const QString& contact)
{
    FieldValues v;
    for (const QString& f : supplierListConfig().fields())
        v.insert(f, QString());
    v.insert(QStringLiteral("编码"), code);
    v.insert(QStringLiteral("公司名"), name);
    v.insert(QStringLiteral("联系人"), contact);
    return v;
}

// Only code and name, the pair that stands for the row the user clicked.
FieldValues row(const QString& code, const QString& name)
{
    return {{QStringLiteral("编码"), code}, {QStringLiteral("公司名"), name}};
}

} // namespace

// Registering the two result enums lets them be QTest data columns and QCOMPARE operands.
Q_DECLARE_METATYPE(mzt::SaveResult)
Q_DECLARE_METATYPE(mzt::DeleteResult)

class TestSuppliers final : public QObject
{
    Q_OBJECT
private slots:
    void save_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("editedRow"); // "code|name" of the row clicked; empty for a new supplier
        QTest::addColumn<QStringList>("typed"); // code, name, contact
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<SaveResult>("result");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QStringList>("logs");
        QTest::addColumn<QString>("message");

        // One empty list serves both as "no existing suppliers" and as "no rows or logs expected".
        const QStringList none;
        // The typed code and name carry spaces, and the expected row holds them trimmed: " G01 "
        // is stored as "G01".
        QTest::newRow("empty list inserts after Yes")
            << none << "" << QStringList{" G01 ", " 华联批发 ", "王工"} << QList<bool>{true}
            << SaveResult::Inserted << QStringList{"G01|华联批发|王工"} << 1
            << QStringList{"重要:新增加供应商资料,新增的供应商名称是：华联批发"} << "保存成功！";
        // With No answered, the question is the last message, because nothing follows it.
        QTest::newRow("No writes nothing")
            << none << "" << QStringList{"G01", "华联批发", ""} << QList<bool>{false} << SaveResult::Cancelled
            << none << 1 << none << "是否保存此客户？";
        // An existing G01 under another name does not stop the insert, so the code alone does not
        // identify a supplier.
        QTest::newRow("code under another name makes a second supplier")
            << QStringList{"G01|华联批发|王工"} << "" << QStringList{"G01", "联华超市", "李工"}
            << QList<bool>{true} << SaveResult::Inserted
            << QStringList{"G01|华联批发|王工", "G01|联华超市|李工"} << 1
            << QStringList{"重要:新增加供应商资料,新增的供应商名称是：联华超市"} << "保存成功！";
        // The selected row's code G02 differs from the typed G01, so the edit does not go to G02.
        // A new row is inserted after the question.
        QTest::newRow("another row selected does not take the change")
            << QStringList{"G01|华联批发|王工", "G02|联华超市|李工"} << "G02|联华超市"
            << QStringList{"G01", "华联商厦", "赵工"} << QList<bool>{true} << SaveResult::Inserted
            << QStringList{"G01|华联批发|王工", "G02|联华超市|李工", "G01|华联商厦|赵工"} << 1
            << QStringList{"重要:新增加供应商资料,新增的供应商名称是：华联商厦"} << "保存成功！";
        // The selected G01|华联批发 keeps its code, so that row alone is updated with the new name and
        // contact. The other G01 row stays, and no question is asked.
        QTest::newRow("rename updates without a question")
            << QStringList{"G01|华联批发|王工", "G01|联华超市|李工"} << "G01|华联批发"
            << QStringList{"G01", "华联商厦", "赵工"} << QList<bool>{} << SaveResult::Updated
            << QStringList{"G01|华联商厦|赵工", "G01|联华超市|李工"} << 0
            << QStringList{"重要:修改供应商资料,修改后的供应商名称是：华联商厦"} << "修改成功！";
        QTest::newRow("quotes and percent stay literal")
            << none << "" << QStringList{"G'1", "100% O'Hara", "'"} << QList<bool>{true}
            << SaveResult::Inserted << QStringList{"G'1|100% O'Hara|'"} << 1
            << QStringList{"重要:新增加供应商资料,新增的供应商名称是：100% O'Hara"} << "保存成功！";
        // A code of spaces counts as empty. The refusal comes before any question, and the message
        // names the missing box by its label.
        QTest::newRow("empty code refused")
            << none << "" << QStringList{"  ", "华联批发", ""} << QList<bool>{} << SaveResult::Refused << none
            << 0 << none << "请你确保:带[*]号的资料不为空!\n未填写: 商号(拼音码)";
        // Here the name is blank while a row is selected. The existing row is left as it was.
        QTest::newRow("empty name refused")
            << QStringList{"G01|华联批发|王工"} << "G01|华联批发" << QStringList{"G01", " ", ""}
            << QList<bool>{} << SaveResult::Refused << QStringList{"G01|华联批发|王工"} << 0 << none
            << "请你确保:带[*]号的资料不为空!\n未填写: 供应商名称(公司名)";
    }
    void save()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, editedRow);
        QFETCH(QStringList, typed);
        QFETCH(QList<bool>, answers);
        QFETCH(SaveResult, result);
        QFETCH(QStringList, rows);
        QFETCH(int, questions);
        QFETCH(QStringList, logs);
        QFETCH(QString, message);

        // A fresh session per data row keeps rows, logs and prompts from leaking between cases.
        test::TestSession s;
        addSuppliers(s.db(), existing);
        SupplierList logic(s.session());
        std::optional<FieldValues> edited;
        // An empty editedRow leaves edited as nullopt, which the logic treats as a new supplier.
        if (!editedRow.isEmpty())
            edited =
                row(editedRow.section(QLatin1Char('|'), 0, 0), editedRow.section(QLatin1Char('|'), 1, 1));
        // The answers must be in place before SaveSupplier, which consumes them when it asks.
        s.prompter().answers = answers;
        QCOMPARE(logic.SaveSupplier(boxes(typed.at(0), typed.at(1), typed.at(2)), edited), result);
        QCOMPARE(supplierRows(s.db()), rows);
        QCOMPARE(logTexts(s.db()), logs);
        // Only prompts flagged as questions are counted, and each of them must be the save
        // question under the 系统提示 title.
        int asked = 0;
        for (const auto& shown : s.prompter().shown) {
            if (shown.question) {
                ++asked;
                QCOMPARE(shown.text, QStringLiteral("是否保存此客户？"));
                QCOMPARE(shown.title, QStringLiteral("系统提示"));
            }
        }
        QCOMPARE(asked, questions);
        // last() is the final prompt, the success, refusal or question text, depending on the
        // case.
        QCOMPARE(s.prompter().last(), message);
    }

    // "新增" with the code and name of an existing supplier changes it only after the question.
    void newOverExistingAsks_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<SaveResult>("result");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("logs");
        QTest::newRow("Yes changes that supplier")
            << true << SaveResult::Updated << QStringList{"G01|华联批发|赵工", "G02|联华超市|李工"}
            << QStringList{"重要:修改供应商资料,修改后的供应商名称是：华联批发"};
        QTest::newRow("No leaves it")
            << false << SaveResult::Cancelled << QStringList{"G01|华联批发|王工", "G02|联华超市|李工"}
            << QStringList{};
    }
    void newOverExistingAsks()
    {
        QFETCH(bool, answer);
        QFETCH(SaveResult, result);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, logs);
        test::TestSession s;
        addSuppliers(s.db(), {"G01|华联批发|王工", "G02|联华超市|李工"});
        SupplierList logic(s.session());
        s.prompter().answers = {answer};
        QCOMPARE(logic.SaveSupplier(boxes(" G01", "华联批发 ", "赵工"), std::nullopt), result);
        // The first prompt must be the existing-supplier question, not the ordinary save question.
        QCOMPARE(s.prompter().shown.first().text, SupplierList::existingQuestion());
        QVERIFY(s.prompter().shown.first().question);
        QCOMPARE(supplierRows(s.db()), rows);
        QCOMPARE(logTexts(s.db()), logs);
    }

    // A non-number in 期初应付 refuses the save with its own message and writes no row. Replacing it
    // with "300.5" in the same map then inserts, and the value reads back as "300.5".
    void openingPayableTakesNumbersOnly()
    {
        test::TestSession s;
        SupplierList logic(s.session());
        FieldValues v = boxes("G01", "华联批发", "王工");
        v.insert(QStringLiteral("期初应付"), QStringLiteral("abc"));
        QCOMPARE(logic.SaveSupplier(v, std::nullopt), SaveResult::Refused);
        QCOMPARE(s.prompter().last(), QStringLiteral("请在[期初应付]中输入正确的数字!"));
        QVERIFY(supplierRows(s.db()).isEmpty());
        v.insert(QStringLiteral("期初应付"), QStringLiteral("300.5"));
        QCOMPARE(logic.SaveSupplier(v, std::nullopt), SaveResult::Inserted);
        QCOMPARE(s.db().scalar(QStringLiteral("select 期初应付 from 供应商"))->toString(),
                 QStringLiteral("300.5"));
    }

    // open keeps the order the rows were added here (G3, G1, G2). inNameOrder sorts by name a, b,
    // c, giving G1, G2, G3. Rows from open carry 11 columns.
    void listOrder()
    {
        test::TestSession s;
        addSuppliers(s.db(), {"G3|c", "G1|a", "G2|b"});
        SupplierList logic(s.session());
        QCOMPARE(codesOf(logic.open()), (QStringList{"G3", "G1", "G2"}));
        QCOMPARE(codesOf(logic.inNameOrder()), (QStringList{"G1", "G2", "G3"}));
        QCOMPARE(logic.open().first().count(), 11);
    }

    void remove_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("current"); // "code|name"; empty: the list is empty
        QTest::addColumn<DeleteResult>("result");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("logs");
        QTest::addColumn<QStringList>("messages");
        // Both rows share code G01, so a delete must match on code and name together.
        const QStringList both{"G01|华联批发|王工", "G01|联华超市|李工"};
        // The selected " G01 | 华联批发 " matches after trimming. Only that row goes, and G01|联华超市
        // stays.
        QTest::newRow("Yes deletes the row of code and name")
            << true << " G01 | 华联批发 " << DeleteResult::Deleted << QStringList{"G01|联华超市|李工"}
            << QStringList{"重要:删除供应商资料,删除的供应商名称是：华联批发"}
            << QStringList{"是否删除当前供应商？", "删除成功！"};
        QTest::newRow("No deletes nothing") << false << "G01|华联批发" << DeleteResult::Cancelled << both
                                            << QStringList{} << QStringList{"是否删除当前供应商？"};
        // An empty selection gives NoRow, with no question and no message at all.
        QTest::newRow("nothing selected")
            << true << "" << DeleteResult::NoRow << both << QStringList{} << QStringList{};
    }
    void remove()
    {
        QFETCH(bool, answer);
        QFETCH(QString, current);
        QFETCH(DeleteResult, result);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, logs);
        QFETCH(QStringList, messages);
        test::TestSession s;
        addSuppliers(s.db(), {"G01|华联批发|王工", "G01|联华超市|李工"});
        SupplierList logic(s.session());
        s.prompter().answers = {answer};
        // An empty string stands for an empty list, so cur is an empty FieldValues.
        const FieldValues cur = current.isEmpty() ? FieldValues{}
                                                  : row(current.section(QLatin1Char('|'), 0, 0),
                                                        current.section(QLatin1Char('|'), 1, 1));
        // The boxes are passed as well, with the name padded by spaces.
        QCOMPARE(logic.DeleteSupplier(cur, boxes(QStringLiteral("G01"), QStringLiteral(" 华联批发 "), {})),
                 result);
        QCOMPARE(supplierRows(s.db()), rows);
        QCOMPARE(logTexts(s.db()), logs);
        QCOMPARE(s.prompter().texts(), messages);
        // Any question asked during a delete uses the 删除提示 title.
        for (const auto& shown : s.prompter().shown) {
            if (shown.question)
                QCOMPARE(shown.title, QStringLiteral("删除提示"));
        }
    }

    void filter_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("codes");
        // Seeded rows: G1 "a 批发"/王工, G2 "b O'Hara"/李工, G3 "c 商行"/"王 100%", G4 "d_x"/赵工. With every
        // box empty, all four come back.
        QTest::newRow("all boxes empty") << "编码"
                                         << "" << QStringList{"G1", "G2", "G3", "G4"};
        QTest::newRow("quote literal") << "公司名"
                                       << "O'H" << QStringList{"G2"};
        // "%" is matched as a character, so only G3's contact "王 100%" matches. As a wildcard it
        // would match every row.
        QTest::newRow("percent literal") << "联系人"
                                         << "%" << QStringList{"G3"};
        // "_" matches only "d_x", not any single character.
        QTest::newRow("underscore literal") << "公司名"
                                            << "_" << QStringList{"G4"};
        // "g1" finds G1, so case is ignored.
        QTest::newRow("case ignored") << "编码"
                                      << "g1" << QStringList{"G1"};
        // "王" matches both G1's contact 王工 and G3's contact "王 100%".
        QTest::newRow("contact fragment") << "联系人"
                                          << "王" << QStringList{"G1", "G3"};
    }
    void filter()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        test::TestSession s;
        addSuppliers(s.db(), {"G1|a 批发|王工", "G2|b O'Hara|李工", "G3|c 商行|王 100%", "G4|d_x|赵工"});
        SupplierList logic(s.session());
        // All boxes start empty, and only the one under test gets text.
        FieldValues v = boxes({}, {}, {});
        v.insert(field, text);
        QCOMPARE(codesOf(logic.FilterSuppliers(v)), codes);
    }

    void browse_data()
    {
        QTest::addColumn<QStringList>("fragments"); // code, name, phone, contact
        QTest::addColumn<QStringList>("codes");
        // The third row has no code, so its entry is empty. "批发" matches 华联批发 and 无码批发.
        QTest::newRow("all") << QStringList{"", "", "", ""} << QStringList{"G1", "G2", "", "G4"};
        QTest::newRow("name") << QStringList{"", "批发", "", ""} << QStringList{"G1", ""};
        // G2's phone also holds "0571", but its contact is 李工, so the fragments must all match.
        QTest::newRow("phone and contact") << QStringList{"", "", "0571", "王"} << QStringList{"G1"};
        // The telephone box searches the telephone, not the address (电话一).
        QTest::newRow("phone, not the address") << QStringList{"", "", "1号", ""} << QStringList{};
        // The "5%" in G4's 电话 matches "%" literally, and so does nothing else.
        QTest::newRow("percent literal") << QStringList{"", "", "%", ""} << QStringList{"G4"};
        QTest::newRow("quote literal") << QStringList{"", "'", "", ""} << QStringList{"G2"};
    }
    void browse()
    {
        QFETCH(QStringList, fragments);
        QFETCH(QStringList, codes);
        test::TestSession s;
        addBrowsedSuppliers(s.db());
        SupplierBrowse browse(s.session());
        // Arguments go in the order code, name, phone, contact.
        QCOMPARE(codesOf(browse.BrowseSuppliers(fragments.at(0), fragments.at(1), fragments.at(2),
                                                fragments.at(3))),
                 codes);
    }
    // Each column of the list holds the field its title names.
    void browseColumns()
    {
        test::TestSession s;
        addBrowsedSuppliers(s.db());
        SupplierBrowse browse(s.session());
        const Rows rows = browse.open();
        QCOMPARE(rows.size(), 4);
        const Row& r = rows.first();
        QCOMPARE(r.count(), 6);
        QCOMPARE(r.value(QStringLiteral("电话")).toString(), QStringLiteral("0571-1"));
        QCOMPARE(r.value(QStringLiteral("电话一")).toString(), QStringLiteral("湖滨路1号"));
        QCOMPARE(r.value(QStringLiteral("电话二")).toString(), QStringLiteral("0571-9"));
    }
    void browsePick()
    {
        test::TestSession s;
        addBrowsedSuppliers(s.db());
        SupplierBrowse browse(s.session());
        const Rows rows = browse.open();

        // CodeAndName on G1 fills code, name, phone, address (电话一) and fax (电话二).
        const std::optional<SupplierChoice> both =
            browse.pick(valuesOf(rows.at(0)), SupplierPickMode::CodeAndName);
        QVERIFY(both);
        QCOMPARE(both->code, QStringLiteral("G1"));
        QCOMPARE(both->name, QStringLiteral("华联批发"));
        QCOMPARE(both->phone, QStringLiteral("0571-1"));
        QCOMPARE(both->address, QStringLiteral("湖滨路1号"));
        QCOMPARE(both->fax, QStringLiteral("0571-9"));

        // A row without a code gives a code-and-name caller nothing, silently.
        QVERIFY(!browse.pick(valuesOf(rows.at(2)), SupplierPickMode::CodeAndName));
        QVERIFY(s.prompter().shown.isEmpty());
        const std::optional<SupplierChoice> nameOnly =
            browse.pick(valuesOf(rows.at(2)), SupplierPickMode::NameOnly);
        QVERIFY(nameOnly);
        QCOMPARE(nameOnly->name, QStringLiteral("无码批发"));

        // With no row at all, pick returns nothing and shows the no-data message, the only prompt
        // in this test.
        QVERIFY(!browse.pick(std::nullopt, SupplierPickMode::NameOnly));
        QCOMPARE(s.prompter().texts(), QStringList{"对不起当前无客户资料!"});
    }
    // With the seeded rights mayAddSupplier holds. Setting 供应商信息管理 to '0' for 工号 888 makes it fail
    // and show noRightText once.
    void browseAddNeedsRight()
    {
        test::TestSession s;
        SupplierBrowse browse(s.session());
        QVERIFY(browse.mayAddSupplier());
        s.db().exec(QStringLiteral("update 权限密码 set 供应商信息管理='0' where 工号='888'"));
        QVERIFY(!browse.mayAddSupplier());
        QCOMPARE(s.prompter().texts(), QStringList{noRightText()});
    }

    // SupplierLookup works on the database alone. " hl " is trimmed and matched without case
    // against name and code, giving X3 and then HL01. "%" is literal and matches only LH02. Result
    // rows carry two columns.
    void lookup()
    {
        test::TestSession s;
        addSuppliers(s.db(), {"HL01|华联批发", "LH02|联华%超市", "X3|hl 商行"});
        SupplierLookup lookup(s.db());
        QCOMPARE(codesOf(lookup.FindSuppliers(QStringLiteral(" hl "))), (QStringList{"X3", "HL01"}));
        QCOMPARE(codesOf(lookup.FindSuppliers(QStringLiteral("%"))), QStringList{"LH02"});
        QCOMPARE(codesOf(lookup.FindSuppliers(QStringLiteral("华联"))), QStringList{"HL01"});
        QCOMPARE(lookup.FindSuppliers(QStringLiteral("华")).first().count(), 2);
    }
};

MZT_TEST_MAIN(TestSuppliers)
#include "tst_suppliers.moc"
