#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace mzt {

struct Session;
class DataGrid;

// "借货人资料管理": the borrowers the lending bill lends to. "开  始" empties and opens the
// fields, "保  存" stores them (a new code is added, a known one changed), "完  成" closes the
// fields again, "删  除" removes the selected borrower (bills naming it stay as they are).
// Clicking a row copies it into the fields.
class Tfrm_jhrzlgl final : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_jhrzlgl(Session& session, QWidget* parent = nullptr);

    DataGrid* grid() const { return m_grid; }
    QLineEdit* codeBox() const { return m_code; }
    QLineEdit* nameBox() const { return m_name; }
    QLineEdit* phoneBox() const { return m_phone; }
    QLineEdit* addressBox() const { return m_address; }
    QPushButton* button(const QString& caption) const;

    void start();
    void finish();
    void save();
    void remove();
    void reload();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setFieldsOpen(bool open);
    void showRow(int row);

    Session& m_s;
    DataGrid* m_grid = nullptr;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_address = nullptr;
    QList<QPushButton*> m_buttons;
};

} // namespace mzt
