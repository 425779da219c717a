#pragma once

// The program defaults of the page "默认资料设置", kept in bdchange.ini (section
// "currensys"), and the start-up check box of the basic-settings window.

#include "decimal.h"
#include "session.h"

#include <QHash>
#include <functional>
#include <QString>
#include <QStringList>

#include <optional>

namespace mzt {

// The one reading of a discount box labelled 折, shared by every such box: a value above 1
// is 折 (8.8 → 0.88, 9.5 → 0.95), a value from 0 to 1 is already the factor (0.95 → 0.95).
// nullopt for text that is no number, below 0 or above 10.
std::optional<Decimal> DiscountFactorFromBox(const QString& boxText);
// The factor as such a box shows it: 0.88 → "8.8"; a factor up to 0.1 shows as itself
// ("0.1", "0.05"), so the text reads back as the same factor.
QString DiscountBoxTextOf(const Decimal& factor);

struct DefaultSettings
{
    // Bill key (采购入库, 采购退货, 销售出货, 销售退货, 其它入库, 其它出库) → warehouse name.
    QHash<QString, QString> warehouses;
    int decimals = 2; // price decimals, 0 to 4
    // Discount box text in 折 ("8.8", "0" for none); nullopt when the stored value cannot
    // be read, so the box keeps what it shows.
    std::optional<QString> discount;
};

class BasicSettings final
{
public:
    static constexpr int MaxDecimals = 4;

    explicit BasicSettings(Session& session) : m_s(session) {}

    // The names the six warehouse lists offer.
    QStringList warehouseNames();

    DefaultSettings load() const;
    // The box "下次启动时不再显示本窗口" is ticked when 启动提示设置 is "1", read with the
    // default that start-up uses ("0"): the box shows whether the window opens by itself.
    bool startupBoxTicked() const;
    // Writes 启动提示设置 at once: "1" ticked, "0" not. False (and a message) when the
    // file cannot be written.
    bool SetStartupPrompt(bool ticked);

    // "应用": writes the six warehouses, 小数点位数, 小数点位数1 and 销售出货默认折扣;
    // false with a message, writing nothing, when the discount is a number below 0 or above 10.
    bool ApplyDefaultSettings(const DefaultSettings& settings);
    // "保存设置": ApplyDefaultSettings, then "设置成功!". `saved` runs between the two, so a
    // window shows the settings as saved before it says so.
    bool SaveDefaultSettings(const DefaultSettings& settings, const std::function<void()>& saved = {});

    // Stored discount factor → box text: "1" (full price) shows 0, 0.88 shows 8.8.
    static std::optional<QString> discountBoxText(const QString& stored);
    // Box text → stored factor (DiscountFactorFromBox): 8.8 stores 0.88, 0.9 stores 0.9;
    // 0, empty, unreadable or out of range store "1".
    static QString storedDiscount(const QString& boxText);

private:
    bool saveFile();

    Session& m_s;
};

} // namespace mzt
