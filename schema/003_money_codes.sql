-- Money codes are unique: a ledger row, a receipt and a payment are each found by their code.
-- Codes made in the same second get a two-digit suffix (see MakeMoneyCode).
create unique index ux_xjmx_zidongbianma on 现金明细表 (自动编码);
drop index ix_xjmx_zidongbianma;
create unique index ux_xssk_bianma on 销售收款表 (收款单编码);
drop index ix_xssk_bianma;
create unique index ux_cgfk_bianma on 采购付款表 (付款单编码);
drop index ix_cgfk_bianma;
-- The cash-flow query reads one account over a date range, newest row first.
create index ix_xjmx_zhanghu_riqi on 现金明细表 (备注, 日期);
create index ix_xssk_kehu_riqi on 销售收款表 (客户名称, 收款日期);
create index ix_cgfk_gys_riqi on 采购付款表 (供应商, 付款日期);
create index ix_xsysk_kehu_zhuangtai on 销售应收款表 (客户名称, 付清状态);
create index ix_cgyfk_gys_zhuangtai on 采购应付款表 (供应商, 付清状态);
