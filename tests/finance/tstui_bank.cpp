/*
 * Drives the bank transfer windows through a test session seeded with two accounts and two
 * handlers. The cases cover keyboard entry in the add dialog, changing a saved transfer, auditing
 * and un-auditing from the list, filtering, printing, and the cash-flow query views. Helpers in
 * the unnamed namespace seed the database, save transfers through BankTransfers and find grid rows
 * by document number. They also save window and preview pictures, but only when MZT_SHOTS names a
 * folder. Each case builds its own TestSession and calls fill before opening any window, and both
 * print checks copy a template into the session folder before pressing print preview.
 */
#include "testdb.h"

#include "bank_access_frm.h"
#include "bank_add_frm.h"
#include "bank_xjl_frm.h"
#include "datagrid.h"
#include "ledgertestkit.h"
#include "reportpainter.h"
#include "reportpreview.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

using namespace mzt;
using namespace mzt::test;

namespace {

// Account names shared by seeding, saving and comparing, so every lookup by name matches the rows
// fill writes.
const QString cash = QStringLiteral("现金");
const QString icbc = QStringLiteral("工商银行");

// Opening balances of 5000 for cash and 1200 for the other account underlie every balance checked
// later, e.g. 6,200.00 as the sum of both. The two handler rows give the add dialog a non-empty
// handler list.
void fill(Database& db)
{
    addAccount(db, cash, QStringLiteral("5000"));
    addAccount(db, icbc, QStringLiteral("1200"));
    db.exec(QStringLiteral("insert into 经手人(编号,经手人) values('01','张三'),('02','李四')"));
}

// Saves one transfer with a fixed handler and remark and returns the number SaveTransfer hands
// back. The defaults move money from cash to the other account, and callers swap the last two
// arguments for the reverse direction. Nothing here audits the transfer, so tests audit explicitly
// where they need it.
QString saveToday(Session& s, const QString& amount, const QString& from = cash, const QString& to = icbc)
{
    TransferEntry e;
    e.amount = amount;
    e.from = from;
    e.to = to;
    e.handler = QStringLiteral("张三");
    e.remark = QStringLiteral("日常存取");
    return BankTransfers(s).SaveTransfer(e);
}

void press(QWidget* w, Qt::Key key)
{
    QTest::keyClick(w, key);
}

// The window drawn into a picture for the release notes, when MZT_SHOTS names a folder.
void shoot(QWidget& w, const QString& name)
{
    const QString folder = qEnvironmentVariable("MZT_SHOTS");
    if (folder.isEmpty())
        return;
    // The widget is shown and pending events processed before grab, so the picture holds the
    // laid-out window rather than an unshown one.
    QDir().mkpath(folder);
    w.show();
    QApplication::processEvents();
    QVERIFY(w.grab().save(QDir(folder).filePath(name)));
}

// The shipped template copied into the program folder.
void installTemplate(const QString& folder, const QString& name)
{
    // mkpath also succeeds when the folder already exists. QFile::copy returns false if the target
    // exists, so a session folder takes each template only once.
    QVERIFY(QDir(folder).mkpath(QStringLiteral("zcfrf")));
    QVERIFY(QFile::copy(QFINDTESTDATA(QStringLiteral("../../templates/zcfrf/") + name),
                        folder + QStringLiteral("/zcfrf/") + name));
}

// The texts of the first page of the preview the window opened last.
QStringList previewTexts(const QWidget& window)
{
    const QList<ReportPreview*> previews = window.findChildren<ReportPreview*>();
    // The last preview found is taken as the one opened last. With no preview or no page an empty
    // list comes back, and the callers' contains checks then fail instead of dereferencing
    // nothing.
    if (previews.isEmpty() || previews.last()->pages().isEmpty())
        return {};
    return previews.last()->pages().first().texts();
}

// The first page of the preview drawn into a picture, when MZT_SHOTS names a folder.
void shootPreview(const QWidget& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("MZT_SHOTS");
    const QList<ReportPreview*> previews = window.findChildren<ReportPreview*>();
    if (folder.isEmpty() || previews.isEmpty() || previews.last()->pages().isEmpty())
        return;
    const ReportPage& page = previews.last()->pages().first();
    // At 4 pixels per millimetre a 210 by 297 mm page becomes an 840 by 1188 image; the int casts
    // drop any fraction.
    constexpr double pixelsPerMm = 4;
    QImage image(QSize(int(page.paperSize.width() * pixelsPerMm), int(page.paperSize.height() * pixelsPerMm)),
                 QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so it is filled white before the page is painted
    // over it.
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintReportPage(painter, page, pixelsPerMm);
    // Painting is ended before saving so the file holds the finished page.
    painter.end();
    QVERIFY(image.save(QDir(folder).filePath(name)));
}

// Linear scan comparing the text of the 单据 column with the number. It returns -1 when no row
// matches.
int rowOf(const DataGrid* grid, const QString& number)
{
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (grid->rowValue(r, QStringLiteral("单据")).toString() == number)
            return r;
    }
    return -1;
}

} // namespace

// Each private slot is one Qt Test case; they share only the helpers above and build their own
// session and windows.
class TestBankWindows final : public QObject
{
    Q_OBJECT

private slots:
    void transferEnteredByKeyboard()
    {
        TestSession s;
        fill(s.db());
        Tfrm_bank_access list(s.session());
        list.show();
        QCOMPARE(list.grid()->rowCount(), 0);

        QString typed;
        bool listsOnly = false;
        // Clicking the add button opens the dialog modally and the click does not return until it
        // closes. So the keyboard steps are queued on a zero timer, which runs inside the dialog's
        // own event loop.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<Tfrm_bank_add*>(QApplication::activeModalWidget());
            QVERIFY(d);
            QCOMPARE(d->windowTitle(), QStringLiteral("新增存取款"));
            // Recorded here and checked after the dialog closes: on a new entry the account and
            // handler boxes only pick from their lists.
            listsOnly =
                !d->fromBox()->isEditable() && !d->toBox()->isEditable() && !d->handlerBox()->isEditable();
            QCOMPARE(d->fromBox()->currentIndex(), -1);
            QTRY_VERIFY(d->amountBox()->hasFocus());
            // Digits and one point only.
            QTest::keyClicks(d->amountBox(), QStringLiteral("1x2-0.5.a0"));
            // From "1x2-0.5.a0" the letters, the minus and the second point are dropped, leaving
            // 1,2,0,.,5,0, which reads "120.50".
            typed = d->amountBox()->text();
            // Return moves focus from box to box in entry order; each hasFocus check confirms the
            // next stop before keys are sent to it.
            press(d->amountBox(), Qt::Key_Return);
            QVERIFY(d->fromBox()->hasFocus());
            press(d->fromBox(), Qt::Key_Down); // 工商银行
            press(d->fromBox(), Qt::Key_Return);
            QVERIFY(d->toBox()->hasFocus());
            press(d->toBox(), Qt::Key_Down);
            press(d->toBox(), Qt::Key_Down); // 现金
            press(d->toBox(), Qt::Key_Return);
            QTest::keyClicks(d->relatedBox(), QStringLiteral("XG9"));
            press(d->relatedBox(), Qt::Key_Return);
            QVERIFY(d->handlerBox()->hasFocus());
            press(d->handlerBox(), Qt::Key_Down);
            press(d->handlerBox(), Qt::Key_Return);
            QTest::keyClicks(d->remarkBox(), QStringLiteral("pos"));
            press(d->remarkBox(), Qt::Key_Return);
            QVERIFY(d->saveButton()->hasFocus());
            press(d->saveButton(), Qt::Key_Return);
        });
        // Returns only after the timer's steps have saved and closed the dialog, so everything
        // below sees the stored transfer.
        list.button(QStringLiteral("新增单据"))->click();
        QCOMPARE(typed, QStringLiteral("120.50"));
        QVERIFY(listsOnly);
        QCOMPARE(s.prompter().texts(), QStringList{QStringLiteral("增加成功!")});
        QCOMPARE(list.grid()->rowCount(), 1);
        const QString number = list.currentNumber();
        QVERIFY(number.startsWith(QStringLiteral("BK")));
        // The saved row is read back from the database rather than the grid, so each field checks
        // what was stored.
        const std::optional<TransferEntry> e = BankTransfers(s.session()).LoadTransfer(number);
        QCOMPARE(e->amount, QStringLiteral("120.50"));
        QCOMPARE(e->from, icbc);
        QCOMPARE(e->to, cash);
        QCOMPARE(e->handler, QStringLiteral("张三"));
        QCOMPARE(e->related, QStringLiteral("XG9"));
        QCOMPARE(e->remark, QStringLiteral("pos"));
        // With one row the amount footer equals that row's amount, and the number column's footer
        // carries the total label.
        QCOMPARE(list.grid()->footerText(QStringLiteral("金额")), QStringLiteral("120.50"));
        QCOMPARE(list.grid()->footerText(QStringLiteral("单据")), QStringLiteral("合计："));
    }

    void changeDialogIsFilledAndTakesTypedNames()
    {
        TestSession s;
        fill(s.db());
        const QString number = saveToday(s.session(), QStringLiteral("88.8"));
        // Passing a number opens the dialog for change. It is filled from the stored transfer with
        // the amount shown to two places (88.8 becomes 88.80), and the boxes accept typed text.
        Tfrm_bank_add d(s.session(), number);
        QVERIFY(d.fromBox()->isEditable());
        QCOMPARE(d.amountBox()->text(), QStringLiteral("88.80"));
        QCOMPARE(d.fromBox()->currentText(), cash);
        QCOMPARE(d.toBox()->currentText(), icbc);
        QCOMPARE(d.handlerBox()->currentText(), QStringLiteral("张三"));
        QCOMPARE(d.remarkBox()->text(), QStringLiteral("日常存取"));
        d.amountBox()->setText(QStringLiteral("90"));
        // A handler not in the seeded list is typed and is stored as typed.
        d.handlerBox()->setEditText(QStringLiteral("王五"));
        s.prompter().clear();
        d.save();
        QCOMPARE(s.prompter().texts(), QStringList{QStringLiteral("修改成功!")});
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(BankTransfers(s.session()).LoadTransfer(number)->handler, QStringLiteral("王五"));
        QCOMPARE(BankTransfers(s.session()).LoadTransfer(number)->amount, QStringLiteral("90.00"));
    }

    void toolbarFollowsTheChosenRow()
    {
        TestSession s;
        fill(s.db());
        const QString first = saveToday(s.session(), QStringLiteral("100"));
        const QString second = saveToday(s.session(), QStringLiteral("30"), icbc, cash);
        QVERIFY(BankTransfers(s.session()).AuditTransfer(second));
        Tfrm_bank_access w(s.session());
        w.show();
        QPushButton* unaudit = w.button(QStringLiteral("反审核记录"));
        DataGrid* grid = w.grid();
        QCOMPARE(grid->rowCount(), 2);

        // The second transfer was audited before the window opened, so choosing its row shows the
        // un-audit button and choosing the first row hides it.
        w.grid()->setCurrentRow(rowOf(grid, second));
        QVERIFY(w.currentAudited());
        QVERIFY(unaudit->isVisible());
        w.grid()->setCurrentRow(rowOf(grid, first));
        QVERIFY(!unaudit->isVisible());

        // Audited, the row stays chosen and the un-audit shows.
        s.prompter().clear();
        // Auditing the first transfer moves its 100 out of cash: 5000 − 100 + 30 from the already
        // audited second gives 4930.
        w.button(QStringLiteral("审核记录"))->click();
        QCOMPARE(w.currentNumber(), first);
        QVERIFY(w.currentAudited());
        QVERIFY(unaudit->isVisible());
        QCOMPARE(accountBalance(s.db(), cash), Decimal(4930));
        // An audited row is neither changed nor deleted.
        emit grid->rowActivated(grid->currentRow());
        w.button(QStringLiteral("删除当前记录"))->click();
        QCOMPARE(s.prompter().texts(), (QStringList{"审核记录，不能修改!", "审核单据，不能删除!"}));
        shoot(w, QStringLiteral("bank_access.png"));

        // Un-auditing returns the 100 to cash: 5000 + 30 = 5030, and the chosen row stays on the
        // first transfer.
        unaudit->click();
        QCOMPARE(w.currentNumber(), first);
        QVERIFY(!w.currentAudited());
        QVERIFY(!unaudit->isVisible());
        QCOMPARE(accountBalance(s.db(), cash), Decimal(5030));

        // The printout lists the transfers with their total.
        installTemplate(s.folder(), QStringLiteral("bank_report1.frf"));
        s.prompter().clear();
        w.button(QStringLiteral("打印预览"))->click();
        QVERIFY(s.prompter().shown.isEmpty());
        const QStringList printed = previewTexts(w);
        // The report lists both numbers and their total 100 + 30 = 130.00 over 2 rows.
        for (const QString& text : {QStringLiteral("银行存取款管理报表"), first, second,
                                    QStringLiteral("130.00"), QStringLiteral("合计：2笔")})
            QVERIFY2(printed.contains(text), qPrintable(text));
        shootPreview(w, QStringLiteral("bank_report1.png"));

        // The filters list again as they change.
        w.auditBox()->setCurrentText(QStringLiteral("已审核"));
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->rowValue(0, QStringLiteral("单据")).toString(), second);
        w.auditBox()->setCurrentText(QStringLiteral("全部"));
        // Inward transfers into cash match only the second, which went from the other account to
        // cash.
        w.directionBox()->setCurrentText(QStringLiteral("转入"));
        w.accountBox()->setCurrentText(cash);
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->rowValue(0, QStringLiteral("单据")).toString(), second);
        // A remark no row holds empties the list, and with no current row the un-audit button
        // stays hidden.
        w.remarkBox()->setText(QStringLiteral("没有"));
        QCOMPARE(grid->rowCount(), 0);
        QVERIFY(!unaudit->isVisible());
        s.prompter().clear();
        w.button(QStringLiteral("打印预览"))->click();
        w.button(QStringLiteral("导出EXCEL"))->click();
        w.button(QStringLiteral("审核记录"))->click();
        // With an empty list each of the three buttons reports instead of acting, in the order
        // pressed.
        QCOMPARE(s.prompter().texts(),
                 (QStringList{"当前没有记录可打印！", "当前无数据可导出!", "当前无记录可审核"}));
    }

    void cashFlowQueryViews()
    {
        TestSession s;
        fill(s.db());
        BankTransfers transfers(s.session());
        const QString a = saveToday(s.session(), QStringLiteral("6000"));
        const QString b = saveToday(s.session(), QStringLiteral("250.5"), icbc, cash);
        // Only audited transfers reach the cash-flow view, so this one is absent from every count
        // below.
        saveToday(s.session(), QStringLiteral("1")); // unaudited: never listed
        QVERIFY(transfers.AuditTransfer(a));
        QVERIFY(transfers.AuditTransfer(b));
        Tfrm_bank_xjl w(s.session());
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("银行现金流查询"));
        QCOMPARE(w.queryCount(), 1);
        DataGrid* grid = w.grid();
        grid->fetchAll();
        // Each audited transfer gives one row per account, so two transfers give four rows. Debits
        // and credits both total 6000 + 250.50 = 6,250.50.
        QCOMPARE(grid->rowCount(), 4);
        QCOMPARE(grid->rowValue(0, QStringLiteral("编码")).toString(), b); // newest first
        QCOMPARE(grid->footerText(QStringLiteral("借方发生")), QStringLiteral("6,250.50"));
        QCOMPARE(grid->footerText(QStringLiteral("贷方发生")), QStringLiteral("6,250.50"));
        // What the two accounts hold after their last rows, not a sum of running balances.
        QCOMPARE(grid->footerText(QStringLiteral("余额")), QStringLiteral("6,200.00"));
        QCOMPARE(grid->columnIndex(QStringLiteral("审核状态")), -1);
        shoot(w, QStringLiteral("bank_xjl.png"));

        // Choosing an account runs one more query and keeps that account's two rows.
        w.accountBox()->setCurrentText(cash);
        QCOMPARE(w.queryCount(), 2);
        grid->fetchAll();
        QCOMPARE(grid->rowCount(), 2);
        // 5000 − 6000 leaves the cash account below zero on the older row.
        QCOMPARE(Decimal::fromVariant(grid->rowValue(1, QStringLiteral("余额"))), Decimal(-1000));

        installTemplate(s.folder(), QStringLiteral("bank_report2.frf"));
        s.prompter().clear();
        w.button(QStringLiteral("打印预览"))->click();
        QVERIFY(s.prompter().shown.isEmpty());
        const QStringList printed = previewTexts(w);
        for (const QString& text : {QStringLiteral("银行现金流查询报表"), a, b, QStringLiteral("-749.50"),
                                    QStringLiteral("-1,000.00"), QStringLiteral("250.50"),
                                    QStringLiteral("6,000.00"), QStringLiteral("合计：2笔")})
            QVERIFY2(printed.contains(text), qPrintable(text));
        QVERIFY2(printed.join(QLatin1Char('|')).contains(QStringLiteral("账户：现金")),
                 qPrintable(printed.join(QLatin1Char('|'))));
        shootPreview(w, QStringLiteral("bank_report2.png"));

        const int queries = w.queryCount();
        // Switching to balances runs one more query and shows one row per account. Transfers
        // between the two accounts leave the total at 5000 + 1200 = 6,200.00 at both ends, and
        // printing and export are disabled in this view.
        w.balanceRadio()->click();
        QCOMPARE(w.queryCount(), queries + 1);
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("帐户初始金额"));
        QCOMPARE(grid->footerText(QStringLiteral("期初额")), QStringLiteral("6,200.00"));
        QCOMPARE(grid->footerText(QStringLiteral("期未额")), QStringLiteral("6,200.00"));
        QVERIFY(!w.button(QStringLiteral("打印预览"))->isEnabled());
        QVERIFY(!w.button(QStringLiteral("导出EXCEL"))->isEnabled());
        shoot(w, QStringLiteral("bank_xjl_balances.png"));

        w.detailRadio()->click();
        // A range starting tomorrow holds none of the saved transfers, so the detail list is empty
        // and print and export report that.
        w.fromDate()->setDate(QDate::currentDate().addDays(1));
        w.toDate()->setDate(QDate::currentDate().addDays(2));
        QCOMPARE(grid->rowCount(), 0);
        s.prompter().clear();
        w.button(QStringLiteral("打印预览"))->click();
        w.button(QStringLiteral("导出EXCEL"))->click();
        QCOMPARE(s.prompter().texts(), (QStringList{"当前没有记录可打印！", "当前无数据可导出!"}));
    }

    void transferDialogForTheNotes()
    {
        // This case only saves a picture, so it is skipped when no folder is named.
        if (qEnvironmentVariableIsEmpty("MZT_SHOTS"))
            QSKIP("pictures only when MZT_SHOTS names a folder");
        TestSession s;
        fill(s.db());
        const QString number = saveToday(s.session(), QStringLiteral("2000"));
        Tfrm_bank_add d(s.session(), number);
        d.relatedBox()->setText(QStringLiteral("XG20240506"));
        shoot(d, QStringLiteral("bank_add.png"));
    }
};

MZT_TEST_MAIN(TestBankWindows)
#include "tstui_bank.moc"
