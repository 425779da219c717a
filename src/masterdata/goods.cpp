/*
 * Goods master data logic behind the windows. PackSpec turns up to three packing units and two
 * ratios into the texts stored in 商品, and parses them back. GoodsEditor loads a goods row into a
 * form, checks it and writes it on add or change. GoodsList builds the list query, deletes and
 * prepares printing. save needs startAdd or a successful startChange first, because the mode and
 * the stored texts decide whether packing and the purchase price are rewritten. Save, delete and
 * print write in a transaction with an operation log row and report database errors through the
 * session prompter.
 */
#include "goods.h"

#include "packs.h"
#include "categories.h"
#include "masterlist.h"
#include "prompter.h"
#include "rights.h"
#include "stocktables.h"

#include <algorithm>
#include <QDate>

namespace mzt {

namespace {

const QString manageRight = QStringLiteral("增加管理商品");
const QString priceRight = QStringLiteral("可查看商品进价");

// Uses the dialect's case-insensitive like with ! as the escape, so every pattern bound to it must
// escape with !.
QString likeTerm(const Dialect& d, const QString& column)
{
    return d.likeInsensitive(column) + QStringLiteral(" escape '!'");
}

// Only ASCII 0 to 9 count, and an empty text is not all digits. ratioValue and proposeNumber rely
// on this to reject empty parts.
bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Stores a form text as a Decimal value; the text is trimmed first.
QVariant numberValue(const QString& text)
{
    return Decimal::fromText(text.trimmed()).toVariant();
}

// A null database value shows as an empty box, anything else as Decimal text.
QString numberText(const QVariant& v)
{
    return v.isNull() ? QString() : Decimal::fromVariant(v).toString();
}

const QString ratioMessage = QStringLiteral("单位换算数必须是1至999999之间的整数,请重新输入!");

// The tables whose lines name goods items; units of a goods item in use stay as they are.
const char* const lineTables[] = {"销售子",     "采购订单子", "销售退货子", "退货子",
                                  "进货子",     "其它入库子", "其它出库子", "盘点子",
                                  "库存调拨子", "客户订单子", "归还子"};

} // namespace

// ---------------------------------------------------------------------------------------------
// PackSpec

bool PackSpec::isUnit(const QString& u)
{
    // A unit is any non-blank text other than the noUnit placeholder that unitChoices offers
    // first.
    const QString t = u.trimmed();
    return !t.isEmpty() && t != noUnit();
}

// Units count only in order: u2 is ignored when u1 is missing, and u3 when u2 is. So u1 and u3
// with no u2 count as one unit.
int PackSpec::unitCount() const
{
    if (!isUnit(u1))
        return 0;
    if (!isUnit(u2))
        return 1;
    if (!isUnit(u3))
        return 2;
    return 3;
}

// Blank means 1. Otherwise the text must be digits, with at most six left after leading zeros are
// stripped, giving 1 to 999999. 0012 gives 12, 0000 strips to 0 and is refused, and 1234567 is
// refused.
std::optional<qint64> PackSpec::ratioValue(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 1;
    if (!allDigits(t))
        return std::nullopt;
    QString digits = t;
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.size() > 6)
        return std::nullopt;
    const qint64 v = digits.toLongLong();
    if (v < 1)
        return std::nullopt;
    return v;
}

// A valid ratio in plain number form, so 007 gives 7. An invalid ratio comes back trimmed as
// typed, so ratioProblem can still flag it.
QString PackSpec::normalisedRatio(const QString& text)
{
    const std::optional<qint64> v = ratioValue(text);
    return v ? QString::number(*v) : text.trimmed();
}

// Only ratios that join counted units are checked: n1 with two or three units, n2 only with three.
// The first bad one wins, and which gets 1 or 2, or 0 when none is bad.
QString PackSpec::ratioProblem(int* which) const
{
    const int n = unitCount();
    int bad = 0;
    if (n >= 2 && !ratioValue(n1))
        bad = 1;
    else if (n == 3 && !ratioValue(n2))
        bad = 2;
    if (which)
        *which = bad;
    return bad ? ratioMessage : QString();
}

// Built from the big unit down: units 件, 袋, 包 with ratios 12 and 24 give 1件*12袋*24包. fromStored
// reads this form back.
QString PackSpec::specification() const
{
    const int n = unitCount();
    if (n == 0)
        return {};
    QString s = QStringLiteral("1") + u1.trimmed();
    if (n >= 2)
        s += QLatin1Char('*') + normalisedRatio(n1) + u2.trimmed();
    if (n == 3)
        s += QLatin1Char('*') + normalisedRatio(n2) + u3.trimmed();
    return s;
}

// The counted unit names with no separator, as in 件袋包.
QString PackSpec::unitNames() const
{
    const int n = unitCount();
    QString s;
    if (n >= 1)
        s += u1.trimmed();
    if (n >= 2)
        s += u2.trimmed();
    if (n == 3)
        s += u3.trimmed();
    return s;
}

// The last counted unit; empty when there are none.
QString PackSpec::smallestUnit() const
{
    switch (unitCount()) {
    case 1:
        return u1.trimmed();
    case 2:
        return u2.trimmed();
    case 3:
        return u3.trimmed();
    default:
        return {};
    }
}

// The smallest unit with its ratio to the unit above. 1件*12袋 gives 袋*12, and a single unit 件 gives
// 件*1.
QString PackSpec::unitText() const
{
    switch (unitCount()) {
    case 1:
        return u1.trimmed() + QStringLiteral("*1");
    case 2:
        return u2.trimmed() + QLatin1Char('*') + normalisedRatio(n1);
    case 3:
        return u3.trimmed() + QLatin1Char('*') + normalisedRatio(n2);
    default:
        return {};
    }
}

// Smallest units per big unit: n1 for two units, n1*n2 for three, otherwise 1. An unreadable ratio
// counts as 1, and 12 with 24 gives 288.
qint64 PackSpec::smallPack() const
{
    const qint64 a = ratioValue(n1).value_or(1);
    const qint64 b = ratioValue(n2).value_or(1);
    switch (unitCount()) {
    case 2:
        return a;
    case 3:
        return a * b;
    default:
        return 1;
    }
}

PackSpec PackSpec::fromStored(const QString& specification, const QString& unitNames)
{
    PackSpec p;
    // "1件*12袋*24包": every part is a count followed by a unit name.
    const QStringList parts = specification.trimmed().split(QLatin1Char('*'));
    QStringList names;
    QStringList counts;
    // More than three parts, or an empty specification, makes the text unreadable from the start.
    bool readable = !specification.trimmed().isEmpty() && parts.size() <= 3;
    for (const QString& part : parts) {
        qsizetype i = 0;
        // Each part splits at its first non-digit into a count and a name. A part lacking either
        // makes the whole text unreadable.
        while (i < part.size() && part.at(i).isDigit())
            ++i;
        const QString count = part.left(i);
        const QString name = part.mid(i).trimmed();
        if (count.isEmpty() || name.isEmpty()) {
            readable = false;
            break;
        }
        counts.append(count);
        names.append(name);
    }
    // An unreadable text falls back to the names PackUnitNames gives for the stored unit names, at
    // most three, each with a count of 1.
    if (!readable) {
        names.clear();
        counts.clear();
        names = PackUnitNames(QString(), unitNames).mid(0, 3);
        while (counts.size() < names.size())
            counts.append(QStringLiteral("1"));
    }
    // The first part's count is not kept; the counts of the second and third parts become n1 and
    // n2.
    if (names.size() >= 1)
        p.u1 = names.at(0);
    if (names.size() >= 2) {
        p.u2 = names.at(1);
        p.n1 = normalisedRatio(counts.at(1));
    }
    if (names.size() >= 3) {
        p.u3 = names.at(2);
        p.n2 = normalisedRatio(counts.at(2));
    }
    return p;
}

// ---------------------------------------------------------------------------------------------
// GoodsEditor

GoodsEditor::GoodsEditor(Session& session) : m_s(session) {}

// The twenty extra price columns in storage order. Form prices, checkForm and writePrices all
// index by this order.
QStringList GoodsEditor::priceColumns()
{
    return {QStringLiteral("价格一"), QStringLiteral("价格二"), QStringLiteral("价格三"),
            QStringLiteral("价格四"), QStringLiteral("价格五"), QStringLiteral("价格六"),
            QStringLiteral("价格七"), QStringLiteral("价格八"), QStringLiteral("价格九"),
            QStringLiteral("价格十"), QStringLiteral("价格11"), QStringLiteral("价格12"),
            QStringLiteral("价格13"), QStringLiteral("价格14"), QStringLiteral("价格15"),
            QStringLiteral("价格16"), QStringLiteral("价格17"), QStringLiteral("价格18"),
            QStringLiteral("价格19"), QStringLiteral("价格20")};
}

// Clears the form and every stored packing text, so nothing from an item loaded earlier remains.
void GoodsEditor::startAdd()
{
    m_mode = Mode::Add;
    m_stored = GoodsForm{};
    m_storedUnitText.clear();
    m_storedSpecification.clear();
    m_storedUnitNames.clear();
    m_storedBigUnit.clear();
    m_storedSmallPack.clear();
}

// An empty code skips the query and is refused like a missing row, and a query error is shown and
// refused. In both cases the earlier mode and stored values stay. After an overflow the editor is
// reset to Add, and the mode becomes Change only once the row has loaded.
bool GoodsEditor::startChange(const QString& code)
{
    Rows rows;
    try {
        if (!code.isEmpty())
            rows = m_s.db.query(QStringLiteral("select * from 商品 where 编码=?"), {code});
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
        return false;
    }
    if (rows.isEmpty()) {
        m_s.prompter.warn(QStringLiteral("当前无资料可修改!"));
        return false;
    }
    const Row& r = rows.first();
    startAdd();
    try {
        fillStored(r);
    } catch (const std::overflow_error&) {
        // Old or imported data beyond the range the program computes with.
        startAdd();
        m_s.prompter.error(QStringLiteral("商品 ") + code +
                           QStringLiteral(" 的价格或数量超出允许范围,不能修改!"));
        return false;
    }
    m_mode = Mode::Change;
    return true;
}

// An 淘汰否 value other than 是 shows as 否. The packing columns are kept as stored texts so
// ChangeGoods can write them back unchanged, and the form's pack is parsed from 柜组 and 换算数.
void GoodsEditor::fillStored(const Row& r)
{
    GoodsForm& f = m_stored;
    f.code = r.value(QStringLiteral("编码")).toString();
    f.name = r.value(QStringLiteral("品名")).toString();
    // Column 条码 holds the quick code and 备注 the barcode; both save paths write them the same way.
    f.quickCode = r.value(QStringLiteral("条码")).toString();
    f.barcode = r.value(QStringLiteral("备注")).toString();
    f.supplierCode = r.value(QStringLiteral("供应商")).toString();
    f.supplierName = r.value(QStringLiteral("公司名")).toString();
    f.shelfLife = r.value(QStringLiteral("保质期")).toString();
    f.productionDate = r.value(QStringLiteral("生产日期")).toString();
    const QString flag = r.value(QStringLiteral("淘汰否")).toString().trimmed();
    f.discontinued = flag == QStringLiteral("是") ? flag : QStringLiteral("否");
    f.purchasePrice = numberText(r.value(QStringLiteral("进价")));
    f.wholesalePrice = numberText(r.value(QStringLiteral("批价")));
    f.retailPrice = numberText(r.value(QStringLiteral("售价")));
    f.upperLimit = numberText(r.value(QStringLiteral("上限")));
    f.lowerLimit = numberText(r.value(QStringLiteral("下限")));
    // prices is appended to, which relies on startAdd having cleared m_stored just before.
    for (const QString& c : priceColumns())
        f.prices.append(numberText(r.value(c)));
    m_storedUnitText = r.value(QStringLiteral("单位")).toString();
    m_storedSpecification = r.value(QStringLiteral("柜组")).toString();
    m_storedUnitNames = r.value(QStringLiteral("换算数")).toString();
    m_storedBigUnit = r.value(QStringLiteral("大包装")).toString();
    m_storedSmallPack = numberText(r.value(QStringLiteral("小包装")));
    f.pack = PackSpec::fromStored(m_storedSpecification, m_storedUnitNames);
    f.packChanged = false;
}

// The noUnit placeholder comes first, then the 单位 table in 编号 order.
QStringList GoodsEditor::unitChoices()
{
    QStringList out{PackSpec::noUnit()};
    out += m_s.db.column(QStringLiteral("select 单位名 from 单位 order by 编号"));
    return out;
}

QStringList GoodsEditor::categoryChoices()
{
    return Categories(m_s).choiceTexts();
}

// Sorted by name. AddGoods refuses when the list is empty, and ChangeGoods moves the item's stock
// rows to the first name.
QStringList GoodsEditor::warehouses()
{
    return m_s.db.column(QStringLiteral("select 货位名称 from 货位 order by 货位名称"));
}

std::optional<QString> GoodsEditor::proposeNumber(const QString& categoryPart)
{
    // The highest code by length first, so that B010010 counts above B01009; a code that
    // does not end in a number is passed over.
    const Rows rows = m_s.db.query(QStringLiteral(
        "select 编码 from 商品 where 编码 like 'B%' order by length(编码) desc, 编码 desc limit 200"));
    // With no B code at all, numbering starts at 1.
    qlonglong next = 1;
    if (!rows.isEmpty()) {
        std::optional<qlonglong> highest;
        for (const Row& r : rows) {
            // The number is whatever follows B and a category part of this length in the first
            // usable code. More than 17 digits are passed over as beyond what toLongLong can hold.
            const QString rest = r.value(0).toString().mid(categoryPart.size() + 1);
            if (!allDigits(rest) || rest.size() > 17)
                continue;
            highest = rest.toLongLong();
            break;
        }
        // nullopt when none of the codes read ends in a usable number.
        if (!highest)
            return std::nullopt;
        next = *highest + 1;
    }
    // The highest code may belong to another category whose numbers run lower than this
    // one's: step on to a number the save would not refuse (see isCodeTaken), with the
    // codes of this category read once.
    const QString prefix = goodsCode(categoryPart, QString());
    QStringList taken;
    for (const Row& r : m_s.db.query(QStringLiteral("select 编码 from 商品 where ") +
                                         likeTerm(m_s.db.dialect(), QStringLiteral("编码")),
                                     {MasterListLogic::containsPattern(prefix)}))
        taken << r.value(0).toString();
    // The same containment test as isCodeTaken, case-insensitive, so a number whose code appears
    // inside any code of this category is stepped over.
    const auto isTaken = [&taken](const QString& code) {
        for (const QString& t : taken) {
            if (t.contains(code, Qt::CaseInsensitive))
                return true;
        }
        return false;
    };
    // For example, if B01005 appears inside a stored code with part 0100, number 5 is passed over
    // and 6 is tried.
    while (isTaken(goodsCode(categoryPart, QString::number(next))))
        ++next;
    return QString::number(next);
}

// B, then the category part, then the trimmed number: part 0100 with number 7 gives B01007.
QString GoodsEditor::goodsCode(const QString& categoryPart, const QString& number)
{
    return QStringLiteral("B") + categoryPart + number.trimmed();
}

// Taken means contained anywhere in a stored code, not only equal to one, so B011 is taken when
// B0112 exists.
bool GoodsEditor::isCodeTaken(const QString& categoryPart, const QString& number)
{
    return m_s.db.exists(QStringLiteral("select 编码,品名 from 商品 where ") +
                             likeTerm(m_s.db.dialect(), QStringLiteral("编码")),
                         {MasterListLogic::containsPattern(goodsCode(categoryPart, number))});
}

// A blank barcode, or the item's own stored barcode, is never a clash. The query ignores rows
// whose 备注 is empty.
bool GoodsEditor::isBarcodeTaken(const QString& barcode)
{
    const QString b = barcode.trimmed();
    if (b.isEmpty() || b == m_stored.barcode.trimmed())
        return false;
    return m_s.db.exists(QStringLiteral("select 编码,品名 from 商品 where 备注<>'' and 备注=?"), {b});
}

// For checks outside save. It shows the warning or database error itself and returns whether the
// barcode may be used.
bool GoodsEditor::checkBarcode(const QString& barcode)
{
    try {
        if (!isBarcodeTaken(barcode))
            return true;
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
        return false;
    }
    m_s.prompter.warn(QStringLiteral("对不起条码有重复，请你重新输入！"));
    return false;
}

// Only an item being changed can be locked. One line in any table of lineTables with this code is
// enough.
bool GoodsEditor::unitsLocked()
{
    if (m_mode != Mode::Change)
        return false;
    for (const char* table : lineTables) {
        if (m_s.db.exists(QStringLiteral("select 编码 from ") + QString::fromUtf8(table) +
                              QStringLiteral(" where 编码=?"),
                          {m_stored.code}))
            return true;
    }
    return false;
}

bool GoodsEditor::canSeePurchasePrice()
{
    return HasRight(m_s.db, m_s.login.JobNo, priceRight);
}

bool GoodsEditor::mayOpenWarehouses()
{
    return CheckRight(m_s, QStringLiteral("仓库货位增加"));
}

bool GoodsEditor::mayOpenUnits()
{
    return CheckRight(m_s, QStringLiteral("计量单位增加"));
}

// Shows the warning and returns Refused with the box to focus. priceIndex selects the price box
// when focus is Price.
GoodsEditor::SaveResult GoodsEditor::refuse(const QString& text, GoodsField focus, int priceIndex)
{
    m_s.prompter.warn(text);
    return SaveResult{SaveStatus::Refused, focus, priceIndex, {}};
}

GoodsEditor::SaveResult GoodsEditor::refuseMissing(const QString& caption, GoodsField focus)
{
    return refuse(missingFieldText(QStringLiteral("请您正确输入带 [*] 号的商品资料!"), caption), focus);
}

// Returns the first problem in a fixed order: packing, name, quick code, unit names and ratios,
// number boxes, prices, barcode. nullopt means the form may be saved.
std::optional<GoodsEditor::SaveResult> GoodsEditor::checkForm(const GoodsForm& f)
{
    // A change that leaves packing alone is judged by the stored 柜组 text, not by the parsed pack.
    const bool hasSpec = (f.packChanged || m_mode == Mode::Add) ? f.pack.unitCount() > 0
                                                                : !m_storedSpecification.trimmed().isEmpty();
    if (!hasSpec)
        return refuseMissing(QStringLiteral("大单位"), GoodsField::Unit1);
    if (f.name.trimmed().isEmpty())
        return refuseMissing(QStringLiteral("品名规格"), GoodsField::Name);
    if (f.quickCode.trimmed().isEmpty())
        return refuseMissing(QStringLiteral("速记码"), GoodsField::QuickCode);
    if (f.packChanged || m_mode == Mode::Add) {
        // A unit is named whole in the packing text ("1公斤*12袋"): a digit or "*" in a name
        // would split it, and two units of one name could not be told apart in a bill.
        const QString units[] = {f.pack.u1.trimmed(), f.pack.u2.trimmed(), f.pack.u3.trimmed()};
        const GoodsField fields[] = {GoodsField::Unit1, GoodsField::Unit2, GoodsField::Unit3};
        // Only counted units are checked, each against the ones before it, so the second of two
        // equal names gets the focus.
        for (int i = 0; i < f.pack.unitCount(); ++i) {
            const bool badChar = std::any_of(units[i].begin(), units[i].end(), [](QChar c) {
                return (c >= u'0' && c <= u'9') || c == u'*';
            });
            if (badChar)
                return refuse(QStringLiteral("计量单位的名称不能含有数字或*号,请重新选择!"), fields[i]);
            for (int j = 0; j < i; ++j) {
                if (units[j] == units[i])
                    return refuse(QStringLiteral("同一商品的各级计量单位不能同名,请重新选择!"), fields[i]);
            }
        }
        int which = 0;
        const QString problem = f.pack.ratioProblem(&which);
        if (!problem.isEmpty())
            return refuse(problem, which == 1 ? GoodsField::Ratio1 : GoodsField::Ratio2);
    }

    struct NumberBox
    {
        const QString* text;
        const char* caption;
        GoodsField field;
    };
    const NumberBox boxes[] = {
        {&f.purchasePrice, "进价", GoodsField::PurchasePrice},
        {&f.wholesalePrice, "批价", GoodsField::WholesalePrice},
        {&f.retailPrice, "售价", GoodsField::RetailPrice},
        {&f.upperLimit, "上限", GoodsField::UpperLimit},
        {&f.lowerLimit, "下限", GoodsField::LowerLimit},
    };
    const QString notNumber = QStringLiteral("]必须是数字,请重新输入!");
    for (const NumberBox& b : boxes) {
        const QString t = b.text->trimmed();
        // Blank boxes pass and are stored through numberValue of an empty text.
        if (!t.isEmpty() && !Decimal::parse(t))
            return refuse(QLatin1Char('[') + QString::fromUtf8(b.caption) + notNumber, b.field);
    }
    const QStringList names = priceColumns();
    // Prices beyond the twenty columns are neither checked nor written.
    for (int i = 0; i < f.prices.size() && i < names.size(); ++i) {
        const QString t = f.prices.at(i).trimmed();
        if (!t.isEmpty() && !Decimal::parse(t))
            return refuse(QLatin1Char('[') + names.at(i) + notNumber, GoodsField::Price, i);
    }
    // isBarcodeTaken may throw DbError; both save paths catch it.
    if (isBarcodeTaken(f.barcode))
        return refuse(QStringLiteral("对不起条码有重复，请你重新输入！"), GoodsField::Barcode);
    return std::nullopt;
}

GoodsEditor::SaveResult GoodsEditor::save(const GoodsForm& form)
{
    return m_mode == Mode::Add ? AddGoods(form) : ChangeGoods(form);
}

// The right, category, number and code checks come before checkForm and the confirmation. Nothing
// is written until the user agrees.
GoodsEditor::SaveResult GoodsEditor::AddGoods(const GoodsForm& f)
{
    const QString code = goodsCode(f.categoryPart, f.number);
    try {
        if (!HasRight(m_s.db, m_s.login.JobNo, manageRight))
            return refuse(noRightText(), GoodsField::None);
        // Without a category or a number there is no code to check yet.
        if (f.categoryPart.trimmed().isEmpty())
            return refuseMissing(QStringLiteral("品类"), GoodsField::Category);
        if (f.number.trimmed().isEmpty())
            return refuseMissing(QStringLiteral("编号"), GoodsField::Number);
        // Because isCodeTaken tests containment, codes similar to a stored one are refused, not
        // only equal ones.
        if (isCodeTaken(f.categoryPart, f.number))
            return refuse(QStringLiteral("对不起商品编码有类似的重复,请你重新输入！"), GoodsField::Number);
        if (warehouses().isEmpty()) {
            m_s.prompter.warn(QStringLiteral("对不起,当前没有一个仓库信息,请您先增加一个仓库!"));
            return SaveResult{SaveStatus::NoWarehouse, GoodsField::None, -1, {}};
        }
        if (std::optional<SaveResult> problem = checkForm(f))
            return *problem;
        if (!m_s.prompter.ask(QStringLiteral("确实要增加商品吗？"), QStringLiteral("商品增加")))
            return SaveResult{SaveStatus::Cancelled, GoodsField::None, -1, {}};

        // Without the right to see purchase prices the box is hidden and stays empty.
        const bool seesPrice = canSeePurchasePrice();
        // The log, the goods row, the stock rows and the prices are written in one transaction. A
        // DbError from any step skips the commit.
        TransactionGuard tx(m_s.db);
        WriteOperationLog(m_s.db, m_s.login.ComputerName, m_s.login.OperatorName, m_s.login.JobNo,
                          QStringLiteral("重要"),
                          QStringLiteral("新增商品资料,新增的商品名为:") + f.name.trimmed());
        // 条码 gets the quick code, 单位 the unitText and 柜组 the specification. 备注 gets the barcode,
        // 大包装 the big unit and 换算数 the unit names, and a new item is always 否 for 淘汰否.
        m_s.db.exec(
            QStringLiteral(
                "insert into 商品(编码,条码,品名,单位,进价,批价,售价,上限,下限,供应商,公司名,淘汰否,"
                "柜组,备注,大包装,换算数,保质期,生产日期)values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {code, f.quickCode.trimmed(), f.name.trimmed(), f.pack.unitText(),
             numberValue(seesPrice ? f.purchasePrice : QString()), numberValue(f.wholesalePrice),
             numberValue(f.retailPrice), numberValue(f.upperLimit), numberValue(f.lowerLimit),
             f.supplierCode.trimmed(), f.supplierName.trimmed(), QStringLiteral("否"), f.pack.specification(),
             f.barcode.trimmed(), f.pack.u1.trimmed(), f.pack.unitNames(), f.shelfLife.trimmed(),
             f.productionDate.trimmed()});
        StockTables::AddGoodsRows(m_s.db, code);
        // The twenty prices and 小包装 go in a second update shared with ChangeGoods.
        writePrices(code, f, QString::number(f.pack.smallPack()));
        tx.commit();
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
        return SaveResult{SaveStatus::Failed, GoodsField::None, -1, {}};
    }
    m_s.prompter.message(QStringLiteral("增加新商品成功！"));
    return SaveResult{SaveStatus::Saved, GoodsField::None, -1, code};
}

// One update names all twenty price columns and 小包装. A form price that is missing is stored as
// numberValue of an empty text.
void GoodsEditor::writePrices(const QString& code, const GoodsForm& f, const QString& smallPack)
{
    const QStringList names = priceColumns();
    QString sql = QStringLiteral("update 商品 set ");
    QVariantList values;
    for (int i = 0; i < names.size(); ++i) {
        sql += names.at(i) + QStringLiteral("=?,");
        values.append(numberValue(i < f.prices.size() ? f.prices.at(i) : QString()));
    }
    sql += QStringLiteral("小包装=? where 编码=?");
    values << numberValue(smallPack) << code;
    m_s.db.exec(sql, values);
}

// Works on the code startChange loaded; the form's own code is not used. Unlike AddGoods, success
// shows no message.
GoodsEditor::SaveResult GoodsEditor::ChangeGoods(const GoodsForm& f)
{
    const QString code = m_stored.code;
    try {
        if (!HasRight(m_s.db, m_s.login.JobNo, manageRight))
            return refuse(noRightText(), GoodsField::None);
        if (code.isEmpty()) {
            m_s.prompter.warn(QStringLiteral("当前无资料可修改!"));
            return SaveResult{SaveStatus::Refused, GoodsField::None, -1, {}};
        }
        // Bill lines count in smallest units: units of a goods item in use stay as they are.
        const bool packChanged = f.packChanged && !unitsLocked();
        // A packing edit on an item with bill lines is dropped without a message. checkForm and
        // the writes then use the stored packing texts.
        GoodsForm form = f;
        form.packChanged = packChanged;
        if (std::optional<SaveResult> problem = checkForm(form))
            return *problem;
        if (!m_s.prompter.ask(QStringLiteral("确实要修改吗？"), QStringLiteral("记录修改")))
            return SaveResult{SaveStatus::Cancelled, GoodsField::None, -1, {}};

        // Every packing text is either all new or all stored, so the packing columns never mix two
        // packings.
        const QString unitText = packChanged ? f.pack.unitText() : m_storedUnitText;
        const QString spec = packChanged ? f.pack.specification() : m_storedSpecification;
        const QString names = packChanged ? f.pack.unitNames() : m_storedUnitNames;
        const QString bigUnit = packChanged ? f.pack.u1.trimmed() : m_storedBigUnit;
        const QString smallPack = packChanged ? QString::number(f.pack.smallPack()) : m_storedSmallPack;
        // A hidden purchase price is kept as it was.
        const QString purchase = canSeePurchasePrice() ? f.purchasePrice : m_stored.purchasePrice;
        // Read before the transaction opens.
        const QStringList warehouseNames = warehouses();

        TransactionGuard tx(m_s.db);
        WriteOperationLog(m_s.db, m_s.login.ComputerName, m_s.login.OperatorName, m_s.login.JobNo,
                          QStringLiteral("重要"),
                          QStringLiteral("修改商品资料,商品名修改为:") + f.name.trimmed());
        m_s.db.exec(
            QStringLiteral("update 商品 set 条码=?,品名=?,单位=?,柜组=?,进价=?,批价=?,售价=?,上限=?,下限=?,"
                           "淘汰否=?,供应商=?,公司名=?,备注=?,换算数=?,保质期=?,生产日期=? where 编码=?"),
            {f.quickCode.trimmed(), f.name.trimmed(), unitText, spec, numberValue(purchase),
             numberValue(f.wholesalePrice), numberValue(f.retailPrice), numberValue(f.upperLimit),
             numberValue(f.lowerLimit),
             f.discontinued.trimmed() == QStringLiteral("是") ? QStringLiteral("是") : QStringLiteral("否"),
             f.supplierCode.trimmed(), f.supplierName.trimmed(), f.barcode.trimmed(), names,
             f.shelfLife.trimmed(), f.productionDate.trimmed(), code});
        // 大包装 is written only when it is a real unit; otherwise the stored value is left as it
        // was.
        if (PackSpec::isUnit(bigUnit))
            m_s.db.exec(QStringLiteral("update 商品 set 大包装=? where 编码=?"), {bigUnit, code});
        // Every stock row of the item gets the first warehouse by name.
        if (!warehouseNames.isEmpty())
            m_s.db.exec(QStringLiteral("update 库存 set 货位=? where 编码=?"),
                        {warehouseNames.first(), code});
        // An empty stored 小包装 is written as 1.
        writePrices(code, f, smallPack.isEmpty() ? QStringLiteral("1") : smallPack);
        tx.commit();
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
        return SaveResult{SaveStatus::Failed, GoodsField::None, -1, {}};
    }
    return SaveResult{SaveStatus::Saved, GoodsField::None, -1, code};
}

// ---------------------------------------------------------------------------------------------
// GoodsList

GoodsList::GoodsList(Session& session) : m_s(session) {}

// The list's column order. Only the first field is qualified when listSql joins 库存.
QStringList GoodsList::listFields()
{
    return {QStringLiteral("编码"),   QStringLiteral("条码"),   QStringLiteral("品名"),
            QStringLiteral("单位"),   QStringLiteral("进价"),   QStringLiteral("批价"),
            QStringLiteral("售价"),   QStringLiteral("上限"),   QStringLiteral("下限"),
            QStringLiteral("供应商"), QStringLiteral("公司名"), QStringLiteral("淘汰否"),
            QStringLiteral("价格一"), QStringLiteral("价格二"), QStringLiteral("价格三"),
            QStringLiteral("价格四"), QStringLiteral("价格五"), QStringLiteral("价格六"),
            QStringLiteral("价格七"), QStringLiteral("价格八"), QStringLiteral("价格九"),
            QStringLiteral("价格十"), QStringLiteral("大包装"), QStringLiteral("换算数"),
            QStringLiteral("柜组"),   QStringLiteral("备注"),   QStringLiteral("小包装"),
            QStringLiteral("价格11"), QStringLiteral("价格12"), QStringLiteral("价格13"),
            QStringLiteral("价格14"), QStringLiteral("价格15"), QStringLiteral("价格16"),
            QStringLiteral("价格17"), QStringLiteral("价格18"), QStringLiteral("价格19"),
            QStringLiteral("价格20"), QStringLiteral("保质期"), QStringLiteral("生产日期")};
}

// The condition and its values come from the last choose call. With the join the condition follows
// and; without it, the condition starts the where clause.
QString GoodsList::listSql() const
{
    QStringList fields = listFields();
    if (m_joinStock)
        fields[0] = QStringLiteral("商品.编码");
    QString sql = QStringLiteral("select ") + fields.join(QLatin1Char(',')) + QStringLiteral(" from 商品");
    if (m_joinStock)
        sql += QStringLiteral(",库存 where 商品.编码=库存.编码");
    if (!m_condition.isEmpty())
        sql += (m_joinStock ? QStringLiteral(" and ") : QStringLiteral(" where ")) + m_condition;
    if (m_byName)
        sql += QStringLiteral(" order by 品名 asc");
    return sql;
}

Rows GoodsList::run()
{
    return m_s.db.query(listSql(), m_values);
}

void GoodsList::chooseAll()
{
    m_condition.clear();
    m_values.clear();
    m_joinStock = false;
    m_byName = false;
}

// An empty code or the root category lists every item, ordered by name.
void GoodsList::chooseCategory(const QString& categoryCode)
{
    m_joinStock = false;
    m_byName = true;
    m_values.clear();
    m_condition.clear();
    if (!categoryCode.isEmpty() && categoryCode != Categories::rootCode()) {
        // Goods made here carry "B" before the category part; imported goods carry the part
        // alone, which the first term catches.
        const QString p = QStringLiteral("B") + MasterListLogic::likeLiteral(categoryCode) + QLatin1Char('%');
        m_condition = QStringLiteral("(") +
                      m_s.db.dialect().concat({QStringLiteral("'B'"), QStringLiteral("商品.编码")}) +
                      QStringLiteral(" like ? escape '!' or 商品.编码 like ? escape '!')");
        // Both placeholders take the same pattern: B, the escaped category code, then %. The first
        // compares it against B prefixed to the stored code.
        m_values = {p, p};
    }
}

// Each non-blank box adds one contains term, and the terms are joined with and. When all boxes are
// blank there is no condition.
void GoodsList::chooseQuery(const GoodsQuery& q)
{
    const Dialect& d = m_s.db.dialect();
    const std::pair<const QString*, QString> boxes[] = {
        {&q.code, QStringLiteral("商品.编码")}, {&q.quickCode, QStringLiteral("条码")},
        {&q.name, QStringLiteral("品名")},      {&q.supplier, QStringLiteral("公司名")},
        {&q.barcode, QStringLiteral("备注")},
    };
    QStringList terms;
    m_values.clear();
    for (const auto& [text, column] : boxes) {
        const QString t = text->trimmed();
        if (t.isEmpty())
            continue;
        terms.append(likeTerm(d, column));
        m_values.append(MasterListLogic::containsPattern(t));
    }
    m_condition = terms.join(QStringLiteral(" and "));
    // Query results join 库存, so an item with no stock row is not listed and an item appears once
    // per stock row.
    m_joinStock = true;
    m_byName = false;
}

void GoodsList::chooseByName()
{
    m_condition.clear();
    m_values.clear();
    m_joinStock = false;
    m_byName = true;
}

// Each List call sets the choice and runs it; reload reruns the last choice.
Rows GoodsList::ListGoods()
{
    chooseAll();
    return run();
}

Rows GoodsList::ListGoodsInCategory(const QString& categoryCode)
{
    chooseCategory(categoryCode);
    return run();
}

Rows GoodsList::ListGoodsByQuery(const GoodsQuery& q)
{
    chooseQuery(q);
    return run();
}

Rows GoodsList::ListGoodsByName()
{
    chooseByName();
    return run();
}

Rows GoodsList::reload()
{
    return run();
}

// The Open calls stream the same query instead of reading all rows at once; reopen reuses the last
// choice.
std::unique_ptr<RowStream> GoodsList::OpenGoods()
{
    chooseAll();
    return reopen();
}

std::unique_ptr<RowStream> GoodsList::OpenGoodsInCategory(const QString& categoryCode)
{
    chooseCategory(categoryCode);
    return reopen();
}

std::unique_ptr<RowStream> GoodsList::OpenGoodsByQuery(const GoodsQuery& query)
{
    chooseQuery(query);
    return reopen();
}

std::unique_ptr<RowStream> GoodsList::OpenGoodsByName()
{
    chooseByName();
    return reopen();
}

std::unique_ptr<RowStream> GoodsList::reopen()
{
    return m_s.db.stream(listSql(), m_values);
}

bool GoodsList::canSeePurchasePrice()
{
    return HasRight(m_s.db, m_s.login.JobNo, priceRight);
}

bool GoodsList::mayManage()
{
    return CheckRight(m_s, manageRight);
}

namespace {

// Why the goods item may not be deleted; empty when it may.
QString goodsDeleteRefusal(Database& db, const QString& code)
{
    // Stock is checked first, then each bill kind: 子 holds the lines and 主 the header with its
    // audit flag. A null flag counts as not audited.
    if (StockTables::goodsHoldStock(db, code))
        return QStringLiteral("此商品还有库存,不能删除!");
    static const char* const bills[] = {"其它入库", "其它出库", "盘点", "库存调拨", "归还", "销售",
                                        "客户订单", "销售退货", "进货", "采购订单", "退货"};
    for (const char* bill : bills) {
        const QString kind = QString::fromUtf8(bill);
        const QString lines = quoteIdentifier(kind + QStringLiteral("子"));
        const QString header = quoteIdentifier(kind + QStringLiteral("主"));
        const std::optional<QVariant> number =
            db.scalar(QStringLiteral("select h.单号 from ") + lines + QStringLiteral(" z join ") + header +
                          QStringLiteral(" h on h.单号=z.单号 where z.编码=? and coalesce(h.审核标志,0)=0"),
                      {code});
        // Any one unaudited bill is enough, and its number is named in the message.
        if (number)
            return QStringLiteral("此商品在未审核的单据[%1]中,不能删除!").arg(number->toString());
    }
    return {};
}

} // namespace

// The right, the code and the confirmation come first and write nothing. The refusal check and the
// deletes share one transaction.
bool GoodsList::DeleteGoods(const QString& code, const QString& name)
{
    if (!mayManage())
        return false;
    if (code.isEmpty())
        return false;
    if (!m_s.prompter.ask(QStringLiteral("确实要删除当前选择的商品吗"), QStringLiteral("商品删除")))
        return false;
    try {
        TransactionGuard tx(m_s.db);
        // Goods still in stock or on a bill not yet audited stay: their stock could never be
        // booked out again. Looked at inside the transaction, with the stock rows locked.
        const QString refusal = goodsDeleteRefusal(m_s.db, code);
        // Returning here leaves the guard without a commit.
        if (!refusal.isEmpty()) {
            m_s.prompter.warn(refusal);
            return false;
        }
        WriteOperationLog(m_s.db, m_s.login.ComputerName, m_s.login.OperatorName, m_s.login.JobNo,
                          QStringLiteral("重要"), QStringLiteral("删除商品资料,商品名为:") + name);
        // The code is the goods item's key; its stock rows go with it.
        m_s.db.exec(QStringLiteral("delete from 商品 where 编码=?"), {code});
        StockTables::DeleteGoodsRows(m_s.db, code);
        tx.commit();
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
        return false;
    }
    m_s.prompter.message(QStringLiteral("删除成功！"));
    return true;
}

// Uses the current list choice but its own columns and name order. A DbError from any step, the
// right check included, gives the same filter hint.
std::optional<GoodsList::PrintJob> GoodsList::PrintGoods()
{
    try {
        if (!HasRight(m_s.db, m_s.login.JobNo, QStringLiteral("打印商品资料"))) {
            m_s.prompter.warn(noRightText());
            return std::nullopt;
        }
        WriteOperationLog(m_s.db, m_s.login.ComputerName, m_s.login.OperatorName, m_s.login.JobNo,
                          QStringLiteral("一般"), QStringLiteral("打印商品资料"));
        QString sql = QStringLiteral("select 备注,品名,单位,批价,售价,进价,公司名 from 商品");
        if (m_joinStock)
            sql += QStringLiteral(",库存 where 商品.编码=库存.编码");
        if (!m_condition.isEmpty())
            sql += (m_joinStock ? QStringLiteral(" and ") : QStringLiteral(" where ")) + m_condition;
        sql += QStringLiteral(" order by 品名");
        PrintJob job;
        job.rows = m_s.db.query(sql, m_values);
        if (job.rows.isEmpty()) {
            m_s.prompter.warn(QStringLiteral("当前没有资料可打印!"));
            return std::nullopt;
        }
        // Only users who may see purchase prices are asked; the answer picks one of the two report
        // templates.
        const bool withPrice =
            canSeePurchasePrice() &&
            m_s.prompter.ask(QStringLiteral("你要打印商品的进价吗"), QStringLiteral("商品打印"));
        job.templateFile =
            withPrice ? QStringLiteral("zcfrf\\proceduct.frf") : QStringLiteral("zcfrf\\proceduct1.frf");
        return job;
    } catch (const DbError&) {
        m_s.prompter.warn(QStringLiteral("请先过滤商品资料!"));
        return std::nullopt;
    }
}

// The unit is the smallest unit read from the stored unit text, and the price is the retail price
// as Decimal text.
GoodsSelectionEntry GoodsList::selectionEntry(const QString& code, const QString& unitText,
                                              const QVariant& retailPrice, const QString& name,
                                              const QString& warehouse)
{
    GoodsSelectionEntry e;
    e.code = code;
    e.unit = SmallestUnitOf(unitText);
    e.warehouse = warehouse;
    e.price = Decimal::fromVariant(retailPrice).toString();
    e.name = name;
    return e;
}

} // namespace mzt
