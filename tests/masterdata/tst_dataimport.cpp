/*
 * Drives the master-data import end to end against a test database. Worksheets are written with
 * XlsWorkbookWriter, then read back through OpenImportWorkbook and ReadImportSheet.
 * ImportSheetProblem checks them, ImportPreview shapes them and RunImport stores them, and its
 * ImportReport counts imported, existing and invalid rows. Each slot builds its own TestSession,
 * so no state carries from one test to the next. The helpers write a one-sheet workbook, wrap a
 * RunImport call for a target, and flatten the 客户 table into pipe-joined lines, so whole tables
 * compare as string lists.
 */
#include "dataimport.h"
#include "decimal.h"
#include "stocktables.h"
#include "testdb.h"
#include "xlsworkbook.h"

#include <QTemporaryDir>
#include <QTest>

using namespace mzt;
using namespace mzt::test;

namespace {

// A workbook of one sheet "导入" holding the rows, written as .xls or .xlsx.
QString workbook(const QTemporaryDir& dir, const QString& name, const QList<QList<XlsCell>>& rows)
{
    const QString path = dir.filePath(name);
    // formatOf picks the format from the path's extension, so one list of rows becomes either an
    // .xls or an .xlsx file.
    XlsWorkbookWriter w(QStringLiteral("导入"), XlsWorkbookWriter::formatOf(path));
    for (const QList<XlsCell>& r : rows)
        w.appendRow(r);
    // A save that fails stops the whole test run through qFatal, because no later check would mean
    // anything without the file.
    if (!w.save(path))
        qFatal("workbook: %s", qPrintable(w.errorString()));
    return path;
}

// The entries name, in order, which column each worksheet position fills; the category only
// matters to targets that use it, as goods do in goodsRow.
ImportReport importRows(TestSession& t, ImportTarget target, const QStringList& entries, const QList<QStringList>& rows,
                        const QString& category = {})
{
    ImportRequest r{importSpec(target), entries, rows};
    r.categoryCode = category;
    return RunImport(t.session(), r);
}

QStringList customers(Database& db)
{
    QStringList out;
    // Ordering by 编码 makes the list stable, so tests can compare it with a literal list.
    for (const Row& r : db.query(QStringLiteral("select 编码,公司名,联系人,电话一,性质 from 客户 order by 编码")))
        out << QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
                           r.value(4).toString()}
                   .join(QLatin1Char('|'));
    return out;
}

} // namespace

class TestDataImport final : public QObject
{
    Q_OBJECT

private slots:
    // The goods example: 可比克 [1件*6袋] in 袋 under category 01, with its stock rows in 库存 and
    // every warehouse (none in 库存2), and no importable column left null.
    void goodsRow()
    {
        // Two warehouses, each with a 货位 row and its own table, let the checks below see that the
        // imported item gets a stock row in every warehouse table.
        TestSession t;
        Database& db = t.db();
        for (const QString& w : {QStringLiteral("一号仓"), QStringLiteral("二号仓")}) {
            StockTables::CreateWarehouseTable(db, w);
            db.exec(QStringLiteral("insert into 货位(货位编码,货位名称) values(?,?)"), {w, w});
        }
        // The five entries map the row's five cells by position; category 01 supplies the start of
        // the code.
        const ImportReport r = importRows(t, ImportTarget::Goods,
                                          {QStringLiteral("品名"), QStringLiteral("单位"), QStringLiteral("规格"),
                                           QStringLiteral("进价"), QStringLiteral("供应商")},
                                          {{QStringLiteral("可比克"), QStringLiteral("袋"), QStringLiteral("[1件*6袋]"),
                                            QStringLiteral("2.5"), QStringLiteral("可比克食品")}},
                                          QStringLiteral("01"));
        QVERIFY2(r.done(), qPrintable(r.failure));
        QCOMPARE(r.text(), QStringLiteral("导入 1 条, 跳过 0 条 (已存在 0, 数据有误 0)"));
        const Rows g = db.query(QStringLiteral("select 编码,条码,品名,单位,柜组,大包装,换算数,小包装,淘汰否,进价,公司名,供应商,上限 "
                                               "from 商品"));
        QCOMPARE(g.size(), 1);
        const Row& row = g.first();
        // The expected code is 0100 followed by the same text that 条码 holds, so the category 01
        // shows up widened to four characters.
        QCOMPARE(row.value(0).toString(), QStringLiteral("0100KBK[1J*6D]"));
        QCOMPARE(row.value(1).toString(), QStringLiteral("KBK[1J*6D]"));
        // 品名 gets the 规格 text appended, and with 袋 as the only unit, 单位 reads 袋*1 and both pack
        // columns read 袋.
        QCOMPARE(row.value(2).toString(), QStringLiteral("可比克[1件*6袋]"));
        QCOMPARE(row.value(3).toString(), QStringLiteral("袋*1"));
        QCOMPARE(row.value(4).toString(), QStringLiteral("1袋"));
        QCOMPARE(row.value(5).toString(), QStringLiteral("袋"));
        QCOMPARE(row.value(6).toString(), QStringLiteral("袋"));
        QCOMPARE(Decimal::fromVariant(row.value(7)), Decimal(1));
        QCOMPARE(row.value(8).toString(), QStringLiteral("否"));
        QCOMPARE(Decimal::fromVariant(row.value(9)), Decimal::fromText(u"2.5"));
        QCOMPARE(row.value(10).toString(), QStringLiteral("可比克食品"));
        QCOMPARE(row.value(11).toString(), QStringLiteral("KBKSP"));
        QCOMPARE(Decimal::fromVariant(row.value(12)), Decimal(0));
        for (const QString& table : {QStringLiteral("库存"), QStringLiteral("一号仓"), QStringLiteral("二号仓")})
            QCOMPARE(db.countRows(table), 1);
        QCOMPARE(db.countRows(QStringLiteral("库存2")), 0);
        // Each column except ID is checked on its own and passed as the failure message, so a
        // failure names the column that was left null.
        for (const QString& c : db.columns(QStringLiteral("商品")))
            if (c.compare(QStringLiteral("ID"), Qt::CaseInsensitive) != 0)
                QVERIFY2(!db.exists(QStringLiteral("select 1 from 商品 where ") + c + QStringLiteral(" is null")), qPrintable(c));
    }

    // The worksheet's columns fill the entries by position: the same sheet under reordered entries
    // fills other columns; columns beyond the entries are not read.
    void entriesByPosition_data()
    {
        // stored is the expected customers() output; the code in its first field follows whatever
        // lands in 公司名, and 性质 is 售价 when it is not imported.
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("name first") << QStringList{QStringLiteral("公司名"), QStringLiteral("联系人")}
                                    << QStringList{QStringLiteral("DFSX|东方商行|王五||售价")};
        // Here the first cell, 东方商行, fills 联系人 and 王五 fills 公司名, so the code comes from 王五 and
        // becomes WW.
        QTest::newRow("contact first") << QStringList{QStringLiteral("联系人"), QStringLiteral("公司名")}
                                       << QStringList{QStringLiteral("WW|王五|东方商行||售价")};
        // The entry 地址 fills the 电话一 column, so 人民路1号 shows up in the fourth field.
        QTest::newRow("address by its screen name")
            << QStringList{QStringLiteral("公司名"), QStringLiteral("联系人"), QStringLiteral("地址")}
            << QStringList{QStringLiteral("DFSX|东方商行|王五|人民路1号|售价")};
    }
    void entriesByPosition()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, stored);
        TestSession t;
        ImportSheet sheet;
        // The sheet holds four cells but no case uses more than three entries, so the cell 多余 must
        // never reach the table.
        sheet.rows = {{QStringLiteral("东方商行"), QStringLiteral("王五"), QStringLiteral("人民路1号"), QStringLiteral("多余")}};
        sheet.columnCount = 4;
        QCOMPARE(ImportSheetProblem(sheet, entries), QString());
        // ImportPreview cuts each row down to the number of entries, which is what keeps the extra
        // column from being read.
        const QList<QStringList> preview = ImportPreview(sheet, entries);
        QCOMPARE(preview.first().size(), entries.size());
        QVERIFY(importRows(t, ImportTarget::Customers, entries, preview).done());
        QCOMPARE(customers(t.db()), stored);
    }

    // Rows whose name is stored already (under any code) and rows repeated in the worksheet are
    // skipped as existing, rows with bad data with their reason; a quick code another name holds
    // gets a number.
    void skippedRowsAreCountedAndListed()
    {
        TestSession t;
        Database& db = t.db();
        // The existing 东方商行 has the hand-given code DF and 性质 批价, which the import must leave as
        // they are.
        db.exec(QStringLiteral("insert into 客户(编码,公司名,性质) values('DF','东方商行','批价')"));
        // Traced: row 1 exists already, row 2 西山 is imported as XS, row 3 repeats 西山, row 4 is
        // empty and so invalid, and row 5 东风 is imported; that gives 2 imported, 2 existing and 1
        // invalid.
        const ImportReport r = importRows(t, ImportTarget::Customers, {QStringLiteral("公司名")},
                                          {{QStringLiteral("东方商行")},
                                           {QStringLiteral("西山")},
                                           {QStringLiteral("西山")},
                                           {QString()},
                                           {QStringLiteral("东风")}});
        QVERIFY2(r.done(), qPrintable(r.failure));
        QCOMPARE(r.text(), QStringLiteral("导入 2 条, 跳过 3 条 (已存在 2, 数据有误 1)"));
        QCOMPARE(r.skipped.size(), 3);
        // Skipped rows are listed in input order and counted from 1, which gives 1 for 东方商行 and 3
        // for the repeated 西山.
        QCOMPARE(r.skipped.at(0).row, 1);
        QCOMPARE(r.skipped.at(1).row, 3);
        QVERIFY(r.skipped.at(2).reason.startsWith(QStringLiteral("第4行")));
        // DF, 东风's quick code, is the code 东方商行 was given by hand.
        QCOMPARE(customers(db), (QStringList{QStringLiteral("DF|东方商行|||批价"), QStringLiteral("DF1|东风|||售价"),
                                             QStringLiteral("XS|西山|||售价")}));
        // Existing customers are never changed; no imported text column is null.
        QVERIFY(!db.exists(QStringLiteral("select 1 from 客户 where 联系人 is null or 电话二 is null")));
    }

    // Text in a number column refuses that row only; cancelling leaves nothing imported.
    void badNumbersAndCancel()
    {
        TestSession t;
        Database& db = t.db();
        const QStringList entries{QStringLiteral("品名"), QStringLiteral("单位"), QStringLiteral("规格"), QStringLiteral("售价")};
        // 可乐 carries text where 售价 needs a number, and 芬达 is refused as well; the test checks only
        // the reason given for the first row.
        const QList<QStringList> rows{{QStringLiteral("可乐"), QStringLiteral("瓶"), QStringLiteral("500ml"), QStringLiteral("三元")},
                                      {QStringLiteral("雪碧"), QStringLiteral("瓶"), QStringLiteral("500ml"), QStringLiteral("3")},
                                      {QStringLiteral("芬达"), QStringLiteral("2瓶"), QString(), QStringLiteral("3")}};
        ImportRequest cancelled{importSpec(ImportTarget::Goods), entries, rows};
        cancelled.categoryCode = QStringLiteral("01");
        int calls = 0;
        // The first progress call returns true; from the second call on, the callback returns true
        // only while no row is done, so the run is cancelled partway and the zero counts show that
        // nothing stays stored.
        cancelled.progress = [&calls](int done, int) { return ++calls < 2 || done == 0; };
        const ImportReport c = RunImport(t.session(), cancelled);
        QVERIFY(c.cancelled);
        QCOMPARE(db.countRows(QStringLiteral("商品")), 0);
        QCOMPARE(db.countRows(QStringLiteral("库存")), 0);

        // The same rows run again without a callback, on the same database that the cancelled run
        // left empty.
        const ImportReport r = importRows(t, ImportTarget::Goods, entries, rows, QStringLiteral("01"));
        QVERIFY(r.done());
        QCOMPARE(r.imported, 1);
        QCOMPARE(r.invalid, 2);
        QVERIFY2(r.skipped.at(0).reason.contains(QStringLiteral("售价[三元]不是数字")), qPrintable(r.skipped.at(0).reason));
        // Only 雪碧 gets through, its name joined with its 规格 500ml.
        QCOMPARE(db.column(QStringLiteral("select 品名 from 商品")), QStringList{QStringLiteral("雪碧500ml")});
        QCOMPARE(db.countRows(QStringLiteral("库存")), 1);
        // The same row again is stored already.
        const ImportReport again = importRows(t, ImportTarget::Goods, entries, rows.mid(1, 1), QStringLiteral("01"));
        QCOMPARE(again.text(), QStringLiteral("导入 0 条, 跳过 1 条 (已存在 1, 数据有误 0)"));
    }

    // .xls and .xlsx of the same content read the same rows; a file that is no workbook is
    // refused with its reason; an empty or narrow sheet says why it cannot be imported.
    void workbooks()
    {
        QTemporaryDir dir;
        // Row 3 is empty, and row 2 has a blank middle cell; the numbers 42 and 1.5 test how
        // numeric cells come back as text.
        const QList<QList<XlsCell>> rows{{XlsCell("张三"), XlsCell("13800000000"), XlsCell(42)},
                                         {XlsCell("李四"), XlsCell(), XlsCell(1.5)},
                                         {},
                                         {XlsCell("王五"), XlsCell("南京路"), XlsCell()}};
        // One sheet is read from each format, so both can be compared after the loop.
        std::optional<ImportSheet> sheets[2];
        int i = 0;
        for (const QString& name : {QStringLiteral("a.xls"), QStringLiteral("a.xlsx")}) {
            const QString path = workbook(dir, name, rows);
            const ImportWorkbook book = OpenImportWorkbook(path);
            QCOMPARE(book.error, QString());
            QCOMPARE(book.sheetNames, QStringList{QStringLiteral("导入")});
            sheets[i] = ReadImportSheet(path, QStringLiteral("导入"));
            QVERIFY(sheets[i]);
            ++i;
        }
        QCOMPARE(sheets[0]->rows, sheets[1]->rows);
        QCOMPARE(sheets[0]->rows.size(), 3); // the empty row is left out, the numbers stay the worksheet's
        QCOMPARE(sheets[0]->rowNumbers, (QList<int>{1, 2, 4}));
        QCOMPARE(sheets[1]->rowNumbers, (QList<int>{1, 2, 4}));
        // The number 42 comes back as the text 42, without a decimal part.
        QCOMPARE(sheets[0]->rows.at(0), (QStringList{QStringLiteral("张三"), QStringLiteral("13800000000"), QStringLiteral("42")}));
        // The blank cell in row 2 still takes up a position, so 1.5 stays in the third column.
        QCOMPARE(sheets[0]->rows.at(1).at(2), QStringLiteral("1.5"));
        // Four entries against a three-column sheet give the mismatch message instead of a silent
        // shift.
        QCOMPARE(ImportSheetProblem(*sheets[0], {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}),
                 QStringLiteral("你选择要导入的列数量和现在选择的excel表格文件列数不对称!"));
        QCOMPARE(ImportSheetProblem(ImportSheet{}, {QStringLiteral("a")}), QStringLiteral("当前无数据可导入!"));

        // A CSV text file with an .xls name must be refused at open time with the error prefix
        // below.
        const QString text = dir.filePath(QStringLiteral("not.xls"));
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("编码,名称\n1,可乐\n");
        f.close();
        QVERIFY(OpenImportWorkbook(text).error.startsWith(QStringLiteral("打开excel 表出错")));
    }

    // A skipped row is reported by its row in the worksheet, also after an empty row.
    void skippedRowsByWorksheetRow()
    {
        TestSession t;
        QTemporaryDir dir;
        // The first row is a header; 华联超市 appears in worksheet rows 2 and 5, with rows 3 and 4
        // empty.
        const QString path = workbook(dir, QStringLiteral("c.xlsx"),
                                      {{XlsCell("公司名")}, {XlsCell("华联超市")}, {}, {}, {XlsCell("华联超市")}});
        const std::optional<ImportSheet> sheet = ReadImportSheet(path, QStringLiteral("导入"));
        QVERIFY(sheet);
        // withoutFirstRow drops the header, and rowNumbers still holds the worksheet numbers 2 and
        // 5 for what remains.
        const ImportSheet data = sheet->withoutFirstRow();
        ImportRequest r{importSpec(ImportTarget::Customers), {QStringLiteral("公司名")},
                        ImportPreview(data, {QStringLiteral("公司名")})};
        // Passing the sheet's numbers makes the report use them; without them, rows are numbered
        // by position from 1, as in skippedRowsAreCountedAndListed, which would give 2 here
        // instead of 5.
        r.rowNumbers = data.rowNumbers;
        const ImportReport report = RunImport(t.session(), r);
        QCOMPARE(report.skipped.size(), 1);
        QCOMPARE(report.skipped.first().row, 5);
        QVERIFY(report.skipped.first().reason.startsWith(QStringLiteral("第5行")));
    }

    void entriesOffered()
    {
        TestSession t;
        // ImportableEntries offers screen names rather than stored column names, and it leaves
        // some columns out entirely for customers.
        const QStringList customerEntries = ImportableEntries(t.db(), importSpec(ImportTarget::Customers));
        QVERIFY(customerEntries.contains(QStringLiteral("地址")));    // 电话一
        QVERIFY(customerEntries.contains(QStringLiteral("期初应收"))); // 所处街区
        QVERIFY(!customerEntries.contains(QStringLiteral("电话一")));
        QVERIFY(!customerEntries.contains(QStringLiteral("性质")));
        QVERIFY(!customerEntries.contains(QStringLiteral("信用额度")));
        const QStringList goodsEntries = ImportableEntries(t.db(), importSpec(ImportTarget::Goods));
        // Goods entries start with 品名, 单位 and 规格 in that order, the order goodsRow and
        // badNumbersAndCancel rely on.
        QCOMPARE(goodsEntries.mid(0, 3), (QStringList{QStringLiteral("品名"), QStringLiteral("单位"), QStringLiteral("规格")}));
        QVERIFY(goodsEntries.contains(QStringLiteral("供应商")));
        QVERIFY(goodsEntries.contains(QStringLiteral("条形码")));
        QVERIFY(!goodsEntries.contains(QStringLiteral("价格一")));
    }
};

MZT_TEST_MAIN(TestDataImport)
#include "tst_dataimport.moc"
