#pragma once

#include "queryscreen.h"

namespace mzt {

// The six period reports (采购进货报表 … 商品退货报表) and the two order fulfilment reports
// (采购订单报表, 销售订单报表), each a QueryScreen printed through its detail or summary template.
QList<QueryScreenSetup> PeriodReportScreens();

} // namespace mzt
