-- The buckets the program stores files in, and who reaches which object: a user only the
-- objects under the folder named after their own id; public buckets are read by address
-- (the storage server serves them without asking these rules).

insert into storage.buckets (id, name, public)
values
  ('inventory-images', 'inventory-images', true),
  ('vehicle-files', 'vehicle-files', true),
  ('property-files', 'property-files', true),
  ('expense-files', 'expense-files', true),
  ('job-files', 'job-files', true),
  ('tv-images', 'tv-images', true),
  ('company-logos', 'company-logos', true),
  ('vehicle-key-images', 'vehicle-key-images', true),
  ('vault-files', 'vault-files', false)
on conflict (id) do update set public = excluded.public;

-- The buckets of this program, so the rules below leave other buckets of the project alone.
create function private.is_program_bucket(bucket text) returns boolean
language sql immutable
set search_path = ''
as $$
  select bucket in ('inventory-images', 'vehicle-files', 'property-files', 'expense-files', 'job-files',
                    'tv-images', 'company-logos', 'vehicle-key-images', 'vault-files')
$$;
grant execute on function private.is_program_bucket(text) to anon, authenticated, service_role;

create policy quillworth_own_folder_select on storage.objects for select to authenticated
  using (private.is_program_bucket(bucket_id) and (storage.foldername(name))[1] = (select auth.uid())::text);
create policy quillworth_own_folder_insert on storage.objects for insert to authenticated
  with check (private.is_program_bucket(bucket_id) and (storage.foldername(name))[1] = (select auth.uid())::text);
create policy quillworth_own_folder_update on storage.objects for update to authenticated
  using (private.is_program_bucket(bucket_id) and (storage.foldername(name))[1] = (select auth.uid())::text)
  with check (private.is_program_bucket(bucket_id) and (storage.foldername(name))[1] = (select auth.uid())::text);
create policy quillworth_own_folder_delete on storage.objects for delete to authenticated
  using (private.is_program_bucket(bucket_id) and (storage.foldername(name))[1] = (select auth.uid())::text);
