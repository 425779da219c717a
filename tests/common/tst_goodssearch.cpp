/*
 * Tests the goods searches on one TestSession, which initTestCase fills with six goods and every
 * slot shares. Results are compared as lists of 编码 in the order returned, which follows 条码, the
 * column insertGoods fills with the quick code. Tests that add or change goods do so inside a
 * TransactionGuard. The indexed FindGoodsByText and SearchGoods are checked against the plain
 * ScanGoodsByText over the larger set from insertComparisonGoods, whole and paged. The pair index
 * is compared with storedPairs and expectedPairs after each kind of change.
 */
#include "lists.h"
#include "goodspairs.h"
#include "testdb.h"

#include <QSet>
#include <QTest>

using namespace mzt;
using namespace mzt::test;

namespace {

// Puts the quick code in 条码 and the barcode in 备注, with unit 件*1 and price 2. An item stays active
// (否) unless 是 is passed.
void insertGoods(Database& db, const QString& code, const QString& quickCode, const QString& name,
                 const QString& barcode, const QString& discontinued = QStringLiteral("否"))
{
    db.exec(QStringLiteral("insert into 商品 (编码, 条码, 品名, 备注, 淘汰否, 单位, 售价) values (?, ?, ?, "
                           "?, ?, '件*1', 2)"),
            {code, quickCode, name, barcode, discontinued});
}

QStringList codes(const Rows& rows)
{
    QStringList out;
    for (const Row& r : rows)
        out << r.value(QStringLiteral("编码")).toString();
    return out;
}

// QString::split on an empty string yields one empty item, so an empty text is mapped to an empty
// list meaning no match.
QStringList split(const char* text)
{
    const QString s = QString::fromUtf8(text);
    return s.isEmpty() ? QStringList() : s.split(QLatin1Char(','));
}

// Goods for comparing the indexed search with the plain scan: mixed case, Chinese, wildcard
// characters and a character beyond the BMP in the texts, empty texts, a discontinued item, and
// 1,005 items that share 批量 (more than the indexes hand over as candidates).
void insertComparisonGoods(Database& db)
{
    insertGoods(db, QStringLiteral("Mx01"), QStringLiteral("aBc"), QStringLiteral("Zq饮料"),
                QStringLiteral("9001"));
    insertGoods(db, QStringLiteral("mX02"), QStringLiteral("QS"), QStringLiteral("汽水 zQ"),
                QStringLiteral("9002"));
    insertGoods(db, QStringLiteral("Q03"), QStringLiteral("GZYL"), QStringLiteral("果汁饮料"),
                QStringLiteral("9003"));
    insertGoods(db, QStringLiteral("Q04"), QStringLiteral("CZ"), QStringLiteral("橙汁 100%果汁"),
                QStringLiteral("zq"));
    insertGoods(db, QStringLiteral("Q05"), QStringLiteral("QSJ"), QStringLiteral("汽水机_二代"),
                QStringLiteral("9005"), QStringLiteral("是"));
    insertGoods(db, QStringLiteral("Q06"), QStringLiteral("KF"), QStringLiteral("Café au lait"),
                QStringLiteral("9006"));
    insertGoods(db, QStringLiteral("Q07"), QStringLiteral("ZZ"), QStringLiteral("𠀀字 a\\b"),
                QStringLiteral("9007"));
    db.exec(QStringLiteral("insert into 商品 (编码, 条码, 品名, 淘汰否) values ('Q08', null, null, '否')"));
    db.exec(QStringLiteral("insert into 商品 (编码, 条码, 品名, 淘汰否) values ('Q09', '', '', '否')"));
    // The recursive query adds rows for i = 0 to 1004: codes P10000 up to P11004 and quick codes
    // PL20000 down to PL18996. Quick-code order thus runs opposite to code order; for example
    // P11004 (PL18996) sorts first.
    db.exec(QStringLiteral("insert into 商品 (编码, 条码, 品名, 淘汰否) "
                           "with recursive n(i) as (select 0 union all select i + 1 from n where i < 1004) "
                           "select 'P' || (10000 + i), 'PL' || (20000 - i), '批量商品' || i, '否' from n"));
}

} // namespace

class TestGoodsSearch final : public QObject
{
    Q_OBJECT

private:
    // Created in initTestCase and released in cleanupTestCase; every slot works on this one
    // database.
    std::unique_ptr<TestSession> m_s;

    Database& db() { return m_s->db(); }

private slots:
    void initTestCase()
    {
        m_s = std::make_unique<TestSession>();
        insertGoods(db(), QStringLiteral("A001"), QStringLiteral("KQS"), QStringLiteral("矿泉水 550ml"),
                    QStringLiteral("6901234500011"));
        insertGoods(db(), QStringLiteral("A002"), QStringLiteral("KL"), QStringLiteral("可乐 Cola"),
                    QStringLiteral("6901234500028"));
        insertGoods(db(), QStringLiteral("B0101"), QStringLiteral("XBX"), QStringLiteral("雪碧"),
                    QStringLiteral("111"));
        insertGoods(db(), QStringLiteral("B01X2"), QStringLiteral("FD"), QStringLiteral("芬达"),
                    QStringLiteral("222"));
        // Discontinued: found by name, code or barcode, not by its quick code.
        insertGoods(db(), QStringLiteral("C001"), QStringLiteral("JKYL"), QStringLiteral("旧款饮料"),
                    QStringLiteral("6909999900001"), QStringLiteral("是"));
        // A quick code that holds another item's code.
        insertGoods(db(), QStringLiteral("Z900"), QStringLiteral("A001X"), QStringLiteral("杂货"),
                    QStringLiteral("333"));
    }
    void cleanupTestCase() { m_s.reset(); }

    void searchGoods_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected"); // in 条码 order
        QTest::newRow("quick code, any case") << "kqs" << split("A001");
        QTest::newRow("name, long term") << "矿泉水" << split("A001");
        QTest::newRow("name, short term") << "可乐" << split("A002");
        QTest::newRow("latin name any case") << "COLA" << split("A002");
        // FD sorts before XBX in 条码, so B01X2 comes before B0101.
        QTest::newRow("code part") << "B01" << split("B01X2,B0101");
        QTest::newRow("barcode equals") << "6901234500028" << split("A002");
        // 12345000 lies inside the barcodes of A001 and A002, yet nothing is found, because this
        // search matches a barcode only as a whole.
        QTest::newRow("barcode part is no match") << "12345000" << split("");
        // B0101 does not contain B01_1 as written, so here _ stands for any one character. B01X2
        // is left out because its fifth character is 2.
        QTest::newRow("wildcard inside a long term") << "B01_1" << split("B0101");
        // Z900 comes first because its quick code A001X sorts before KQS.
        QTest::newRow("code in another quick code") << "A001" << split("Z900,A001");
        QTest::newRow("discontinued by name") << "旧款" << split("C001");
        QTest::newRow("discontinued by code") << "C001" << split("C001");
        QTest::newRow("discontinued by barcode") << "6909999900001" << split("C001");
        QTest::newRow("discontinued not by quick code") << "JKYL" << split("");
        QTest::newRow("trimmed for the contains terms") << "  矿泉水 " << split("A001");
        QTest::newRow("nothing") << "没有这个" << split("");
    }

    void searchGoods()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        const Rows rows = SearchGoods(db(), text);
        QCOMPARE(codes(rows), expected);
        if (!rows.isEmpty()) {
            // Each result row carries seven columns, with 单位 last.
            QCOMPARE(rows.first().count(), 7);
            QCOMPARE(rows.first().fieldName(6), QStringLiteral("单位"));
        }
    }

    // Pages put together give the whole result, for short terms (scanned) and long ones (indexed).
    void pagesMakeTheWholeResult_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("everything") << QString();
        QTest::newRow("short term") << "0";
        QTest::newRow("long term") << "A00";
    }

    void pagesMakeTheWholeResult()
    {
        QFETCH(QString, text);
        const QStringList all = codes(SearchGoods(db(), text));
        QVERIFY(!all.isEmpty());
        QStringList paged;
        // Offsets step by 2 up to one page past the end, so the last request lies beyond the
        // result and must add nothing. For example, 5 matches read pages at 0, 2, 4 and 6.
        for (int offset = 0; offset < all.size() + 2; offset += 2)
            paged += codes(SearchGoods(db(), text, 2, offset));
        QCOMPARE(paged, all);
        // A limit with no offset starts at the first match.
        QCOMPARE(codes(SearchGoods(db(), text, 1)), all.mid(0, 1));
    }

    void activeGoodsLeaveOutTheDiscontinued()
    {
        const QStringList all = codes(ActiveGoods(db()));
        // Six goods less the discontinued C001.
        QCOMPARE(all.size(), 5);
        QVERIFY(!all.contains(QStringLiteral("C001")));
        // Limit 2 from offset 4 leaves only the fifth item.
        QCOMPARE(codes(ActiveGoods(db(), 2, 4)), all.mid(4));
    }

    // The fill search of a bill line: code equal, barcode contained.
    void fillSearchTerms()
    {
        GoodsTextSearch s;
        s.columns = QStringLiteral("编码,品名");
        s.code = GoodsTextMatch::Equals;
        s.barcode = GoodsTextMatch::Contains;
        // With the barcode contained, 12345000 now finds both items, KL before KQS.
        QCOMPARE(codes(FindGoodsByText(db(), s, QStringLiteral("12345000"))), split("A002,A001"));
        QCOMPARE(codes(FindGoodsByText(db(), s, QStringLiteral("12345000"), 1)), split("A002"));
        // Code equality: the part B01 finds nothing, while the whole code B0101 does.
        QCOMPARE(codes(FindGoodsByText(db(), s, QStringLiteral("B01"))), split(""));
        QCOMPARE(codes(FindGoodsByText(db(), s, QStringLiteral("B0101"))), split("B0101"));
    }

    // The search index follows every insert, change and delete of a goods row.
    void indexFollowsTheGoods()
    {
        Database& d = db();
        TransactionGuard tx(d);
        insertGoods(d, QStringLiteral("N001"), QStringLiteral("XP"), QStringLiteral("新品果汁"),
                    QStringLiteral("444"));
        QCOMPARE(codes(SearchGoods(d, QStringLiteral("新品果汁"))), split("N001"));
        d.exec(QStringLiteral("update 商品 set 品名 = ? where 编码 = ?"),
               {QStringLiteral("橙味汽水"), QStringLiteral("N001")});
        // Once 品名 changes, the old name no longer matches, while the first three characters of the
        // new one do.
        QCOMPARE(codes(SearchGoods(d, QStringLiteral("新品果汁"))), split(""));
        QCOMPARE(codes(SearchGoods(d, QStringLiteral("橙味汽"))), split("N001"));
        // A change of the price alone keeps the item findable under its new name.
        d.exec(QStringLiteral("update 商品 set 售价 = 3 where 编码 = ?"), {QStringLiteral("N001")});
        QCOMPARE(codes(SearchGoods(d, QStringLiteral("橙味汽"))), split("N001"));
        d.exec(QStringLiteral("delete from 商品 where 编码 = ?"), {QStringLiteral("N001")});
        QCOMPARE(codes(SearchGoods(d, QStringLiteral("橙味汽"))), split(""));
    }

    // The indexed search (pair index for one and two characters, trigrams for more) returns what
    // the plain scan of every goods row returns: the same rows in the same order, whole and paged,
    // for the search list, the fill search of a bill line (备注 contained) and a search without the
    // quick code.
    void sameAsPlainScan_data()
    {
        QTest::addColumn<QString>("text");
        const char* const terms[] = {
            "汽",  "汽水", "水",       " 汽 ", "果汁", "汁", "汽水机", "果汁饮料", // Chinese, 1, 2, 3+
                                                                                   // characters
            "Zq",  "zq",   "ZQ",       "q",    "Q",    "a",  "x",      "aBc",      "abc",
            "MX0",                                                           // ASCII in any case
            "批",  "批量", "批量商",   "P",    "p1",   "1",  "0",      "PL", // matching many
            "没",  "没有", "没有这个", "J",    "☃",                          // matching nothing
            "%",   "_",    "0%",       "%果",  "a_",   "_a", "%%",     "\\",       "a\\",
            "\\b",                                           // wildcards and escapes
            "é",   "É",    "CAFÉ",     "𠀀",   "𠀀字", "字", // beyond ASCII, beyond the BMP
            "9",   "90",   "zq ",      ""};
        for (const char* t : terms)
            QTest::newRow(t[0] ? t : "(empty)") << QString::fromUtf8(t);
    }

    void sameAsPlainScan()
    {
        QFETCH(QString, text);
        Database& d = db();
        TransactionGuard tx(d);
        insertComparisonGoods(d);
        GoodsTextSearch fill;
        fill.columns = QStringLiteral("编码,品名");
        fill.code = GoodsTextMatch::Equals;
        fill.barcode = GoodsTextMatch::Contains;
        GoodsTextSearch noQuickCode;
        noQuickCode.quickCode = GoodsTextMatch::None;
        // Three searches: the default, the bill-line fill (code equal, barcode contained, two
        // columns) and one without the quick code.
        for (const GoodsTextSearch& search : {GoodsTextSearch{}, fill, noQuickCode}) {
            const QStringList all = codes(ScanGoodsByText(d, search, text));
            QCOMPARE(codes(FindGoodsByText(d, search, text)), all);
            // (2, 1000) pages deep into the 1,005 batch rows and (0, 2) asks for a zero limit.
            // Whatever each means, index and scan must agree.
            for (const auto& [limit, offset] :
                 {std::pair{3, 0}, std::pair{3, 3}, std::pair{50, 0}, std::pair{2, 1000}, std::pair{0, 2}})
                QCOMPARE(codes(FindGoodsByText(d, search, text, limit, offset)),
                         codes(ScanGoodsByText(d, search, text, limit, offset)));
        }
        // SearchGoods must answer like the scan with a default GoodsTextSearch.
        QCOMPARE(codes(SearchGoods(d, text)), codes(ScanGoodsByText(d, GoodsTextSearch{}, text)));
    }

    // The pair index holds the characters and pairs of every goods row after each insert, change
    // of the name, code or quick code, other change and delete, and the short searches follow it.
    void pairIndexFollowsTheGoods()
    {
        Database& d = db();
        TransactionGuard tx(d);
        // The index rows carry 条码 and 编码 for the order: the short searches page as the scan.
        auto sameAsScan = [&d] {
            // Returns false instead of using QCOMPARE here, because QCOMPARE leaves the enclosing
            // function with a plain return on failure, which a bool lambda cannot do. Each term is
            // compared whole and as the page of 4 from offset 2.
            for (const char* term : {"1", "0", "Q", "P", "K", "汽", "橙", "批量"}) {
                const QString text = QString::fromUtf8(term);
                if (codes(SearchGoods(d, text)) != codes(ScanGoodsByText(d, GoodsTextSearch{}, text)) ||
                    codes(SearchGoods(d, text, 4, 2)) !=
                        codes(ScanGoodsByText(d, GoodsTextSearch{}, text, 4, 2)))
                    return false;
            }
            return true;
        };
        // The stored pairs must equal those the goods imply before any change, then again after
        // each step below.
        QCOMPARE(storedPairs(d), expectedPairs(d));
        QVERIFY(sameAsScan());
        insertComparisonGoods(d);
        QCOMPARE(storedPairs(d), expectedPairs(d));
        QVERIFY(sameAsScan());
        insertGoods(d, QStringLiteral("N001"), QStringLiteral("XP"), QStringLiteral("新品鲜橙"),
                    QStringLiteral("444"));
        QCOMPARE(storedPairs(d), expectedPairs(d));
        QVERIFY(sameAsScan());
        QCOMPARE(codes(SearchGoods(d, QStringLiteral("鲜"))), split("N001"));
        d.exec(QStringLiteral("update 商品 set 品名 = ? where 编码 = ?"),
               {QStringLiteral("橙味苏打"), QStringLiteral("N001")});
        QCOMPARE(storedPairs(d), expectedPairs(d));
        QVERIFY(sameAsScan());
        QCOMPARE(codes(SearchGoods(d, QStringLiteral("鲜"))), split(""));
        QCOMPARE(codes(SearchGoods(d, QStringLiteral("苏打"))), split("N001"));
        // Code and quick code change together: the new ones are found in any case, and the old
        // quick code XP no longer is.
        d.exec(QStringLiteral("update 商品 set 编码 = ?, 条码 = ? where 编码 = ?"),
               {QStringLiteral("Wy9"), QStringLiteral("kK"), QStringLiteral("N001")});
        QCOMPARE(storedPairs(d), expectedPairs(d));
        QVERIFY(sameAsScan());
        QCOMPARE(codes(SearchGoods(d, QStringLiteral("wY"))), split("Wy9"));
        QCOMPARE(codes(SearchGoods(d, QStringLiteral("KK"))), split("Wy9"));
        QCOMPARE(codes(SearchGoods(d, QStringLiteral("XP"))), split(""));
        // Rewrites the quick codes of the 1,000 batch rows P10000 to P10999 in one statement,
        // leaving P11000 to P11004 unchanged.
        d.exec(QStringLiteral("update 商品 set 条码 = 'A' || 条码 where 编码 like 'P10%'"));
        QCOMPARE(storedPairs(d), expectedPairs(d));
        QVERIFY(sameAsScan());
        // A NULL name must drop its characters and pairs, so 苏 finds nothing.
        d.exec(QStringLiteral("update 商品 set 品名 = null, 售价 = 3 where 编码 = ?"),
               {QStringLiteral("Wy9")});
        QCOMPARE(storedPairs(d), expectedPairs(d));
        QVERIFY(sameAsScan());
        QCOMPARE(codes(SearchGoods(d, QStringLiteral("苏"))), split(""));
        // Changes every row without touching any searched text.
        d.exec(QStringLiteral("update 商品 set 售价 = 4"));
        QCOMPARE(storedPairs(d), expectedPairs(d));
        QVERIFY(sameAsScan());
        d.exec(QStringLiteral("delete from 商品 where 编码 = ?"), {QStringLiteral("Wy9")});
        QCOMPARE(storedPairs(d), expectedPairs(d));
        QVERIFY(sameAsScan());
        QCOMPARE(codes(SearchGoods(d, QStringLiteral("wY"))), split(""));
        // Removes all 1,005 batch rows at once; no other code starts with P.
        d.exec(QStringLiteral("delete from 商品 where 编码 like 'P%'"));
        QCOMPARE(storedPairs(d), expectedPairs(d));
        QVERIFY(sameAsScan());
    }

    // Many matches of a long term: the first page comes from walking the goods in order.
    void manyMatchesOfALongTerm()
    {
        Database& d = db();
        TransactionGuard tx(d);
        // One prepared insert is reused for all 1,200 rows.
        Statement insert(
            d, QStringLiteral("insert into 商品 (编码, 条码, 品名, 淘汰否) values (?, ?, ?, '否')"));
        // Codes M00000 to M01199 and quick codes Q00000 to Q01199 are zero-padded to five digits,
        // so quick-code order matches code order. The names 批量商品0 to 批量商品1199 are not padded.
        for (int i = 0; i < 1200; ++i)
            insert.exec({QStringLiteral("M%1").arg(i, 5, 10, QLatin1Char('0')),
                         QStringLiteral("Q%1").arg(i, 5, 10, QLatin1Char('0')),
                         QStringLiteral("批量商品%1").arg(i)});
        const QStringList all = codes(SearchGoods(d, QStringLiteral("批量商")));
        // Exactly 1,200 holds only if no 批量商品 rows from earlier tests remain in the shared
        // session.
        QCOMPARE(all.size(), 1200);
        // Offset 10 in quick-code order lands on Q00010, so the page is M00010 to M00012.
        QCOMPARE(codes(SearchGoods(d, QStringLiteral("批量商"), 3, 10)), split("M00010,M00011,M00012"));
        // No other name contains 批量商品1199, so a limit of 5 still returns one row.
        QCOMPARE(codes(SearchGoods(d, QStringLiteral("批量商品1199"), 5)), split("M01199"));
    }
};

MZT_TEST_MAIN(TestGoodsSearch)
#include "tst_goodssearch.moc"
