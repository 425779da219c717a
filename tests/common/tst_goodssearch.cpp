#include "lists.h"
#include "testdb.h"

#include <QTest>

using namespace mzt;
using namespace mzt::test;

namespace {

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

QStringList split(const char* text)
{
    const QString s = QString::fromUtf8(text);
    return s.isEmpty() ? QStringList() : s.split(QLatin1Char(','));
}

} // namespace

class TestGoodsSearch final : public QObject
{
    Q_OBJECT

private:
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
        QTest::newRow("code part") << "B01" << split("B01X2,B0101");
        QTest::newRow("barcode equals") << "6901234500028" << split("A002");
        QTest::newRow("barcode part is no match") << "12345000" << split("");
        QTest::newRow("wildcard inside a long term") << "B01_1" << split("B0101");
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
        for (int offset = 0; offset < all.size() + 2; offset += 2)
            paged += codes(SearchGoods(db(), text, 2, offset));
        QCOMPARE(paged, all);
        QCOMPARE(codes(SearchGoods(db(), text, 1)), all.mid(0, 1));
    }

    void activeGoodsLeaveOutTheDiscontinued()
    {
        const QStringList all = codes(ActiveGoods(db()));
        QCOMPARE(all.size(), 5);
        QVERIFY(!all.contains(QStringLiteral("C001")));
        QCOMPARE(codes(ActiveGoods(db(), 2, 4)), all.mid(4));
    }

    // The fill search of a bill line: code equal, barcode contained.
    void fillSearchTerms()
    {
        GoodsTextSearch s;
        s.columns = QStringLiteral("编码,品名");
        s.code = GoodsTextMatch::Equals;
        s.barcode = GoodsTextMatch::Contains;
        QCOMPARE(codes(FindGoodsByText(db(), s, QStringLiteral("12345000"))), split("A002,A001"));
        QCOMPARE(codes(FindGoodsByText(db(), s, QStringLiteral("12345000"), 1)), split("A002"));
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
        QCOMPARE(codes(SearchGoods(d, QStringLiteral("新品果汁"))), split(""));
        QCOMPARE(codes(SearchGoods(d, QStringLiteral("橙味汽"))), split("N001"));
        d.exec(QStringLiteral("update 商品 set 售价 = 3 where 编码 = ?"), {QStringLiteral("N001")});
        QCOMPARE(codes(SearchGoods(d, QStringLiteral("橙味汽"))), split("N001"));
        d.exec(QStringLiteral("delete from 商品 where 编码 = ?"), {QStringLiteral("N001")});
        QCOMPARE(codes(SearchGoods(d, QStringLiteral("橙味汽"))), split(""));
    }

    // Many matches of a long term: the first page comes from walking the goods in order.
    void manyMatchesOfALongTerm()
    {
        Database& d = db();
        TransactionGuard tx(d);
        Statement insert(
            d, QStringLiteral("insert into 商品 (编码, 条码, 品名, 淘汰否) values (?, ?, ?, '否')"));
        for (int i = 0; i < 1200; ++i)
            insert.exec({QStringLiteral("M%1").arg(i, 5, 10, QLatin1Char('0')),
                         QStringLiteral("Q%1").arg(i, 5, 10, QLatin1Char('0')),
                         QStringLiteral("批量商品%1").arg(i)});
        const QStringList all = codes(SearchGoods(d, QStringLiteral("批量商")));
        QCOMPARE(all.size(), 1200);
        QCOMPARE(codes(SearchGoods(d, QStringLiteral("批量商"), 3, 10)), split("M00010,M00011,M00012"));
        QCOMPARE(codes(SearchGoods(d, QStringLiteral("批量商品1199"), 5)), split("M01199"));
    }
};

MZT_TEST_MAIN(TestGoodsSearch)
#include "tst_goodssearch.moc"
