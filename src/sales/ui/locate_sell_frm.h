#pragma once

#include "billquerywindow.h"

class QPushButton;

namespace mzt {

// "销售单据查询": the sales bills by number, remark, customer and date. Opened from the bill
// window it loads the chosen bill there; opened on its own it opens the bill window.
// "重印小票" prints a counter sale's receipt again.
class Tfrm_locate_sell final : public BillQueryWindow
{
    Q_OBJECT
public:
    explicit Tfrm_locate_sell(Session& session, BillEngine* engine = nullptr, QWidget* parent = nullptr);

    // "重印小票": the selected counter sale's receipt printed again; empty, or what to show.
    QString reprintSelected();
    QPushButton* reprintButton() const { return m_reprint; }

private:
    Session& m_session;
    QPushButton* m_reprint = nullptr;
};

} // namespace mzt
