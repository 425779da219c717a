#pragma once

#include "debteditor.h"

namespace mzt {

// "新增/修改->应付款单据": a payable entered by hand, or an open one changed.
class Tfrm_yfkgl_add final : public DebtEditor
{
    Q_OBJECT
public:
    // An empty key adds a new one.
    Tfrm_yfkgl_add(Session& session, const DebtKey& key, QWidget* parent = nullptr)
        : DebtEditor(session, PayablesUi(), key, parent)
    {
    }
};

} // namespace mzt
