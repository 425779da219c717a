#pragma once

#include "partybrowser.h"
#include "suppliers.h"

namespace mzt {

// "供应商档案浏览": the supplier list the purchase bills, the payables windows, the goods
// editor, the stock queries and the purchase reports open to pick a supplier. Typing in a
// box narrows the list; a double-click (or Enter) on a row takes that supplier and closes
// the list, except that a caller needing the code gets nothing from a row without one.
class Tfrm_gyshz_check final : public PartyBrowseDialog
{
    Q_OBJECT

public:
    explicit Tfrm_gyshz_check(Session& session, SupplierPickMode mode = SupplierPickMode::CodeAndName,
                              QWidget* parent = nullptr);

    // Opens the list modally; the supplier taken, or nothing when it was closed.
    static std::optional<SupplierChoice> choose(Session& session, SupplierPickMode mode,
                                                QWidget* parent = nullptr);

    std::optional<SupplierChoice> chosenSupplier() const { return m_chosen; }
    SupplierPickMode pickMode() const { return m_mode; }

    QLineEdit* codeBox() const { return filterBox(0); }
    QLineEdit* nameBox() const { return filterBox(1); }
    QLineEdit* phoneBox() const { return filterBox(2); }
    QLineEdit* contactBox() const { return filterBox(3); }

    // "新增供应商资料": the partner window, then the list read again.
    void addSupplier() { addNew(); }

protected:
    Rows openingRows() override;
    Rows filteredRows(const QStringList& boxes) override;
    bool take(const std::optional<FieldValues>& row) override;
    void addPartner() override;

private:
    SupplierBrowse m_browse;
    SupplierPickMode m_mode;
    std::optional<SupplierChoice> m_chosen;
};

} // namespace mzt
