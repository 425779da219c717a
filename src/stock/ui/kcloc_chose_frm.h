#pragma once

#include "session.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QRadioButton;

namespace mzt {

class Tfrm_kccx;

// "库存查询": chooses between the totals and one warehouse, then opens the stock list.
class Tfrm_kcloc_chose final : public QDialog
{
    Q_OBJECT

public:
    explicit Tfrm_kcloc_chose(Session& session, QWidget* parent = nullptr);

    QRadioButton* totalsRadio() const { return m_totals; }
    QRadioButton* warehouseRadio() const { return m_oneWarehouse; }
    QListWidget* warehouseList() const { return m_list; }

    // "确定": opens the chosen stock list beside this window and closes it; the list opened.
    Tfrm_kccx* openChosen();

private:
    void syncChoice();

    Session& m_s;
    QRadioButton* m_totals = nullptr;
    QRadioButton* m_oneWarehouse = nullptr;
    QLabel* m_listLabel = nullptr;
    QListWidget* m_list = nullptr;
};

} // namespace mzt
