#pragma once

#include "customers.h"
#include "partybrowser.h"

class QRadioButton;

namespace mzt {

// "客户档案浏览": the customer list a sales-side bill opens to pick a customer. Typing in
// the code, name or phone box, or choosing a price class, narrows the list; a
// double-click (or Enter) on a row takes that customer and closes the list.
class Tfrm_check_khzl final : public PartyBrowseDialog
{
    Q_OBJECT

public:
    explicit Tfrm_check_khzl(Session& session, QWidget* parent = nullptr);

    // Opens the list modally; the customer taken, or nothing when it was closed.
    static std::optional<CustomerChoice> choose(Session& session, QWidget* parent = nullptr);

    std::optional<CustomerChoice> chosenCustomer() const { return m_chosen; }

    QLineEdit* codeBox() const { return filterBox(0); }
    QLineEdit* nameBox() const { return filterBox(1); }
    QLineEdit* phoneBox() const { return filterBox(2); }
    QRadioButton* retailButton() const { return m_retail; }
    QRadioButton* tradeButton() const { return m_trade; }
    QRadioButton* allButton() const { return m_all; }

    // "新增客户资料": the partner window, then the list read again.
    void addCustomer() { addNew(); }

protected:
    Rows openingRows() override;
    Rows filteredRows(const QStringList& boxes) override;
    bool take(const std::optional<FieldValues>& row) override;
    void addPartner() override;

private:
    CustomerBrowse m_browse;
    std::optional<CustomerChoice> m_chosen;
    QRadioButton* m_retail = nullptr;
    QRadioButton* m_trade = nullptr;
    QRadioButton* m_all = nullptr;
};

} // namespace mzt
