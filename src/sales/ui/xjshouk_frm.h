#pragma once

#include "decimal.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace mzt {

struct Session;
class PosSale;

// "收银对话框": the amount due, the cash tendered and the change; "确定收银" pays the stored
// sale once (a second press does nothing), "打印报表" previews the sale and "设计销售报表" opens its
// template in the designer, "取 消" and Esc close
// without payment.
class Tfrm_xjshouk final : public QDialog
{
    Q_OBJECT
public:
    Tfrm_xjshouk(Session& session, PosSale& sale, const QString& number, const Decimal& due,
                 QWidget* parent = nullptr);

    bool paid() const { return m_paid; }
    QLineEdit* tenderedBox() const { return m_tendered; }
    QLabel* changeLabel() const { return m_change; }
    QPushButton* payButton() const { return m_pay; }

    // "确定收银".
    void pay();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tenderedEntered();

    Session& m_session;
    PosSale& m_sale;
    QString m_number;
    Decimal m_due;
    bool m_paid = false;
    bool m_paying = false;
    QLineEdit* m_tendered = nullptr;
    QLabel* m_change = nullptr;
    QPushButton* m_pay = nullptr;
};

} // namespace mzt
