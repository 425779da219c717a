/*
 * Tests the printer and display settings dialog against posset.ini in the session folder.
 * writeOldFile writes a full set of keys under one section, as an older workstation stored them.
 * The tests open the dialog on that file, change fields, press OK, cancel or Escape, then read the
 * file or the reloaded settings back. A refused OK, or any way of closing without saving, must
 * leave the file's bytes unchanged, which is checked by reading the whole file before and after.
 */
#include "testdb.h"

#include "inifile.h"
#include "pos_frm.h"
#include "posreceipt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace mzt;
using namespace mzt::test;

namespace {

QString iniPath(const TestSession& s)
{
    // Settings are read from and written to this path inside the session's own folder, so each
    // test starts from its own file.
    return QDir(s.folder()).filePath(QStringLiteral("posset.ini"));
}

QByteArray readAll(const QString& path)
{
    // Returns the whole file, or empty bytes when it cannot be opened, so a missing file compares
    // as empty.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file as an older workstation left it.
void writeOldFile(const TestSession& s)
{
    IniFile ini(iniPath(s));
    const QString sec = QStringLiteral("currensys");
    ini.setValue(sec, QStringLiteral("销售单标题1"), QStringLiteral("铭泽超市"));
    ini.setValue(sec, QStringLiteral("销售单脚注2"), QStringLiteral("欢迎再来"));
    ini.setValue(sec, QStringLiteral("是否打印小票"), QStringLiteral("1"));
    ini.setValue(sec, QStringLiteral("顾客显示屏开启"), QStringLiteral("0"));
    ini.setValue(sec, QStringLiteral("开钱箱"), QStringLiteral("1"));
    ini.setValue(sec, QStringLiteral("留空白行盖发票章"), QStringLiteral("1"));
    ini.setValue(sec, QStringLiteral("小票宽度"), QStringLiteral("76"));
    ini.setValue(sec, QStringLiteral("打印机类型"), QStringLiteral("1"));
    ini.setValue(sec, QStringLiteral("打印机端口"), QStringLiteral("LPT1"));
    QVERIFY(ini.save());
}

} // namespace

class TestPosPrintWindow final : public QObject
{
    Q_OBJECT

private slots:
    void showsAndSaves();
    void refusesIncomplete_data();
    void refusesIncomplete();
    void closesWithoutSaving_data();
    void closesWithoutSaving();
    void portKind_data();
    void portKind();
};

void TestPosPrintWindow::showsAndSaves()
{
    TestSession s(false);
    writeOldFile(s);
    Tfrm_printer_set w(s.session());
    QCOMPARE(w.windowTitle(), QStringLiteral("打印设置"));
    QCOMPARE(w.title1Box()->text(), QStringLiteral("铭泽超市"));
    QCOMPARE(w.footer2Box()->text(), QStringLiteral("欢迎再来"));
    // The stored 1 and 0 flags show as checked print, drawer and stamp boxes and an unchecked
    // display box.
    QVERIFY(w.printBox()->isChecked() && w.drawerBox()->isChecked() && w.stampBox()->isChecked());
    QVERIFY(!w.displayBox()->isChecked());
    QVERIFY(w.width76Box()->isChecked() && !w.width58Box()->isChecked());
    // The old LPT1 port comes up as /dev/lp0, classed 并口, with the speed box at 9600.
    QCOMPARE(w.portBox()->currentText(), QStringLiteral("/dev/lp0"));
    QCOMPARE(w.portKindLabel()->text(), QStringLiteral("并口"));
    QCOMPARE(w.speedBox()->currentText(), QStringLiteral("9600"));

    w.show();
    // title2 is typed with spaces around it; the saved value comes back trimmed.
    w.title2Box()->setText(QStringLiteral("  中山路店 "));
    w.footer1Box()->setText(QStringLiteral("凭小票退换"));
    w.width58Box()->setChecked(true);
    w.stampBox()->setChecked(false);
    w.portBox()->setEditText(QStringLiteral("/dev/ttyUSB0"));
    w.speedBox()->setCurrentText(QStringLiteral("38400"));
    w.displayBox()->setChecked(true);
    w.displayPortBox()->setEditText(QStringLiteral("/dev/ttyS1"));
    // Checking the display box enables its kind and speed boxes.
    QVERIFY(w.displayKindBox()->isEnabled() && w.displaySpeedBox()->isEnabled());
    // The display kind is chosen by its item data, the int value of Display::Text, not by its
    // text.
    w.displayKindBox()->setCurrentIndex(w.displayKindBox()->findData(int(PosPrintSettings::Display::Text)));
    w.displaySpeedBox()->setCurrentText(QStringLiteral("2400"));
    // A picture of the filled window for whoever asks for one.
    if (const QString folder = qEnvironmentVariable("MZT_SHOTS"); !folder.isEmpty())
        QVERIFY(QDir().mkpath(folder) && w.grab().save(folder + QStringLiteral("/pos_printer_set.png")));
    w.okButton()->click();
    QCOMPARE(s.prompter().texts(), QStringList());
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(!w.isVisible());

    // The settings are reloaded through LoadPosPrintSettings. title1 and footer2 are kept from the
    // old file, the changed fields are saved, and printer type becomes 0 for the serial port
    // /dev/ttyUSB0 where the old file had 1.
    const PosPrintSettings back = LoadPosPrintSettings(s.folder());
    QCOMPARE(back.title1, QStringLiteral("铭泽超市"));
    QCOMPARE(back.title2, QStringLiteral("中山路店"));
    QCOMPARE(back.footer1, QStringLiteral("凭小票退换"));
    QCOMPARE(back.footer2, QStringLiteral("欢迎再来"));
    QVERIFY(back.printReceipt && back.openDrawer && back.customerDisplay && !back.blankForStamp);
    QCOMPARE(back.paperWidth, 58);
    QCOMPARE(back.printerPort, QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(back.printerType, QStringLiteral("0"));
    QCOMPARE(back.serialSpeed, 38400);
    QCOMPARE(back.displayPort, QStringLiteral("/dev/ttyS1"));
    QCOMPARE(back.displayKind, PosPrintSettings::Display::Text);
    QCOMPARE(back.displaySpeed, 2400);
}

void TestPosPrintWindow::refusesIncomplete_data()
{
    QTest::addColumn<bool>("print");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("display");
    QTest::addColumn<QString>("displayPort");
    QTest::addColumn<QString>("message");
    // Each row gives the one message OK must show: printing with no port, a display whose port is
    // blank, and a display on a print queue instead of a serial port.
    QTest::newRow("printing without port") << true << "" << false << ""
                                           << "请选择打印机端口!";
    QTest::newRow("display without port") << false << "" << true << " "
                                          << "请选择顾客显示屏端口!";
    QTest::newRow("display on a print queue") << false << "" << true << "cups:counter"
                                              << "顾客显示屏须接在串口上!";
}

void TestPosPrintWindow::refusesIncomplete()
{
    QFETCH(bool, print);
    QFETCH(QString, port);
    QFETCH(bool, display);
    QFETCH(QString, displayPort);
    QFETCH(QString, message);
    TestSession s(false);
    writeOldFile(s);
    // The file's bytes are captured before the dialog opens; after the refusal they must match,
    // even though the title was changed.
    const QByteArray before = readAll(iniPath(s));
    Tfrm_printer_set w(s.session());
    w.show();
    w.title1Box()->setText(QStringLiteral("改过的标题"));
    w.printBox()->setChecked(print);
    w.portBox()->setEditText(port);
    w.displayBox()->setChecked(display);
    w.displayPortBox()->setEditText(displayPort);
    w.okButton()->click();
    QCOMPARE(s.prompter().texts(), QStringList{message});
    QVERIFY(w.isVisible());
    QCOMPARE(readAll(iniPath(s)), before);
}

void TestPosPrintWindow::closesWithoutSaving_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("取  消") << false;
    QTest::newRow("Esc") << true;
}

void TestPosPrintWindow::closesWithoutSaving()
{
    QFETCH(bool, escape);
    TestSession s(false);
    writeOldFile(s);
    const QByteArray before = readAll(iniPath(s));
    Tfrm_printer_set w(s.session());
    w.show();
    w.title1Box()->setText(QStringLiteral("不要保存"));
    w.printBox()->setChecked(false);
    // Escape is sent to a child line edit and still closes the dialog. Either way the result is
    // Rejected, the file is unchanged and no prompt appears.
    if (escape)
        QTest::keyClick(w.title1Box(), Qt::Key_Escape);
    else
        w.cancelButton()->click();
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QCOMPARE(readAll(iniPath(s)), before);
    QVERIFY(s.prompter().texts().isEmpty());
}

void TestPosPrintWindow::portKind_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("speed");
    QTest::newRow("usb") << "/dev/usb/lp0"
                         << "并口" << false;
    QTest::newRow("serial") << "/dev/ttyS0"
                            << "串口" << true;
    QTest::newRow("usb serial") << "/dev/ttyUSB1"
                                << "串口" << true;
    QTest::newRow("queue") << "cups:counter"
                           << "打印队列" << false;
    QTest::newRow("none") << ""
                          << "" << false;
}

void TestPosPrintWindow::portKind()
{
    QFETCH(QString, port);
    QFETCH(QString, kind);
    QFETCH(bool, speed);
    TestSession s(false);
    Tfrm_printer_set w(s.session());
    // No old file is written here, so the dialog opens on its defaults: 58 mm width and an empty
    // port.
    QVERIFY(w.width58Box()->isChecked());
    QVERIFY(w.portBox()->currentText().isEmpty());
    w.portBox()->setEditText(port);
    // Typing a port reclassifies it at once: /dev/usb/lp0 is 并口, tty devices are 串口 with the speed
    // box enabled, a cups: name is 打印队列, and an empty port has no kind.
    QCOMPARE(w.portKindLabel()->text(), kind);
    QCOMPARE(w.speedBox()->isEnabled(), speed);
    // Every device the lists offer exists; the display list holds serial lines only.
    for (int i = 1; i < w.displayPortBox()->count(); ++i)
        QVERIFY(IsSerialPort(w.displayPortBox()->itemText(i)));
    // Every entry from the second one on must be a cups: queue or a file that exists on this
    // machine.
    for (int i = 1; i < w.portBox()->count(); ++i) {
        const QString p = w.portBox()->itemText(i);
        QVERIFY2(p.startsWith(QLatin1String("cups:")) || QFile::exists(p), qPrintable(p));
    }
}

MZT_TEST_MAIN(TestPosPrintWindow)
#include "tstui_posprint.moc"
