/*
 * Checks that the character pair index behind SearchGoods always equals what expectedPairs derives
 * from the stored goods. It covers two cases: after RunImport brings in worksheet rows, and after
 * SchemaInstaller rebuilds the index on a database set back to version 6. Each search term is also
 * run through ScanGoodsByText, and both must return the same codes in the same order, with and
 * without the extra 5, 3 arguments. That way the index can never change what a search finds. codes
 * reduces result rows to their first column for these comparisons.
 */
#include "dataimport.h"
#include "lists.h"
#include "schema.h"
#include "goodspairs.h"
#include "testdb.h"

#include <QSet>
#include <QTest>

using namespace mzt;
using namespace mzt::test;

namespace {

// Takes column 0 of each row as text, in row order, so two result sets compare as ordered lists of
// that first column.
QStringList codes(const Rows& rows)
{
    QStringList out;
    for (const Row& r : rows)
        out << r.value(0).toString();
    return out;
}

} // namespace

// The character pair index of the goods search outside the goods window: goods that come in by a
// worksheet import are in it at once, and the schema upgrade fills it from the stored goods.
class TestGoodsSearchImport final : public QObject
{
    Q_OBJECT

private slots:
    void importedGoodsAreFound()
    {
        TestSession t;
        Database& db = t.db();
        QList<QStringList> rows;
        // Sixty rows share the text 汽水, so a search for 汽 must return exactly 60 rows. The extra
        // row mixes a capital and a small Latin letter, so both zQ and zq must find it and nothing
        // else.
        for (int i = 0; i < 60; ++i)
            rows << QStringList{QStringLiteral("导入汽水%1号").arg(i), QStringLiteral("瓶"),
                                QStringLiteral("[1件*6瓶]")};
        rows << QStringList{QStringLiteral("Zq果汁"), QStringLiteral("盒"), QStringLiteral("[1件*6盒]")};
        ImportRequest r{importSpec(ImportTarget::Goods),
                        {QStringLiteral("品名"), QStringLiteral("单位"), QStringLiteral("规格")},
                        rows};
        r.categoryCode = QStringLiteral("01");
        const ImportReport report = RunImport(t.session(), r);
        QVERIFY2(report.done(), qPrintable(report.failure));
        QCOMPARE(report.imported, 61);
        // Compared right after the import and before any search, so the import itself must already
        // have filled the index.
        QCOMPARE(storedPairs(db), expectedPairs(db));
        for (const QString& term :
             {QStringLiteral("汽"), QStringLiteral("汽水"), QStringLiteral("zQ"), QStringLiteral("果"),
              QStringLiteral("导入汽水1"), QStringLiteral("号")}) {
            const QStringList found = codes(SearchGoods(db, term));
            QVERIFY2(!found.isEmpty(), qPrintable(term));
            QCOMPARE(found, codes(ScanGoodsByText(db, GoodsTextSearch{}, term)));
            // The 5, 3 arguments go to both functions alike, so whatever part of the result they
            // select must agree between index and scan.
            QCOMPARE(codes(SearchGoods(db, term, 5, 3)),
                     codes(ScanGoodsByText(db, GoodsTextSearch{}, term, 5, 3)));
        }
        QCOMPARE(SearchGoods(db, QStringLiteral("汽")).size(), 60);
        QCOMPARE(SearchGoods(db, QStringLiteral("zq")).size(), 1);
    }

    // A database from before the pair index gets it filled from its goods by the upgrade.
    void upgradeFillsThePairIndex()
    {
        TestSession t;
        Database& db = t.db();
        // Three goods are stored while the index still exists. Then each dialect's upkeep (three
        // triggers on SQLite, one trigger and its function otherwise) is dropped before the tables
        // it uses. Finally the version is set to 6 so that install runs the upgrade that rebuilds
        // the index.
        db.exec(
            QStringLiteral("insert into 商品 (编码, 条码, 品名, 淘汰否) values ('U1', 'QSs', '汽水', '否'), "
                           "('U2', 'gz', '果汁', '是'), ('U3', null, 'Zq', '否')"));
        if (db.dialect().isSqlite()) {
            for (const char* trigger : {"商品字组_新增", "商品字组_删除", "商品字组_修改"})
                db.exec(QStringLiteral("drop trigger ") + QString::fromUtf8(trigger));
            db.exec(QStringLiteral("drop table 商品字位"));
        } else {
            db.exec(QStringLiteral("drop trigger 商品字组_维护 on 商品"));
            db.exec(QStringLiteral("drop function 商品字组_维护()"));
        }
        db.exec(QStringLiteral("drop table 商品字组"));
        db.exec(QStringLiteral("update 架构版本 set 版本 = 6"));
        // install must end at the latest version, which means the upgrade steps after 6 ran.
        QCOMPARE(SchemaInstaller::install(db), SchemaInstaller::latestVersion());
        QCOMPARE(storedPairs(db), expectedPairs(db));
        // The fixed count makes sure the rebuild is not simply empty, because an empty index would
        // also match an empty expectation.
        QCOMPARE(storedPairs(db).size(), 25);
        QCOMPARE(codes(SearchGoods(db, QStringLiteral("汽"))), QStringList{QStringLiteral("U1")});
        // zq finds U3 through its name Zq whatever the case, not U1 or U2 through their barcodes.
        QCOMPARE(codes(SearchGoods(db, QStringLiteral("zq"))), QStringList{QStringLiteral("U3")});
        // A plain SQL rename after the upgrade checks that the index keeps following later
        // changes, not only the rows present at upgrade time.
        db.exec(QStringLiteral("update 商品 set 品名 = '橙汁' where 编码 = 'U3'"));
        QCOMPARE(storedPairs(db), expectedPairs(db));
    }
};

MZT_TEST_MAIN(TestGoodsSearchImport)
#include "tst_goodssearchimport.moc"
