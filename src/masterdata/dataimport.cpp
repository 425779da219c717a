/*
 * Turns a worksheet into master data rows for one of four tables. importSpec supplies each table's
 * fixed column rules. OpenImportWorkbook and ReadImportSheet read the workbook into trimmed text
 * rows, and ImportSheetProblem and ImportPreview shape those rows for the chosen entries.
 * RunImport checks its preconditions and hands the rows to Importer. Importer reads stored codes
 * and names once, decides each row in memory against them and against earlier rows, and buffers
 * accepted rows into multi-row inserts of up to fifty. It then fills the remaining nulls and
 * writes a log row, all in one transaction that is committed only when every step succeeds.
 */
#include "dataimport.h"

#include "decimal.h"
#include "prompter.h"
#include "quickcode.h"
#include "rights.h"
#include "session.h"
#include "stocktables.h"
#include "xlsworkbook.h"

#include <QCollator>
#include <QDate>
#include <QHash>
#include <QSet>

#include <cmath>
#include <stdexcept>

namespace mzt {

namespace {

// Splits a UTF-8 comma list into names. Empty parts are dropped, so a trailing comma or ",," adds
// nothing.
QStringList list(const char* commaList)
{
    return QString::fromUtf8(commaList).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// In the customer import the company name is the one required entry. Excluded columns are never
// offered, and they include the code the import computes itself.
ImportSpec customers()
{
    ImportSpec s{ImportTarget::Customers};
    s.table = QStringLiteral("客户");
    s.windowClass = QStringLiteral("Tfrm_khpump");
    s.caption = QStringLiteral("客户数据导入");
    s.tableTitle = QStringLiteral("客户资料");
    s.codeColumn = QStringLiteral("编码");
    s.nameColumn = QStringLiteral("公司名");
    s.required = {QStringLiteral("公司名")};
    s.requiredText = QStringLiteral("对不起，公司名是必须的!");
    s.excluded = list("ID,编码,性质,客户等级,包间,桌数,营业面积,进场天数,进场起始,进场费,业务员,税号,信用额度,信用等级,规模,地址,"
                      "应收款");
    // Each pair is (screen name, column name). screenName and columnName search these pairs in
    // opposite directions, and a column with no pair is offered under its own name.
    s.screenNames = {{QStringLiteral("地址"), QStringLiteral("电话一")},
                     {QStringLiteral("传真"), QStringLiteral("电话二")},
                     {QStringLiteral("期初应收"), QStringLiteral("所处街区")},
                     {QStringLiteral("手机"), QStringLiteral("传真")},
                     {QStringLiteral("电话"), QStringLiteral("负责人")}};
    return s;
}

// Suppliers share the customers' code, name and required entry, with a shorter exclusion list.
ImportSpec suppliers()
{
    ImportSpec s{ImportTarget::Suppliers};
    s.table = QStringLiteral("供应商");
    s.windowClass = QStringLiteral("Tfrm_gyspum");
    s.caption = QStringLiteral("供应商数据导入");
    s.tableTitle = QStringLiteral("供应商资料");
    s.codeColumn = QStringLiteral("编码");
    s.nameColumn = QStringLiteral("公司名");
    s.required = {QStringLiteral("公司名")};
    s.requiredText = QStringLiteral("对不起，公司名是必须的!");
    s.excluded = list("ID,编码,应付款");
    s.screenNames = {{QStringLiteral("地址"), QStringLiteral("电话一")},
                     {QStringLiteral("传真"), QStringLiteral("电话二")}};
    return s;
}

// Salespeople are keyed by 客服代号 rather than 编码. That column is excluded from the offer because
// importParty sets it from the computed code.
ImportSpec salespersons()
{
    ImportSpec s{ImportTarget::Salespersons};
    s.table = QStringLiteral("业务员");
    s.windowClass = QStringLiteral("Tfrm_ywypup");
    s.caption = QStringLiteral("业务员数据导入");
    s.tableTitle = QStringLiteral("业务员资料");
    s.codeColumn = QStringLiteral("客服代号");
    s.nameColumn = QStringLiteral("业务员姓名");
    s.required = {QStringLiteral("业务员姓名")};
    s.requiredText = QStringLiteral("对不起，业务员姓名是必须的!");
    s.excluded = list("ID,自编号,客服代号");
    return s;
}

// Goods need three entries. The packing, flag and supplier columns are excluded because
// importGoods sets them; the excluded price and limit columns are left for fillValue.
ImportSpec goods()
{
    ImportSpec s{ImportTarget::Goods};
    s.table = QStringLiteral("商品");
    s.windowClass = QStringLiteral("Tfrm_spzlpump");
    s.caption = QStringLiteral("商品资料数据导入");
    s.tableTitle = QStringLiteral("商品资料");
    s.codeColumn = QStringLiteral("编码");
    s.nameColumn = QStringLiteral("品名");
    s.required = {QStringLiteral("品名"), QStringLiteral("单位"), QStringLiteral("规格")};
    s.requiredText = QStringLiteral("对不起，品名,单位和规格是必须的!");
    s.excluded = list("ID,编码,条码,上限,下限,供应商,淘汰否,价格一,价格二,价格三,价格四,价格五,价格六,价格七,价格八,价格九,"
                      "价格十,价格11,价格12,价格13,价格14,价格15,价格16,价格17,价格18,价格19,价格20,大包装,换算数,柜组,"
                      "小包装");
    s.screenNames = {{QStringLiteral("供应商"), QStringLiteral("公司名")},
                     {QStringLiteral("条形码"), QStringLiteral("备注")}};
    return s;
}

// 规格 is an entry with no table column of its own. importGoods appends it to the name and builds
// part of the quick code from it.
const QString specEntry = QStringLiteral("规格");

// The goods columns that hold numbers; every other importable column holds text.
bool isNumberColumn(const ImportSpec& spec, const QString& column)
{
    // Besides these, any goods column whose name starts with 价格 is a number, which covers 价格一 to
    // 价格20.
    static const QSet<QString> numbers{QStringLiteral("进价"), QStringLiteral("批价"), QStringLiteral("售价"),
                                       QStringLiteral("上限"), QStringLiteral("下限"), QStringLiteral("小包装")};
    return spec.target == ImportTarget::Goods &&
           (numbers.contains(column) || column.startsWith(QStringLiteral("价格")));
}

// A null or invalid cell gives an empty text. A finite double becomes Decimal text. NaN, infinity
// and every other type fall through to QVariant::toString.
QString cellText(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (std::isfinite(d))
            return Decimal::fromDouble(d).toString();
    }
    return v.toString();
}

// Row numbers as the user sees them: the worksheet's own, counted from 1.
QString rowText(int row)
{
    // For example, 7 gives 第7行.
    return QStringLiteral("第%1行").arg(row);
}

// A code not yet taken: the code, else the code with 1, 2, … appended.
QString freeCode(const QString& code, const QSet<QString>& taken)
{
    if (!taken.contains(code))
        return code;
    // The loop has no bound and ends at the first free suffix: with {ab, ab1} taken, ab gives ab2.
    for (int i = 1;; ++i) {
        const QString c = code + QString::number(i);
        if (!taken.contains(c))
            return c;
    }
}

} // namespace

// A linear search where the first match wins, so a column listed twice shows under its first
// screen name.
QString ImportSpec::screenName(const QString& column) const
{
    for (const auto& [screen, col] : screenNames)
        if (col == column)
            return screen;
    return column;
}

// The inverse of screenName: a screen name with no pair is taken to be the column name itself.
QString ImportSpec::columnName(const QString& screen) const
{
    for (const auto& [s, column] : screenNames)
        if (s == screen)
            return column;
    return screen;
}

const ImportSpec& importSpec(ImportTarget target)
{
    // Built once, on the first call. The array order must match the ImportTarget enumerators,
    // because the enum value is used as the index.
    static const ImportSpec specs[] = {customers(), suppliers(), salespersons(), goods()};
    return specs[int(target)];
}

// Compares each table column with the exclusion list case-insensitively, so ID and id both drop
// out. Kept columns are returned under their screen names.
QStringList ImportableEntries(Database& db, const ImportSpec& spec)
{
    QStringList entries;
    for (const QString& c : db.columns(spec.table)) {
        bool excluded = false;
        for (const QString& e : spec.excluded)
            excluded = excluded || e.compare(c, Qt::CaseInsensitive) == 0;
        if (!excluded)
            entries << spec.screenName(c);
    }
    // 规格 goes in at position 2, or at the end when fewer than two entries exist: [a] becomes [a,
    // 规格].
    if (spec.target == ImportTarget::Goods)
        entries.insert(qMin<qsizetype>(entries.size(), 2), specEntry);
    return entries;
}

// When the file cannot be opened, sheetNames stays empty and error holds the reader's reason. The
// path is kept either way.
ImportWorkbook OpenImportWorkbook(const QString& path)
{
    ImportWorkbook book;
    book.path = path;
    XlsWorkbookReader reader;
    if (!reader.open(path)) {
        book.error = QStringLiteral("打开excel 表出错: ") + reader.errorString();
        return book;
    }
    book.sheetNames = reader.sheetNames();
    // Sheet names are ordered by a Chinese-locale collator rather than by code point.
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    std::sort(book.sheetNames.begin(), book.sheetNames.end(),
              [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    // A workbook that opens but has no sheets is reported as an error as well, so callers can test
    // error alone.
    if (book.sheetNames.isEmpty())
        book.error = QStringLiteral("打开excel 表出错: 工作簿中没有工作表");
    return book;
}

// Opens the workbook afresh on each call. error may be null, and fail appends the reader's own
// message to the prefix.
std::optional<ImportSheet> ReadImportSheet(const QString& path, const QString& sheet, QString* error)
{
    XlsWorkbookReader reader;
    auto fail = [error, &reader](const QString& prefix) -> std::optional<ImportSheet> {
        if (error)
            *error = prefix + reader.errorString();
        return std::nullopt;
    };
    if (!reader.open(path))
        return fail(QStringLiteral("打开excel 表出错: "));
    const std::optional<XlsWorkbookReader::Sheet> rows = reader.readSheet(sheet);
    if (!rows)
        return fail(QStringLiteral("打开文件出错! "));
    ImportSheet out;
    out.name = sheet;
    // number counts every worksheet row, dropped ones included, so rowNumbers keep the worksheet's
    // own numbering.
    int number = 0;
    for (const QList<QVariant>& r : *rows) {
        ++number;
        QStringList cells;
        bool any = false;
        for (const QVariant& v : r) {
            cells << cellText(v).trimmed();
            any = any || !cells.last().isEmpty();
        }
        // A row whose cells are all empty after trimming is dropped. Its number is still used up,
        // so the next kept row keeps its true number.
        if (!any)
            continue;
        // columnCount is the widest kept row. Shorter rows are not padded here; ImportPreview pads
        // them.
        out.columnCount = qMax(out.columnCount, int(cells.size()));
        out.rows << cells;
        out.rowNumbers << number;
    }
    return out;
}

// Drops rows[0] and its number together, so rows and rowNumbers stay aligned. columnCount is kept
// from the full sheet, and an empty sheet comes back unchanged.
ImportSheet ImportSheet::withoutFirstRow() const
{
    ImportSheet out = *this;
    if (!out.rows.isEmpty())
        out.rows.removeFirst();
    if (!out.rowNumbers.isEmpty())
        out.rowNumbers.removeFirst();
    return out;
}

// The checks run in this order, so an empty sheet reports no data even if the entry count is also
// too large. Worksheet columns beyond the entries are allowed.
QString ImportSheetProblem(const ImportSheet& sheet, const QStringList& entries)
{
    if (sheet.rows.isEmpty())
        return QStringLiteral("当前无数据可导入!");
    if (sheet.columnCount < entries.size())
        return QStringLiteral("你选择要导入的列数量和现在选择的excel表格文件列数不对称!");
    return {};
}

// Each row is cut or padded with null strings to exactly entries.size() cells. With three entries,
// [a,b,c,d] gives [a,b,c] and [a] gives [a,null,null].
QList<QStringList> ImportPreview(const ImportSheet& sheet, const QStringList& entries)
{
    QList<QStringList> out;
    out.reserve(sheet.rows.size());
    for (const QStringList& r : sheet.rows) {
        QStringList cells = r.mid(0, entries.size());
        while (cells.size() < entries.size())
            cells << QString();
        out << cells;
    }
    return out;
}

// Trims first. Only a code of exactly two characters gets 00: 01 gives 0100, while 010 and an
// empty code come back as they are.
QString ImportCategoryPart(const QString& categoryCode)
{
    const QString c = categoryCode.trimmed();
    return c.size() == 2 ? c + QStringLiteral("00") : c;
}

// The arguments fill %1 to %4 in order: imported, the skipped total, existed, invalid.
QString ImportReport::text() const
{
    return QStringLiteral("导入 %1 条, 跳过 %2 条 (已存在 %3, 数据有误 %4)")
        .arg(imported)
        .arg(skippedCount())
        .arg(existed)
        .arg(invalid);
}

namespace {

// Thrown from the row loop when progress returns false. run catches it outside the transaction
// guard's scope, so the guard is left without a commit.
class Cancelled final : public std::exception
{
};

// One import: the rows checked against what is stored (read once) and against each other,
// then written in one transaction.
class Importer
{
public:
    // Holds references only, so the session, the request and its spec must outlive the Importer.
    // RunImport uses it as a temporary.
    Importer(Session& s, const ImportRequest& r) : m_s(s), m_r(r), m_spec(r.spec) {}

    // The steps must stay in this order. readStored fills the lookup sets, and prepare fixes the
    // column list that insertRow relies on. importRow buffers rows, and finish sends the last
    // partial chunk before fixing nulls.
    ImportReport run()
    {
        Database& db = m_s.db;
        try {
            TransactionGuard tx(db);
            readStored();
            prepare();
            const int total = int(m_r.rows.size());
            for (int i = 0; i < total; ++i) {
                // progress is asked at rows 0, 50, 100 and so on, and once more with (total,
                // total) after finish. A false answer at any point discards everything.
                if (m_r.progress && i % 50 == 0 && !m_r.progress(i, total))
                    throw Cancelled();
                importRow(i);
            }
            finish();
            if (m_r.progress && !m_r.progress(total, total))
                throw Cancelled();
            // The log row is written in the same transaction, so it exists only when the import is
            // committed.
            WriteOperationLog(db, m_s.login.ComputerName, m_s.login.OperatorName, m_s.login.JobNo,
                              QStringLiteral("重要"), m_spec.caption + QStringLiteral(": ") + m_report.text());
            tx.commit();
        } catch (const Cancelled&) {
            return cancelled();
        } catch (const DbError& e) {
            ImportReport failed;
            failed.failure = e.message();
            return failed;
        }
        return m_report;
    }

private:
    // A fresh report with only the flag set, so counts gathered before the cancel are not
    // reported.
    ImportReport cancelled()
    {
        ImportReport r;
        r.cancelled = true;
        return r;
    }

    // The row number comes from rowNumbers when given, else firstRowNumber + i: firstRowNumber 2
    // and i 3 give row 5. existed decides which counter grows.
    void skip(int i, const QString& reason, bool existed)
    {
        const int row = i < m_r.rowNumbers.size() ? m_r.rowNumbers.at(i) : m_r.firstRowNumber + i;
        m_report.skipped.append({row, rowText(row) + QStringLiteral(": ") + reason, existed});
        if (existed)
            ++m_report.existed;
        else
            ++m_report.invalid;
    }

    // What is stored already, read once under the import's transaction.
    void readStored()
    {
        Database& db = m_s.db;
        const QString code = m_spec.codeColumn;
        const QString name = m_spec.nameColumn;
        // Reads code, name and, for goods, 条码 from the whole table. Only the table name is quoted;
        // the code and name column names go into the text as the spec gives them.
        for (const Row& r : db.query(QStringLiteral("select ") + code + QLatin1Char(',') + name +
                                     (m_spec.target == ImportTarget::Goods ? QStringLiteral(",条码") : QString()) +
                                     QStringLiteral(" from ") + quoteIdentifier(m_spec.table))) {
            // Every stored code counts as taken, whatever its name, so both the party suffixing
            // and the goods code check avoid them all.
            const QString c = r.value(0).toString().trimmed();
            const QString n = r.value(1).toString().trimmed();
            m_codes.insert(c);
            // Goods are known by quick code and name; a customer, supplier or salesperson by
            // the name, whatever code it was given.
            if (m_spec.target == ImportTarget::Goods)
                m_pairs.insert(r.value(2).toString().trimmed() + QChar(0x1f) + n);
            else
                m_pairs.insert(n);
        }
        // Codes in 库存 count as taken too, so codes present only there are not reused either.
        if (m_spec.target == ImportTarget::Goods)
            for (const QString& c : db.column(QStringLiteral("select 编码 from 库存")))
                m_codes.insert(c.trimmed());
    }

    void prepare()
    {
        Database& db = m_s.db;
        // m_columns has one slot per chosen entry, in worksheet order. For goods the 规格 slot is an
        // empty string, which both import paths skip.
        m_columns.clear();
        for (const QString& e : m_r.entries)
            m_columns << (e == specEntry && m_spec.target == ImportTarget::Goods ? QString() : m_spec.columnName(e));
        // Every importable column not filled from the worksheet still gets a value, so that no
        // imported row keeps a null (goods: 0, the others: an empty text).
        const QStringList all = db.columns(m_spec.table);
        for (const QString& c : all) {
            // ID, the code column, goods' 条码 and customers' 性质 stay out of m_tableColumns, so
            // neither m_fill nor finish touches them.
            bool excluded = c.compare(QStringLiteral("ID"), Qt::CaseInsensitive) == 0 || c == m_spec.codeColumn ||
                            (m_spec.target == ImportTarget::Goods && c == QStringLiteral("条码")) ||
                            (m_spec.target == ImportTarget::Customers && c == QStringLiteral("性质"));
            if (!excluded)
                m_tableColumns << c;
        }
        // insert starts with the columns the import always sets itself. Worksheet columns not
        // already listed follow, so no column appears twice.
        QStringList insert;
        if (m_spec.target == ImportTarget::Goods)
            insert = {QStringLiteral("条码"), QStringLiteral("编码"), QStringLiteral("大包装"), QStringLiteral("换算数"),
                      QStringLiteral("柜组"), QStringLiteral("小包装"), QStringLiteral("淘汰否"), QStringLiteral("供应商")};
        else if (m_spec.target == ImportTarget::Customers)
            insert = {m_spec.codeColumn, QStringLiteral("性质")};
        else
            insert = {m_spec.codeColumn};
        for (const QString& c : m_columns)
            if (!c.isEmpty() && !insert.contains(c))
                insert << c;
        // m_fill is every remaining fillable column, given fillValue by insertRow. insert + m_fill
        // is the fixed order of every value row.
        for (const QString& c : m_tableColumns)
            if (!insert.contains(c))
                m_fill << c;
        m_insertColumns = insert + m_fill;
    }

    // The insert of n rows in one statement.
    QString insertText(qsizetype n) const
    {
        // With three columns, n = 2 gives: insert into T(a,b,c) values (?,?,?),(?,?,?).
        const QString one = QLatin1Char('(') + QStringList(m_insertColumns.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
                            QLatin1Char(')');
        return QStringLiteral("insert into ") + quoteIdentifier(m_spec.table) + QLatin1Char('(') +
               m_insertColumns.join(QLatin1Char(',')) + QStringLiteral(") values ") +
               QStringList(n, one).join(QLatin1Char(','));
    }

    // Rows go to the database a chunk at a time: every check was made before, in memory.
    void flushRows()
    {
        if (m_pendingRows == 0)
            return;
        // A full chunk reuses one prepared statement built on first need. A shorter last chunk is
        // sent once with its own text, since its placeholder count differs.
        if (m_pendingRows == insertChunk) {
            if (!m_insert)
                m_insert.emplace(m_s.db, insertText(insertChunk));
            m_insert->exec(m_pending);
        } else {
            m_s.db.exec(insertText(m_pendingRows), m_pending);
        }
        // m_pending holds the values of all buffered rows flattened in column order; it and the
        // row count reset after each send.
        m_pending.clear();
        m_pendingRows = 0;
    }

    QVariant fillValue(const QString& column) const
    {
        // Non-goods tables get a non-null empty text for every column. Goods get integer 0 in
        // number columns and the text 0 in the others.
        if (m_spec.target != ImportTarget::Goods)
            return QString(QStringLiteral(""));
        return isNumberColumn(m_spec, column) ? QVariant(0) : QVariant(QStringLiteral("0"));
    }

    // The value of a worksheet cell for its column; nullopt with the reason when it cannot be stored.
    std::optional<QVariant> valueOf(const QString& column, const QString& text, QString& why) const
    {
        // Text columns store the cell as given; a null cell, as from a short row, becomes a
        // non-null empty string.
        if (!isNumberColumn(m_spec, column))
            return QVariant(text.isNull() ? QString(QStringLiteral("")) : text);
        // An empty number cell is stored as 0 rather than refused.
        if (text.isEmpty())
            return QVariant(0);
        const std::optional<Decimal> d = Decimal::parse(text);
        if (!d) {
            // The reason names the column by its screen name, as in 进价[abc]不是数字.
            why = m_spec.screenName(column) + QStringLiteral("[") + text + QStringLiteral("]不是数字");
            return std::nullopt;
        }
        return d->toVariant();
    }

    void importRow(int i)
    {
        const QStringList& cells = m_r.rows.at(i);
        // Looks the entry up by name among the chosen entries. It returns the trimmed cell at that
        // position, or an empty string when the entry is not chosen or the row is too short.
        auto cell = [&cells, this](const QString& entry) {
            const qsizetype at = m_r.entries.indexOf(entry);
            return at >= 0 && at < cells.size() ? cells.at(at).trimmed() : QString();
        };
        if (m_spec.target == ImportTarget::Goods)
            importGoods(i, cells, cell);
        else
            importParty(i, cells, cell);
    }

    template <typename Cell>
    void importParty(int i, const QStringList& cells, Cell cell)
    {
        // The first required entry is the name; each of the three party specs lists exactly one.
        const QString name = cell(m_spec.required.first());
        if (name.isEmpty())
            return skip(i, m_spec.required.first() + QStringLiteral("为空"), false);
        QString code;
        try {
            // MakeQuickCode may throw. Its message becomes the skip reason, so one bad name does
            // not stop the import.
            code = MakeQuickCode(name).trimmed();
        } catch (const std::exception& e) {
            return skip(i, QString::fromUtf8(e.what()), false);
        }
        const QString key = name;
        // Existence is judged by name only. A stored name, or one imported earlier in this run,
        // skips the row as existed.
        if (m_pairs.contains(key))
            return skip(i, name + QStringLiteral(" 已存在"), true);
        // A quick code another name holds already gets a number, so that a code names one party.
        code = freeCode(code, m_codes);
        QHash<QString, QVariant> values;
        // Each chosen column goes through valueOf. The first failing cell skips the whole row
        // before anything of it is buffered.
        for (qsizetype c = 0; c < m_columns.size(); ++c) {
            if (m_columns.at(c).isEmpty())
                continue;
            QString why;
            const std::optional<QVariant> v = valueOf(m_columns.at(c), c < cells.size() ? cells.at(c).trimmed() : QString(), why);
            if (!v)
                return skip(i, why, false);
            values.insert(m_columns.at(c), *v);
        }
        // The computed code replaces any code column the sheet might carry. Customers also get 性质
        // set to 售价.
        values.insert(m_spec.codeColumn, code);
        if (m_spec.target == ImportTarget::Customers)
            values.insert(QStringLiteral("性质"), QStringLiteral("售价"));
        insertRow(values);
        // The sets grow only after the row is buffered, so later worksheet rows see it as
        // existing.
        m_pairs.insert(key);
        m_codes.insert(code);
        ++m_report.imported;
    }

    template <typename Cell>
    void importGoods(int i, const QStringList& cells, Cell cell)
    {
        // Of the three required entries only 品名 and 单位 must be non-empty. An empty 规格 just adds
        // nothing to the name and the quick code.
        const QString n = cell(QStringLiteral("品名"));
        const QString spec = cell(specEntry);
        const QString unit = cell(QStringLiteral("单位"));
        if (n.isEmpty())
            return skip(i, QStringLiteral("品名为空"), false);
        if (unit.isEmpty())
            return skip(i, QStringLiteral("单位为空"), false);
        // The unit is stored as unit*1, so a digit or * inside the unit name would mix with that
        // count.
        for (const QChar ch : unit)
            if (ch.isDigit() || ch == QLatin1Char('*'))
                return skip(i, QStringLiteral("单位[") + unit + QStringLiteral("]不能含数字或*"), false);
        // supplierCode stays 0 unless the supplier entry is chosen. The entry looked for is 公司名's
        // screen name from screenNames, and its cell's quick code is used.
        QString qn, qs, supplierCode = QStringLiteral("0");
        try {
            qn = MakeQuickCode(n).trimmed();
            qs = MakeQuickCode(spec).trimmed();
            if (m_r.entries.contains(m_spec.screenName(QStringLiteral("公司名"))))
                supplierCode = MakeQuickCode(cell(m_spec.screenName(QStringLiteral("公司名")))).trimmed();
        } catch (const std::exception& e) {
            return skip(i, QString::fromUtf8(e.what()), false);
        }
        // quick code = qn + qs and name = n + spec. The code is the category part plus the quick
        // code: category 01 becomes 0100, so the code is 0100 followed by qn and qs.
        const QString barcode = qn + qs;
        const QString name = n + spec;
        const QString code = ImportCategoryPart(m_r.categoryCode) + barcode;
        // The key joins the quick code and the name with the 0x1f unit separator, the form
        // readStored builds. An item counts as a duplicate only when both match.
        const QString key = barcode + QChar(0x1f) + name;
        if (m_pairs.contains(key))
            return skip(i, name + QStringLiteral(" 已存在"), true);
        // A new key whose code is already taken (stored, in 库存 or earlier in this run) is still
        // skipped as existed. Goods codes never get a number suffix.
        if (m_codes.contains(code))
            return skip(i, QStringLiteral("商品编码") + code + QStringLiteral("已经存在"), true);
        QHash<QString, QVariant> values;
        for (qsizetype c = 0; c < m_columns.size(); ++c) {
            const QString& column = m_columns.at(c);
            if (column.isEmpty())
                continue;
            const QString text = c < cells.size() ? cells.at(c).trimmed() : QString();
            // 品名 and 单位 get the built values rather than the cell text: the name with the spec
            // appended, and the unit with *1.
            if (column == QStringLiteral("品名")) {
                values.insert(column, name);
            } else if (column == QStringLiteral("单位")) {
                values.insert(column, QString(unit + QStringLiteral("*1")));
            } else {
                QString why;
                const std::optional<QVariant> v = valueOf(column, text, why);
                if (!v)
                    return skip(i, why, false);
                values.insert(column, *v);
            }
        }
        // All packing columns derive from the one unit. 大包装 and 换算数 hold it, 柜组 is 1 followed by
        // it, and 小包装 is 1.
        values.insert(QStringLiteral("条码"), barcode);
        values.insert(QStringLiteral("编码"), code);
        values.insert(QStringLiteral("大包装"), unit);
        values.insert(QStringLiteral("换算数"), unit);
        values.insert(QStringLiteral("柜组"), QString(QStringLiteral("1") + unit));
        values.insert(QStringLiteral("小包装"), 1);
        values.insert(QStringLiteral("淘汰否"), QStringLiteral("否"));
        values.insert(QStringLiteral("供应商"), supplierCode);
        insertRow(values);
        m_pairs.insert(key);
        m_codes.insert(code);
        // m_newGoods collects only the codes actually buffered, for the stock rows added in
        // finish.
        m_newGoods << code;
        ++m_report.imported;
    }

    void insertRow(const QHash<QString, QVariant>& values)
    {
        // Values follow m_insertColumns exactly. A column the row did not set takes fillValue, so
        // every row has the width the chunk statement expects.
        QVariantList row;
        row.reserve(m_insertColumns.size());
        for (const QString& c : m_insertColumns)
            row << (values.contains(c) ? values.value(c) : fillValue(c));
        m_pending << row;
        if (++m_pendingRows == insertChunk)
            flushRows();
    }

    void finish()
    {
        Database& db = m_s.db;
        // The last partial chunk must go first, so the stock rows and the null updates below also
        // reach the rows just inserted.
        flushRows();
        // The stock rows of the goods just inserted, and only of those.
        if (m_spec.target == ImportTarget::Goods)
            StockTables::AddImportedGoodsRows(db, m_newGoods);
        // No importable column of the table keeps a null.
        for (const QString& c : m_tableColumns)
            db.exec(QStringLiteral("update ") + quoteIdentifier(m_spec.table) + QStringLiteral(" set ") + c +
                        QStringLiteral("=? where ") + c + QStringLiteral(" is null"),
                    {fillValue(c)});
    }

    Session& m_s;
    const ImportRequest& m_r;
    const ImportSpec& m_spec;
    ImportReport m_report;
    // Every code stored, in 库存 for goods, or imported in this run.
    QSet<QString> m_codes;
    // Identity keys: names for parties, and quick code + 0x1f + name for goods.
    QSet<QString> m_pairs;
    QStringList m_columns;       // per worksheet column: the table column it fills (规格: none)
    QStringList m_tableColumns;  // the table's columns an import fills
    QStringList m_fill;          // those the worksheet does not fill
    // The column order of every value row: the import's own columns, then the worksheet's, then
    // m_fill.
    QStringList m_insertColumns;
    QStringList m_newGoods;
    std::optional<Statement> m_insert; // a full chunk
    QVariantList m_pending;
    int m_pendingRows = 0;
    // Rows per multi-row insert; the full-chunk statement has insertChunk times the column count
    // of placeholders.
    static constexpr int insertChunk = 50;
};

} // namespace

// Refuses before any database work. Every required entry must be chosen, and goods also need a
// category code because its part prefixes every goods code. Only then does Importer open the
// transaction.
ImportReport RunImport(Session& session, const ImportRequest& request)
{
    for (const QString& r : request.spec.required)
        if (!request.entries.contains(r)) {
            ImportReport refused;
            refused.failure = request.spec.requiredText;
            return refused;
        }
    if (request.spec.target == ImportTarget::Goods && request.categoryCode.trimmed().isEmpty()) {
        ImportReport refused;
        refused.failure = QStringLiteral("请先选择类别!");
        return refused;
    }
    return Importer(session, request).run();
}

} // namespace mzt
