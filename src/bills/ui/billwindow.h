#pragma once

// The frame every bill window shares: the toolbar of the bill's life, a header area the
// kind's window fills, the line grid, the read-only footer and the report-design menu. The
// window only forwards: every action goes to the BillEngine, and the toolbar, the fields
// and the grid follow the engine's state and bill.

#include "billengine.h"
#include "billkind.h"
#include "billorders.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QAction;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QToolBar;
class QToolButton;

namespace mzt {

struct Session;
class BillLineEditor;

class BillWindow : public QDialog
{
    Q_OBJECT
public:
    ~BillWindow() override;

    BillEngine& engine() { return *m_engine; }
    const BillKind& kind() const { return m_kind; }
    BillLineEditor* lineEditor() const { return m_lines; }
    QAction* action(BillButton button) const { return m_actions.value(button); }
    QToolBar* toolBar() const { return m_toolBar; }
    // The footer fields by caption: "总额", "审核", "日期", "时间", "操作".
    QLineEdit* footerField(const QString& caption) const { return m_footer.value(caption); }
    QLineEdit* numberField() const { return m_number; }
    QToolButton* designButton() const { return m_designButton; }

    // The toolbar operations, as the buttons run them.
    void newBill();
    void modifyBill();
    void saveBill();
    void cancelEdit();
    void deleteBill();
    void printPreview();
    void openQuery();
    void auditBill();
    void unauditBill();
    // "设计打印报表": the advice, then the designer on the kind's print template.
    void designReport();

    // Closing asks the engine first; a No keeps the window open.
    void done(int result) override;

    // "取订单商品" (F7, while a bill is entered): the order numbered in orderBox, as read, gives
    // the bill its partner (takePartner) and its stored lines; a refused order says why.
    void addTakeOrderAction(const QString& toolTip, QLineEdit* orderBox,
                            std::function<OrderForBill(Database&, const QString& number)> read,
                            std::function<void(const QString& code, const QString& name)> takePartner);
    // What the action does.
    void takeOrder();

protected:
    BillWindow(Session& session, BillKind kind, QWidget* parent = nullptr);

    // Builds the frame around the subclass's header and opens the unaudited list. Call it
    // once, at the end of the subclass's constructor (the hooks below are virtual).
    void setUpWindow();

    // The kind's fields, laid out in the header area (four or six columns work well).
    virtual void buildHeader(QGridLayout* grid) = 0;
    // The fields into the engine's header values, just before a save.
    virtual void readHeader(BillEngine& engine) = 0;
    // The engine's header values into the fields, whenever another bill is shown.
    virtual void showHeader(const BillEngine& engine) = 0;
    // The fields take typing only while a bill is being edited.
    virtual void setHeaderEditable(bool editable) = 0;
    // The first field the cursor goes to on a new bill; nullptr: the first line.
    virtual QWidget* firstHeaderField() const { return nullptr; }
    // The kind's query window over this window's engine; nullptr when the kind has none.
    virtual QDialog* createQueryWindow() = 0;

    Session& session() { return m_session; }
    // A header field switched between typing and showing: a line edit becomes read-only, a
    // combo box disabled; both keep their text fully readable and show the difference by
    // their ground.
    static void setFieldEditable(QWidget* field, bool editable);
    // An editable combo box shows a value; an empty one selects no list entry, so that the
    // arrow keys start again at the first entry.
    static void showChoice(QComboBox* combo, const QString& value);
    // A header drop-down that also takes typing (not added to its list), with no entry chosen.
    static QComboBox* editableChoice(QWidget* parent, const QString& name, const QStringList& items = {},
                                     int minimumLength = 10);
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildToolBar();
    QWidget* buildFooter();
    void applyState(BillState state);
    void showBill();
    void setTotalText(const QString& text);
    // Ends a cell edit still open in the grid, so that what was typed is saved.
    void commitOpenCell();
    // Runs an engine action; a database failure shows the server's message.
    void run(const std::function<void()>& action);

    Session& m_session;
    BillKind m_kind;
    std::unique_ptr<BillEngine> m_engine;
    QToolBar* m_toolBar = nullptr;
    QHash<BillButton, QAction*> m_actions;
    QLabel* m_heading = nullptr;
    QLineEdit* m_number = nullptr;
    BillLineEditor* m_lines = nullptr;
    QHash<QString, QLineEdit*> m_footer;
    QToolButton* m_designButton = nullptr;
    QAction* m_keysHelp = nullptr; // "功能操作键说明", kinds that have one
    bool m_closing = false; // closeRequested: no question
    QLineEdit* m_orderBox = nullptr;
    std::function<OrderForBill(Database&, const QString&)> m_readOrder;
    std::function<void(const QString&, const QString&)> m_takeOrderPartner;
};

} // namespace mzt
