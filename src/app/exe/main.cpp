#include "numbers.h"
#include "bookscheck.h"
#include "database.h"
#include "instancelock.h"
#include "loginlogic.h"
#include "functiontable.h"
#include "posoffline.h"
#include "rights.h"
#include "sell_pos_frm.h"
#include "programfolder.h"
#include "quickcode.h"
#include "schema.h"
#include "session.h"
#include "settings.h"
#include "connection_frm.h"
#include "main_frm.h"
#include "qtprompter.h"
#include "screenfit.h"
#include "userlogin_frm.h"
#include "windowregistry.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QTranslator>

#include <cstdio>
#include <stdexcept>
#include <memory>

using namespace mzt;

namespace {

// The last boundary of every event: an error that a window let through is shown, and the
// program keeps running instead of ending with the window's work half shown.
class GuardedApplication final : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const DbError& e) {
            QMessageBox::critical(nullptr, QStringLiteral("操作提示"), e.message());
        } catch (const std::overflow_error&) {
            QMessageBox::critical(nullptr, QStringLiteral("操作提示"),
                                  QStringLiteral("数值超出允许范围,操作没有完成!"));
        } catch (const std::exception& e) {
            QMessageBox::critical(nullptr, QStringLiteral("操作提示"),
                                  QStringLiteral("操作没有完成: ") + QString::fromLocal8Bit(e.what()));
        }
        return false;
    }
};

void loadTranslations(QApplication& app)
{
    auto* qt = new QTranslator(&app);
    if (qt->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qt);
}

// A second copy finds the first one listening and asks it to come to the front.
bool raiseRunningCopy(const QString& serverName)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(500))
        return false;
    socket.write("raise");
    socket.waitForBytesWritten(500);
    socket.disconnectFromServer();
    return true;
}

void applyConnectionOptions(const QCommandLineParser& p, ConnectionSettings& c)
{
    if (p.isSet(QStringLiteral("driver")))
        c.driver = p.value(QStringLiteral("driver")).toLower();
    if (p.isSet(QStringLiteral("host")))
        c.host = p.value(QStringLiteral("host"));
    if (p.isSet(QStringLiteral("port")))
        c.port = p.value(QStringLiteral("port")).toInt();
    if (p.isSet(QStringLiteral("dbname")))
        c.name = p.value(QStringLiteral("dbname"));
    if (p.isSet(QStringLiteral("user")))
        c.user = p.value(QStringLiteral("user"));
    if (p.isSet(QStringLiteral("password")))
        c.password = p.value(QStringLiteral("password"));
}

// --check-books: the check of the books on the configured database, its findings and the rows
// checked per rule on standard output, the progress on standard error. 0 when every rule
// agrees, 1 when anything disagrees, 2 when the check could not run.
int checkBooks(const ConnectionSettings& connection)
{
    try {
        Database db(connection);
        // The check only reads: a database whose schema is not this program's is left alone.
        if (const int version = SchemaInstaller::currentVersion(db); version != SchemaInstaller::latestVersion()) {
            std::fprintf(stderr, "%s\n",
                         qPrintable(QStringLiteral("数据库的表结构版本是 %1, 本程序需要 %2: 请先用 --init-schema 创建或升级表结构")
                                        .arg(version)
                                        .arg(SchemaInstaller::latestVersion())));
            return 2;
        }
        int shown = -1;
        BooksCheckOptions options;
        options.progress = [&shown](double fraction, const QString& text) {
            const int percent = int(fraction * 100);
            if (percent == shown)
                return;
            shown = percent;
            std::fprintf(stderr, "%3d%% %s\n", percent, qPrintable(text));
        };
        const BooksCheckResult result = BooksCheck(db).Run(options);
        for (const QString& line : result.textLines())
            std::printf("%s\n", qPrintable(line));
        return result.clean() ? 0 : 1;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 2;
    }
}


// The server cannot be reached at start: a till whose copy of the server's data holds goods
// may sell offline instead. -1 when it does not (the connection dialog follows), else the
// program's exit code.
int offerOfflineCounter(const QString& folder, const ConnectionSettings& server, BdChangeSettings& settings,
                        Prompter& prompter, const QString& why)
{
    if (server.driver.compare(QStringLiteral("sqlite"), Qt::CaseInsensitive) == 0 ||
        !QFile::exists(PosLocalCopy::filePath(folder)))
        return -1;
    std::unique_ptr<PosLocalCopy> local;
    QDateTime copied;
    try {
        local = std::make_unique<PosLocalCopy>(folder);
        if (!local->usable())
            return -1;
        copied = local->lastRefresh();
    } catch (const DbError&) {
        return -1;
    }
    if (!prompter.ask(QStringLiteral("无法连接服务器:\n%1\n\n本机有离线收银资料(更新于 %2),要离线收银吗？")
                          .arg(why, copied.toString(QStringLiteral("yyyy-MM-dd hh:mm"))),
                      QStringLiteral("服务器连接中断")))
        return -1;
    LoginContext login;
    login.LockState = QStringLiteral("OK");
    login.ComputerName = QStringLiteral("本地计算机");
    Session session{local->db(), prompter, login, settings, folder};
    {
        TFrmUserLogin dialog(session);
        dialog.prepare(0);
        if (dialog.exec() != QDialog::Accepted || !login.loggedIn)
            return 0;
    }
    for (const FunctionEntry& f : functionTable()) {
        if (f.window == Action::PosStart && !f.right.isEmpty() && !CheckRight(session, f.right))
            return 0;
    }
    try {
        Tfrm_sell_pos counter(session, server);
        counter.exec();
    } catch (const DbError& e) {
        prompter.error(e.message());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mingzetong"));
    QApplication::setApplicationDisplayName(QStringLiteral("铭泽通"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    loadTranslations(app);
    // Shop counters often have 1024×768 screens: no window opens larger than its screen.
    app.installEventFilter(new ScreenFitter(&app));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("铭泽通进销存财务一体化"));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("folder"), QStringLiteral("程序文件夹 (默认 ~/.local/share/mingzetong, 或环境变量 MZT_HOME)"),
         QStringLiteral("dir")},
        {QStringLiteral("driver"), QStringLiteral("数据库: sqlite 或 postgresql"), QStringLiteral("driver")},
        {QStringLiteral("host"), QStringLiteral("PostgreSQL 服务器"), QStringLiteral("host")},
        {QStringLiteral("port"), QStringLiteral("PostgreSQL 端口"), QStringLiteral("port")},
        {QStringLiteral("dbname"), QStringLiteral("数据库名 (默认 zcxslj)"), QStringLiteral("name")},
        {QStringLiteral("user"), QStringLiteral("数据库用户 (默认 qrvotn)"), QStringLiteral("user")},
        {QStringLiteral("password"), QStringLiteral("数据库密码"), QStringLiteral("password")},
        {QStringLiteral("save-connection"), QStringLiteral("把以上连接设置写入 bdchange.ini 的 [database] 节")},
        {QStringLiteral("init-schema"), QStringLiteral("创建或升级所配置数据库的表结构, 然后退出")},
        {QStringLiteral("check-books"),
         QStringLiteral("校验所配置数据库的帐目(库存、单据、往来、帐户), 列出不符之处然后退出; 有不符时退出码非零")},
    });
    parser.process(app);

    if (!QuickCodesAvailable()) {
        std::fprintf(stderr, "%s\n", qPrintable(quickCodesUnavailableText()));
        QMessageBox::critical(nullptr, QStringLiteral("操作提示"), quickCodesUnavailableText());
        return 1;
    }

    const QString folder = ProgramFolder::resolve(parser.value(QStringLiteral("folder")));
    const QString prepareError = ProgramFolder::prepare(folder);
    if (!prepareError.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(prepareError));
        QMessageBox::critical(nullptr, QStringLiteral("操作提示"), prepareError);
        return 1;
    }
    BdChangeSettings settings(folder);
    SetPricePicture(settings.pricePicture());
    ConnectionSettings connection = settings.connection();
    applyConnectionOptions(parser, connection);
    if (parser.isSet(QStringLiteral("save-connection"))) {
        settings.setConnection(connection);
        settings.save();
    }

    if (parser.isSet(QStringLiteral("init-schema"))) {
        try {
            Database db(connection);
            const int before = SchemaInstaller::currentVersion(db);
            const int after = SchemaInstaller::install(db);
            std::printf("schema version %d -> %d\n", before, after);
            return 0;
        } catch (const DbError& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            return 1;
        }
    }

    if (parser.isSet(QStringLiteral("check-books")))
        return checkBooks(connection);

    // One copy per program folder. The lock file decides without a race; only its holder
    // clears and opens the local server by which a later copy raises it.
    InstanceLock instanceLock(folder);
    const QString serverName = InstanceLock::serverName(folder);
    if (!instanceLock.acquire()) {
        if (!instanceLock.error().isEmpty()) {
            QMessageBox::critical(nullptr, QStringLiteral("操作提示"), instanceLock.error());
            return 1;
        }
        raiseRunningCopy(serverName);
        QMessageBox::warning(nullptr, QStringLiteral("铭泽通"), QStringLiteral("警告！！！另一个程序实例已经在运行铭泽通!"));
        return 0;
    }
    QLocalServer::removeServer(serverName);
    QLocalServer instance;
    instance.listen(serverName);

    QtPrompter prompter;
    std::unique_ptr<Database> db;
    // A database that cannot be reached says why and with which settings, and lets the user
    // change them; only "退出" ends the program.
    for (;;) {
        try {
            db = std::make_unique<Database>(connection);
            SchemaInstaller::install(*db);
            break;
        } catch (const DbError& e) {
            db.reset();
            if (const int code = offerOfflineCounter(folder, connection, settings, prompter, e.message()); code >= 0)
                return code;
            Tfrm_connection dialog(connection, e.message());
            if (dialog.exec() != QDialog::Accepted)
                return 1;
            connection = dialog.settings();
            if (connection.driver == QStringLiteral("sqlite") && !connection.sqliteFile.isEmpty())
                connection.sqliteFile = QDir(folder).absoluteFilePath(connection.sqliteFile);
            if (dialog.saveRequested()) {
                settings.setConnection(connection);
                settings.save();
            }
        }
    }

    LoginContext login;
    Session session{*db, prompter, login, settings, folder};
    registerAllWindows();

    Tfrm_main mainWindow(session);
    QObject::connect(&instance, &QLocalServer::newConnection, &mainWindow, [&] {
        while (QLocalSocket* s = instance.nextPendingConnection())
            s->deleteLater();
        if (mainWindow.isMinimized())
            mainWindow.showMaximized();
        mainWindow.raise();
        mainWindow.activateWindow();
    });
    prompter.message(GreetingText());

    login.LockState = QStringLiteral("OK");
    login.ComputerName = QStringLiteral("本地计算机");
    {
        TFrmUserLogin dialog(session);
        dialog.prepare(qEnvironmentVariableIsSet("MZT_NO_SPLASH") ? 0 : 1500);
        if (dialog.exec() != QDialog::Accepted || !login.loggedIn)
            return 0;
    }
    bool posOnly = false;
    try {
        posOnly = IsPosOnlyUser(session);
    } catch (const DbError& e) {
        prompter.error(e.message());
        return 1;
    }
    if (posOnly) {
        // Such a user gets the POS window only (after the same start check as the main
        // window's entry, which shows its own database errors); the program ends when it closes.
        FunctionEntry pos;
        for (const FunctionEntry& f : functionTable())
            if (f.window == Action::PosStart)
                pos = f;
        if (Tfrm_main::isAvailable(pos))
            mainWindow.startPos(pos);
        else
            prompter.warn(noRightText());
        return 0;
    }
    mainWindow.applyAdministratorVisibility();
    mainWindow.showLoggedIn();
    if (OpensSettingsAtStart(session)) {
        for (const FunctionEntry& f : functionTable())
            if (f.window == QStringLiteral("Tfrm_jczlsz") && f.setupPage == 6 && Tfrm_main::isAvailable(f))
                mainWindow.run(f);
    }
    // Without a window manager a maximised window keeps its size: fill the screen first.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        mainWindow.setGeometry(screen->availableGeometry());
    mainWindow.showMaximized();
    return app.exec();
}
