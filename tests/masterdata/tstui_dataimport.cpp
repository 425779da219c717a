/*
 * Drives the Excel import wizard the way a user would, through its three steps: choosing and
 * ordering the columns to import, opening a workbook with its sheet and title row, then previewing
 * and running the import. Each test builds a TestSession, which brings its own database and a
 * prompter that records messages. It then shows either the generic ImportWizard for a target or a
 * per-table window, and presses buttons by caption through click. Workbooks are written into a
 * temporary directory by writeSheet. The report that opens after an import is caught by onReport,
 * which has to be armed before the import button is clicked.
 */
#include "keyboard.h"
#include "modal.h"
#include "testdb.h"

#include "dataimport_frm.h"
#include "khzl_frm.h"
#include "prvice_frm.h"
#include "spzl_frm.h"
#include "tree_check_frm.h"
#include "categorytree.h"
#include "windowopener.h"
#include "xlsworkbook.h"
#include "ywy_info_frm.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace mzt;
using namespace mzt::test;

// Registers ImportTarget with the meta-type system so it can be a QTest data column in
// stepOneLists_data; addColumn<ImportTarget> depends on this.
Q_DECLARE_METATYPE(mzt::ImportTarget)

namespace {

// Returns the item texts in display order, so comparing the result with a QStringList also checks
// the order. An empty list gives an empty result.
QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Finds an entry by its exact text and makes it the current item, which is the entry that the
// arrow buttons and key presses act on next.
void selectText(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    // If the text is not in the list, the test is marked failed and the message names the missing
    // text.
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    list->setCurrentItem(found.first());
}

// Clicks a wizard button found through ImportWizard::button by its caption.
void click(ImportWizard& w, const QString& caption)
{
    QPushButton* b = w.button(caption);
    QVERIFY2(b, qPrintable(caption));
    // Requires the button to be visible and enabled. A mouse click on a hidden or disabled button
    // would do nothing, and the test would then fail later at a less telling place.
    QVERIFY2(b->isVisible() && b->isEnabled(), qPrintable(caption));
    QTest::mouseClick(b, Qt::LeftButton);
}

// Writes one worksheet of texts into an .xls file.
QString writeSheet(const QTemporaryDir& dir, const QString& file, const QList<QStringList>& rows,
                   const QString& sheet = QStringLiteral("Sheet1"))
{
    // Each string becomes one text cell, one row per list. The first row passed in is the one the
    // wizard treats as the title row while the title-row box is checked.
    XlsWorkbookWriter writer(sheet);
    for (const QStringList& r : rows) {
        QList<XlsCell> cells;
        for (const QString& c : r)
            cells << XlsCell(c);
        writer.appendRow(cells);
    }
    const QString path = dir.filePath(file);
    // A failed save is only logged and the path is still returned. The test then fails later, when
    // openWorkbook refuses the file.
    if (!writer.save(path))
        qWarning() << writer.errorString();
    return path;
}

QString tableText(const QTableView* view, int row, int column)
{
    // Reads the displayed text through the view's model. With the title row switched on, model row
    // 0 is the first data row of the sheet.
    return view->model()->index(row, column).data().toString();
}

// Runs step on the report window once it is up (it opens after the import).
void onReport(std::function<void(QWidget*)> step, int tries = 200)
{
    // Checks for the report every 20 ms: one first check plus up to 200 retries, about four
    // seconds in all. The timer fires inside the modal loop that the import click starts, which is
    // why the caller arms it before clicking.
    QTimer::singleShot(20, [step = std::move(step), tries]() mutable {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->objectName() == QLatin1String("importReport")) {
            step(w);
            // Closing the report ends its modal loop, so the click that ran the import returns and
            // the test can compare the values step captured.
            w->close();
        } else if (tries > 0) {
            // When tries reaches zero the polling stops without a message. step never runs, the
            // captured values keep their starting values, and the test's comparisons reject them.
            onReport(std::move(step), tries - 1);
        }
    });
}

void addCategory(Database& db, const QString& code, const QString& name)
{
    // Inserts a top-level leaf category: parent code '0', level 0, leaf flag '是'.
    db.exec(QStringLiteral("insert into 类别(编码,类名,未级标志,父项编码,层次码) values(?,?,'是','0',0)"),
            {code, name});
}

} // namespace

// Each private slot is one test case, and QTest runs the slots in the order they are declared.
class TestDataImportUi final : public QObject
{
    Q_OBJECT

private slots:
    // One row per import target. Each row gives the expected window title, a column that the full
    // list must offer (extra) and a column that it must not offer (notOffered).
    void stepOneLists_data()
    {
        QTest::addColumn<ImportTarget>("target");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("notOffered");
        QTest::newRow("customers") << ImportTarget::Customers << QStringLiteral("客户数据导入")
                                   << QStringLiteral("地址") << QStringLiteral("性质");
        QTest::newRow("suppliers") << ImportTarget::Suppliers << QStringLiteral("供应商数据导入")
                                   << QStringLiteral("传真") << QStringLiteral("应付款");
        QTest::newRow("salespeople") << ImportTarget::Salespersons << QStringLiteral("业务员数据导入")
                                     << QStringLiteral("电话") << QStringLiteral("客服代号");
        QTest::newRow("goods") << ImportTarget::Goods << QStringLiteral("商品资料数据导入")
                               << QStringLiteral("售价") << QStringLiteral("条码");
    }
    // The column lists: add, no duplicate, required refused, >> and <<, reordering.
    void stepOneLists()
    {
        QFETCH(ImportTarget, target);
        QFETCH(QString, caption);
        QFETCH(QString, extra);
        QFETCH(QString, notOffered);
        TestSession s;
        ImportWizard w(s.session(), target);
        showActive(&w);
        const ImportSpec& spec = importSpec(target);
        QCOMPARE(w.windowTitle(), caption);
        QCOMPARE(w.step(), int(ImportWizard::ColumnsStep));
        QVERIFY(w.findChild<QLabel*>() != nullptr);
        QStringList labels;
        for (const QLabel* l : w.findChildren<QLabel*>())
            labels << l->text();
        // Both captions are built from spec.tableTitle, so they follow the spec for each target.
        QVERIFY(labels.contains(QStringLiteral("<%1>表的全部列").arg(spec.tableTitle)));
        QVERIFY(labels.contains(QStringLiteral("<%1>表要导入的列").arg(spec.tableTitle)));
        QVERIFY(labels.contains(QStringLiteral("<<-Excel 表格中的列要与这里面的列相对应才能导入正确的资料")));

        const QStringList all = texts(w.allList());
        QVERIFY(all.contains(extra));
        QVERIFY(!all.contains(notOffered));
        // Besides notOffered, the ID column is never offered for import.
        QVERIFY(!all.contains(QStringLiteral("ID")));
        // The chosen list starts with exactly the spec's required columns, in the spec's order.
        QCOMPARE(texts(w.chosenList()), spec.required);

        // ">" appends the selected entry once.
        selectText(w.allList(), extra);
        click(w, QStringLiteral(">"));
        QCOMPARE(texts(w.chosenList()), spec.required + QStringList{extra});
        selectText(w.allList(), extra);
        click(w, QStringLiteral(">"));
        // A second ">" on the same entry leaves the list unchanged, because duplicates are
        // refused.
        QCOMPARE(texts(w.chosenList()), spec.required + QStringList{extra});

        // Reordering: the entry moves up past the last required one, and back.
        selectText(w.chosenList(), extra);
        click(w, QStringLiteral("上移"));
        QStringList moved = spec.required;
        // Expected order after one move up. For example, required [A, B] plus extra becomes [A,
        // extra, B]: inserting at size()-1 puts extra in front of the last required entry.
        moved.insert(moved.size() - 1, extra);
        QCOMPARE(texts(w.chosenList()), moved);
        // The moved entry stays current. That is why the "下移" click right after it moves the same
        // entry back.
        QCOMPARE(w.chosenList()->currentItem()->text(), extra);
        click(w, QStringLiteral("下移"));
        QCOMPARE(texts(w.chosenList()), spec.required + QStringList{extra});
        // Once the entry is at the bottom, "下移" is disabled.
        QVERIFY(!w.button(QStringLiteral("下移"))->isEnabled());

        // "<": a required entry stays, with the import's message; another goes.
        s.prompter().clear();
        selectText(w.chosenList(), spec.required.first());
        click(w, QStringLiteral("<"));
        // The refusal text comes from spec.requiredText, so each target has its own wording.
        QCOMPARE(s.prompter().texts(), QStringList{spec.requiredText});
        QCOMPARE(texts(w.chosenList()), spec.required + QStringList{extra});
        selectText(w.chosenList(), extra);
        click(w, QStringLiteral("<"));
        QCOMPARE(texts(w.chosenList()), spec.required);

        // ">>" takes every entry, "<<" leaves the required ones; the goods import has neither.
        if (target == ImportTarget::Goods) {
            // For goods, button() returns null for both bulk buttons.
            QVERIFY(!w.button(QStringLiteral(">>")));
            QVERIFY(!w.button(QStringLiteral("<<")));
        } else {
            click(w, QStringLiteral(">>"));
            // ">>" produces the full list in its own order.
            QCOMPARE(texts(w.chosenList()), all);
            click(w, QStringLiteral("<<"));
            QCOMPARE(texts(w.chosenList()), spec.required);
        }
    }

    // The same by keyboard: Enter adds, Enter or Delete removes, Ctrl+Up/Down reorders,
    // double-clicks add and remove; none of them leaves the step.
    void stepOneByKeyboard()
    {
        TestSession s;
        Tfrm_khpump w(s.session());
        showActive(&w);
        // The full list has focus when the window opens, so key presses reach it without a click.
        QCOMPARE(focused(), w.allList());
        selectText(w.allList(), QStringLiteral("地址"));
        press(Qt::Key_Return);
        // The customer import starts with 公司名 as its only chosen entry. Enter appends the current
        // entry, 地址.
        QCOMPARE(texts(w.chosenList()), (QStringList{QStringLiteral("公司名"), QStringLiteral("地址")}));
        QCOMPARE(w.step(), int(ImportWizard::ColumnsStep));
        // The next entry is current: Enter again takes it.
        const QString next = w.allList()->currentItem()->text();
        press(Qt::Key_Enter);
        QCOMPARE(texts(w.chosenList()).last(), next);

        w.chosenList()->setFocus();
        selectText(w.chosenList(), QStringLiteral("地址"));
        // Ctrl+Up moves 地址 above the required 公司名, so reordering by keyboard is not held back by
        // required entries.
        press(Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(texts(w.chosenList()).first(), QStringLiteral("地址"));
        press(Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(texts(w.chosenList()), (QStringList{QStringLiteral("公司名"), QStringLiteral("地址"), next}));
        // 地址 stays current after Ctrl+Down, so Delete removes it.
        press(Qt::Key_Delete);
        QCOMPARE(texts(w.chosenList()), (QStringList{QStringLiteral("公司名"), next}));
        selectText(w.chosenList(), QStringLiteral("公司名"));
        s.prompter().clear();
        // Enter on a required entry in the chosen list shows the refusal instead of removing the
        // entry, and the count stays at 2.
        press(Qt::Key_Return);
        QCOMPARE(s.prompter().last(), QStringLiteral("对不起，公司名是必须的!"));
        QCOMPARE(w.chosenList()->count(), 2);
        QCOMPARE(w.step(), int(ImportWizard::ColumnsStep));

        // Double-clicks.
        QListWidget* all = w.allList();
        const QRect r = all->visualItemRect(all->findItems(QStringLiteral("传真"), Qt::MatchExactly).first());
        // The single click first makes 传真 current; the double click then moves it across.
        QTest::mouseClick(all->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(all->viewport(), Qt::LeftButton, {}, r.center());
        QVERIFY(texts(w.chosenList()).contains(QStringLiteral("传真")));
        QListWidget* chosen = w.chosenList();
        const QRect c = chosen->visualItemRect(chosen->findItems(QStringLiteral("传真"), Qt::MatchExactly).first());
        QTest::mouseClick(chosen->viewport(), Qt::LeftButton, {}, c.center());
        QTest::mouseDClick(chosen->viewport(), Qt::LeftButton, {}, c.center());
        QVERIFY(!texts(w.chosenList()).contains(QStringLiteral("传真")));

        // Escape closes the window.
        w.allList()->setFocus();
        press(Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        // Escape closes the wizard as a rejected dialog.
        QCOMPARE(w.result(), int(QDialog::Rejected));
    }

    // Goods: a category is needed before step two; the list, the tree picker.
    void goodsCategory()
    {
        TestSession s;
        // The categories are inserted out of code order. The list shows them as "name(code)",
        // sorted by code.
        addCategory(s.db(), QStringLiteral("02"), QStringLiteral("饮料"));
        addCategory(s.db(), QStringLiteral("01"), QStringLiteral("休闲食品"));
        Tfrm_spzlpump w(s.session());
        showActive(&w);
        QVERIFY(w.categoryList());
        QCOMPARE(texts(w.categoryList()),
                 (QStringList{QStringLiteral("休闲食品(01)"), QStringLiteral("饮料(02)")}));
        QVERIFY(w.button(QStringLiteral("增加品类>")));
        QCOMPARE(w.button(QStringLiteral("树状选择>"))->toolTip(), QStringLiteral("当类别多时，可以使用这个来方便选择"));

        // With no category chosen, "下一步>>" shows a message and stays on step one.
        click(w, QStringLiteral("下一步>>"));
        QCOMPARE(s.prompter().last(), QStringLiteral("请先选择类别!"));
        QCOMPARE(w.step(), int(ImportWizard::ColumnsStep));

        // The tree picker's choice selects the category here.
        onNextModal([](QWidget* m) {
            auto* picker = qobject_cast<Tfrm_tree_check*>(m);
            QVERIFY(picker);
            QVERIFY(picker->tree()->selectCode(QStringLiteral("02")));
            picker->choose();
        });
        click(w, QStringLiteral("树状选择>"));
        QCOMPARE(w.categoryCode(), QStringLiteral("02"));
        QCOMPARE(w.categoryList()->currentItem()->text(), QStringLiteral("饮料(02)"));

        // A category added meanwhile shows after the reload.
        addCategory(s.db(), QStringLiteral("03"), QStringLiteral("日用品"));
        // Reloading adds the new category and keeps code 02 selected.
        w.reloadCategories();
        QCOMPARE(w.categoryList()->count(), 3);
        QCOMPARE(w.categoryCode(), QStringLiteral("02"));

        click(w, QStringLiteral("下一步>>"));
        QCOMPARE(w.step(), int(ImportWizard::SheetStep));
    }

    // Step two: the workbook, its sheet, the title row; the refusals of "下一步>>".
    void sheetStep()
    {
        TestSession s;
        QTemporaryDir dir;
        // A workbook with a sheet named 客户, a title row and two data rows. titlesOnly holds
        // nothing but a title row, and notABook is plain text under an .xls name.
        const QString path = writeSheet(dir, QStringLiteral("客户.xls"),
                                        {{QStringLiteral("名称"), QStringLiteral("地址"), QStringLiteral("手机")},
                                         {QStringLiteral("甲商店"), QStringLiteral("一路1号"), QStringLiteral("1301")},
                                         {QStringLiteral("乙商店"), QStringLiteral("二路2号"), QStringLiteral("1302")}},
                                        QStringLiteral("客户"));
        const QString titlesOnly =
            writeSheet(dir, QStringLiteral("空.xls"), {{QStringLiteral("名称"), QStringLiteral("地址")}});
        const QString notABook = dir.filePath(QStringLiteral("x.xls"));
        {
            // The inner scope closes the QFile, so the bytes are on disk before openWorkbook reads
            // them.
            QFile f(notABook);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a workbook");
        }

        Tfrm_khpump w(s.session());
        showActive(&w);
        click(w, QStringLiteral("下一步>>"));
        QCOMPARE(w.step(), int(ImportWizard::SheetStep));
        QVERIFY(w.button(QStringLiteral("打开Excel 文件...")));

        // Nothing opened yet.
        click(w, QStringLiteral("下一步>>"));
        QCOMPARE(s.prompter().last(), QStringLiteral("当前无数据可导入!"));
        QCOMPARE(w.step(), int(ImportWizard::SheetStep));

        // A file that cannot be read gives an error message starting with "打开excel 表出错" and leaves
        // the sheet list empty.
        QVERIFY(!w.openWorkbook(notABook));
        QVERIFY(s.prompter().last().startsWith(QStringLiteral("打开excel 表出错")));
        QCOMPARE(w.sheetList()->count(), 0);

        QVERIFY(w.openWorkbook(path));
        QCOMPARE(texts(w.sheetList()), QStringList{QStringLiteral("客户")});
        QAbstractItemModel* m = w.sheetView()->model();
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(m->columnCount(), 3);
        // With the title row on, each header is the column letter plus the title text, and row 1
        // is the second data row.
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("A 名称"));
        QCOMPARE(tableText(w.sheetView(), 1, 1), QStringLiteral("二路2号"));
        // Without a title row the first row is data.
        w.titleRowBox()->setChecked(false);
        QCOMPARE(m->rowCount(), 3);
        QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("C"));
        QCOMPARE(tableText(w.sheetView(), 0, 0), QStringLiteral("名称"));
        w.titleRowBox()->setChecked(true);

        // More entries than columns: back to step one.
        click(w, QStringLiteral("<<上一步"));
        QCOMPARE(w.step(), int(ImportWizard::ColumnsStep));
        // ">>" chooses every customer column, which is more than the sheet's 3 columns.
        click(w, QStringLiteral(">>"));
        QVERIFY(w.chosenList()->count() > 3);
        click(w, QStringLiteral("下一步>>"));
        // The first click reaches step two with the workbook still open. The second click is
        // refused for the column mismatch, and the wizard ends up back on step one.
        click(w, QStringLiteral("下一步>>"));
        QCOMPARE(s.prompter().last(), QStringLiteral("你选择要导入的列数量和现在选择的excel表格文件列数不对称!"));
        QCOMPARE(w.step(), int(ImportWizard::ColumnsStep));

        // Fewer entries than columns: the preview shows the first columns under the entries.
        click(w, QStringLiteral("<<"));
        selectText(w.allList(), QStringLiteral("地址"));
        click(w, QStringLiteral(">"));
        click(w, QStringLiteral("下一步>>"));
        click(w, QStringLiteral("下一步>>"));
        QCOMPARE(w.step(), int(ImportWizard::PreviewStep));
        QAbstractItemModel* p = w.previewView()->model();
        // Entries take sheet columns by position: column 0 (名称) goes under 公司名 and column 1 under
        // 地址. The third column is not previewed.
        QCOMPARE(p->columnCount(), 2);
        QCOMPARE(p->rowCount(), 2);
        QCOMPARE(p->headerData(0, Qt::Horizontal).toString(), QStringLiteral("公司名"));
        QCOMPARE(p->headerData(1, Qt::Horizontal).toString(), QStringLiteral("地址"));
        QCOMPARE(tableText(w.previewView(), 0, 1), QStringLiteral("一路1号"));
        click(w, QStringLiteral("<<上一步"));
        QCOMPARE(w.step(), int(ImportWizard::SheetStep));

        // A sheet with its title row only has nothing to import.
        QVERIFY(w.openWorkbook(titlesOnly));
        QCOMPARE(w.sheetView()->model()->rowCount(), 0);
        click(w, QStringLiteral("下一步>>"));
        QCOMPARE(s.prompter().last(), QStringLiteral("当前无数据可导入!"));
        QCOMPARE(w.step(), int(ImportWizard::SheetStep));
    }

    void customerImport_data()
    {
        QTest::addColumn<bool>("swapped");
        QTest::newRow("worksheet order") << false;
        QTest::newRow("reordered entries") << true;
    }
    // A customer import through the core: the rows land in 客户, an existing one is skipped
    // and listed in the report; reordered entries take the worksheet's columns by position.
    void customerImport()
    {
        QFETCH(bool, swapped);
        TestSession s;
        // A customer with the same name as the sheet's first data row is already stored, so the
        // import must skip that row.
        s.db().exec(QStringLiteral("insert into 客户(编码,公司名,性质) values('JSD','甲商店','售价')"));
        QTemporaryDir dir;
        // With swapped set, the address column comes first in the sheet. The test then moves 地址
        // above 公司名, so the entries still line up with the columns by position. The third column,
        // 多余, has no entry and is left out.
        auto row = [swapped](const QString& name, const QString& address) {
            return swapped ? QStringList{address, name, QStringLiteral("多余")}
                           : QStringList{name, address, QStringLiteral("多余")};
        };
        const QString path = writeSheet(dir, QStringLiteral("客户.xls"),
                                        {row(QStringLiteral("名称"), QStringLiteral("地址")),
                                         row(QStringLiteral("甲商店"), QStringLiteral("一路1号")),
                                         row(QStringLiteral("乙商店"), QStringLiteral("二路2号")),
                                         row(QStringLiteral("丙商店"), QStringLiteral("三路3号"))});

        Tfrm_khpump w(s.session());
        showActive(&w);
        selectText(w.allList(), QStringLiteral("地址"));
        click(w, QStringLiteral(">"));
        if (swapped) {
            selectText(w.chosenList(), QStringLiteral("地址"));
            click(w, QStringLiteral("上移"));
        }
        click(w, QStringLiteral("下一步>>"));
        QVERIFY(w.openWorkbook(path));
        click(w, QStringLiteral("下一步>>"));
        QCOMPARE(w.step(), int(ImportWizard::PreviewStep));
        // Three data rows are previewed under the title row.
        QCOMPARE(w.previewView()->model()->rowCount(), 3);

        QString shown;
        int skippedRows = -1;
        QString skippedRow;
        // Armed before the click, because the report is modal and opens while the import runs. The
        // skipped-rows table is read only if the report contains one.
        onReport([&](QWidget* report) {
            shown = report->findChild<QLabel*>(QStringLiteral("reportText"))->text();
            if (auto* t = report->findChild<QTableWidget*>(QStringLiteral("skippedRows"))) {
                skippedRows = t->rowCount();
                skippedRow = t->item(0, 0)->text();
            }
        });
        QPushButton* run = w.button(QStringLiteral("确定导入"));
        QTest::mouseClick(run, Qt::LeftButton);
        // The run button is disabled once the import has run.
        QVERIFY(!run->isEnabled());
        // Of the three rows, 甲商店 already exists and is skipped, and the other two are imported.
        QCOMPARE(shown, QStringLiteral("导入 2 条, 跳过 1 条 (已存在 1, 数据有误 0)"));
        QCOMPARE(skippedRows, 1);
        QCOMPARE(skippedRow, QStringLiteral("2")); // the worksheet row under the title row
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(w.lastReport() && w.lastReport()->imported == 2);

        const Rows rows = s.db().query(
            QStringLiteral("select 编码,公司名,电话一,性质 from 客户 where 公司名<>'甲商店' order by 编码"));
        QCOMPARE(rows.size(), 2);
        // The new customer's code is generated from its name: 丙商店 becomes BSD.
        QCOMPARE(rows.at(0).value(0).toString().trimmed(), QStringLiteral("BSD"));
        QCOMPARE(rows.at(0).value(1).toString().trimmed(), QStringLiteral("丙商店"));
        QCOMPARE(rows.at(0).value(2).toString().trimmed(), QStringLiteral("三路3号"));
        QCOMPARE(rows.at(0).value(3).toString().trimmed(), QStringLiteral("售价"));
        QCOMPARE(rows.at(1).value(1).toString().trimmed(), QStringLiteral("乙商店"));
    }

    // A goods row under its category gets its code from the category and the quick codes.
    void goodsImport()
    {
        TestSession s;
        addCategory(s.db(), QStringLiteral("01"), QStringLiteral("休闲食品"));
        QTemporaryDir dir;
        const QString path = writeSheet(dir, QStringLiteral("商品.xls"),
                                        {{QStringLiteral("品名"), QStringLiteral("单位"), QStringLiteral("规格")},
                                         {QStringLiteral("可比克"), QStringLiteral("袋"), QStringLiteral("[1件*6袋]")}});
        Tfrm_spzlpump w(s.session());
        showActive(&w);
        // selectCategory returns whether the code was found and selected. Here it replaces the
        // list click used on step one.
        QVERIFY(w.selectCategory(QStringLiteral("01")));
        click(w, QStringLiteral("下一步>>"));
        QVERIFY(w.openWorkbook(path));
        click(w, QStringLiteral("下一步>>"));
        QCOMPARE(w.step(), int(ImportWizard::PreviewStep));
        QString shown;
        onReport([&](QWidget* report) { shown = report->findChild<QLabel*>(QStringLiteral("reportText"))->text(); });
        click(w, QStringLiteral("确定导入"));
        // The single data row is imported with nothing skipped.
        QCOMPARE(shown, QStringLiteral("导入 1 条, 跳过 0 条 (已存在 0, 数据有误 0)"));
        const Rows rows = s.db().query(QStringLiteral("select 编码,条码,品名,单位 from 商品"));
        QCOMPARE(rows.size(), 1);
        // The stored code starts with the category code 01 and ends with the quick codes of the
        // name and of the bracketed specification, KBK and [1J*6D].
        QCOMPARE(rows.at(0).value(0).toString().trimmed(), QStringLiteral("0100KBK[1J*6D]"));
        // The name is stored with the specification column appended, and the unit as 袋*1.
        QCOMPARE(rows.at(0).value(2).toString().trimmed(), QStringLiteral("可比克[1件*6袋]"));
        QCOMPARE(rows.at(0).value(3).toString().trimmed(), QStringLiteral("袋*1"));
    }

    // Per list window: its key for make, the caption of its import button, and the class name of
    // the import window that button should open.
    void listWindowsOpenTheirImport_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("windowClass");
        QTest::newRow("customers") << QStringLiteral("khzl") << QStringLiteral("从Excel 文件导入客户资料")
                                   << QStringLiteral("mzt::Tfrm_khpump");
        QTest::newRow("suppliers") << QStringLiteral("prvice") << QStringLiteral("从Excel 文件导入供商资料")
                                   << QStringLiteral("mzt::Tfrm_gyspum");
        QTest::newRow("salespeople") << QStringLiteral("ywy") << QStringLiteral("从Excel 文件导入业务员资料")
                                     << QStringLiteral("mzt::Tfrm_ywypup");
        QTest::newRow("goods") << QStringLiteral("spzl") << QStringLiteral("从Excel 文件导入商品资料")
                               << QStringLiteral("mzt::Tfrm_spzlpump");
    }
    // Each list window has its import button when the window look-up knows the import window,
    // and the button opens it; without it there is no button.
    void listWindowsOpenTheirImport()
    {
        QFETCH(QString, list);
        QFETCH(QString, caption);
        QFETCH(QString, windowClass);
        TestSession s;
        // Each call builds a new list window for this row. The caller owns the result through
        // unique_ptr.
        auto make = [&]() -> QDialog* {
            if (list == QLatin1String("khzl"))
                return new Tfrm_khzl(s.session());
            if (list == QLatin1String("prvice"))
                return new Tfrm_prvice(s.session());
            if (list == QLatin1String("ywy"))
                return new Tfrm_ywy_info(s.session());
            return new Tfrm_spzl(s.session());
        };
        auto importButton = [&caption](QDialog* w) -> QPushButton* {
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->text() == caption)
                    return b;
            return nullptr;
        };

        // With an empty look-up, a list window built now has no import button.
        SetWindowLookup({});
        {
            // The inner scope destroys this window before the look-up is replaced, so only the
            // second window sees the factories.
            std::unique_ptr<QDialog> w(make());
            QVERIFY(!importButton(w.get()));
        }
        // Maps the import windows' class names to factories. QHash::value gives an empty
        // WindowFactory for any other name.
        SetWindowLookup([](const QString& name) -> WindowFactory {
            const QHash<QString, WindowFactory> windows{
                {QStringLiteral("Tfrm_khpump"), [](Session& s, QWidget* p) { return new Tfrm_khpump(s, p); }},
                {QStringLiteral("Tfrm_gyspum"), [](Session& s, QWidget* p) { return new Tfrm_gyspum(s, p); }},
                {QStringLiteral("Tfrm_ywypup"), [](Session& s, QWidget* p) { return new Tfrm_ywypup(s, p); }},
                {QStringLiteral("Tfrm_spzlpump"), [](Session& s, QWidget* p) { return new Tfrm_spzlpump(s, p); }},
            };
            return windows.value(name);
        });
        std::unique_ptr<QDialog> w(make());
        showActive(w.get());
        QPushButton* b = importButton(w.get());
        QVERIFY(b);
        QString seen;
        // Records the class name of the next modal window in seen and closes it, so the click
        // below returns.
        closeNextModal(&seen);
        QTest::mouseClick(b, Qt::LeftButton);
        // The look-up is reset before the comparison. A failing QCOMPARE returns at once and would
        // otherwise leave the factories set for later tests.
        SetWindowLookup({});
        // seen holds the meta-object class name, which includes the mzt namespace.
        QCOMPARE(seen, windowClass);
    }
};

// The .moc include after this line is needed because this source file declares a Q_OBJECT class.
MZT_TEST_MAIN(TestDataImportUi)
#include "tstui_dataimport.moc"
