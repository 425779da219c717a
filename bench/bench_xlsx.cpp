// Figures for the Excel export and import: 100,000 rows of 8 columns written to .xlsx (time
// and the process's peak memory) and read back.
#include "benchkit.h"
#include "decimal.h"
#include "xlsworkbook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace mzt;

namespace {

// Peak resident memory of this process so far, in MB (VmHWM of /proc/self/status).
double peakMemoryMb()
{
    // Returns -1 when the file cannot be opened, as on systems without /proc, and the printouts
    // then show -1.0 MB.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // A line reads like "VmHWM:   204800 kB": mid(6) drops the label, and the first word left is
    // kilobytes, so 204800 / 1024 gives 200.0 MB.
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    constexpr int rows = 100'000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("导出.xlsx"));
    std::printf("peak memory before export: %.1f MB\n", peakMemoryMb());

    QElapsedTimer timer;
    timer.start();
    {
        // The writer lives in its own block, so it is gone before the after-export figure is
        // taken; VmHWM is a high-water mark, so that figure still includes the writer's peak.
        XlsWorkbookWriter writer(QStringLiteral("Sheet1"), XlsWorkbookWriter::Format::Xlsx);
        // Zero-based columns 4, 5 and 6 are 数量, 单价 and 金额, the three numeric ones.
        for (int c : {4, 5, 6})
            writer.setColumnFormat(c, QStringLiteral("0.00"));
        writer.appendRow({"编码", "品名", "规格", "单位", "数量", "单价", "金额", "备注"}, true);
        for (int r = 0; r < rows; ++r) {
            // Quantity cycles through whole numbers 1..997. Price steps by 0.01 from 0.99, so r =
            // 5 gives 50,000 + 990,000 millionths, which is 1.04.
            const Decimal qty = Decimal::fromMillionths(qint64(r % 997 + 1) * 1'000'000);
            const Decimal price = Decimal::fromMillionths(qint64(r % 3001) * 10'000 + 990'000);
            // Only rows with r divisible by 3 carry a 备注; the others get an empty cell.
            if (!writer.appendRow({QStringLiteral("SP%1").arg(r, 6, 10, QLatin1Char('0')),
                                   QStringLiteral("商品名称%1号").arg(r % 5000),
                                   QStringLiteral("1件*%1袋").arg(r % 24 + 1), QStringLiteral("包"), qty,
                                   price, qty * price,
                                   r % 3 ? XlsCell() : XlsCell(QStringLiteral("备注文字%1").arg(r))})) {
                std::printf("%s\n", qPrintable(writer.errorString()));
                return 1;
            }
        }
        if (!writer.save(path)) {
            std::printf("%s\n", qPrintable(writer.errorString()));
            return 1;
        }
    }
    bench::report(QStringLiteral("export 100,000 rows x 8 columns to .xlsx"), timer.nsecsElapsed());
    std::printf("peak memory after export: %.1f MB, file %.1f MB\n", peakMemoryMb(),
                QFileInfo(path).size() / 1048576.0);

    // Resets the timer so the read figure excludes the export and the save.
    timer.restart();
    XlsWorkbookReader reader;
    if (!reader.open(path)) {
        std::printf("%s\n", qPrintable(reader.errorString()));
        return 1;
    }
    const auto sheet = reader.readSheet(0);
    if (!sheet) {
        std::printf("%s\n", qPrintable(reader.errorString()));
        return 1;
    }
    bench::report(QStringLiteral("read the .xlsx back (%1 rows)").arg(sheet->size()), timer.nsecsElapsed());
    std::printf("peak memory after reading: %.1f MB\n", peakMemoryMb());
    return 0;
}
