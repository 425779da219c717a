#pragma once

#include "billwindow.h"

class QComboBox;

namespace mzt {

// "其它入库管理": opening stock and any other goods that come in. The header holds the
// summary ("摘 要") and a free remark ("附加说明").
class Tfrm_other_input final : public BillWindow
{
    Q_OBJECT
public:
    explicit Tfrm_other_input(Session& session, QWidget* parent = nullptr);

    QComboBox* summaryBox() const { return m_summary; }
    QLineEdit* remarkBox() const { return m_remark; }

protected:
    void buildHeader(QGridLayout* grid) override;
    void readHeader(BillEngine& engine) override;
    void showHeader(const BillEngine& engine) override;
    void setHeaderEditable(bool editable) override;
    QWidget* firstHeaderField() const override;
    QDialog* createQueryWindow() override;

private:
    QComboBox* m_summary = nullptr;
    QLineEdit* m_remark = nullptr;
};

} // namespace mzt
