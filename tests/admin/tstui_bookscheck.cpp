/*
 * Drives the books-check window through a clean check, then a check after one stock amount is
 * corrupted, an export of the findings and the repair that follows. It reads the verdict label,
 * both grids, the progress bar and the start and cancel buttons after each step, and answers the
 * repair prompt through the fixture's prompter.
 */
#include "testdb.h"

#include "billtestkit.h"

#include "datagrid.h"
#include "sjjy_frm.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

using namespace mzt;
using namespace mzt::test;

// What the window shows of a check: the verdict, the findings and the rules with their rows.
class TestBooksCheckWindow final : public QObject
{
    Q_OBJECT

private slots:
    void showsCleanResultAndFindings()
    {
        BillFixture f;
        addWarehouse(f.db(), QStringLiteral("一号仓"));
        addGoods(f.db(), colaGoods());
        Tfrm_sjjy w(f.session());
        w.show();

        w.runCheck();
        QVERIFY2(w.verdictLabel()->text().startsWith(QStringLiteral("数据校验通过")),
                 qPrintable(w.verdictLabel()->text()));
        QCOMPARE(w.findingsGrid()->rowCount(), 0);
        QCOMPARE(w.rulesGrid()->rowCount(), int(AllBookRules().size()));
        QCOMPARE(w.rulesGrid()->rowValue(0, QStringLiteral("检查行数")).toLongLong(),
                 1); // the one warehouse row
        // A finished run leaves the bar full, with start live again and cancel off.
        QCOMPARE(w.progressBar()->value(), w.progressBar()->maximum());
        QVERIFY(w.startButton()->isEnabled());
        QVERIFY(!w.cancelButton()->isEnabled());

        // Setting G1's stock amount to 5 breaks only the stock-totals rule for that one goods
        // code, so the second run must name exactly that rule and that object.
        f.db().exec(QStringLiteral("update 库存 set 金额=5 where 编码='G1'"));
        w.runCheck();
        QVERIFY2(w.verdictLabel()->text().startsWith(QStringLiteral("发现 1 处不符")),
                 qPrintable(w.verdictLabel()->text()));
        QCOMPARE(w.findingsGrid()->rowCount(), 1);
        QCOMPARE(w.findingsGrid()->rowValue(0, QStringLiteral("规则")).toString(),
                 BookRuleTitle(BookRule::StockTotals));
        QCOMPARE(w.findingsGrid()->rowValue(0, QStringLiteral("对象")).toString(), QStringLiteral("G1"));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("校验.xlsx"));
        // The chooser stands in for the save dialog, so the export needs no user input; path is
        // captured by reference and lives until the test ends.
        w.setExportPathChooser([&path](QWidget*, const QString&) { return path; });
        w.exportFindings();
        QVERIFY(QFile::exists(path));

        // The repair is asked first; answered Yes it runs and the check runs again, clean.
        f.prompter().answers = {true};
        w.repairStock();
        QVERIFY2(w.verdictLabel()->text().startsWith(QStringLiteral("数据校验通过")),
                 qPrintable(w.verdictLabel()->text()));
    }
};

MZT_TEST_MAIN(TestBooksCheckWindow)

#include "tstui_bookscheck.moc"
