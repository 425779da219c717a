#pragma once

#include "database.h"

#include <QDate>
#include <QList>
#include <QString>

namespace mzt {

// One of the six period reports over audited bills: its tables and what it is filtered by.
struct PeriodReportKind
{
    QString windowClass;     // "Tfrm_report_cgjh"
    QString caption;         // "采购进货报表"
    QString detailTitle;     // "采购进货明细报表"
    QString summaryTitle;    // "采购进货汇总报表"
    QString header;          // 进货主
    QString lines;           // 进货子
    QString warehouseColumn; // 入库仓库
    QString warehouseLabel;  // "入库仓库："
    QString priceColumn;     // 进价 or 售价
    QString partnerColumn;   // 公司名, 客户名称; empty: none
    QString partnerLabel;    // "供应商：", "客户名称："
    QString dateSortCaption;   // "进货日期"
    QString numberSortCaption; // "进货单号"
    QString detailTemplate;  // "zcfrf/gyshzbbsub_report.frf"
    QString summaryTemplate; // "zcfrf/gyshzbbsub_report_main.frf"
};

const QList<PeriodReportKind>& PeriodReportKinds();

struct PeriodReportFilter
{
    QDate from;
    QDate to;
    QString goods;     // part of the goods name
    QString partner;   // part of the partner's name
    QString warehouse; // one warehouse by its whole name; empty: all
    bool detail = true;
    QString sort; // "品名", "商品编码", the kind's date or number caption
};

// Detail: one row per bill, goods, price and warehouse (单号, 日期, 编码, 品名, 数量, 金额, price,
// partner, warehouse); summary: one per goods, price (and partner). Audited bills of the period.
Rows RunPeriodReport(Database& db, const PeriodReportKind& kind, const PeriodReportFilter& f);

// One of the two order fulfilment reports: what was ordered and what the audited bills made
// from those orders (their 发票号 names the order) delivered.
struct OrderReportKind
{
    QString windowClass;   // "Tfrm_report_cgddgl"
    QString caption;       // "采购订单报表"
    QString orderHeader;   // 采购订单主
    QString orderLines;    // 采购订单子
    QString partnerColumn; // 公司名 / 客户名称
    QString partnerLabel;
    QString billHeader;    // 进货主
    QString billLines;     // 进货子
    QString detailTitle;   // "采购订单明细报表"
    QString summaryTitle;  // "采购订单总体汇总表"
    QString detailTemplate;
    QString summaryTemplate;
    QString detailExport;
    QString summaryExport;
};

const QList<OrderReportKind>& OrderReportKinds();

struct OrderReportFilter
{
    QDate from;
    QDate to;
    QString goods;
    QString partner;
    QString site; // empty or "所有站点": all
    bool detail = false;
};

// 编码, (detail: 日期,) 品名, 数量合计 (ordered, as packs), 金额合计, 完成数量 (delivered, as packs;
// "0" when nothing), 完成金额, 数量合计1 (ordered in big units).
Rows RunOrderReport(Database& db, const OrderReportKind& kind, const OrderReportFilter& f);

} // namespace mzt
