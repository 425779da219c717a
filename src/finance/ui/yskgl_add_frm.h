#pragma once

#include "debteditor.h"

namespace mzt {

// "新增/修改->应收款单据": a receivable entered by hand, or an open one changed.
class Tfrm_yskgl_add final : public DebtEditor
{
    Q_OBJECT
public:
    // An empty key adds a new one.
    Tfrm_yskgl_add(Session& session, const DebtKey& key, QWidget* parent = nullptr)
        : DebtEditor(session, ReceivablesUi(), key, parent)
    {
    }
};

} // namespace mzt
