/*
 * Declares the other expense list window; only the entry dialog it creates differs from the shared
 * list.
 */
#pragma once

#include "other_money_list.h"

namespace mzt {

// "其它费用支出管理": the other expense records.
class Tfrm_other_money_out final : public OtherMoneyListWindow
{
    Q_OBJECT
public:
    explicit Tfrm_other_money_out(Session& session, QWidget* parent = nullptr);

protected:
    OtherMoneyEntryDialog* createEntryDialog(const std::optional<OtherMoneyRecord>& record) override;
};

} // namespace mzt
