-- What each receipt or payment at the desk (动作单据 = its code) and each netting (动作单据 =
-- the 处理单据 of the remainder row it made) changed on the debt rows of 往来表 (销售应收款表 or
-- 采购应付款表): the row by 处理单据 and code, the change of paid and of owed and the state the
-- row had before. Deleting the payment, or the netting's remainder row, takes back exactly these
-- changes, the party's netted credits with them.
create table if not exists 往来核销 (
    往来表 TEXT NOT NULL,
    动作单据 TEXT NOT NULL,
    处理单据 TEXT NOT NULL,
    债务编码 TEXT NOT NULL,
    已付增加 NUMERIC(19,4) NOT NULL,
    欠款增加 NUMERIC(19,4) NOT NULL,
    原付清状态 TEXT NOT NULL,
    PRIMARY KEY (往来表, 动作单据, 处理单据, 债务编码)
);
