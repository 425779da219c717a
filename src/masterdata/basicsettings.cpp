/*
 * Reads and writes the program defaults and the start-up flag through the session's settings, and
 * converts the sales discount between the stored factor and the 折 text of a box. Every write
 * changes the settings first. Then saveFile writes the file and shows a message when it cannot.
 * ApplyDefaultSettings checks the discount before it writes anything.
 */
#include "basicsettings.h"

#include "numbers.h"

#include "database.h"
#include "decimal.h"
#include "lists.h"
#include "prompter.h"
#include "settings.h"

namespace mzt {

namespace {

const QString startupKey = QStringLiteral("启动提示设置");
const QString discountKey = QStringLiteral("销售出货默认折扣");

} // namespace

std::optional<Decimal> DiscountFactorFromBox(const QString& boxText)
{
    const std::optional<Decimal> d = Decimal::parse(boxText.trimmed());
    // A number from 0 to 1 is taken as the factor itself, so "1" is full price; above 1 it is 折
    // and is divided by ten: "8.8" gives 0.88.
    if (!d || d->isNegative() || *d > Decimal(10))
        return std::nullopt;
    if (*d > Decimal(1))
        return *d / Decimal(10);
    return d;
}

QString DiscountBoxTextOf(const Decimal& factor)
{
    // Ten times a factor up to 0.1 is at most 1 and would read back as a factor, so such factors
    // show unscaled: 0.05 shows as "0.05", not "0.5".
    if (factor <= Decimal::fromText(u"0.1"))
        return factor.toString();
    return (factor * Decimal(10)).toString();
}

QStringList BasicSettings::warehouseNames()
{
    QStringList names;
    try {
        FillNameList(m_s.db, 0, names);
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
    return names;
}

std::optional<QString> BasicSettings::discountBoxText(const QString& stored)
{
    const QString t = stored.trimmed();
    // The stored full-price factor "1" shows as 0, meaning no discount; text that is no number
    // gives nullopt.
    if (t == QStringLiteral("1"))
        return QStringLiteral("0");
    const std::optional<Decimal> d = Decimal::parse(t);
    if (!d)
        return std::nullopt;
    return DiscountBoxTextOf(*d);
}

QString BasicSettings::storedDiscount(const QString& boxText)
{
    const std::optional<Decimal> d = DiscountFactorFromBox(boxText);
    // A zero factor stores "1", full price, just as unreadable or out-of-range text does.
    if (d && *d > Decimal())
        return d->toString();
    return QStringLiteral("1");
}

DefaultSettings BasicSettings::load() const
{
    const BdChangeSettings& ini = m_s.settings;
    DefaultSettings out;
    for (const QString& key : BdChangeSettings::warehouseKeys())
        out.warehouses.insert(key, ini.defaultWarehouse(key));
    // A stored count outside 0 to MaxDecimals is clamped: 7 reads as 4 and -1 as 0.
    out.decimals = qBound(0, ini.priceDecimals(), MaxDecimals);
    out.discount = discountBoxText(ini.salesDiscount(QStringLiteral("0")));
    return out;
}

bool BasicSettings::startupBoxTicked() const
{
    return m_s.settings.startupPrompt(QStringLiteral("0")) == QStringLiteral("1");
}

bool BasicSettings::saveFile()
{
    if (m_s.settings.save())
        return true;
    m_s.prompter.error(QStringLiteral("无法写入设置文件") + BdChangeSettings::fileName() +
                       QStringLiteral(",设置没有保存!"));
    return false;
}

bool BasicSettings::SetStartupPrompt(bool ticked)
{
    m_s.settings.setStartupPrompt(ticked);
    return saveFile();
}

bool BasicSettings::ApplyDefaultSettings(const DefaultSettings& settings)
{
    const QString discount = settings.discount.value_or(QString()).trimmed();
    // Only a number out of range is refused; text that is no number passes, and storedDiscount
    // writes "1" for it.
    if (Decimal::parse(discount) && !DiscountFactorFromBox(discount)) {
        m_s.prompter.warn(QStringLiteral("请输入正确的折扣(0到10之间的数字)!"));
        return false;
    }
    BdChangeSettings& ini = m_s.settings;
    for (const QString& key : BdChangeSettings::warehouseKeys())
        ini.setDefaultWarehouse(key, settings.warehouses.value(key));
    ini.setPriceDecimals(qBound(0, settings.decimals, MaxDecimals));
    ini.setSalesDiscount(storedDiscount(discount));
    if (!saveFile())
        return false;
    // Lists opened from now on show prices in the new picture.
    SetPricePicture(ini.pricePicture());
    return true;
}

bool BasicSettings::SaveDefaultSettings(const DefaultSettings& settings, const std::function<void()>& saved)
{
    if (!ApplyDefaultSettings(settings))
        return false;
    if (saved)
        saved();
    m_s.prompter.message(QStringLiteral("设置成功!"));
    return true;
}

} // namespace mzt
