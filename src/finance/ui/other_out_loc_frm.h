#pragma once

#include "other_money_query.h"

namespace mzt {

// "其它费用支出查询": the audited other expense records.
class Tfrm_other_out_loc final : public OtherMoneyQueryWindow
{
    Q_OBJECT
public:
    explicit Tfrm_other_out_loc(Session& session, QWidget* parent = nullptr);
};

} // namespace mzt
