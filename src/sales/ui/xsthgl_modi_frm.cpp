#include "xsthgl_modi_frm.h"

#include "salesbills.h"
#include "xsthgl_modi_loc_frm.h"

#include <QLabel>

namespace mzt {

Tfrm_xsthgl_modi::Tfrm_xsthgl_modi(Session& session, QWidget* parent)
    : CustomerBillWindow(session, salesReturnKind(),
                         Extras{false, false, false, QStringLiteral("你上次卖给客户的价格")}, parent)
{
    setUpWindow();
    // The window is titled by the kind; its heading names the business.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->text() == kind().id.caption)
            label->setText(QStringLiteral("客户销售退货"));
    }
}

QDialog* Tfrm_xsthgl_modi::createQueryWindow()
{
    return new Tfrm_xsthgl_modi_loc(session(), &engine(), this);
}

} // namespace mzt
