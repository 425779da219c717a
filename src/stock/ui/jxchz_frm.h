#pragma once

#include "queryscreen.h"

namespace mzt {

// "任意时间段进销存明细" (Tfrm_jxchz): the period movement summary on the query screen.
QueryScreenSetup MovementSummaryScreen();

// The warehouse drop-down of the stock screens (key "warehouse"): every warehouse name, and
// an empty entry for all of them when emptyEntry is set.
QueryChoiceFilter WarehouseChoice(const QString& caption, const QString& hint, bool emptyEntry);

// The goods finder of the stock screens: a search box over the goods list; the chosen goods
// item's 品名, or a null text when nothing was chosen.
QString ChooseGoodsName(Session& session, QWidget* parent);

} // namespace mzt
