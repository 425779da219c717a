#pragma once

#include <QString>

#include <optional>

namespace mzt {

class Database;
struct Session;

// The rows of 默认资料表 (keyed by 指针): the sales, receipt and counter defaults.
struct PosDefaults
{
    QString salesWarehouse;   // 指针 "销售管理": POS仓库
    QString salesAccount;     //                 收款去向
    QString receiptWarehouse; // 指针 "进货管理": POS仓库
    QString posWarehouse;     // 指针 "商场POS": POS仓库
    QString posAccount;       //                 收款去向
    bool printReceipt = false; //                POS打印小票
};

// Reads every row; missing rows leave their fields empty. Database errors reach the caller.
PosDefaults LoadPosDefaults(Database& db);

// Empty when the counter's defaults name an existing warehouse (货位.货位名称) and an existing
// cash account (银行帐户表.账户名称); otherwise the text to show ("请先设置POS前台销售的初始资料!").
QString PosDefaultsProblem(Database& db);

// `SavePosDefaults`: validates (the counter's warehouse and account must exist; a named sales
// or receipt warehouse/account too), then replaces the three rows in one transaction, so that a
// failing insert leaves the stored defaults as they were. Shows "保存设置成功！" or the refusal /
// the server's message through the session's prompter. True when saved.
bool SavePosDefaults(Session& session, const PosDefaults& defaults);

} // namespace mzt
