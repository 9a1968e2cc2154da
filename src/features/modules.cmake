# The feature modules (the folders of src/features) and the modules each may include.
# An include of a module a folder does not name here fails the build (cmake/check_module_includes.cmake).
# A module names only modules declared above it, so no two modules depend on each other, however
# indirectly; the kit (records, attachments, forms, framework, sync, lists) includes no module above it.

qw_feature_module(attachments)
qw_feature_module(framework USES attachments)
qw_feature_module(onboarding USES framework)
qw_feature_module(records)
qw_feature_module(documents USES records)
qw_feature_module(forms USES records)
qw_feature_module(payments USES records)
qw_feature_module(sync USES attachments framework)
qw_feature_module(lists USES framework records sync)
qw_feature_module(todos USES framework lists onboarding records sync)
qw_feature_module(expenses USES attachments documents forms framework lists onboarding records sync todos)
qw_feature_module(inventory USES attachments forms framework lists onboarding records sync todos)
qw_feature_module(inbound USES attachments expenses forms framework inventory lists onboarding records sync
  todos)
qw_feature_module(reports USES documents expenses inbound onboarding payments records)
qw_feature_module(clients USES forms framework lists onboarding records reports sync todos)
qw_feature_module(dashboard USES onboarding records reports)
qw_feature_module(properties USES attachments clients forms framework lists onboarding records sync todos)
qw_feature_module(tv USES onboarding records sync)
qw_feature_module(updates)
qw_feature_module(vault USES attachments forms framework lists onboarding records sync todos)
qw_feature_module(vehicle_keys USES attachments records)
qw_feature_module(vehicles USES attachments clients forms framework lists onboarding records sync todos
  vehicle_keys)
qw_feature_module(form_links USES clients lists onboarding properties records vehicles)
qw_feature_module(import_export USES clients expenses inbound inventory properties records vehicles)
qw_feature_module(jobs USES attachments clients documents forms framework inventory lists onboarding payments
  properties records sync todos vehicles)
qw_feature_module(invoices USES clients documents expenses forms framework inventory jobs lists onboarding
  payments records sync todos)
qw_feature_module(calendar USES expenses inbound invoices jobs onboarding records todos)
qw_feature_module(intents USES invoices jobs records todos)
qw_feature_module(payment_collection USES documents invoices jobs payments records)
qw_feature_module(pos USES attachments documents framework inventory invoices jobs lists onboarding
  payment_collection payments records)
qw_feature_module(quick_add USES clients forms invoices jobs lists payment_collection payments properties
  records vehicles)
qw_feature_module(spark USES clients expenses form_links framework inbound inventory invoices jobs lists
  properties records todos vault vehicles)
# The hooks that let a lower module reach a higher one; only the program and the tests include it.
qw_feature_module(wiring USES clients expenses form_links forms inbound inventory invoices jobs lists
  onboarding payment_collection properties records spark sync todos vault vehicle_keys vehicles)
