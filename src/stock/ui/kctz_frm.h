#pragma once

#include "queryscreen.h"

namespace mzt {

// "库存调整管理" (Tfrm_kctz_chick): one warehouse's stock rows; Enter, a double-click or "修改库存"
// opens the adjustment of the row.
QueryScreenSetup StockAdjustmentScreen();

} // namespace mzt
