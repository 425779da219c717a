#pragma once

#include "customerbillwindow.h"

namespace mzt {

// "客户退货管理": goods a customer brings back. The customer header of the sales bill,
// without order number, arrears and zero-stock switch (a return adds stock).
class Tfrm_xsthgl_modi final : public CustomerBillWindow
{
    Q_OBJECT
public:
    explicit Tfrm_xsthgl_modi(Session& session, QWidget* parent = nullptr);

protected:
    QDialog* createQueryWindow() override;
};

} // namespace mzt
