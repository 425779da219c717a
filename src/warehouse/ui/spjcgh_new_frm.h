#pragma once

#include "billquerywindow.h"
#include "billwindow.h"
#include "partybrowser.h"

#include <optional>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace mzt {

struct Borrower;

// "商品借出归还管理": goods lent to a borrower and their return. The header holds the
// management type ("借出" while the goods are out, "归还" once they are back, which lets the
// bill be audited), the borrower chosen by Enter in "借货人名", a remark and the return date.
// Choosing a borrower who still holds goods from an earlier bill offers to show those bills.
class Tfrm_spjcgh_new final : public BillWindow
{
    Q_OBJECT
public:
    explicit Tfrm_spjcgh_new(Session& session, QWidget* parent = nullptr);

    QLineEdit* invoiceBox() const { return m_invoice; }
    QComboBox* typeBox() const { return m_type; }
    QLineEdit* borrowerCodeBox() const { return m_code; }
    QLineEdit* borrowerNameBox() const { return m_name; }
    QComboBox* remarkBox() const { return m_remark; }
    QComboBox* returnByBox() const { return m_returnBy; }
    QPushButton* addBorrowerButton() const { return m_addBorrower; }
    QCheckBox* outstandingBox() const { return m_outstanding; }

    // Enter in "借货人名": one borrower whose code or name holds the text fills name and code,
    // several are offered in a list, none empties both with "没有此借货人资料!". With
    // "欠货提示" ticked the chosen borrower's outstanding goods are then looked for.
    void findBorrower();
    // "增加借货人": the borrower list, for users who hold "增加借货人信息".
    void openBorrowers();

protected:
    void buildHeader(QGridLayout* grid) override;
    void readHeader(BillEngine& engine) override;
    void showHeader(const BillEngine& engine) override;
    void setHeaderEditable(bool editable) override;
    QWidget* firstHeaderField() const override;
    QDialog* createQueryWindow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeBorrower(const Borrower& borrower);
    // "此人没有欠货!", or the question whose Yes gives up the bill being entered and pages
    // through the borrower's open "借出" bills.
    void checkOutstanding(const QString& code);

    QLineEdit* m_invoice = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_remark = nullptr;
    QComboBox* m_returnBy = nullptr;
    QPushButton* m_addBorrower = nullptr;
    QCheckBox* m_outstanding = nullptr;
};

// "商品借出归还查询": the lending bills by number, return date, borrower and date. Opened from
// the bill window it loads the chosen bill there; opened on its own it opens the bill window.
class Tfrm_spjcgh_new_locate final : public BillQueryWindow
{
    Q_OBJECT
public:
    explicit Tfrm_spjcgh_new_locate(Session& session, BillEngine* engine = nullptr, QWidget* parent = nullptr);
};

// The small list the bill shows when the typed text fits several borrowers: 编码, 借货人,
// 电话 and 住址; Enter or a double-click takes the row, Esc takes none.
class BorrowerPickList final : public PartyPickList
{
    Q_OBJECT
public:
    explicit BorrowerPickList(const Rows& rows, QWidget* parent = nullptr);
    std::optional<Borrower> pickedBorrower() const;
};

} // namespace mzt
