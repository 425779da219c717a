/*
 * Edits the counter's receipt and device settings. The constructor builds three groups (receipt
 * texts, checkout switches with paper width, ports), then showSettings fills them from
 * LoadPosPrintSettings of the program folder. portChanged keeps the port-kind label and the
 * enabled state of the speed boxes in step with the chosen port and the display switch. settings()
 * reads the widgets back into a PosPrintSettings, and save() closes the dialog only when
 * PosPrintSettingsProblem finds nothing and SavePosPrintSettings succeeds. The printer type has no
 * widget: it is carried in m_printerType from loading to saving, so it is written back unchanged.
 */
#include "pos_frm.h"

#include "prompter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace mzt {

namespace {

// An editable list that never adds typed text as an item, so a typed path lives only in the edit
// text. The empty first item lets "no port" be chosen, and the 22-character minimum keeps long
// device paths readable.
QComboBox* portList(QWidget* parent, const QStringList& ports)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumContentsLength(22);
    box->addItem(QString());
    box->addItems(ports);
    return box;
}

// A stored port that is no longer offered, such as an unplugged device, is shown as edit text
// rather than lost. settings() reads currentText, so the same path is saved again unless it is
// changed.
void choose(QComboBox* box, const QString& text)
{
    const int index = box->findText(text);
    if (index >= 0)
        box->setCurrentIndex(index);
    else
        box->setEditText(text);
}

} // namespace

Tfrm_printer_set::Tfrm_printer_set(Session& session, QWidget* parent) : QDialog(parent), m_s(session)
{
    setObjectName(QStringLiteral("Tfrm_printer_set"));
    setWindowTitle(QStringLiteral("打印设置"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);

    auto* texts = new QGroupBox(QStringLiteral("小票内容"), this);
    auto* textForm = new QFormLayout(texts);
    textForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_title1 = new QLineEdit(texts);
    m_title2 = new QLineEdit(texts);
    m_footer1 = new QLineEdit(texts);
    m_footer2 = new QLineEdit(texts);
    textForm->addRow(QStringLiteral("销售单标题1："), m_title1);
    textForm->addRow(QStringLiteral("销售单标题2："), m_title2);
    textForm->addRow(QStringLiteral("销售单脚注1："), m_footer1);
    textForm->addRow(QStringLiteral("销售单脚注2："), m_footer2);
    layout->addWidget(texts);

    auto* switches = new QGroupBox(QStringLiteral("结账"), this);
    auto* grid = new QGridLayout(switches);
    m_print = new QCheckBox(QStringLiteral("结账完打印小票"), switches);
    m_display = new QCheckBox(QStringLiteral("开启顾客显示屏"), switches);
    m_drawer = new QCheckBox(QStringLiteral("结账完开启钱箱"), switches);
    m_stamp = new QCheckBox(QStringLiteral("留空白盖发票章"), switches);
    grid->addWidget(m_print, 0, 0);
    grid->addWidget(m_display, 0, 1);
    grid->addWidget(m_drawer, 1, 0);
    grid->addWidget(m_stamp, 1, 1);
    m_width58 = new QRadioButton(QStringLiteral("小票打印机打印宽度为58MM"), switches);
    m_width76 = new QRadioButton(QStringLiteral("小票打印机打印宽度为76MM"), switches);
    auto* widths = new QButtonGroup(this);
    widths->addButton(m_width58);
    widths->addButton(m_width76);
    grid->addWidget(m_width58, 2, 0);
    grid->addWidget(m_width76, 2, 1);
    layout->addWidget(switches);

    auto* ports = new QGroupBox(QStringLiteral("端口"), this);
    auto* portForm = new QFormLayout(ports);
    portForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const QStringList choices = PosPrinterPortChoices();
    // The display's list offers only the serial entries of the port choices, while the printer's
    // list offers all of them.
    QStringList serial;
    for (const QString& p : choices) {
        if (IsSerialPort(p))
            serial.append(p);
    }
    m_port = portList(ports, choices);
    m_portKind = new QLabel(ports);
    m_speed = new QComboBox(ports);
    // Each item carries its speed as data, so settings() reads it with toInt and showSettings
    // finds it with findData.
    for (int speed : PosSerialSpeeds())
        m_speed->addItem(QString::number(speed), speed);
    m_displayPort = portList(ports, serial);
    m_displayKind = new QComboBox(ports);
    // The display kind is kept as the int of the enum in the item data and is cast back in
    // settings().
    m_displayKind->addItem(QStringLiteral("LED（单价/总计/收款/找零灯）"),
                           int(PosPrintSettings::Display::Led));
    m_displayKind->addItem(QStringLiteral("文本（两行20字）"), int(PosPrintSettings::Display::Text));
    m_displaySpeed = new QComboBox(ports);
    for (int speed : PosSerialSpeeds())
        m_displaySpeed->addItem(QString::number(speed), speed);
    portForm->addRow(QStringLiteral("打印机端口："), m_port);
    portForm->addRow(QStringLiteral("打印机类型："), m_portKind);
    portForm->addRow(QStringLiteral("串口速率："), m_speed);
    portForm->addRow(QStringLiteral("顾客显示屏类型："), m_displayKind);
    portForm->addRow(QStringLiteral("顾客显示屏端口："), m_displayPort);
    portForm->addRow(QStringLiteral("顾客显示屏速率："), m_displaySpeed);
    auto* hint = new QLabel(QStringLiteral("打印机端口需 lp 组，串口需 dialout 组；钱箱接在小票打印机上"), ports);
    hint->setToolTip(QStringLiteral("sudo usermod -aG lp $USER（/dev/usb/lp*、/dev/lp*）\n"
                                    "sudo usermod -aG dialout $USER（/dev/ttyUSB*、/dev/ttyACM*、/dev/ttyS*）\n"
                                    "然后重新登录"));
    hint->setStyleSheet(QStringLiteral("color: #555;"));
    portForm->addRow(hint);
    layout->addWidget(ports);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("确  定"), this);
    m_ok->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    m_ok->setAutoDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取  消"), this);
    m_cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    m_cancel->setAutoDefault(false);
    for (QPushButton* b : {m_ok, m_cancel}) {
        b->setMinimumHeight(30);
        b->setMinimumWidth(96);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    // Both the port text and the display switch decide which speed boxes are enabled, so both lead
    // to portChanged.
    connect(m_ok, &QPushButton::clicked, this, [this] { save(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_port, &QComboBox::currentTextChanged, this, [this] { portChanged(); });
    connect(m_display, &QCheckBox::toggled, this, [this] { portChanged(); });

    // Loaded only after every widget and connection exists, so the signals raised while filling
    // reach finished widgets.
    showSettings(LoadPosPrintSettings(m_s.programFolder));
    m_title1->setFocus();
}

void Tfrm_printer_set::showSettings(const PosPrintSettings& s)
{
    m_title1->setText(s.title1);
    m_title2->setText(s.title2);
    m_footer1->setText(s.footer1);
    m_footer2->setText(s.footer2);
    m_print->setChecked(s.printReceipt);
    m_display->setChecked(s.customerDisplay);
    m_drawer->setChecked(s.openDrawer);
    m_stamp->setChecked(s.blankForStamp);
    (s.paperWidth == 76 ? m_width76 : m_width58)->setChecked(true);
    m_printerType = s.printerType;
    choose(m_port, s.printerPort);
    // findData gives -1 for a stored speed that is not offered; qMax turns that into index 0, the
    // first offered speed. The display kind and display speed below fall back the same way.
    m_speed->setCurrentIndex(qMax(0, m_speed->findData(s.serialSpeed)));
    choose(m_displayPort, s.displayPort);
    m_displayKind->setCurrentIndex(qMax(0, m_displayKind->findData(int(s.displayKind))));
    m_displaySpeed->setCurrentIndex(qMax(0, m_displaySpeed->findData(s.displaySpeed)));
    // Called directly because setChecked and setCurrentIndex emit nothing when the value is
    // unchanged, and the label and enabled states must still be set.
    portChanged();
}

// The kind of the chosen port; the speed matters only for a serial printer or a display.
void Tfrm_printer_set::portChanged()
{
    const QString port = m_port->currentText().trimmed();
    if (port.isEmpty())
        m_portKind->setText(QString());
    else if (port.startsWith(QLatin1String("cups:")))
        m_portKind->setText(QStringLiteral("打印队列"));
    else
        m_portKind->setText(IsSerialPort(port) ? QStringLiteral("串口") : QStringLiteral("并口"));
    // The speed is enabled only for a serial port; it stays disabled for an empty port or a queue.
    // settings() still reads its value.
    m_speed->setEnabled(IsSerialPort(port));
    // The display's kind and speed follow the display switch alone, whatever display port is
    // chosen.
    m_displayKind->setEnabled(m_display->isChecked());
    m_displaySpeed->setEnabled(m_display->isChecked());
}

PosPrintSettings Tfrm_printer_set::settings() const
{
    PosPrintSettings s;
    s.title1 = m_title1->text().trimmed();
    s.title2 = m_title2->text().trimmed();
    s.footer1 = m_footer1->text().trimmed();
    s.footer2 = m_footer2->text().trimmed();
    s.printReceipt = m_print->isChecked();
    s.customerDisplay = m_display->isChecked();
    s.openDrawer = m_drawer->isChecked();
    s.blankForStamp = m_stamp->isChecked();
    // Only the 76 mm button is tested, so the width is 58 when neither button is checked.
    s.paperWidth = m_width76->isChecked() ? 76 : 58;
    s.printerType = m_printerType;
    // For an editable list this is the typed text or the chosen item, trimmed the same way as in
    // portChanged.
    s.printerPort = m_port->currentText().trimmed();
    s.serialSpeed = m_speed->currentData().toInt();
    s.displayPort = m_displayPort->currentText().trimmed();
    s.displayKind = PosPrintSettings::Display(m_displayKind->currentData().toInt());
    s.displaySpeed = m_displaySpeed->currentData().toInt();
    return s;
}

void Tfrm_printer_set::save()
{
    const PosPrintSettings s = settings();
    // An empty text means the settings are accepted; otherwise the text is the reason shown to the
    // user.
    const QString problem = PosPrintSettingsProblem(s);
    if (!problem.isEmpty()) {
        m_s.prompter.warn(problem);
        (problem.contains(QStringLiteral("显示屏")) ? m_displayPort : m_port)->setFocus();
        return;
    }
    // When the write fails the dialog stays open, so the user can retry or cancel.
    if (!SavePosPrintSettings(m_s.programFolder, s)) {
        m_s.prompter.error(QStringLiteral("设置不能保存：posset.ini 不能写入!"));
        return;
    }
    accept();
}

} // namespace mzt
