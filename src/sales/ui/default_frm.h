#pragma once

#include "posdefaults.h"
#include "session.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace mzt {

// The defaults window "默认资料设置": the counter's warehouse, cash account and receipt switch,
// and the warehouses and account proposed to sales bills and goods receipts.
class Tfrm_Default final : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_Default(Session& session, QWidget* parent = nullptr);

    QComboBox* posWarehouseBox() const { return m_posWarehouse; }
    QComboBox* posAccountBox() const { return m_posAccount; }
    QCheckBox* printReceiptBox() const { return m_printReceipt; }
    QComboBox* salesWarehouseBox() const { return m_salesWarehouse; }
    QComboBox* salesAccountBox() const { return m_salesAccount; }
    QComboBox* receiptWarehouseBox() const { return m_receiptWarehouse; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

    // "保  存": stores what the window shows and closes once it is stored.
    void save();

private:
    Session& m_s;
    QComboBox* m_posWarehouse = nullptr;
    QComboBox* m_posAccount = nullptr;
    QCheckBox* m_printReceipt = nullptr;
    QComboBox* m_salesWarehouse = nullptr;
    QComboBox* m_salesAccount = nullptr;
    QComboBox* m_receiptWarehouse = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace mzt
