#pragma once

#include "other_money_query.h"

namespace mzt {

// "其它费用收入查询": the audited other income records.
class Tfrm_other_input_loc final : public OtherMoneyQueryWindow
{
    Q_OBJECT
public:
    explicit Tfrm_other_input_loc(Session& session, QWidget* parent = nullptr);
};

} // namespace mzt
