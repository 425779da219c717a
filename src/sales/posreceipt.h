#pragma once

#include "decimal.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace mzt {

class BdChangeSettings;

// The keys of posset.ini ([currensys]) that the counter and its settings window use.
struct PosPrintSettings
{
    QString title1;               // 销售单标题1
    QString title2;               // 销售单标题2
    QString footer1;              // 销售单脚注1
    QString footer2;              // 销售单脚注2
    bool printReceipt = false;    // 是否打印小票
    bool customerDisplay = false; // 顾客显示屏开启
    bool openDrawer = false;      // 开钱箱
    bool blankForStamp = false;   // 留空白行盖发票章
    int paperWidth = 58;          // 小票宽度: 58 or 76
    QString printerType;          // 打印机类型: "1" parallel, "0" serial (kept for old files)
    QString printerPort;    // 打印机端口: a device file (/dev/usb/lp0, /dev/ttyS0 …) or "cups:<queue>"
    int serialSpeed = 9600; // 串口速率
    QString displayPort;    // 顾客显示屏端口 (a serial device file); empty: none
    // 顾客显示屏类型: "LED" (the single-number display with 单价/总计/收款/找零 lamps) or "文本"
    // (a 2×20 line display); "无" is read as the display switched off.
    enum class Display { Led, Text };
    Display displayKind = Display::Led;
    int displaySpeed = 2400; // 顾客显示屏速率; old files without it: 串口速率
};

// Reads and writes posset.ini in the program folder. Ports of old files ("LPT1" … "LPT4",
// "COM1" … "COM4") read as /dev/lp0 … /dev/lp3 and /dev/ttyS0 … /dev/ttyS3. Save is false when
// the file cannot be written.
PosPrintSettings LoadPosPrintSettings(const QString& programFolder);
bool SavePosPrintSettings(const QString& programFolder, const PosPrintSettings& s);

// Empty, or the text that refuses the settings ("请选择打印机端口!" when printing is on without a
// port, the display switched on without its port, an unsupported serial speed).
QString PosPrintSettingsProblem(const PosPrintSettings& s);

// The serial speeds a port can be set to.
QList<int> PosSerialSpeeds();

// The ports offered by the settings window: the existing /dev/lp*, /dev/usb/lp*, /dev/ttyS*,
// /dev/ttyUSB*, /dev/ttyACM* under devRoot, then every CUPS queue as "cups:<name>".
QStringList PosPrinterPortChoices(const QString& devRoot = QStringLiteral("/dev"));

// Why a device port could not be opened, for the cashier: the system's reason and, when the
// user lacks the right to it (EACCES, EPERM), the group to join: "lp" for printers
// (/dev/lp*, /dev/usb/lp*), "dialout" for serial lines.
QString PortOpenProblem(const QString& path, int error);

// True for a port that is driven as a serial line (its speed applies).
bool IsSerialPort(const QString& port);

// The width of a text in GBK bytes (after GbkSafe).
int GbkWidth(const QString& text);

// The text as it can be printed: control characters become spaces, characters outside GBK "?".
QString GbkSafe(const QString& text);

struct PosReceiptLine
{
    QString name;
    QString unit;
    Decimal quantity;
    Decimal price;
    Decimal amount;
};

struct PosReceipt
{
    QString companyName;
    QString jobNo;
    QString billNumber;
    QString date; // yyyy-MM-dd
    QString time; // hh:mm:ss
    QList<PosReceiptLine> lines;
    Decimal total;
    Decimal forgiven;       // 去零头: what the sale forgave; the receipt then shows what was paid
    QString memberDiscount; // "0" without a member
    bool reprint = false;   // printed again: "重印" under the title
};

// The receipt's lines, widths counted in GBK bytes for the paper width (58 or 76 mm).
QStringList PosReceiptText(const PosReceipt& r, const PosPrintSettings& s);

// The text in GBK, as written to the receipt file.
QByteArray PosReceiptFileBytes(const QStringList& lines);

// The bytes for a receipt printer: ESC @ (initialise), the GBK text, the feed and cut, and the
// cash-drawer kick when asked.
QByteArray PosReceiptPrinterBytes(const QStringList& lines, bool cut, bool openDrawer);

// Writes bytes to a printer or display port: a device file (a serial one set to the speed, raw
// 8N1) or "cups:<queue>" as a raw job. Empty, or why nothing (or not everything) was written.
QString SendToPort(const QString& port, int serialSpeed, const QByteArray& bytes);

// The bytes for the customer display, one screen per call.
// LED (single number, four lamps): ESC @ initialises, ESC s n lights a lamp (n '0' all off,
// '1' 单价, '2' 总计, '3' 收款, '4' 找零), ESC Q A <digits and '.'> CR shows the number, FF clears.
// Text (2 lines of 20 columns): FF (clear and home) and both lines, each padded to 20 columns,
// in ASCII: "PRICE 12.50" over "TOTAL 19.50", "TOTAL" over "PAID", "PAID" over "CHANGE".
// Figures always have two decimals; a negative figure shows its size.
class CustomerDisplay
{
public:
    explicit CustomerDisplay(PosPrintSettings::Display kind) : m_kind(kind) {}

    QByteArray start() const;                                        // initialise and clear
    QByteArray scanned(const Decimal& price, const Decimal& total) const; // an item, the running total
    QByteArray due(const Decimal& total) const;                      // the total to pay
    QByteArray paid(const Decimal& total, const Decimal& paid) const; // the amount tendered
    QByteArray change(const Decimal& paid, const Decimal& change) const;
    QByteArray clear() const; // blank, lamps off: ready for the next customer

    static constexpr int Columns = 20;

private:
    QByteArray lamp(char n, const Decimal& value) const;
    QByteArray screen(const QByteArray& caption1, const Decimal& value1, const QByteArray& caption2,
                      const Decimal& value2) const;

    PosPrintSettings::Display m_kind;
};

// Prints the receipt from memory when printing is on (the drawer kick after it when 开钱箱 is on),
// and keeps "output.txt" in the program
// folder as a copy, replaced whole (written aside, then renamed), so two tills on one folder
// never print or half-read each other's receipt.
// Returns an empty text, or the message to show AFTER the sale is stored (a missing or failing
// printer never loses a sale).
// printProblem, when given, receives the printer's failure alone ("小票打印失败: <reason>").
QString WriteAndPrintReceipt(const QString& programFolder, const PosReceipt& r, const PosPrintSettings& s,
                             QString* printProblem = nullptr);

// The receipt printed again (with "重印" under the title), whatever 是否打印小票 says; the copy
// on file is left alone and the drawer stays shut. Empty, or "小票打印失败: <reason>".
QString ReprintReceipt(const PosReceipt& r, const PosPrintSettings& s);

// The drawer kick alone (ESC @, ESC p 0 25 250) on the printer port, for a payment that prints
// no receipt while "开钱箱" is on; empty, or the message to show.
QString OpenCashDrawer(const PosPrintSettings& s);

// Sends a screen to the customer display when one is switched on and has a port; returns an
// empty text or the message to show ("顾客显示屏没有显示：<reason>").
QString SendToCustomerDisplay(const PosPrintSettings& s, const QByteArray& bytes);

} // namespace mzt
