#pragma once

#include "database.h"

#include <QDate>
#include <QString>

namespace mzt {

enum class CostMethod
{
    FirstInFirstOut, // the 进价 recorded on each sales line (销售子.成本价, 进货子.原进价)
    WeightedAverage, // Σ金额 ÷ Σ数量 of every audited goods receipt line of the goods name
};

// The filters of the statistics screens. Empty texts filter nothing. Salesperson, area and
// street are chosen from lists and match exactly; goods, customer and supplier names match
// anywhere in the name.
struct StatisticsFilter
{
    QDate from;
    QDate to;
    QString salesperson;
    QString area;   // 客户.所处片区
    QString street; // 客户.所处街区
    QString goods;
    QString customer; // only when someCustomers
    QString supplier; // only when someSuppliers
    bool someCustomers = false;
    bool someSuppliers = false;
    CostMethod cost = CostMethod::FirstInFirstOut;
};

// The seven business statistics over audited bills of a period. Each is computed per call on
// the connection (no work tables shared between workstations); the databases group and sum,
// every derived figure (cost, gross profit, rate, weighted price) is worked out here in exact
// decimals. Counter sales count like any sale: the customer table is joined only to filter by
// area or street. A line with amount 0 or less is a free line: the sales and purchase figures
// leave it out and the promotion screens count only such lines.
class Statistics final
{
public:
    explicit Statistics(Database& db) : m_db(db) {}

    // 客户销售毛利核算: 客户名称, 编码, 品名, 单位, 数量, 金额, 成本价, 毛利, 毛利率 (first in, first
    // out: one row per recorded cost; weighted: one per customer and goods).
    Rows CustomerGrossProfit(const StatisticsFilter& f);
    // 商品销售毛利核算: 编码, 品名, 单位, 数量, 金额, 成本价, 毛利, 毛利率.
    Rows GoodsGrossProfit(const StatisticsFilter& f);
    // 商品销售促销情况: 客户名称, 编码, 品名, 单位, 数量, 成本价 (the free goods given away).
    Rows CustomerPromotions(const StatisticsFilter& f);
    // 客户销售汇总表: 客户名称, 编码, 品名, 单位, 销售数量, 销售金额, 退货数量, 退货金额, 赠送数量
    // (returns and free goods of that customer; returns of goods not sold in the period too).
    Rows CustomerSales(const StatisticsFilter& f);
    // 供应商进货汇总表: 供商名称, 编码, 品名, 单位, 进货数量, 进货金额, 退货数量, 退货金额, 赠送数量.
    Rows SupplierPurchases(const StatisticsFilter& f);
    // 供商进货促销情况: 公司名, 日期, 编码, 单位, 进货品名, 数量, 促销金额.
    Rows SupplierPromotions(const StatisticsFilter& f);
    // 业务员业绩: 业务员, 客户名称, 编码, 品名, 单位, 数量, 金额.
    Rows SalespersonResults(const StatisticsFilter& f);

    // The refusal of a goods name with square brackets, or empty.
    static QString BracketProblem(const QString& goods);

private:
    Database& m_db;
};

} // namespace mzt
