#pragma once

#include "datainit.h"

#include <QDialog>
#include <QMap>

class QCheckBox;

namespace mzt {

struct Session;

// "系统初始化": the options of what to keep, "确定初始化" and "取  消".
class Tfrm_syscsh final : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_syscsh(Session& session, QWidget* parent = nullptr);

    QCheckBox* box(InitOption o) const { return m_boxes.value(o); }
    const InitOptions& options() const { return m_options; }
    // "确定初始化": warning, question, then the initialisation; true when it was done.
    bool confirm();
    // "取  消".
    void cancel();

private:
    void showOptions();

    Session& m_s;
    InitOptions m_options;
    QMap<InitOption, QCheckBox*> m_boxes;
};

} // namespace mzt
