/*
 * Checks FilterBuilder against a TestDatabase made inside each test. Each test builds a small
 * table 过滤 and lets a builder add one kind of condition. It then runs the builder's SQL text with
 * values() as the bound parameters and compares the 编号 column that comes back.
 */
#include "filters.h"
#include "testdb.h"

#include <QTest>

using namespace mzt;
using namespace mzt::test;

// The one filter builder, on both engines: what each kind of box finds.
class TestFilters final : public QObject
{
    Q_OBJECT

private slots:
    void contains_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("empty: every row, NULL too") << "  " << QStringList{"1", "2", "3", "4", "5"};
        QTest::newRow("letters in any case") << "abc" << QStringList{"1", "2"};
        // Only row 3 holds 50%, so a typed % must not act as a wildcard.
        QTest::newRow("a per cent sign is a per cent sign") << "50%" << QStringList{"3"};
        // Row 5's aXb would also match if _ were a wildcard; only row 4 is expected.
        QTest::newRow("an underscore is an underscore") << "a_b" << QStringList{"4"};
        QTest::newRow("the escape character itself") << "x!y" << QStringList{"5"};
        QTest::newRow("Chinese") << "备注" << QStringList{"2"};
    }
    void contains()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        TestDatabase t;
        Database& db = t.db();
        db.exec(QStringLiteral("create table 过滤 (编号 TEXT, 备注 TEXT, 日期 TEXT)"));
        const QVariantList rows[] = {{"1", "ABC", "2026-12-01"},     {"2", "xabcx 备注", "2026-12-02"},
                                     {"3", "打 50% 折", "2026-12-03"}, {"4", "a_b", "2026-12-04"},
                                     {"5", "x!y aXb", "2026-12-05"}};
        for (const QVariantList& r : rows)
            db.exec(QStringLiteral("insert into 过滤 values (?,?,?)"), r);
        // Only when the trimmed typed text is empty does the bound value equal '' and row 5's 备注
        // become NULL. The empty case therefore checks that no condition a NULL would fail is
        // left.
        db.exec(QStringLiteral("update 过滤 set 备注=null where 编号='5' and ?=''"), {typed.trimmed()});
        FilterBuilder f(db.dialect());
        f.contains(QStringLiteral("备注"), typed);
        QCOMPARE(db.column(QStringLiteral("select 编号 from 过滤") + f.where() + QStringLiteral(" order by 编号"),
                           f.values()),
                 found);
    }

    void choicesAndDates()
    {
        TestDatabase t;
        Database& db = t.db();
        db.exec(QStringLiteral("create table 过滤 (编号 TEXT, 帐户 TEXT, 日期 TEXT)"));
        for (const QVariantList& r : {QVariantList{"1", "现金", "2026-11-30"}, QVariantList{"2", "现金2", "2026-12-01"},
                                      QVariantList{"3", "现金", "2026-12-31"}, QVariantList{"4", QVariant(), "2027-01-01"}})
            db.exec(QStringLiteral("insert into 过滤 values (?,?,?)"), r);
        // andTerms() is joined onto the fixed where 1=1, so each builder's terms add to an
        // existing condition.
        auto run = [&db](const FilterBuilder& f) {
            return db.column(QStringLiteral("select 编号 from 过滤 where 1=1") + f.andTerms() +
                                 QStringLiteral(" order by 编号"),
                             f.values());
        };
        FilterBuilder all(db.dialect());
        // The value equals the all-choice 全部, so nothing is added and row 4, with a NULL 帐户, is
        // still found.
        all.equalsChoice(QStringLiteral("帐户"), QStringLiteral("全部"), QStringLiteral("全部"));
        QCOMPARE(run(all), (QStringList{"1", "2", "3", "4"}));
        FilterBuilder one(db.dialect());
        // The spaces around 现金 are dropped before comparing.
        one.equalsChoice(QStringLiteral("帐户"), QStringLiteral(" 现金 "), QStringLiteral("全部"));
        QCOMPARE(run(one), (QStringList{"1", "3"})); // not 现金2
        FilterBuilder december(db.dialect());
        // Both ends count: 2026-12-01 and 2026-12-31 are found, but 2026-11-30 and 2027-01-01 are
        // not.
        december.dateRange(QStringLiteral("日期"), QDate(2026, 12, 1), QDate(2026, 12, 31));
        QCOMPARE(run(december), (QStringList{"2", "3"}));
        FilterBuilder open(db.dialect());
        // An invalid end date leaves the range open upward, so 2027-01-01 joins.
        open.dateRange(QStringLiteral("日期"), QDate(2026, 12, 1), QDate());
        QCOMPARE(run(open), (QStringList{"2", "3", "4"}));
    }
};

MZT_TEST_MAIN(TestFilters)
#include "tst_filters.moc"
