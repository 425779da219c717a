-- One price per customer and goods item: a sale writes it with one upsert, so two workstations
-- saving at once can no longer each add a row. Pairs stored twice before this step keep one
-- row (the highest price of the pair).
create table 客户售价_合并 (
    商品编码 TEXT,
    客户编码 TEXT,
    最近售价 NUMERIC(30,6)
);
insert into 客户售价_合并 (商品编码, 客户编码, 最近售价)
    select 商品编码, 客户编码, max(最近售价) from 客户售价 group by 商品编码, 客户编码;
delete from 客户售价;
insert into 客户售价 (商品编码, 客户编码, 最近售价)
    select 商品编码, 客户编码, 最近售价 from 客户售价_合并;
drop table 客户售价_合并;
drop index if exists ix_khsj_kehu_shangpin;
create unique index if not exists ux_khsj_kehu_shangpin on 客户售价 (客户编码, 商品编码);
