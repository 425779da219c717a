#pragma once

#include "posreceipt.h"
#include "session.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace mzt {

// "打印设置": the counter's receipt texts, switches, paper width and ports, kept in posset.ini
// of the program folder. The port lists offer the device files present and the CUPS queues;
// a path may also be typed.
class Tfrm_printer_set final : public QDialog
{
    Q_OBJECT

public:
    explicit Tfrm_printer_set(Session& session, QWidget* parent = nullptr);

    // "确  定": refuses incomplete settings, else writes posset.ini and closes.
    void save();
    PosPrintSettings settings() const;

    QLineEdit* title1Box() const { return m_title1; }
    QLineEdit* title2Box() const { return m_title2; }
    QLineEdit* footer1Box() const { return m_footer1; }
    QLineEdit* footer2Box() const { return m_footer2; }
    QCheckBox* printBox() const { return m_print; }
    QCheckBox* displayBox() const { return m_display; }
    QCheckBox* drawerBox() const { return m_drawer; }
    QCheckBox* stampBox() const { return m_stamp; }
    QRadioButton* width58Box() const { return m_width58; }
    QRadioButton* width76Box() const { return m_width76; }
    QComboBox* portBox() const { return m_port; }
    QComboBox* speedBox() const { return m_speed; }
    QComboBox* displayPortBox() const { return m_displayPort; }
    QComboBox* displayKindBox() const { return m_displayKind; }
    QComboBox* displaySpeedBox() const { return m_displaySpeed; }
    QLabel* portKindLabel() const { return m_portKind; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void showSettings(const PosPrintSettings& s);
    void portChanged();

    Session& m_s;
    QString m_printerType;

    QLineEdit* m_title1 = nullptr;
    QLineEdit* m_title2 = nullptr;
    QLineEdit* m_footer1 = nullptr;
    QLineEdit* m_footer2 = nullptr;
    QCheckBox* m_print = nullptr;
    QCheckBox* m_display = nullptr;
    QCheckBox* m_drawer = nullptr;
    QCheckBox* m_stamp = nullptr;
    QRadioButton* m_width58 = nullptr;
    QRadioButton* m_width76 = nullptr;
    QComboBox* m_port = nullptr;
    QLabel* m_portKind = nullptr;
    QComboBox* m_speed = nullptr;
    QComboBox* m_displayPort = nullptr;
    QComboBox* m_displayKind = nullptr;
    QComboBox* m_displaySpeed = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace mzt
