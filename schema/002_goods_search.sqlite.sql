-- Goods search on SQLite: a trigram full-text index over 编码, 条码, 品名 and 备注 of 商品,
-- so that "contains" searches of three or more characters read the index instead of every
-- goods row. The index keeps no copy of the text (it reads 商品 by its ID); the triggers
-- keep it in step with every insert, change and delete of a goods row.
create virtual table 商品检索 using fts5(
    编码, 条码, 品名, 备注,
    content = '商品', content_rowid = 'ID', tokenize = 'trigram'
);
insert into 商品检索 (商品检索) values ('rebuild');

create trigger 商品检索_新增 after insert on 商品 begin
    insert into 商品检索 (rowid, 编码, 条码, 品名, 备注) values (new.ID, new.编码, new.条码, new.品名, new.备注); end;
create trigger 商品检索_删除 after delete on 商品 begin
    insert into 商品检索 (商品检索, rowid, 编码, 条码, 品名, 备注)
        values ('delete', old.ID, old.编码, old.条码, old.品名, old.备注); end;
-- The old entry must leave the index before the new one goes in; a statement ends only at
-- the ";" that closes a line, so the first one closes mid-line.
create trigger 商品检索_修改 after update of ID, 编码, 条码, 品名, 备注 on 商品 begin
    insert into 商品检索 (商品检索, rowid, 编码, 条码, 品名, 备注)
        values ('delete', old.ID, old.编码, old.条码, old.品名, old.备注); insert into 商品检索 (rowid, 编码, 条码, 品名, 备注)
        values (new.ID, new.编码, new.条码, new.品名, new.备注); end;

-- The search list pages through its matches in this order.
create index ix_shangpin_tiaoma_bianma on 商品 (条码, 编码);
