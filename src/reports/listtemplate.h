#pragma once

#include "reporttemplate.h"

#include <QList>
#include <QString>

namespace mzt {

// A column of a printed list.
struct ListColumn
{
    QString field;
    QString title;
    double weight = 1;   // its share of the page width
    QString picture;     // numbers: "#,##0.00"; empty: text
    bool sum = false;    // summed in the last band
};

// The layout of a list printed as it is shown: the title and [期间] over a framed table of the
// columns, one row per record, the sums under the summed columns, page numbers at the foot.
// Landscape when the columns are many.
ReportTemplate ListTemplate(const QString& title, const QList<ListColumn>& columns);

} // namespace mzt
