-- Goods search for terms of one or two characters, which the trigram index cannot serve: every
-- character and every pair of characters of the upper-case 编码, 条码 and 品名 of a goods item,
-- one row per distinct one and item, with the item's 条码 and 编码 so that the rows of one term
-- are read in the order of the search list. 键条码 is '' for no 条码 and "=" before it otherwise
-- (a key column holds no null), which keeps the order of 条码 with its nulls first. The triggers
-- keep the rows in step with every insert, change and delete of a goods row, in its transaction.
create table if not exists 商品字组 (
    字组 TEXT NOT NULL,
    键条码 TEXT NOT NULL,
    键编码 TEXT NOT NULL,
    商品ID INTEGER NOT NULL,
    primary key (字组, 键条码, 键编码, 商品ID)
) without rowid;
create index if not exists ix_shangpin_zizu_id on 商品字组 (商品ID);

-- The character positions of a text: 1 + 个位 + 1000 * 千位 for 个位 and 千位 in 0..999.
create table if not exists 商品字位 (位 INTEGER PRIMARY KEY);
delete from 商品字位;
insert into 商品字位 (位) with recursive n(i) as (select 0 union all select i + 1 from n where i < 999) select i from n;

-- The step may run again over its own objects (a database adopted without its version row).
delete from 商品字组;
insert into 商品字组 (字组, 键条码, 键编码, 商品ID)
    select distinct substr(t.s, 1 + a.位 + 1000 * b.位, w.n), coalesce('=' || t.条码, ''), t.编码, t.ID
    from (select ID, 条码, 编码, upper(编码) as s from 商品 union all select ID, 条码, 编码, upper(条码) from 商品
          union all select ID, 条码, 编码, upper(品名) from 商品) t
    join 商品字位 b on b.位 <= (length(t.s) - 1) / 1000
    join 商品字位 a on a.位 <= length(t.s) - 1 - 1000 * b.位
    join (select 1 as n union all select 2) w
    where t.s <> '';

-- A trigger's statements end mid-line: a statement ends only at the ";" that closes a line.
create trigger if not exists 商品字组_新增 after insert on 商品 begin
    insert into 商品字组 (字组, 键条码, 键编码, 商品ID) select distinct substr(t.s, 1 + a.位 + 1000 * b.位, w.n), coalesce('=' || new.条码, ''), new.编码, new.ID from (select upper(new.编码) as s union all select upper(new.条码) union all select upper(new.品名)) t join 商品字位 b on b.位 <= (length(t.s) - 1) / 1000 join 商品字位 a on a.位 <= length(t.s) - 1 - 1000 * b.位 join (select 1 as n union all select 2) w where t.s <> ''; end;
create trigger if not exists 商品字组_删除 after delete on 商品 begin
    delete from 商品字组 where 商品ID = old.ID; end;
create trigger if not exists 商品字组_修改 after update of ID, 编码, 条码, 品名 on 商品 begin
    delete from 商品字组 where 商品ID = old.ID; insert into 商品字组 (字组, 键条码, 键编码, 商品ID) select distinct substr(t.s, 1 + a.位 + 1000 * b.位, w.n), coalesce('=' || new.条码, ''), new.编码, new.ID from (select upper(new.编码) as s union all select upper(new.条码) union all select upper(new.品名)) t join 商品字位 b on b.位 <= (length(t.s) - 1) / 1000 join 商品字位 a on a.位 <= length(t.s) - 1 - 1000 * b.位 join (select 1 as n union all select 2) w where t.s <> ''; end;
