#pragma once

#include "billquerywindow.h"
#include "billwindow.h"

class QComboBox;
class QLineEdit;

namespace mzt {

// "库存盘点管理": the counted quantities of one warehouse. The warehouse is chosen first (the
// grid stays locked until then) and cannot be changed afterwards; the book figures of the
// line under the cursor are read as the cursor moves, and the gain or loss of every line at
// save.
class Tfrm_kcpd_modi final : public BillWindow
{
    Q_OBJECT
public:
    explicit Tfrm_kcpd_modi(Session& session, QWidget* parent = nullptr);

    QComboBox* warehouseBox() const { return m_warehouse; }
    // Takes the warehouse typed or picked: "此货位不存在!" for a name that is none; a listed one
    // unlocks the grid and is kept for the rest of the bill.
    bool chooseWarehouse();

protected:
    void buildHeader(QGridLayout* grid) override;
    void readHeader(BillEngine& engine) override;
    void showHeader(const BillEngine& engine) override;
    void setHeaderEditable(bool editable) override;
    QWidget* firstHeaderField() const override;
    QDialog* createQueryWindow() override;

private:
    void showBook(int row);
    QString chosenWarehouse();

    QComboBox* m_warehouse = nullptr;
    QLineEdit* m_remark = nullptr;
    QLineEdit* m_note = nullptr;
    bool m_editing = false;
};

// "库存盘点单据查询": the stock-takes by number, remark, free remark and date.
class Tfrm_kcpd_modi_loc final : public BillQueryWindow
{
    Q_OBJECT
public:
    explicit Tfrm_kcpd_modi_loc(Session& session, BillEngine* engine = nullptr, QWidget* parent = nullptr);
};

} // namespace mzt
