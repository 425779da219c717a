#pragma once

#include "queryscreen.h"

namespace mzt {

// "库存报警管理" (Tfrm_kcbj): the stock alarm on the query screen.
QueryScreenSetup StockAlarmScreen();

} // namespace mzt
