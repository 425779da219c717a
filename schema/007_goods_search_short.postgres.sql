-- Goods search for terms of one or two characters, which the trigram indexes cannot serve:
-- every character and every pair of characters of the upper-case 编码, 条码 and 品名 of a goods
-- item, one row per distinct one and item, with the item's 条码 and 编码 (in the collation of
-- 商品) so that the rows of one term are read in the order of the search list. The trigger
-- keeps the rows in step with every insert, change and delete of a goods row, in its
-- transaction.
create table if not exists 商品字组 (
    字组 TEXT NOT NULL,
    键条码 TEXT,
    键编码 TEXT,
    商品ID BIGINT NOT NULL
);
create index if not exists ix_shangpin_zizu on 商品字组 (字组, 键条码, 键编码, 商品ID);
create index if not exists ix_shangpin_zizu_id on 商品字组 (商品ID);

-- The step may run again over its own objects (a database adopted without its version row).
delete from 商品字组;
insert into 商品字组 (字组, 键条码, 键编码, 商品ID)
    select distinct substr(t.s, p, w), t.条码, t.编码, t.ID
    from (select ID, 条码, 编码, upper(编码) as s from 商品 union all select ID, 条码, 编码, upper(条码) from 商品
          union all select ID, 条码, 编码, upper(品名) from 商品) t
    cross join lateral generate_series(1, length(t.s)) p
    cross join generate_series(1, 2) w;

create or replace function 商品字组_维护() returns trigger language plpgsql as '
begin
    if tg_op <> ''INSERT'' then
        delete from 商品字组 where 商品ID = old.ID;
    end if;
    if tg_op <> ''DELETE'' then
        insert into 商品字组 (字组, 键条码, 键编码, 商品ID)
            select distinct substr(t.s, p, w), new.条码, new.编码, new.ID
            from unnest(array[upper(new.编码), upper(new.条码), upper(new.品名)]) as t(s)
            cross join lateral generate_series(1, length(t.s)) p
            cross join generate_series(1, 2) w;
    end if;
    return null;
end';
drop trigger if exists 商品字组_维护 on 商品;
create trigger 商品字组_维护 after insert or delete or update of ID, 编码, 条码, 品名 on 商品
    for each row execute function 商品字组_维护();
