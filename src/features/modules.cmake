# The feature modules (the folders of src/features) and the modules each may include.
# An include of a module a folder does not name here fails the build (cmake/check_module_includes.cmake).
# Today several modules name each other; each such pair is a cycle still to be broken.

# The files at the top of src/features, outside every module.
qw_feature_top(USES todos)

qw_feature_module(attachments)
qw_feature_module(calendar USES expenses inbound invoices jobs onboarding records todos)
qw_feature_module(clients USES documents forms framework invoices jobs lists onboarding payments properties
  quick_add records reports sync todos vehicles)
qw_feature_module(dashboard USES onboarding records reports)
qw_feature_module(documents USES records)
qw_feature_module(expenses USES attachments documents forms framework inbound lists onboarding records sync
  todos vault)
qw_feature_module(forms USES clients records)
qw_feature_module(framework USES forms records sync todos vault)
qw_feature_module(import_export USES clients expenses inbound inventory properties records vehicles)
qw_feature_module(inbound USES attachments expenses forms framework inventory lists onboarding records sync
  todos)
qw_feature_module(intents USES invoices jobs records todos)
qw_feature_module(inventory USES attachments forms framework inbound lists onboarding records sync todos)
qw_feature_module(invoices USES clients documents expenses forms framework inventory jobs lists onboarding
  payments quick_add records spark sync todos)
qw_feature_module(jobs USES attachments clients documents forms framework inventory invoices lists onboarding
  payments properties quick_add records sync todos vehicles)
qw_feature_module(lists USES records sync)
qw_feature_module(onboarding USES framework)
qw_feature_module(payments USES documents invoices jobs quick_add records)
qw_feature_module(pos USES attachments clients documents framework inventory invoices jobs lists onboarding
  payments records)
qw_feature_module(properties USES attachments clients forms framework jobs lists onboarding records sync todos
  vehicles)
qw_feature_module(quick_add USES attachments clients forms inventory invoices jobs lists payments properties
  records vehicles)
qw_feature_module(records)
qw_feature_module(reports USES documents expenses inbound onboarding payments records)
qw_feature_module(spark USES clients expenses inbound inventory invoices jobs properties records todos vault
  vehicles)
qw_feature_module(sync USES attachments framework invoices records todos)
qw_feature_module(todos USES clients expenses framework inbound inventory invoices jobs lists onboarding
  properties records spark sync vault vehicles)
qw_feature_module(tv USES onboarding records sync)
qw_feature_module(updates)
qw_feature_module(vault USES attachments framework lists onboarding records sync todos)
qw_feature_module(vehicle_keys USES attachments records)
# The hooks that let a lower module reach a higher one; only the program and the tests include it.
qw_feature_module(wiring USES invoices onboarding)
qw_feature_module(vehicles USES attachments clients forms framework jobs lists onboarding records sync todos
  vehicle_keys)
