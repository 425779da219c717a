#pragma once

// The receivable or payable an audited bill makes: the one way sales outbound, sales return,
// goods receipt, purchase return and the counter write it, refuse to take it back, and take
// it back. Everything runs inside the caller's transaction; nothing here asks or shows.

#include "decimal.h"

#include <QHash>
#include <QString>
#include <QVariant>

namespace mzt {

class Database;

enum class DebtSide
{
    Receivable, // 销售应收款表, settled by 销售收款表
    Payable,    // 采购应付款表, settled by 采购付款表
};

enum class DebtState
{
    Open,    // 未付清: all of it owed
    Settled, // 已付清 at once (the counter's paid sale)
};

// A bill kind's money effect.
struct BillDebtRule
{
    DebtSide side = DebtSide::Receivable;
    int sign = +1; // +1 a debt (sale, receipt); -1 a credit (sales return, purchase return)
    // The debt names the order the bill's 发票号 holds (sales, goods receipt); a purchase
    // return names none.
    bool namesOrder = true;
    // The audit writes the debt; false: the action around the audit writes it (the counter
    // writes its sale's receivable settled, with the receipt).
    bool writtenAtAudit = true;
};

// Writes the debt of an audited bill, once: one row dated the header's 日期, due = sign ×
// 金额合计, rounding = sign × the header's rounding (本次收款 / 本次付款). Nothing when the
// total is 0 or less, or when the bill has a debt already. The party is the header's
// (客户名称 / 公司名) unless one is given.
void WriteBillDebt(Database& db, const BillDebtRule& rule, const QString& number,
                   const QHash<QString, QVariant>& header, DebtState state = DebtState::Open,
                   const QString* party = nullptr);

// Why the bill's debt may not be taken back: a receipt or payment names the bill, or the
// debt was paid on, settled or changed since the audit made it. Empty when it may. The debt
// rows stay locked until the transaction ends.
QString BillDebtRefusal(Database& db, const BillDebtRule& rule, const QString& number);

// Takes the bill's debt back; throws ActionRefusal (the refusal's text) when it may not.
void RemoveBillDebt(Database& db, const BillDebtRule& rule, const QString& number);

// The opening receivable of a customer (期初应收) or payable of a supplier (期初应付): one
// debt row per party, named by OpeningDebtDocument(party code), which the desks settle like
// any other. The amount is the figure typed in the party's window, rounded to the cent.
QString OpeningDebtDocument(const QString& partyCode);

// Why the party's opening row may not become `amount`: someone paid, netted or changed it
// since it was written. Empty when it may (no row, the same amount, or an untouched row).
// `party` is the name the row carries. The row stays locked until the transaction ends.
QString OpeningDebtRefusal(Database& db, DebtSide side, const QString& partyCode, const QString& party,
                           const Decimal& amount);

// Makes the party's opening row hold `amount` inside the caller's transaction (LockMoney
// first): a new row, dated today, 未付清, owing the amount, with a fresh debt code; an untouched
// row moves to the amount and to `newParty` (a renamed party), or goes at 0; the same amount
// changes nothing. Throws ActionRefusal with OpeningDebtRefusal's text when it may not.
void WriteOpeningDebt(Database& db, DebtSide side, const QString& partyCode, const QString& party,
                      const QString& newParty, const Decimal& amount);

// The refusal texts.
QString openingReceivableTouchedText();
QString openingPayableTouchedText();
QString receiptExistsText();
QString receivableTouchedText();
QString paymentExistsText();
QString payableTouchedText();

} // namespace mzt
