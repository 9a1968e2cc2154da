-- Row-rule cases, run by tools/check-backend-sql.sh on the throwaway database after the
-- migrations. Each case runs as the role a request would have (`authenticated` with the
-- user's claims, or `anon`), the way the REST layer sets them per request, and is rolled
-- back afterwards, so the cases do not see each other's changes. A case states either the
-- text its probe gives or the error (code and the start of the message) it must meet.

create schema conformance;

create table conformance.cases (
  n serial primary key,
  name text not null,
  caller text not null,            -- 'a', 'b', 'admin' or 'anon'
  setup text,                      -- statements run first, as the caller
  probe text not null,             -- one query giving one text value
  expect_value text,               -- the probe's text, when no error is expected
  expect_code text,                -- the error's SQLSTATE, when one is expected
  expect_message text              -- the start of the error's message
);

-- Reads past the row rules, for probes that look at what a case did to rows its caller
-- may not read.
create function conformance.as_owner(query text) returns text
language plpgsql
security definer
set search_path = ''
as $$
declare
  got text;
begin
  execute query into got;
  return got;
end
$$;
grant usage on schema conformance to anon, authenticated;
grant execute on function conformance.as_owner(text) to anon, authenticated;

-- Three accounts: two shop owners and an administrator.
insert into auth.users (id, email, raw_app_meta_data, raw_user_meta_data, email_confirmed_at)
values
  ('aaaaaaaa-0000-4000-8000-000000000001', 'a@example.com', '{}', '{"full_name": "Ann"}', now()),
  ('bbbbbbbb-0000-4000-8000-000000000002', 'b@example.com', '{}', '{}', null),
  ('cccccccc-0000-4000-8000-000000000003', 'admin@example.com', '{"is_admin": true}', '{}', now());

-- What user a holds before every case.
insert into public.clients (id, user_id, name)
values ('a0000000-0000-4000-8000-000000000001', 'aaaaaaaa-0000-4000-8000-000000000001', 'Old name');
insert into public.vehicles (id, user_id, make, model, client_id, client_name)
values ('a0000000-0000-4000-8000-000000000002', 'aaaaaaaa-0000-4000-8000-000000000001', 'VW', 'Golf',
        'a0000000-0000-4000-8000-000000000001', 'Old name');
insert into public.inventory (id, user_id, name, quantity, cost_price)
values ('a0000000-0000-4000-8000-000000000003', 'aaaaaaaa-0000-4000-8000-000000000001', 'Blank key', 5, 2.00);
insert into public.feedback (id, user_id, message)
values ('a0000000-0000-4000-8000-000000000004', 'aaaaaaaa-0000-4000-8000-000000000001', 'Hello');
insert into public.jobs (id, user_id, title, status, used_items)
values ('a0000000-0000-4000-8000-000000000005', 'aaaaaaaa-0000-4000-8000-000000000001', 'Copy key', 'PENDING',
        '[{"id": "a0000000-0000-4000-8000-000000000003", "quantity": 2}]');
insert into public.app_error_groups (fingerprint, status, event_count)
values ('0123456789abcdef0123456789abcdef', 'open', 1);
insert into public.app_config (key, value) values ('MIN_SUPPORTED_BUILD_LINUX', '1');
-- Another owner's vehicle naming a's client by mistake: the carry-over leaves it alone.
insert into public.vehicles (id, user_id, make, model, client_id, client_name)
values ('b0000000-0000-4000-8000-000000000002', 'bbbbbbbb-0000-4000-8000-000000000002', 'Fiat', 'Uno',
        'a0000000-0000-4000-8000-000000000001', 'Old name');
-- TVs waiting with a code: one valid and one expired on any day the suite runs (the server's own clock judges them).
insert into public.tv_pairing_codes (code, expires_at)
values ('ABC123', '2999-01-01T00:00:00Z'), ('OLD999', '2001-01-01T00:00:00Z');
-- Stored updated_at of the client is a known instant, so stale and fresh edits can be told apart.
alter table public.clients disable trigger a_stamp_update;
update public.clients set updated_at = '2026-12-31 10:00:00+00' where id = 'a0000000-0000-4000-8000-000000000001';
alter table public.clients enable trigger a_stamp_update;

insert into conformance.cases (name, caller, setup, probe, expect_value, expect_code, expect_message) values
-- Owner rules
('owner reads own rows', 'a', null,
 $$select count(*)::text from public.clients$$, '1', null, null),
('another user''s rows are invisible', 'b', null,
 $$select count(*)::text from public.clients$$, '0', null, null),
('anon reads no owned rows', 'anon', null,
 $$select count(*)::text from public.clients$$, '0', null, null),
('another user''s update matches nothing', 'b',
 $$update public.clients set name = 'Taken' where id = 'a0000000-0000-4000-8000-000000000001'$$,
 $$select count(*)::text from public.clients where name = 'Taken'$$, '0', null, null),
('another user''s delete matches nothing', 'b',
 $$delete from public.clients where id = 'a0000000-0000-4000-8000-000000000001'$$,
 $$select 'done'$$, 'done', null, null),
('a row naming another owner is refused', 'a', null,
 $$insert into public.clients (user_id, name) values ('bbbbbbbb-0000-4000-8000-000000000002', 'X') returning 'added'$$,
 null, '42501', 'new row violates row-level security policy for table "clients"'),
('moving a row to another owner is refused', 'a', null,
 $$update public.clients set user_id = 'bbbbbbbb-0000-4000-8000-000000000002' returning 'moved'$$,
 null, '42501', 'new row violates row-level security policy for table "clients"'),
('anon cannot add owned rows', 'anon', null,
 $$insert into public.clients (user_id, name) values ('aaaaaaaa-0000-4000-8000-000000000001', 'X') returning 'added'$$,
 null, '42501', 'new row violates row-level security policy for table "clients"'),
('a row without owner gets the caller', 'a', null,
 $$insert into public.todos (task) values ('Call back') returning user_id::text$$,
 'aaaaaaaa-0000-4000-8000-000000000001', null, null),
('upsert meeting another user''s row is refused', 'b', null,
 $$insert into public.clients (id, user_id, name)
   values ('a0000000-0000-4000-8000-000000000001', 'bbbbbbbb-0000-4000-8000-000000000002', 'Mine now')
   on conflict (id) do update set name = excluded.name returning 'merged'$$,
 null, '42501', 'new row violates row-level security policy (USING expression) for table "clients"'),
-- Stamps, numbers and the stale rule
('a stale edit is refused', 'a', null,
 $$update public.clients set name = 'New', expected_updated_at = '2026-12-30 10:00:00+00' returning 'changed'$$,
 null, 'P0001', 'STALE_UPDATE: clients row changed on the server'),
('an edit against the stored stamp passes and is stamped anew', 'a', null,
 $$update public.clients set name = 'New', expected_updated_at = '2026-12-31T10:00:00.000000+00:00'
   returning (updated_at > '2026-12-31 10:00:00+00' and expected_updated_at is null)::text$$,
 'true', null, null),
('an edit without expected_updated_at passes', 'a', null,
 $$update public.clients set notes = 'n' returning 'changed'$$, 'changed', null, null),
('a stale upsert is refused', 'a', null,
 $$insert into public.clients (id, name, expected_updated_at)
   values ('a0000000-0000-4000-8000-000000000001', 'Up', '2026-12-30 10:00:00+00')
   on conflict (id) do update set name = excluded.name, expected_updated_at = excluded.expected_updated_at
   returning 'merged'$$,
 null, 'P0001', 'STALE_UPDATE: clients row changed on the server'),
('a fresh insert keeps no expected_updated_at', 'a', null,
 $$insert into public.clients (name, expected_updated_at) values ('Fresh', '2000-01-01 00:00:00+00')
   returning coalesce(expected_updated_at::text, 'none')$$, 'none', null, null),
('the server numbers new records per owner, whatever number they carry', 'a',
 $$insert into public.clients (name, record_no) values ('Second', 99)$$,
 $$select string_agg(record_no::text, ',' order by record_no) from public.clients$$, '1,2', null, null),
('numbers are per owner', 'b',
 $$insert into public.clients (name) values ('First of b')$$,
 $$select record_no::text from public.clients$$, '1', null, null),
('the server''s number stays on an edit', 'a',
 $$update public.clients set record_no = 42$$,
 $$select record_no::text from public.clients$$, '1', null, null),
('an upsert meeting the owner''s row keeps its number and draws none', 'a',
 $$insert into public.clients (id, name, record_no) values ('a0000000-0000-4000-8000-000000000001', 'Again', 7)
   on conflict (id) do update set name = excluded.name, record_no = excluded.record_no;
   insert into public.clients (name) values ('Next')$$,
 $$select string_agg(record_no::text, ',' order by record_no) from public.clients$$, '1,2', null, null),
('a client''s new name reaches its vehicles', 'a',
 $$update public.clients set name = 'New name' where id = 'a0000000-0000-4000-8000-000000000001'$$,
 $$select client_name from public.vehicles$$, 'New name', null, null),
-- Constraints the program tells apart
('two invoices of one shop never share a number', 'a',
 $$insert into public.invoices (invoice_no) values ('2027-001')$$,
 $$insert into public.invoices (invoice_no) values ('2027-001') returning 'added'$$,
 null, '23505', 'duplicate key value violates unique constraint "invoices_user_id_invoice_no_key"'),
('one payment of a recurring series per UTC day', 'a',
 $$insert into public.expenses (parent_recurring_id, date) values ('a0000000-0000-4000-8000-0000000000ee', '2027-01-05T23:30:00+00:00')$$,
 $$insert into public.expenses (parent_recurring_id, date) values ('a0000000-0000-4000-8000-0000000000ee', '2027-01-05T08:00:00.000000+00:00') returning 'added'$$,
 null, '23505', 'duplicate key value violates unique constraint "uq_expenses_recurring_child"'),
('history of a record that is not there is refused', 'a', null,
 $$insert into public.client_history (client_id) values ('a0000000-0000-4000-8000-0000000000ff') returning 'added'$$,
 null, '23503', 'insert or update on table "client_history" violates foreign key constraint "client_history_client_id_fkey"'),
('one card payment per reference of ours', 'a',
 $$insert into public.job_payments (our_ref) values ('QW-1')$$,
 $$insert into public.job_payments (our_ref) values ('QW-1') returning 'added'$$,
 null, '23505', 'duplicate key value violates unique constraint "job_payments_our_ref_key"'),
('one shop status per user', 'a',
 $$insert into public.shop_status (status) values ('open')$$,
 $$insert into public.shop_status (status) values ('closed') returning 'added'$$,
 null, '23505', 'duplicate key value violates unique constraint "shop_status_user_id_key"'),
('the shop status is upserted on its user', 'a',
 $$insert into public.shop_status (status) values ('open')$$,
 $$insert into public.shop_status (status) values ('closed')
   on conflict (user_id) do update set status = excluded.status returning status$$, 'closed', null, null),
('two rows of one upsert with one key are refused', 'a', null,
 $$insert into public.todos (id, task) values
     ('a0000000-0000-4000-8000-0000000000d1', 'x'), ('a0000000-0000-4000-8000-0000000000d1', 'y')
   on conflict (id) do update set task = excluded.task returning 'merged'$$,
 null, '21000', 'ON CONFLICT DO UPDATE command cannot affect row a second time'),
('a notification switch is kept once per user and type', 'a',
 $$insert into public.notification_preferences (type, enabled) values ('job_reminders', true);
   insert into public.notification_preferences (user_id, type, enabled)
   values ('aaaaaaaa-0000-4000-8000-000000000001', 'job_reminders', false)
   on conflict (user_id, type) do update set enabled = excluded.enabled$$,
 $$select string_agg(type || '=' || enabled, ',') from public.notification_preferences$$,
 'job_reminders=false', null, null),
('a user cannot write card reader payments', 'a', null,
 $$insert into public.card_reader_transactions (user_id, our_ref)
   values ('aaaaaaaa-0000-4000-8000-000000000001', 'QW-1') returning 'added'$$,
 null, '42501', 'permission denied for table card_reader_transactions'),
('a user cannot write pairing codes', 'a', null,
 $$insert into public.tv_pairing_codes (code, expires_at) values ('ZZZ999', now()) returning 'added'$$,
 null, '42501', 'permission denied for table tv_pairing_codes'),
('a user cannot add error reports past the procedure', 'a', null,
 $$insert into public.app_error_events (fingerprint, event_id) values ('f', 'e') returning 'added'$$,
 null, '42501', 'permission denied for table app_error_events'),
('a user cannot write their form-link quota', 'a', null,
 $$insert into public.form_link_quota (user_id, day) values ('aaaaaaaa-0000-4000-8000-000000000001', '2000-01-01') returning 'added'$$,
 null, '42501', 'permission denied for table form_link_quota'),
('an administrator reads every profile', 'admin', null,
 $$select count(*)::text from public.profiles$$, '3', null, null),
('a user reads only their own profile', 'b', null,
 $$select count(*)::text from public.profiles$$, '1', null, null),
('a user updates their own profile', 'a', null,
 $$update public.profiles set timezone = 'Europe/Amsterdam' returning timezone$$, 'Europe/Amsterdam', null, null),
('anon cannot ask who is an administrator', 'anon', null,
 $$select public.current_user_is_admin()::text$$, null, '42501', 'permission denied for function current_user_is_admin'),
('anon cannot delete accounts', 'anon', null,
 $$select public.delete_user_account()::text$$, null, '42501', 'permission denied for function delete_user_account'),
('the tables the program follows live are published', 'anon', null,
 $$select count(*)::text from pg_publication_tables where pubname = 'supabase_realtime'$$, '28', null, null),
('only the vault bucket is private', 'anon', null,
 $$select conformance.as_owner('select string_agg(id, '','' order by id) from storage.buckets where not public')$$,
 'vault-files', null, null),
('history naming no record id is refused as one that is not there', 'a', null,
 $$insert into public.job_history (job_id) values ('') returning 'added'$$,
 null, '23503', 'insert or update on table "job_history" violates foreign key constraint "job_history_job_id_fkey"'),
('a row naming no other row by "" is taken', 'a', null,
 $$insert into public.job_payments (job_id, amount) values ('', 12.50) returning amount::text$$, '12.50', null, null),
('history of an existing record is taken', 'a', null,
 $$insert into public.client_history (client_id) values ('a0000000-0000-4000-8000-000000000001') returning 'added'$$,
 'added', null, null),
-- Tables only the service writes
('a user cannot change the program''s settings', 'a', null,
 $$update public.app_config set value = '9' returning 'changed'$$,
 null, '42501', 'permission denied for table app_config'),
('everyone reads the program''s settings', 'anon', null,
 $$select value from public.app_config where key = 'MIN_SUPPORTED_BUILD_LINUX'$$, '1', null, null),
('a user reads no pairing code', 'a', null,
 $$select count(*)::text from public.tv_pairing_codes$$, '0', null, null),
-- Administrators
('a user reads no error group', 'a', null,
 $$select count(*)::text from public.app_error_groups$$, '0', null, null),
('a user cannot change error groups', 'a', null,
 $$update public.app_error_groups set status = 'resolved' returning 'changed'$$,
 null, '42501', 'permission denied for table app_error_groups'),
('an administrator changes error groups', 'admin', null,
 $$update public.app_error_groups set status = 'resolved' returning status$$, 'resolved', null, null),
('an administrator reads every user''s feedback', 'admin', null,
 $$select count(*)::text from public.feedback$$, '1', null, null),
('another user reads no feedback', 'b', null,
 $$select count(*)::text from public.feedback$$, '0', null, null),
('feedback names the sender the token names', 'b', null,
 $$insert into public.feedback (message, user_email) values ('Hi', 'someone@else.com') returning user_email$$,
 'b@example.com', null, null),
('a user reads no suggestion, not even their own', 'a',
 $$insert into public.vehicle_key_suggestions (field_path, status) values ('key_type', 'approved')$$,
 $$select count(*)::text from public.vehicle_key_suggestions$$, '0', null, null),
('a user''s suggestion waits for review', 'admin',
 $$insert into public.vehicle_key_suggestions (field_path, status) values ('key_type', 'approved')$$,
 $$select status from public.vehicle_key_suggestions$$, 'pending', null, null),
('current_user_is_admin', 'admin', null, $$select public.current_user_is_admin()::text$$, 'true', null, null),
('current_user_is_admin for a shop owner', 'a', null, $$select public.current_user_is_admin()::text$$, 'false', null, null),
-- Stock procedures and their operation ids
('adding stock', 'a', null,
 $$select public.add_stock_to_inventory('a0000000-0000-4000-8000-000000000003', '3', '4.00', null) ->> 'quantity'$$,
 '8', null, null),
('adding stock at a new cost averages the cost', 'a', null,
 $$select round((public.add_stock_to_inventory('a0000000-0000-4000-8000-000000000003', '5', '4', null) ->> 'cost_price')::numeric, 2)::text$$,
 '3.00', null, null),
('a replayed addition answers the same and adds nothing', 'a',
 $$select public.add_stock_to_inventory('a0000000-0000-4000-8000-000000000003', '3', null, '11111111-0000-4000-8000-000000000001');
   select public.add_stock_to_inventory('a0000000-0000-4000-8000-000000000003', '3', null, '11111111-0000-4000-8000-000000000001')$$,
 $$select quantity::text from public.inventory$$, '8', null, null),
('a removal never takes stock below zero', 'a', null,
 $$select (public.remove_stock_from_inventory('a0000000-0000-4000-8000-000000000003', '9', null, null) - 'updated_at')::text$$,
 '{"quantity": 0, "cost_price": 2.00, "actual_removed": 5}', null, null),
('an item without a quantity counts as holding none', 'a',
 $$update public.inventory set quantity = null$$,
 $$select (public.remove_stock_from_inventory('a0000000-0000-4000-8000-000000000003', '2', null, null)
           ->> 'actual_removed') || ' ' ||
          (public.add_stock_to_inventory('a0000000-0000-4000-8000-000000000003', '2', null, null) ->> 'quantity')$$,
 '0 2', null, null),
('another user''s item is not found', 'b', null,
 $$select public.add_stock_to_inventory('a0000000-0000-4000-8000-000000000003', '1', null, null)::text$$,
 null, 'P0002', 'inventory item not found: a0000000-0000-4000-8000-000000000003'),
('an id that is no UUID is not found', 'a', null,
 $$select public.remove_stock_from_inventory('42', '1', null, null)::text$$,
 null, 'P0002', 'inventory item not found: 42'),
('anon cannot move stock', 'anon', null,
 $$select public.add_stock_to_inventory('a0000000-0000-4000-8000-000000000003', '1', null, null)::text$$,
 null, '42501', 'permission denied for function add_stock_to_inventory'),
('starting a job takes its used items out of stock', 'a',
 $$select public.change_job_status('a0000000-0000-4000-8000-000000000005', 'active', '22222222-0000-4000-8000-000000000001')$$,
 $$select (select quantity from public.inventory)::text || ' ' || (select deducted_amounts::text from public.jobs)$$,
 '3 [{"id": "a0000000-0000-4000-8000-000000000003", "qty": 2}]', null, null),
('a replayed status change moves nothing twice', 'a',
 $$select public.change_job_status('a0000000-0000-4000-8000-000000000005', 'ACTIVE', '22222222-0000-4000-8000-000000000001');
   update public.jobs set status = 'PENDING';
   select public.change_job_status('a0000000-0000-4000-8000-000000000005', 'ACTIVE', '22222222-0000-4000-8000-000000000001')$$,
 $$select quantity::text from public.inventory$$, '3', null, null),
('a job moved back gives its stock back', 'a',
 $$select public.change_job_status('a0000000-0000-4000-8000-000000000005', 'ACTIVE', null);
   select public.change_job_status('a0000000-0000-4000-8000-000000000005', 'PENDING', null)$$,
 $$select (select quantity from public.inventory)::text || ' ' || coalesce((select deducted_amounts::text from public.jobs), 'null')$$,
 '5 null', null, null),
('a status change needs a status', 'a', null,
 $$select public.change_job_status('a0000000-0000-4000-8000-000000000005', '  ', null)::text$$,
 null, '22023', 'p_new_status is required'),
('the program''s own removal, sent first, is not repeated by the job procedure', 'a',
 $$select public.remove_stock_from_inventory('a0000000-0000-4000-8000-000000000003', '2', null,
     private.stock_move_op_id('33333333-0000-4000-8000-000000000001', 'a0000000-0000-4000-8000-000000000003', true, 0));
   select public.change_job_status('a0000000-0000-4000-8000-000000000005', 'ACTIVE', '33333333-0000-4000-8000-000000000001')$$,
 $$select quantity::text from public.inventory$$, '3', null, null),
-- Other procedures
('claiming a form submission once', 'a',
 $$insert into public.form_submissions (id, is_processed) values ('a0000000-0000-4000-8000-0000000000aa', false);
   create temporary table first_claim on commit drop as
     select public.claim_form_submission('a0000000-0000-4000-8000-0000000000aa') as won$$,
 $$select (select won from first_claim)::text || ' ' || public.claim_form_submission('a0000000-0000-4000-8000-0000000000aa')::text$$,
 'true false', null, null),
('slides need a list', 'a', null,
 $$select public.reorder_tv_slides('{"a": 1}')::text$$, null, '22023', 'p_slide_ids must be an array'),
('a malformed pairing code is refused', 'a', null,
 $$select public.tv_claim_pairing_code('ab-12', 'Window')$$, null, 'P0001', 'Invalid or expired pairing code'),
('a device needs its id', 'a', null,
 $$select public.upsert_device('', 'Desk', 'Linux')::text$$, null, '22023', 'p_device_id is required'),
('e-mail verification is told before sign-in', 'anon', null,
 $$select public.get_email_verified('aaaaaaaa-0000-4000-8000-000000000001')::text || ' ' ||
          public.get_email_verified_by_email(' B@Example.com ')::text$$,
 'true false', null, null),
('a bad error report changes nothing', 'a', null,
 $$select public.report_app_errors('[{"fingerprint": "0123456789abcdef0123456789abcdef", "event_id": "x", "kind": "crash", "occurred_at": "2027-01-01T00:00:00Z"}]')::text$$,
 null, '22023', 'invalid event at index 0: event_id'),
('a client''s new name stays out of another owner''s vehicles', 'a',
 $$update public.clients set name = 'New name' where id = 'a0000000-0000-4000-8000-000000000001'$$,
 $$select conformance.as_owner('select client_name from public.vehicles where user_id = ''bbbbbbbb-0000-4000-8000-000000000002''')$$,
 'Old name', null, null),
('changing a started job''s items moves only the difference', 'a',
 $$select public.change_job_status('a0000000-0000-4000-8000-000000000005', 'ACTIVE', null);
   select public.adjust_job_inventory('a0000000-0000-4000-8000-000000000005',
     '[{"id": "a0000000-0000-4000-8000-000000000003", "quantity": 3}]', '44444444-0000-4000-8000-000000000001')$$,
 $$select (select quantity from public.inventory)::text || ' ' || (select deducted_amounts::text from public.jobs)$$,
 '2 [{"id": "a0000000-0000-4000-8000-000000000003", "qty": 3}]', null, null),
('a replayed change of items moves nothing twice', 'a',
 $$select public.change_job_status('a0000000-0000-4000-8000-000000000005', 'ACTIVE', null);
   select public.adjust_job_inventory('a0000000-0000-4000-8000-000000000005',
     '[{"id": "a0000000-0000-4000-8000-000000000003", "quantity": 4}]', '44444444-0000-4000-8000-000000000002');
   select public.adjust_job_inventory('a0000000-0000-4000-8000-000000000005',
     '[{"id": "a0000000-0000-4000-8000-000000000003", "quantity": 4}]', '44444444-0000-4000-8000-000000000002')$$,
 $$select quantity::text from public.inventory$$, '1', null, null),
('items given back for a job return to stock', 'a', null,
 $$select public.restore_inventory_for_job('a0000000-0000-4000-8000-000000000005',
     '[{"id": "a0000000-0000-4000-8000-000000000003", "qty": 2}]') #>> '{inventory,0,quantity}'$$,
 '7', null, null),
('another user''s job is not found', 'b', null,
 $$select public.change_job_status('a0000000-0000-4000-8000-000000000005', 'ACTIVE', null)::text$$,
 null, 'P0002', 'job not found: a0000000-0000-4000-8000-000000000005'),
('at most 50 new form links a day', 'a',
 $$insert into public.form_links (code) select 'code-' || g from generate_series(1, 50) g$$,
 $$insert into public.form_links (code) values ('one-more') returning 'added'$$,
 null, 'P0001', 'form_link_daily_limit'),
('the quota counts the day''s new links', 'a',
 $$insert into public.form_links (code) select 'code-' || g from generate_series(1, 3) g$$,
 $$select created_count::text from public.form_link_quota$$, '3', null, null),
('a form link code is taken once', 'a',
 $$insert into public.form_links (code) values ('same')$$,
 $$insert into public.form_links (code) values ('same') returning 'added'$$,
 null, '23505', 'duplicate key value violates unique constraint "form_links_code_key"'),
('a waiting TV is claimed', 'a',
 $$create temporary table claimed on commit drop as select public.tv_claim_pairing_code(' abc123 ', ' Window ') as id$$,
 $$select d.name || ' ' || d.code || ' ' || (select count(*) from public.tv_pairing_codes)::text
     from public.tv_displays d join claimed c on c.id = d.id::text$$,
 'Window ABC123 0', null, null),
('an expired pairing code is refused', 'a', null,
 $$select public.tv_claim_pairing_code('OLD999', 'Window')$$, null, 'P0001', 'Invalid or expired pairing code'),
('slides are ordered as listed, the caller''s only', 'a',
 $$insert into public.tv_slides (id, sort_order) values
     ('a0000000-0000-4000-8000-0000000000c1', 5), ('a0000000-0000-4000-8000-0000000000c2', 6);
   select public.reorder_tv_slides('["a0000000-0000-4000-8000-0000000000c2", "a0000000-0000-4000-8000-0000000000c1"]')$$,
 $$select string_agg(id::text || '=' || sort_order, ',' order by sort_order) from public.tv_slides$$,
 'a0000000-0000-4000-8000-0000000000c2=0,a0000000-0000-4000-8000-0000000000c1=1', null, null),
('an error sent twice counts once', 'a',
 $$select public.report_app_errors('[{"fingerprint": "fedcba9876543210fedcba9876543210", "event_id": "00000000000000000000000000000001", "kind": "crash", "occurred_at": "2027-01-01T00:00:00Z", "platform": "linux"}]');
   select public.report_app_errors('[{"fingerprint": "fedcba9876543210fedcba9876543210", "event_id": "00000000000000000000000000000001", "kind": "crash", "occurred_at": "2027-01-01T00:00:00Z", "platform": "linux"}]')$$,
 $$select conformance.as_owner('select count(*) || '' '' || (select event_count from public.app_error_groups g
     where g.fingerprint = ''fedcba9876543210fedcba9876543210'') from public.app_error_events')$$, '1 1', null, null),
('a device is kept once per user and id', 'a',
 $$select public.upsert_device('dev-1', 'Desk', 'Linux');
   select public.upsert_device('dev-1', 'Counter', 'Linux')$$,
 $$select string_agg(device_name, ',') from public.devices$$, 'Counter', null, null),
('a phone another user holds is not available', 'anon',
 null, $$select public.is_phone_available('  ')::text$$, 'false', null, null),
('deleting the account takes every row it owns', 'a',
 $$select public.delete_user_account()$$,
 $$select conformance.as_owner('select (select count(*) from auth.users where id = ''aaaaaaaa-0000-4000-8000-000000000001'')
     || '' '' || (select count(*) from public.clients where user_id = ''aaaaaaaa-0000-4000-8000-000000000001'')')$$,
 '0 0', null, null),
-- Storage
('a user stores files in their own folder', 'a', null,
 $$insert into storage.objects (bucket_id, name) values ('job-files', 'aaaaaaaa-0000-4000-8000-000000000001/job/photo.jpg') returning 'stored'$$,
 'stored', null, null),
('a user cannot store files in another user''s folder', 'b', null,
 $$insert into storage.objects (bucket_id, name) values ('job-files', 'aaaaaaaa-0000-4000-8000-000000000001/job/photo.jpg') returning 'stored'$$,
 null, '42501', 'new row violates row-level security policy for table "objects"'),
('the sign-up made the profile row', 'a', null,
 $$select full_name || ' ' || email from public.profiles$$, 'Ann a@example.com', null, null);

-- Runs every case, each in its own subtransaction that is always rolled back.
create function conformance.run() returns integer
language plpgsql
as $$
declare
  c conformance.cases;
  claims text;
  got text;
  got_code text;
  got_message text;
  failures integer := 0;
  passed boolean;
begin
  for c in select * from conformance.cases order by n loop
    got := null;
    got_code := null;
    got_message := null;
    begin
      claims := case c.caller
        when 'a' then '{"sub": "aaaaaaaa-0000-4000-8000-000000000001", "role": "authenticated"}'
        when 'b' then '{"sub": "bbbbbbbb-0000-4000-8000-000000000002", "role": "authenticated"}'
        when 'admin' then '{"sub": "cccccccc-0000-4000-8000-000000000003", "role": "authenticated"}'
        else '{"role": "anon"}'
      end;
      perform set_config('request.jwt.claims', claims, true);
      perform set_config('role', case when c.caller = 'anon' then 'anon' else 'authenticated' end, true);
      if c.setup is not null then
        execute c.setup;
      end if;
      execute c.probe into got;
      -- Undo the case's changes; its value leaves through the message.
      raise exception using errcode = 'QW000', message = coalesce(got, '<null>');
    exception
      when sqlstate 'QW000' then
        got_message := sqlerrm;
      when others then
        get stacked diagnostics got_code = returned_sqlstate, got_message = message_text;
    end;
    if c.expect_code is null then
      passed := got_code is null and got_message = c.expect_value;
    else
      passed := got_code = c.expect_code and starts_with(got_message, c.expect_message);
    end if;
    if not passed then
      failures := failures + 1;
      raise warning 'case % failed (%): wanted %, got % %', c.n, c.name,
        coalesce(c.expect_code || ' ' || c.expect_message, c.expect_value), coalesce(got_code, ''), got_message;
    end if;
  end loop;
  return failures;
end
$$;

do $$
declare
  failures integer := conformance.run();
  total integer := (select count(*) from conformance.cases);
begin
  if failures > 0 then
    raise exception '% of % backend cases failed', failures, total;
  end if;
  raise warning 'all % backend cases passed', total;
end
$$;
