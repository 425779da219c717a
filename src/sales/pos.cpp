/*
 * Runs the shop counter sale. A PosSale wraps a BillEngine built from a POS variant of the sales
 * outbound kind and turns till entries into scans, member lookups and commands. A sale is saved as
 * an unaudited 销售主 bill of the site's walk-in customer, and Checkout reads back what is due.
 * PayPosSale then audits it, writes the settled receivable, a receipt row and a cash ledger entry
 * inside one transaction, or queues the payment when offline, and prints the receipt. Parked sales
 * are the unaudited bills the engine lists and RecallParked steps through. The customer display
 * follows each step.
 */
#include "pos.h"

#include <QScopedValueRollback>

#include "packs.h"
#include "billfamilies.h"
#include "billservice.h"
#include "cashledger.h"
#include "masterlist.h"
#include "numbers.h"
#include "posdefaults.h"
#include "posoffline.h"
#include "prompter.h"
#include "report.h"
#include "rights.h"
#include "salesbills.h"
#include "session.h"

namespace mzt {

namespace {

const QString numberColumn = QStringLiteral("单号");
const QString activeFlag = QStringLiteral("否");
// Header values the lines take, carried with the header but never stored in it.
const QString warehouseKey = QStringLiteral("POS仓库");
const QString levelKey = QStringLiteral("会员等级");
const QString roundingColumn = QStringLiteral("本次收款");

// For example, site A1 gives "(A1)". This suffix ends POS numbers and the walk-in customer's code,
// so each site keeps its own.
QString siteSuffix(const Session& s)
{
    return QLatin1Char('(') + s.login.SalesSite + QLatin1Char(')');
}

QString headerText(const HeaderValues& header, const QString& column)
{
    return header.value(column).toString().trimmed();
}

// The holder of a member card; empty (never NULL: the receivable and the receipt are found
// by it) without a card or when no member has it.
QString memberNameOf(Database& db, const QString& card)
{
    const QString none(QStringLiteral(""));
    if (card.isEmpty())
        return none;
    const QString name = db.scalar(QStringLiteral("select 持卡人姓名 from 会员 where 卡号=?"), {card})
                             .value_or(QVariant())
                             .toString()
                             .trimmed();
    return name.isEmpty() ? none : name;
}

BillKind makePosKind()
{
    BillKind k = salesOutboundKind();
    k.id.key = QStringLiteral("POS");
    k.id.windowClass = QStringLiteral("Tfrm_sell_pos");
    k.id.caption = QStringLiteral("商场POS销售");
    k.id.prefix = QStringLiteral("POS");
    k.id.foreignPrefix.clear();
    // The number is the usual POS bill number plus the site suffix, which the list condition and
    // lastPaidNumber match on.
    k.header.makeNumber = [](Session& s, const QDateTime& moment) -> QString {
        return MakeBillNumber(QStringLiteral("POS"), moment) + siteSuffix(s);
    };
    k.lines.editor.layout.columns = {
        {LineRole::Code, QStringLiteral("速记码")},   {LineRole::Unit, QStringLiteral("单位")},
        {LineRole::Quantity, QStringLiteral("数量")}, {LineRole::Discount, QStringLiteral("折扣")},
        {LineRole::Price, QStringLiteral("售价")},    {LineRole::Amount, QStringLiteral("实收金额")},
        {LineRole::Name, QStringLiteral("品名规格")},
    };
    k.lines.editor.priceSource = PriceSource::RetailPrice;
    k.lines.usePricePicture = false;
    k.lines.editor.defaultDiscount = QStringLiteral("1.00");
    k.lines.defaultDiscountKey.clear();
    k.lines.defaultWarehouseKey.clear();
    k.lines.editor.stockCheck = false;
    k.lines.editor.fillProductionDate = false;
    k.lines.insertColumns = ColumnList("序号,单号,编码,品名,单位,售价,数量,金额,大单位,件数量,进率,件售价,"
                                       "原售价,出货仓库,备注,成本价,客户编码");
    // 进率 holds the line's discount, so it comes back into the discount column.
    k.lines.loadColumns = ColumnList("编码,大单位,件数量,进率,件售价,金额,品名");
    // Each line takes the POS warehouse from the header key and a blank 备注. Its 客户编码 carries the
    // member level, or stays empty without a member.
    k.lines.values = [](const SaveLineContext& c) {
        HeaderValues v = CustomerLineValues(c, LineRole::Remark);
        v.insert(QStringLiteral("出货仓库"), c.header.value(warehouseKey).toString());
        v.insert(QStringLiteral("备注"), QString());
        v.insert(QStringLiteral("客户编码"), c.header.value(levelKey).toString());
        return v;
    };
    k.lines.checkBeforeSave = [](Session&, const HeaderValues&, BillLineModel& lines) {
        lines.Recalculate();
        return true;
    };
    k.header.prepareHeader = {};
    // The counter keeps no customer price history.
    k.lines.afterSave = {};
    // Paying writes the settled receivable with the receipt (PayPosSale), not the audit.
    k.order.afterAudit = {};
    // The receivable is not written at the audit. PostPosPayment writes it as settled right after
    // AuditInside, with the member as the name.
    k.money.debt->writtenAtAudit = false;
    k.texts.auditQuestion.clear();
    k.texts.closeQuestion.clear();
    // Without the right to see every site, only numbers ending in this site's suffix are listed,
    // for example POS%(A1). likeLiteral makes the suffix match literally under escape '!'.
    k.query.listCondition = [](Session& s) {
        const bool allSites = HasRight(s.db, s.login.JobNo, QStringLiteral("查看所有站点数据"));
        const QString pattern = allSites
                                    ? QStringLiteral("POS%")
                                    : QStringLiteral("POS%") + MasterListLogic::likeLiteral(siteSuffix(s));
        return std::pair<QString, QVariantList>(QStringLiteral(" and 单号 like ? escape '!'"), {pattern});
    };
    k.query.listByNumber = true;
    k.print.templateFile = QStringLiteral("zcfrf/printreport3_new1.frf");
    k.print.title = QStringLiteral("商场POS销售报表");
    k.print.sql = QStringLiteral(
        "select DISTINCT 销售主.单号,品名,大单位,件数量,销售子.件售价,销售子.金额 ,销售主.帐户 ,"
        "销售主.金额合计,操作员,销售子.备注,序号,进率 from 销售主,销售子 where 销售主.单号=销售子.单号 "
        "and 销售主.单号=? order by 序号");
    k.print.querySql.clear();
    k.print.refusal = {};
    return k;
}

const QString defaultsMissingText = QStringLiteral("请先设置好POS销售默认参数!");
const QString tenderedShortText = QStringLiteral("所收款不能小于应收金额!");

} // namespace

const BillKind& posSaleKind()
{
    static const BillKind kind = makePosKind();
    return kind;
}

const BillKind& offlinePosSaleKind()
{
    static const BillKind kind = [] {
        BillKind k = makePosKind();
        // The offline kind differs only in its numbers, which are built from the till code and the
        // sales site.
        k.header.makeNumber = [](Session& s, const QDateTime& moment) {
            return OfflinePosNumber(moment, PosTillCode(s.programFolder), s.login.SalesSite);
        };
        return k;
    }();
    return kind;
}

QString walkInCustomerName()
{
    return QStringLiteral("商场POS直接客户");
}

QString PosChangeText(const Decimal& due, const QString& tendered)
{
    // Gives tendered minus due, which is negative when the money is short; for example, 50 against
    // 37.5 gives 12.5. Text that does not parse gives "0".
    const std::optional<Decimal> t = Decimal::parse(tendered.trimmed());
    return t ? (*t - due).toString() : QStringLiteral("0");
}

PosSale::PosSale(Session& session, const QString& warehouse, const QString& account, QObject* parent, PosMode mode)
    : QObject(parent), m_session(session), m_mode(mode),
      m_engine(std::make_unique<BillEngine>(session, mode == PosMode::Offline ? offlinePosSaleKind() : posSaleKind())),
      m_warehouse(warehouse.trimmed()), m_account(account.trimmed())
{
    connect(m_engine.get(), &BillEngine::billChanged, this, [this] { emit saleChanged(); });
    // Every change of the line total passes through totalEdited, which decides whether the display
    // shows the new total.
    connect(&m_engine->lines(), &BillLineModel::totalChanged, this, [this] { totalEdited(); });
}

PosSale::~PosSale() = default;

void PosSale::EnsureWalkInCustomer()
{
    Database& db = m_session.db;
    // Finds the walk-in customer of this site by a code ending in the site suffix and the walk-in
    // name. With several matches, the lowest code is used.
    const Rows found =
        db.query(QStringLiteral("select 编码 from 客户 where 编码 like ? escape '!' and 公司名=? "
                                "order by 编码"),
                 {QString(QStringLiteral("%") + MasterListLogic::likeLiteral(siteSuffix(m_session))),
                  walkInCustomerName()});
    if (!found.isEmpty()) {
        m_customerCode = found.first().value(0).toString().trimmed();
        return;
    }
    // Otherwise a new one is created as SCPOS01 plus the suffix. The four given values fill the
    // first four of the 29 columns, and the loop pads the other 25 with empty strings and writes
    // one placeholder for each column.
    m_customerCode = QStringLiteral("SCPOS01") + siteSuffix(m_session);
    const QStringList columns =
        ColumnList("编码,公司名,电话一,性质,电话二,应收款,联系人,负责人,地址,传真,邮件地址,"
                   "所处街区,所处片区,行业类别,规模,信用等级,信用额度,结账方式,结账日,"
                   "银行账号,税号,业务员,进场费,进场起始,进场天数,营业面积,桌数,包间,"
                   "客户等级");
    QVariantList values{m_customerCode, walkInCustomerName(), QStringLiteral("其它地址"),
                        QStringLiteral("售价")};
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i) {
        marks << QStringLiteral("?");
        if (i >= values.size())
            values << QString();
    }
    db.exec(QStringLiteral("insert into 客户(") + columns.join(QLatin1Char(',')) +
                QStringLiteral(") values(") + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
            values);
}

bool PosSale::open(const QDateTime& now)
{
    try {
        // The walk-in customer must exist before any sale is saved, so a failure here stops the
        // till from opening.
        EnsureWalkInCustomer();
    } catch (const DbError& e) {
        m_session.prompter.error(e.message());
        return false;
    }
    // Parked sales are reloaded first, so recall works from the start. Device settings are read
    // before the display is sent its start text.
    m_engine->ReloadUnaudited();
    NewSale(now);
    ReloadDeviceSettings();
    display(CustomerDisplay(m_devices.displayKind).start());
    return true;
}

void PosSale::ReloadDeviceSettings()
{
    m_devices = LoadPosPrintSettings(m_session.programFolder);
    // Clearing the last problem lets a display fault found after a reload be reported once again.
    m_displayProblem.clear();
}

void PosSale::display(const QByteArray& bytes)
{
    const QString problem = SendToCustomerDisplay(m_devices, bytes);
    // An unplugged display would otherwise speak at every scan.
    if (!problem.isEmpty() && problem != m_displayProblem)
        m_session.prompter.warn(problem);
    m_displayProblem = problem;
}

void PosSale::showScanned(int row)
{
    BillLineModel& m = lines();
    const CustomerDisplay d(m_devices.displayKind);
    // A display still holding the last sale's change is cleared before the first scan of the next
    // customer.
    if (m_displayHoldsLastSale)
        ClearCustomerDisplay();
    m_shownTotal = m.Recalculate();
    // The display shows the scanned line's price and the recalculated total, and that total is
    // remembered so totalEdited does not send it twice.
    display(d.scanned(Decimal::fromText(m.cell(row, LineRole::Price).trimmed()), m_shownTotal));
}

void PosSale::totalEdited()
{
    // A quantity or price changed by hand in the lines: the customer sees the new total. The
    // change of the last sale stays until the next customer; an emptied sale shows nothing.
    const Decimal total = lines().total();
    // Scans are skipped because ScanBarcode shows them itself. The remembered total stops repeats.
    if (m_scanning || m_displayHoldsLastSale || !lines().isEditing() || total == m_shownTotal)
        return;
    m_shownTotal = total;
    if (!total.isZero())
        display(CustomerDisplay(m_devices.displayKind).due(total));
}

void PosSale::ShowTendered(const Decimal& due, const QString& tendered)
{
    const std::optional<Decimal> amount = Decimal::parse(tendered.trimmed());
    if (amount)
        display(CustomerDisplay(m_devices.displayKind).paid(due, *amount));
}

void PosSale::ClearCustomerDisplay()
{
    display(CustomerDisplay(m_devices.displayKind).clear());
    m_displayHoldsLastSale = false;
    m_shownTotal = Decimal();
}

QString PosSale::ReadDefaults()
{
    try {
        // The defaults replace the warehouse and account passed to the constructor. Only an empty
        // account is refused here; usableText also checks the warehouse.
        const PosDefaults d = LoadPosDefaults(m_session.db);
        m_warehouse = d.posWarehouse.trimmed();
        m_account = d.posAccount.trimmed();
        m_printReceipt = d.printReceipt;
    } catch (const DbError& e) {
        return e.message();
    }
    return m_account.isEmpty() ? QStringLiteral("请先设置收款去向!") : QString();
}

QString PosSale::usableText() const
{
    return m_account.isEmpty() || m_warehouse.isEmpty()
               ? QStringLiteral("收款去向或仓库为空，不能进行POS操作!")
               : QString();
}

void PosSale::setDefaults(const QString& warehouse, const QString& account)
{
    m_warehouse = warehouse.trimmed();
    m_account = account.trimmed();
}

void PosSale::applyMemberDefaults()
{
    // A member without a discount still gets 1.00. The card goes into 发票号, and the level goes into
    // the header key that each saved line copies to its 客户编码.
    const bool withMember = m_memberOn && !m_member.discount.isEmpty();
    lines().setDefaultDiscount(withMember ? m_member.discount : QStringLiteral("1.00"));
    m_engine->setHeaderValue(QStringLiteral("发票号"), m_memberOn ? m_member.card : QString());
    m_engine->setHeaderValue(levelKey, m_memberOn ? m_member.level : QString());
}

void PosSale::NewSale(const QDateTime& now)
{
    // Unsaved edits are dropped before the new bill. Salesperson, invoice text and rounding are
    // reset, and the member settings are applied again.
    m_engine->CancelEdit();
    m_engine->NewBill(now);
    m_engine->setHeaderValue(QStringLiteral("发票号码"), QString());
    m_engine->setHeaderValue(QStringLiteral("业务员"), QString());
    m_engine->setHeaderValue(roundingColumn, QStringLiteral("0"));
    applyMemberDefaults();
    emit saleChanged();
}

PosEntry PosSale::HandleEntry(const QString& entry)
{
    const QString t = entry.trimmed();
    if (t.isEmpty())
        return PosEntry::Done;
    // Till commands come in as typed text. An exact "[[" turns the member discount off and is
    // checked before the prefix form, which turns it on and looks up the card that follows. Any
    // other text is taken as a barcode.
    if (t == QStringLiteral("\\")) {
        NewSale();
        ClearCustomerDisplay();
        return PosEntry::Done;
    }
    if (t == QStringLiteral("//"))
        return PosEntry::Checkout;
    if (t == QStringLiteral(">>"))
        return PosEntry::OpenGoods;
    if (t == QStringLiteral("=="))
        return PosEntry::Close;
    if (t == QStringLiteral("]]"))
        return PosEntry::FocusQuantity;
    if (t == QStringLiteral("<<")) {
        setMemberDiscount(true);
        return PosEntry::OpenMembers;
    }
    if (t == QStringLiteral("[[")) {
        setMemberDiscount(false);
        return PosEntry::Done;
    }
    if (t.startsWith(QStringLiteral("[["))) {
        setMemberDiscount(true);
        LookUpMember(t.mid(2));
        return PosEntry::Done;
    }
    ScanBarcode(t);
    return PosEntry::Done;
}

bool PosSale::ScanBarcode(const QString& barcode)
{
    // A scan shows its price and the total itself.
    const QScopedValueRollback<bool> scanning(m_scanning, true);
    BillLineModel& m = lines();
    // Scans only act while the sale is being edited.
    if (!m.isEditing())
        return false;
    Rows found;
    try {
        // The barcode is matched against 备注 of goods whose 淘汰否 is 否. No match and several matches
        // both count as unregistered.
        found = m_session.db.query(QStringLiteral("select 编码,单位 from 商品 where 淘汰否=? and 备注=?"),
                                   {activeFlag, barcode.trimmed()});
    } catch (const DbError& e) {
        m_session.prompter.error(e.message());
        return false;
    }
    if (found.size() != 1) {
        m_session.prompter.warn(QStringLiteral("此商品条形码还未登记!"));
        return false;
    }
    const QString code = found.first().value(0).toString().trimmed();
    const QString smallest = SmallestUnitOf(found.first().value(1).toString());
    // A line with the same code in the smallest unit gets the per-scan quantity added, for example
    // 2 + 1 = 3, instead of a new line.
    for (int row = 0; row < m.lineCount(); ++row) {
        if (m.cell(row, LineRole::Code).trimmed() == code &&
            m.cell(row, LineRole::Unit).trimmed() == smallest) {
            const Decimal q = Decimal::fromText(m.cell(row, LineRole::Quantity).trimmed()) + m_perScan;
            m.setCell(row, m.config().layout.columnOf(LineRole::Quantity), q.toString());
            m.LeaveQuantityCell(row);
            m.Recalculate();
            showScanned(row);
            return true;
        }
    }
    // The last line when it is still empty, else a new one.
    int row = m.lineCount() - 1;
    const QString last = m.cell(row, LineRole::Code).trimmed();
    // A last line with no code or code "0" is reused. Otherwise a new line is added.
    if (!last.isEmpty() && last != QStringLiteral("0"))
        row = m.NextLine(row);
    m.setCell(row, m.config().layout.columnOf(LineRole::Code), code);
    // If the goods cannot be filled into the line, the code stays typed in it and the scan returns
    // false.
    if (!m.FillLine(row, code, true))
        return false;
    m.setCell(row, m.config().layout.columnOf(LineRole::Quantity), m_perScan.toString());
    m.LeaveQuantityCell(row);
    // A fresh empty line is added after the scanned one, so the next scan has one ready.
    m.NextLine(row);
    m.Recalculate();
    showScanned(row);
    return true;
}

QString PosSale::setQuantityPerScan(const QString& text)
{
    // Empty text means one per scan. Text that is not a number, or is 0 or less, warns and also
    // resets to 1. The text returned is what the box should show.
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        m_perScan = Decimal(1);
    } else {
        const std::optional<Decimal> q = Decimal::parse(t);
        if (!q || *q <= Decimal()) {
            m_session.prompter.warn(QStringLiteral("数量不能小于零!"));
            m_perScan = Decimal(1);
        } else {
            m_perScan = *q;
        }
    }
    return m_perScan.toString();
}

bool PosSale::LookUpMember(const QString& card)
{
    try {
        const Rows found = m_session.db.query(
            QStringLiteral("select 卡号,持卡人姓名,会员售价 from 会员 where 卡号=?"), {card.trimmed()});
        if (found.isEmpty()) {
            // An unknown card clears the member but keeps the member discount switched on, so
            // memberMissing stops checkout until a card is found.
            m_member = {};
            applyMemberDefaults();
            m_session.prompter.warn(QStringLiteral("没有找到此会员!"));
            return false;
        }
        const Row& r = found.first();
        PosMember member;
        member.card = r.value(0).toString().trimmed();
        member.name = r.value(1).toString().trimmed();
        // The level is the first four characters of 会员售价, and its discount is read from the 会员活动
        // row named level plus 折扣. For example, 0.9 shows as 0.90, and a missing or NULL discount
        // gives 1.00.
        member.level = r.value(2).toString().trimmed().left(4);
        const std::optional<QVariant> discount =
            m_session.db.scalar(QStringLiteral("select 折扣 from 会员活动 where 会员类型=?"),
                                {QString(member.level + QStringLiteral("折扣"))});
        member.discount = discount && !discount->isNull()
                              ? Decimal::fromVariant(*discount).format(QStringLiteral("0.00"))
                              : QStringLiteral("1.00");
        m_member = member;
    } catch (const DbError& e) {
        m_session.prompter.error(e.message());
        return false;
    }
    applyMemberDefaults();
    emit saleChanged();
    return true;
}

void PosSale::setMemberDiscount(bool on)
{
    m_memberOn = on;
    if (!on)
        m_member = {};
    applyMemberDefaults();
    emit saleChanged();
}

bool PosSale::askForMemberCard()
{
    // Asks only when member pricing is on and no member name has been found yet.
    if (!m_memberOn || !m_member.name.isEmpty())
        return false;
    m_session.prompter.warn(QStringLiteral("请输入会员的卡号!"));
    return true;
}

QStringList PosSale::Salespeople()
{
    try {
        return m_session.db.column(QStringLiteral("select 业务员姓名 from 业务员 order by 业务员姓名"));
    } catch (const DbError& e) {
        m_session.prompter.error(e.message());
    }
    return {};
}

void PosSale::setSalesperson(const QString& name)
{
    m_engine->setHeaderValue(QStringLiteral("业务员"), name.trimmed());
}

void PosSale::setInvoiceNumber(const QString& text)
{
    m_engine->setHeaderValue(QStringLiteral("发票号码"), text.trimmed());
}

void PosSale::setRounding(const QString& text)
{
    const QString t = text.trimmed();
    // An empty box stores "0", so roundingRefused and the stored 本次收款 never see an empty rounding.
    m_engine->setHeaderValue(roundingColumn, t.isEmpty() ? QStringLiteral("0") : t);
}

Decimal PosSale::rounding() const
{
    return Decimal::fromVariant(m_engine->headerValue(roundingColumn));
}

bool PosSale::roundingRefused(const Decimal& total)
{
    // What is forgiven is a number between 0 and the total: never a surcharge, never more
    // than the goods are worth.
    const QString text = m_engine->headerValue(roundingColumn).toString().trimmed();
    const std::optional<Decimal> value = text.isEmpty() ? std::optional<Decimal>(Decimal()) : Decimal::parse(text);
    // For a total of 58.30, a rounding of 0.30 passes, while -1 or 60 is refused.
    if (!value || value->isNegative() || *value > total) {
        m_session.prompter.warn(QStringLiteral("去零头必须是不小于零、不大于总金额的数字!"));
        return true;
    }
    // Forgiving money is the price approver's: the right is read afresh at every sale.
    if (!value->isZero() && !HasRight(m_session.db, m_session.login.JobNo, roundingRight())) {
        m_session.prompter.warn(roundingRightText());
        return true;
    }
    return false;
}

bool PosSale::defaultsMissing()
{
    if (!m_warehouse.isEmpty() && !m_account.isEmpty())
        return false;
    m_session.prompter.warn(defaultsMissingText);
    return true;
}

bool PosSale::memberMissing()
{
    if (!m_memberOn || m_member.known())
        return false;
    m_session.prompter.warn(QStringLiteral("请输入会员姓名!"));
    return true;
}

bool PosSale::SaveSale()
{
    BillEngine& e = *m_engine;
    if (e.state() != BillState::Editing)
        return false;
    // Customer, summary and operator are written over whatever the header held just before the
    // save. The warehouse goes in under the key that the line values read.
    e.setHeaderValue(QStringLiteral("客户编码"), m_customerCode);
    e.setHeaderValue(QStringLiteral("客户名称"), walkInCustomerName());
    e.setHeaderValue(QStringLiteral("摘要"), QStringLiteral("销售"));
    e.setHeaderValue(QStringLiteral("帐户"), QString());
    e.setHeaderValue(QStringLiteral("货位"), QString());
    e.setHeaderValue(QStringLiteral("备注"), QString());
    e.setHeaderValue(QStringLiteral("操作员"), m_session.login.OperatorName);
    e.setHeaderValue(warehouseKey, m_warehouse);
    if (!e.SaveBill())
        return false;
    writeReceiptFile(e.savedNumber());
    return true;
}

void PosSale::writeReceiptFile(const QString& number)
{
    // The copy on file only; the printer gets the receipt when the sale is paid.
    PosPrintSettings settings = LoadPosPrintSettings(m_session.programFolder);
    // A local copy of the settings is used with printing switched off, so saving writes the
    // receipt file and prints nothing.
    settings.printReceipt = false;
    try {
        const QString problem = WriteAndPrintReceipt(m_session.programFolder, ReceiptOf(number), settings);
        if (!problem.isEmpty())
            m_session.prompter.warn(problem);
    } catch (const DbError& e) {
        m_session.prompter.error(e.message());
    }
}

PosCheckout PosSale::Checkout(const QDateTime& now)
{
    PosCheckout out;
    if (defaultsMissing())
        return out;
    // A zero or negative total is not saved. It starts a new sale and returns a result that cannot
    // be paid.
    const Decimal total = lines().Recalculate();
    if (total <= Decimal()) {
        NewSale(now);
        return out;
    }
    if (memberMissing() || roundingRefused(total))
        return out;
    if (!SaveSale())
        return out;
    out.number = m_engine->savedNumber();
    try {
        // The due figure is read back from the stored bill: 金额合计 minus 本次收款, for example 58.30 -
        // 0.30 = 58.00. A bill no longer unaudited returns its number without payable set.
        const Rows stored = m_session.db.query(
            QStringLiteral("select 金额合计,本次收款 from 销售主 where 单号=? and 审核标志=0"), {out.number});
        if (stored.isEmpty())
            return out;
        out.due =
            Decimal::fromVariant(stored.first().value(0)) - Decimal::fromVariant(stored.first().value(1));
    } catch (const DbError& e) {
        m_session.prompter.error(e.message());
        return out;
    }
    out.payable = true;
    // The display changes only when the due differs from the last total shown, as it does after a
    // rounding.
    if (out.due != m_shownTotal)
        display(CustomerDisplay(m_devices.displayKind).due(out.due));
    m_shownTotal = out.due;
    return out;
}

bool PosSale::ParkSale(const QDateTime& now)
{
    if (defaultsMissing())
        return false;
    const Decimal total = lines().Recalculate();
    // An empty sale is not saved, and a new sale simply starts.
    if (total > Decimal()) {
        if (memberMissing() || roundingRefused(total))
            return false;
        // A sale that could not be stored stays on screen instead of being lost.
        if (!SaveSale()) {
            // After a failed save the engine may have left its editing state, and only then is a
            // new sale started.
            if (m_engine->state() != BillState::Editing)
                NewSale(now);
            return false;
        }
    }
    NewSale(now);
    return true;
}

void PosSale::RecallParked(bool previous, const QDateTime& now)
{
    BillEngine& e = *m_engine;
    // A new or unlisted bill jumps to an end of the list, the last for previous and the first for
    // next. A listed bill steps one place.
    const bool fresh = e.isNewBill() || e.listPosition() < 0;
    e.CancelEdit();
    if (e.listSize() == 0) {
        NewSale(now);
        return;
    }
    if (fresh)
        previous ? e.Last() : e.First();
    else
        previous ? e.Prior() : e.Next();
    reopenShown(now);
}

bool PosSale::VoidSale(const QDateTime& now)
{
    Session& s = m_session;
    const QString n = m_engine->number();
    if (!s.prompter.ask(QStringLiteral("确实要作废本单据吗？"), QStringLiteral("提示")))
        return false;
    // The question is asked before the check, so a new sale is cleared only after confirmation as
    // well.
    if (m_engine->isNewBill()) {
        // Never stored: nothing to delete and nothing to log, the screen just starts afresh.
        NewSale(now);
        ClearCustomerDisplay();
        return true;
    }
    try {
        TransactionGuard tx(s.db);
        // Only an unpaid sale goes; one paid at another till meanwhile stays as it is.
        const int removed = s.db.exec(QStringLiteral("delete from 销售主 where 单号=? and 审核标志=0"), {n});
        // No row removed while the bill still exists means it was audited, which refuses the void.
        // A bill already gone deletes nothing, and the void is still logged.
        if (removed != 1 && s.db.exists(QStringLiteral("select 1 from 销售主 where 单号=?"), {n}))
            throw BillRefusal(QStringLiteral("此单据已经收银审核,不能作废!"));
        // The log entry and the deletion of the lines happen in the same transaction as the header
        // delete, before commit.
        WriteOperationLog(s.db, s.login.ComputerName, s.login.OperatorName, s.login.JobNo,
                          QStringLiteral("重要"), QStringLiteral("删除销售单据,单据号为:") + n);
        s.db.exec(QStringLiteral("delete from 销售子 where 单号=?"), {n});
        tx.commit();
    } catch (...) {
        ShowFailure(s.prompter);
        return false;
    }
    m_engine->ReloadUnaudited();
    NewSale(now);
    ClearCustomerDisplay();
    return true;
}

Decimal PostPosPayment(Session& s, const QString& number, const std::optional<Decimal>& due, const QString& account,
                       const QString& handler, const QDate& day, StockPoster& poster)
{
    const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
    // What is stored is paid: a sale changed at another till since the dialog opened is
    // refused rather than paid at the old figure.
    const Rows stored = s.db.query(
        QStringLiteral("select 金额合计,本次收款,发票号码,审核标志 from 销售主 where 单号=?"), {number});
    if (stored.isEmpty())
        throw BillRefusal(QStringLiteral("此单据已经被删除,不能收银!"));
    // paid is 金额合计 minus 本次收款, the money actually taken.
    const Decimal paid =
        Decimal::fromVariant(stored.first().value(0)) - Decimal::fromVariant(stored.first().value(1));
    // The stored figure is compared with the dialog's due only while the bill is still unaudited
    // and a due was given. For example, 60.00 stored against 58.00 shown is refused.
    if (due && Decimal::fromVariant(stored.first().value(3)).isZero() && paid != *due)
        throw BillRefusal(QStringLiteral("此单据已经在其他地方被修改,请重新收银!"));
    const BillKind& kind = posSaleKind();
    // The audit runs with the caller's stock poster and returns the header that the debt, the
    // member and the receipt are built from.
    const HeaderValues header = BillService(s, kind).AuditInside(number, day, poster);
    // What the sale forgives is written off in the log under its number.
    if (const Decimal forgiven = Decimal::fromVariant(stored.first().value(1)); forgiven > Decimal())
        WriteOperationLog(s.db, s.login.ComputerName, s.login.OperatorName, s.login.JobNo, QStringLiteral("重要"),
                          QStringLiteral("前台收银去零头") + forgiven.format(QStringLiteral("0.00")) +
                              QStringLiteral("元,单据号为:") + number);
    // Receivable and receipt name the member the stored card names (none without a card).
    const QString member = memberNameOf(s.db, headerText(header, QStringLiteral("发票号")));
    WriteBillDebt(s.db, *kind.money.debt, number, header, DebtState::Settled, &member);
    // The receipt gets an SK code and is stored already audited as cash into the till's account.
    // The ledger debit below uses the same code, date and amount.
    const QString receipt = MakeMoneyCode(s.db, QStringLiteral("SK"), {QStringLiteral("销售收款表.收款单编码")});
    s.db.exec(QStringLiteral("insert into 销售收款表(客户名称,收款单编码,收款日期,收款金额,发票号,经手人,收款方式,"
                             "收款去向,审核标志,备注,处理单号) values(?,?,?,?,?,?,?,?,?,?,?)"),
              {member, receipt, date, paid.toVariant(), headerText(header, QStringLiteral("发票号码")), handler,
               QStringLiteral("现金"), account, 1, QStringLiteral("自动审核生成收款单"), number});
    CashMovement move;
    move.document = receipt;
    move.date = date;
    move.kind = QStringLiteral("销售收款出入");
    move.side = CashSide::Debit;
    move.amount = paid;
    move.account = account;
    CashLedger(s.db).Post(move);
    return paid;
}

bool PosSale::PayPosSale(const QString& number, const Decimal& due, const Decimal& tendered,
                         const QDate& today)
{
    Session& s = m_session;
    if (m_account.isEmpty()) {
        s.prompter.warn(QStringLiteral("收款去向不能为空!请先设置->商场POS资料!"));
        return false;
    }
    // Tendered money must be at least the due before anything is written.
    if (const QString problem = TenderedProblem(due, tendered); !problem.isEmpty()) {
        s.prompter.warn(problem);
        return false;
    }
    try {
        if (m_mode == PosMode::Offline) {
            // Offline, the paid sale is queued with its figures instead of being posted.
            QueuePaidPosSale(s, number, due, tendered, m_warehouse, m_account);
        } else {
            StockPoster poster(s.db); // its statements outlive the transaction
            TransactionGuard tx(s.db);
            // The money lock is taken inside the transaction before posting, and a failure
            // anywhere in posting is shown without a commit.
            LockMoney(s.db);
            PostPosPayment(s, number, due, m_account, s.login.OperatorName, today, poster);
            tx.commit();
        }
    } catch (...) {
        ShowFailure(s.prompter);
        return false;
    }

    // Once payment succeeds, the parked list is reloaded and a new sale starts. The number is kept
    // for reprinting the last receipt.
    m_engine->ReloadUnaudited();
    NewSale();
    m_lastPaid = number;

    // The sale is stored; a missing printer or display only says so now.
    ReloadDeviceSettings();
    // The display shows tendered and change, for example 100 against 58 gives 42. The flag stops
    // totalEdited from overwriting it until the next scan or clear.
    display(CustomerDisplay(m_devices.displayKind).change(tendered, tendered - due));
    m_displayHoldsLastSale = true;
    QStringList problems;
    QString printProblem;
    try {
        PosPrintSettings settings = m_devices;
        // A receipt prints when either the device settings or the POS defaults ask for it.
        // Otherwise only the drawer may be opened.
        settings.printReceipt = settings.printReceipt || m_printReceipt;
        // The copy on file was written when the sale was saved; printing writes it afresh.
        if (settings.printReceipt)
            problems << WriteAndPrintReceipt(s.programFolder, ReceiptOf(number), settings, &printProblem);
        else if (settings.openDrawer)
            problems << OpenCashDrawer(settings);
    } catch (const DbError& e) {
        problems << e.message();
    }
    for (const QString& p : problems) {
        // The failed print is offered again below instead.
        if (!p.isEmpty() && (printProblem.isEmpty() || p != QStringLiteral("销售已保存。") + printProblem))
            s.prompter.warn(p);
    }
    if (!printProblem.isEmpty() &&
        s.prompter.ask(QStringLiteral("销售已保存。") + printProblem +
                           QStringLiteral("\n\n要重印这张小票吗？（以后也可以按“重印小票”）"),
                       QStringLiteral("小票打印失败"))) {
        const QString again = ReprintPosSale(s, number);
        if (!again.isEmpty())
            s.prompter.warn(again);
    }
    // Returns true even when printing fails, since the sale is already stored and paid.
    return true;
}

QString PosSale::TenderedProblem(const Decimal& due, const std::optional<Decimal>& tendered)
{
    // No parsed amount is short, and an amount equal to the due passes.
    return tendered && *tendered >= due ? QString() : tenderedShortText;
}

void PosSale::reopenShown(const QDateTime& now)
{
    BillEngine& e = *m_engine;
    // Only a bill being browsed that the engine lets edit is reopened. Anything else starts a new
    // sale.
    if (e.state() != BillState::Browsing || !e.ModifyBill(now)) {
        NewSale(now);
        return;
    }
    applyMemberDefaults();
    emit saleChanged();
}

void PosSale::PaymentCancelled(const QDateTime& now)
{
    BillEngine& e = *m_engine;
    e.CancelEdit();
    // The sale just stored comes back, whichever parked sale is newest; when it is gone
    // meanwhile (paid or voided at another till) a new sale starts rather than another one.
    const QString n = e.savedNumber();
    // ShowBill may succeed on another bill, so the shown number is compared with the saved one.
    if (!e.ShowBill(n) || e.number() != n) {
        NewSale(now);
        return;
    }
    reopenShown(now);
}

PosReceipt StoredPosReceipt(Database& db, const QString& number, const QString& companyName)
{
    PosReceipt r;
    const Row company = ReadCompanyData(db);
    r.companyName =
        company.count() > 0 ? company.value(QStringLiteral("公司名")).toString().trimmed() : QString();
    if (r.companyName.isEmpty())
        r.companyName = companyName;
    r.billNumber = number;
    const Rows header = db.query(
        QStringLiteral("select 日期,时间,操作员,本次收款,发票号 from 销售主 where 单号=?"), {number});
    // A missing bill gives a receipt with no lines, which ReprintPosSale reports as not found.
    if (header.isEmpty())
        return r;
    const Row& h = header.first();
    // The date is cut to its first ten characters, for example 2024-05-01.
    r.date = h.value(0).toString().trimmed().left(10);
    r.time = h.value(1).toString().trimmed();
    r.jobNo = h.value(2).toString().trimmed();
    r.forgiven = Decimal::fromVariant(h.value(3));
    const bool member = !h.value(4).toString().trimmed().isEmpty();
    r.memberDiscount = QStringLiteral("0");
    // 进率 holds the line's discount: a member's sale shows it.
    for (const Row& line :
         db.query(QStringLiteral("select 品名,大单位,件数量,件售价,金额,进率 from 销售子 where 单号=? "
                                 "order by 序号"),
                  {number})) {
        PosReceiptLine l;
        l.name = line.value(0).toString();
        l.unit = line.value(1).toString();
        l.quantity = Decimal::fromVariant(line.value(2));
        l.price = Decimal::fromVariant(line.value(3));
        l.amount = Decimal::fromVariant(line.value(4));
        // The total is the sum of line amounts; the rounding is carried separately in forgiven.
        r.total += l.amount;
        // The member discount is the first line's 进率, formatted to two decimals, and shows only
        // when 发票号 holds a card. Otherwise it stays "0".
        if (member && r.lines.isEmpty())
            r.memberDiscount = Decimal::fromVariant(line.value(5)).format(QStringLiteral("0.00"));
        r.lines << l;
    }
    return r;
}

QString ReprintPosSale(Session& session, const QString& number)
{
    // Only numbers starting with POS are reprinted. An empty result means success; any other text
    // is the problem to show.
    if (!number.trimmed().startsWith(QLatin1String("POS")))
        return QStringLiteral("不是前台销售单据!");
    PosReceipt r;
    try {
        r = StoredPosReceipt(session.db, number.trimmed(), session.login.CompanyName);
    } catch (const DbError& e) {
        return e.message();
    }
    if (r.lines.isEmpty())
        return QStringLiteral("没有找到单据 %1!").arg(number.trimmed());
    return ReprintReceipt(r, LoadPosPrintSettings(session.programFolder));
}

PosReceipt PosSale::ReceiptOf(const QString& number)
{
    // A missing date, time or operator is filled from the moment of printing and the logged-in job
    // number.
    PosReceipt r = StoredPosReceipt(m_session.db, number, m_session.login.CompanyName);
    // Bills stored without a time (or a date) take the moment of printing.
    const QDateTime now = QDateTime::currentDateTime();
    if (r.date.isEmpty())
        r.date = now.toString(QStringLiteral("yyyy-MM-dd"));
    if (r.time.isEmpty())
        r.time = now.toString(QStringLiteral("hh:mm:ss"));
    if (r.jobNo.isEmpty())
        r.jobNo = m_session.login.JobNo;
    return r;
}

QString PosSale::lastPaidNumber()
{
    // This till's last paid number is used first. Without one, the newest audited POS bill of this
    // site is used, ordered by date, time and then number.
    if (!m_lastPaid.isEmpty())
        return m_lastPaid;
    try {
        return m_session.db
            .scalar(QStringLiteral("select 单号 from 销售主 where 单号 like ? escape '!' and 审核标志=1 "
                                   "order by 日期 desc, 时间 desc, 单号 desc limit 1"),
                    {QString(QStringLiteral("POS%") + MasterListLogic::likeLiteral(siteSuffix(m_session)))})
            .value_or(QVariant())
            .toString()
            .trimmed();
    } catch (const DbError& e) {
        m_session.prompter.error(e.message());
        return {};
    }
}

bool PosSale::ReprintLast()
{
    const QString number = lastPaidNumber();
    if (number.isEmpty()) {
        m_session.prompter.warn(QStringLiteral("还没有已收银的小票可以重印!"));
        return false;
    }
    const QString problem = ReprintPosSale(m_session, number);
    if (!problem.isEmpty())
        m_session.prompter.warn(problem);
    return problem.isEmpty();
}

Rows PosSale::SaleReportRows(const QString& number)
{
    // The rows come from the same SQL that the POS kind prints with, so they match the printed
    // receipt report.
    return m_session.db.query(posSaleKind().print.sql, {number});
}

bool PosSale::PrepareSaleReport(Report& report, const QString& number)
{
    return m_engine->PreparePrint(report, number, false);
}

} // namespace mzt
