-- Stamps, running numbers, the stale-update rule, history parents, the client-name
-- carry-over, the form-link quota and the profile row of a new account.

-- The server's clock decides updated_at: the program compares it, never its own clock.
create function private.stamp_insert() returns trigger
language plpgsql
set search_path = ''
as $$
begin
  new.created_at := coalesce(new.created_at, now());
  new.updated_at := now();
  return new;
end
$$;

create function private.stamp_update() returns trigger
language plpgsql
set search_path = ''
as $$
begin
  new.updated_at := now();
  return new;
end
$$;

create function private.stamp_created() returns trigger
language plpgsql
set search_path = ''
as $$
begin
  new.created_at := coalesce(new.created_at, now());
  return new;
end
$$;

-- The next running number of an owner in a table.
create function private.next_record_no(owner uuid, table_name text) returns bigint
language sql
security definer
set search_path = ''
as $$
  insert into private.record_counters as c (user_id, table_name, last_no)
  values (owner, table_name, 1)
  on conflict (user_id, table_name) do update set last_no = c.last_no + 1
  returning last_no
$$;
revoke all on function private.next_record_no(uuid, text) from public;

-- Whether the table already holds a row with the key (tg_argv[0]) of `candidate`: an upsert
-- that meets one becomes an update, which checks expected_updated_at and keeps the number.
create function private.row_exists(schema_name text, table_name text, key_column text, candidate anyelement)
returns boolean
language plpgsql
set search_path = ''
as $$
declare
  found boolean;
begin
  execute format('select exists (select 1 from %I.%I t where t.%I = ($1).%I)',
                 schema_name, table_name, key_column, key_column)
    into found
    using candidate;
  return found;
end
$$;

-- A fresh row carries no expected_updated_at (there is nothing it could be stale against).
create function private.fresh_insert() returns trigger
language plpgsql
set search_path = ''
as $$
begin
  if new.expected_updated_at is not null
     and not private.row_exists(tg_table_schema, tg_table_name, tg_argv[0], new) then
    new.expected_updated_at := null;
  end if;
  return new;
end
$$;

-- Numbered tables: a fresh row gets the owner's next number, whatever number it carries.
create function private.fresh_insert_numbered() returns trigger
language plpgsql
set search_path = ''
as $$
begin
  if private.row_exists(tg_table_schema, tg_table_name, 'id', new) then
    new.record_no := null;
  else
    new.expected_updated_at := null;
    new.record_no := private.next_record_no(new.user_id, tg_table_name);
  end if;
  return new;
end
$$;

-- The stale-update rule: an edit made against an older copy of the row is refused.
create function private.check_stale() returns trigger
language plpgsql
set search_path = ''
as $$
begin
  if new.expected_updated_at is not null and new.expected_updated_at is distinct from old.updated_at then
    raise exception 'STALE_UPDATE: % row changed on the server (expected_updated_at %, updated_at %)',
      tg_table_name, new.expected_updated_at, old.updated_at
      using errcode = 'P0001';
  end if;
  new.expected_updated_at := null;
  return new;
end
$$;

-- The server's number stays once given.
create function private.keep_record_no() returns trigger
language plpgsql
set search_path = ''
as $$
begin
  if old.record_no is not null then
    new.record_no := old.record_no;
  end if;
  return new;
end
$$;

do $$
declare
  t text;
begin
  foreach t in array array[
    'clients', 'vehicles', 'properties', 'jobs', 'invoices', 'expenses', 'inventory',
    'inbound_orders', 'vault', 'form_links', 'form_submissions', 'todos', 'job_payments',
    'payment_connections', 'user_settings', 'profiles', 'notification_preferences', 'devices',
    'feedback', 'app_config', 'vehicle_key_suggestions', 'tv_displays', 'tv_slides',
    'tv_slide_templates', 'shop_status', 'tv_pairing_codes', 'app_error_groups',
    'card_reader_transactions']
  loop
    execute format('create trigger a_stamp_insert before insert on public.%I '
                   'for each row execute function private.stamp_insert()', t);
    execute format('create trigger a_stamp_update before update on public.%I '
                   'for each row execute function private.stamp_update()', t);
  end loop;

  foreach t in array array[
    'client_history', 'vehicle_history', 'property_history', 'job_history', 'invoice_history',
    'expense_history', 'inventory_history', 'inbound_order_history', 'vault_history',
    'app_error_events']
  loop
    execute format('create trigger a_stamp_insert before insert on public.%I '
                   'for each row execute function private.stamp_created()', t);
  end loop;

  foreach t in array array[
    'invoices', 'expenses', 'inventory', 'inbound_orders', 'vault', 'form_links',
    'form_submissions', 'todos', 'job_payments', 'payment_connections']
  loop
    execute format('create trigger b_fresh_insert before insert on public.%I '
                   'for each row execute function private.fresh_insert(''id'')', t);
  end loop;
  execute 'create trigger b_fresh_insert before insert on public.user_settings '
          'for each row execute function private.fresh_insert(''user_id'')';

  foreach t in array array['clients', 'vehicles', 'properties', 'jobs']
  loop
    execute format('create trigger b_fresh_insert before insert on public.%I '
                   'for each row execute function private.fresh_insert_numbered()', t);
    execute format('create trigger b_keep_record_no before update on public.%I '
                   'for each row execute function private.keep_record_no()', t);
  end loop;

  foreach t in array array[
    'clients', 'vehicles', 'properties', 'jobs', 'invoices', 'expenses', 'inventory',
    'inbound_orders', 'vault', 'form_links', 'form_submissions', 'todos', 'job_payments',
    'payment_connections', 'user_settings']
  loop
    execute format('create trigger c_check_stale before update on public.%I '
                   'for each row execute function private.check_stale()', t);
  end loop;
end
$$;

-- ---------------------------------------------------------------------------
-- History rows must name a record that is there (whoever owns it), with the refusal a
-- foreign key gives; unlike a foreign key it lets the record go before its history.

create function private.check_history_parent() returns trigger
language plpgsql
security definer
set search_path = ''
as $$
declare
  parent_column constant text := tg_argv[0];
  parent_table constant text := tg_argv[1];
  parent_id text;
  found boolean;
begin
  parent_id := to_jsonb(new) ->> parent_column;
  if parent_id is null then
    return new;
  end if;
  execute format('select exists (select 1 from public.%I where id = $1)', parent_table)
    into found
    using private.as_uuid(parent_id);
  if not found then
    raise exception 'insert or update on table "%" violates foreign key constraint "%"',
      tg_table_name, tg_table_name || '_' || parent_column || '_fkey'
      using errcode = '23503',
            detail = format('Key (%s)=(%s) is not present in table "%s".', parent_column, parent_id, parent_table),
            constraint = tg_table_name || '_' || parent_column || '_fkey',
            table = tg_table_name,
            column = parent_column;
  end if;
  return new;
end
$$;
revoke all on function private.check_history_parent() from public;

create trigger b_check_parent before insert or update on public.client_history
  for each row execute function private.check_history_parent('client_id', 'clients');
create trigger b_check_parent before insert or update on public.vehicle_history
  for each row execute function private.check_history_parent('vehicle_id', 'vehicles');
create trigger b_check_parent before insert or update on public.property_history
  for each row execute function private.check_history_parent('property_id', 'properties');
create trigger b_check_parent before insert or update on public.job_history
  for each row execute function private.check_history_parent('job_id', 'jobs');
create trigger b_check_parent before insert or update on public.invoice_history
  for each row execute function private.check_history_parent('invoice_id', 'invoices');
create trigger b_check_parent before insert or update on public.expense_history
  for each row execute function private.check_history_parent('expense_id', 'expenses');
create trigger b_check_parent before insert or update on public.inventory_history
  for each row execute function private.check_history_parent('item_id', 'inventory');
create trigger b_check_parent before insert or update on public.inbound_order_history
  for each row execute function private.check_history_parent('order_id', 'inbound_orders');
create trigger b_check_parent before insert or update on public.vault_history
  for each row execute function private.check_history_parent('entry_id', 'vault');

-- ---------------------------------------------------------------------------
-- A client's new name reaches the owner's vehicles and properties of that client.

create function private.carry_client_name() returns trigger
language plpgsql
set search_path = ''
as $$
begin
  if new.name is null or new.name is not distinct from old.name then
    return null;
  end if;
  update public.vehicles set client_name = new.name
   where client_id = new.id::text and user_id = new.user_id;
  update public.properties set client_name = new.name
   where client_id = new.id::text and user_id = new.user_id;
  return null;
end
$$;

create trigger carry_client_name after update on public.clients
  for each row execute function private.carry_client_name();

-- ---------------------------------------------------------------------------
-- Who sends feedback is who the token says, not what the row claims; a new suggestion
-- always waits for review.

create function private.caller_email() returns text
language sql stable
security definer
set search_path = ''
as $$
  select u.email::text from auth.users u where u.id = auth.uid()
$$;
revoke all on function private.caller_email() from public;
grant execute on function private.caller_email() to authenticated;

create function private.feedback_sender() returns trigger
language plpgsql
set search_path = ''
as $$
begin
  if current_user = 'authenticated' and auth.uid() is not null then
    new.user_email := coalesce(nullif(private.caller_email(), ''), 'Anonymous');
  end if;
  return new;
end
$$;

create trigger b_feedback_sender before insert on public.feedback
  for each row execute function private.feedback_sender();

create function private.suggestion_pending() returns trigger
language plpgsql
set search_path = ''
as $$
begin
  if current_user = 'authenticated' and auth.uid() is not null then
    new.status := 'pending';
  end if;
  return new;
end
$$;

create trigger b_suggestion_pending before insert on public.vehicle_key_suggestions
  for each row execute function private.suggestion_pending();

-- ---------------------------------------------------------------------------
-- At most 50 new form links per owner and UTC day.

create function private.count_form_link() returns trigger
language plpgsql
security definer
set search_path = ''
as $$
declare
  today constant text := to_char((now() at time zone 'UTC')::date, 'YYYY-MM-DD');
  used integer;
begin
  -- An upsert meeting a stored link adds none.
  if exists (select 1 from public.form_links l where l.id = new.id) then
    return new;
  end if;
  insert into public.form_link_quota as q (user_id, day, created_count)
  values (new.user_id, today, 1)
  on conflict (user_id) do update
    set created_count = case when q.day = today then q.created_count + 1 else 1 end,
        day = today,
        updated_at = now()
  returning created_count into used;
  if used > 50 then
    raise exception 'form_link_daily_limit'
      using errcode = 'P0001', detail = 'At most 50 form links a day';
  end if;
  return new;
end
$$;
revoke all on function private.count_form_link() from public;

create trigger c_count_form_link before insert on public.form_links
  for each row execute function private.count_form_link();

-- ---------------------------------------------------------------------------
-- A new account gets its profile row.

create function private.make_profile() returns trigger
language plpgsql
security definer
set search_path = ''
as $$
begin
  insert into public.profiles (id, email, full_name)
  values (new.id, new.email, new.raw_user_meta_data ->> 'full_name')
  on conflict (id) do nothing;
  return new;
end
$$;
revoke all on function private.make_profile() from public;

create trigger on_auth_user_created after insert on auth.users
  for each row execute function private.make_profile();
