#pragma once

// The lending bill (借出归还, "JC"): goods lent to a borrower (借货人) and their return. It moves
// no stock and no money. A bill is written with the management type (帐户) "借出" and, once
// the goods are back, changed to "归还" and audited, which closes it.

#include "billkind.h"
#include "database.h"

#include <QString>
#include <QVariantList>

namespace mzt {

const BillKind& lendingKind();

// The two management types a lending bill is stored with.
inline const QString LentType = QStringLiteral("借出");
inline const QString ReturnedType = QStringLiteral("归还");

// The condition (" and …" with its bound values) that admits, among the unaudited lending
// bills, those of one borrower still of type "借出": the goods that borrower holds.
struct LoanCondition
{
    QString sql;
    QVariantList values;
};
LoanCondition OutstandingLoansCondition(const QString& borrowerCode);

// A borrower's unaudited "借出" bills (the navigation columns of the bill window), by date
// and time; none for an empty code. Database errors reach the caller.
Rows OutstandingLoans(Database& db, const QString& borrowerCode);

} // namespace mzt
