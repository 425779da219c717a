#pragma once

#include "other_money_entry.h"

namespace mzt {

// "新增其它费用支出": one other expense record, new or to change.
class Tfrm_other_money_outadd final : public OtherMoneyEntryDialog
{
    Q_OBJECT
public:
    Tfrm_other_money_outadd(Session& session, const std::optional<OtherMoneyRecord>& record,
                            QWidget* parent = nullptr);
};

} // namespace mzt
