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
// /dev/ttyUSB* under devRoot, then every CUPS queue as "cups:<name>".
QStringList PosPrinterPortChoices(const QString& devRoot = QStringLiteral("/dev"));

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

// The customer display's lines: "TOTAL <total>\r\nCHANGE <change>\r\n", ASCII, two decimals.
QByteArray CustomerDisplayBytes(const Decimal& total, const Decimal& change);

// Prints the receipt from memory when printing is on (the drawer kick after it when 开钱箱 is on),
// and keeps "output.txt" in the program
// folder as a copy, replaced whole (written aside, then renamed), so two tills on one folder
// never print or half-read each other's receipt.
// Returns an empty text, or the message to show AFTER the sale is stored (a missing or failing
// printer never loses a sale).
QString WriteAndPrintReceipt(const QString& programFolder, const PosReceipt& r, const PosPrintSettings& s);

// The drawer kick alone (ESC @, ESC p 0 25 250) on the printer port, for a payment that prints
// no receipt while "开钱箱" is on; empty, or the message to show.
QString OpenCashDrawer(const PosPrintSettings& s);

// Shows the total and the change on the customer display when one is configured; returns an
// empty text or the message to show.
QString ShowOnCustomerDisplay(const PosPrintSettings& s, const Decimal& total, const Decimal& change);

} // namespace mzt
