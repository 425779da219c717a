-- The stock journal: one row per movement of one warehouse's stock of one goods item, written
-- in the transaction that moves it and never changed or deleted (an un-audit writes the
-- reversing rows). Every warehouse row and 库存 equal the sum of their rows.
create table if not exists 库存流水 (
    流水号 INTEGER PRIMARY KEY,
    编码 TEXT NOT NULL,
    仓库 TEXT NOT NULL,
    单据类型 TEXT NOT NULL,
    单号 TEXT NOT NULL,
    序号 INTEGER NOT NULL,
    数量 NUMERIC(30,6) NOT NULL,
    金额 NUMERIC(19,4) NOT NULL,
    时间 TEXT NOT NULL,
    操作员 TEXT
);
create index if not exists ix_kcls_bianma_cangku on 库存流水 (编码, 仓库);
create index if not exists ix_kcls_danhao on 库存流水 (单号);
create index if not exists ix_kcls_shijian on 库存流水 (时间);
