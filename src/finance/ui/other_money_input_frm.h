/*
 * Declares the other income list window, which differs from the shared list only in the entry
 * dialog it creates.
 */
#pragma once

#include "other_money_list.h"

namespace mzt {

// "其它费用收入管理": the other income records.
class Tfrm_other_money_input final : public OtherMoneyListWindow
{
    Q_OBJECT
public:
    explicit Tfrm_other_money_input(Session& session, QWidget* parent = nullptr);

protected:
    OtherMoneyEntryDialog* createEntryDialog(const std::optional<OtherMoneyRecord>& record) override;
};

} // namespace mzt
