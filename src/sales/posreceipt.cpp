/*
 * Lays out a till receipt as fixed-width text, encodes it, and sends the bytes to a device node or
 * a CUPS queue. It also builds customer display sequences and keeps the print settings in
 * posset.ini. PosReceiptText measures every line in GBK columns: one for a code unit below 0x80,
 * two for any other. Text goes through GbkSafe before it is measured, so the measured width
 * matches what the printer gets. PosReceiptFileBytes (CRLF) and PosReceiptPrinterBytes (LF plus
 * printer commands) encode the same lines. SendToPort picks CUPS for a "cups:" name and a device
 * path for anything else.
 */
#include "posreceipt.h"

#include "inifile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringEncoder>

#include <cups/cups.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace mzt {

namespace {

// The one ini section that LoadPosPrintSettings and SavePosPrintSettings both read and write, key
// for key.
const QString Section = QStringLiteral("currensys");
// The footer used when both configured footers are blank.
const QString ThankYou = QStringLiteral("谢谢您的惠顾!欢迎下次再次光临!祝生活愉快!");
// A deadline for the whole of one sendToDevice write, counted from its first write, not a limit
// per write call.
constexpr int PortTimeoutMs = 5000;

// The receipt is written in GBK; GB18030 is its superset and agrees with it on every one- and
// two-byte character, the only ones a receipt keeps (GbkSafe).
QStringEncoder gbkEncoder()
{
    // Throwing lets the callers that catch std::exception (ReprintReceipt, WriteAndPrintReceipt)
    // report a missing converter as a receipt problem.
    QStringEncoder encoder("GB18030");
    if (!encoder.isValid())
        throw std::runtime_error(
            "this Qt build has no GB18030 converter (ICU missing); receipts cannot be encoded");
    return encoder;
}

int columnsFor(const PosPrintSettings& s)
{
    // 76 mm paper gets 40 columns; any other width gets 32. PosReceiptText picks its one-line item
    // layout only when the result is 40.
    return s.paperWidth == 76 ? 40 : 32;
}

// The longest start of the text that fits in the width, never half a character.
QString cutToWidth(const QString& text, int width)
{
    // Example: cutting "ab中c" to width 4 gives "ab中" (1+1+2), and to width 3 gives "ab", because 中
    // would make 4.
    int used = 0;
    qsizetype end = 0;
    for (; end < text.size(); ++end) {
        const int w = text.at(end).unicode() < 0x80 ? 1 : 2;
        if (used + w > width)
            break;
        used += w;
    }
    return text.left(end);
}

QString padRight(const QString& text, int width)
{
    // The cut text is never wider than width, so the space count is never negative:
    // padRight("A12", 10) gives "A12" plus seven spaces.
    const QString cut = cutToWidth(text, width);
    return cut + QString(width - GbkWidth(cut), QLatin1Char(' '));
}

QString padLeft(const QString& text, int width)
{
    // Never cuts: a text at least as wide as the column comes back unchanged, so the line grows;
    // figures adds a space in that case.
    const int w = GbkWidth(text);
    return w >= width ? text : QString(width - w, QLatin1Char(' ')) + text;
}

QString centred(const QString& text, int width)
{
    const QString cut = cutToWidth(text, width);
    // Left padding only, half the leftover rounded down: a title 13 columns wide on 32 gets 9
    // spaces.
    return QString((width - GbkWidth(cut)) / 2, QLatin1Char(' ')) + cut;
}

QStringList wrapped(const QString& text, int width)
{
    // A line that must break does so after the last space or punctuation mark in its second half,
    // so sentences are not torn apart at the paper's edge.
    static const QString breaks = QStringLiteral(" !,;?！，。；：？、");
    QStringList out;
    QString rest = text;
    // Each pass takes what fits; when the text goes on, it looks back from the last character to
    // just past the middle for a break mark. For a 32-character part that means indices 31 to 17.
    // With no mark found, the cut stays at the width.
    while (!rest.isEmpty()) {
        QString part = cutToWidth(rest, width);
        if (part.size() < rest.size()) {
            for (qsizetype i = part.size() - 1; i > part.size() / 2; --i) {
                if (breaks.contains(part.at(i))) {
                    part.truncate(i + 1);
                    break;
                }
            }
        }
        // The rest is trimmed so the next line does not start with the space it broke at.
        rest = rest.mid(part.size()).trimmed();
        out.append(part.trimmed());
    }
    return out;
}

// Two pieces on one line when they fit, otherwise one under the other.
QStringList pairLine(const QString& left, const QString& right, int width)
{
    // Example on 32 columns: a left piece of 20 and a right piece of 14 make 34, so they go on two
    // lines. The right piece is then trimmed, losing its leading spaces.
    if (GbkWidth(left) + GbkWidth(right) <= width)
        return {left + right};
    return {cutToWidth(left, width).trimmed(), cutToWidth(right.trimmed(), width)};
}

// Figure columns, right-aligned; a figure as wide as its column keeps one space before it.
QString figures(const QStringList& values, const QList<int>& widths)
{
    QString out;
    for (qsizetype i = 0; i < values.size(); ++i) {
        // Widths {4,6,7,7}: an amount "1234.50" fills its 7 columns and becomes " 1234.50", so it
        // cannot run into the price. The first column never gets that space.
        const QString v = GbkSafe(values.at(i));
        out += GbkWidth(v) >= widths.at(i) && i > 0 ? QLatin1Char(' ') + v : padLeft(v, widths.at(i));
    }
    return out;
}

QString portFromOldName(const QString& port)
{
    // Case-insensitive: LPT2 becomes /dev/lp1 and COM1 becomes /dev/ttyS0. Any other name comes
    // back trimmed and otherwise unchanged.
    static const QRegularExpression old(QStringLiteral("^(LPT|COM)([1-4])$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto m = old.match(port.trimmed());
    if (!m.hasMatch())
        return port.trimmed();
    const int n = m.captured(2).toInt() - 1;
    return m.captured(1).toUpper() == QLatin1String("LPT") ? QStringLiteral("/dev/lp%1").arg(n)
                                                           : QStringLiteral("/dev/ttyS%1").arg(n);
}

speed_t speedConstant(int speed)
{
    // Handles exactly the speeds PosSerialSpeeds lists. Any other speed gives B0, which setSerial
    // reports as unsupported.
    switch (speed) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B0;
    }
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Raw 8N1 at the speed, no flow control, so the bytes reach the device unchanged.
QString setSerial(int fd, int speed)
{
    // Returns an empty string on success. sendToDevice writes nothing once this returns a message.
    const speed_t constant = speedConstant(speed);
    if (constant == B0)
        return QStringLiteral("不支持的串口速率 %1").arg(speed);
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return QStringLiteral("无法设置串口：%1").arg(errnoText(errno));
    cfmakeraw(&tio);
    // CLOCAL so modem lines are ignored, CREAD to enable the receiver, one stop bit and no parity,
    // with no RTS/CTS or XON/XOFF flow control.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    tio.c_iflag &= ~(IXON | IXOFF);
    cfsetispeed(&tio, constant);
    cfsetospeed(&tio, constant);
    if (tcsetattr(fd, TCSANOW, &tio) != 0)
        return QStringLiteral("无法设置串口：%1").arg(errnoText(errno));
    return {};
}

QString sendToDevice(const QString& path, int serialSpeed, const QByteArray& bytes)
{
    // Never created: a mistyped or unplugged device is reported, not made into a file.
    if (!QFileInfo::exists(path))
        return QStringLiteral("端口 %1 不存在").arg(path);
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps open and write from blocking on a silent line, so write returns EAGAIN
    // instead; O_NOCTTY keeps a tty from becoming the program's controlling terminal.
    const int fd = ::open(native.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return PortOpenProblem(path, errno);
    QString problem;
    // Only terminals get line settings; lp and other nodes are written as they are.
    if (isatty(fd))
        problem = setSerial(fd, serialSpeed);
    // Non-blocking writes with a deadline, so a printer that is off or out of paper cannot hang
    // the counter.
    QElapsedTimer clock;
    clock.start();
    qsizetype done = 0;
    // A partial write moves done forward and writes again at once. EAGAIN, EINTR or a zero-byte
    // write waits in poll until the port is writable or the deadline passes. A poll that itself
    // fails loops back to write.
    while (problem.isEmpty() && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            problem = QStringLiteral("写入端口 %1 失败：%2").arg(path, errnoText(errno));
            break;
        }
        // Example: after 4200 ms poll waits at most 800 ms. If nothing becomes writable, the
        // message ends the loop.
        const qint64 left = PortTimeoutMs - clock.elapsed();
        pollfd p{fd, POLLOUT, 0};
        if (left <= 0 || (::poll(&p, 1, int(left)) == 0))
            problem = QStringLiteral("端口 %1 没有响应（打印机是否开机、有纸？）").arg(path);
    }
    ::close(fd);
    return problem;
}

QString sendToCups(const QString& queue, const QByteArray& bytes)
{
    const QByteArray name = queue.toUtf8();
    // A raw job on the default CUPS connection, so the bytes reach the printer unfiltered, sent as
    // the job's only document.
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), "POS receipt", 0, nullptr);
    if (job == 0)
        return QStringLiteral("打印队列 %1 不能接收：%2")
            .arg(queue, QString::fromUtf8(cupsLastErrorString()));
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, "receipt", CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE ||
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), size_t(bytes.size())) !=
            HTTP_STATUS_CONTINUE ||
        cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) != IPP_STATUS_OK) {
        // The message is read before cupsCancelJob2, whose own request can replace the last error.
        const QString why = QString::fromUtf8(cupsLastErrorString());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        return QStringLiteral("打印队列 %1 打印失败：%2").arg(queue, why);
    }
    return {};
}

QStringList devices(const QString& folder, const QString& pattern)
{
    // QDir::System is needed because device nodes are not regular files. A missing folder gives an
    // empty list.
    QStringList names = QDir(folder).entryList({pattern}, QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    // ttyS2 before ttyS10: by the name, then by the number it ends in.
    const auto split = [](const QString& n) {
        qsizetype i = n.size();
        while (i > 0 && n.at(i - 1).isDigit())
            --i;
        return std::pair{n.left(i), n.mid(i).toLongLong()};
    };
    std::sort(names.begin(), names.end(),
              [&](const QString& a, const QString& b) { return split(a) < split(b); });
    QStringList out;
    for (const QString& n : names)
        out.append(QDir(folder).filePath(n));
    return out;
}

QByteArray drawerKick()
{
    return QByteArray("\x1B\x70\x00\x19\xFA", 5);
}

QByteArray displayFigure(const Decimal& value)
{
    // Two decimals with the minus sign dropped: -3.5 shows as 3.50.
    QByteArray f = value.toFixed(2).toLatin1();
    if (f.startsWith('-'))
        f.remove(0, 1);
    return f;
}

QString sendToPrinter(const PosPrintSettings& s, const QByteArray& bytes)
{
    // A blank port gives the choose-a-port message without touching any device.
    const QString port = s.printerPort.trimmed();
    return port.isEmpty() ? QStringLiteral("请选择打印机端口!") : SendToPort(port, s.serialSpeed, bytes);
}

} // namespace

QString GbkSafe(const QString& text)
{
    // Walks by code point, taking a surrogate pair together. Controls and DEL become a space and
    // ASCII stays. Anything else stays only if it encodes to exactly two bytes, else it becomes
    // one "?". Example: "A\t中😀" gives "A 中?".
    QStringEncoder encoder = gbkEncoder();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        const qsizetype len =
            c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QStringView one = QStringView(text).mid(i, len);
        i += len;
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            out += QLatin1Char(' ');
            continue;
        }
        if (c.unicode() < 0x80) {
            out += c;
            continue;
        }
        // Reset for each character, so a failed encode leaves no error or state behind for the
        // next one.
        encoder.resetState();
        const QByteArray bytes = encoder.encode(one);
        out += !encoder.hasError() && bytes.size() == 2 ? one.toString() : QStringLiteral("?");
    }
    return out;
}

int GbkWidth(const QString& text)
{
    int width = 0;
    // Measured after GbkSafe, so a replaced character counts as one column: "A中😀" is 4 wide.
    for (const QChar c : GbkSafe(text))
        width += c.unicode() < 0x80 ? 1 : 2;
    return width;
}

PosPrintSettings LoadPosPrintSettings(const QString& programFolder)
{
    const IniFile ini(QDir(programFolder).filePath(QStringLiteral("posset.ini")));
    const auto text = [&](const char* key) { return ini.value(Section, QString::fromUtf8(key)); };
    // Only a trimmed "1" turns a flag on; anything else, including a missing key, turns it off.
    const auto flag = [&](const char* key) { return text(key).trimmed() == QLatin1String("1"); };
    PosPrintSettings s;
    s.title1 = text("销售单标题1");
    s.title2 = text("销售单标题2");
    s.footer1 = text("销售单脚注1");
    s.footer2 = text("销售单脚注2");
    s.printReceipt = flag("是否打印小票");
    s.customerDisplay = flag("顾客显示屏开启");
    s.openDrawer = flag("开钱箱");
    s.blankForStamp = flag("留空白行盖发票章");
    // Only "76" gives 76 mm; any other value gives 58.
    s.paperWidth = text("小票宽度").trimmed() == QLatin1String("76") ? 76 : 58;
    s.printerType = text("打印机类型").trimmed();
    s.printerPort = portFromOldName(text("打印机端口"));
    bool ok = false;
    const int speed = text("串口速率").trimmed().toInt(&ok);
    // A speed that is missing, not a number or not listed falls back to 9600. The display speed
    // falls back to the printer's.
    s.serialSpeed = ok && PosSerialSpeeds().contains(speed) ? speed : 9600;
    s.displayPort = portFromOldName(text("顾客显示屏端口"));
    const QString kind = text("顾客显示屏类型").trimmed();
    // A kind of 无 switches the display off even when its on-flag is 1. Any kind other than 文本 is
    // treated as LED.
    if (kind == QStringLiteral("无"))
        s.customerDisplay = false;
    s.displayKind = kind == QStringLiteral("文本") ? PosPrintSettings::Display::Text : PosPrintSettings::Display::Led;
    const int displaySpeed = text("顾客显示屏速率").trimmed().toInt(&ok);
    s.displaySpeed = ok && PosSerialSpeeds().contains(displaySpeed) ? displaySpeed : s.serialSpeed;
    return s;
}

bool SavePosPrintSettings(const QString& programFolder, const PosPrintSettings& s)
{
    // Text values are stored trimmed. A display that is off is stored with kind 无, so loading it
    // again keeps it off.
    IniFile ini(QDir(programFolder).filePath(QStringLiteral("posset.ini")));
    const auto set = [&](const char* key, const QString& value) {
        ini.setValue(Section, QString::fromUtf8(key), value);
    };
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    set("销售单标题1", s.title1.trimmed());
    set("销售单标题2", s.title2.trimmed());
    set("销售单脚注1", s.footer1.trimmed());
    set("销售单脚注2", s.footer2.trimmed());
    set("是否打印小票", flag(s.printReceipt));
    set("顾客显示屏开启", flag(s.customerDisplay));
    set("开钱箱", flag(s.openDrawer));
    set("留空白行盖发票章", flag(s.blankForStamp));
    set("小票宽度", s.paperWidth == 76 ? QStringLiteral("76") : QStringLiteral("58"));
    // With a port set, the type is written from IsSerialPort: "0" for serial, "1" for anything
    // else, CUPS queues included. With no port, the stored type is kept.
    const QString port = s.printerPort.trimmed();
    // "1" parallel, "0" serial, as older files have it; derived from the port.
    set("打印机类型", port.isEmpty() ? s.printerType : flag(!IsSerialPort(port)));
    set("打印机端口", port);
    set("串口速率", QString::number(s.serialSpeed));
    set("顾客显示屏端口", s.displayPort.trimmed());
    set("顾客显示屏类型", !s.customerDisplay                                      ? QStringLiteral("无")
                          : s.displayKind == PosPrintSettings::Display::Text ? QStringLiteral("文本")
                                                                             : QStringLiteral("LED"));
    set("顾客显示屏速率", QString::number(s.displaySpeed));
    return ini.save();
}

QString PosPrintSettingsProblem(const PosPrintSettings& s)
{
    // Checks run in order and the first problem is returned; an empty string means none. A CUPS
    // display port and unlisted speeds are refused even when that device is switched off.
    if (s.printReceipt && s.printerPort.trimmed().isEmpty())
        return QStringLiteral("请选择打印机端口!");
    if (s.customerDisplay && s.displayPort.trimmed().isEmpty())
        return QStringLiteral("请选择顾客显示屏端口!");
    if (s.displayPort.trimmed().startsWith(QLatin1String("cups:")))
        return QStringLiteral("顾客显示屏须接在串口上!");
    if (!PosSerialSpeeds().contains(s.serialSpeed))
        return QStringLiteral("不支持的串口速率 %1").arg(s.serialSpeed);
    if (!PosSerialSpeeds().contains(s.displaySpeed))
        return QStringLiteral("不支持的串口速率 %1").arg(s.displaySpeed);
    return {};
}

QList<int> PosSerialSpeeds()
{
    return {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
}

QStringList PosPrinterPortChoices(const QString& devRoot)
{
    // Order: parallel lp*, usb/lp*, then ttyS*, ttyUSB* and ttyACM*, then CUPS queues as "cups:"
    // plus the name.
    QStringList ports = devices(devRoot, QStringLiteral("lp*"));
    ports += devices(QDir(devRoot).filePath(QStringLiteral("usb")), QStringLiteral("lp*"));
    ports += devices(devRoot, QStringLiteral("ttyS*"));
    ports += devices(devRoot, QStringLiteral("ttyUSB*"));
    ports += devices(devRoot, QStringLiteral("ttyACM*"));
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        // Named instances are left out, so each queue is offered once.
        if (!dests[i].instance)
            ports.append(QStringLiteral("cups:") + QString::fromUtf8(dests[i].name));
    }
    cupsFreeDests(count, dests);
    return ports;
}

QString PortOpenProblem(const QString& path, int error)
{
    QString text = QStringLiteral("无法打开端口 %1：%2").arg(path, errnoText(error));
    // Permission errors add a hint naming the group: lp for lp* and usblp* nodes, dialout for the
    // rest.
    if (error == EACCES || error == EPERM) {
        const QString name = QFileInfo(path).fileName();
        const bool printer = name.startsWith(QLatin1String("lp")) || name.startsWith(QLatin1String("usblp"));
        text += QStringLiteral("（请把当前用户加入 %1 组：sudo usermod -aG %1 $USER，然后重新登录）")
                    .arg(printer ? QStringLiteral("lp") : QStringLiteral("dialout"));
    }
    return text;
}

bool IsSerialPort(const QString& port)
{
    // Judged by the node name only; a "cups:" port is never serial.
    const QString name = QFileInfo(port.trimmed()).fileName();
    return !port.trimmed().startsWith(QLatin1String("cups:")) &&
           (name.startsWith(QLatin1String("ttyS")) || name.startsWith(QLatin1String("ttyUSB")) ||
            name.startsWith(QLatin1String("ttyACM")));
}

QStringList PosReceiptText(const PosReceipt& r, const PosPrintSettings& s)
{
    const int w = columnsFor(s);
    const QString dashes(w, QLatin1Char('-'));
    QStringList out;
    const QString title1 = GbkSafe(s.title1.trimmed());
    // A blank first title falls back to the company name followed by 购物清单.
    out.append(centred(
        title1.isEmpty() ? GbkSafe(r.companyName.trimmed()) + QStringLiteral("购物清单") : title1, w));
    if (!s.title2.trimmed().isEmpty())
        out.append(centred(GbkSafe(s.title2.trimmed()), w));
    if (r.reprint)
        out.append(centred(QStringLiteral("重印"), w));
    out.append(dashes);
    // The job number is padded to 10 so the bill number starts in the same column whenever the
    // pair fits on one line.
    out += pairLine(QStringLiteral("收银员:") + padRight(GbkSafe(r.jobNo), 10),
                    QStringLiteral("单号:") + GbkSafe(r.billNumber), w);
    out +=
        pairLine(QStringLiteral("日期:") + GbkSafe(r.date), QStringLiteral("  时间:") + GbkSafe(r.time), w);
    out.append(dashes);

    // 76 mm: name, unit, quantity, price and amount on one line; 58 mm and names or figures too
    // wide for it: the name on its own line, the figures right-aligned under it.
    const int nameWidth = w == 40 ? 16 : 0;
    // 76 mm: name 16 plus 4+6+7+7 makes 40. 58 mm: figures 4+7+10+11 make 32, on the line under
    // the name.
    const QList<int> widths = w == 40 ? QList<int>{4, 6, 7, 7} : QList<int>{4, 7, 10, 11};
    const QString heads = figures(
        {QStringLiteral("单位"), QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额")},
        widths);
    if (nameWidth > 0)
        out.append(padRight(QStringLiteral("商品名称"), nameWidth) + heads);
    else
        out += {QStringLiteral("商品名称"), padLeft(heads, w)};
    for (const PosReceiptLine& line : r.lines) {
        const QString name = GbkSafe(line.name.trimmed());
        const QString figs =
            figures({line.unit.trimmed(), line.quantity.format(QStringLiteral("0.0##")),
                     line.price.format(QStringLiteral("0.00")), line.amount.format(QStringLiteral("0.00"))},
                    widths);
        // Example: an amount "12345.00" in a 7-wide column becomes " 12345.00", the figures reach
        // 25 columns, 16+25 is more than 40, and the item falls back to two lines.
        if (nameWidth > 0 && GbkWidth(name) <= nameWidth && nameWidth + GbkWidth(figs) <= w)
            out.append(padRight(name, nameWidth) + figs);
        else
            out += {cutToWidth(name, w), padLeft(figs, w)};
    }
    out.append(dashes);
    out +=
        pairLine(QStringLiteral("合计金额:") + padLeft(r.total.format(QStringLiteral("0.00")), 4),
                 QStringLiteral("    折扣:") +
                     padLeft(GbkSafe(r.memberDiscount.isEmpty() ? QStringLiteral("0") : r.memberDiscount), 4),
                 w);
    // Only a positive amount forgiven adds this line, showing the amount paid as total less
    // forgiven.
    if (r.forgiven > Decimal())
        out += pairLine(QStringLiteral("去零头:") + padLeft(r.forgiven.format(QStringLiteral("0.00")), 4),
                        QStringLiteral("    实收金额:") + (r.total - r.forgiven).format(QStringLiteral("0.00")), w);
    if (s.blankForStamp) {
        for (int i = 0; i < 4; ++i)
            out.append(QStringLiteral(" "));
    }
    out.append(QStringLiteral(" "));
    QStringList footers;
    for (const QString& f : {s.footer1, s.footer2}) {
        if (!f.trimmed().isEmpty())
            footers.append(GbkSafe(f.trimmed()));
    }
    // Each footer is wrapped to the paper width; with both blank the thank-you line is used.
    if (footers.isEmpty())
        footers.append(ThankYou);
    for (const QString& f : footers)
        out += wrapped(f, w);
    out += {QStringLiteral(" "), QStringLiteral(" ")};
    return out;
}

QByteArray PosReceiptFileBytes(const QStringList& lines)
{
    // File lines end in CRLF. Each line goes through GbkSafe again, so only one- and two-byte
    // characters are encoded.
    QStringEncoder encoder = gbkEncoder();
    QByteArray out;
    for (const QString& line : lines) {
        out += encoder.encode(GbkSafe(line));
        out += "\r\n";
    }
    return out;
}

QByteArray PosReceiptPrinterBytes(const QStringList& lines, bool cut, bool openDrawer)
{
    QStringEncoder encoder = gbkEncoder();
    // The order: initialise, the lines, a feed, then the optional cut, then the optional drawer
    // pulse last.
    QByteArray out("\x1B\x40", 2); // ESC @: initialise
    for (const QString& line : lines) {
        out += encoder.encode(GbkSafe(line));
        out += '\n';
    }
    out += QByteArray("\x1B\x64\x03", 3); // ESC d 3: feed three lines past the tear bar
    if (cut)
        out += QByteArray("\x1D\x56\x42\x00", 4); // GS V 66 0: feed to the cutter and cut
    if (openDrawer)
        out += drawerKick(); // ESC p 0 25 250: pulse on drawer pin 2
    return out;
}

QString SendToPort(const QString& port, int serialSpeed, const QByteArray& bytes)
{
    // The text after "cups:" is the queue name; anything else is a device path, and serialSpeed
    // matters only when that path is a terminal.
    const QString p = port.trimmed();
    if (p.startsWith(QLatin1String("cups:")))
        return sendToCups(p.mid(5), bytes);
    return sendToDevice(p, serialSpeed, bytes);
}

QByteArray CustomerDisplay::lamp(char n, const Decimal& value) const
{
    // LED display: selects lamp n, then sends the figure ending in a carriage return. scanned uses
    // lamps 1 and 2, due uses 2, paid uses 3 and change uses 4.
    return QByteArray("\x1Bs", 2) + n + QByteArray("\x1BQA", 3) + displayFigure(value) + '\r';
}

QByteArray CustomerDisplay::screen(const QByteArray& caption1, const Decimal& value1,
                                   const QByteArray& caption2, const Decimal& value2) const
{
    // Text display: a form feed, then two lines of exactly Columns bytes: caption, at least one
    // space, figure, cut at Columns. On 20 columns, "TOTAL" and "12.50" get a gap of 10.
    const auto line = [](const QByteArray& caption, const Decimal& value) {
        const QByteArray figure = displayFigure(value);
        const qsizetype gap = qMax<qsizetype>(1, Columns - caption.size() - figure.size());
        return QByteArray(caption + QByteArray(gap, ' ') + figure).left(Columns);
    };
    // An empty second caption sends a line of spaces, so the previous second line is blanked.
    return '\x0C' + line(caption1, value1) +
           (caption2.isEmpty() ? QByteArray(Columns, ' ') : line(caption2, value2));
}

QByteArray CustomerDisplay::start() const
{
    return QByteArray("\x1B@", 2) + clear();
}

QByteArray CustomerDisplay::scanned(const Decimal& price, const Decimal& total) const
{
    if (m_kind == PosPrintSettings::Display::Text)
        return screen("PRICE", price, "TOTAL", total);
    return lamp('1', price) + lamp('2', total);
}

QByteArray CustomerDisplay::due(const Decimal& total) const
{
    if (m_kind == PosPrintSettings::Display::Text)
        return screen("TOTAL", total, {}, {});
    return lamp('2', total);
}

QByteArray CustomerDisplay::paid(const Decimal& total, const Decimal& paid) const
{
    if (m_kind == PosPrintSettings::Display::Text)
        return screen("TOTAL", total, "PAID", paid);
    return lamp('3', paid);
}

QByteArray CustomerDisplay::change(const Decimal& paid, const Decimal& change) const
{
    if (m_kind == PosPrintSettings::Display::Text)
        return screen("PAID", paid, "CHANGE", change);
    return lamp('4', change);
}

QByteArray CustomerDisplay::clear() const
{
    if (m_kind == PosPrintSettings::Display::Text)
        return QByteArray(1, '\x0C');
    return QByteArray("\x0C\x1Bs0", 4);
}

QString SendToCustomerDisplay(const PosPrintSettings& s, const QByteArray& bytes)
{
    // Nothing to send (display off, no port, no bytes) gives an empty answer; problems come back
    // prefixed.
    if (!s.customerDisplay || s.displayPort.trimmed().isEmpty() || bytes.isEmpty())
        return {};
    if (s.displayPort.trimmed().startsWith(QLatin1String("cups:")))
        return QStringLiteral("顾客显示屏没有显示：顾客显示屏须接在串口上!");
    const QString problem = SendToPort(s.displayPort, s.displaySpeed, bytes);
    return problem.isEmpty() ? QString() : QStringLiteral("顾客显示屏没有显示：") + problem;
}

QString ReprintReceipt(const PosReceipt& r, const PosPrintSettings& s)
{
    // A copy marked as a reprint, always cut, never opening the drawer. An encoding failure comes
    // back as a message instead of an exception.
    PosReceipt again = r;
    again.reprint = true;
    try {
        const QString problem = sendToPrinter(s, PosReceiptPrinterBytes(PosReceiptText(again, s), true, false));
        return problem.isEmpty() ? QString() : QStringLiteral("小票打印失败: ") + problem;
    } catch (const std::exception& e) {
        return QStringLiteral("小票打印失败: ") + QString::fromLocal8Bit(e.what());
    }
}

QString WriteAndPrintReceipt(const QString& programFolder, const PosReceipt& r, const PosPrintSettings& s,
                             QString* printProblem)
{
    // Writes output.txt through QSaveFile, so a failed write leaves the previous file whole. A
    // failed file does not stop printing. printProblem gets only the print failure. A layout or
    // encoding exception skips both steps.
    QStringList problems;
    QStringList lines;
    try {
        lines = PosReceiptText(r, s);
        const QString path = QDir(programFolder).filePath(QStringLiteral("output.txt"));
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(PosReceiptFileBytes(lines)) < 0 || !file.commit())
            problems.append(QStringLiteral("小票文件 %1 不能写入：%2").arg(path, file.errorString()));
        if (s.printReceipt) {
            const QString problem = sendToPrinter(s, PosReceiptPrinterBytes(lines, true, s.openDrawer));
            if (!problem.isEmpty()) {
                problems.append(QStringLiteral("小票打印失败: ") + problem);
                if (printProblem)
                    *printProblem = problems.last();
            }
        }
    } catch (const std::exception& e) {
        problems.append(QStringLiteral("小票没有写出：%1").arg(QString::fromLocal8Bit(e.what())));
    }
    if (problems.isEmpty())
        return {};
    return QStringLiteral("销售已保存。") + problems.join(QLatin1Char('\n'));
}

QString OpenCashDrawer(const PosPrintSettings& s)
{
    // Sends an initialise command and the drawer pulse to the printer port, and only when the
    // drawer is enabled.
    if (!s.openDrawer)
        return {};
    // The drawer hangs on the receipt printer.
    const QString problem = sendToPrinter(s, QByteArray("\x1B\x40", 2) + drawerKick());
    return problem.isEmpty() ? QString() : QStringLiteral("钱箱没有打开：") + problem;
}

} // namespace mzt
