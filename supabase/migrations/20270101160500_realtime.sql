-- The tables whose row changes the program follows live. The realtime server sends a
-- change only to subscribers whose row rules let them read the row.

alter publication supabase_realtime add table
  public.clients, public.vehicles, public.properties, public.jobs, public.invoices, public.expenses,
  public.inventory, public.inbound_orders, public.vault, public.form_links, public.form_submissions,
  public.todos, public.user_settings, public.client_history, public.vehicle_history,
  public.property_history, public.job_history, public.inventory_history, public.invoice_history,
  public.expense_history, public.vault_history, public.inbound_order_history, public.job_payments,
  public.payment_connections, public.feedback, public.vehicle_key_suggestions, public.tv_displays,
  public.tv_slides;

-- Deletes carry the whole old row, so a subscriber filtering on user_id still hears them.
do $$
declare
  t text;
begin
  foreach t in array array[
    'clients', 'vehicles', 'properties', 'jobs', 'invoices', 'expenses', 'inventory', 'inbound_orders',
    'vault', 'form_links', 'form_submissions', 'todos', 'user_settings', 'client_history',
    'vehicle_history', 'property_history', 'job_history', 'inventory_history', 'invoice_history',
    'expense_history', 'vault_history', 'inbound_order_history', 'job_payments', 'payment_connections',
    'feedback', 'vehicle_key_suggestions', 'tv_displays', 'tv_slides']
  loop
    execute format('alter table public.%I replica identity full', t);
  end loop;
end
$$;
