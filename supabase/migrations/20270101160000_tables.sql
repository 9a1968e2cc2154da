-- The tables the program reads and writes, with the columns and types it maps.
-- Columns stay nullable where the program supplies its own default on reading;
-- instants are timestamptz, the free-form date texts the program keeps as text.
-- Every owned row names its owner, and goes with the account (on delete cascade).
-- A row's own id is a uuid; the ids it names of other rows are text, as the program maps
-- them (it may send "" for none).

-- Name-based UUIDs (version 5) for the operation ids the program derives; the hosted
-- platform keeps its extensions in the schema "extensions".
create schema if not exists extensions;
create extension if not exists "uuid-ossp" with schema extensions;

create schema if not exists private;
revoke all on schema private from public;
grant usage on schema private to anon, authenticated, service_role;

-- ---------------------------------------------------------------------------
-- Records

create table public.clients (
  id uuid primary key default gen_random_uuid(),
  record_no bigint,
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  name text,
  email text,
  phone text,
  country_code text,
  company text,
  address text,
  city text,
  state text,
  zip_code text,
  notes text,
  tax_number text,
  user_email text,
  search_name text,
  extra_phones jsonb,
  total_jobs bigint,
  total_revenue numeric,
  last_contact_at timestamptz,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  expected_updated_at timestamptz
);

create table public.vehicles (
  id uuid primary key default gen_random_uuid(),
  record_no bigint,
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  year bigint,
  make text,
  model text,
  license_plate text,
  vin text,
  color text,
  key_type text,
  immobilizer_type text,
  client_id text,
  client_name text,
  notes text,
  image_url text,
  user_email text,
  search_name text,
  images jsonb,
  pdfs jsonb,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  expected_updated_at timestamptz
);
create index vehicles_client_id_idx on public.vehicles (client_id);

create table public.properties (
  id uuid primary key default gen_random_uuid(),
  record_no bigint,
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  unit_count bigint,
  name text,
  address text,
  property_type text,
  city text,
  state text,
  zip_code text,
  client_id text,
  client_name text,
  notes text,
  user_email text,
  search_name text,
  units jsonb,
  images jsonb,
  pdfs jsonb,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  expected_updated_at timestamptz
);
create index properties_client_id_idx on public.properties (client_id);

create table public.jobs (
  id uuid primary key default gen_random_uuid(),
  record_no bigint,
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  title text,
  description text,
  scheduled_date text,
  status text,
  tax_mode text,
  unit text,
  client_id text,
  client_name text,
  vehicle_id text,
  vehicle_info text,
  property_id text,
  property_info text,
  payment_method text,
  completed_date text,
  notes text,
  signature_url text,
  signed_at timestamptz,
  refunded_at timestamptz,
  price numeric,
  cost numeric,
  tax_rate numeric,
  tax_amount numeric,
  manual_cost numeric,
  refunded_amount numeric,
  refunded_tax numeric,
  manual_cost_tax_rate numeric,
  used_items jsonb,
  images jsonb,
  pdfs jsonb,
  deducted_amounts jsonb,
  tax_deductible boolean,
  user_email text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  expected_updated_at timestamptz
);

create table public.inventory (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  name text,
  category text,
  subcategory text,
  sku text,
  location text,
  sale_location text,
  image_url text,
  notes text,
  search_name text,
  user_email text,
  purchase_basis text,
  quantity bigint default 0,
  critical_quantity bigint,
  cost_price numeric,
  price numeric,
  price_2 numeric,
  tax_rate numeric,
  purchase_tax_rate numeric,
  pos_enabled boolean,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  expected_updated_at timestamptz
);

create table public.invoices (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  invoice_no text,
  invoice_date text,
  due_date text,
  status text,
  document_type text,
  tax_mode text,
  discount_type text,
  currency_code text,
  currency_symbol text,
  job_id text,
  job_title text,
  client_id text,
  client_name text,
  client_email text,
  client_phone text,
  client_address text,
  client_tax_id text,
  client_company text,
  vehicle_id text,
  vehicle_info text,
  property_id text,
  property_info text,
  paid_date text,
  sent_date text,
  credit_note_of text,
  payment_method text,
  payment_reference text,
  notes text,
  terms text,
  internal_notes text,
  company_name text,
  company_address text,
  company_email text,
  company_phone text,
  company_tax_id text,
  document_snapshot text,
  user_email text,
  refund_restock jsonb,
  line_items jsonb,
  subtotal numeric,
  tax_rate numeric,
  tax_amount numeric,
  discount numeric,
  total numeric,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  expected_updated_at timestamptz,
  -- Two invoices of one shop never share a number; the program tells this refusal apart.
  constraint invoices_user_id_invoice_no_key unique (user_id, invoice_no)
);

create table public.expenses (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  title text,
  date text,
  search_title text,
  category text,
  custom_category text,
  description text,
  vendor text,
  recurring_frequency text,
  parent_recurring_id text,
  linked_inbound_order_id text,
  user_email text,
  amount numeric,
  tax_deductible_percentage numeric,
  tax_deductible_amount numeric,
  image_urls jsonb,
  pdf_urls jsonb,
  is_recurring boolean,
  is_tax_deductible boolean,
  is_paid boolean,
  exclude_from_reports boolean,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  expected_updated_at timestamptz
);

-- The UTC calendar day of a date text, or its first ten characters when it is no instant.
create function private.utc_day(value text) returns text
language plpgsql immutable
set timezone = 'UTC'
as $$
begin
  return to_char((value::timestamptz at time zone 'UTC')::date, 'YYYY-MM-DD');
exception
  when others then
    return left(value, 10);
end
$$;

-- One payment of a recurring series per day: two devices that create the same payment
-- offline meet here when the second one is pushed.
create unique index uq_expenses_recurring_child
  on public.expenses (parent_recurring_id, private.utc_day(date));

create table public.inbound_orders (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  order_number text,
  status text,
  supplier_name text,
  tracking_number text,
  carrier text,
  expected_date text,
  notes text,
  user_email text,
  received_at timestamptz,
  total_items bigint,
  total_cost numeric,
  items jsonb,
  received_to_inventory boolean,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  expected_updated_at timestamptz
);

create table public.todos (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  task text,
  notes text,
  due_date text,
  search_task text,
  user_email text,
  completed_at timestamptz,
  linked_type text,
  linked_id text,
  linked_name text,
  priority bigint,
  is_completed boolean,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  expected_updated_at timestamptz
);

create table public.vault (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  title text,
  search_title text,
  category text,
  username text,
  password text,
  pin text,
  notes text,
  url text,
  user_email text,
  is_favorite boolean,
  image_urls jsonb,
  pdf_urls jsonb,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  expected_updated_at timestamptz
);

create table public.form_links (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  code text,
  expires_at text,
  language text,
  phone_country_code text,
  scope text,
  client_id text,
  is_used boolean,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  expected_updated_at timestamptz,
  constraint form_links_code_key unique (code)
);

create table public.form_submissions (
  id uuid primary key default gen_random_uuid(),
  form_link_id text,
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  client_data jsonb,
  vehicles jsonb,
  properties jsonb,
  is_processed boolean not null default false,
  submitted_at timestamptz,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  expected_updated_at timestamptz
);

create table public.job_payments (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  job_id text,
  invoice_id text,
  currency text,
  method text,
  status text,
  provider text,
  provider_ref text,
  card_last4 text,
  card_brand text,
  our_ref text,
  note text,
  amount numeric,
  tip_amount numeric,
  deleted_at timestamptz,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  expected_updated_at timestamptz,
  -- Our reference of a card payment names one payment, whichever device asked for it.
  constraint job_payments_our_ref_key unique (our_ref)
);

create table public.payment_connections (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  provider text,
  status text,
  account_id text,
  account_name text,
  account_currency text,
  connected_at timestamptz,
  last_verified_at timestamptz,
  deleted_at timestamptz,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  expected_updated_at timestamptz
);

-- ---------------------------------------------------------------------------
-- History: rows follow a record by its id. The record is checked when a row is added
-- or changed (a trigger, see the triggers file), not kept: deleting a record leaves it.

create table public.inventory_history (
  id uuid primary key default gen_random_uuid(),
  item_id text,
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  type text,
  change bigint,
  new_quantity bigint,
  unit_cost numeric,
  avg_cost numeric,
  new_cost numeric,
  note text,
  user_name text,
  user_email text,
  linked_inbound_order_id text,
  order_number text,
  linked_job_id text,
  job_title text,
  created_at timestamptz not null default now()
);
create index inventory_history_item_id_idx on public.inventory_history (item_id);

create function private.make_history_table(history text, parent_column text, with_status boolean)
returns void
language plpgsql
set search_path = ''
as $$
begin
  execute format(
    'create table public.%I (
       id uuid primary key default gen_random_uuid(),
       %I text,
       user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
       type text,
       note text,
       user_name text,
       user_email text,
       details jsonb,
       %s
       created_at timestamptz not null default now()
     )',
    history, parent_column,
    case when with_status then 'old_status text, new_status text,' else '' end);
  execute format('create index %I on public.%I (%I)', history || '_' || parent_column || '_idx', history,
                 parent_column);
end
$$;

do $$
begin
  perform private.make_history_table('client_history', 'client_id', false);
  perform private.make_history_table('vehicle_history', 'vehicle_id', false);
  perform private.make_history_table('property_history', 'property_id', false);
  perform private.make_history_table('expense_history', 'expense_id', false);
  perform private.make_history_table('vault_history', 'entry_id', false);
  perform private.make_history_table('job_history', 'job_id', true);
  perform private.make_history_table('invoice_history', 'invoice_id', true);
  perform private.make_history_table('inbound_order_history', 'order_id', true);
end
$$;
drop function private.make_history_table(text, text, boolean);

-- ---------------------------------------------------------------------------
-- Settings, profile, devices

create table public.user_settings (
  user_id uuid primary key default auth.uid() references auth.users (id) on delete cascade,
  id uuid not null default gen_random_uuid(),
  currency text,
  currency_symbol text,
  tax_mode text,
  purchase_basis text,
  language text,
  theme_mode text,
  date_format text,
  time_format text,
  full_name text,
  notifications_enabled boolean,
  show_tutorials boolean,
  ai_assistant_enabled boolean,
  wake_word_enabled boolean,
  vault_categories jsonb,
  tax_rates jsonb,
  quick_job_titles jsonb,
  vehicle_makes jsonb,
  property_types jsonb,
  inventory_structure jsonb,
  inventory_structure_order jsonb,
  key_types jsonb,
  immobilizer_types jsonb,
  invoice_settings jsonb,
  onboarding jsonb,
  default_phone_country_code text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  expected_updated_at timestamptz
);

create table public.profiles (
  id uuid primary key default auth.uid() references auth.users (id) on delete cascade,
  email text,
  full_name text,
  timezone text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create table public.notification_preferences (
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  type text not null,
  enabled boolean,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  primary key (user_id, type)
);

create table public.devices (
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  device_id text not null,
  device_name text,
  platform text,
  last_seen_at timestamptz,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  primary key (user_id, device_id)
);

create table public.feedback (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  user_email text,
  message text,
  status text,
  reply text,
  replied_at timestamptz,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create table public.app_config (
  key text primary key,
  value text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create table public.vehicle_key_suggestions (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  record_id text,
  field_path text,
  action text,
  old_value jsonb,
  suggested_value jsonb,
  note text,
  app_locale text,
  status text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

-- One row per user: a row of an earlier day counts nothing any more.
create table public.form_link_quota (
  user_id uuid primary key references auth.users (id) on delete cascade,
  day text not null,
  created_count integer not null default 0,
  updated_at timestamptz not null default now()
);

-- ---------------------------------------------------------------------------
-- TV displays

create table public.tv_displays (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  code text,
  name text,
  language text,
  is_active boolean,
  theme jsonb,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create table public.tv_slides (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  display_id text,
  slide_type text,
  title text,
  subtitle text,
  price numeric,
  image_url text,
  inventory_item_id text,
  sort_order bigint,
  duration_seconds bigint,
  is_active boolean,
  payload jsonb,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index tv_slides_display_id_idx on public.tv_slides (display_id);

create table public.tv_slide_templates (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  name text,
  slide_type text,
  title text,
  subtitle text,
  price numeric,
  image_url text,
  duration_seconds bigint,
  payload jsonb,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create table public.shop_status (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  status text,
  closed_message text,
  return_message text,
  emergency_phone text,
  business_hours jsonb,
  auto_mode boolean,
  timezone text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  constraint shop_status_user_id_key unique (user_id)
);

-- The codes waiting TVs show; written by the service, claimed through tv_claim_pairing_code.
create table public.tv_pairing_codes (
  code text primary key,
  expires_at timestamptz not null,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

-- ---------------------------------------------------------------------------
-- Error reports (written by report_app_errors, reviewed by administrators)

create table public.app_error_events (
  id bigint generated by default as identity primary key,
  user_id uuid references auth.users (id) on delete cascade,
  fingerprint text not null,
  kind text,
  error_type text,
  message text,
  top_frame text,
  stack text,
  platform text,
  os_version text,
  device_model text,
  build_mode text,
  app_version text,
  build_number bigint,
  screens jsonb,
  details jsonb,
  uptime_seconds bigint,
  occurred_at timestamptz,
  event_id text not null,
  received_at timestamptz,
  created_at timestamptz not null default now(),
  -- A batch sent again after a lost answer counts once.
  constraint app_error_events_event_id_key unique (event_id)
);
create index app_error_events_fingerprint_idx on public.app_error_events (fingerprint);

create table public.app_error_groups (
  fingerprint text primary key,
  kind text,
  error_type text,
  message text,
  top_frame text,
  platforms jsonb,
  first_version text,
  last_version text,
  last_build bigint,
  event_count bigint,
  first_seen timestamptz,
  last_seen timestamptz,
  status text,
  resolved_build bigint,
  resolved_at timestamptz,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

-- ---------------------------------------------------------------------------
-- Card reader payments, as the provider reported them (read by the verify function).

create table public.card_reader_transactions (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  our_ref text,
  transaction_code text,
  status text,
  amount numeric,
  tip_amount numeric,
  currency text,
  card_last4 text,
  card_brand text,
  retryable boolean,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

-- ---------------------------------------------------------------------------
-- Private bookkeeping, out of the REST layer's reach.

-- The answer of each stock or job procedure call by its operation id: a replay answers the
-- same and moves nothing twice, also after a restart.
create table private.operations (
  user_id uuid not null references auth.users (id) on delete cascade,
  procedure text not null,
  op_id text not null,
  answer jsonb,
  created_at timestamptz not null default now(),
  primary key (user_id, procedure, op_id)
);

-- The last running number given per owner and table; a number is never given twice.
create table private.record_counters (
  user_id uuid not null references auth.users (id) on delete cascade,
  table_name text not null,
  last_no bigint not null,
  primary key (user_id, table_name)
);

revoke all on all tables in schema private from anon, authenticated, service_role;
