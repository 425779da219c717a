#pragma once

#include "billquerywindow.h"
#include "billwindow.h"

class QComboBox;

namespace mzt {

// "库存调拨管理": goods moved from one warehouse to another, each line with its source (调出仓库)
// and destination (调入仓库), at the goods' purchase price. The header holds the remark.
class Tfrm_kcdb final : public BillWindow
{
    Q_OBJECT
public:
    explicit Tfrm_kcdb(Session& session, QWidget* parent = nullptr);

    QComboBox* remarkBox() const { return m_remark; }

protected:
    void buildHeader(QGridLayout* grid) override;
    void readHeader(BillEngine& engine) override;
    void showHeader(const BillEngine& engine) override;
    void setHeaderEditable(bool editable) override;
    QWidget* firstHeaderField() const override;
    QDialog* createQueryWindow() override;

private:
    QComboBox* m_remark = nullptr;
};

// "调拨单据查询": the transfers by number, remark and date.
class Tfrm_kcdb_loc final : public BillQueryWindow
{
    Q_OBJECT
public:
    explicit Tfrm_kcdb_loc(Session& session, BillEngine* engine = nullptr, QWidget* parent = nullptr);
};

} // namespace mzt
