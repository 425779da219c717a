/*
 * Exercises the customer master-data logic. CustomerList saves, filters, sorts, deletes and prints
 * 客户 rows, CustomerBrowse and CustomerLookup search them for picking, and the list configs of five
 * master tables are checked for consistent required markers. Each slot seeds rows through the
 * raw-SQL helpers below and drives one logic object over a test::TestSession. It then compares
 * result enums, table contents, log texts and the prompter's recorded messages. Answers to
 * questions are queued in prompter().answers before the call that asks them. The print test also
 * lays out the shipped report template, located relative to this source file.
 */
#include "testdb.h"

#include "customers.h"
#include "members.h"
#include "salespersons.h"
#include "suppliers.h"
#include "warehouses.h"
#include "report.h"

#include <QDir>
#include <QFileInfo>

using namespace mzt;

namespace {

// "编码|公司名|电话一|性质" rows.
void addCustomers(Database& db, const QStringList& rows)
{
    for (const QString& r : rows) {
        QStringList p = r.split(QLatin1Char('|'));
        // A row with fewer than four fields gets 售价 for each missing one, so 'K01|张三商店|北京路'
        // becomes a 售价 customer.
        while (p.size() < 4)
            p << QStringLiteral("售价");
        // 联系人 and 结账方式 are written as empty strings rather than left unset.
        db.exec(
            QStringLiteral("insert into 客户(编码,公司名,电话一,性质,联系人,结账方式) values(?,?,?,?,'','')"),
            {p.at(0), p.at(1), p.at(2), p.at(3)});
    }
}

// Returns rows in ID order, i.e. insertion order, as 'code|name|电话一' strings in the same shape as
// the rows column of save_data.
QStringList customerRows(Database& db)
{
    QStringList out;
    for (const Row& r : db.query(QStringLiteral("select 编码,公司名,电话一 from 客户 order by ID")))
        out << r.value(0).toString() + QLatin1Char('|') + r.value(1).toString() + QLatin1Char('|') +
                   r.value(2).toString();
    return out;
}

// Turns a result row into field-name to text pairs, the form CustomerBrowse::pick takes, with
// every value converted to a string.
FieldValues valuesOf(const Row& r)
{
    FieldValues v;
    for (int i = 0; i < r.count(); ++i)
        v.insert(r.fieldName(i), r.value(i).toString());
    return v;
}

QStringList codesOf(const Rows& rows)
{
    QStringList out;
    for (const Row& r : rows)
        out << r.value(QStringLiteral("编码")).toString();
    return out;
}

QStringList logTexts(Database& db)
{
    return db.column(QStringLiteral("select 性质 || ':' || 操作内容 from 日志"));
}

// Starts with every field of the customer list config set empty, like a form with all boxes blank,
// then fills the four boxes the tests vary. The third argument goes into 电话一.
FieldValues boxes(const QString& code, const QString& name, const QString& address, const QString& priceClass)
{
    FieldValues v;
    for (const QString& f : customerListConfig().fields())
        v.insert(f, QString());
    v.insert(QStringLiteral("编码"), code);
    v.insert(QStringLiteral("公司名"), name);
    v.insert(QStringLiteral("电话一"), address);
    v.insert(QStringLiteral("性质"), priceClass);
    return v;
}

// Sets the given right column to '0' for operator 888 in 权限密码. The column name comes from a
// variable, so it passes through quoteIdentifier.
void revoke(Database& db, const QString& right)
{
    db.exec(QStringLiteral("update 权限密码 set ") + quoteIdentifier(right) +
            QStringLiteral("='0' where 工号='888'"));
}

// These are the exact texts of the two confirmation questions SaveCustomer asks. save() compares
// them and uses them to pick the title each question must carry.
const QString askInsert = QStringLiteral("是否保存此客户？");
const QString askUpdate =
    QStringLiteral("此客户编码已经存在,你是否要修改此编码的客户资料呢?如果不要，请你重新输入其它的客户编码!");

} // namespace

// Registered so QFETCH can carry these types through the data tables.
Q_DECLARE_METATYPE(mzt::SaveResult)
Q_DECLARE_METATYPE(mzt::MasterListConfig)

class TestCustomers final : public QObject
{
    Q_OBJECT
private slots:
    // A star in a box's caption promises that saving refuses the box empty.
    void starsMarkTheRequiredBoxes_data()
    {
        QTest::addColumn<MasterListConfig>("config");
        QTest::newRow("customers") << customerListConfig();
        QTest::newRow("suppliers") << supplierListConfig();
        QTest::newRow("salespersons") << salespersonListConfig();
        QTest::newRow("members") << memberListConfig();
        QTest::newRow("warehouses") << warehouseListConfig();
    }
    void starsMarkTheRequiredBoxes()
    {
        QFETCH(MasterListConfig, config);
        // Only one direction is checked: a starred caption must be required, while a required
        // column without a star still passes.
        for (const MasterColumn& c : config.columns)
            QVERIFY2(!c.caption.contains(QLatin1Char('*')) || c.required, qPrintable(c.field));
    }

    void save_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("editedRow"); // "code|name" of the row clicked; empty for a new customer
        QTest::addColumn<QStringList>("typed"); // code, name, address, price class
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<SaveResult>("result");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<QStringList>("logs");

        // An empty list, used wherever a case expects no rows, questions or logs.
        const QStringList none;
        // Code and name are trimmed before they are stored and before they are logged.
        QTest::newRow("new customer inserted after Yes")
            << none << "" << QStringList{" K01 ", " 张三商店 ", "北京路1号", "售价"} << QList<bool>{true}
            << SaveResult::Inserted << QStringList{"K01|张三商店|北京路1号"} << QStringList{askInsert}
            << QStringList{"重要:新增加客户信息资料,新增加的客户名是:张三商店"};
        QTest::newRow("No writes nothing")
            << none << "" << QStringList{"K01", "张三商店", "", "售价"} << QList<bool>{false}
            << SaveResult::Cancelled << none << QStringList{askInsert} << none;
        // A new entry is matched on code and name together, so the same code under another name
        // inserts a second row without asking the update question.
        QTest::newRow("code under another name makes a second customer")
            << QStringList{"K01|张三商店|旧址"} << "" << QStringList{"K01", "李四商行", "新址", "批价"}
            << QList<bool>{true} << SaveResult::Inserted
            << QStringList{"K01|张三商店|旧址", "K01|李四商行|新址"} << QStringList{askInsert}
            << QStringList{"重要:新增加客户信息资料,新增加的客户名是:李四商行"};
        // An existing row with the same code and name turns a new entry into the update question,
        // answered Yes.
        QTest::newRow("new with an existing code and name offers the change")
            << QStringList{"K01|张三商店|旧址"} << "" << QStringList{"K01", "张三商店", "新址", "售价"}
            << QList<bool>{true} << SaveResult::Updated << QStringList{"K01|张三商店|新址"}
            << QStringList{askUpdate} << QStringList{"重要:修改客户信息资料,修改后的客户名是:张三商店"};
        // With an edited row, the update targets the row that matches both its old code and old
        // name, and the other K01 row is left alone.
        QTest::newRow("rename matches the code and the old name")
            << QStringList{"K01|张三商店|旧址", "K01|李四商行|别处"} << "K01|张三商店"
            << QStringList{"K01", "张三百货", "旧址", "售价"} << QList<bool>{true} << SaveResult::Updated
            << QStringList{"K01|张三百货|旧址", "K01|李四商行|别处"} << QStringList{askUpdate}
            << QStringList{"重要:修改客户信息资料,修改后的客户名是:张三百货"};
        QTest::newRow("change answered No keeps the row")
            << QStringList{"K01|张三商店|旧址"} << "K01|张三商店"
            << QStringList{"K01", "张三百货", "新址", "售价"} << QList<bool>{false} << SaveResult::Cancelled
            << QStringList{"K01|张三商店|旧址"} << QStringList{askUpdate} << none;
        // Changing the code of an edited row asks the insert question and keeps the original row.
        QTest::newRow("a changed code is a new customer")
            << QStringList{"K01|张三商店|旧址"} << "K01|张三商店"
            << QStringList{"K02", "张三商店", "旧址", "售价"} << QList<bool>{true} << SaveResult::Inserted
            << QStringList{"K01|张三商店|旧址", "K02|张三商店|旧址"} << QStringList{askInsert}
            << QStringList{"重要:新增加客户信息资料,新增加的客户名是:张三商店"};
        // Quotes and percent signs are stored and logged exactly as typed.
        QTest::newRow("quotes and percent stay literal")
            << none << "" << QStringList{"K'1", "O'Neil 100%", "50% 'off'", "售价"} << QList<bool>{true}
            << SaveResult::Inserted << QStringList{"K'1|O'Neil 100%|50% 'off'"} << QStringList{askInsert}
            << QStringList{"重要:新增加客户信息资料,新增加的客户名是:O'Neil 100%"};
        // The message names the box that is empty.
        for (const auto& [what, typed] : {std::pair{"编码(拼音码)", QStringList{" ", "张三商店", "", "售价"}},
                                          std::pair{"客户名称(公司名)", QStringList{"K01", "", "", "售价"}},
                                          std::pair{"性质/价格", QStringList{"K01", "张三商店", "", ""}}}) {
            // These rows queue no answers and expect no questions, because the refusal comes
            // before anything is asked. The tag embeds the box caption, which save() strips back
            // out to build the expected message.
            QTest::addRow("empty %s refused", what)
                << none << "" << typed << QList<bool>{} << SaveResult::Refused << none << none << none;
        }
    }
    void save()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, editedRow);
        QFETCH(QStringList, typed);
        QFETCH(QList<bool>, answers);
        QFETCH(SaveResult, result);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, questions);
        QFETCH(QStringList, logs);

        test::TestSession s;
        addCustomers(s.db(), existing);
        CustomerList logic(s.session());
        // Stays empty for a new customer; otherwise it carries only the clicked row's code and
        // name.
        std::optional<FieldValues> edited;
        if (!editedRow.isEmpty()) {
            const QStringList p = editedRow.split(QLatin1Char('|'));
            edited = FieldValues{{QStringLiteral("编码"), p.at(0)}, {QStringLiteral("公司名"), p.at(1)}};
        }
        // The queued answers are what the prompter returns to the questions the save asks.
        s.prompter().answers = answers;
        QCOMPARE(logic.SaveCustomer(boxes(typed.at(0), typed.at(1), typed.at(2), typed.at(3)), edited),
                 result);
        QCOMPARE(customerRows(s.db()), rows);
        QCOMPARE(logTexts(s.db()), logs);

        QStringList asked;
        // Only question prompts are collected. The insert question must carry the title 系统提示 and
        // the update question 进销存软件.
        for (const auto& shown : s.prompter().shown) {
            if (shown.question) {
                asked << shown.text;
                QCOMPARE(shown.title,
                         shown.text == askInsert ? QStringLiteral("系统提示") : QStringLiteral("进销存软件"));
            }
        }
        QCOMPARE(asked, questions);
        // The closing message depends on the outcome. For Refused it is rebuilt from the data tag:
        // 'empty 性质/价格 refused' yields 性质/价格 after the fixed prefix. Cancelled expects nothing, so
        // no message is checked then.
        const QString expectedMessage = result == SaveResult::Inserted  ? QStringLiteral("保存成功！")
                                        : result == SaveResult::Updated ? QStringLiteral("修改成功！")
                                        : result == SaveResult::Refused
                                            ? QStringLiteral("请你确保带 [*] 的资料不为空!\n未填写: ") +
                                                  QString::fromUtf8(QTest::currentDataTag())
                                                      .remove(QStringLiteral("empty "))
                                                      .remove(QStringLiteral(" refused"))
                                            : QString();
        if (!expectedMessage.isEmpty())
            QCOMPARE(s.prompter().last(), expectedMessage);
    }

    void updateKeepsTheOtherColumns()
    {
        test::TestSession s;
        CustomerList logic(s.session());
        FieldValues v = boxes(QStringLiteral("K01"), QStringLiteral("张三商店"), QStringLiteral("北京路"),
                              QStringLiteral("价格6"));
        v.insert(QStringLiteral("邮件地址"), QStringLiteral("zs@example.com"));
        v.insert(QStringLiteral("所处街区"), QStringLiteral("120.50"));
        QCOMPARE(logic.SaveCustomer(v, std::nullopt), SaveResult::Inserted);
        // 应收款 is changed behind the form's back, to show that the update writes only the form's
        // own fields.
        s.db().exec(QStringLiteral("update 客户 set 应收款='88' where 编码='K01'"));
        v.insert(QStringLiteral("公司名"), QStringLiteral("张三百货"));
        v.insert(QStringLiteral("负责人"), QStringLiteral("0571-1234"));
        // The row is renamed through the edited-row path. 负责人 gains a value and the other boxes
        // are kept, with 所处街区 stored as the text '120.50'.
        QCOMPARE(logic.SaveCustomer(v, FieldValues{{QStringLiteral("编码"), QStringLiteral("K01")},
                                                   {QStringLiteral("公司名"), QStringLiteral("张三商店")}}),
                 SaveResult::Updated);
        const Rows r = s.db().query(QStringLiteral("select * from 客户"));
        QCOMPARE(r.size(), 1);
        QCOMPARE(r.at(0).value(QStringLiteral("公司名")).toString(), QStringLiteral("张三百货"));
        QCOMPARE(r.at(0).value(QStringLiteral("负责人")).toString(), QStringLiteral("0571-1234"));
        QCOMPARE(r.at(0).value(QStringLiteral("性质")).toString(), QStringLiteral("价格6"));
        QCOMPARE(r.at(0).value(QStringLiteral("所处街区")).toString(), QStringLiteral("120.50"));
        // Columns the window does not show are left alone.
        QCOMPARE(r.at(0).value(QStringLiteral("应收款")).toString(), QStringLiteral("88"));
    }

    // The opening receivable takes a number or nothing; anything else is refused by name.
    void openingAmountTakesNumbersOnly_data()
    {
        // Surrounding blanks are trimmed and a leading minus is accepted. A second point, letters
        // or a lone minus is refused.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<SaveResult>("result");
        QTest::newRow("letters") << "abc" << SaveResult::Refused;
        QTest::newRow("two points") << "1.2.3" << SaveResult::Refused;
        QTest::newRow("minus only") << "-" << SaveResult::Refused;
        QTest::newRow("negative") << " -12.5 " << SaveResult::Inserted;
        QTest::newRow("empty") << "" << SaveResult::Inserted;
    }
    void openingAmountTakesNumbersOnly()
    {
        QFETCH(QString, typed);
        QFETCH(SaveResult, result);
        test::TestSession s;
        CustomerList logic(s.session());
        FieldValues v = boxes(QStringLiteral("K01"), QStringLiteral("张三商店"), QStringLiteral("北京路"),
                              QStringLiteral("价格6"));
        v.insert(QStringLiteral("所处街区"), typed);
        QCOMPARE(logic.SaveCustomer(v, std::nullopt), result);
        // A refused value leaves the table empty. The check is on the 所处街区 box, and the message
        // names 期初应收.
        QCOMPARE(s.db().countRows(QStringLiteral("客户")), result == SaveResult::Inserted ? 1 : 0);
        if (result == SaveResult::Refused)
            QCOMPARE(s.prompter().last(), QStringLiteral("请在[期初应收]中输入正确的数字!"));
    }

    // Each box is a case-insensitive substring match, with quote, percent and underscore taken
    // literally. A blank-only box matches every row, even K05, whose name is empty.
    void filter_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("every box empty lists every customer")
            << "编码"
            << "  " << QStringList{"K01", "K02", "K03", "K04", "K05", "K06"};
        QTest::newRow("name fragment") << "公司名"
                                       << "商" << QStringList{"K01", "K02"};
        QTest::newRow("single quote is literal") << "公司名"
                                                 << "'S" << QStringList{"K02"};
        QTest::newRow("percent is literal") << "电话一"
                                            << "50%" << QStringList{"K03"};
        QTest::newRow("underscore is literal") << "公司名"
                                               << "a_c" << QStringList{"K04"};
        QTest::newRow("letter case is ignored") << "公司名"
                                                << "A_C" << QStringList{"K04"};
        QTest::newRow("price class") << "性质"
                                     << "批价" << QStringList{"K02", "K03"};
        QTest::newRow("no match") << "编码"
                                  << "Z" << QStringList{};
    }
    void filter()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        test::TestSession s;
        addCustomers(s.db(),
                     {"K01|张三商店|北京路|售价", "K02|李四'S 商行|上海路|批价", "K03|王五|50% 折扣街|批价",
                      "K04|a_c|西湖路|售价", "K05||无名|售价", "K06|abc|东路|售价"});
        CustomerList logic(s.session());
        // All boxes are empty except the one under test.
        FieldValues v = boxes({}, {}, {}, {});
        v.insert(field, text);
        QCOMPARE(codesOf(logic.FilterCustomers(v)), codes);
        // open() leaves out K05, whose 公司名 is empty, and it is not narrowed by the filter that ran
        // before it.
        QCOMPARE(codesOf(logic.open()), (QStringList{"K01", "K02", "K03", "K04", "K06"}));
    }
    void filterCombinesBoxes()
    {
        test::TestSession s;
        addCustomers(s.db(), {"K01|张三商店|北京路|售价", "K02|张三商行|上海路|批价"});
        CustomerList logic(s.session());
        // Non-empty boxes combine with AND: both rows match 张三, but only K02's 电话一 contains 上海.
        QCOMPARE(
            codesOf(logic.FilterCustomers(boxes({}, QStringLiteral("张三"), QStringLiteral("上海"), {}))),
            QStringList{"K02"});
    }

    void remove_data()
    {
        QTest::addColumn<bool>("customer");
        QTest::addColumn<bool>("prices");
        QTest::addColumn<bool>("sales");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QList<int>>("counts"); // 客户, 客户售价, 销售主, 销售子 afterwards
        QTest::addColumn<QStringList>("logs");
        QTest::addColumn<QStringList>("messages");
        const QString ask = QStringLiteral("确定删除此客户？");
        // The starting counts are 3 customers, 3 prices, 2 bills and 3 bill lines. Deleting prices
        // by code removes both K01 price rows, 3→1, and leaves customers and bills alone.
        QTest::newRow("only the last prices keeps customer and bills")
            << false << true << false << true << QList<int>{3, 1, 2, 3}
            << QStringList{"重要:删除客户最近所有销售商品的历史售价,删除的客户名为: 张三商店"}
            << QStringList{ask, "删除成功！"};
        // The customer delete matches code and name, so only 张三商店 goes and 张三分店, also K01, stays.
        QTest::newRow("only the customer row")
            << true << false << false << true << QList<int>{2, 3, 2, 3}
            << QStringList{"重要:删除客户资料,删除的客户名为: 张三商店"} << QStringList{ask, "删除成功！"};
        // Ticking all three removes K01's bill X1 and both its lines, 2→1 and 3→1. The log lines
        // come in customer, prices, sales order.
        QTest::newRow("everything, in order")
            << true << true << true << true << QList<int>{2, 1, 1, 1}
            << QStringList{"重要:删除客户资料,删除的客户名为: 张三商店",
                           "重要:删除客户最近所有销售商品的历史售价,删除的客户名为: 张三商店",
                           "重要:删除客户所有的销售记录,删除的客户名为: 张三商店"}
            << QStringList{ask, "删除成功！"};
        // With nothing ticked the user is told to choose, no question is asked and nothing is
        // written.
        QTest::newRow("nothing ticked") << false << false << false << true << QList<int>{3, 3, 2, 3}
                                        << QStringList{} << QStringList{"请选择要删除的项目!"};
        QTest::newRow("No deletes nothing")
            << true << true << true << false << QList<int>{3, 3, 2, 3} << QStringList{} << QStringList{ask};
    }
    void remove()
    {
        QFETCH(bool, customer);
        QFETCH(bool, prices);
        QFETCH(bool, sales);
        QFETCH(bool, answer);
        QFETCH(QList<int>, counts);
        QFETCH(QStringList, logs);
        QFETCH(QStringList, messages);

        test::TestSession s;
        Database& db = s.db();
        // Two customers share code K01, so the customer delete can be seen to hit only the row
        // whose name also matches. No price class is given, so 售价 fills in.
        addCustomers(db, {"K01|张三商店|北京路", "K01|张三分店|南京路", "K09|李四商行|上海路"});
        // One price row per customer and goods item.
        db.exec(QStringLiteral(
            "insert into 客户售价(客户编码,商品编码) values('K01','G1'),('K01','G2'),('K09','G1')"));
        db.exec(QStringLiteral("insert into 销售主(单号,客户编码,客户名称) "
                               "values('X1','K01','张三商店'),('X2','K09','李四商行')"));
        db.exec(QStringLiteral("insert into 销售子(单号,编码,客户编码) "
                               "values('X1','G1','K01'),('X1','G2','K01'),('X2','G1','K09')"));

        CustomerList logic(s.session());
        s.prompter().answers = {answer};
        // Code and name arrive with stray blanks, which must be trimmed before matching.
        logic.DeleteCustomerData(QStringLiteral(" K01 "), QStringLiteral("张三商店 "),
                                 {customer, prices, sales});
        QList<int> now;
        for (const char* t : {"客户", "客户售价", "销售主", "销售子"})
            now << int(db.countRows(QString::fromUtf8(t)));
        QCOMPARE(now, counts);
        QCOMPARE(logTexts(db), logs);
        QCOMPARE(s.prompter().texts(), messages);
        // After 张三商店 is deleted, the other K01 row and K09 remain in the list.
        if (customer && answer)
            QCOMPARE(codesOf(logic.open()), (QStringList{"K01", "K09"}));
    }

    void sort_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QStringList>("codes");
        // The rows are A c-name, B a-name, C b-name, and D with an empty name. D never appears.
        // With an empty field the sort is by name ascending, so a,b,c gives B,C,A.
        QTest::newRow("empty means name ascending") << ""
                                                    << "" << QStringList{"B", "C", "A"};
        QTest::newRow("code descending") << "编码"
                                         << "降序" << QStringList{"C", "B", "A"};
        // The field may be given as a screen caption, which here sorts by 电话一: values 1,3,2 for
        // A,B,C ascend as A,C,B.
        QTest::newRow("screen name of the address") << "电话和送货地址"
                                                    << "升序" << QStringList{"A", "C", "B"};
        // An unknown field, even one carrying SQL, falls back to the name but keeps the direction.
        // Names descending c,b,a give A,C,B.
        QTest::newRow("unknown field falls back to the name") << "ID; drop table 客户"
                                                              << "降序" << QStringList{"A", "C", "B"};
    }
    void sort()
    {
        QFETCH(QString, field);
        QFETCH(QString, direction);
        QFETCH(QStringList, codes);
        test::TestSession s;
        addCustomers(s.db(), {"A|c-name|1", "B|a-name|3", "C|b-name|2", "D||0"});
        CustomerList logic(s.session());
        QCOMPARE(codesOf(logic.SortCustomers(field, direction)), codes);
    }

    void print()
    {
        test::TestSession s;
        addCustomers(s.db(), {"K01|张三商店|北京路", "K02|李四商行|上海路"});
        CustomerList logic(s.session());
        // Printing uses the current filtered rows, here only K02 with 7 columns each, and writes
        // one 一般 log entry.
        logic.FilterCustomers(boxes({}, QStringLiteral("李四"), {}, {}));
        const std::optional<Rows> rows = logic.PrintCustomers();
        QVERIFY(rows);
        QCOMPARE(rows->size(), 1);
        QCOMPARE(rows->at(0).value(QStringLiteral("公司名")).toString(), QStringLiteral("李四商行"));
        QCOMPARE(rows->at(0).count(), 7);
        QCOMPARE(logTexts(s.db()), QStringList{"一般:打印客户资料"});

        // The shipped template lays the rows out.
        const QString templates =
            QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../.."));
        Report report;
        QVERIFY(report.load(templates + QStringLiteral("/templates"), CustomerList::printTemplate()));
        report.setDataSet(*rows);
        const QList<ReportPage> pages = report.layout();
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages.first().texts().contains(QStringLiteral("李四商行")));
        QVERIFY(pages.first().texts().contains(QStringLiteral("上海路")));
    }
    void printRefusedWithoutRight()
    {
        test::TestSession s;
        revoke(s.db(), CustomerList::printRight());
        CustomerList logic(s.session());
        logic.open();
        // Without the print right nothing is returned, the no-right text is shown and nothing is
        // logged.
        QVERIFY(!logic.PrintCustomers());
        QCOMPARE(s.prompter().texts(), QStringList{noRightText()});
        QCOMPARE(logTexts(s.db()), QStringList{});
    }

    void browse_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<int>("priceClass");
        QTest::addColumn<QStringList>("codes");
        // Code matching ignores case, so 'k0' finds K01 and K02. Retail and Trade filter on price
        // class, and quote and percent match literally.
        QTest::newRow("all") << ""
                             << ""
                             << "" << int(PriceClassFilter::All) << QStringList{"K01", "K02", "K03", "K04"};
        QTest::newRow("retail") << ""
                                << ""
                                << "" << int(PriceClassFilter::Retail) << QStringList{"K01", "K04"};
        QTest::newRow("trade with name") << ""
                                         << "商"
                                         << "" << int(PriceClassFilter::Trade) << QStringList{"K02"};
        QTest::newRow("code and phone") << "k0"
                                        << ""
                                        << "路" << int(PriceClassFilter::All) << QStringList{"K01", "K02"};
        QTest::newRow("quote literal") << ""
                                       << "'"
                                       << "" << int(PriceClassFilter::All) << QStringList{"K02"};
        QTest::newRow("percent literal") << ""
                                         << ""
                                         << "%" << int(PriceClassFilter::All) << QStringList{"K03"};
    }
    void browse()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(int, priceClass);
        QFETCH(QStringList, codes);
        test::TestSession s;
        addCustomers(s.db(), {"K01|张三商店|北京路|售价", "K02|李四'商行|上海路|批价", "K03|王五|50%街|批价",
                              "K04||空名|售价"});
        CustomerBrowse browse(s.session());
        // Unlike CustomerList::open, browse lists K04 even though its name is empty.
        QCOMPARE(codesOf(browse.open()), (QStringList{"K01", "K02", "K03", "K04"}));
        QCOMPARE(codesOf(browse.BrowseCustomers(code, name, phone, PriceClassFilter(priceClass))), codes);
    }
    void browsePick()
    {
        test::TestSession s;
        addCustomers(s.db(), {"K01|张三商店|北京路|批价"});
        s.db().exec(QStringLiteral("update 客户 set 应收款='12.5', 联系人='张三'"));
        CustomerBrowse browse(s.session());
        const Rows rows = browse.open();
        const std::optional<CustomerChoice> c = browse.pick(valuesOf(rows.value(0)));
        QVERIFY(c);
        QCOMPARE(c->code, QStringLiteral("K01"));
        QCOMPARE(c->name, QStringLiteral("张三商店"));
        QCOMPARE(c->priceClass, QStringLiteral("批价"));
        // 结账方式 was seeded as an empty string, yet pick returns 现金, so a blank account comes back
        // as that value.
        QCOMPARE(c->account, QStringLiteral("现金"));
        QCOMPARE(c->contact, QStringLiteral("张三"));
        QCOMPARE(c->receivable, QStringLiteral("12.5"));
        QVERIFY(s.prompter().shown.isEmpty());

        // With no selection, pick returns nothing and shows the no-customer message.
        QVERIFY(!browse.pick(std::nullopt));
        QCOMPARE(s.prompter().texts(), QStringList{"对不起当前无客户资料!"});
    }
    void browseAddNeedsRight()
    {
        test::TestSession s;
        CustomerBrowse browse(s.session());
        // mayAddCustomer follows the customer window right and shows the no-right text when it
        // refuses.
        QVERIFY(browse.mayAddCustomer());
        revoke(s.db(), CustomerList::windowRight());
        QVERIFY(!browse.mayAddCustomer());
        QCOMPARE(s.prompter().texts(), QStringList{noRightText()});
    }

    void lookup()
    {
        test::TestSession s;
        addCustomers(s.db(),
                     {"ZS01|张三商店|北京路|批价", "LS02|李四%商行|上海路|售价", "W03|王五 zs|西路|售价"});
        s.db().exec(QStringLiteral("update 客户 set 结账方式='月结' where 编码='ZS01'"));
        CustomerLookup lookup(s.db());
        // FindCustomers trims the text and matches code or name case-insensitively. ' zs ' finds
        // ZS01 by its code and W03 by its name, '%' is literal, and a quote matches nothing.
        QCOMPARE(codesOf(lookup.FindCustomers(QStringLiteral(" zs "))), (QStringList{"ZS01", "W03"}));
        QCOMPARE(codesOf(lookup.FindCustomers(QStringLiteral("%"))), QStringList{"LS02"});
        QCOMPARE(codesOf(lookup.FindCustomers(QStringLiteral("'"))), QStringList{});
        // FindCustomersByCode needs the whole trimmed code: 'ZS0' finds nothing, while 'ZS01 '
        // finds one row.
        QCOMPARE(codesOf(lookup.FindCustomersByCode(QStringLiteral("ZS0"))), QStringList{});
        const Rows byCode = lookup.FindCustomersByCode(QStringLiteral("ZS01 "));
        QCOMPARE(byCode.size(), 1);
        // fromRow takes the price class and the account from the row, here the seeded 月结.
        const CustomerChoice c = CustomerChoice::fromRow(byCode.first());
        QCOMPARE(c.priceClass, QStringLiteral("批价"));
        QCOMPARE(c.account, QStringLiteral("月结"));
    }
};

MZT_TEST_MAIN(TestCustomers)
#include "tst_customers.moc"
