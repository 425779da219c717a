#pragma once

#include "partybrowser.h"
#include "suppliers.h"

namespace mzt {

// The small list a window shows when a typed supplier name fits several suppliers: 编码 and
// 公司名; Enter or a double-click takes the row, Esc takes none.
class SupplierPickList final : public PartyPickList
{
    Q_OBJECT

public:
    // Rows of SupplierLookup.
    explicit SupplierPickList(const Rows& rows, QWidget* parent = nullptr);

    // The look-up of a typed code or name fragment: one supplier is taken at once, several
    // are offered in the list; none gives nothing (the caller decides what to say).
    static std::optional<SupplierChoice> findAndPick(Session& session, const QString& text,
                                                     QWidget* parent = nullptr);

    std::optional<SupplierChoice> pickedSupplier() const;
};

} // namespace mzt
