#pragma once

#include "other_money_entry.h"

namespace mzt {

// "新增其它费用收入": one other income record, new or to change.
class Tfrm_other_money_inadd final : public OtherMoneyEntryDialog
{
    Q_OBJECT
public:
    Tfrm_other_money_inadd(Session& session, const std::optional<OtherMoneyRecord>& record,
                           QWidget* parent = nullptr);
};

} // namespace mzt
