#pragma once

#include <QDateTime>
#include <QString>

namespace mzt {

// True when the trimmed text reads as a real number between -1e18 and 1e18 inclusive
// ("12", " -3.5 ", "1e18"); blank or other text gives false. Never throws.
// The range is wider than Decimal's: convert validated text with Decimal::parse.
bool IsValidNumber(const QString& t) noexcept;

// A record number: the prefix, the date "yyyyMMdd" and the time "HHmmss", all zero-padded,
// so that 2011-01-12 and 2011-11-02 give different numbers (X20110305140709).
QString MakeBillNumber(const QString& prefix, const QDateTime& now = QDateTime::currentDateTime());

// The picture a figure is shown in, told by its column's name: amounts (金额, 合计, 余额,
// 借方, 应收 …) in AmountPicture, prices (进价, 售价, 单价 …) in PricePicture; empty for
// anything else (quantities, counts, rates), which shows as it is.
QString FigurePicture(const QString& field);
// "#,##0.00": every amount of money a list or a total shows.
QString AmountPicture();
// A plain decimal text ("1015.5") shown as an amount ("1,015.50"); other text as it is.
QString AmountText(const QString& plain);
// The price picture of "小数点位数" ("0.00" until the settings are read).
QString PricePicture();
void SetPricePicture(const QString& picture);

class Database;

// Hands a bill number or money code out for good, inside the transaction that stores its
// document: true when it was free, false when it was ever handed out before (the document
// may have been deleted since; the number still names it). A number handed out in a
// transaction that rolls back is free again.
bool IssueNumber(Database& db, const QString& number);

} // namespace mzt
