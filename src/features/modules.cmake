# The feature modules (the folders of src/features) and the modules each may include.
# An include of a module a folder does not name here fails the build (cmake/check_module_includes.cmake).
# Today several modules name each other; each such pair is a cycle still to be broken.

# The files at the top of src/features, outside every module.
qw_feature_top(USES todos)

qw_feature_module(attachments)
qw_feature_module(calendar USES expenses inbound invoices jobs onboarding todos)
qw_feature_module(clients USES documents forms framework invoices jobs lists onboarding payments properties
  quick_add reports sync todos vehicles)
qw_feature_module(dashboard USES onboarding reports todos)
qw_feature_module(documents USES payments)
qw_feature_module(expenses USES attachments documents forms framework inbound lists onboarding sync todos
  vault)
qw_feature_module(forms USES clients invoices)
qw_feature_module(framework USES clients expenses forms inbound inventory invoices jobs properties sync todos
  vault vehicles)
qw_feature_module(import_export USES clients expenses inbound inventory properties vehicles)
qw_feature_module(inbound USES attachments expenses forms framework inventory lists onboarding sync todos)
qw_feature_module(intents USES invoices jobs todos)
qw_feature_module(inventory USES attachments forms framework inbound jobs lists onboarding sync todos)
qw_feature_module(invoices USES clients documents expenses forms framework inventory jobs lists onboarding
  payments quick_add spark sync todos)
qw_feature_module(jobs USES attachments clients documents forms framework inventory invoices lists onboarding
  payments properties quick_add sync todos vehicles)
qw_feature_module(lists USES clients expenses inbound invoices jobs properties sync todos vehicles)
qw_feature_module(onboarding USES framework invoices)
qw_feature_module(payments USES documents invoices jobs quick_add)
qw_feature_module(pos USES attachments clients documents framework inventory invoices jobs lists onboarding
  payments)
qw_feature_module(properties USES attachments clients forms framework jobs lists onboarding sync todos
  vehicles)
qw_feature_module(quick_add USES attachments clients forms inventory invoices jobs lists payments properties
  vehicles)
qw_feature_module(reports USES documents expenses inbound jobs onboarding payments)
qw_feature_module(spark USES clients expenses inbound inventory invoices jobs properties todos vault vehicles)
qw_feature_module(sync USES attachments framework invoices jobs payments todos vehicles)
qw_feature_module(todos USES clients expenses framework inbound inventory invoices jobs lists onboarding
  properties spark sync vault vehicles)
qw_feature_module(tv USES onboarding sync)
qw_feature_module(updates)
qw_feature_module(vault USES attachments framework lists onboarding sync todos)
qw_feature_module(vehicle_keys USES attachments clients vehicles)
qw_feature_module(vehicles USES attachments clients forms framework jobs lists onboarding sync todos
  vehicle_keys)
