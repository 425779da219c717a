/*
 * Builds the connection window from a server configuration, checks that the server boxes show and
 * the file box hides, then edits the host and port and reads settings() back. The host comes back
 * trimmed and the untouched fields come back unchanged.
 */
#include "connection_frm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

using namespace mzt;

// The connection window shows the settings in use and gives back what the user changed.
class TestConnectionWindow final : public QObject
{
    Q_OBJECT

private slots:
    void showsAndReturnsTheSettings()
    {
        ConnectionSettings c;
        c.driver = QStringLiteral("postgresql");
        c.host = QStringLiteral("192.168.1.10");
        c.port = 5433;
        c.name = QStringLiteral("shop");
        c.user = QStringLiteral("clerk");
        c.password = QStringLiteral("secret");
        Tfrm_connection w(c, QStringLiteral("connection refused"));
        w.show();
        QVERIFY(w.hostBox()->isVisible());
        QVERIFY(!w.fileBox()->isVisible());
        QCOMPARE(w.portBox()->value(), 5433);
        // The password box masks its text.
        QCOMPARE(w.passwordBox()->echoMode(), QLineEdit::Password);

        w.hostBox()->setText(QStringLiteral(" 10.0.0.2 "));
        w.portBox()->setValue(5432);
        const ConnectionSettings back = w.settings();
        QCOMPARE(back.driver, QStringLiteral("postgresql"));
        QCOMPARE(back.host, QStringLiteral("10.0.0.2"));
        QCOMPARE(back.port, 5432);
        QCOMPARE(back.name, QStringLiteral("shop"));
        QCOMPARE(back.user, QStringLiteral("clerk"));
        QCOMPARE(back.password, QStringLiteral("secret"));

        // The embedded database: its file instead of the server's boxes.
        w.driverBox()->setCurrentIndex(0);
        QVERIFY(w.fileBox()->isVisible());
        QVERIFY(!w.hostBox()->isVisible());
        w.fileBox()->setText(QStringLiteral("data/other.db"));
        QCOMPARE(w.settings().driver, QStringLiteral("sqlite"));
        QCOMPARE(w.settings().sqliteFile, QStringLiteral("data/other.db"));
        // No save button was pressed, so saveRequested stays false.
        QVERIFY(!w.saveRequested());
    }
};

QTEST_MAIN(TestConnectionWindow)
#include "tstui_connection.moc"
