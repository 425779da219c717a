#pragma once

#include "billwindow.h"

#include "customers.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace mzt {

class DataGrid;
class TypingPickList;

// The header both customer bills share: the customer by name or code, salesperson,
// settlement account, invoice number, remark, the customer's price class and the switch for
// the customer's price history. The sales bill adds the order number, the arrears and the
// zero-stock switch.
class CustomerBillWindow : public BillWindow
{
    Q_OBJECT
public:
    QLineEdit* nameBox() const { return m_name; }
    QLineEdit* codeBox() const { return m_code; }
    QComboBox* salespersonBox() const { return m_salesperson; }
    QComboBox* accountBox() const { return m_account; }
    QLineEdit* orderBox() const { return m_order; } // nullptr on a return
    QLineEdit* invoiceBox() const { return m_invoice; }
    QLineEdit* remarkBox() const { return m_remark; }
    QLineEdit* arrearsBox() const { return m_arrears; } // nullptr on a return
    QLineEdit* priceClassBox() const { return m_priceClass; }
    QCheckBox* historyPriceBox() const { return m_historyPrice; }
    QCheckBox* zeroStockBox() const { return m_zeroStock; } // nullptr on a return
    QPushButton* findCustomerButton() const { return m_findCustomer; }
    // The customers fitting the typed name, shown under it while it is typed.
    DataGrid* customerList() const;

    // Enter in "客户名称": the customers whose code or name holds the text; the only one is
    // taken, with several the list under the name takes the cursor.
    void findCustomerByName();
    // Enter in "客户编号": the customer of exactly that code.
    void findCustomerByCode();
    // "合计欠款金额" of the customer named in the header.
    void refreshArrears();
    // "查找客户": the customer list fills name and code; the price class and the settlement
    // account follow only after Enter in one of the two fields.
    void browseCustomers();

protected:
    struct Extras
    {
        bool orderNumber = false;
        bool arrears = false;
        bool zeroStock = false;
        QString historyHint;
    };
    CustomerBillWindow(Session& session, const BillKind& kind, Extras extras, QWidget* parent = nullptr);

    void buildHeader(QGridLayout* grid) override;
    void readHeader(BillEngine& engine) override;
    void showHeader(const BillEngine& engine) override;
    void setHeaderEditable(bool editable) override;
    QWidget* firstHeaderField() const override;
    // The customer of that code as a pick takes it (price class, account), without moving the
    // cursor; a code no longer on file keeps the code and name as given.
    void takeCustomerOf(const QString& code, const QString& name);

private:
    void takeCustomer(const std::optional<CustomerChoice>& choice, bool toLines = true);
    // A bill being modified takes its customer's price class and account as they are now.
    void lookUpCustomerAgain();
    void applyPricing();
    void fillChoices();

    Extras m_extras;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_code = nullptr;
    QComboBox* m_salesperson = nullptr;
    QComboBox* m_account = nullptr;
    QLineEdit* m_order = nullptr;
    QLineEdit* m_invoice = nullptr;
    QLineEdit* m_remark = nullptr;
    QLineEdit* m_arrears = nullptr;
    QLineEdit* m_priceClass = nullptr;
    QCheckBox* m_historyPrice = nullptr;
    QCheckBox* m_zeroStock = nullptr;
    QPushButton* m_findCustomer = nullptr;
    TypingPickList* m_customerList = nullptr;
    // The fields the window does not show but a bill keeps: 货位, 摘要 and the forgiven
    // amount in 本次收款.
    QString m_place;
    QString m_summary;
    QString m_rounding = QStringLiteral("0");
};

} // namespace mzt
