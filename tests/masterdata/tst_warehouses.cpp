/*
 * Qt Test cases for WarehouseList, where each warehouse is a 货位 row plus a stock table named after
 * the warehouse. Saving a new warehouse asks first and then creates that table with one
 * zero-quantity row per code in 库存. Names that clash with an existing warehouse or a program
 * table, or that are too long or start like an engine table, are refused before anything is
 * written. Deleting drops the table only while it holds no quantity or value, never drops a
 * program table, and leaves 库存 unchanged. Each test starts a fresh session, seeds 库存 codes, and
 * checks tables, rows and prompter messages afterwards.
 */
#include "testdb.h"

#include "decimal.h"
#include "stocktables.h"
#include "warehouses.h"

using namespace mzt;

namespace {

// The sum of a stock table's quantities, exact on both engines.
Decimal stockSum(Database& db, const QString& fromClause)
{
    // An empty result falls back to a null QVariant for Decimal::fromVariant.
    return Decimal::fromVariant(
        db.scalar(QStringLiteral("select sum(数量) from ") + fromClause).value_or(QVariant()));
}

// Type and manager are fixed, so the cases vary only code, name and note.
FieldValues boxes(const QString& code, const QString& name, const QString& note = {})
{
    return {{QStringLiteral("货位编码"), code},
            {QStringLiteral("货位名称"), name},
            {QStringLiteral("货位性质"), QStringLiteral("成品")},
            {QStringLiteral("管理人员"), QStringLiteral("李四")},
            {QStringLiteral("备注"), note}};
}

FieldValues row(const QString& code, const QString& name)
{
    return {{QStringLiteral("货位编码"), code}, {QStringLiteral("货位名称"), name}};
}

// One prepared statement is reused. count 4 gives codes S1 to S4 with quantities 1 to 4 and zero
// amounts, all under 货位 '库存'.
void addGoodsCodes(Database& db, int count)
{
    Statement st(
        db, QStringLiteral("insert into 库存(货位,编码,数量,金额,标记,组合库存) values('库存',?,?,0,0,'0')"));
    for (int i = 1; i <= count; ++i)
        st.exec({QStringLiteral("S%1").arg(i), i});
}

// Gives "code|name|note" per 货位 row in ID order. An empty note leaves a trailing '|', as in
// "07|旧仓|".
QStringList warehouses(Database& db)
{
    QStringList out;
    for (const Row& r : db.query(QStringLiteral("select 货位编码,货位名称,备注 from 货位 order by ID")))
        out << r.value(0).toString() + QLatin1Char('|') + r.value(1).toString() + QLatin1Char('|') +
                   r.value(2).toString();
    return out;
}

// Gives 库存's codes, sorted as text and comma-joined, then '/' and their quantity sum. For
// addGoodsCodes(db, 2) that is "S1,S2" and a sum of 3. Equal strings before and after a call mean
// 库存 was not touched.
QString totals(Database& db)
{
    return db.column(QStringLiteral("select 编码 from 库存 order by 编码")).join(QLatin1Char(',')) +
           QLatin1Char('/') +
           Decimal::fromVariant(db.scalar(QStringLiteral("select sum(数量) from 库存")).value_or(QVariant()))
               .toString();
}

QStringList namesOf(const Rows& rows)
{
    QStringList out;
    for (const Row& r : rows)
        out << r.value(QStringLiteral("货位名称")).toString();
    return out;
}

} // namespace

class TestWarehouses final : public QObject
{
    Q_OBJECT

private slots:
    // Each name needs quoting as a table name: a quote, a space, a percent sign, SQL keywords, a
    // leading digit.
    void newWarehouseGetsTableAndRow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("一号仓库");
        QTest::newRow("quote") << QStringLiteral("O'Neil仓");
        QTest::newRow("space") << QStringLiteral("北 仓");
        QTest::newRow("percent") << QStringLiteral("100%仓");
        QTest::newRow("keyword select") << QStringLiteral("select");
        QTest::newRow("keyword order") << QStringLiteral("order");
        QTest::newRow("digits first") << QStringLiteral("2号仓");
    }
    void newWarehouseGetsTableAndRow()
    {
        QFETCH(QString, name);
        test::TestSession s;
        addGoodsCodes(s.db(), 12);
        WarehouseList list(s.session());

        // The code " 01 " is stored as "01", and the quote in the note is stored as typed.
        QCOMPARE(list.SaveWarehouse(boxes(QStringLiteral(" 01 "), name, QStringLiteral("备注'x"))),
                 SaveResult::Inserted);

        // Exactly one prompt is shown, the save question, and no success message follows.
        QCOMPARE(s.prompter().shown.size(), 1);
        QVERIFY(s.prompter().shown.first().question);
        QCOMPARE(s.prompter().shown.first().text, QStringLiteral("是否保存此货位信息？"));
        QCOMPARE(s.prompter().shown.first().title, QStringLiteral("系统提示"));
        QCOMPARE(warehouses(s.db()), QStringList{QStringLiteral("01|") + name + QStringLiteral("|备注'x")});
        // 12 seeded goods codes give 12 rows in the new table, each with 货位 set to the name and a
        // quantity of 0.
        QCOMPARE(s.db().countRows(name), 12);
        QCOMPARE(s.db()
                     .scalar(QStringLiteral("select count(*) from ") + quoteIdentifier(name) +
                                 QStringLiteral(" where 货位=? and 数量=0"),
                             {name})
                     ->toInt(),
                 12);
        QCOMPARE(namesOf(list.SortWarehouses()), QStringList{name});
        // Warehouse changes write no log row.
        QCOMPARE(s.db().countRows(QStringLiteral("日志")), 0);
    }

    // The result column is an int, because SaveResult is not registered as a metatype in this
    // file.
    void answeredNoOrMissingBoxesWriteNothing_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("result");
        QTest::newRow("answered no") << QStringLiteral("01") << QStringLiteral("一号仓") << false << QString()
                                     << int(SaveResult::Cancelled);
        // A code of spaces counts as empty, and the message names the missing box by its label.
        QTest::newRow("no code") << QStringLiteral("  ") << QStringLiteral("一号仓") << true
                                 << QStringLiteral("请你确保:货位编码,货位名称 这二个重要资料不为空!\n未填写: 仓库编码")
                                 << int(SaveResult::Refused);
        QTest::newRow("no name") << QStringLiteral("01") << QString() << true
                                 << QStringLiteral("请你确保:货位编码,货位名称 这二个重要资料不为空!\n未填写: 仓库名称")
                                 << int(SaveResult::Refused);
    }
    void answeredNoOrMissingBoxesWriteNothing()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(bool, answer);
        QFETCH(QString, message);
        QFETCH(int, result);
        test::TestSession s;
        s.prompter().answers = {answer};
        WarehouseList list(s.session());

        QCOMPARE(int(list.SaveWarehouse(boxes(code, name))), result);

        QVERIFY(warehouses(s.db()).isEmpty());
        QVERIFY(!s.db().tableExists(QStringLiteral("一号仓")));
        // The "answered no" case expects no message text, so only its result is checked.
        if (!message.isEmpty())
            QCOMPARE(s.prompter().last(), message);
    }

    // The setup below makes 一号仓 and main, so "MAIN" is refused by a match on existing names
    // without case. 商品, 库存 and 货位 are program tables. The long name is 25 copies of one character.
    void refusedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("existing warehouse, new code") << QStringLiteral("一号仓");
        QTest::newRow("existing warehouse in other letters") << QStringLiteral("MAIN");
        QTest::newRow("goods table") << QStringLiteral("商品");
        QTest::newRow("stock total") << QStringLiteral("库存");
        QTest::newRow("warehouse table itself") << QStringLiteral("货位");
        QTest::newRow("too long") << QString(25, QChar(0x5E93));
        QTest::newRow("engine prefix") << QStringLiteral("sqlite_master");
    }
    void refusedNames()
    {
        QFETCH(QString, name);
        test::TestSession s;
        addGoodsCodes(s.db(), 3);
        WarehouseList list(s.session());
        QCOMPARE(list.SaveWarehouse(boxes(QStringLiteral("01"), QStringLiteral("一号仓"))),
                 SaveResult::Inserted);
        QCOMPARE(list.SaveWarehouse(boxes(QStringLiteral("02"), QStringLiteral("main"))),
                 SaveResult::Inserted);
        // Three rows at 5 each give 一号仓 a sum of 15, which the refusal must leave as it is.
        s.db().exec(QStringLiteral("update 一号仓 set 数量=5"));
        const QStringList before = warehouses(s.db());
        const QString totalsBefore = totals(s.db());
        const qint64 goods = s.db().countRows(QStringLiteral("商品"));
        // Clearing the prompter leaves only the refusal text to compare.
        s.prompter().clear();

        QCOMPARE(list.SaveWarehouse(boxes(QStringLiteral("99"), name)), SaveResult::Refused);

        // Refused before the question and before anything is written.
        QCOMPARE(s.prompter().texts(), QStringList{WarehouseList::refusedNameText()});
        QCOMPARE(warehouses(s.db()), before);
        QCOMPARE(totals(s.db()), totalsBefore);
        QCOMPARE(s.db().countRows(QStringLiteral("商品")), goods);
        QCOMPARE(stockSum(s.db(), QStringLiteral("一号仓")), Decimal(15));
    }

    void failedInsertLeavesNoTable()
    {
        // A 货位 row left without its table: the name is free as a table, but the row refuses
        // a second warehouse of that name, and the table made for it must go again.
        test::TestSession s;
        addGoodsCodes(s.db(), 2);
        s.db().exec(QStringLiteral("insert into 货位(货位编码,货位名称) values('07','旧仓')"));
        WarehouseList list(s.session());

        // The code 08 is new, and the clash surfaces only when the 货位 row is written. The call
        // reports Failed with the same refusal text.
        QCOMPARE(list.SaveWarehouse(boxes(QStringLiteral("08"), QStringLiteral("旧仓"))), SaveResult::Failed);

        QCOMPARE(s.prompter().last(), WarehouseList::refusedNameText());
        QVERIFY(!s.db().tableExists(QStringLiteral("旧仓")));
        QCOMPARE(warehouses(s.db()), QStringList{QStringLiteral("07|旧仓|")});
    }

    void sameCodeAndNameUpdatesTheRow()
    {
        test::TestSession s;
        addGoodsCodes(s.db(), 2);
        WarehouseList list(s.session());
        // The first save's result is not checked; it only sets up 一号仓 with note 旧.
        list.SaveWarehouse(boxes(QStringLiteral("01"), QStringLiteral("一号仓"), QStringLiteral("旧")));
        s.db().exec(QStringLiteral("update 一号仓 set 数量=4"));
        s.prompter().clear();

        QCOMPARE(
            list.SaveWarehouse(boxes(QStringLiteral("01"), QStringLiteral("一号仓"), QStringLiteral("新"))),
            SaveResult::Updated);

        // Same code and name updates the row without a question; only the success text appears.
        QCOMPARE(s.prompter().texts(), QStringList{QStringLiteral("修改成功！!")});
        QCOMPARE(warehouses(s.db()), QStringList{QStringLiteral("01|一号仓|新")});
        // Two rows at 4 each still sum to 8, so the stock table was kept, not rebuilt.
        QCOMPARE(stockSum(s.db(), QStringLiteral("一号仓")), Decimal(8));
    }

    // A warehouse's name names its stock table, so it is never changed in place.
    void changedCodeOrNameOnASelectedWarehouse_data()
    {
        QTest::addColumn<QString>("selected"); // "code|name" clicked; empty after "新增"
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("firstText");
        QTest::addColumn<QStringList>("after");
        const QStringList unchanged{QStringLiteral("01|一号仓|")};
        // The selected 一号仓 is renamed under the same code, which is refused with renameText.
        QTest::newRow("renamed, same code") << "01|一号仓"
                                            << "01"
                                            << "新一号仓" << QList<bool>{} << int(SaveResult::Refused)
                                            << WarehouseList::renameText() << unchanged;
        // With nothing selected, a code already used is refused with codeUsedText.
        QTest::newRow("new with a used code") << ""
                                              << "01"
                                              << "二号仓" << QList<bool>{} << int(SaveResult::Refused)
                                              << WarehouseList::codeUsedText() << unchanged;
        // A new code and name while 一号仓 is selected first asks about a further warehouse; No
        // refuses.
        QTest::newRow("new code and name, further one declined")
            << "01|一号仓"
            << "02"
            << "二号仓" << QList<bool>{false} << int(SaveResult::Refused)
            << WarehouseList::furtherWarehouseQuestion(QStringLiteral("二号仓"), QStringLiteral("一号仓"))
            << unchanged;
        // Two Yes answers are queued, and the first prompt is the further-warehouse question. 二号仓
        // is then inserted beside 一号仓.
        QTest::newRow("new code and name, further one wanted")
            << "01|一号仓"
            << "02"
            << "二号仓" << QList<bool>{true, true} << int(SaveResult::Inserted)
            << WarehouseList::furtherWarehouseQuestion(QStringLiteral("二号仓"), QStringLiteral("一号仓"))
            << QStringList{QStringLiteral("01|一号仓|"), QStringLiteral("02|二号仓|")};
    }
    void changedCodeOrNameOnASelectedWarehouse()
    {
        QFETCH(QString, selected);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QList<bool>, answers);
        QFETCH(int, result);
        QFETCH(QString, firstText);
        QFETCH(QStringList, after);
        test::TestSession s;
        addGoodsCodes(s.db(), 3);
        WarehouseList list(s.session());
        list.SaveWarehouse(boxes(QStringLiteral("01"), QStringLiteral("一号仓")));
        // Three rows at 2 each give 一号仓 a sum of 6.
        s.db().exec(QStringLiteral("update 一号仓 set 数量=2"));
        s.prompter().clear();
        s.prompter().answers = answers;

        const FieldValues current = selected.isEmpty() ? FieldValues{}
                                                       : row(selected.section(QLatin1Char('|'), 0, 0),
                                                             selected.section(QLatin1Char('|'), 1, 1));
        QCOMPARE(int(list.SaveWarehouse(boxes(code, name), current)), result);

        QCOMPARE(s.prompter().shown.first().text, firstText);
        QCOMPARE(warehouses(s.db()), after);
        // The selected warehouse keeps its stock; a further one starts with none.
        QCOMPARE(stockSum(s.db(), QStringLiteral("一号仓")), Decimal(6));
        // The typed name has a table only when the call inserted; refusals create none.
        QCOMPARE(s.db().tableExists(name), result == int(SaveResult::Inserted));
        if (result == int(SaveResult::Inserted))
            QCOMPARE(stockSum(s.db(), name), Decimal(0));
    }

    void deleteDropsTableAndKeepsTotals_data()
    {
        QTest::addColumn<bool>("askFirst");
        QTest::addColumn<QString>("name");
        QTest::newRow("with question") << true << QStringLiteral("一号仓");
        QTest::newRow("without question") << false << QStringLiteral("一号仓");
        // A name with a quote and a percent sign must still find and drop its table.
        QTest::newRow("odd name") << true << QStringLiteral("it's 50%");
    }
    void deleteDropsTableAndKeepsTotals()
    {
        QFETCH(bool, askFirst);
        QFETCH(QString, name);
        test::TestSession s;
        addGoodsCodes(s.db(), 4);
        WarehouseList list(s.session());
        list.SaveWarehouse(boxes(QStringLiteral("01"), name));
        list.SaveWarehouse(boxes(QStringLiteral("02"), QStringLiteral("二号仓")));
        const QString before = totals(s.db());
        s.prompter().clear();

        // The code " 01" matches after trimming. askFirst=false deletes without asking.
        QCOMPARE(list.DeleteWarehouse(row(QStringLiteral(" 01"), name), askFirst), DeleteResult::Deleted);

        QStringList expected;
        if (askFirst)
            expected << QStringLiteral(
                "如果您已经在这个仓库中录入了信息,请你不要随意删除本仓库,是否删除当前货位信息？");
        expected << QStringLiteral("删除成功！");
        QCOMPARE(s.prompter().texts(), expected);
        if (askFirst)
            QCOMPARE(s.prompter().shown.first().title, QStringLiteral("删除提示"));
        QVERIFY(!s.db().tableExists(name));
        QVERIFY(s.db().tableExists(QStringLiteral("二号仓")));
        QCOMPARE(warehouses(s.db()), QStringList{QStringLiteral("02|二号仓|")});
        // Totals equal to those before the delete show that 库存 was not touched by dropping the
        // table.
        QCOMPARE(totals(s.db()), before);
    }

    // A warehouse whose table still holds stock stays, table and row, whatever the answer.
    void deleteRefusedWhileStockLeft_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("amount");
        // A negative quantity also counts as stock left.
        QTest::newRow("quantity") << QStringLiteral("3") << QStringLiteral("0");
        QTest::newRow("negative quantity") << QStringLiteral("-0.5") << QStringLiteral("0");
        // A value with zero quantity blocks the delete as well.
        QTest::newRow("value only") << QStringLiteral("0") << QStringLiteral("12.5");
    }
    void deleteRefusedWhileStockLeft()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, amount);
        test::TestSession s;
        addGoodsCodes(s.db(), 4);
        WarehouseList list(s.session());
        list.SaveWarehouse(boxes(QStringLiteral("01"), QStringLiteral("一号仓")));
        // Only S3 gets stock; the other three rows stay at zero.
        s.db().exec(QStringLiteral("update 一号仓 set 数量=?,金额=? where 编码='S3'"), {quantity, amount});
        s.prompter().clear();

        // askFirst is false, so the stock check alone decides, and nothing is asked.
        QCOMPARE(list.DeleteWarehouse(row(QStringLiteral("01"), QStringLiteral("一号仓")), false),
                 DeleteResult::Failed);

        QCOMPARE(s.prompter().last(), QStringLiteral("此仓库还有库存,不能删除!"));
        QVERIFY(s.db().tableExists(QStringLiteral("一号仓")));
        QCOMPARE(s.db().countRows(QStringLiteral("一号仓")), 4);
        QCOMPARE(warehouses(s.db()), QStringList{QStringLiteral("01|一号仓|")});

        // Once the stock is gone the warehouse may go.
        s.db().exec(QStringLiteral("update 一号仓 set 数量=0,金额=0"));
        QCOMPARE(list.DeleteWarehouse(row(QStringLiteral("01"), QStringLiteral("一号仓")), false),
                 DeleteResult::Deleted);
        QVERIFY(!s.db().tableExists(QStringLiteral("一号仓")));
    }

    void deleteAnsweredNoKeepsAll()
    {
        test::TestSession s;
        WarehouseList list(s.session());
        list.SaveWarehouse(boxes(QStringLiteral("01"), QStringLiteral("一号仓")));
        s.prompter().answers = {false};

        // No answered leaves both the table and the 货位 row.
        QCOMPARE(list.DeleteWarehouse(row(QStringLiteral("01"), QStringLiteral("一号仓")), true),
                 DeleteResult::Cancelled);
        QVERIFY(s.db().tableExists(QStringLiteral("一号仓")));
        QCOMPARE(warehouses(s.db()).size(), 1);
    }

    void deleteNeverDropsAProgramTable()
    {
        // A 货位 row that names a table of the program loses only its row.
        test::TestSession s;
        // This row names 库存 and is written directly, since a save would refuse that name.
        s.db().exec(QStringLiteral("insert into 货位(货位编码,货位名称) values('K','库存')"));
        s.db().exec(QStringLiteral("insert into 库存(货位,编码,数量) values('库存','A',3)"));
        WarehouseList list(s.session());

        // The delete reports Deleted, yet 库存 and its one row stay.
        QCOMPARE(list.DeleteWarehouse(row(QStringLiteral("K"), QStringLiteral("库存")), false),
                 DeleteResult::Deleted);

        QVERIFY(s.db().tableExists(QStringLiteral("库存")));
        QCOMPARE(s.db().countRows(QStringLiteral("库存")), 1);
        QVERIFY(warehouses(s.db()).isEmpty());
    }

    void filterTakesTypedTextLiterally_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        // With nothing typed, all six come back in ID order.
        QTest::newRow("nothing typed") << QStringLiteral("货位名称") << QString()
                                       << QStringList{"A'1", "50%仓", "50仓", "a_b", "axb", "Ab!c"};
        // "%" matches only 50%仓, not 50仓, so it is literal.
        QTest::newRow("percent") << QStringLiteral("货位名称") << QStringLiteral("%") << QStringList{"50%仓"};
        // "_" matches a_b but not axb.
        QTest::newRow("underscore") << QStringLiteral("货位名称") << QStringLiteral("_")
                                    << QStringList{"a_b"};
        QTest::newRow("quote") << QStringLiteral("货位名称") << QStringLiteral("'") << QStringList{"A'1"};
        // "b!" finds Ab!c, so a '!' in the text is not taken as an escape character.
        QTest::newRow("escape char") << QStringLiteral("货位名称") << QStringLiteral("b!")
                                     << QStringList{"Ab!c"};
        QTest::newRow("any case") << QStringLiteral("货位名称") << QStringLiteral("AB")
                                  << QStringList{"Ab!c"};
        // Codes 01 and 02 contain "0", and 13 to 16 do not.
        QTest::newRow("code box") << QStringLiteral("货位编码") << QStringLiteral("0")
                                  << QStringList{"A'1", "50%仓"};
        // Only the fifth name, axb, gets the note 冷库.
        QTest::newRow("note box") << QStringLiteral("备注") << QStringLiteral("冷") << QStringList{"axb"};
    }
    void filterTakesTypedTextLiterally()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        test::TestSession s;
        const QStringList names = {"A'1", "50%仓", "50仓", "a_b", "axb", "Ab!c"};
        const QStringList codes = {"01", "02", "13", "14", "15", "16"};
        for (int i = 0; i < names.size(); ++i)
            s.db().exec(QStringLiteral(
                            "insert into 货位(货位编码,货位名称,货位性质,管理人员,备注) values(?,?,'','',?)"),
                        {codes.at(i), names.at(i), i == 4 ? QStringLiteral("冷库") : QString()});
        WarehouseList list(s.session());
        // boxes() fills type and manager with fixed values, so both are cleared here to keep them
        // from filtering.
        FieldValues b = boxes({}, {}, {});
        b.insert(QStringLiteral("货位性质"), QString());
        b.insert(QStringLiteral("管理人员"), QString());
        b.insert(field, typed);

        QStringList got = namesOf(list.FilterWarehouses(b));
        QCOMPARE(got, expected);
    }
};

MZT_TEST_MAIN(TestWarehouses)
#include "tst_warehouses.moc"
