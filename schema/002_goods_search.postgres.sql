-- Goods search on PostgreSQL: trigram indexes (pg_trgm) on the upper-case text of 编码,
-- 条码, 品名 and 备注, which serve upper(column) like upper(pattern) for "contains"
-- searches of three or more characters. New entries go straight into the index
-- (fastupdate off): a pending list would be read through at every search until the next vacuum.
create extension if not exists pg_trgm;
create index ix_shangpin_bianma_trgm on 商品 using gin (upper(编码) gin_trgm_ops) with (fastupdate = off);
create index ix_shangpin_tiaoma_trgm on 商品 using gin (upper(条码) gin_trgm_ops) with (fastupdate = off);
create index ix_shangpin_pinming_trgm on 商品 using gin (upper(品名) gin_trgm_ops) with (fastupdate = off);
create index ix_shangpin_beizhu_trgm on 商品 using gin (upper(备注) gin_trgm_ops) with (fastupdate = off);

-- The search list pages through its matches in this order.
create index ix_shangpin_tiaoma_bianma on 商品 (条码, 编码);
