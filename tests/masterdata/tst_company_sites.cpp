/*
 * Exercises the company details and site master-data logic. Company keeps the company's contact
 * data in the 报表参数 table and logs each save, and Sites adds, changes, lists and deletes rows of
 * the 站点 table. Each slot builds its own test::TestSession, which supplies the session the logic
 * objects take, direct database access for seeding and checking, and a prompter that records every
 * message shown. Rows are seeded with raw SQL before the logic object is built. The tests then
 * assert on the returned result, row counts and the prompter's recorded texts and kinds.
 */
#include "company.h"
#include "sites.h"
#include "testdb.h"

using namespace mzt;

namespace {

// The name carries leading and trailing blanks, so the stored-name checks show that
// SaveCompanyInfo trims it. The fields go name, phone, fax, address, as the brace-initialised call
// in companyNeedsNameAndTelephone shows.
CompanyInfo sample()
{
    return {QStringLiteral("  铭泽商贸有限公司 "), QStringLiteral("0571-8888"), QStringLiteral("0571-9999"),
            QStringLiteral("杭州市文三路")};
}

// Counts log rows with this content, 性质 重要 and 工号 888, so each successful company save should add
// exactly one.
int logRows(Database& db, const QString& content)
{
    return db
        .scalar(QStringLiteral("select count(*) from 日志 where 操作内容=? and 性质=? and 工号=?"),
                {content, QStringLiteral("重要"), QStringLiteral("888")})
        ->toInt();
}

// Seeds a site straight into the table with a fixed nature and manager and an empty remark, so
// later checks start from known rows without going through Sites.
void insertSite(Database& db, const QString& name)
{
    db.exec(QStringLiteral("insert into 站点(站点名称,站点性质,管理人员,备注) values (?,?,?,?)"),
            {name, QStringLiteral("直营"), QStringLiteral("一号仓"), QString()});
}

} // namespace

class TestCompanySites final : public QObject
{
    Q_OBJECT

private slots:
    // The first save inserts the single 报表参数 row and the second updates it in place. The row count
    // stays 1 while the log count goes 1 then 2. Clearing the fax stores an empty string, and
    // success shows no message at all.
    void companyInsertedThenUpdated()
    {
        test::TestSession s;
        Company c(s.session());
        // load() returns nothing before any save, which is what lets the first save take the
        // insert path.
        QVERIFY(!c.load());

        QCOMPARE(c.SaveCompanyInfo(sample()), CompanySaveResult::Saved);
        QCOMPARE(s.db().countRows(QStringLiteral("报表参数")), 1);
        std::optional<CompanyInfo> stored = c.load();
        QVERIFY(stored);
        QCOMPARE(stored->name, QStringLiteral("铭泽商贸有限公司"));
        QCOMPARE(stored->address, QStringLiteral("杭州市文三路"));
        QCOMPARE(logRows(s.db(), QStringLiteral("修改了公司的基础资料信息")), 1);

        CompanyInfo changed = sample();
        changed.phone = QStringLiteral("010-1234");
        changed.fax = QString();
        QCOMPARE(c.SaveCompanyInfo(changed), CompanySaveResult::Saved);
        QCOMPARE(s.db().countRows(QStringLiteral("报表参数")), 1);
        stored = c.load();
        QCOMPARE(stored->phone, QStringLiteral("010-1234"));
        QCOMPARE(stored->fax, QString());
        QCOMPARE(logRows(s.db(), QStringLiteral("修改了公司的基础资料信息")), 2);
        QVERIFY(s.prompter().shown.isEmpty());
    }

    // Two stray rows seeded directly collapse to the one saved row. So SaveCompanyInfo leaves
    // exactly one 报表参数 row, not just an updated first row.
    void companyStrayCopiesBecomeOneRow()
    {
        test::TestSession s;
        const QString insert = QStringLiteral("insert into 报表参数(公司名,销售电话) values (?,?)");
        s.db().exec(insert, {QStringLiteral("旧一"), QStringLiteral("1")});
        s.db().exec(insert, {QStringLiteral("旧二"), QStringLiteral("2")});
        QCOMPARE(Company(s.session()).SaveCompanyInfo(sample()), CompanySaveResult::Saved);
        QCOMPARE(s.db().column(QStringLiteral("select 公司名 from 报表参数")),
                 QStringList{"铭泽商贸有限公司"});
    }

    // Both values are checked after trimming, so a blank-only value counts as missing. When both
    // are missing, the name message is shown, so the name is checked first.
    void companyNeedsNameAndTelephone_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("said");
        QTest::newRow("no telephone") << "新公司"
                                      << "  "
                                      << "请输入销售电话!";
        QTest::newRow("no name") << ""
                                 << "123"
                                 << "请输入公司名称!";
        QTest::newRow("neither") << " "
                                 << ""
                                 << "请输入公司名称!";
    }
    void companyNeedsNameAndTelephone()
    {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, said);
        test::TestSession s;
        Company c(s.session());
        // A first valid save sets a baseline, so the refused save can be shown to leave the stored
        // name and the log count unchanged.
        QCOMPARE(c.SaveCompanyInfo(sample()), CompanySaveResult::Saved);
        QCOMPARE(c.SaveCompanyInfo({name, phone, QStringLiteral("传真"), QStringLiteral("地址")}),
                 CompanySaveResult::NotSaved);
        QCOMPARE(c.load()->name, QStringLiteral("铭泽商贸有限公司"));
        QCOMPARE(logRows(s.db(), QStringLiteral("修改了公司的基础资料信息")), 1);
        // Never quiet: the missing box is named.
        QCOMPARE(s.prompter().shown.size(), 1);
        QCOMPARE(s.prompter().shown.first().text, said);
        QCOMPARE(s.prompter().shown.first().kind, MessageKind::Warning);
    }

    void companySaveIsAllOrNothing()
    {
        test::TestSession s;
        Company c(s.session());
        QCOMPARE(c.SaveCompanyInfo(sample()), CompanySaveResult::Saved);
        // The log row cannot be written: the company row stays as it was.
        s.db().exec(QStringLiteral("drop table 日志"));
        CompanyInfo changed = sample();
        changed.name = QStringLiteral("另一家公司");
        // The log table is gone, so the log write fails. The unchanged name then proves the
        // company write was undone with it, and the result is Failed with a single Error message.
        QCOMPARE(c.SaveCompanyInfo(changed), CompanySaveResult::Failed);
        QCOMPARE(s.prompter().shown.size(), 1);
        QCOMPARE(s.prompter().shown.first().kind, MessageKind::Error);
        QCOMPARE(c.load()->name, QStringLiteral("铭泽商贸有限公司"));
    }

    // Each ASCII character counts one byte and each other character two. 杭州一店 gives 4×2=8, 杭州第一店
    // gives 5×2=10, A店1 gives 1+2+1=4, and the full-width digit gives 2.
    void siteNameBytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("bytes");
        QTest::newRow("eight letters") << "ABCDEFGH" << 8;
        QTest::newRow("four characters") << "杭州一店" << 8;
        QTest::newRow("five characters") << "杭州第一店" << 10;
        QTest::newRow("mixed") << "A店1" << 4;
        QTest::newRow("full-width digit") << "１" << 2;
    }
    void siteNameBytes()
    {
        QFETCH(QString, name);
        QFETCH(int, bytes);
        QCOMPARE(SiteNameBytes(name), bytes);
    }

    // Names are trimmed before the length and duplicate checks. ' 总店' clashes with the seeded 总店,
    // and ' 杭州一店 ' fits the 8-byte limit only after trimming. SHOP0001 at 8 bytes passes, while
    // SHOP00001 at 9 fails.
    void addSite_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("four characters") << " 杭州一店 " << int(AddSiteResult::Added)
                                         << "站点增加成功!若要生效，请退出重新登入进销存软件系统!";
        QTest::newRow("eight letters") << "SHOP0001" << int(AddSiteResult::Added)
                                       << "站点增加成功!若要生效，请退出重新登入进销存软件系统!";
        QTest::newRow("empty") << "   " << int(AddSiteResult::EmptyName) << "站点名称不能为空!";
        QTest::newRow("five characters")
            << "杭州第一店" << int(AddSiteResult::TooLong) << "站点名称最多4个汉字(8个字节)!";
        QTest::newRow("nine letters")
            << "SHOP00001" << int(AddSiteResult::TooLong) << "站点名称最多4个汉字(8个字节)!";
        QTest::newRow("taken") << "总店" << int(AddSiteResult::Duplicate)
                               << "已经有此站点了，请用其它的站点名!";
        QTest::newRow("taken with blanks")
            << " 总店" << int(AddSiteResult::Duplicate) << "已经有此站点了，请用其它的站点名!";
    }
    void addSite()
    {
        QFETCH(QString, name);
        QFETCH(int, result);
        QFETCH(QString, message);
        test::TestSession s;
        insertSite(s.db(), QStringLiteral("总店"));
        Sites sites(s.session());
        QCOMPARE(int(sites.AddSite({name, QStringLiteral("加盟"), QStringLiteral("二号仓"),
                                    QStringLiteral("备注\n第二行")})),
                 result);
        // Every outcome shows exactly one message, including the added case, which tells the user
        // to log in again.
        QCOMPARE(s.prompter().texts(), QStringList{message});
        // Only Added raises the count from the one seeded row to 2.
        const qint64 expected = result == int(AddSiteResult::Added) ? 2 : 1;
        QCOMPARE(s.db().countRows(QStringLiteral("站点")), expected);
        if (result == int(AddSiteResult::Added)) {
            const Rows rows =
                s.db().query(QStringLiteral("select * from 站点 where 站点名称=?"), {name.trimmed()});
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.first().value(QStringLiteral("管理人员")).toString(), QStringLiteral("二号仓"));
            QCOMPARE(rows.first().value(QStringLiteral("备注")).toString(), QStringLiteral("备注\n第二行"));
        }
    }

    void changeKeepsTheName()
    {
        test::TestSession s;
        insertSite(s.db(), QStringLiteral("总店"));
        insertSite(s.db(), QStringLiteral("分店"));
        Sites sites(s.session());
        // ChangeSite finds the row by name and overwrites its other columns. The untouched 分店
        // keeps its seeded nature.
        QVERIFY(sites.ChangeSite({QStringLiteral("总店"), QStringLiteral("旗舰"), QStringLiteral("三号仓"),
                                  QStringLiteral("新备注")}));
        QCOMPARE(s.prompter().texts(), QStringList{"修改成功!"});
        // list() returns 分店 before 总店 here.
        const Rows rows = sites.list();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value(QStringLiteral("站点名称")).toString(), QStringLiteral("分店"));
        QCOMPARE(rows.at(0).value(QStringLiteral("站点性质")).toString(), QStringLiteral("直营"));
        QCOMPARE(rows.at(1).value(QStringLiteral("站点名称")).toString(), QStringLiteral("总店"));
        QCOMPARE(rows.at(1).value(QStringLiteral("站点性质")).toString(), QStringLiteral("旗舰"));
        QCOMPARE(rows.at(1).value(QStringLiteral("管理人员")).toString(), QStringLiteral("三号仓"));
    }

    void nothingToChangeOrDelete()
    {
        test::TestSession s;
        Sites sites(s.session());
        // StartChange(0) and DeleteSite with no selection each refuse with their own message, in
        // call order. StartChange(1) returns true.
        QVERIFY(!sites.StartChange(0));
        QVERIFY(!sites.DeleteSite(std::nullopt));
        QCOMPARE(s.prompter().texts(), (QStringList{"当前没有记录可以修改!", "当前没有站点可以供删除!"}));
        QVERIFY(sites.StartChange(1));
    }

    void deleteSite()
    {
        test::TestSession s;
        insertSite(s.db(), QStringLiteral("总店"));
        insertSite(s.db(), QStringLiteral("分店"));
        Sites sites(s.session());
        // Deleting by name removes only that row and shows a single success text.
        QVERIFY(sites.DeleteSite(QStringLiteral("总店")));
        QCOMPARE(s.prompter().texts(), QStringList{"删除成功!"});
        QCOMPARE(s.db().column(QStringLiteral("select 站点名称 from 站点")), QStringList{"分店"});
    }

    void failedDeleteIsNoSuccess()
    {
        test::TestSession s;
        insertSite(s.db(), QStringLiteral("总店"));
        // Dropping the table makes the delete fail. DeleteSite must then return false and show one
        // Error, never the success text.
        s.db().exec(QStringLiteral("drop table 站点"));
        Sites sites(s.session());
        QVERIFY(!sites.DeleteSite(QStringLiteral("总店")));
        QCOMPARE(s.prompter().shown.size(), 1);
        QCOMPARE(s.prompter().shown.first().kind, MessageKind::Error);
        QVERIFY(!s.prompter().texts().contains(QStringLiteral("删除成功!")));
    }

    void warehousesOffered()
    {
        test::TestSession s;
        // Rows inserted out of code order are both returned by warehouses().
        s.db().exec(QStringLiteral("insert into 货位(货位编码,货位名称) values ('02','二号仓')"));
        s.db().exec(QStringLiteral("insert into 货位(货位编码,货位名称) values ('01','一号仓')"));
        QCOMPARE(Sites(s.session()).warehouses().size(), 2);
    }
};

MZT_TEST_MAIN(TestCompanySites)
#include "tst_company_sites.moc"
