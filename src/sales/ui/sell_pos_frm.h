#pragma once

#include "database.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class QThread;
class QVBoxLayout;

namespace mzt {

struct Session;
class BillLineEditor;
class BillLineModel;
class CounterPrompter;
class PosLocalCopy;
class PosSale;

// "商场POS销售": the counter. The cursor rests in "条码扫描处:", where barcodes and the
// entries of the keys (\\ // >> == ]] << [[) are typed and confirmed with Enter.
class Tfrm_sell_pos final : public QDialog
{
    Q_OBJECT
public:
    // Empty warehouse and account: the counter's defaults are read when the window is shown.
    Tfrm_sell_pos(Session& session, QWidget* parent = nullptr, const QString& warehouse = {},
                  const QString& account = {});
    // Started without its server (it could not be reached when the program started): the
    // session is over the till's copy, where the user logged in; the counter sells offline and
    // tries the server until it answers.
    Tfrm_sell_pos(Session& localSession, const ConnectionSettings& server, QWidget* parent = nullptr);
    ~Tfrm_sell_pos() override;

    PosSale& sale() { return *m_sale; }
    QLineEdit* barcodeBox() const { return m_barcode; }
    QLineEdit* quantityBox() const { return m_quantity; }
    QLabel* totalLabel() const { return m_total; }
    QLineEdit* cardBox() const { return m_card; }
    BillLineEditor* grid() const { return m_grid; }
    QPushButton* button(const QString& caption) const;

    // The keys of the window.
    void newSale();
    void checkout();
    void parkSale();
    void recall(bool previous);
    void voidSale();
    // "重印小票[F6]": the last paid sale's receipt again, marked 重印.
    void reprintLast();

    // Without its server the counter sells on the till's copy (a statement failing because the
    // connection is gone switches it there by itself); it tries the server every few seconds,
    // posts what was sold meanwhile when it answers, and goes back to it between two sales.
    bool offline() const;
    QLabel* banner() const { return m_banner; }
    void goOffline();
    // One look at the server: when it answers, the queue is posted and, when no sale is being
    // entered, the counter is back on the server.
    void tryServer();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void entered();
    void quantityEntered();
    void takeQuantity();
    void showTotal(const QString& total);
    void refresh();
    void openGoods();
    void openMembers();
    void openSettings();
    void focusBarcode();
    void build();
    // The sale the window shows and works on (on the server, or on the till's copy).
    void attachSale(std::unique_ptr<PosSale> sale);
    BillLineEditor* makeGrid(Session& session, BillLineModel& lines);
    void connectSale();
    void fillSalespeople();
    Session& activeSession();
    bool connectionGone();
    void goOnline();
    void updateBanner(const QString& note = {});
    // The till's copy brought up to date on a thread of its own.
    void refreshCopy();

    Session& m_session;
    std::unique_ptr<CounterPrompter> m_prompter; // the window's messages; tells an outage
    std::unique_ptr<Session> m_serverSession;    // the program's, with the window's messages
    std::unique_ptr<Database> m_ownServer;       // started without its server: made when it answers
    ConnectionSettings m_serverSettings;
    std::unique_ptr<PosLocalCopy> m_local;
    std::unique_ptr<Session> m_offlineSession;
    std::unique_ptr<PosSale> m_sale;
    QVBoxLayout* m_layout = nullptr;
    QLabel* m_banner = nullptr;
    QTimer* m_retry = nullptr;
    QTimer* m_refreshTimer = nullptr;
    QThread* m_refresher = nullptr;
    bool m_switchPending = false;
    bool m_inEntry = false;
    QString m_replayEntry;
    bool m_shownOnce = false;
    bool m_askingCard = false;
    bool m_takingQuantity = false;
    QLineEdit* m_barcode = nullptr;
    QLineEdit* m_quantity = nullptr;
    QComboBox* m_salesperson = nullptr;
    QLineEdit* m_invoice = nullptr;
    QLineEdit* m_rounding = nullptr;
    QLineEdit* m_card = nullptr;
    QLabel* m_memberName = nullptr;
    QLabel* m_memberLevel = nullptr;
    QLabel* m_memberDiscount = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_clock = nullptr;
    QLabel* m_number = nullptr;
    QTimer* m_timer = nullptr;
    BillLineEditor* m_grid = nullptr;
    QList<QPushButton*> m_buttons;
};

} // namespace mzt
