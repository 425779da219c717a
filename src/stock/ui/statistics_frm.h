#pragma once

#include "queryscreen.h"

namespace mzt {

// The business statistics screens, each a QueryScreen: 客户销售毛利核算 (Tfrm_spjytj),
// 商品销售毛利核算 (Tfrm_spxshs), 商品销售促销情况 (Tfrm_spcxqk), 客户销售汇总表 (Tfrm_khxshzb),
// 供应商进货汇总表 (Tfrm_gyshzb), 供商进货促销情况 (Tfrm_jhcxqk), 业务员业绩 (Tfrm_ywy_yj).
QList<QueryScreenSetup> StatisticsScreens();

} // namespace mzt
