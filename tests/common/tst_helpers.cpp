/*
 * Runs table-driven Qt tests over the money-text, packing, quick-code, number-check, bill-number
 * and goods-text helpers. Each `_data` slot lists rows, and the matching slot fetches one row and
 * compares the result of a single helper call with the expected text. initTestCase fills a goods
 * table on a test database kept in m_goods. goodsTexts then reads that table by code, and
 * cleanupTestCase releases it after the other slots. Decimal inputs arrive as strings and go
 * through dec, so a malformed literal stops the whole run instead of being tested as some other
 * value.
 */
#include "testdb.h"

#include "decimal.h"
#include "moneywords.h"
#include "numbers.h"
#include "packs.h"
#include "quickcode.h"

#include <memory>

using namespace mzt;

namespace {

// Turns a test literal into a Decimal. A failed parse aborts through qFatal, so a typo in a data
// row cannot pass as some other number and make a row pass or fail for the wrong reason.
Decimal dec(const QString& text)
{
    const auto d = Decimal::parse(text);
    if (!d)
        qFatal("bad decimal literal in test: %s", qPrintable(text));
    return *d;
}

} // namespace

class TestHelpers final : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> m_goods;

private slots:
    void initTestCase()
    {
        // The database lives for the whole test case, so every goodsTexts row sees the same five
        // goods rows inserted here.
        m_goods = std::make_unique<test::TestDatabase>();
        Database& db = m_goods->db();
        // The table is created only when the test database lacks it. The rows below fill just
        // these four columns: code, packing text such as 1件*12袋*24包, unit names in the same order,
        // and how many smallest units one largest unit holds.
        if (!db.tableExists(QStringLiteral("商品")))
            db.exec(QStringLiteral(
                "create table 商品 (编码 TEXT, 柜组 TEXT, 换算数 TEXT, 小包装 NUMERIC(30,6))"));
        // Parameters bind by position, so each list below must give code, packing text, unit names
        // and pack size in that order.
        const QString insert = QStringLiteral("insert into 商品(编码,柜组,换算数,小包装) values (?,?,?,?)");
        // Three units: 1件 = 12袋 and 1袋 = 24包, so one 件 holds 12 * 24 = 288 包, the value in the
        // last column.
        db.exec(insert, {QStringLiteral("B0100001"), QStringLiteral("1件*12袋*24包"),
                         QStringLiteral("件袋包"), QStringLiteral("288")});
        // Two units, 1件 = 24包, with pack size 24.
        db.exec(insert, {QStringLiteral("B0100002"), QStringLiteral("1件*24包"), QStringLiteral("件包"),
                         QStringLiteral("24")});
        // A single unit with pack size 1.
        db.exec(insert, {QStringLiteral("B0100003"), QStringLiteral("1件"), QStringLiteral("件"),
                         QStringLiteral("1")});
        // All three goods fields are null, so each helper's handling of a row with nothing to work
        // from is tested.
        db.exec(insert, {QStringLiteral("B0100004"), QVariant(), QVariant(), QVariant()});
        // A code with a quote in it must be looked up as a value, not as SQL text.
        db.exec(insert, {QStringLiteral("B01'5"), QStringLiteral("1箱*10瓶"), QStringLiteral("箱瓶"),
                         QStringLiteral("10")});
    }
    // Releases the fixture once every test slot has run.
    void cleanupTestCase() { m_goods.reset(); }

    // An integral yuan amount ends with 整 only when the fen digit is zero. A run of skipped digits
    // or an all-zero group becomes a single 零. Amounts are rounded to the fen, and anything that
    // rounds to zero gives 零 alone, with no sign.
    void moneyToChineseUpper_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("yuan jiao fen") << "1234.56"
                                       << "壹仟贰佰叁拾肆圆伍角陆分";
        QTest::newRow("hundred") << "100"
                                 << "壹佰圆整";
        QTest::newRow("zero jiao before fen") << "10.05"
                                              << "壹拾圆零伍分";
        QTest::newRow("jiao only") << "0.5"
                                   << "伍角整";
        QTest::newRow("hundred million") << "100000000"
                                         << "壹亿圆整";
        // Zero gives 零 alone, with neither 圆 nor 整.
        QTest::newRow("zero") << "0"
                              << "零";
        QTest::newRow("fen only") << "0.05"
                                  << "伍分";
        QTest::newRow("one") << "1"
                             << "壹圆整";
        QTest::newRow("zero between thousand and ten") << "1010"
                                                       << "壹仟零壹拾圆整";
        // 100010000 has a wan group of 0001, so its leading zeros collapse to one 零 between 亿 and
        // 壹万.
        QTest::newRow("zero between yi and wan") << "100010000"
                                                 << "壹亿零壹万圆整";
        QTest::newRow("jiao and fen") << "0.55"
                                      << "伍角伍分";
        QTest::newRow("yuan and fen") << "1.05"
                                      << "壹圆零伍分";
        QTest::newRow("yuan and jiao") << "10.5"
                                       << "壹拾圆伍角整";
        QTest::newRow("zeros before units") << "1001"
                                            << "壹仟零壹圆整";
        QTest::newRow("ten thousand") << "10000"
                                      << "壹万圆整";
        QTest::newRow("hundred thousand") << "100000"
                                          << "壹拾万圆整";
        QTest::newRow("zero after wan") << "10100"
                                        << "壹万零壹佰圆整";
        QTest::newRow("zero in the wan group") << "1010000"
                                               << "壹佰零壹万圆整";
        // 1000100 splits as 100万 and 0100, so the lower group's leading zero puts 零 right after 万.
        QTest::newRow("zeros on both sides of wan") << "1000100"
                                                    << "壹佰万零壹佰圆整";
        // 101000 gets no 零. The zero is the trailing unit digit of the wan group, and the lower
        // group starts at its thousands place.
        QTest::newRow("zero wan digit before thousand") << "101000"
                                                        << "壹拾万壹仟圆整";
        QTest::newRow("yi and a unit digit") << "100000001"
                                             << "壹亿零壹圆整";
        QTest::newRow("yi and thousand wan") << "110000000"
                                             << "壹亿壹仟万圆整";
        // 100001000 has an all-zero wan group, so no 万 is written. The lower group starts at its
        // thousands digit, so no 零 is written either.
        QTest::newRow("empty wan group after yi") << "100001000"
                                                  << "壹亿壹仟圆整";
        QTest::newRow("ten yi") << "1000000000"
                                << "壹拾亿圆整";
        // Ten to the twelfth is written as 万 stacked on 亿.
        QTest::newRow("wan yi") << "1000000000000"
                                << "壹万亿圆整";
        // The .775807 part rounds to 78 fen, giving 柒角捌分 after the long integral part.
        QTest::newRow("largest amount") << "9223372036854.775807"
                                        << "玖万贰仟贰佰叁拾叁亿柒仟贰佰零叁万陆仟捌佰伍拾肆圆柒角捌分";
        // 12.345 rounds half up to 12.35, hence 伍分.
        QTest::newRow("rounded to fen") << "12.345"
                                        << "壹拾贰圆叁角伍分";
        // 0.996 rounds to 1.00, so the text becomes a whole yuan closed by 整.
        QTest::newRow("rounds up to one yuan") << "0.996"
                                               << "壹圆整";
        QTest::newRow("below half a fen") << "0.004"
                                          << "零";
        // A negative amount is prefixed with 负, and the rest reads as for the absolute value.
        QTest::newRow("negative") << "-12.3"
                                  << "负壹拾贰圆叁角整";
        // -0.001 rounds to zero and loses its sign along with everything else.
        QTest::newRow("negative below half a fen") << "-0.001"
                                                   << "零";
    }
    void moneyToChineseUpper()
    {
        QFETCH(QString, amount);
        QFETCH(QString, text);
        QCOMPARE(MoneyToChineseUpper(dec(amount)), text);
    }

    // Each row gives a quantity in the smallest unit, a packing text, the unit names and the
    // expected split. The split is into whole parts, largest unit first, and zero parts are left
    // out. An unusable packing, missing or extra names, or a zero quantity gives an empty text.
    void splitIntoPacks_data()
    {
        QTest::addColumn<QString>("q");
        QTest::addColumn<QString>("packing");
        QTest::addColumn<QString>("names");
        QTest::addColumn<QString>("text");
        const QString packing3 = QStringLiteral("1件*12袋*24包");
        const QString names3 = QStringLiteral("件袋包");
        const QString packing2 = QStringLiteral("1件*12袋");
        const QString names2 = QStringLiteral("件袋");
        // 300 包 at 288 per 件 gives 1件 plus 300 - 288 = 12包, and the empty middle part is dropped.
        QTest::newRow("three units, big and small") << "300" << packing3 << names3 << "1件12包";
        // 3600 = 12 * 288 + 144, and 144 = 6 * 24, so the result is 12件6袋 with no 包.
        QTest::newRow("three units, big and middle") << "3600" << packing3 << names3 << "12件6袋";
        QTest::newRow("three units, all parts") << "3601" << packing3 << names3 << "12件6袋1包";
        QTest::newRow("three units, exactly one big") << "288" << packing3 << names3 << "1件";
        QTest::newRow("three units, small only") << "23" << packing3 << names3 << "23包";
        // With three units, a fractional quantity gives an empty text.
        QTest::newRow("three units, not whole") << "2.5" << packing3 << names3 << "";
        // Every non-zero part carries the sign: -300 splits like 300, with a minus on each part.
        QTest::newRow("three units, negative") << "-300" << packing3 << names3 << "-1件-12包";
        // -313 = -(288 + 24 + 1), one of each unit.
        QTest::newRow("three units, negative middle") << "-313" << packing3 << names3 << "-1件-1袋-1包";
        QTest::newRow("three units, zero") << "0" << packing3 << names3 << "";
        // A number after the last unit name is ignored.
        QTest::newRow("three units, trailing number ignored") << "300"
                                                              << "1件*12袋*24包5" << names3 << "1件12包";
        // A ratio with no unit name after it makes the packing unusable.
        QTest::newRow("three units, last ratio at the end") << "300"
                                                            << "1件*12袋*24" << names3 << "";
        // A zero ratio gives an empty text.
        QTest::newRow("three units, zero ratio") << "300"
                                                 << "1件*0袋*24包" << names3 << "";
        // With ratios far above the quantity, the big and middle parts are zero and dropped,
        // leaving 300包.
        QTest::newRow("three units, huge ratios") << "300"
                                                  << "1件*9999999999袋*9999999999包" << names3 << "300包";
        // 30 = 2 * 12 + 6.
        QTest::newRow("two units, both parts") << "30" << packing2 << names2 << "2件6袋";
        QTest::newRow("two units, big only") << "12" << packing2 << names2 << "1件";
        QTest::newRow("two units, small only") << "5" << packing2 << names2 << "5袋";
        // Unlike the three-unit case, two units write a fractional quantity whole in the small
        // unit.
        QTest::newRow("two units, not whole") << "30.5" << packing2 << names2 << "30.5袋";
        QTest::newRow("two units, negative") << "-30" << packing2 << names2 << "-2件-6袋";
        QTest::newRow("two units, zero") << "0" << packing2 << names2 << "";
        QTest::newRow("two units, zero ratio") << "30"
                                               << "1件*0袋" << names2 << "";
        QTest::newRow("two units, ratio at the end") << "30"
                                                     << "1件*12" << names2 << "";
        // With two names given, only the first ratio of a three-unit packing counts: 300 / 12 =
        // exactly 25件.
        QTest::newRow("two units from a three-unit packing") << "300" << packing3 << names2 << "25件";
        // One unit prints the quantity with six decimals followed by the name; zero still gives an
        // empty text.
        QTest::newRow("one unit") << "3"
                                  << "1件"
                                  << "件"
                                  << "3.000000件";
        QTest::newRow("one unit, fraction") << "2.5"
                                            << "1件"
                                            << "件"
                                            << "2.500000件";
        QTest::newRow("one unit, negative") << "-2"
                                            << "1件"
                                            << "件"
                                            << "-2.000000件";
        QTest::newRow("one unit, zero") << "0"
                                        << "1件"
                                        << "件"
                                        << "";
        // A packing with no number gives an empty text.
        QTest::newRow("one unit, no number") << "3"
                                             << "件"
                                             << "件"
                                             << "";
        // The row name marks this product as beyond range, and the expected text is empty.
        QTest::newRow("one unit, product beyond range") << "3000000"
                                                        << "9999999999件"
                                                        << "件"
                                                        << "";
        // Names can span several characters: 1大箱 holds 4 * 25 = 100千克, so 130 = 100 + 25 + 5.
        QTest::newRow("units of several characters") << "130"
                                                     << "1大箱*4小盒*25千克"
                                                     << "大箱小盒千克"
                                                     << "1大箱1小盒5千克";
        // The names string is used even when it differs from the packing's own units: 25 = 2 * 10
        // + 5, written with 斤.
        QTest::newRow("names that do not match the packing") << "25"
                                                             << "1箱*10公斤"
                                                             << "箱斤"
                                                             << "2箱5斤";
        // No names, four names for three units, or an empty packing each give an empty text.
        QTest::newRow("no names") << "300" << packing3 << ""
                                  << "";
        QTest::newRow("four names") << "300" << packing3 << "件袋包个"
                                    << "";
        QTest::newRow("empty packing") << "300"
                                       << "" << names3 << "";
    }
    void splitIntoPacks()
    {
        QFETCH(QString, q);
        QFETCH(QString, packing);
        QFETCH(QString, names);
        QFETCH(QString, text);
        QCOMPARE(SplitIntoPacks(dec(q), packing, names), text);
    }

    // Each Chinese character placed in a letter range becomes that uppercase letter. ASCII is
    // copied, outer blanks are trimmed, and anything unplaced becomes M. The paired first and last
    // rows probe both ends of a letter's range, so a boundary that is off by one shows up as the
    // neighbouring letter.
    void makeQuickCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::newRow("word") << "可比克"
                              << "KBK";
        QTest::newRow("x words") << "学雪寻迅"
                                 << "XXXX";
        QTest::newRow("a first") << "啊"
                                 << "A";
        QTest::newRow("a last") << "澳"
                                << "A";
        QTest::newRow("b first") << "芭"
                                 << "B";
        QTest::newRow("b last") << "怖"
                                << "B";
        QTest::newRow("c first") << "擦"
                                 << "C";
        QTest::newRow("c last") << "错"
                                << "C";
        QTest::newRow("d first") << "搭"
                                 << "D";
        QTest::newRow("h last") << "祸"
                                << "H";
        QTest::newRow("j first") << "击"
                                 << "J";
        QTest::newRow("l last") << "络"
                                << "L";
        QTest::newRow("m first") << "妈"
                                 << "M";
        QTest::newRow("n first") << "拿"
                                 << "N";
        QTest::newRow("o range") << "哦沤"
                                 << "OO";
        QTest::newRow("w last") << "误"
                                << "W";
        QTest::newRow("x first") << "昔"
                                 << "X";
        QTest::newRow("y first") << "压"
                                 << "Y";
        QTest::newRow("y last") << "孕"
                                << "Y";
        QTest::newRow("z first") << "匝"
                                 << "Z";
        QTest::newRow("z last") << "座"
                                << "Z";
        // A level-2 hanzi, a traditional form, full-width forms, Chinese punctuation and a
        // character outside GBK all map to M.
        QTest::newRow("level-2 hanzi") << "亍"
                                       << "M";
        QTest::newRow("traditional form") << "學"
                                          << "M";
        QTest::newRow("full-width letter") << "Ａ"
                                           << "M";
        QTest::newRow("chinese punctuation") << "，"
                                             << "M";
        QTest::newRow("outside gbk") << "😀"
                                     << "M";
        // Outer blanks are trimmed, while ASCII letters and digits stay as written, lower case
        // included.
        QTest::newRow("ascii kept") << "  ab可比克12  "
                                    << "abKBK12";
        // A blank inside the text is kept.
        QTest::newRow("ascii inside") << "A4纸 70g"
                                      << "A4Z 70g";
        QTest::newRow("sentence") << "张三李四"
                                  << "ZSLS";
        // Empty text and all-blank text both give an empty code.
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blank") << "   "
                               << "";
    }
    void makeQuickCode()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QCOMPARE(MakeQuickCode(text), code);
    }

    // Without the GB18030 encoder every code above would read M; the program refuses to start.
    void quickCodesNeedTheEncoder() { QVERIFY(QuickCodesAvailable()); }

    // Accepted texts are plain numbers, optionally surrounded by blanks, whose value lies within
    // ±1e18 inclusive. Letters, thousands separators, inf, nan and 1e400 are rejected.
    void isValidNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << "   " << false;
        QTest::newRow("blanks around") << " 12 " << true;
        QTest::newRow("fraction") << "-3.5" << true;
        QTest::newRow("upper limit") << "1e18" << true;
        QTest::newRow("above upper limit") << "1.1e18" << false;
        QTest::newRow("lower limit") << "-1e18" << true;
        QTest::newRow("below lower limit") << "-1.1e18" << false;
        QTest::newRow("letters") << "abc" << false;
        QTest::newRow("trailing letters") << "12abc" << false;
        QTest::newRow("thousands separator") << "1,000" << false;
        QTest::newRow("infinity") << "inf" << false;
        QTest::newRow("nan") << "nan" << false;
        QTest::newRow("overflowing exponent") << "1e400" << false;
    }
    void isValidNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(IsValidNumber(text), valid);
    }

    // A bill number is the prefix followed by the time as yyyyMMddHHmmss. Month, day, hour, minute
    // and second are each zero-padded to two digits, and hours run from 0 to 23.
    void makeBillNumber_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("number");
        QTest::newRow("sales bill") << "X" << QDateTime(QDate(2011, 3, 5), QTime(14, 7, 9))
                                    << "X20110305140709";
        QTest::newRow("single-digit month")
            << "X" << QDateTime(QDate(2011, 1, 12), QTime(9, 5, 3)) << "X20110112090503";
        QTest::newRow("single-digit day")
            << "X" << QDateTime(QDate(2011, 11, 2), QTime(9, 5, 3)) << "X20111102090503";
        QTest::newRow("midnight") << "POS" << QDateTime(QDate(2011, 1, 1), QTime(0, 0, 0))
                                  << "POS20110101000000";
        QTest::newRow("afternoon is 24-hour")
            << "DBd" << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)) << "DBd20241231235959";
    }
    void makeBillNumber()
    {
        QFETCH(QString, prefix);
        QFETCH(QDateTime, now);
        QFETCH(QString, number);
        QCOMPARE(MakeBillNumber(prefix, now), number);
    }

    // No time is passed in here, so the result is checked only by its prefix and length: 2
    // characters for the prefix plus 14 for the timestamp.
    void makeBillNumberNow()
    {
        const QString n = MakeBillNumber(QStringLiteral("SK"));
        QCOMPARE(n.size(), 2 + 14);
        QVERIFY(n.startsWith(QStringLiteral("SK")));
    }

    // Each row names a goods helper and a code to look up in the table filled by initTestCase.
    // Column a is the first decimal argument, and b is used only by unitPrice. An unknown code
    // gives an empty text for every helper.
    void goodsTexts_data()
    {
        QTest::addColumn<QString>("helper");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("text");
        // The pack helper splits the quantity with the goods row's packing text and names, as in
        // splitIntoPacks: 3601 gives 12件6袋1包.
        QTest::newRow("pack, three units") << "pack"
                                           << "B0100001"
                                           << "3601"
                                           << ""
                                           << "12件6袋1包";
        // B0100002 has two units, so a fractional 30.5 stays whole in 包.
        QTest::newRow("pack, two units not whole") << "pack"
                                                   << "B0100002"
                                                   << "30.5"
                                                   << ""
                                                   << "30.5包";
        QTest::newRow("pack, one unit") << "pack"
                                        << "B0100003"
                                        << "3"
                                        << ""
                                        << "3.000000件";
        // A null packing and null names give an empty text.
        QTest::newRow("pack, empty goods fields") << "pack"
                                                  << "B0100004"
                                                  << "3"
                                                  << ""
                                                  << "";
        QTest::newRow("pack, missing goods") << "pack"
                                             << "B9999999"
                                             << "3"
                                             << ""
                                             << "";
        // The code with a quote must reach the lookup as a bound value. With packing 1箱*10瓶, 25
        // gives 2箱5瓶.
        QTest::newRow("pack, quote in code") << "pack"
                                             << "B01'5"
                                             << "25"
                                             << ""
                                             << "2箱5瓶";
        // unitPrice divides a by b and appends the goods row's last unit name: 10 / 4 = 2.5包.
        QTest::newRow("unit price") << "unitPrice"
                                    << "B0100001"
                                    << "10"
                                    << "4"
                                    << "2.5包";
        // 2 / 3 is shown rounded to six decimals as 0.666667.
        QTest::newRow("unit price rounded") << "unitPrice"
                                            << "B0100002"
                                            << "2"
                                            << "3"
                                            << "0.666667包";
        // 6 / 2 = 3 is shown without trailing zeros, unlike the pack helper's six decimals.
        QTest::newRow("unit price, one unit") << "unitPrice"
                                              << "B0100003"
                                              << "6"
                                              << "2"
                                              << "3件";
        // Null names give the bare quotient.
        QTest::newRow("unit price, no names") << "unitPrice"
                                              << "B0100004"
                                              << "6"
                                              << "2"
                                              << "3";
        // Division by zero gives an empty text.
        QTest::newRow("unit price, divide by zero") << "unitPrice"
                                                    << "B0100001"
                                                    << "6"
                                                    << "0"
                                                    << "";
        QTest::newRow("unit price, missing goods") << "unitPrice"
                                                   << "B9999999"
                                                   << "6"
                                                   << "2"
                                                   << "";
        // packPrice multiplies a by the pack size and shows at most three decimals with 元: 0.1234
        // * 288 = 35.5392, shown as 35.539元.
        QTest::newRow("pack price") << "packPrice"
                                    << "B0100001"
                                    << "0.1234"
                                    << ""
                                    << "35.539元";
        // 2.5 * 24 = 60, with trailing zeros dropped.
        QTest::newRow("pack price whole") << "packPrice"
                                          << "B0100002"
                                          << "2.5"
                                          << ""
                                          << "60元";
        // 1.0005 * 1 rounds half away from zero at the third decimal, giving 1.001.
        QTest::newRow("pack price rounds half away") << "packPrice"
                                                     << "B0100003"
                                                     << "1.0005"
                                                     << ""
                                                     << "1.001元";
        // A null pack size counts as zero, giving 0元.
        QTest::newRow("pack price, no pack size") << "packPrice"
                                                  << "B0100004"
                                                  << "2.5"
                                                  << ""
                                                  << "0元";
        QTest::newRow("pack price, missing goods") << "packPrice"
                                                   << "B9999999"
                                                   << "2.5"
                                                   << ""
                                                   << "";
    }
    void goodsTexts()
    {
        QFETCH(QString, helper);
        QFETCH(QString, code);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, text);
        Database& db = m_goods->db();
        QString result;
        // Any helper name other than pack or unitPrice falls through to packPrice. b is parsed
        // only for unitPrice, because the other rows leave it empty.
        if (helper == QLatin1String("pack"))
            result = GoodsPackText(db, dec(a), code);
        else if (helper == QLatin1String("unitPrice"))
            result = GoodsUnitPriceText(db, dec(a), dec(b), code);
        else
            result = GoodsPackPriceText(db, dec(a), code);
        QCOMPARE(result, text);
    }

    // A missing goods table or a broken connection gives empty texts, never an exception.
    void goodsTextsWithoutTable()
    {
        // Unlike m_goods, this database is built with false, and all three helpers must still
        // return an empty string.
        test::TestDatabase t(false);
        QCOMPARE(GoodsPackText(t.db(), Decimal(3), QStringLiteral("B0100001")), QString());
        QCOMPARE(GoodsUnitPriceText(t.db(), Decimal(3), Decimal(1), QStringLiteral("B0100001")), QString());
        QCOMPARE(GoodsPackPriceText(t.db(), Decimal(3), QStringLiteral("B0100001")), QString());
    }
};

// The moc output included after this gives the Q_OBJECT class defined in this .cpp its
// meta-object, which QtTest uses to find the private slots.
MZT_TEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
