#pragma once

#include "billwindow.h"

class QCheckBox;
class QComboBox;

namespace mzt {

// "其它出库管理": breakage, expiry, return to the maker, scrapping. The header holds the
// issue type, a remark, the receiving party's name and the "使用售价" switch that chooses
// the price a picked goods item brings (售价, else 批价).
class Tfrm_other_out_sell final : public BillWindow
{
    Q_OBJECT
public:
    explicit Tfrm_other_out_sell(Session& session, QWidget* parent = nullptr);

    QComboBox* issueTypeBox() const { return m_issueType; }
    QComboBox* remarkBox() const { return m_remark; }
    QLineEdit* nameBox() const { return m_name; }
    QCheckBox* retailPriceBox() const { return m_retailPrice; }

    // Enter in the name field: the customers whose code or name holds the text are offered;
    // a name that fits none stays as typed.
    void findCustomer();

protected:
    void buildHeader(QGridLayout* grid) override;
    void readHeader(BillEngine& engine) override;
    void showHeader(const BillEngine& engine) override;
    void setHeaderEditable(bool editable) override;
    QWidget* firstHeaderField() const override;
    QDialog* createQueryWindow() override;

private:
    QComboBox* m_issueType = nullptr;
    QComboBox* m_remark = nullptr;
    QLineEdit* m_name = nullptr;
    QCheckBox* m_retailPrice = nullptr;
    QString m_customerCode; // set by a pick, cleared by typing
};

} // namespace mzt
