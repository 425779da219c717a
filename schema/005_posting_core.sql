-- The bill headers' 版本 (moved on at every save, audit and un-audit, so that a window acts
-- only on the bill it loaded) is added by the installer where it is missing.
-- Every bill number and money code ever handed out, deleted or not: a number names one
-- document for ever. Numbers and codes already stored are taken at once.
create table if not exists 已发单号 (
    单号 TEXT NOT NULL PRIMARY KEY
);
insert into 已发单号 (单号)
    select distinct n from (
        select 单号 as n from 销售主
        union select 单号 from 销售退货主
        union select 单号 from 进货主
        union select 单号 from 退货主
        union select 单号 from 其它入库主
        union select 单号 from 其它出库主
        union select 单号 from 客户订单主
        union select 单号 from 采购订单主
        union select 单号 from 盘点主
        union select 单号 from 库存调拨主
        union select 单号 from 归还主
        union select 收款单编码 from 销售收款表
        union select 付款单编码 from 采购付款表
        union select 单据 from 存取款表
        union select 编码 from 其它费用收入表
        union select 编码 from 其它费用支出表
        union select 编码 from 现金明细表
        union select 自动编码 from 现金明细表
    ) t where n is not null and n <> ''
    on conflict (单号) do nothing;
