#pragma once

// The counter sale: an ordinary sales bill with its own number ("POS…(site)"), the walk-in
// customer, the counter's warehouse and cash account, priced at 售价 with the member's
// discount. A sale is parked unaudited or paid: paying audits it, takes the goods out of the
// counter's warehouse, writes the receivable as settled and its receipt, and books the cash,
// all in one transaction.

#include "billengine.h"
#include "decimal.h"
#include "posreceipt.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace mzt {

class Database;
class Report;
class StockPoster;
struct Session;

const BillKind& posSaleKind();
// The counter sale as sold on the till's local copy while the server is away: numbered
// "POS<date><time>-<till>(<site>)" (OfflinePosNumber, the till from posset.ini's 收银机号), so
// that no two tills and no sale made at the server ever share a number.
const BillKind& offlinePosSaleKind();

// Where a counter sells: on the server, or on the till's local copy (posoffline.h) while the
// server is away, where paying queues the sale for the server instead of posting it.
enum class PosMode
{
    Server,
    Offline,
};

// The payment of a stored counter sale, inside the caller's transaction after LockMoney: the
// stored total less what it forgives (本次收款) checked against due (nullopt: not compared)
// while it is unpaid, the audit (审核标志 0→1 on exactly one row, the stored lines out of their
// warehouse through the poster), the forgiven amount logged, the receivable written settled,
// the audited receipt "SK…" (经手人 handler, dated day) and the cash booked on the account.
// The online payment and the posting of a queued offline sale both go through it. Throws a
// BillRefusal (paid, voided or changed elsewhere …) or a DbError; returns the amount received.
Decimal PostPosPayment(Session& session, const QString& number, const std::optional<Decimal>& due,
                       const QString& account, const QString& handler, const QDate& day, StockPoster& poster);

// The receipt of a stored counter sale, rebuilt from its bill lines and header (date, time,
// operator, what was forgiven, the member's discount); companyName is used when the company
// data has none. Empty lines when there is no such sale.
PosReceipt StoredPosReceipt(Database& db, const QString& number, const QString& companyName);

// "重印小票" for a stored counter sale: its receipt printed again with "重印" on it. Empty, or
// the text to show ("不是前台销售单据!", "小票打印失败: <reason>").
QString ReprintPosSale(Session& session, const QString& number);

// The walk-in customer's name and the code it is created with ("SCPOS01(" + site + ")").
QString walkInCustomerName();

// The member on the sale: card, holder, level (the first four characters of 会员售价, such as
// 普通会员) and the discount factor "0.00" (1.00 when the level has no 会员活动 row).
struct PosMember
{
    QString card;
    QString name;
    QString level;
    QString discount;
    bool known() const { return !name.isEmpty() && !level.isEmpty(); }
};

// What an entry typed or scanned into the barcode box asks the window to do beyond what the
// logic did itself.
enum class PosEntry
{
    Done,          // handled (scanned, new sale, member switch …); the box is emptied
    Checkout,      // "//": the checkout runs
    OpenGoods,     // ">>": the goods window
    OpenMembers,   // "<<": the member window (member discount already on)
    FocusQuantity, // "]]": the cursor to "销售数量:"
    Close,         // "==": the window closes
};

// What a checkout leaves for the window.
struct PosCheckout
{
    bool payable = false; // the sale is stored: the cash dialog opens with number and due
    QString number;
    Decimal due;
};

// "找    零：" for a tendered text: tendered − due as plain decimal text, "0" when the text is
// not a number.
QString PosChangeText(const Decimal& due, const QString& tendered);

// The right that lets a cashier forgive part of a sale (去零头), and the refusal without it.
inline QString roundingRight()
{
    return QStringLiteral("销售价格审核");
}
inline QString roundingRightText()
{
    return QStringLiteral("对不起,你没有去零头的权限(销售价格审核),请您联系-系统管理员");
}

class PosSale final : public QObject
{
    Q_OBJECT
public:
    // Offline: the session is over the till's local copy (PosLocalCopy); numbers carry the till
    // and PayPosSale queues the paid sale in the local file (QueuePaidPosSale) instead of
    // posting it; everything else works as on the server.
    PosSale(Session& session, const QString& warehouse, const QString& account, QObject* parent = nullptr,
            PosMode mode = PosMode::Server);
    ~PosSale() override;

    BillEngine& engine() { return *m_engine; }
    BillLineModel& lines() { return m_engine->lines(); }
    const QString& warehouse() const { return m_warehouse; }
    const QString& account() const { return m_account; }
    PosMode mode() const { return m_mode; }

    // Opening: the walk-in customer ensured, the parked list read, a new sale started. A
    // database error is shown and gives false.
    bool open(const QDateTime& now = QDateTime::currentDateTime());
    // The counter's defaults read again when the window is shown: warehouse, account and the
    // receipt switch. Empty, or the text to show ("请先设置收款去向!" for an empty account).
    QString ReadDefaults();
    // "收款去向或仓库为空，不能进行POS操作!" when either is still empty; empty text otherwise.
    QString usableText() const;
    void setDefaults(const QString& warehouse, const QString& account);
    bool printReceipt() const { return m_printReceipt; }

    // `NewSale`: a fresh POS number, empty header fields, one empty editable line.
    void NewSale(const QDateTime& now = QDateTime::currentDateTime());
    // One entry of the barcode box (the special entries, a member card after "[[", else a
    // barcode).
    PosEntry HandleEntry(const QString& entry);
    // `ScanBarcode`: the one active goods item whose 备注 is the barcode; its line in the
    // smallest unit grows by the quantity per scan, else a new line is filled.
    bool ScanBarcode(const QString& barcode);

    // "销售数量:": empty gives "1"; a value not above 0 says "数量不能小于零!" and gives "1".
    QString setQuantityPerScan(const QString& text);
    QString quantityPerScan() const { return m_perScan.toString(); }

    // Member: LookUpMember fills the member or says "没有找到此会员!" and empties it.
    bool LookUpMember(const QString& card);
    void setMemberDiscount(bool on);
    bool memberDiscount() const { return m_memberOn; }
    const PosMember& member() const { return m_member; }
    // "请输入会员的卡号!" while member discount is on without a member; true when it said so.
    bool askForMemberCard();

    // "业务员:" offers these names.
    QStringList Salespeople();
    void setSalesperson(const QString& name);
    void setInvoiceNumber(const QString& text);
    // "去零头": what the sale forgives of its total.
    void setRounding(const QString& text);
    Decimal rounding() const;

    // `Checkout`: nothing written for a total of 0 or less (a new sale starts); otherwise the
    // sale is saved and handed to the cash dialog.
    PosCheckout Checkout(const QDateTime& now = QDateTime::currentDateTime());
    // `SaveSale`: the sale stored unaudited as a POS bill; the receipt file written.
    bool SaveSale();
    // `ParkSale`: saved without payment (when its total is above 0), then a new sale.
    bool ParkSale(const QDateTime& now = QDateTime::currentDateTime());
    // `RecallParked`: the previous or next parked sale reopened for editing; a new sale when
    // there is none.
    void RecallParked(bool previous, const QDateTime& now = QDateTime::currentDateTime());
    // `VoidSale`: the sale on screen deleted after "确实要作废本单据吗？"; refused when it was
    // paid meanwhile. A sale never stored is only cleared from the screen.
    bool VoidSale(const QDateTime& now = QDateTime::currentDateTime());

    // `PayPosSale`, "确定收银": the stored sale paid in one transaction (money lock, audit
    // 审核标志 0→1 on exactly one row, stock out, receivable settled, audited receipt, cash
    // booked). Refused when the sale was paid, voided or changed elsewhere, or when tendered is
    // below due. After the commit the display shows the change and the receipt is printed;
    // their failures are shown then, the sale stays paid; a failed receipt ("小票打印失败: …")
    // asks whether to print it again.
    bool PayPosSale(const QString& number, const Decimal& due, const Decimal& tendered,
                    const QDate& today = QDate::currentDate());
    // Why a tendered amount cannot pay the due one ("所收款不能小于应收金额!" when it is no
    // number or below due); empty when it can.
    static QString TenderedProblem(const Decimal& due, const std::optional<Decimal>& tendered);
    // The cash dialog closed without payment: the sale stays parked and is reopened for
    // editing (a new sale when it is no longer parked).
    void PaymentCancelled(const QDateTime& now = QDateTime::currentDateTime());

    // The sale report of "打印报表": template, data set, company header.
    bool PrepareSaleReport(Report& report, const QString& number);
    // The data set of the sale report.
    Rows SaleReportRows(const QString& number);

    // The receipt of a stored sale, as printed.
    PosReceipt ReceiptOf(const QString& number);
    // The number of the last sale paid at this counter (this site's newest paid sale before the
    // first payment here); empty when there is none.
    QString lastPaidNumber();
    // "重印小票": the last paid sale's receipt again; the problem is shown. True when printed.
    bool ReprintLast();

    // The customer display (posset.ini: 顾客显示屏类型, port, speed): started when the counter
    // opens, each scan shows the item's price and the running total, the checkout the due when
    // it differs, the cash dialog what is tendered, the payment the change. The change stays
    // until the next customer: a new sale from the keys, or the first scan of the next sale,
    // clears it. A failing display says so once, until it works again.
    void ReloadDeviceSettings();
    void ShowTendered(const Decimal& due, const QString& tendered);
    void ClearCustomerDisplay();
    // The walk-in customer's code for this site.
    const QString& customerCode() const { return m_customerCode; }
    int parkedCount() const { return m_engine->listSize(); }

signals:
    // The header or lines on screen were replaced; the window reads them again.
    void saleChanged();

private:
    void EnsureWalkInCustomer();
    void totalEdited();
    void applyMemberDefaults();
    // The rounding typed is refused (with its message) when it is not a number from 0 to the total.
    bool roundingRefused(const Decimal& total);
    bool defaultsMissing();
    bool memberMissing();
    void writeReceiptFile(const QString& number);
    // The bill the engine shows reopened for editing; a new sale when it cannot be.
    void reopenShown(const QDateTime& now);
    void display(const QByteArray& bytes);
    void showScanned(int row);

    Session& m_session;
    PosMode m_mode = PosMode::Server;
    std::unique_ptr<BillEngine> m_engine;
    QString m_warehouse;
    QString m_account;
    QString m_customerCode;
    bool m_printReceipt = false;
    bool m_memberOn = false;
    PosMember m_member;
    Decimal m_perScan = Decimal(1);
    PosPrintSettings m_devices;
    QString m_displayProblem;
    bool m_displayHoldsLastSale = false;
    bool m_scanning = false;
    Decimal m_shownTotal;
    QString m_lastPaid;
};

} // namespace mzt
