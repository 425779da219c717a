/*
 * Tests BasicSettings, the page that reads and writes default warehouses, price decimals, the
 * sales discount and the start-up prompt key in the [currensys] section of bdchange.ini. It also
 * tests BdChangeSettings, through which other windows read the same file. A test builds a
 * TestSession and may write the file directly with writeFile, then calls settings().reload() so
 * the session sees it. It runs BasicSettings and reads the raw lines back with fileValues, which
 * does not depend on the code under test. The session's prompter records every message, so tests
 * count messages to tell success from refusal. Discounts are typed in 折 (8.8) and stored as
 * factors (0.88).
 */
#include "basicsettings.h"
#include "settings.h"
#include "testdb.h"

#include <QDir>
#include <QFile>

using namespace mzt;

namespace {

// The file as another workstation reads it: its raw key=value lines of [currensys].
QHash<QString, QString> fileValues(const QString& folder)
{
    // A file that is absent or cannot be opened gives an empty hash, so every lookup then yields
    // an empty string.
    QFile f(QDir(folder).filePath(QStringLiteral("bdchange.ini")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QHash<QString, QString> out;
    bool inSection = false;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        // Any header switches the flag, so keys under [database] or other sections are never
        // taken.
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line == QStringLiteral("[currensys]");
            continue;
        }
        // Lines without = or starting with it are skipped. The value keeps everything after the
        // first =, so a=b=c maps a to b=c.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (inSection && eq > 0)
            out.insert(line.left(eq), line.mid(eq + 1));
    }
    return out;
}

void writeFile(const QString& folder, const QString& text)
{
    QFile f(QDir(folder).filePath(QStringLiteral("bdchange.ini")));
    // A failed QVERIFY here only leaves this helper; the test is marked failed but the caller goes
    // on. Truncate replaces whatever the file held before.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

DefaultSettings someDefaults()
{
    DefaultSettings d;
    // One entry for each of the six warehouse keys. 其它出库 is empty to check that an empty value is
    // still written as a key.
    d.warehouses = {{QStringLiteral("采购入库"), QStringLiteral("一号仓")},
                    {QStringLiteral("采购退货"), QStringLiteral("二号仓")},
                    {QStringLiteral("销售出货"), QStringLiteral("门市")},
                    {QStringLiteral("销售退货"), QStringLiteral("退货仓")},
                    {QStringLiteral("其它入库"), QStringLiteral("一号仓")},
                    {QStringLiteral("其它出库"), QString()}};
    d.decimals = 3;
    d.discount = QStringLiteral("8.8");
    return d;
}

} // namespace

class TestSettings final : public QObject
{
    Q_OBJECT

private slots:
    // Text above 1 and below 10 is read as 折 and divided by ten: 8.8 gives 0.88 and 1.5 gives
    // 0.15. Zero, ten, above ten, negative, empty and unparsable text all store 1, the full-price
    // factor.
    void discountStored_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("stored");
        QTest::newRow("8.8 zhe") << "8.8"
                                 << "0.88";
        QTest::newRow("9 zhe") << "9"
                               << "0.9";
        QTest::newRow("9.5 zhe") << "9.5"
                                 << "0.95";
        QTest::newRow("1.5 zhe") << "1.5"
                                 << "0.15";
        // Up to 1 the box already holds the factor, as the member discount boxes read it.
        QTest::newRow("one is full price") << "1"
                                           << "1";
        QTest::newRow("a factor stays") << "0.88"
                                        << "0.88";
        QTest::newRow("above ten is no discount") << "12"
                                                  << "1";
        QTest::newRow("negative is no discount") << "-8"
                                                 << "1";
        QTest::newRow("ten zhe is full price") << "10"
                                               << "1";
        QTest::newRow("zero is no discount") << "0"
                                             << "1";
        QTest::newRow("empty is no discount") << ""
                                              << "1";
        QTest::newRow("unreadable is no discount") << "."
                                                   << "1";
    }
    void discountStored()
    {
        QFETCH(QString, box);
        QFETCH(QString, stored);
        QCOMPARE(BasicSettings::storedDiscount(box), stored);
    }

    // A factor of 1 and the never-set 0 both show 0, the text that storedDiscount turns back into
    // 1. The factors 0.9, 0.88 and 0.95 are multiplied by ten for the box.
    void discountShown_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("box"); // "-": the box keeps what it shows
        QTest::newRow("full price shows 0") << "1"
                                            << "0";
        QTest::newRow("0.9 shows 9") << "0.9"
                                     << "9";
        QTest::newRow("0.88 shows 8.8") << "0.88"
                                        << "8.8";
        QTest::newRow("never set") << "0"
                                   << "0";
        // Shown as the factor, so saving the box unchanged keeps 1折 (not full price).
        QTest::newRow("0.1 shows itself") << "0.1"
                                          << "0.1";
        QTest::newRow("0.95 shows 9.5") << "0.95"
                                        << "9.5";
        QTest::newRow("unreadable") << "abc"
                                    << "-";
    }
    void discountShown()
    {
        QFETCH(QString, stored);
        QFETCH(QString, box);
        const std::optional<QString> shown = BasicSettings::discountBoxText(stored);
        // An empty optional is mapped to -, so the unreadable row expects the box to keep its
        // current text.
        QCOMPARE(shown.value_or(QStringLiteral("-")), box);
    }

    void discountOutOfRangeRefused_data()
    {
        QTest::addColumn<QString>("discount");
        QTest::newRow("above ten") << "88";
        QTest::newRow("below zero") << "-1";
    }
    // The file already holds 0.9. After the refusal it must still hold 0.9 and no warehouse key,
    // so a refused apply writes nothing, not even the valid warehouses, and shows exactly one
    // message. Unlike storedDiscount, which turns 12 into 1, ApplyDefaultSettings refuses values
    // below zero or above ten outright.
    void discountOutOfRangeRefused()
    {
        QFETCH(QString, discount);
        test::TestSession s;
        writeFile(s.folder(), QStringLiteral("[currensys]\n销售出货默认折扣=0.9\n"));
        s.settings().reload();
        DefaultSettings d = someDefaults();
        d.discount = discount;
        QVERIFY(!BasicSettings(s.session()).ApplyDefaultSettings(d));
        QCOMPARE(s.prompter().shown.size(), 1);
        QCOMPARE(fileValues(s.folder()).value(QStringLiteral("销售出货默认折扣")), QStringLiteral("0.9"));
        QCOMPARE(fileValues(s.folder()).value(QStringLiteral("采购入库")), QString());
    }

    void defaultsOfAMissingFile()
    {
        test::TestSession s;
        // The fresh session must not create the file, so load below really runs on the
        // missing-file path.
        QVERIFY(!QFile::exists(QDir(s.folder()).filePath(QStringLiteral("bdchange.ini"))));
        BasicSettings b(s.session());
        // Every warehouse key falls back to 0 one by one, decimals to 2 and the discount text to
        // 0.
        const DefaultSettings d = b.load();
        QCOMPARE(d.warehouses.size(), 6);
        for (const QString& key : BdChangeSettings::warehouseKeys())
            QCOMPARE(d.warehouses.value(key), QStringLiteral("0"));
        QCOMPARE(d.decimals, 2);
        QCOMPARE(d.discount.value_or(QString()), QStringLiteral("0"));
        // Start-up opens the window when the key is missing: the box shows it unticked.
        QVERIFY(!b.startupBoxTicked());
    }

    // 小数点位数 holds a number picture with as many zeros after the point as there are decimals (3
    // gives 0.000, 0 gives a bare 0), and 小数点位数1 holds the count itself. The discount column
    // passes through storedDiscount, so empty and 0 both store 1.
    void applyWritesTheKeys_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("storedDiscount");
        QTest::newRow("three decimals, 8.8 zhe") << 3 << "0.000"
                                                 << "8.8"
                                                 << "0.88";
        QTest::newRow("no decimals, no discount") << 0 << "0"
                                                  << "0"
                                                  << "1";
        QTest::newRow("two decimals, 9 zhe") << 2 << "0.00"
                                             << "9"
                                             << "0.9";
        QTest::newRow("four decimals") << 4 << "0.0000"
                                       << ""
                                       << "1";
    }
    void applyWritesTheKeys()
    {
        QFETCH(int, decimals);
        QFETCH(QString, picture);
        QFETCH(QString, discount);
        QFETCH(QString, storedDiscount);
        test::TestSession s;
        // Keys the page does not edit stay as they were.
        writeFile(s.folder(), QStringLiteral("[currensys]\n启动提示设置=0\n[database]\ndriver=sqlite\n"));
        s.settings().reload();
        DefaultSettings d = someDefaults();
        d.decimals = decimals;
        d.discount = discount;
        // Apply shows no message on success; the confirmation belongs to SaveDefaultSettings, as
        // saveSettingsConfirmsOnlyAfterWriting checks.
        QVERIFY(BasicSettings(s.session()).ApplyDefaultSettings(d));
        QVERIFY(s.prompter().shown.isEmpty());

        const QHash<QString, QString> file = fileValues(s.folder());
        QCOMPARE(file.value(QStringLiteral("采购入库")), QStringLiteral("一号仓"));
        QCOMPARE(file.value(QStringLiteral("采购退货")), QStringLiteral("二号仓"));
        QCOMPARE(file.value(QStringLiteral("销售出货")), QStringLiteral("门市"));
        QCOMPARE(file.value(QStringLiteral("销售退货")), QStringLiteral("退货仓"));
        QCOMPARE(file.value(QStringLiteral("其它入库")), QStringLiteral("一号仓"));
        // contains is checked separately because value() also returns an empty string for a key
        // that is missing.
        QVERIFY(file.contains(QStringLiteral("其它出库")));
        QCOMPARE(file.value(QStringLiteral("其它出库")), QString());
        QCOMPARE(file.value(QStringLiteral("小数点位数")), picture);
        QCOMPARE(file.value(QStringLiteral("小数点位数1")), QString::number(decimals));
        QCOMPARE(file.value(QStringLiteral("销售出货默认折扣")), storedDiscount);
        // The 启动提示设置=0 from the prepared file survives, and the driver line in [database] is
        // checked through a fresh BdChangeSettings that reads the file again.
        QCOMPARE(file.value(QStringLiteral("启动提示设置")), QStringLiteral("0"));
        BdChangeSettings again(s.folder());
        QCOMPARE(again.connection().driver, QStringLiteral("sqlite"));

        // What the readers of the other windows see, and the page on its next opening.
        QCOMPARE(again.pricePicture(), picture);
        QCOMPARE(again.salesDiscount(QStringLiteral("1")), storedDiscount);
        QCOMPARE(again.defaultWarehouse(QStringLiteral("销售出货")), QStringLiteral("门市"));
        s.settings().reload();
        const DefaultSettings back = BasicSettings(s.session()).load();
        QCOMPARE(back.decimals, decimals);
        QCOMPARE(back.warehouses.value(QStringLiteral("采购退货")), QStringLiteral("二号仓"));
        // load shows a stored 1 as 0, so rows that store 1 expect 0. The others expect the typed 折
        // back: 0.88 reads as 8.8 and 0.9 as 9.
        QCOMPARE(back.discount.value_or(QString()),
                 storedDiscount == QStringLiteral("1") ? QStringLiteral("0") : discount);
    }

    // Only some keys are present: the ones given are taken, and the missing warehouses still fall
    // back to 0.
    void readsAFileWrittenElsewhere()
    {
        test::TestSession s;
        writeFile(s.folder(),
                  QStringLiteral("[currensys]\n销售退货=二号仓\n小数点位数1=3\n销售出货默认折扣=0.95\n"
                                 "启动提示设置=0\n"));
        s.settings().reload();
        BasicSettings b(s.session());
        const DefaultSettings d = b.load();
        QCOMPARE(d.warehouses.value(QStringLiteral("销售退货")), QStringLiteral("二号仓"));
        QCOMPARE(d.warehouses.value(QStringLiteral("采购入库")), QStringLiteral("0"));
        QCOMPARE(d.decimals, 3);
        // The stored factor 0.95 comes back in 折 as 9.5.
        QCOMPARE(d.discount.value_or(QString()), QStringLiteral("9.5"));
        // An explicit 0 leaves the box unticked, just like a missing key.
        QVERIFY(!b.startupBoxTicked());
    }

    // Each call writes the file at once, without ApplyDefaultSettings and without any message:
    // true writes 1 and false writes 0.
    void startupBoxWritesAtOnce()
    {
        test::TestSession s;
        BasicSettings b(s.session());
        QVERIFY(b.SetStartupPrompt(true));
        QCOMPARE(fileValues(s.folder()).value(QStringLiteral("启动提示设置")), QStringLiteral("1"));
        QVERIFY(b.SetStartupPrompt(false));
        QCOMPARE(fileValues(s.folder()).value(QStringLiteral("启动提示设置")), QStringLiteral("0"));
        // Start-up reads the key with "0": the window opens again next time.
        QCOMPARE(BdChangeSettings(s.folder()).startupPrompt(QStringLiteral("0")), QStringLiteral("0"));
        QVERIFY(s.prompter().shown.isEmpty());
    }

    // A normal save must show exactly 设置成功!, and only after the file is written.
    void saveSettingsConfirmsOnlyAfterWriting()
    {
        test::TestSession s;
        QVERIFY(BasicSettings(s.session()).SaveDefaultSettings(someDefaults()));
        QCOMPARE(s.prompter().texts(), QStringList{"设置成功!"});

        // A folder that cannot take the file.
        BdChangeSettings unwritable(QDir(s.folder()).filePath(QStringLiteral("missing/folder")));
        // Same database, prompter and login, but a BdChangeSettings rooted in a folder that does
        // not exist, so the write fails. The save must then return false with a single error
        // message and no success text.
        Session broken{s.db(), s.prompter(), s.login(), unwritable, s.folder()};
        s.prompter().clear();
        QVERIFY(!BasicSettings(broken).SaveDefaultSettings(someDefaults()));
        QCOMPARE(s.prompter().shown.size(), 1);
        QCOMPARE(s.prompter().shown.first().kind, MessageKind::Error);
        QVERIFY(!s.prompter().texts().contains(QStringLiteral("设置成功!")));
    }

    void warehouseListsOfferTheWarehouses()
    {
        test::TestSession s;
        const QString insert = QStringLiteral("insert into 货位(货位编码,货位名称) values (?,?)");
        // Inserted out of code order; only the count and membership are checked, not the order of
        // the names.
        s.db().exec(insert, {QStringLiteral("02"), QStringLiteral("二号仓")});
        s.db().exec(insert, {QStringLiteral("01"), QStringLiteral("一号仓")});
        const QStringList names = BasicSettings(s.session()).warehouseNames();
        QCOMPARE(names.size(), 2);
        QVERIFY(names.contains(QStringLiteral("一号仓")));
        QVERIFY(names.contains(QStringLiteral("二号仓")));
    }
};

MZT_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
