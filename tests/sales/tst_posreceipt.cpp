/*
 * Checks how sales receipts are laid out, which bytes reach the printer, cash drawer and customer
 * display, how the settings file is read and written, and how port problems are reported. The
 * helpers build one fixed two-line sale, encode text as GB18030, and read or create plain files.
 * Empty files in temporary folders stand in for devices, so each test can read back exactly what
 * was written. Each `_data` slot fills rows that the slot of the same name reads with QFETCH.
 */
#include "decimal.h"
#include "inifile.h"
#include "posreceipt.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <unistd.h>

using namespace mzt;

namespace {

// Parses Latin-1 literal text such as "3.5" into an exact Decimal.
Decimal dec(const char* text)
{
    return Decimal::fromText(QString::fromLatin1(text));
}

// With no lines given, two default lines are used whose amounts 7 and 100.63 add up to the fixed
// total 107.63. The total is never recomputed, so a sale built with other lines still claims
// 107.63.
PosReceipt sale(const QList<PosReceiptLine>& lines = {})
{
    PosReceipt r;
    r.companyName = QStringLiteral("铭泽商行");
    r.jobNo = QStringLiteral("888");
    r.billNumber = QStringLiteral("POS261212163001()");
    r.date = QStringLiteral("2026-12-12");
    r.time = QStringLiteral("16:30:01");
    r.lines = lines.isEmpty() ? QList<PosReceiptLine>{{QStringLiteral("可乐"), QStringLiteral("瓶"), dec("2"),
                                                       dec("3.5"), dec("7")},
                                                      {QStringLiteral("Pepsi百事可乐"), QStringLiteral("罐"),
                                                       dec("1.25"), dec("80.5"), dec("100.63")}}
                              : lines;
    r.total = dec("107.63");
    r.memberDiscount = QStringLiteral("0");
    return r;
}

// GB18030 contains GBK, and for the text used here its bytes match what the printer and the
// receipt file receive.
QByteArray gbk(const QString& text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

// Yields "<missing>" when the file cannot be opened, so a missing device never passes for an empty
// one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Creates the file, or empties it if it exists, so it can act as a blank device; the result tells
// whether the open worked.
bool touch(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

QString spaces(int n)
{
    return QString(n, QLatin1Char(' '));
}

} // namespace

// The slots are declared here and defined below, each data-driven one next to its `_data` table.
class TestPosReceipt final : public QObject
{
    Q_OBJECT

private slots:
    void itemLines_data();
    void itemLines();
    void wholeReceipt();
    void titlesFootersAndStamp_data();
    void titlesFootersAndStamp();
    void printerBytes_data();
    void printerBytes();
    void failingPort_data();
    void failingPort();
    void receiptFileReplacedWhole();
    void settingsRoundTrip();
    void oldSettingsFile_data();
    void oldSettingsFile();
    void settingsProblems_data();
    void settingsProblems();
    void customerDisplayScreens_data();
    void customerDisplayScreens();
    void customerDisplayPort();
    void reprint();
    void portOpenProblem_data();
    void portOpenProblem();
    void portWithoutWriteRight();
    void portChoices();
};

// clang-format off
void TestPosReceipt::itemLines_data()
{
    // Each row gives one item line and the receipt rows expected right under the column header.
    QTest::addColumn<int>("paper");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QStringList>("expected");

    // 76 mm: 40 bytes; name 16, unit 4, quantity 6, price 7, amount 7.
    QTest::newRow("76 chinese") << 76 << "可乐" << "瓶" << "2" << "3.5" << "7"
                                << QStringList{QStringLiteral("可乐") + spaces(12) + "  瓶   2.0   3.50   7.00"};
    // Widths are counted in GBK bytes: "A可乐" is 1+2+2 = 5 bytes, so 11 spaces pad it to 16, where
    // "可乐" (4 bytes) takes 12. A quantity keeps at least one decimal (2 gives "2.0", 1.25 stays),
    // and price and amount get two.
    QTest::newRow("76 odd byte length") << 76 << "A可乐" << "瓶" << "1.25" << "12" << "15"
                                        << QStringList{QStringLiteral("A可乐") + spaces(11) +
                                                       "  瓶  1.25  12.00  15.00"};
    // "can" is 3 bytes, so it is right-aligned in the 4-byte unit column with one leading space.
    QTest::newRow("76 latin") << 76 << "Pepsi" << "can" << "10" << "2" << "20"
                              << QStringList{"Pepsi" + spaces(11) + " can  10.0   2.00  20.00"};
    // 百事可乐 is 8 bytes and Pepsi330 another 8, exactly 16, so the unit column follows with no
    // padding.
    QTest::newRow("76 name fills 16") << 76 << "百事可乐Pepsi330" << "罐" << "1" << "3" << "3"
                                      << QStringList{QStringLiteral("百事可乐Pepsi330") + "  罐   1.0   3.00   3.00"};
    // Too long for its column: on its own line, the figures right-aligned under it.
    QTest::newRow("76 long name") << 76 << "特级东北五常大米礼盒装" << "盒" << "1" << "88" << "88"
                                  << QStringList{QStringLiteral("特级东北五常大米礼盒装"),
                                                 spaces(16) + QStringLiteral("  盒   1.0  88.00  88.00")};
    // Longer than the paper: cut at 39 bytes, never half a character.
    QTest::newRow("76 cut odd") << 76 << "ABC一二三四五六七八九十甲乙丙丁戊己庚辛壬癸" << "个" << "1" << "1" << "1"
                                << QStringList{QStringLiteral("ABC一二三四五六七八九十甲乙丙丁戊己庚辛"),
                                               spaces(16) + QStringLiteral("  个   1.0   1.00   1.00")};
    // Figures wider than their columns keep a space between them and move under the name.
    QTest::newRow("76 wide figures") << 76 << "金条" << "根" << "100" << "12345.5" << "1234550"
                                     << QStringList{QStringLiteral("金条"),
                                                    spaces(10) + QStringLiteral("  根 100.0 12345.50 1234550.00")};
    // 58 mm: 32 bytes; the name on its own line, unit 4, quantity 7, price 10, amount 11.
    QTest::newRow("58 chinese") << 58 << "可乐" << "瓶" << "2" << "3.5" << "7"
                                << QStringList{QStringLiteral("可乐"), QStringLiteral("  瓶    2.0      3.50       7.00")};
    // On 58 mm the cut is at 32 bytes: X plus 16 characters is 33 bytes, and X plus 15 is 31,
    // because a 16th character would need bytes 32 and 33.
    QTest::newRow("58 cut odd") << 58 << "X一二三四五六七八九十甲乙丙丁戊己" << "个" << "3" << "1" << "3"
                                << QStringList{QStringLiteral("X一二三四五六七八九十甲乙丙丁戊"),
                                               QStringLiteral("  个    3.0      1.00       3.00")};
    // The emoji has no GBK form and comes out as "?", and the escape character comes out as a
    // space, so no control byte reaches the printer.
    QTest::newRow("58 outside gbk") << 58 << "可乐😀\x1B" << "瓶" << "1" << "3" << "3"
                                    << QStringList{QStringLiteral("可乐? "),
                                                   QStringLiteral("  瓶    1.0      3.00       3.00")};
}
// clang-format on

void TestPosReceipt::itemLines()
{
    QFETCH(int, paper);
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(QString, amount);
    QFETCH(QStringList, expected);
    // Every setting except the width keeps its default, so titles and footers stay as they are by
    // default.
    PosPrintSettings s;
    s.paperWidth = paper;
    const PosReceipt r = sale(
        {{name, unit, Decimal::fromText(quantity), Decimal::fromText(price), Decimal::fromText(amount)}});
    const QStringList text = PosReceiptText(r, s);
    // The same 40 and 32 byte widths that the rows above assume.
    const int columns = paper == 76 ? 40 : 32;

    // Every line, as the printer gets it, fits the paper.
    const QList<QByteArray> encoded = PosReceiptFileBytes(text).split('\n');
    for (QByteArray line : encoded) {
        line.chop(line.endsWith('\r') ? 1 : 0);
        QVERIFY2(line.size() <= columns, line.constData());
    }
    // 76 mm has one header row. 58 mm has 商品名称 alone and then a second row with the figure
    // headings, so the items start one or two rows below.
    const qsizetype head = text.indexOf(paper == 76 ? QStringLiteral("商品名称") + spaces(8) +
                                                          QStringLiteral("单位  数量   单价   金额")
                                                    : QStringLiteral("商品名称"));
    // Greater than zero, because the title and sale details always come before the header.
    QVERIFY(head > 0);
    const qsizetype first = head + (paper == 76 ? 1 : 2);
    if (paper == 58)
        QCOMPARE(text.at(head + 1), QStringLiteral("单位   数量      单价       金额"));
    QCOMPARE(text.mid(first, expected.size()), expected);
    // The dash rule must follow the expected rows at once, so no item produced extra lines.
    QCOMPARE(text.at(first + expected.size()), QString(columns, QLatin1Char('-')));
}

void TestPosReceipt::wholeReceipt()
{
    PosPrintSettings s;
    s.paperWidth = 76;
    const QString dashes(40, QLatin1Char('-'));
    // The default title 铭泽商行购物清单 is 16 bytes, centred on 40 as (40 − 16) / 2 = 12 leading spaces.
    const QStringList expected{
        spaces(12) + QStringLiteral("铭泽商行购物清单"),
        dashes,
        QStringLiteral("收银员:888       单号:POS261212163001()"),
        QStringLiteral("日期:2026-12-12  时间:16:30:01"),
        dashes,
        QStringLiteral("商品名称") + spaces(8) + QStringLiteral("单位  数量   单价   金额"),
        QStringLiteral("可乐") + spaces(14) + QStringLiteral("瓶   2.0   3.50   7.00"),
        QStringLiteral("Pepsi百事可乐     罐  1.25  80.50 100.63"),
        dashes,
        QStringLiteral("合计金额:107.63    折扣:   0"),
        QStringLiteral(" "),
        QStringLiteral("谢谢您的惠顾!欢迎下次再次光临!"),
        QStringLiteral("祝生活愉快!"),
        QStringLiteral(" "),
        QStringLiteral(" "),
    };
    // Uses the default titles and footers of PosPrintSettings.
    QCOMPARE(PosReceiptText(sale(), s), expected);

    // What was forgiven is shown with what was paid.
    PosReceipt forgiving = sale();
    // 107.63 − 0.63 gives 107.00 received. The total row stays as it was, and the blank row after
    // it is replaced by the forgiven amount.
    forgiving.forgiven = Decimal::fromText(u"0.63");
    const QStringList text = PosReceiptText(forgiving, s);
    QCOMPARE(text.at(9), expected.at(9));
    QCOMPARE(text.at(10), QStringLiteral("去零头:0.63    实收金额:107.00"));
}

void TestPosReceipt::titlesFootersAndStamp_data()
{
    QTest::addColumn<int>("paper");
    QTest::addColumn<bool>("stamp");
    QTest::addColumn<QStringList>("top");
    QTest::addColumn<QStringList>("bottom");
    const QString title1 = QStringLiteral("铭泽超市 (中山路店)");
    const QString footer = QStringLiteral("凭小票七日内可退换，发票请到服务台开具。Tel 0755-1234567");
    // Title 1 is 19 bytes, so it is centred with (32 − 19) / 2 = 6 spaces on 58 mm and (40 − 19) /
    // 2 = 10 on 76 mm. Title 2 is 8 bytes, giving 12 and 16 spaces. The first footer is broken
    // into lines no wider than the paper.
    QTest::newRow("58") << 58 << false
                        << QStringList{spaces(6) + title1, spaces(12) + QStringLiteral("欢迎光临"),
                                       QString(32, QLatin1Char('-'))}
                        << QStringList{QStringLiteral(" "),
                                       QStringLiteral("凭小票七日内可退换，"),
                                       QStringLiteral("发票请到服务台开具。Tel"),
                                       QStringLiteral("0755-1234567"),
                                       QStringLiteral("多谢惠顾"),
                                       QStringLiteral(" "),
                                       QStringLiteral(" ")};
    // With the stamp space switched on, four more blank rows come between the total and the
    // footers than in the 58 mm row.
    QTest::newRow("76 with stamp") << 76 << true
                                   << QStringList{spaces(10) + title1,
                                                  spaces(16) + QStringLiteral("欢迎光临"),
                                                  QString(40, QLatin1Char('-'))}
                                   << QStringList{QStringLiteral(" "),
                                                  QStringLiteral(" "),
                                                  QStringLiteral(" "),
                                                  QStringLiteral(" "),
                                                  QStringLiteral(" "),
                                                  QStringLiteral("凭小票七日内可退换，发票请到服务台开具。"),
                                                  QStringLiteral("Tel 0755-1234567"),
                                                  QStringLiteral("多谢惠顾"),
                                                  QStringLiteral(" "),
                                                  QStringLiteral(" ")};
}

void TestPosReceipt::titlesFootersAndStamp()
{
    QFETCH(int, paper);
    QFETCH(bool, stamp);
    QFETCH(QStringList, top);
    QFETCH(QStringList, bottom);
    PosPrintSettings s;
    s.paperWidth = paper;
    s.blankForStamp = stamp;
    s.title1 = QStringLiteral("铭泽超市 (中山路店)");
    s.title2 = QStringLiteral("欢迎光临");
    s.footer1 = QStringLiteral("凭小票七日内可退换，发票请到服务台开具。Tel 0755-1234567");
    s.footer2 = QStringLiteral("多谢惠顾");
    const QStringList text = PosReceiptText(sale(), s);
    QCOMPARE(text.mid(0, top.size()), top);
    QCOMPARE(text.mid(text.size() - bottom.size()), bottom);
    // The row just above the footer block must be the total, so nothing else sits between them.
    QVERIFY(text.at(text.size() - bottom.size() - 1).startsWith(QStringLiteral("合计金额:")));
}

void TestPosReceipt::printerBytes_data()
{
    QTest::addColumn<bool>("print");
    QTest::addColumn<bool>("drawer");
    QTest::newRow("receipt") << true << false;
    QTest::newRow("receipt and drawer") << true << true;
    QTest::newRow("drawer only") << false << true;
    QTest::newRow("neither") << false << false;
}

// A plain file stands in for the device: it gets exactly what the printer would. A payment
// without a receipt kicks the drawer alone; saving a receipt file alone never does.
void TestPosReceipt::printerBytes()
{
    QFETCH(bool, print);
    QFETCH(bool, drawer);
    QTemporaryDir dir;
    // A plain file named like a printer; the receipt file goes into the same folder.
    const QString device = dir.filePath(QStringLiteral("lp0"));
    QVERIFY(touch(device));
    PosPrintSettings s;
    s.printReceipt = print;
    s.openDrawer = drawer;
    s.printerPort = device;
    const PosReceipt r = sale();
    // An empty string means no problem to show.
    QCOMPARE(WriteAndPrintReceipt(dir.path(), r, s), QString());
    // When not printing, the device stays empty after the sale, even with the drawer switched on.
    if (!print)
        QCOMPARE(readAll(device), QByteArray());
    // The drawer is then opened by its own call; in the "neither" row that call must write
    // nothing.
    if (!print)
        QCOMPARE(OpenCashDrawer(s), QString());

    const QStringList lines = PosReceiptText(r, s);
    // The expected bytes are built piece by piece: a two-byte prefix whenever anything is sent,
    // the GBK text and a seven-byte trailer when printing, then five bytes for the drawer.
    QByteArray expected = print || drawer ? QByteArray("\x1B\x40", 2) : QByteArray();
    if (print) {
        expected += gbk(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        expected += QByteArray("\x1B\x64\x03\x1D\x56\x42\x00", 7);
    }
    if (drawer)
        expected += QByteArray("\x1B\x70\x00\x19\xFA", 5);
    const QByteArray written = readAll(device);
    // Compared as spaced hex, so a failure shows which byte differs.
    QCOMPARE(written.toHex(' '), expected.toHex(' '));
    if (print)
        QVERIFY(written.contains(gbk(QStringLiteral("可乐\n  瓶    2.0      3.50       7.00\n"))));
    if (print)
        QCOMPARE(PosReceiptPrinterBytes(lines, true, drawer), expected);
    // The file copy is the plain GBK text.
    QCOMPARE(readAll(dir.filePath(QStringLiteral("output.txt"))),
             gbk(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

// clang-format off
void TestPosReceipt::failingPort_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("message");
    // An empty port is reported before any attempt to open it.
    QTest::newRow("none") << "" << "销售已保存。小票打印失败: 请选择打印机端口!";
    QTest::newRow("missing device") << "/nonexistent/usb/lp0"
                                    << "销售已保存。小票打印失败: 端口 /nonexistent/usb/lp0 不存在";
    // `<dir>` is a placeholder for the temporary folder, whose path is known only when the test
    // runs. A folder is not a device, and the message for it ends with the system's error text.
    QTest::newRow("not a device") << "<dir>" << "销售已保存。小票打印失败: 无法打开端口 <dir>：";
    // A queue name that no print system will have, so the queue is reported as failing.
    QTest::newRow("cups queue") << "cups:mzt-no-such-queue" << "销售已保存。小票打印失败: 打印队列 mzt-no-such-queue ";
}
// clang-format on

void TestPosReceipt::failingPort()
{
    QFETCH(QString, port);
    QFETCH(QString, message);
    QTemporaryDir dir;
    port.replace(QStringLiteral("<dir>"), dir.path());
    message.replace(QStringLiteral("<dir>"), dir.path());
    PosPrintSettings s;
    s.printReceipt = true;
    s.printerPort = port;
    const QString shown = WriteAndPrintReceipt(dir.path(), sale(), s);
    // Only the start is checked, because some messages go on with system error text.
    QVERIFY2(shown.startsWith(message), qPrintable(shown));
    // The receipt file is written all the same, and nothing was created in place of the device.
    QCOMPARE(readAll(dir.filePath(QStringLiteral("output.txt"))),
             PosReceiptFileBytes(PosReceiptText(sale(), s)));
    // A missing device path must not lead to its folders being created.
    QVERIFY(!QFile::exists(QStringLiteral("/nonexistent")));

    // A drawer on the same port fails for the same reason.
    s.openDrawer = true;
    // The reason is the message after the sale prefix; the drawer message carries the same reason
    // behind its own prefix.
    const QString reason = message.mid(QStringLiteral("销售已保存。小票打印失败: ").size());
    const QString drawer = OpenCashDrawer(s);
    QVERIFY2(drawer.startsWith(QStringLiteral("钱箱没有打开：") + reason), qPrintable(drawer));
}

void TestPosReceipt::receiptFileReplacedWhole()
{
    QTemporaryDir dir;
    PosPrintSettings s;
    QList<PosReceiptLine> many;
    // Forty lines make the first file much longer than the second, so any tail left from it would
    // show.
    for (int i = 0; i < 40; ++i)
        many.append({QStringLiteral("商品%1").arg(i), QStringLiteral("个"), dec("1"), dec("1"), dec("1")});
    QCOMPARE(WriteAndPrintReceipt(dir.path(), sale(many), s), QString());
    QCOMPARE(WriteAndPrintReceipt(dir.path(), sale(), s), QString());
    QCOMPARE(readAll(dir.filePath(QStringLiteral("output.txt"))),
             PosReceiptFileBytes(PosReceiptText(sale(), s)));
    // No temporary or backup files may be left beside output.txt.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("output.txt")});

    // A folder that cannot take the file says so.
    const QString shown = WriteAndPrintReceipt(dir.filePath(QStringLiteral("missing")), sale(), s);
    QVERIFY2(shown.startsWith(QStringLiteral("销售已保存。小票文件 ")), qPrintable(shown));
}

void TestPosReceipt::settingsRoundTrip()
{
    QTemporaryDir dir;
    PosPrintSettings s;
    s.title1 = QStringLiteral("铭泽超市");
    s.title2 = QStringLiteral("Welcome 欢迎");
    s.footer1 = QStringLiteral("谢谢惠顾");
    s.footer2 = QStringLiteral("Tel: 0755=123");
    s.printReceipt = true;
    s.customerDisplay = true;
    s.openDrawer = true;
    s.blankForStamp = true;
    s.paperWidth = 76;
    s.printerPort = QStringLiteral("/dev/ttyUSB0");
    s.serialSpeed = 19200;
    s.displayPort = QStringLiteral("/dev/ttyS1");
    s.displayKind = PosPrintSettings::Display::Text;
    s.displaySpeed = 4800;
    QVERIFY(SavePosPrintSettings(dir.path(), s));

    const PosPrintSettings back = LoadPosPrintSettings(dir.path());
    QCOMPARE(back.title1, s.title1);
    QCOMPARE(back.title2, s.title2);
    QCOMPARE(back.footer1, s.footer1);
    QCOMPARE(back.footer2, s.footer2);
    QVERIFY(back.printReceipt && back.customerDisplay && back.openDrawer && back.blankForStamp);
    QCOMPARE(back.paperWidth, 76);
    // A device port is saved as printer type "0" and a `cups:` port as "1", as the second save
    // below shows.
    QCOMPARE(back.printerType, QStringLiteral("0"));
    QCOMPARE(back.printerPort, s.printerPort);
    QCOMPARE(back.serialSpeed, 19200);
    QCOMPARE(back.displayPort, s.displayPort);
    QCOMPARE(back.displayKind, PosPrintSettings::Display::Text);
    QCOMPARE(back.displaySpeed, 4800);

    // The keys stand in the file as they are named, readable by any INI reader.
    const QString text = QString::fromUtf8(readAll(dir.filePath(QStringLiteral("posset.ini"))));
    // Key names and values are checked as literal text in section [currensys], so other readers of
    // the same file find them.
    for (const char* line :
         {"[currensys]", "销售单标题1=铭泽超市", "是否打印小票=1", "顾客显示屏开启=1", "开钱箱=1",
          "留空白行盖发票章=1", "小票宽度=76", "打印机类型=0", "打印机端口=/dev/ttyUSB0",
          "顾客显示屏类型=文本", "顾客显示屏速率=4800"})
        QVERIFY2(text.contains(QString::fromUtf8(line)), line);

    // Back to the defaults: all switches off and 58 mm paper, with only a print queue port set.
    s = {};
    s.printerPort = QStringLiteral("cups:counter");
    QVERIFY(SavePosPrintSettings(dir.path(), s));
    const PosPrintSettings off = LoadPosPrintSettings(dir.path());
    QVERIFY(!off.printReceipt && !off.customerDisplay && !off.openDrawer && !off.blankForStamp);
    QCOMPARE(off.paperWidth, 58);
    QCOMPARE(off.printerType, QStringLiteral("1"));
    QCOMPARE(off.printerPort, QStringLiteral("cups:counter"));
    QCOMPARE(off.title1, QString());
    QVERIFY(QString::fromUtf8(readAll(dir.filePath(QStringLiteral("posset.ini"))))
                .contains(QStringLiteral("顾客显示屏类型=无")));
    // With no display, the type is written as 无 and read back as Led.
    QCOMPARE(off.displayKind, PosPrintSettings::Display::Led);
}

// clang-format off
void TestPosReceipt::oldSettingsFile_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("expectedPort");
    QTest::addColumn<int>("expectedWidth");
    // LPTn maps to /dev/lp(n−1) and COMn to /dev/ttyS(n−1), whatever the case. Any width other
    // than 76, such as 80 or an empty one, becomes 58. A device path is kept as it is.
    QTest::newRow("LPT1") << "LPT1" << "58" << "/dev/lp0" << 58;
    QTest::newRow("COM2") << "COM2" << "76" << "/dev/ttyS1" << 76;
    QTest::newRow("lpt4") << "lpt4" << "80" << "/dev/lp3" << 58;
    QTest::newRow("device") << "/dev/usb/lp0" << "" << "/dev/usb/lp0" << 58;
}
// clang-format on

void TestPosReceipt::oldSettingsFile()
{
    QFETCH(QString, port);
    QFETCH(QString, width);
    QFETCH(QString, expectedPort);
    QFETCH(int, expectedWidth);
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("posset.ini")));
    ini.setValue(QStringLiteral("currensys"), QStringLiteral("打印机端口"), port);
    ini.setValue(QStringLiteral("currensys"), QStringLiteral("小票宽度"), width);
    ini.setValue(QStringLiteral("currensys"), QStringLiteral("是否打印小票"), QStringLiteral("1"));
    QVERIFY(ini.save());
    const PosPrintSettings s = LoadPosPrintSettings(dir.path());
    QCOMPARE(s.printerPort, expectedPort);
    QCOMPARE(s.paperWidth, expectedWidth);
    QVERIFY(s.printReceipt);
    // With no speed key in the file, the serial speed is 9600.
    QCOMPARE(s.serialSpeed, 9600);
    // Without its own keys the display is an LED one at the printer's speed.
    QCOMPARE(s.displayKind, PosPrintSettings::Display::Led);
    QCOMPARE(s.displaySpeed, 9600);
}

// clang-format off
void TestPosReceipt::settingsProblems_data()
{
    QTest::addColumn<bool>("print");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("display");
    QTest::addColumn<QString>("displayPort");
    QTest::addColumn<int>("speed");
    QTest::addColumn<QString>("problem");
    // A port made only of a space counts as no port.
    QTest::newRow("printing without port") << true << " " << false << "" << 9600 << "请选择打印机端口!";
    QTest::newRow("not printing") << false << "" << false << "" << 9600 << "";
    // A display switched on without a port is reported even when the printer is set up.
    QTest::newRow("display without port") << true << "cups:a" << true << "" << 9600 << "请选择顾客显示屏端口!";
    QTest::newRow("display on cups") << false << "" << true << "cups:a" << 9600 << "顾客显示屏须接在串口上!";
    // 1000 is not an accepted serial speed, while 115200 in the last row is.
    QTest::newRow("odd speed") << true << "/dev/ttyS0" << false << "" << 1000 << "不支持的串口速率 1000";
    QTest::newRow("all set") << true << "/dev/ttyS0" << true << "/dev/ttyUSB0" << 115200 << "";
}
// clang-format on

void TestPosReceipt::settingsProblems()
{
    QFETCH(bool, print);
    QFETCH(QString, port);
    QFETCH(bool, display);
    QFETCH(QString, displayPort);
    QFETCH(int, speed);
    QFETCH(QString, problem);
    PosPrintSettings s;
    s.printReceipt = print;
    s.printerPort = port;
    s.customerDisplay = display;
    s.displayPort = displayPort;
    s.serialSpeed = speed;
    // The empty string means the settings have nothing to report.
    QCOMPARE(PosPrintSettingsProblem(s), problem);
}

// clang-format off
void TestPosReceipt::customerDisplayScreens_data()
{
    QTest::addColumn<bool>("text");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray esc("\x1B");
    // LED rows use the display's own control sequences. In the text rows, each screen after the
    // clear byte is two lines of 20 columns, label on the left and amount on the right.
    QTest::newRow("led start") << false << "start" << QByteArray("\x1B@\x0C\x1Bs0");
    QTest::newRow("led scanned") << false << "scanned" << esc + "s1" + esc + "QA12.50\r" + esc + "s2" + esc + "QA1234.00\r";
    QTest::newRow("led due") << false << "due" << esc + "s2" + esc + "QA1234.00\r";
    QTest::newRow("led paid") << false << "paid" << esc + "s3" + esc + "QA1234.00\r";
    QTest::newRow("led change, negative shows its size") << false << "change" << esc + "s4" + esc + "QA1234.00\r";
    QTest::newRow("led clear") << false << "clear" << QByteArray("\x0C\x1Bs0");
    QTest::newRow("text start") << true << "start" << QByteArray("\x1B@\x0C");
    QTest::newRow("text scanned") << true << "scanned" << QByteArray("\x0C" "PRICE          12.50" "TOTAL        1234.00");
    QTest::newRow("text due") << true << "due" << QByteArray("\x0C" "TOTAL        1234.00" "                    ");
    QTest::newRow("text paid") << true << "paid" << QByteArray("\x0C" "TOTAL          12.50" "PAID         1234.00");
    QTest::newRow("text change") << true << "change" << QByteArray("\x0C" "PAID           12.50" "CHANGE       1234.00");
    QTest::newRow("text clear") << true << "clear" << QByteArray("\x0C");
}
// clang-format on

void TestPosReceipt::customerDisplayScreens()
{
    QFETCH(bool, text);
    QFETCH(QString, screen);
    QFETCH(QByteArray, bytes);
    const CustomerDisplay d(text ? PosPrintSettings::Display::Text : PosPrintSettings::Display::Led);
    // Two different amounts, so the output shows which value goes to which place.
    const Decimal small = dec("12.5");
    const Decimal big = dec("1234");
    QByteArray out;
    if (screen == QLatin1String("start"))
        out = d.start();
    else if (screen == QLatin1String("scanned"))
        out = d.scanned(small, big);
    else if (screen == QLatin1String("due"))
        out = d.due(big);
    else if (screen == QLatin1String("paid"))
        out = d.paid(small, big);
    else if (screen == QLatin1String("change"))
        out = d.change(small, text ? big : Decimal() - big);
    else
        out = d.clear();
    QCOMPARE(out, bytes);
    // A line display's screen is exactly two lines of 20 columns after its clear.
    if (text && out.size() > 1 && out.at(0) == '\x0C')
        QCOMPARE(out.size(), 1 + 2 * CustomerDisplay::Columns);
}

void TestPosReceipt::customerDisplayPort()
{
    QTemporaryDir dir;
    const QString device = dir.filePath(QStringLiteral("ttyS0"));
    QVERIFY(touch(device));
    PosPrintSettings s;
    s.displayPort = device;
    // With the display switched off, the call reports nothing and writes nothing.
    QCOMPARE(SendToCustomerDisplay(s, "A"), QString());
    QCOMPARE(readAll(device), QByteArray()); // switched off

    s.customerDisplay = true;
    // Each send is added to the end of what was written before, so two sends leave "AB".
    QCOMPARE(SendToCustomerDisplay(s, "A"), QString());
    QCOMPARE(SendToCustomerDisplay(s, "B"), QString());
    QCOMPARE(readAll(device), QByteArray("AB"));

    s.displayPort = QStringLiteral("cups:counter");
    // A print queue cannot drive a display, and the port is refused before anything is written.
    QCOMPARE(SendToCustomerDisplay(s, "C"), QStringLiteral("顾客显示屏没有显示：顾客显示屏须接在串口上!"));
    s.displayPort = dir.filePath(QStringLiteral("gone"));
    QCOMPARE(SendToCustomerDisplay(s, "C"),
             QStringLiteral("顾客显示屏没有显示：端口 %1 不存在").arg(s.displayPort));
}

void TestPosReceipt::reprint()
{
    PosPrintSettings s;
    s.title2 = QStringLiteral("欢迎光临");
    PosReceipt again = sale();
    again.reprint = true;
    const QStringList first = PosReceiptText(sale(), s);
    const QStringList second = PosReceiptText(again, s);
    // "重印" stands centred under the titles; the rest is the same receipt.
    QCOMPARE(second.size(), first.size() + 1);
    // 重印 is 4 bytes, centred on the default 58 mm width as (32 − 4) / 2 = 14 spaces.
    QCOMPARE(second.at(2), spaces(14) + QStringLiteral("重印"));
    QStringList without = second;
    without.removeAt(2);
    QCOMPARE(without, first);

    // Printed whatever 是否打印小票 says, without the drawer; the receipt file is not touched.
    QTemporaryDir dir;
    s.printerPort = dir.filePath(QStringLiteral("lp0"));
    s.openDrawer = true;
    QVERIFY(touch(s.printerPort));
    // 是否打印小票 is off by default, yet the reprint is printed. The printer gets no drawer bytes even
    // with openDrawer set.
    QCOMPARE(ReprintReceipt(sale(), s), QString());
    QCOMPARE(readAll(s.printerPort), PosReceiptPrinterBytes(second, true, false));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("output.txt"))));

    s.printerPort = dir.filePath(QStringLiteral("lp9"));
    // A reprint saves no sale, so its message has no sale-saved prefix.
    QCOMPARE(ReprintReceipt(sale(), s), QStringLiteral("小票打印失败: 端口 %1 不存在").arg(s.printerPort));
}

// clang-format off
void TestPosReceipt::portOpenProblem_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("group"); // the group the message names; empty: none
    // A permission error on a printer device asks for the lp group, and on a serial device
    // (ttyUSB, ttyACM, ttyS) for the dialout group. Busy and vanished devices get no group hint.
    QTest::newRow("usb printer") << "/dev/usb/lp0" << EACCES << "lp";
    QTest::newRow("parallel printer") << "/dev/lp1" << EPERM << "lp";
    QTest::newRow("usb serial") << "/dev/ttyUSB0" << EACCES << "dialout";
    QTest::newRow("usb modem line") << "/dev/ttyACM0" << EACCES << "dialout";
    QTest::newRow("serial") << "/dev/ttyS0" << EPERM << "dialout";
    QTest::newRow("busy") << "/dev/ttyS0" << EBUSY << "";
    QTest::newRow("gone") << "/dev/usb/lp0" << ENODEV << "";
}
// clang-format on

void TestPosReceipt::portOpenProblem()
{
    QFETCH(QString, path);
    QFETCH(int, error);
    QFETCH(QString, group);
    const QString text = PortOpenProblem(path, error);
    QVERIFY2(text.startsWith(QStringLiteral("无法打开端口 %1：").arg(path)), qPrintable(text));
    QCOMPARE(text.contains(QStringLiteral("请把当前用户加入")), !group.isEmpty());
    if (!group.isEmpty())
        QVERIFY2(text.contains(QStringLiteral("请把当前用户加入 %1 组").arg(group)), qPrintable(text));
}

void TestPosReceipt::portWithoutWriteRight()
{
    // root ignores file permissions, so the open would not fail.
    if (geteuid() == 0)
        QSKIP("root may write any file; the errno mapping is tested on its own");
    QTemporaryDir dir;
    const QString device = dir.filePath(QStringLiteral("ttyUSB0"));
    QVERIFY(touch(device));
    // Owner-read only, so opening for writing fails with a permission error. The ttyUSB0 name
    // makes the hint name the dialout group.
    QVERIFY(QFile::setPermissions(device, QFileDevice::ReadOwner));
    const QString problem = SendToPort(device, 9600, "x");
    QVERIFY2(problem.contains(QStringLiteral("请把当前用户加入 dialout 组")), qPrintable(problem));
}

void TestPosReceipt::portChoices()
{
    QTemporaryDir dev;
    QVERIFY(QDir(dev.path()).mkpath(QStringLiteral("usb")));
    // A fake /dev tree: tty1 and sda must be left out, and usb/lp1 sits in a subfolder.
    for (const char* name : {"lp0", "usb/lp1", "ttyS10", "ttyS2", "ttyUSB0", "ttyACM0", "tty1", "sda"})
        QVERIFY(touch(dev.filePath(QString::fromLatin1(name))));
    QStringList devices;
    for (const QString& p : PosPrinterPortChoices(dev.path())) {
        // `cups:` choices depend on the print queues of the host, so only device paths are
        // compared, relative to the fake folder.
        if (!p.startsWith(QLatin1String("cups:")))
            devices.append(p.mid(dev.path().size() + 1));
    }
    // ttyS2 comes before ttyS10, so numbers are compared by value and not as text.
    QCOMPARE(devices, (QStringList{QStringLiteral("lp0"), QStringLiteral("usb/lp1"), QStringLiteral("ttyS2"),
                                   QStringLiteral("ttyS10"), QStringLiteral("ttyUSB0"),
                                   QStringLiteral("ttyACM0")}));
    // Decided from the path alone: the tested ports do not exist on the host.
    QVERIFY(IsSerialPort(QStringLiteral("/dev/ttyUSB0")));
    QVERIFY(!IsSerialPort(QStringLiteral("/dev/usb/lp0")));
    QVERIFY(!IsSerialPort(QStringLiteral("cups:ttyS")));
}

// Creates a QCoreApplication with no GUI and runs every slot of TestPosReceipt.
QTEST_GUILESS_MAIN(TestPosReceipt)
#include "tst_posreceipt.moc"
