// The counter's defaults in 默认资料表: saving replaces the three rows whole or not at all,
// and the start check names what is missing.

#include "testdb.h"

#include "posdefaults.h"

using namespace mzt;
using namespace mzt::test;

namespace {

// Each name is used as both code and name when fill inserts it, so tests can refer to a warehouse
// or account by a single string.
const QString shop = QStringLiteral("门市仓");
const QString store = QStringLiteral("总仓");
const QString till = QStringLiteral("收银现金");
const QString bank = QStringLiteral("工商银行");
// The one prompt a successful save must show, and, below it, the exact text PosDefaultsProblem
// must return whenever the counter row is unusable.
const QString saved = QStringLiteral("保存设置成功！");
const QString notSetUp = QStringLiteral("请先设置POS前台销售的初始资料!");

// Seeds two warehouses into 货位 and two accounts into 银行帐户表 with zero opening and closing balances,
// so the names in PosDefaults have rows to match against.
void fill(Database& db)
{
    for (const QString& w : {shop, store})
        db.exec(QStringLiteral("insert into 货位(货位编码,货位名称) values(?,?)"), {w, w});
    for (const QString& a : {till, bank})
        db.exec(QStringLiteral("insert into 银行帐户表(编号,账户名称,期初额,期未额) values(?,?,0,0)"),
                {a, a});
}

// The table as text, one "指针|POS仓库|收款去向|POS打印小票" line per row, NULL shown as "-".
QStringList stored(Database& db)
{
    QStringList out;
    const Rows rows =
        db.query(QStringLiteral("select 指针,POS仓库,收款去向,POS打印小票 from 默认资料表 order by 指针"));
    for (const Row& r : rows) {
        QStringList cells;
        for (int i = 0; i < r.count(); ++i)
            cells.append(r.isNull(i) ? QStringLiteral("-") : r.value(i).toString());
        out.append(cells.join(QLatin1Char('|')));
    }
    return out;
}

// Rows an earlier version of the window left behind, with a row no key names any more.
void storeOldRows(Database& db)
{
    // Three keyed rows with different values, plus '旧设置', which a save is expected to delete;
    // 商场POS starts with receipts on, so a save with printReceipt false must overwrite it to 0.
    db.exec(QStringLiteral("insert into 默认资料表(指针,POS仓库,收款去向,POS打印小票) values "
                           "('商场POS','总仓','工商银行',1),('销售管理','总仓','工商银行',null),"
                           "('进货管理','总仓',null,null),('旧设置','门市仓',null,null)"));
}

} // namespace

// Needed so PosDefaults can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(mzt::PosDefaults)

class TestPosDefaults final : public QObject
{
    Q_OBJECT
private slots:
    // The expected rows show the brace order: sales warehouse, sales account, receipt warehouse,
    // counter warehouse, counter account, print switch. Only 商场POS carries the print switch, 进货管理
    // keeps a NULL account, and empty inputs are stored as empty strings.
    void saveReplacesRows_data()
    {
        QTest::addColumn<bool>("oldRows");
        QTest::addColumn<PosDefaults>("input");
        QTest::addColumn<QStringList>("rows");
        // Sorted by 指针 as the database sorts it: compare as sets below.
        QTest::newRow("empty table, counter only")
            << false << PosDefaults{{}, {}, {}, shop, till, false}
            << QStringList{QStringLiteral("商场POS|门市仓|收银现金|0"), QStringLiteral("进货管理||-|0"),
                           QStringLiteral("销售管理|||0")};
        // " 总仓 " and "总仓\t" both trim to 总仓, which must match a 货位 name; untrimmed, the save would
        // refuse them as unknown.
        QTest::newRow("everything set, texts trimmed")
            << false << PosDefaults{QStringLiteral(" 总仓 "),  bank, QStringLiteral("总仓\t"),
                                    QStringLiteral(" 门市仓"), till, true}
            << QStringList{QStringLiteral("商场POS|门市仓|收银现金|1"), QStringLiteral("进货管理|总仓|-|0"),
                           QStringLiteral("销售管理|总仓|工商银行|0")};
        // Same input as the first row but over the old rows: an identical result proves '旧设置' is
        // removed and 商场POS's stored 1 becomes 0.
        QTest::newRow("old rows replaced, stray row gone")
            << true << PosDefaults{{}, {}, {}, shop, till, false}
            << QStringList{QStringLiteral("商场POS|门市仓|收银现金|0"), QStringLiteral("进货管理||-|0"),
                           QStringLiteral("销售管理|||0")};
    }
    void saveReplacesRows()
    {
        QFETCH(bool, oldRows);
        QFETCH(PosDefaults, input);
        QFETCH(QStringList, rows);
        TestSession s;
        fill(s.db());
        if (oldRows)
            storeOldRows(s.db());
        // Exactly one prompt, the success text, and no warnings along the way.
        QVERIFY(SavePosDefaults(s.session(), input));
        QCOMPARE(s.prompter().texts(), QStringList{saved});
        QStringList got = stored(s.db());
        // Both sides are sorted because the database's collation of the Chinese keys need not
        // match QString ordering.
        got.sort();
        rows.sort();
        QCOMPARE(got, rows);
        // What was saved reads back, and the check passes.
        const PosDefaults back = LoadPosDefaults(s.db());
        // Reading back must give the trimmed input, so empty inputs come back as empty strings.
        QCOMPARE(back.posWarehouse, input.posWarehouse.trimmed());
        QCOMPARE(back.posAccount, input.posAccount.trimmed());
        QCOMPARE(back.salesWarehouse, input.salesWarehouse.trimmed());
        QCOMPARE(back.salesAccount, input.salesAccount.trimmed());
        QCOMPARE(back.receiptWarehouse, input.receiptWarehouse.trimmed());
        QCOMPARE(back.printReceipt, input.printReceipt);
        // A successful save must leave the start check with nothing to report.
        QCOMPARE(PosDefaultsProblem(s.db()), QString());
    }

    void refusalLeavesRows_data()
    {
        QTest::addColumn<PosDefaults>("input");
        QTest::addColumn<QString>("message");
        // Whitespace alone counts as no warehouse, so trimming happens before the emptiness test.
        QTest::newRow("no counter warehouse") << PosDefaults{{}, {}, {}, QStringLiteral("  "), till, true}
                                              << QStringLiteral("请选择默认出货仓库!");
        QTest::newRow("no counter account")
            << PosDefaults{{}, {}, {}, shop, {}, true} << QStringLiteral("请选择默认收款去向!");
        QTest::newRow("unknown counter warehouse")
            << PosDefaults{{}, {}, {}, QStringLiteral("三号仓"), till, true}
            << QStringLiteral("默认出货仓库[三号仓]不存在!");
        QTest::newRow("unknown counter account")
            << PosDefaults{{}, {}, {}, shop, QStringLiteral("建设银行"), true}
            << QStringLiteral("默认收款去向[建设银行]不存在!");
        QTest::newRow("unknown sales warehouse")
            << PosDefaults{QStringLiteral("三号仓"), {}, {}, shop, till, true}
            << QStringLiteral("销售单默认仓库[三号仓]不存在!");
        QTest::newRow("unknown sales account")
            << PosDefaults{{}, QStringLiteral("建设银行"), {}, shop, till, true}
            << QStringLiteral("销售单默认收款去向[建设银行]不存在!");
        QTest::newRow("unknown receipt warehouse")
            << PosDefaults{{}, {}, QStringLiteral("三号仓"), shop, till, true}
            << QStringLiteral("进货单默认仓库[三号仓]不存在!");
    }
    // Old rows are stored first so a refusal can be shown to leave every row, including the stray
    // one, untouched.
    void refusalLeavesRows()
    {
        QFETCH(PosDefaults, input);
        QFETCH(QString, message);
        TestSession s;
        fill(s.db());
        storeOldRows(s.db());
        const QStringList before = stored(s.db());
        QVERIFY(!SavePosDefaults(s.session(), input));
        QCOMPARE(s.prompter().texts(), QStringList{message});
        // A validation refusal is a Warning; a database failure is reported as an Error, as in
        // failingInsertRollsBack.
        QCOMPARE(s.prompter().shown.first().kind, MessageKind::Warning);
        QCOMPARE(stored(s.db()), before);
    }

    // The third insert fails on the server: the delete and the first two inserts roll back.
    void failingInsertRollsBack()
    {
        TestSession s;
        Database& db = s.db();
        fill(db);
        storeOldRows(db);
        const QStringList before = stored(db);
        // Each backend needs its own trigger syntax, but both reject only the 商场POS row, so the
        // delete and the other inserts would succeed unless the whole save rolls back.
        if (onPostgres()) {
            db.exec(
                QStringLiteral("create function refuse_counter() returns trigger language plpgsql as $$ "
                               "begin if new.指针 = '商场POS' then raise exception '柜台设置被拒绝'; end if; "
                               "return new; end $$"));
            db.exec(QStringLiteral("create trigger refuse_counter before insert on 默认资料表 "
                                   "for each row execute function refuse_counter()"));
        } else {
            db.exec(
                QStringLiteral("create trigger refuse_counter before insert on 默认资料表 "
                               "when new.指针 = '商场POS' begin select raise(abort, '柜台设置被拒绝'); end"));
        }
        // The input is valid, so the trigger is the only reason the save can fail.
        QVERIFY(!SavePosDefaults(s.session(), PosDefaults{{}, {}, {}, shop, till, true}));
        QCOMPARE(s.prompter().shown.size(), 1);
        QCOMPARE(s.prompter().shown.first().kind, MessageKind::Error);
        // The server's own text must reach the user; QVERIFY2 prints the actual text when it does
        // not.
        QVERIFY2(s.prompter().last().contains(QStringLiteral("柜台设置被拒绝")),
                 qPrintable(s.prompter().last()));
        QCOMPARE(stored(db), before);
        // After the failure, no transaction may be left open on the connection.
        QVERIFY(!db.inTransaction());
    }

    // Only a stored 1 turns receipts on; a row left by hand may hold NULL.
    void receiptSwitchRead_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("on");
        QTest::newRow("null") << QVariant() << false;
        QTest::newRow("0") << QVariant(0) << false;
        QTest::newRow("1") << QVariant(1) << true;
    }
    void receiptSwitchRead()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, on);
        TestSession s;
        s.db().exec(QStringLiteral(
                        "insert into 默认资料表(指针,POS仓库,收款去向,POS打印小票) values('商场POS',?,?,?)"),
                    {shop, till, value.isValid() ? value : QVariant(QMetaType::fromType<int>())});
        const PosDefaults d = LoadPosDefaults(s.db());
        // NULL and 0 both read as off; only 1 turns receipts on.
        QCOMPARE(d.printReceipt, on);
        QCOMPARE(d.posWarehouse, shop);
        QCOMPARE(d.posAccount, till);
    }

    void startCheck_data()
    {
        // rows is one insert statement or empty; a remove column names a warehouse or account
        // deleted after the insert, leaving the stored default pointing at nothing.
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("removeWarehouse");
        QTest::addColumn<QString>("removeAccount");
        QTest::addColumn<QString>("problem");
        const QString counter = QStringLiteral("insert into 默认资料表(指针,POS仓库,收款去向,POS打印小票) "
                                               "values('商场POS','门市仓','收银现金',0)");
        QTest::newRow("set up") << counter << QString() << QString() << QString();
        QTest::newRow("no rows") << QString() << QString() << QString() << notSetUp;
        // Other rows do not help: without a 商场POS row the check still fails.
        QTest::newRow("only the other rows")
            << QStringLiteral(
                   "insert into 默认资料表(指针,POS仓库,收款去向) values('销售管理','门市仓','收银现金')")
            << QString() << QString() << notSetUp;
        QTest::newRow("warehouse removed since") << counter << shop << QString() << notSetUp;
        QTest::newRow("account removed since") << counter << QString() << till << notSetUp;
        // A NULL warehouse and an empty account name both count as missing.
        QTest::newRow("empty values")
            << QStringLiteral("insert into 默认资料表(指针,POS仓库,收款去向) values('商场POS',null,'')")
            << QString() << QString() << notSetUp;
    }
    void startCheck()
    {
        QFETCH(QString, rows);
        QFETCH(QString, removeWarehouse);
        QFETCH(QString, removeAccount);
        QFETCH(QString, problem);
        TestSession s;
        fill(s.db());
        if (!rows.isEmpty())
            s.db().exec(rows);
        if (!removeWarehouse.isEmpty())
            s.db().exec(QStringLiteral("delete from 货位 where 货位名称=?"), {removeWarehouse});
        if (!removeAccount.isEmpty())
            s.db().exec(QStringLiteral("delete from 银行帐户表 where 账户名称=?"), {removeAccount});
        // The check returns its text rather than prompting, so no message may be shown.
        QCOMPARE(PosDefaultsProblem(s.db()), problem);
        QVERIFY(s.prompter().shown.isEmpty());
    }
};

MZT_TEST_MAIN(TestPosDefaults)
#include "tst_posdefaults.moc"
