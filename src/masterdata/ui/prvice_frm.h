#pragma once

#include "masterlistwindow.h"
#include "suppliers.h"

#include <optional>

namespace mzt {

// "供应商信息管理": the supplier list with one box per column. "新增供商资料" and a row click
// give edit mode, "开始查找供应商资料" query mode; saving inserts after a question or changes
// the supplier whose row was clicked; the list is then read in name order.
class Tfrm_prvice final : public MasterListWindow
{
    Q_OBJECT

public:
    // The supplier import window, opened by class name through the program's window look-up.
    static QString importWindowClass() { return QStringLiteral("Tfrm_gyspum"); }
    static QString importCaption() { return QStringLiteral("从Excel 文件导入供商资料"); }

    explicit Tfrm_prvice(Session& session, QWidget* parent = nullptr);

    SupplierList& suppliers() { return static_cast<SupplierList&>(logic()); }
    // The supplier being edited (the row clicked); nothing for a new one.
    const std::optional<FieldValues>& editedRow() const { return m_edited; }

    void startNew() override;
    void startFind() override;
    void save() override;
    void removeCurrent() override;
    void rowClicked(int row) override;
    void importSuppliers();

private:
    std::optional<FieldValues> m_edited;
};

} // namespace mzt
