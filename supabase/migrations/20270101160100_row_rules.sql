-- Row rules: a user reaches only their own rows; administrators reach what the
-- tables below let them; the service role passes every rule (it bypasses row security).

-- Read from the user record at each call, so granting or taking away the flag counts at
-- once and not only after the next token refresh.
create function private.is_admin() returns boolean
language sql stable
security definer
set search_path = ''
as $$
  select coalesce(
    (select u.raw_app_meta_data -> 'is_admin' = 'true'::jsonb from auth.users u where u.id = auth.uid()),
    false)
$$;
revoke all on function private.is_admin() from public;
grant execute on function private.is_admin() to anon, authenticated, service_role;

-- Owned tables: the owner reads, adds, changes and removes their rows; a row naming another
-- owner is refused.
do $$
declare
  t text;
begin
  foreach t in array array[
    'clients', 'client_history', 'vehicles', 'vehicle_history', 'properties', 'property_history',
    'jobs', 'job_history', 'invoices', 'invoice_history', 'expenses', 'expense_history',
    'inventory', 'inventory_history', 'inbound_orders', 'inbound_order_history', 'vault',
    'vault_history', 'form_links', 'form_submissions', 'todos', 'job_payments',
    'payment_connections', 'user_settings', 'notification_preferences', 'devices', 'feedback',
    'tv_displays', 'tv_slides', 'tv_slide_templates', 'shop_status']
  loop
    execute format('alter table public.%I enable row level security', t);
    execute format('create policy owner_select on public.%I for select to authenticated '
                   'using (user_id = (select auth.uid()))', t);
    execute format('create policy owner_insert on public.%I for insert to authenticated '
                   'with check (user_id = (select auth.uid()))', t);
    execute format('create policy owner_update on public.%I for update to authenticated '
                   'using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()))', t);
    execute format('create policy owner_delete on public.%I for delete to authenticated '
                   'using (user_id = (select auth.uid()))', t);
  end loop;
end
$$;

-- The profile row is keyed by the user's own id.
alter table public.profiles enable row level security;
create policy owner_select on public.profiles for select to authenticated using (id = (select auth.uid()));
create policy owner_insert on public.profiles for insert to authenticated with check (id = (select auth.uid()));
create policy owner_update on public.profiles for update to authenticated
  using (id = (select auth.uid())) with check (id = (select auth.uid()));
create policy owner_delete on public.profiles for delete to authenticated using (id = (select auth.uid()));
-- Administrators see who sent feedback and suggestions.
create policy admin_select on public.profiles for select to authenticated using ((select private.is_admin()));

-- Administrators read, answer and remove every user's messages.
create policy admin_select on public.feedback for select to authenticated using ((select private.is_admin()));
create policy admin_update on public.feedback for update to authenticated using ((select private.is_admin()));
create policy admin_delete on public.feedback for delete to authenticated using ((select private.is_admin()));

-- Suggestions: a user adds their own and then reaches none; administrators review them.
alter table public.vehicle_key_suggestions enable row level security;
create policy owner_insert on public.vehicle_key_suggestions for insert to authenticated
  with check (user_id = (select auth.uid()));
create policy admin_select on public.vehicle_key_suggestions for select to authenticated
  using ((select private.is_admin()));
create policy admin_update on public.vehicle_key_suggestions for update to authenticated
  using ((select private.is_admin()));
create policy admin_delete on public.vehicle_key_suggestions for delete to authenticated
  using ((select private.is_admin()));

-- Settings of the whole program: everyone reads, only the service writes.
alter table public.app_config enable row level security;
create policy everyone_select on public.app_config for select to anon, authenticated using (true);
revoke insert, update, delete, truncate on public.app_config from anon, authenticated;

-- The owner reads their quota; only the form-link trigger writes it.
alter table public.form_link_quota enable row level security;
create policy owner_select on public.form_link_quota for select to authenticated
  using (user_id = (select auth.uid()));
revoke insert, update, delete, truncate on public.form_link_quota from anon, authenticated;

-- Written by the service only; a user reads nothing of them (not an error: no row).
alter table public.tv_pairing_codes enable row level security;
revoke insert, update, delete, truncate on public.tv_pairing_codes from anon, authenticated;
alter table public.card_reader_transactions enable row level security;
revoke insert, update, delete, truncate on public.card_reader_transactions from anon, authenticated;

-- Error reports: only report_app_errors adds them; administrators read, change and remove.
alter table public.app_error_events enable row level security;
alter table public.app_error_groups enable row level security;
revoke insert, truncate on public.app_error_events, public.app_error_groups from anon, authenticated;
create policy admin_select on public.app_error_events for select to authenticated using ((select private.is_admin()));
create policy admin_update on public.app_error_events for update to authenticated using ((select private.is_admin()));
create policy admin_delete on public.app_error_events for delete to authenticated using ((select private.is_admin()));
create policy admin_select on public.app_error_groups for select to authenticated using ((select private.is_admin()));
create policy admin_update on public.app_error_groups for update to authenticated using ((select private.is_admin()));
create policy admin_delete on public.app_error_groups for delete to authenticated using ((select private.is_admin()));

-- Anyone else changing or removing reports is refused outright, as for a table they may not
-- write, rather than matching no row.
create function private.refuse_unless_admin() returns trigger
language plpgsql
set search_path = ''
as $$
begin
  if current_user in ('anon', 'authenticated') and not private.is_admin() then
    raise exception 'permission denied for table %', tg_table_name using errcode = '42501';
  end if;
  return null;
end
$$;

create trigger refuse_unless_admin before update or delete on public.app_error_events
  for each statement execute function private.refuse_unless_admin();
create trigger refuse_unless_admin before update or delete on public.app_error_groups
  for each statement execute function private.refuse_unless_admin();
