#pragma once

// A bill kind described once, in named parts: who it is (tables, number prefix, rights), its
// header, its lines (the line editor's settings and the stored layout), what its audit does to
// stock, to money and to the orders it names, its texts, its printing and its query window.
// The engine (billengine.h) knows no kind; the kinds live above it in their subsystem folders.

#include "billdebts.h"
#include "billlines.h"
#include "database.h"
#include "stockledger.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

namespace mzt {

struct Session;
class BillEngine;
class Report;

// Header values by column name.
using HeaderValues = QHash<QString, QVariant>;

// What a line hook sees of one valid grid line at save time.
struct SaveLineContext
{
    Session& session;
    const HeaderValues& header; // as it is being stored (单号, 日期 … included)
    const BillLine& line;
    const LineLayout& layout;
    const GoodsUnits& goods; // the line's goods item (it exists: lines without one are not stored)
    int sequence;            // the grid row number 1 … n (dropped lines leave gaps)

    QString cell(LineRole role) const;
    Decimal number(LineRole role) const; // the cell as a number, 0 when empty or not a number
};

// What an audit or un-audit hook sees; runs inside the action's transaction.
struct AuditContext
{
    Session& session;
    const QString& number;
    const HeaderValues& header; // the stored header row, read inside the transaction
    StockPoster& poster;
    StockDirection direction;
};

// Where a stored line keeps what the stock ledger posts.
struct StockLineColumns
{
    QString warehouse; // 入库仓库, 出货仓库, 退货仓库
    QString unit = QStringLiteral("大单位");
    QString quantity = QStringLiteral("件数量");
    QString baseQuantity = QStringLiteral("数量"); // smallest units; empty: computed at posting
    QString amount = QStringLiteral("金额");
    QString targetWarehouse; // a transfer's destination (入库仓库)
    // The header column naming the one warehouse of every line (a stock-take's 货位); used when
    // warehouse is empty.
    QString headerWarehouse;
};

// Who the kind is: names, tables, number prefix and rights.
struct BillIdentity
{
    QString key;         // "OJ", "QT", "X" …
    QString noun;        // log noun: "新增" + noun + "单据,单据号为:" + number
    QString windowClass; // "Tfrm_other_input"
    QString caption;     // "其它入库管理"
    QString headerTable; // "其它入库主"
    QString lineTable;   // "其它入库子"
    QString prefix;      // "OJ"
    QString openRight;   // "其它入库开票"
    QString auditRight = QStringLiteral("审核单据");
    QString unauditRight = QStringLiteral("反审单据");
    QString auditRightTitle = QStringLiteral("操作提示");
    QString unauditRightTitle = QStringLiteral("操作提示");
    // Numbers beginning with this belong to another window over the same tables (销售主 holds
    // the counter's "POS…" sales): this kind lists them nowhere but its query, and never
    // changes, audits or deletes them; foreignText says why.
    QString foreignPrefix;
    QString foreignText;
    bool isForeign(const QString& number) const
    {
        return !foreignPrefix.isEmpty() && number.startsWith(foreignPrefix);
    }
};

// The stored header. Values the window does not set are written as the defaults here ('' for
// text).
struct BillHeaderSetup
{
    QStringList insertColumns;     // insert column list of the header
    HeaderValues defaults;         // e.g. 本次付款 = 0, 数量合计 = 0
    QStringList navigationColumns; // columns of the unaudited-bill list
    QString dateColumn = QStringLiteral("日期");
    QString timeColumn = QStringLiteral("时间");
    QString operatorColumn = QStringLiteral("操作员");
    QString totalColumn = QStringLiteral("金额合计");
    QString auditDateColumn = QStringLiteral("日期"); // set to the audit date (盘点: 审核日期)
    // Moves on at every save, audit and un-audit, so that a window acts only on the bill it loaded.
    QString versionColumn = QStringLiteral("版本");
    // Header values a new bill keeps from the bill on screen (客户订单: 发票号码, 帐户 …).
    QStringList newBillKeeps;
    // The bill number of a new bill at a moment; empty: MakeBillNumber(prefix, moment).
    // A number taken meanwhile moves on second by second through this function.
    std::function<QString(Session&, const QDateTime&)> makeNumber;
    // Last changes to the header about to be stored, the total known (结算标志 …). Runs inside
    // the save's transaction.
    std::function<void(Session&, HeaderValues&)> prepareHeader;
};

// The goods lines: the line editor's settings and how a line is stored and loaded.
struct BillLinesSetup
{
    // Layout, price source, default discount, stock check … as the line editor takes them. The
    // per-workstation values (price picture, default warehouse, a discount from bdchange.ini)
    // are resolved from the keys below by LineEditorConfigOf.
    LineEditorConfig editor;
    bool usePricePicture = true; // "小数点位数"; else "0.00"
    QString defaultDiscountKey; // bdchange.ini key overriding editor.defaultDiscount ("销售出货默认折扣")
    QString defaultWarehouseKey; // bdchange.ini key ("其它入库"); empty: LoginContext's
    QStringList insertColumns;
    // Stored line → grid columns 1 … n (A1 of the load statements), in layout order.
    QStringList loadColumns;
    // The values of one stored line, keyed by insertColumns (序号 and 单号 are added by the
    // engine when missing).
    std::function<HeaderValues(const SaveLineContext&)> values;
    // A bill whose every line was dropped is stored all the same (header, total 0; afterSave
    // may add a placeholder line) instead of being abandoned.
    bool keepWithoutLines = false;
    int modifyAppendLimit = 13; // modify appends an empty line up to this many lines
    // Extra checks before a save opens its transaction; a false return refuses (the hook has
    // said why).
    std::function<bool(Session&, const HeaderValues&, BillLineModel&)> checkBeforeSave;
    // After the lines were stored (客户售价, 商品.进价 …), inside the save's transaction.
    std::function<void(Session&, const HeaderValues&, BillLineModel&)> afterSave;
};

// What the audit does to stock and the un-audit takes back.
struct BillStockSetup
{
    std::optional<StockEffect> effect; // nullopt: the kind moves no stock
    StockLineColumns columns;
    bool warnMissingWarehouse = false; // the "仓库不存在,系统不警告" option unticked

    QString missingWarehouseWord() const { return effect ? effect->rule.warehouseWord : QString(); }
};

// The receivable or payable the audit writes and the un-audit takes back.
struct BillMoneySetup
{
    std::optional<BillDebtRule> debt; // nullopt: none
};

// What the audit does beyond stock and money (closing the orders a bill names, reopening them
// at un-audit) and what refuses it. The hooks run inside the action's transaction and may
// throw DbError (the action is rolled back and the message shown); they show no message.
struct BillOrderLink
{
    // After the lines were posted at audit / before they are posted back at un-audit.
    std::function<void(AuditContext&)> afterAudit;
    std::function<void(AuditContext&)> beforeUnaudit;
    // A reason to refuse the audit (管理性质 …), checked before the question with the header
    // on screen; empty: allowed.
    std::function<QString(Session&, const QString& number, const HeaderValues& header)> auditRefusal;
    // A reason to refuse un-audit, checked before the question and again inside the
    // transaction; empty: allowed.
    std::function<QString(Session&, const QString& number, const HeaderValues& header)> unauditRefusal;
};

// Questions and done texts.
struct BillTexts
{
    QString auditQuestion; // title "单据审核"; empty: no question
    QString auditDone = QStringLiteral("审核成功!");
    // The text after a successful audit when it depends on the bill (receivable made or not).
    std::function<QString(const HeaderValues& header)> auditDoneText;
    QString unauditQuestion = QStringLiteral("真的要反审单据吗？"); // title "单据反审"
    bool logUnauditBeforeQuestion = false;
    QString closeQuestion; // "您现正在录入其它入库单,要退出吗？" (title "进销存软件")
    // "功能操作键说明" (F1 while a new bill is entered); empty: the kind has none.
    QString keysHelp;
    // Shown while a save works ("正在计算盘点库存的赢亏......"); empty: none.
    QString saveNotice;
};

// Printing a bill and the query window's statement.
struct BillPrintSetup
{
    QString templateFile; // "zcfrf/printreport_other_input_modi_new_1.frf"
    QString title;        // "其它入库信息报表"
    QString sql;          // one bound value: the bill number
    QString querySql;     // the query window's detail print; empty: sql
    // The ▲ menu: the entry that opens the template in the designer, and whether
    // "设计报表标题" (the company information printed in every title) is offered beside it.
    QString designCaption = QStringLiteral("设计打印报表");
    bool designTitle = false;
    // A reason to refuse printing a stored bill (its header row as stored); empty: printed.
    std::function<QString(const HeaderValues& header)> refusal;
    // The kind's own template functions and variables, added to the report after its data
    // sets: the bill's header as the window shows it, or as stored when another bill is
    // printed (the query window's selected bill).
    std::function<void(Session&, Report&, const HeaderValues& header)> prepareReport;
    // "打印对账单": the bills the filters find, one row each, with their sums (金额合计,
    // 数量合计) in the single-row data set "合计" and the filter's dates for getqsrq/getzzrq.
    bool hasStatement = false;
    QStringList statementColumns; // its rows: select list over the header table
    QString statementTemplate;    // "zcfrf/printreport_main.frf"
    QString statementTitle;       // the preview's title
};

// The query window (the shared pattern) and the window's list of unaudited bills.
struct BillQuerySetup
{
    QString windowClass;
    QString caption;    // "其它入库查询"
    QString buttonHint; // "其它入库单查询"
    QStringList headerColumns;
    QStringList lineColumns;
    QString partnerCodeColumn; // 供应商 / 客户编码; empty: no partner filter
    QString partnerNameColumn; // 公司名 / 客户名称
    QString partnerCodeTitle;  // "客户编码"; empty: the filter is not shown
    QString partnerNameTitle;  // "客户名称"
    QString remarkTitle = QStringLiteral("备注");
    QString remarkColumn = QStringLiteral("备注");
    QStringList sortChoices; // "排序"
    // A sort choice that is not itself a column name, and the column it sorts by
    // ("借货人名" → 客户名称).
    QHash<QString, QString> sortColumns;
    QString defaultSort;     // used when the choice is empty
    // Titles the header list shows in place of a column name ("帐户" → "管理性质").
    QHash<QString, QString> headerTitles;
    bool onOpen = true;      // the query window lists at once when it opens
    bool reloadByNumberAfterSave = false; // the unaudited list is re-read "order by 单号" after a save
    // The window opens with no bill on screen, its unaudited bills a page key away (销售出货).
    bool opensEmpty = false;
    // The unaudited list only holds the bills this condition admits (" and …" with its bound
    // values, e.g. the counter's own site); empty: every unaudited bill. listByNumber orders
    // the list by 单号 instead of by date and time.
    std::function<std::pair<QString, QVariantList>(Session&)> listCondition;
    bool listByNumber = false;
};

struct BillKind
{
    BillIdentity id;
    BillHeaderSetup header;
    BillLinesSetup lines;
    BillStockSetup stock;
    BillMoneySetup money;
    BillOrderLink order;
    BillTexts texts;
    BillPrintSetup print;
    BillQuerySetup query;
};

} // namespace mzt
