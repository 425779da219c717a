/*
 * Qt Test cases for DataGrid, its footer figures, the Excel export helper, SetEditsMode and
 * QtPrompter's message boxes. Most cases fill a grid through setUpGrid from the fixed goods table.
 * They drive it by header clicks, keys or direct calls, then compare row order, cell text and
 * footer text with worked expectations. init gives each case and data row a fresh temporary
 * directory, so export files from one row never meet the next. The export cases answer the file
 * dialog through a chooser lambda and read the written workbook back with XlsWorkbookReader;
 * QtPrompter's real boxes are answered by BoxAnswer timers.
 */
#include "datagrid.h"
#include "decimal.h"
#include "editsmode.h"
#include "gridexport.h"
#include "numbers.h"
#include "prompter.h"
#include "qtprompter.h"
#include "testdb.h"
#include "xlsworkbook.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QFontMetrics>
#include <QTimer>

using namespace mzt;

namespace {

// Field names in the same order as the values of each goodsRows row; setValues pairs them by
// position, so a new field must be added to both lists.
const QStringList goodsFields = {QStringLiteral("编码"), QStringLiteral("品名"), QStringLiteral("数量"),
                                 QStringLiteral("备注")};

// Codes are unique; 001 and 006 tie on every other column, in that order.
QList<QVariantList> goodsRows()
{
    // Several expectations rest on these exact values: the 数量 sum is 10+9+100-5+2.5+9 = 125.5 with
    // 005's empty quantity left out, and 005's empty quantity sorts first when ascending.
    return {
        {QStringLiteral("003"), QStringLiteral("张三"), QStringLiteral("10"), QStringLiteral("甲")},
        {QStringLiteral("001"), QStringLiteral("李四"), QStringLiteral("9"), QStringLiteral("乙")},
        {QStringLiteral("010"), QStringLiteral("王五"), QStringLiteral("100"), QStringLiteral("丙")},
        {QStringLiteral("002"), QStringLiteral("阿大"), QStringLiteral("-5"), QStringLiteral("丁")},
        {QStringLiteral("004"), QStringLiteral("apple"), QStringLiteral("2.5"), QVariant()},
        {QStringLiteral("005"), QStringLiteral("Banana"), QVariant(), QStringLiteral("己")},
        {QStringLiteral("006"), QStringLiteral("李四"), QStringLiteral("9"), QStringLiteral("庚")},
    };
}

// Column 0 is forced to text so codes compare as strings, column 2 carries the 0.00 picture and
// the sum, and the hidden 备注 column is why visibleColumns is {0, 1, 2} and why the export leaves
// it out.
QList<GridColumn> goodsColumns()
{
    return {
        {.field = QStringLiteral("编码"), .title = QStringLiteral("商品编码"), .kind = ColumnKind::Text},
        {.field = QStringLiteral("品名"),
         .title = QStringLiteral("商品名称"),
         .footer = FooterKind::Label,
         .footerText = QStringLiteral("合计")},
        {.field = QStringLiteral("数量"),
         .title = QStringLiteral("数量"),
         .picture = QStringLiteral("0.00"),
         .footer = FooterKind::Sum},
        {.field = QStringLiteral("备注"), .title = QStringLiteral("备注"), .hidden = true},
    };
}

// Codes are unique, so this list fixes the whole row order the grid currently shows.
QStringList codesInOrder(const DataGrid& grid)
{
    QStringList out;
    for (int r = 0; r < grid.rowCount(); ++r)
        out.append(grid.rowValue(r, QStringLiteral("编码")).toString());
    return out;
}

// Aims at the middle of the section as it sits in the header's viewport, so a scrolled header
// still gets the right title; the click goes to the viewport because that is where QHeaderView
// takes its mouse events.
void clickTitle(DataGrid& grid, int column)
{
    QHeaderView* header = grid.view()->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Clicks a button of the next message box as soon as it is up, and notes what it showed.
struct BoxAnswer
{
    QString text;
    QString title;
    // NoIcon until a box is seen, so a box that never came up shows as a failed comparison rather
    // than a stale value.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    int width = 0;
    // Compared with width in prompterBoxes to check that the box leaves the title room.
    int titleWidth = 0; // what the title needs in the box's font

    // Must be called before the blocking prompter call: the timer fires inside the box's own event
    // loop. The lambda captures this, so the BoxAnswer has to outlive the box.
    void clickWhenShown(QMessageBox::StandardButton which)
    {
        QTimer::singleShot(10, [this, which] {
            // If the box is not up yet, the lambda re-arms itself and polls again 10 ms later.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                clickWhenShown(which);
                return;
            }
            text = box->text();
            title = box->windowTitle();
            width = box->width();
            titleWidth = QFontMetrics(box->font()).horizontalAdvance(title);
            icon = box->icon();
            for (QAbstractButton* b : box->buttons())
                buttons.append(b->text());
            // Sorted so that the comparison does not depend on the platform's button layout order.
            buttons.sort();
            if (box->defaultButton())
                defaultButton = box->defaultButton()->text();
            // Clicking the chosen standard button ends the box's exec, which lets the prompter
            // call return its answer.
            box->button(which)->click();
        });
    }
};

} // namespace

class TestDataGrid final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void modelPassesTester();
    void sortByTitleClick_data();
    void sortByTitleClick();
    void newColumnSortsAscendingFirst();
    void sortSurvivesRefresh();
    void numbersWithoutPictureSortByValue();
    void footerSums_data();
    void footerSums();
    void figurePictures_data();
    void figurePictures();
    void footerLabelAndCount();
    void rowsFromQuery();
    void displayAndAccessors();
    void textMadeFromTheRow();
    void activationAndKeyboard();
    void selectAll();
    void exportWritesVisibleColumns_data();
    void exportWritesVisibleColumns();
    void exportRefusedWithoutRight();
    void exportCancelled();
    void exportFailureIsReported();
    void exportTooManyRows_data();
    void exportTooManyRows();
    void editsModes_data();
    void editsModes();
    void prompterBoxes();

private:
    void setUpGrid(DataGrid& grid);
    // Replaced in every init; the unique_ptr deletes the previous QTemporaryDir, which removes
    // that directory and what was exported into it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test runs init before every test function and again before each of its data rows.
void TestDataGrid::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Columns must be set before values so the rows are shown through goodsColumns. The grid is shown
// and exposed so that header geometry is real for clickTitle and visualRect.
void TestDataGrid::setUpGrid(DataGrid& grid)
{
    grid.setColumns(goodsColumns());
    grid.setValues(goodsFields, goodsRows());
    grid.resize(800, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
}

// The tester is attached before setUpGrid, so every reset, sort, current-row change and column
// change from here on is checked against the model rules.
void TestDataGrid::modelPassesTester()
{
    DataGrid grid;
    QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    setUpGrid(grid);
    grid.sortByColumn(2, Qt::AscendingOrder);
    grid.setCurrentRow(3);
    grid.sortByColumn(1, Qt::DescendingOrder);
    grid.sortByColumn(-1, Qt::AscendingOrder);
    grid.setValues(goodsFields, goodsRows().mid(0, 2));
    grid.clear();
    QCOMPARE(grid.rowCount(), 0);
    // With no columns set, setValues builds one column per field: two here. Sorting 甲 descending
    // puts {3, 4} first.
    grid.setColumns({});
    grid.setValues({QStringLiteral("甲"), QStringLiteral("乙")}, {{1, 2}, {3, 4}});
    QCOMPARE(grid.columnCount(), 2);
    grid.sortByColumn(0, Qt::DescendingOrder);
    QCOMPARE(grid.rowValue(0, QStringLiteral("甲")), QVariant(3));
}

void TestDataGrid::sortByTitleClick_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("ascending");
    QTest::addColumn<QStringList>("descending");

    // Numbers by value, the empty one first; ties keep their order both ways.
    QTest::newRow("numbers") << 2 << QStringList{"005", "002", "004", "001", "006", "003", "010"}
                             << QStringList{"010", "003", "001", "006", "004", "002", "005"};
    // Chinese by pinyin, a(阿) l(李) w(王) z(张), then Latin letters without regard to case.
    QTest::newRow("chinese texts") << 1 << QStringList{"002", "001", "006", "010", "003", "004", "005"}
                                   << QStringList{"005", "004", "003", "010", "001", "006", "002"};
    // Text order, so 010 comes after 006 although it is the largest number.
    QTest::newRow("codes as text") << 0 << QStringList{"001", "002", "003", "004", "005", "006", "010"}
                                   << QStringList{"010", "006", "005", "004", "003", "002", "001"};
}

// Three clicks on one title: ascending, then descending, then back to ascending. The header
// indicator and the row order must agree each time.
void TestDataGrid::sortByTitleClick()
{
    QFETCH(int, column);
    QFETCH(QStringList, ascending);
    QFETCH(QStringList, descending);
    DataGrid grid;
    setUpGrid(grid);
    const QHeaderView* header = grid.view()->horizontalHeader();
    QVERIFY(header->isSortIndicatorShown());

    clickTitle(grid, column);
    QCOMPARE(header->sortIndicatorSection(), column);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(codesInOrder(grid), ascending);

    clickTitle(grid, column);
    QCOMPARE(header->sortIndicatorSection(), column);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(grid.sortOrder(), Qt::DescendingOrder);
    QCOMPARE(codesInOrder(grid), descending);

    clickTitle(grid, column);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(codesInOrder(grid), ascending);
}

// After column 2 is left descending, clicking column 0 must start ascending rather than carry the
// old order over. toggleSort, the call behind a click, must do the same and update the header
// indicator.
void TestDataGrid::newColumnSortsAscendingFirst()
{
    DataGrid grid;
    setUpGrid(grid);
    const QHeaderView* header = grid.view()->horizontalHeader();
    clickTitle(grid, 2);
    clickTitle(grid, 2);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    clickTitle(grid, 0);
    QCOMPARE(header->sortIndicatorSection(), 0);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(codesInOrder(grid).first(), QStringLiteral("001"));

    grid.toggleSort(1);
    QCOMPARE(grid.sortColumn(), 1);
    QCOMPARE(grid.sortOrder(), Qt::AscendingOrder);
    grid.toggleSort(1);
    QCOMPARE(grid.sortOrder(), Qt::DescendingOrder);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

// Column 2 descending, then reload with a row whose quantity is 1000. The sort column and order
// must survive the reload and place the new row first: 1000, 100, 10. The current row goes back to
// 0.
void TestDataGrid::sortSurvivesRefresh()
{
    DataGrid grid;
    setUpGrid(grid);
    clickTitle(grid, 2);
    clickTitle(grid, 2);
    QList<QVariantList> rows = goodsRows();
    rows.append({QStringLiteral("011"), QStringLiteral("新品"), QStringLiteral("1000"), QVariant()});
    grid.setValues(goodsFields, rows);
    QCOMPARE(grid.view()->horizontalHeader()->sortIndicatorSection(), 2);
    QCOMPARE(grid.view()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(codesInOrder(grid).mid(0, 3), (QStringList{"011", "010", "003"}));
    QCOMPARE(grid.currentRow(), 0);
}

// Values arrive as double, int and qint64. Ascending by value gives -1.25 (c), 9 (b), 10.5 (a),
// 100 (d). The numeric column is right-aligned, and -1.25 shows unformatted because there is no
// picture.
void TestDataGrid::numbersWithoutPictureSortByValue()
{
    // Numbers handed over as numbers need no picture to sort as numbers.
    DataGrid grid;
    grid.setValues({QStringLiteral("编号"), QStringLiteral("单价")}, {{QStringLiteral("a"), 10.5},
                                                                      {QStringLiteral("b"), 9},
                                                                      {QStringLiteral("c"), -1.25},
                                                                      {QStringLiteral("d"), qint64(100)}});
    QVERIFY(grid.isNumericColumn(1));
    QVERIFY(!grid.isNumericColumn(0));
    grid.sortByColumn(1, Qt::AscendingOrder);
    QStringList order;
    for (int r = 0; r < grid.rowCount(); ++r)
        order.append(grid.rowValue(r, QStringLiteral("编号")).toString());
    QCOMPARE(order, (QStringList{"c", "b", "a", "d"}));
    QCOMPARE(grid.cellText(0, 1), QStringLiteral("-1.25"));
    QCOMPARE(grid.model()->data(grid.model()->index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                 Qt::AlignHorizontal_Mask,
             Qt::AlignRight);
}

void TestDataGrid::footerSums_data()
{
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("sum");

    QTest::newRow("decimal texts") << QVariantList{"0.1", "0.2"} << "0.00"
                                   << "0.30";
    QTest::newRow("doubles summed exactly") << QVariantList{0.1, 0.2} << ""
                                            << "0.3";
    QTest::newRow("decimals") << QVariantList{QVariant::fromValue(Decimal::fromText(u"0.1")),
                                              QVariant::fromValue(Decimal::fromText(u"0.2"))}
                              << "0.00"
                              << "0.30";
    QTest::newRow("thousands") << QVariantList{"1234567.89", "0.11"} << "#,##0.00"
                               << "1,234,568.00";
    QTest::newRow("negatives and empties") << QVariantList{"-5", QVariant(), "2.5"} << "0.00"
                                           << "-2.50";
    QTest::newRow("rounded to whole") << QVariantList{"2.25", "2.25"} << "0"
                                      << "5";
    QVariantList cents;
    for (int i = 0; i < 1000; ++i)
        cents.append(QStringLiteral("0.01"));
    QTest::newRow("a thousand cents") << cents << "0.00"
                                      << "10.00";
    QTest::newRow("no rows") << QVariantList{} << "0.00"
                             << "0.00";
}

// Each value becomes a one-column row. A sum footer on any column is expected to make the footer
// visible.
void TestDataGrid::footerSums()
{
    QFETCH(QVariantList, values);
    QFETCH(QString, picture);
    QFETCH(QString, sum);
    DataGrid grid;
    // A field that names no kind of figure: without a picture the sum shows as it is.
    grid.setColumns({{.field = QStringLiteral("数值"),
                      .picture = picture,
                      .footer = FooterKind::Sum,
                      .kind = ColumnKind::Number}});
    QList<QVariantList> rows;
    for (const QVariant& v : values)
        rows.append(QVariantList{v});
    grid.setValues({QStringLiteral("数值")}, rows);
    QCOMPARE(grid.footerText(QStringLiteral("数值")), sum);
    QVERIFY(grid.isFooterVisible());
}

// A number column without a picture of its own shows in the picture of its kind of figure:
// amounts with thousands, prices in the price picture; quantities, texts and words as they are.
void TestDataGrid::figurePictures_data()
{
    // The price rows depend on figurePictures setting the price picture to 0.000 first. The last
    // row has a text value under a price-like name and must show the text unchanged.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("amount") << "金额" << QVariant(1015.0) << "1,015.00";
    QTest::newRow("total") << "金额合计" << QVariant::fromValue(Decimal::fromText(u"1234567.5"))
                           << "1,234,567.50";
    QTest::newRow("debit") << "借方" << QVariant(-20) << "-20.00";
    QTest::newRow("price") << "售价" << QVariant(2.5) << "2.500";
    QTest::newRow("unit price") << "单价" << QVariant(3) << "3.000";
    QTest::newRow("quantity") << "数量" << QVariant(290.0) << "290";
    QTest::newRow("text named like a price") << "会员售价" << QVariant(QStringLiteral("普通会员")) << "普通会员";
}

// The price picture is global, so it is set for this case and put back to 0.00 afterwards for the
// cases that follow.
void TestDataGrid::figurePictures()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, shown);
    SetPricePicture(QStringLiteral("0.000"));
    DataGrid grid;
    grid.setColumns({{.field = field, .footer = FooterKind::Sum}});
    grid.setValues({field}, {QVariantList{value}});
    QCOMPARE(grid.cellText(0, 0), shown);
    // Only numeric columns sum; the text row has no footer figure to compare.
    if (grid.isNumericColumn(0))
        QCOMPARE(grid.footerText(field), shown);
    SetPricePicture(QStringLiteral("0.00"));
}

// A Count footer on column 0 counts the seven rows, and the label column shows its footerText. The
// sum is 125.50, and the hidden 备注 column has no footer kind, so it gives an empty text.
void TestDataGrid::footerLabelAndCount()
{
    DataGrid grid;
    QList<GridColumn> columns = goodsColumns();
    columns[0].footer = FooterKind::Count;
    grid.setColumns(columns);
    grid.setValues(goodsFields, goodsRows());
    QCOMPARE(grid.footerText(0), QStringLiteral("7"));
    QCOMPARE(grid.footerText(1), QStringLiteral("合计"));
    QCOMPARE(grid.footerText(2), QStringLiteral("125.50"));
    QCOMPARE(grid.footerText(3), QString());
    // Sorting moves rows, not sums.
    grid.sortByColumn(2, Qt::DescendingOrder);
    QCOMPARE(grid.footerText(2), QStringLiteral("125.50"));

    // A grid whose columns come only from setValues has no footer kinds, so its footer stays
    // hidden.
    DataGrid plain;
    plain.setValues({QStringLiteral("甲")}, {{1}});
    QVERIFY(!plain.isFooterVisible());
}

// Rows come from a real query with a NUMERIC(19,4) column. The sum is 0.1+0.2+12 = 12.30, and A4's
// NULL amount shows as an empty cell.
void TestDataGrid::rowsFromQuery()
{
    test::TestDatabase t;
    Database& db = t.db();
    db.exec(QStringLiteral("create table 网格测试 (编码 TEXT, 品名 TEXT, 金额 NUMERIC(19,4))"));
    const QList<QVariantList> values = {
        {QStringLiteral("A1"), QStringLiteral("面粉"), QStringLiteral("0.1")},
        {QStringLiteral("A2"), QStringLiteral("大米"), QStringLiteral("0.2")},
        {QStringLiteral("A3"), QStringLiteral("食用油"), QStringLiteral("12")},
        {QStringLiteral("A4"), QStringLiteral("白糖"), QVariant()}};
    for (const QVariantList& v : values)
        db.exec(QStringLiteral("insert into 网格测试 (编码, 品名, 金额) values (?, ?, ?)"), v);

    DataGrid grid;
    grid.setColumns({{.field = QStringLiteral("品名")},
                     {.field = QStringLiteral("金额"),
                      .picture = QStringLiteral("#,##0.00"),
                      .footer = FooterKind::Sum}});
    // The query holds three fields but only two columns are set; rowValue reaches the third by
    // name.
    grid.setRows(db.query(QStringLiteral("select * from 网格测试 order by 编码")));
    QCOMPARE(grid.rowCount(), 4);
    QCOMPARE(grid.footerText(1), QStringLiteral("12.30"));
    QCOMPARE(grid.cellText(2, 1), QStringLiteral("12.00"));
    QCOMPARE(grid.cellText(3, 1), QString());
    // A field of the query that no column shows is still there.
    QCOMPARE(grid.rowValue(1, QStringLiteral("编码")).toString(), QStringLiteral("A2"));
    // Descending by amount: A3 (12) first, and A4 with its NULL amount last.
    grid.sortByColumn(1, Qt::DescendingOrder);
    QCOMPARE(grid.rowValue(0, QStringLiteral("编码")).toString(), QStringLiteral("A3"));
    QCOMPARE(grid.rowValue(3, QStringLiteral("编码")).toString(), QStringLiteral("A4"));
    // Ascending by name uses pinyin, so 白糖 (bai) leads.
    grid.sortByColumn(0, Qt::AscendingOrder);
    QCOMPARE(grid.rowValue(0, QStringLiteral("品名")).toString(), QStringLiteral("白糖"));

    // A query without rows keeps the columns.
    grid.setRows(db.query(QStringLiteral("select * from 网格测试 where 编码 = ?"), {QStringLiteral("无")}));
    QCOMPARE(grid.rowCount(), 0);
    QCOMPARE(grid.columnCount(), 2);
    QCOMPARE(grid.footerText(1), QStringLiteral("0.00"));
    QCOMPARE(grid.currentRow(), -1);
}

// cellText applies the picture (2.5 shows 2.50) and gives an empty string for a null value.
// rowValue gives an invalid QVariant for an unknown field and for row 7, one past the last row.
// After a fill the current row starts at 0.
void TestDataGrid::displayAndAccessors()
{
    DataGrid grid;
    setUpGrid(grid);
    QCOMPARE(grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("商品编码"));
    QCOMPARE(grid.cellText(4, 2), QStringLiteral("2.50"));
    QCOMPARE(grid.cellText(5, 2), QString());
    QVERIFY(grid.view()->isColumnHidden(3));
    QCOMPARE(grid.visibleColumns(), (QList<int>{0, 1, 2}));
    QCOMPARE(grid.rowValue(0, QStringLiteral("备注")).toString(), QStringLiteral("甲"));
    QVERIFY(!grid.rowValue(0, QStringLiteral("没有的字段")).isValid());
    QVERIFY(!grid.rowValue(7, QStringLiteral("编码")).isValid());
    QCOMPARE(grid.columnIndex(QStringLiteral("数量")), 2);
    QCOMPARE(grid.currentRow(), 0);
    grid.setCurrentRow(2);
    QCOMPARE(grid.currentValue(QStringLiteral("品名")).toString(), QStringLiteral("王五"));
}

// A column whose text is made from other fields of the row: shown and exported as made,
// also for a field the data does not have, while sorting keeps the stored values.
void TestDataGrid::textMadeFromTheRow()
{
    // The first rowText keeps the part of 单位 before '*', so "个*10" shows 个. The third column's
    // field is absent from the data, and its text is made by integer division: 30/10 shows 3件,
    // 24/12 shows 2件.
    DataGrid grid;
    grid.setColumns({{.field = QStringLiteral("单位"),
                      .rowText = [](const Row& r) { return r.value(QStringLiteral("单位")).toString().section(u'*', 0, 0); }},
                     {.field = QStringLiteral("数量"), .picture = QStringLiteral("0")},
                     {.field = QStringLiteral("件数"),
                      .rowText =
                          [](const Row& r) -> QString {
                              return QString::number(r.value(QStringLiteral("数量")).toInt() / r.value(QStringLiteral("进率")).toInt()) +
                                     QStringLiteral("件");
                          }}});
    grid.setValues({QStringLiteral("单位"), QStringLiteral("数量"), QStringLiteral("进率")},
                   {{QStringLiteral("个*10"), 30, 10}, {QStringLiteral("瓶"), 24, 12}});
    QCOMPARE(grid.cellText(0, 0), QStringLiteral("个"));
    QCOMPARE(grid.cellText(0, 2), QStringLiteral("3件"));
    QCOMPARE(grid.cellText(1, 0), QStringLiteral("瓶"));
    QCOMPARE(grid.cellText(1, 2), QStringLiteral("2件"));
    // The stored value is untouched by the made text.
    QCOMPARE(grid.rowValue(0, QStringLiteral("单位")).toString(), QStringLiteral("个*10"));
}

// Keys go to the view, which therefore gets focus first. Current-row moves are checked through
// currentRow and the currentRowChanged spy.
void TestDataGrid::activationAndKeyboard()
{
    DataGrid grid;
    setUpGrid(grid);
    QSignalSpy activated(&grid, &DataGrid::rowActivated);
    QSignalSpy moved(&grid, &DataGrid::currentRowChanged);
    QTableView* view = grid.view();
    view->setFocus();
    grid.setCurrentRow(0);

    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(grid.currentRow(), 1);
    QCOMPARE(moved.last().at(0).toInt(), 1);
    // Ctrl+End and Ctrl+Home jump to the last row (6) and the first row. PageDown is only checked
    // to move forward, because its step depends on the view's height.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(grid.currentRow(), 6);
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(grid.currentRow(), 0);
    QTest::keyClick(view, Qt::Key_PageDown);
    QVERIFY(grid.currentRow() > 0);

    grid.setCurrentRow(3);
    // Return activates the current row (3) once.
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(activated.size(), 1);
    QCOMPARE(activated.last().at(0).toInt(), 3);

    const QRect cell = view->visualRect(grid.model()->index(2, 1));
    // The single click makes row 2 current; the double-click then activates it, which brings the
    // activation count to 2.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QCOMPARE(activated.size(), 2);
    QCOMPARE(activated.last().at(0).toInt(), 2);
    QCOMPARE(grid.currentRow(), 2);
}

// selectAllRows selects all seven rows, and setting a current row afterwards collapses the
// selection to that one row.
void TestDataGrid::selectAll()
{
    DataGrid grid;
    setUpGrid(grid);
    grid.selectAllRows();
    QCOMPARE(grid.selectedRows(), (QList<int>{0, 1, 2, 3, 4, 5, 6}));
    grid.setCurrentRow(4);
    QCOMPARE(grid.selectedRows(), QList<int>{4});
}

// A name without an extension gets .xls added. .xls or .xlsx in any case is kept as chosen.
void TestDataGrid::exportWritesVisibleColumns_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("extension added") << "库存"
                                     << "库存.xls";
    QTest::newRow("upper-case extension kept") << "库存.XLS"
                                               << "库存.XLS";
    QTest::newRow("xlsx chosen") << "库存.xlsx"
                                 << "库存.xlsx";
    QTest::newRow("upper-case xlsx kept") << "库存.XLSX"
                                          << "库存.XLSX";
}

// The grid is sorted by quantity descending before export. The sheet must follow that display
// order, with ties 001 and 006 in input order and the empty quantity last.
void TestDataGrid::exportWritesVisibleColumns()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    test::TestSession s;
    DataGrid grid;
    setUpGrid(grid);
    grid.sortByColumn(2, Qt::DescendingOrder);

    QString offeredName;
    // Stands in for the save dialog: records the name offered and returns a path in the temporary
    // directory.
    const auto chooser = [&](QWidget*, const QString& name) {
        offeredName = name;
        return m_dir->filePath(chosen);
    };
    QVERIFY(ExportGridToExcel(&grid, s.session(), QStringLiteral("库存查询"), grid, chooser));
    QCOMPARE(offeredName, QStringLiteral("库存查询"));
    QCOMPARE(s.prompter().texts(), QStringList{QStringLiteral("导出成功")});
    QCOMPARE(s.prompter().shown.first().kind, MessageKind::Information);
    QVERIFY(QFile::exists(m_dir->filePath(written)));
    // When .xls was appended, no file may exist under the bare chosen name.
    if (written != chosen)
        QVERIFY(!QFile::exists(m_dir->filePath(chosen)));
    // The rows were selected as the export went.
    QCOMPARE(grid.selectedRows().size(), 7);

    XlsWorkbookReader reader;
    QVERIFY2(reader.open(m_dir->filePath(written)), qPrintable(reader.errorString()));
    const auto sheet = reader.readSheet(0);
    QVERIFY2(sheet, qPrintable(reader.errorString()));
    // The first row holds column titles, not field names. The hidden 备注 column is absent, and
    // quantities come back as doubles with the empty one as a null value.
    const QList<QList<QVariant>> want = {
        {QStringLiteral("商品编码"), QStringLiteral("商品名称"), QStringLiteral("数量")},
        {QStringLiteral("010"), QStringLiteral("王五"), 100.0},
        {QStringLiteral("003"), QStringLiteral("张三"), 10.0},
        {QStringLiteral("001"), QStringLiteral("李四"), 9.0},
        {QStringLiteral("006"), QStringLiteral("李四"), 9.0},
        {QStringLiteral("004"), QStringLiteral("apple"), 2.5},
        {QStringLiteral("002"), QStringLiteral("阿大"), -5.0},
        {QStringLiteral("005"), QStringLiteral("Banana"), QVariant()},
    };
    QCOMPARE(*sheet, want);
}

void TestDataGrid::exportRefusedWithoutRight()
{
    test::TestSession s;
    // Makes sure a 权限密码 row for 工号 888 exists, so that the update below has a row to clear the
    // export right on.
    if (!s.db().tableExists(QStringLiteral("权限密码"))) {
        s.db().exec(QStringLiteral("create table 权限密码 (工号 TEXT, 导出数据到excel SMALLINT)"));
        s.db().exec(QStringLiteral("insert into 权限密码 (工号, 导出数据到excel) values (?, 1)"),
                    {QStringLiteral("888")});
    }
    s.db().exec(QStringLiteral("update 权限密码 set 导出数据到excel = 0 where 工号 = ?"),
                {QStringLiteral("888")});
    DataGrid grid;
    setUpGrid(grid);
    bool asked = false;
    const auto chooser = [&](QWidget*, const QString&) {
        asked = true;
        return m_dir->filePath(QStringLiteral("库存"));
    };
    // Without the right the export must stop before the chooser is asked, warn with noRightText
    // and write no file.
    QVERIFY(!ExportGridToExcel(&grid, s.session(), QStringLiteral("库存"), grid, chooser));
    QVERIFY(!asked);
    QCOMPARE(s.prompter().texts(), QStringList{noRightText()});
    QCOMPARE(s.prompter().shown.first().kind, MessageKind::Warning);
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("库存.xls"))));
}

void TestDataGrid::exportCancelled()
{
    test::TestSession s;
    DataGrid grid;
    setUpGrid(grid);
    // An empty path from the chooser counts as cancelled: false is returned, nothing is shown and
    // the directory stays empty.
    QVERIFY(!ExportGridToExcel(&grid, s.session(), QStringLiteral("库存"), grid,
                               [](QWidget*, const QString&) { return QString(); }));
    QVERIFY(s.prompter().shown.isEmpty());
    QVERIFY(QDir(m_dir->path()).isEmpty());
}

void TestDataGrid::exportFailureIsReported()
{
    test::TestSession s;
    DataGrid grid;
    setUpGrid(grid);
    // The parent directory does not exist, so writing must fail. The single error message must
    // name the file with .xls appended.
    const QString chosen = m_dir->filePath(QStringLiteral("没有的目录/库存"));
    QVERIFY(!ExportGridToExcel(&grid, s.session(), QStringLiteral("库存"), grid,
                               [&](QWidget*, const QString&) { return chosen; }));
    QCOMPARE(s.prompter().shown.size(), 1);
    QCOMPARE(s.prompter().shown.first().kind, MessageKind::Error);
    QVERIFY2(s.prompter().last().contains(QStringLiteral("库存.xls")), qPrintable(s.prompter().last()));
    QVERIFY(!s.prompter().texts().contains(QStringLiteral("导出成功")));
}

void TestDataGrid::exportTooManyRows_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("exported");
    // Both rows hold XlsWorkbookWriter::maxRows data rows plus the title row; only the .xlsx
    // target may take them.
    QTest::newRow("xls refused") << "明细" << false;
    QTest::newRow("xlsx takes them") << "明细.xlsx" << true;
}

// A null parent is passed, since the grid is never shown here.
void TestDataGrid::exportTooManyRows()
{
    // With the title row, 65536 rows no longer fit an .xls worksheet; an .xlsx one takes them.
    QFETCH(QString, chosen);
    QFETCH(bool, exported);
    test::TestSession s;
    DataGrid grid;
    QList<QVariantList> rows;
    for (int i = 0; i < XlsWorkbookWriter::maxRows; ++i)
        rows.append(QVariantList{i});
    grid.setValues({QStringLiteral("序号")}, rows);
    const QString path = m_dir->filePath(chosen);
    // A file left over from another data row must not count as written.
    QFile::remove(path);
    QCOMPARE(ExportGridToExcel(nullptr, s.session(), QStringLiteral("明细"), grid,
                               [&](QWidget*, const QString&) { return path; }),
             exported);
    QCOMPARE(s.prompter().shown.size(), 1);
    QCOMPARE(s.prompter().texts().contains(QStringLiteral("导出成功")), exported);
    // On refusal, the one message must state the limit and point to .xlsx, and no .xls file may
    // appear.
    if (!exported) {
        QVERIFY(s.prompter().last().contains(QStringLiteral("65536")));
        QVERIFY(s.prompter().last().contains(QStringLiteral(".xlsx")));
        QVERIFY(!QFile::exists(path + QStringLiteral(".xls")));
        return;
    }
    XlsWorkbookReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    const auto sheet = reader.readSheet(0);
    QVERIFY2(sheet, qPrintable(reader.errorString()));
    // One more row than maxRows, for the title; the last value is maxRows - 1 and is read back as
    // a double.
    QCOMPARE(sheet->size(), XlsWorkbookWriter::maxRows + 1);
    QCOMPARE(sheet->last().first(), QVariant(double(XlsWorkbookWriter::maxRows - 1)));
}

void TestDataGrid::editsModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QString>("plainText");
    QTest::addColumn<QString>("keptText");
    // Mode 0 disables the boxes, greys their base to (221, 221, 221) and leaves text alone. Mode 1
    // enables them on white and empties them unless they carry keepTextProperty. Mode 2 enables
    // them and keeps all text.
    QTest::newRow("0 disabled grey") << 0 << false << QColor(221, 221, 221) << "编码"
                                     << "件";
    QTest::newRow("1 enabled emptied") << 1 << true << QColor(Qt::white) << ""
                                       << "件";
    QTest::newRow("2 enabled kept") << 2 << true << QColor(Qt::white) << "编码"
                                    << "件";
}

// Covers a line edit directly in the window, one nested in a plain child widget, and one marked to
// keep its text. It also covers boxes that must be left alone: the edits inside a combo and a spin
// box, and one in a child dialog that is a separate window.
void TestDataGrid::editsModes()
{
    QFETCH(int, mode);
    QFETCH(bool, enabled);
    QFETCH(QColor, base);
    QFETCH(QString, plainText);
    QFETCH(QString, keptText);

    QWidget window;
    auto* plain = new QLineEdit(QStringLiteral("编码"), &window);
    auto* nested = new QLineEdit(QStringLiteral("编码"), new QWidget(&window));
    auto* kept = new QLineEdit(QStringLiteral("件"), &window);
    kept->setProperty(keepTextProperty, true);
    auto* combo = new QComboBox(&window);
    combo->setEditable(true);
    combo->setEditText(QStringLiteral("货位一"));
    auto* spin = new QSpinBox(&window);
    spin->setValue(5);
    QDialog dialog(&window); // a window of its own, with boxes of its own
    auto* other = new QLineEdit(QStringLiteral("别的窗口"), &dialog);

    SetEditsMode(&window, 0); // from a different state than the one asked for
    // Traced per mode: 0, 2, 0 for mode 0, and 0, 1, 1 or 0, 2, 2 for the others. The last step
    // therefore either changes state or repeats the mode just set.
    SetEditsMode(&window, mode == 0 ? 2 : mode);
    SetEditsMode(&window, mode);
    for (QLineEdit* e : {plain, nested, kept}) {
        QCOMPARE(e->isEnabled(), enabled);
        // Active and disabled Base must both be set, so the colour looks the same whether or not
        // the box is enabled.
        QCOMPARE(e->palette().color(QPalette::Active, QPalette::Base), base);
        QCOMPARE(e->palette().color(QPalette::Disabled, QPalette::Base), base);
    }
    QCOMPARE(plain->text(), plainText);
    QCOMPARE(nested->text(), plainText);
    QCOMPARE(kept->text(), keptText);
    // The edit boxes inside combo and spin boxes are theirs, not the window's.
    QCOMPARE(combo->currentText(), QStringLiteral("货位一"));
    QVERIFY(combo->lineEdit()->isEnabled());
    QCOMPARE(spin->value(), 5);
    QVERIFY(other->isEnabled());
    QCOMPARE(other->text(), QStringLiteral("别的窗口"));
}

// QtPrompter shows real modal boxes. Each is answered by a BoxAnswer armed just before the call.
void TestDataGrid::prompterBoxes()
{
    QtPrompter prompter;
    BoxAnswer no;
    no.clickWhenShown(QMessageBox::No);
    QVERIFY(!prompter.ask(QStringLiteral("确定要删除吗?"), QStringLiteral("删除确认")));
    QCOMPARE(no.text, QStringLiteral("确定要删除吗?"));
    QCOMPARE(no.title, QStringLiteral("删除确认"));
    QCOMPARE(no.icon, QMessageBox::Question);
    // The names are sorted, so 否 precedes 是. Yes is the default even though the answer clicked is
    // No.
    QCOMPARE(no.buttons, (QStringList{QStringLiteral("否"), QStringLiteral("是")}));
    QCOMPARE(no.defaultButton, QStringLiteral("是"));

    BoxAnswer yes;
    yes.clickWhenShown(QMessageBox::Yes);
    QVERIFY(prompter.ask(QStringLiteral("保存吗?")));
    // ask without a title falls back to Prompter::defaultTitle.
    QCOMPARE(yes.title, Prompter::defaultTitle());

    BoxAnswer warned;
    warned.clickWhenShown(QMessageBox::Ok);
    prompter.warn(noRightText());
    QCOMPARE(warned.text, noRightText());
    QCOMPARE(warned.icon, QMessageBox::Warning);
    QCOMPARE(warned.buttons, QStringList{QStringLiteral("确定")});

    // A short text still leaves the title room, with its icon and the close button.
    BoxAnswer shortText;
    shortText.clickWhenShown(QMessageBox::Ok);
    prompter.message(QStringLiteral("好"), QStringLiteral("操作提示:库存数据已经全部保存"));
    // The box must be at least 100 pixels wider than its title text in the box's font, so that a
    // short message does not squeeze the title beside the icon and close button.
    QVERIFY2(shortText.width >= shortText.titleWidth + 100,
             qPrintable(QStringLiteral("%1 < %2").arg(shortText.width).arg(shortText.titleWidth)));
    BoxAnswer shortQuestion;
    shortQuestion.clickWhenShown(QMessageBox::Yes);
    QVERIFY(prompter.ask(QStringLiteral("好?"), QStringLiteral("操作提示:库存数据已经全部保存")));
    QVERIFY(shortQuestion.width >= shortQuestion.titleWidth + 100);

    BoxAnswer failed;
    failed.clickWhenShown(QMessageBox::Ok);
    // error must show the Critical icon.
    prompter.error(QStringLiteral("数据库操作失败"));
    QCOMPARE(failed.icon, QMessageBox::Critical);
}

// TestDataGrid declares Q_OBJECT in this source file, so the generated moc file must be included
// after it for its slots to exist.
MZT_TEST_MAIN(TestDataGrid)
#include "tstui_datagrid.moc"
