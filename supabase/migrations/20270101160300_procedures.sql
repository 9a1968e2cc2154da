-- The remote procedures the program calls, with the argument names it sends. Amounts
-- arrive as JSON values and are read the way the program's own stand-in reads them
-- (a number, or a text holding one; an amount argument of any other kind is refused, a
-- quantity inside a list counts as 0). A procedure that fails changes nothing. Procedures that act on
-- the caller's rows run with the caller's rights, so the row rules decide what they reach.

-- ---------------------------------------------------------------------------
-- Small readers

create function private.json_int(value jsonb) returns bigint
language plpgsql immutable
set search_path = ''
as $$
begin
  if value is null then
    return 0;
  end if;
  case jsonb_typeof(value)
    when 'number' then
      return trunc((value #>> '{}')::numeric)::bigint;
    when 'string' then
      if btrim(value #>> '{}') ~ '^[+-]?[0-9]{1,18}$' then
        return btrim(value #>> '{}')::bigint;
      end if;
      return 0;
    else
      return 0;
  end case;
end
$$;

-- An amount argument: a number (its whole part) or a text holding a whole number. A stock move
-- without one is refused: it is no move at all. Anything else is refused, as a typed argument
-- would be.
create function private.json_amount(name text, value jsonb) returns bigint
language plpgsql immutable
set search_path = ''
as $$
begin
  if value is null or jsonb_typeof(value) = 'null' then
    raise exception '% is required', name using errcode = '22023';
  end if;
  if jsonb_typeof(value) = 'number' then
    return trunc((value #>> '{}')::numeric)::bigint;
  end if;
  if jsonb_typeof(value) = 'string' and btrim(value #>> '{}') ~ '^[+-]?[0-9]{1,18}$' then
    return btrim(value #>> '{}')::bigint;
  end if;
  raise exception 'invalid input syntax for type bigint: "%"', value #>> '{}' using errcode = '22P02';
end
$$;

-- A cost argument: a number or a text holding one; none leaves the cost as it is. Anything
-- else is refused, as a typed argument would be.
create function private.json_cost(value jsonb) returns numeric
language plpgsql immutable
set search_path = ''
as $$
begin
  if value is null or jsonb_typeof(value) = 'null' then
    return null;
  end if;
  if jsonb_typeof(value) = 'number' then
    return (value #>> '{}')::numeric;
  end if;
  if jsonb_typeof(value) = 'string' and btrim(value #>> '{}') ~ '^[+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)$' then
    return btrim(value #>> '{}')::numeric;
  end if;
  raise exception 'invalid input syntax for type numeric: "%"', value #>> '{}' using errcode = '22P02';
end
$$;

-- A key's value as text: a text as it is, a number in its JSON form, anything else ''.
create function private.json_text(value jsonb, key text) returns text
language plpgsql immutable
set search_path = ''
as $$
declare
  v jsonb;
begin
  if value is null or jsonb_typeof(value) <> 'object' then
    return '';
  end if;
  v := value -> key;
  if v is null then
    return '';
  end if;
  case jsonb_typeof(v)
    when 'string' then
      return v #>> '{}';
    when 'number' then
      return v::text;
    else
      return '';
  end case;
end
$$;

create function private.as_uuid(value text) returns uuid
language plpgsql immutable
set search_path = ''
as $$
begin
  return value::uuid;
exception
  when invalid_text_representation then
    return null;
end
$$;

-- The instant text the program writes: UTC with microseconds and "+00:00".
create function private.iso(instant timestamptz) returns text
language sql immutable
set search_path = ''
as $$
  select to_char(instant at time zone 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.US"+00:00"')
$$;

-- A list column may arrive as a JSON list or as its text; {item id: quantity} counts too.
create function private.list_of(value jsonb) returns jsonb
language plpgsql immutable
set search_path = ''
as $$
declare
  parsed jsonb;
begin
  if value is null then
    return '[]'::jsonb;
  end if;
  if jsonb_typeof(value) = 'array' then
    return value;
  end if;
  if jsonb_typeof(value) <> 'string' then
    return '[]'::jsonb;
  end if;
  begin
    parsed := (value #>> '{}')::jsonb;
  exception
    when others then
      return '[]'::jsonb;
  end;
  if jsonb_typeof(parsed) = 'array' then
    return parsed;
  end if;
  if jsonb_typeof(parsed) = 'object' then
    return coalesce(
      (select jsonb_agg(jsonb_build_object('id', e.key, 'qty', private.json_int(e.value)) order by e.key collate "C")
         from jsonb_each(parsed) e),
      '[]'::jsonb);
  end if;
  return '[]'::jsonb;
end
$$;

-- Units per item id of a list: `quantity` of used items, `qty` of deducted ones.
create function private.units_by_id(list jsonb, qty_key text) returns jsonb
language plpgsql immutable
set search_path = ''
as $$
declare
  entry jsonb;
  item text;
  out jsonb := '{}'::jsonb;
begin
  for entry in select e from jsonb_array_elements(list) e loop
    item := private.json_text(entry, 'id');
    if item <> '' then
      out := out || jsonb_build_object(item, coalesce((out ->> item)::bigint, 0)
                                             + private.json_int(entry -> qty_key));
    end if;
  end loop;
  return out;
end
$$;

-- The quantities of a used-items list's entries, per item in list order.
create function private.entries_of(list jsonb) returns jsonb
language plpgsql immutable
set search_path = ''
as $$
declare
  entry jsonb;
  item text;
  qty bigint;
  out jsonb := '{}'::jsonb;
begin
  for entry in select e from jsonb_array_elements(list) e loop
    item := private.json_text(entry, 'id');
    qty := private.json_int(entry -> 'quantity');
    if item <> '' and qty >= 1 then
      out := out || jsonb_build_object(item, coalesce(out -> item, '[]'::jsonb) || to_jsonb(qty));
    end if;
  end loop;
  return out;
end
$$;

-- ---------------------------------------------------------------------------
-- The ledger of operation ids

-- Waits for any other call under the same operation id, then gives its kept answer (none
-- when the id is new, or when the call has none).
create function private.begin_operation(procedure_name text, op_id text) returns jsonb
language plpgsql
security definer
set search_path = ''
as $$
declare
  kept jsonb;
begin
  if coalesce(op_id, '') = '' then
    return null;
  end if;
  perform pg_advisory_xact_lock(hashtextextended(auth.uid()::text || '/' || procedure_name || '/' || op_id, 0));
  select o.answer into kept
    from private.operations o
   where o.user_id = auth.uid() and o.procedure = procedure_name and o.op_id = begin_operation.op_id;
  return kept;
end
$$;

create function private.kept_answer(procedure_name text, op_id text) returns jsonb
language sql stable
security definer
set search_path = ''
as $$
  select o.answer from private.operations o
   where o.user_id = auth.uid() and o.procedure = procedure_name and o.op_id = kept_answer.op_id
$$;

-- Keeps the answer under the operation id (none without one) and gives it.
create function private.keep_answer(procedure_name text, op_id text, answer jsonb) returns jsonb
language plpgsql
security definer
set search_path = ''
as $$
begin
  if coalesce(op_id, '') <> '' then
    insert into private.operations (user_id, procedure, op_id, answer)
    values (auth.uid(), procedure_name, op_id, answer)
    on conflict do nothing;
  end if;
  return answer;
end
$$;

-- The operation id under which the program queues the `ordinal`-th addition or removal of
-- an item when it stands in locally for the job procedure called under `job_op_id`.
create function private.stock_move_op_id(job_op_id text, item text, removal boolean, ordinal integer)
returns text
language sql immutable
set search_path = ''
as $$
  select extensions.uuid_generate_v5(
           coalesce(private.as_uuid(job_op_id), '00000000-0000-0000-0000-000000000000'::uuid),
           item || case when removal then '/remove' else '/add' end
                || case when ordinal > 0 then '/' || ordinal::text else '' end)::text
$$;

-- Units the program's own moves of an item took, or null when none of them came first.
create function private.moved_by_program(op_id text, item text, removals integer, additions boolean)
returns bigint
language plpgsql stable
set search_path = ''
as $$
declare
  any_found boolean := false;
  taken bigint := 0;
  kept jsonb;
begin
  if coalesce(op_id, '') = '' then
    return null;
  end if;
  for i in 0 .. greatest(removals, 1) - 1 loop
    kept := private.kept_answer('remove_stock_from_inventory', private.stock_move_op_id(op_id, item, true, i));
    if kept is not null then
      any_found := true;
      taken := taken + private.json_int(kept -> 'actual_removed');
    end if;
  end loop;
  if additions and private.kept_answer('add_stock_to_inventory',
                                       private.stock_move_op_id(op_id, item, false, 0)) is not null then
    any_found := true;
  end if;
  if not any_found then
    return null;
  end if;
  return taken;
end
$$;

-- Marks the program's moves of the item as done by the job procedure: their answer is the
-- item after it, a removal's actual_removed its share of the `held` units.
create function private.cover_program_moves(op_id text, item text, asked bigint[], additions boolean, held bigint)
returns void
language plpgsql
set search_path = ''
as $$
declare
  answer jsonb;
  removal jsonb;
  left_over bigint := held;
  share bigint;
begin
  if coalesce(op_id, '') = '' then
    return;
  end if;
  select jsonb_build_object('quantity', inv.quantity, 'cost_price', inv.cost_price,
                            'updated_at', private.iso(inv.updated_at))
    into answer
    from public.inventory inv
   where inv.id = private.as_uuid(item);
  if answer is null then
    return;
  end if;
  if additions then
    perform private.keep_answer('add_stock_to_inventory', private.stock_move_op_id(op_id, item, false, 0), answer);
  end if;
  for i in 1 .. coalesce(array_length(asked, 1), 0) loop
    share := least(asked[i], greatest(left_over, 0));
    left_over := left_over - share;
    removal := answer || jsonb_build_object('actual_removed', share);
    perform private.keep_answer('remove_stock_from_inventory',
                                private.stock_move_op_id(op_id, item, true, i - 1), removal);
  end loop;
end
$$;

-- ---------------------------------------------------------------------------
-- Stock

-- Each stock and job procedure is a worker behind the ledger: a replayed operation id gets
-- its kept answer and moves nothing; a fresh answer is kept in the change's transaction.

create function private.add_stock(
  p_item_id text,
  p_delta_qty jsonb,
  p_unit_cost jsonb)
returns jsonb
language plpgsql
set search_path = ''
as $$
declare
  answer jsonb;
  item public.inventory;
  delta bigint;
  held bigint;
  unit numeric;
  cost numeric;
begin
  select * into item from public.inventory where id = private.as_uuid(p_item_id);
  if not found then
    raise exception 'inventory item not found: %', coalesce(p_item_id, '') using errcode = 'P0002';
  end if;
  delta := greatest(0, private.json_amount('p_delta_qty', p_delta_qty));
  unit := private.json_cost(p_unit_cost);
  cost := item.cost_price;
  if unit is not null and delta > 0 then
    held := greatest(coalesce(item.quantity, 0), 0);
    cost := case
      when held > 0 then (held * coalesce(item.cost_price, 0) + delta * unit) / (held + delta)
      else unit
    end;
  end if;
  update public.inventory set quantity = coalesce(item.quantity, 0) + delta, cost_price = cost
   where id = item.id
   returning jsonb_build_object('quantity', quantity, 'cost_price', cost_price, 'updated_at', private.iso(updated_at))
    into answer;
  return answer;
end
$$;

create function public.add_stock_to_inventory(
  p_item_id text default null,
  p_delta_qty jsonb default null,
  p_unit_cost jsonb default null,
  p_op_id text default null)
returns jsonb
language sql
set search_path = ''
as $$
  select coalesce(private.begin_operation('add_stock_to_inventory', p_op_id),
                  private.keep_answer('add_stock_to_inventory', p_op_id,
                                      private.add_stock(p_item_id, p_delta_qty, p_unit_cost)))
$$;

create function private.remove_stock(
  p_item_id text,
  p_delta_qty jsonb,
  p_new_cost jsonb)
returns jsonb
language plpgsql
set search_path = ''
as $$
declare
  answer jsonb;
  item public.inventory;
  removed bigint;
begin
  select * into item from public.inventory where id = private.as_uuid(p_item_id);
  if not found then
    raise exception 'inventory item not found: %', coalesce(p_item_id, '') using errcode = 'P0002';
  end if;
  -- Stock never goes below zero: what is not there is not taken.
  removed := least(greatest(0, private.json_amount('p_delta_qty', p_delta_qty)), greatest(coalesce(item.quantity, 0), 0));
  update public.inventory
     set quantity = coalesce(item.quantity, 0) - removed,
         cost_price = coalesce(private.json_cost(p_new_cost), item.cost_price)
   where id = item.id
   returning jsonb_build_object('quantity', quantity, 'cost_price', cost_price, 'updated_at', private.iso(updated_at),
                                'actual_removed', removed)
    into answer;
  return answer;
end
$$;

create function public.remove_stock_from_inventory(
  p_item_id text default null,
  p_delta_qty jsonb default null,
  p_new_cost jsonb default null,
  p_op_id text default null)
returns jsonb
language sql
set search_path = ''
as $$
  select coalesce(private.begin_operation('remove_stock_from_inventory', p_op_id),
                  private.keep_answer('remove_stock_from_inventory', p_op_id,
                                      private.remove_stock(p_item_id, p_delta_qty, p_new_cost)))
$$;

-- ---------------------------------------------------------------------------
-- Jobs and their stock

-- Moves `delta` units (negative: take, never below zero) of one item the caller reaches.
-- Gives the entry of the procedures' inventory list (null when the item is not there).
create function private.move_stock(item_id text, delta bigint, kind text, out entry jsonb, out moved bigint)
language plpgsql
set search_path = ''
as $$
declare
  item public.inventory;
  step bigint := delta;
  stamped timestamptz;
begin
  moved := 0;
  entry := null;
  select * into item from public.inventory where id = private.as_uuid(item_id);
  if not found then
    return;
  end if;
  if step < 0 then
    step := -least(-step, greatest(coalesce(item.quantity, 0), 0));
  end if;
  moved := abs(step);
  update public.inventory set quantity = coalesce(item.quantity, 0) + step
   where id = item.id
   returning updated_at into stamped;
  entry := jsonb_build_object(
    'id', item_id, 'quantity', coalesce(item.quantity, 0) + step, 'previous', coalesce(item.quantity, 0),
    'kind', kind, 'critical_quantity', coalesce(item.critical_quantity, 0), 'name', coalesce(item.name, ''),
    'updated_at', private.iso(stamped));
end
$$;

-- Takes the wanted units out of stock. `entries`: the used-items list entries per item (the
-- program moves each entry on its own).
create function private.deduct(op_id text, wanted jsonb, entries jsonb, inout inventory jsonb, out deducted jsonb)
language plpgsql
set search_path = ''
as $$
declare
  item text;
  amount bigint;
  asked bigint[];
  taken bigint;
  step record;
begin
  deducted := '[]'::jsonb;
  for item, amount in select w.key, (w.value #>> '{}')::bigint from jsonb_each(wanted) w order by w.key collate "C" loop
    if entries ? item then
      asked := array(select (a #>> '{}')::bigint from jsonb_array_elements(entries -> item) a);
    else
      asked := array[amount];
    end if;
    taken := private.moved_by_program(op_id, item, array_length(asked, 1), false);
    if taken is not null then
      deducted := deducted || jsonb_build_array(jsonb_build_object('id', item, 'qty', taken));
      continue;
    end if;
    step := private.move_stock(item, -amount, 'deduct');
    if step.entry is null then
      continue;
    end if;
    inventory := inventory || jsonb_build_array(step.entry);
    deducted := deducted || jsonb_build_array(jsonb_build_object('id', item, 'qty', step.moved));
    perform private.cover_program_moves(op_id, item, asked, false, step.moved);
  end loop;
end
$$;

create function private.restore(op_id text, held jsonb, inout inventory jsonb)
language plpgsql
set search_path = ''
as $$
declare
  item text;
  amount bigint;
  step record;
begin
  for item, amount in select h.key, (h.value #>> '{}')::bigint from jsonb_each(held) h order by h.key collate "C" loop
    if amount <= 0 or private.moved_by_program(op_id, item, 0, true) is not null then
      continue;
    end if;
    step := private.move_stock(item, amount, 'restore');
    if step.entry is not null then
      inventory := inventory || jsonb_build_array(step.entry);
    end if;
    perform private.cover_program_moves(op_id, item, '{}'::bigint[], true, 0);
  end loop;
end
$$;

create function private.started(status text) returns boolean
language sql immutable
set search_path = ''
as $$
  select coalesce(status in ('ACTIVE', 'DONE'), false)
$$;

create function private.job_answer(job public.jobs, inventory jsonb) returns jsonb
language sql stable
set search_path = ''
as $$
  select jsonb_build_object('job', to_jsonb(job) - 'expected_updated_at', 'inventory', inventory,
                            'inventory_updated_at', private.iso(now()))
$$;

create function private.change_status(
  p_job_id text,
  p_new_status text,
  p_op_id text)
returns jsonb
language plpgsql
set search_path = ''
as $$
declare
  answer jsonb;
  job public.jobs;
  from_status text;
  to_status text := upper(btrim(coalesce(p_new_status, ''), E' \t\n\r\f\v'));
  used jsonb;
  inventory jsonb := '[]'::jsonb;
  taken record;
  deducted jsonb;
  completed text;
begin
  select * into job from public.jobs where id = private.as_uuid(p_job_id);
  if not found then
    raise exception 'job not found: %', coalesce(p_job_id, '') using errcode = 'P0002';
  end if;
  if to_status = '' then
    raise exception 'p_new_status is required' using errcode = '22023';
  end if;
  from_status := upper(coalesce(job.status, ''));
  deducted := job.deducted_amounts;
  if not private.started(from_status) and to_status = 'ACTIVE' then
    used := private.list_of(job.used_items);
    taken := private.deduct(p_op_id, private.units_by_id(used, 'quantity'), private.entries_of(used), inventory);
    inventory := taken.inventory;
    deducted := taken.deducted;
  elsif private.started(from_status) and to_status in ('PENDING', 'CANCEL') then
    inventory := private.restore(p_op_id, private.units_by_id(private.list_of(job.deducted_amounts), 'qty'), inventory);
    deducted := null;
  end if;
  completed := job.completed_date;
  if to_status = 'DONE' then
    completed := private.iso(now());
  elsif from_status in ('DONE', 'CANCEL') then
    completed := null;
  end if;
  update public.jobs set status = to_status, deducted_amounts = deducted, completed_date = completed
   where id = job.id
   returning * into job;
  answer := private.job_answer(job, inventory);
  return answer;
end
$$;

create function public.change_job_status(
  p_job_id text default null,
  p_new_status text default null,
  p_op_id text default null)
returns jsonb
language sql
set search_path = ''
as $$
  select coalesce(private.begin_operation('change_job_status', p_op_id),
                  private.keep_answer('change_job_status', p_op_id,
                                      private.change_status(p_job_id, p_new_status, p_op_id)))
$$;

create function private.adjust_parts(
  p_job_id text,
  p_new_used_items jsonb,
  p_op_id text)
returns jsonb
language plpgsql
set search_path = ''
as $$
declare
  answer jsonb;
  job public.jobs;
  inventory jsonb := '[]'::jsonb;
  wanted jsonb;
  held jsonb;
  entries jsonb;
  more jsonb := '{}'::jsonb;
  back jsonb := '{}'::jsonb;
  settled text[] := '{}'::text[];
  item text;
  diff bigint;
  taken bigint;
  moved record;
  t jsonb;
  deducted jsonb;
begin
  select * into job from public.jobs where id = private.as_uuid(p_job_id);
  if not found then
    raise exception 'job not found: %', coalesce(p_job_id, '') using errcode = 'P0002';
  end if;
  deducted := job.deducted_amounts;
  if private.started(upper(coalesce(job.status, ''))) then
    wanted := private.units_by_id(private.list_of(p_new_used_items), 'quantity');
    held := private.units_by_id(private.list_of(job.deducted_amounts), 'qty');
    entries := private.entries_of(private.list_of(p_new_used_items));
    for item in select k from (select jsonb_object_keys(wanted) k union select jsonb_object_keys(held)) ids
                order by k collate "C" loop
      -- The program gave the old amount back and took the new one itself.
      taken := private.moved_by_program(
        p_op_id, item, coalesce(jsonb_array_length(entries -> item), 0), true);
      if taken is not null then
        held := held || jsonb_build_object(item, taken);
        settled := settled || item;
        continue;
      end if;
      diff := coalesce((wanted ->> item)::bigint, 0) - coalesce((held ->> item)::bigint, 0);
      if diff > 0 then
        more := more || jsonb_build_object(item, diff);
      elsif diff < 0 then
        back := back || jsonb_build_object(item, -diff);
      end if;
    end loop;
    inventory := private.restore(null, back, inventory);
    for item in select jsonb_object_keys(back) loop
      held := held || jsonb_build_object(item, coalesce((held ->> item)::bigint, 0) - (back ->> item)::bigint);
    end loop;
    moved := private.deduct(null, more, '{}'::jsonb, inventory);
    inventory := moved.inventory;
    for t in select e from jsonb_array_elements(moved.deducted) e loop
      held := held || jsonb_build_object(t ->> 'id', coalesce((held ->> (t ->> 'id'))::bigint, 0)
                                                    + (t ->> 'qty')::bigint);
    end loop;
    for item in select k from (select jsonb_object_keys(wanted) k union select jsonb_object_keys(held)) ids
                order by k collate "C" loop
      if not item = any (settled) then
        perform private.cover_program_moves(
          p_op_id, item,
          coalesce(array(select (a #>> '{}')::bigint from jsonb_array_elements(entries -> item) a), '{}'::bigint[]),
          true, coalesce((held ->> item)::bigint, 0));
      end if;
    end loop;
    deducted := coalesce(
      (select jsonb_agg(jsonb_build_object('id', h.key, 'qty', (h.value #>> '{}')::bigint) order by h.key collate "C")
         from jsonb_each(held) h
        where (h.value #>> '{}')::bigint > 0),
      '[]'::jsonb);
  end if;
  update public.jobs
     set used_items = coalesce(p_new_used_items, '[]'::jsonb), deducted_amounts = deducted
   where id = job.id
   returning * into job;
  answer := private.job_answer(job, inventory);
  return answer;
end
$$;

create function public.adjust_job_inventory(
  p_job_id text default null,
  p_new_used_items jsonb default null,
  p_op_id text default null)
returns jsonb
language sql
set search_path = ''
as $$
  select coalesce(private.begin_operation('adjust_job_inventory', p_op_id),
                  private.keep_answer('adjust_job_inventory', p_op_id,
                                      private.adjust_parts(p_job_id, p_new_used_items, p_op_id)))
$$;

create function public.restore_inventory_for_job(
  p_job_id text default null,
  p_items jsonb default null,
  p_op_id text default null)
returns jsonb
language plpgsql
set search_path = ''
as $$
declare
  entry jsonb;
  item text;
  held jsonb := '{}'::jsonb;
  inventory jsonb := '[]'::jsonb;
begin
  perform 1 from public.jobs where id = private.as_uuid(p_job_id);
  if not found then
    raise exception 'job not found: %', coalesce(p_job_id, '') using errcode = 'P0002';
  end if;
  for entry in select e from jsonb_array_elements(private.list_of(p_items)) e loop
    item := private.json_text(entry, 'id');
    if item <> '' then
      held := held || jsonb_build_object(item, coalesce((held ->> item)::bigint, 0)
        + private.json_int(case when entry ? 'qty' then entry -> 'qty' else entry -> 'quantity' end));
    end if;
  end loop;
  inventory := private.restore(p_op_id, held, inventory);
  return jsonb_build_object('inventory', inventory);
end
$$;

-- ---------------------------------------------------------------------------
-- Form links

create function public.claim_form_submission(p_id text default null) returns boolean
language plpgsql
set search_path = ''
as $$
begin
  if coalesce(p_id, '') = '' then
    return false;
  end if;
  -- One claim wins: the row rules leave only the caller's own submissions.
  update public.form_submissions set is_processed = true
   where id = private.as_uuid(p_id) and is_processed is not true;
  return found;
end
$$;

-- ---------------------------------------------------------------------------
-- TV displays

create function public.reorder_tv_slides(p_slide_ids jsonb default null) returns jsonb
language plpgsql
set search_path = ''
as $$
declare
  slot bigint := 0;
  slide jsonb;
begin
  if p_slide_ids is null or jsonb_typeof(p_slide_ids) <> 'array' then
    raise exception 'p_slide_ids must be an array' using errcode = '22023';
  end if;
  for slide in select e from jsonb_array_elements(p_slide_ids) e loop
    if jsonb_typeof(slide) <> 'string' then
      raise exception 'p_slide_ids holds a non-text id' using errcode = '22P02';
    end if;
    -- The caller's own slides only: another user's id matches nothing.
    update public.tv_slides set sort_order = slot where id = private.as_uuid(slide #>> '{}');
    slot := slot + 1;
  end loop;
  return null;
end
$$;

-- The waiting code's expiry, taking the code; none when no TV waits with it.
create function private.take_pairing_code(wanted text) returns timestamptz
language sql
security definer
set search_path = ''
as $$
  delete from public.tv_pairing_codes where code = wanted returning expires_at
$$;

create function public.tv_claim_pairing_code(p_code text default null, p_display_name text default null)
returns text
language plpgsql
set search_path = ''
as $$
declare
  code text := upper(btrim(coalesce(p_code, ''), E' \t\n\r\f\v'));
  display_name text := left(btrim(coalesce(p_display_name, ''), E' \t\n\r\f\v'), 120);
  expires timestamptz;
  display_id uuid := gen_random_uuid();
begin
  -- The codes a TV shows: letters and digits. Anything else never names a waiting TV.
  if code !~ '^[A-Z0-9]{4,8}$' then
    raise exception 'Invalid or expired pairing code' using errcode = 'P0001';
  end if;
  expires := private.take_pairing_code(code);
  if expires is null or expires <= now() then
    raise exception 'Invalid or expired pairing code' using errcode = 'P0001';
  end if;
  insert into public.tv_displays (id, user_id, code, name, language, is_active, theme)
  values (display_id, auth.uid(), code, display_name, 'en', true, '{}'::jsonb);
  return display_id::text;
end
$$;

-- ---------------------------------------------------------------------------
-- Error reports

create function private.is_instant_text(value text) returns boolean
language plpgsql immutable
set search_path = ''
set timezone = 'UTC'
as $$
begin
  if value is null or value !~ '^\d{4}-\d{2}-\d{2}([T ]\d{2}:\d{2}(:\d{2}(\.\d{1,9})?)?)?\s*(Z|z|[+-]\d{2}(:?\d{2})?)?$' then
    return false;
  end if;
  perform value::timestamptz;
  return true;
exception
  when others then
    return false;
end
$$;

create function private.is_whole(value jsonb) returns boolean
language sql immutable
set search_path = ''
as $$
  select jsonb_typeof(value) = 'number' and (value #>> '{}') ~ '^-?[0-9]+$'
$$;

-- Checks one event before anything is stored, so a batch is taken whole or not at all.
create function private.check_error_event(event jsonb, idx integer) returns void
language plpgsql
set search_path = ''
as $$
declare
  key text;
  v jsonb;
begin
  if jsonb_typeof(event) is distinct from 'object' then
    raise exception 'invalid event at index %: not an object', idx using errcode = '22023';
  end if;
  if private.json_text(event, 'fingerprint') !~ '^[0-9a-f]{32}$' or jsonb_typeof(event -> 'fingerprint') <> 'string' then
    raise exception 'invalid event at index %: fingerprint', idx using errcode = '22023';
  end if;
  if private.json_text(event, 'event_id') !~ '^[0-9a-f]{32}$' or jsonb_typeof(event -> 'event_id') <> 'string' then
    raise exception 'invalid event at index %: event_id', idx using errcode = '22023';
  end if;
  if jsonb_typeof(event -> 'kind') is distinct from 'string' or event ->> 'kind' = '' then
    raise exception 'invalid event at index %: kind', idx using errcode = '22023';
  end if;
  if jsonb_typeof(event -> 'occurred_at') is distinct from 'string'
     or not private.is_instant_text(event ->> 'occurred_at') then
    raise exception 'invalid event at index %: occurred_at', idx using errcode = '22007';
  end if;
  foreach key in array array['screens', 'details', 'uptime_seconds', 'build_number', 'error_type', 'message',
                             'top_frame', 'stack', 'platform', 'os_version', 'device_model', 'build_mode',
                             'app_version'] loop
    v := event -> key;
    if v is null or jsonb_typeof(v) = 'null' then
      continue;
    end if;
    if (key = 'screens' and jsonb_typeof(v) <> 'array')
       or (key = 'details' and jsonb_typeof(v) <> 'object')
       or (key in ('uptime_seconds', 'build_number') and not private.is_whole(v))
       or (key not in ('screens', 'details', 'uptime_seconds', 'build_number') and jsonb_typeof(v) <> 'string') then
      raise exception 'invalid event at index %: %', idx, key using errcode = '22P02';
    end if;
  end loop;
end
$$;

create function public.report_app_errors(p_events jsonb default null) returns jsonb
language plpgsql
security definer
set search_path = ''
set timezone = 'UTC'
as $$
declare
  event jsonb;
  seen_at timestamptz;
  version text;
  build bigint;
  platform text;
  stored bigint;
  grp public.app_error_groups;
begin
  if p_events is null or jsonb_typeof(p_events) <> 'array' then
    raise exception 'p_events must be an array' using errcode = '22023';
  end if;
  if jsonb_array_length(p_events) > 100 then
    raise exception 'too many events' using errcode = '22023';
  end if;
  for i in 0 .. jsonb_array_length(p_events) - 1 loop
    perform private.check_error_event(p_events -> i, i);
  end loop;

  for event in select e from jsonb_array_elements(p_events) e loop
    seen_at := (event ->> 'occurred_at')::timestamptz;
    version := nullif(event -> 'app_version', 'null'::jsonb) #>> '{}';
    build := (nullif(event -> 'build_number', 'null'::jsonb) #>> '{}')::bigint;
    platform := nullif(event -> 'platform', 'null'::jsonb) #>> '{}';
    -- A batch sent again after a lost answer counts once.
    insert into public.app_error_events (
      user_id, fingerprint, kind, error_type, message, top_frame, stack, platform, os_version, device_model,
      build_mode, app_version, build_number, screens, details, uptime_seconds, occurred_at, event_id, received_at)
    values (
      auth.uid(), event ->> 'fingerprint', event ->> 'kind', event ->> 'error_type', event ->> 'message',
      event ->> 'top_frame', event ->> 'stack', platform, event ->> 'os_version', event ->> 'device_model',
      event ->> 'build_mode', version, build,
      coalesce(nullif(event -> 'screens', 'null'::jsonb), '[]'::jsonb),
      coalesce(nullif(event -> 'details', 'null'::jsonb), '{}'::jsonb),
      (nullif(event -> 'uptime_seconds', 'null'::jsonb) #>> '{}')::bigint,
      seen_at, event ->> 'event_id', now())
    on conflict (event_id) do nothing
    returning id into stored;
    if stored is null then
      continue;
    end if;

    select * into grp from public.app_error_groups where fingerprint = event ->> 'fingerprint' for update;
    if not found then
      insert into public.app_error_groups (
        fingerprint, kind, error_type, message, top_frame, platforms, first_version, last_version, last_build,
        event_count, first_seen, last_seen, status, resolved_build, resolved_at)
      values (
        event ->> 'fingerprint', coalesce(event ->> 'kind', ''), coalesce(event ->> 'error_type', ''),
        coalesce(event ->> 'message', ''), coalesce(event ->> 'top_frame', ''),
        case when platform is null then '[]'::jsonb else jsonb_build_array(platform) end,
        version, version, build, 1, seen_at, seen_at, 'open', null, null);
      continue;
    end if;
    update public.app_error_groups set
      event_count = coalesce(grp.event_count, 0) + 1,
      first_seen = case when grp.first_seen is null or seen_at < grp.first_seen then seen_at else grp.first_seen end,
      last_seen = case when grp.last_seen is null or seen_at >= grp.last_seen then seen_at else grp.last_seen end,
      last_version = case when (grp.last_seen is null or seen_at >= grp.last_seen) and version is not null then version
                          else grp.last_version end,
      last_build = case when (grp.last_seen is null or seen_at >= grp.last_seen) and build is not null then build
                        else grp.last_build end,
      platforms = case when platform is null or coalesce(grp.platforms, '[]'::jsonb) @> jsonb_build_array(platform)
                       then coalesce(grp.platforms, '[]'::jsonb)
                       else coalesce(grp.platforms, '[]'::jsonb) || jsonb_build_array(platform) end,
      -- A resolved group opens again when the error comes back in a later build.
      status = case when grp.status = 'resolved' and (grp.resolved_build is null or build > grp.resolved_build)
                    then 'open' else grp.status end
    where fingerprint = grp.fingerprint;
  end loop;
  return null;
end
$$;

-- ---------------------------------------------------------------------------
-- Accounts and sign-in

create function public.current_user_is_admin() returns boolean
language sql stable
set search_path = ''
as $$
  select auth.uid() is not null and private.is_admin()
$$;

create function public.get_email_verified(p_user_id text default null) returns boolean
language sql stable
security definer
set search_path = ''
as $$
  select coalesce((select u.email_confirmed_at is not null from auth.users u where u.id = private.as_uuid(p_user_id)),
                  false)
$$;

create function public.get_email_verified_by_email(p_email text default null) returns boolean
language sql stable
security definer
set search_path = ''
as $$
  select coalesce(
    (select u.email_confirmed_at is not null from auth.users u
      where u.email = lower(btrim(coalesce(p_email, ''), E' \t\n\r\f\v')) limit 1),
    false)
$$;

create function public.is_phone_available(p_phone text default null) returns boolean
language sql stable
security definer
set search_path = ''
as $$
  select case
    when btrim(coalesce(p_phone, ''), E' \t\n\r\f\v') = '' then false
    else not exists (select 1 from auth.users u
                      where u.phone = btrim(p_phone, E' \t\n\r\f\v') and u.id is distinct from auth.uid())
  end
$$;

create function public.upsert_device(
  p_device_id text default null,
  p_device_name text default null,
  p_platform text default null)
returns jsonb
language plpgsql
set search_path = ''
as $$
begin
  if coalesce(p_device_id, '') = '' then
    raise exception 'p_device_id is required' using errcode = '22023';
  end if;
  insert into public.devices (user_id, device_id, device_name, platform, last_seen_at)
  values (auth.uid(), p_device_id, p_device_name, p_platform, now())
  on conflict (user_id, device_id) do update
    set device_name = excluded.device_name, platform = excluded.platform, last_seen_at = excluded.last_seen_at;
  return null;
end
$$;

-- The caller's account for good: every row it owns goes with it (on delete cascade), so a
-- later sign-in is refused. Stored files are removed by the program before it asks.
create function public.delete_user_account() returns jsonb
language plpgsql
security definer
set search_path = ''
as $$
begin
  if auth.uid() is null then
    raise exception 'permission denied for function delete_user_account' using errcode = '42501';
  end if;
  delete from auth.users where id = auth.uid();
  return null;
end
$$;

-- ---------------------------------------------------------------------------
-- Who may call what. The platform lets every API role run every function in public; here a
-- signed-in user runs the procedures, and only the sign-in checks are open before sign-in.

revoke all on all functions in schema public from public, anon, authenticated, service_role;
grant execute on function
  public.add_stock_to_inventory(text, jsonb, jsonb, text),
  public.remove_stock_from_inventory(text, jsonb, jsonb, text),
  public.change_job_status(text, text, text),
  public.adjust_job_inventory(text, jsonb, text),
  public.restore_inventory_for_job(text, jsonb, text),
  public.claim_form_submission(text),
  public.reorder_tv_slides(jsonb),
  public.tv_claim_pairing_code(text, text),
  public.report_app_errors(jsonb),
  public.upsert_device(text, text, text),
  public.delete_user_account()
  to authenticated;
grant execute on function public.current_user_is_admin() to authenticated, service_role;
grant execute on function
  public.get_email_verified(text),
  public.get_email_verified_by_email(text),
  public.is_phone_available(text)
  to anon, authenticated, service_role;

-- The private helpers are out of the REST layer's reach; the procedures and triggers above
-- run them with the caller's role.
revoke all on all functions in schema private from public;
grant execute on all functions in schema private to authenticated, service_role;
grant execute on function private.is_admin(), private.utc_day(text), private.refuse_unless_admin() to anon;
