# Sources compiled on their own instead of in a batch with the other sources of their library or
# test program (see orvo_batch_sources in OrvoHelpers.cmake): each defines, in an anonymous
# namespace, a name another file of its batch defines too. Paths from the project's root.
set(ORVO_UNBATCHED_SOURCES
  apps/settings/src/actions/input_handlers.cpp
  apps/settings/src/catalogues/sections/bluetooth.cpp
  apps/settings/src/catalogues/sections/devices_sync.cpp
  apps/settings/src/catalogues/sections/external_accounts.cpp
  apps/settings/src/catalogues/sections/input.cpp
  apps/settings/src/catalogues/sections/printers.cpp
  apps/settings/src/panes/agent_models/providers_view.cpp
  apps/settings/src/panes/device_mesh/home_peers.cpp
  apps/settings/src/panes/display/display_staging.cpp
  apps/settings/src/panes/updates/updates_view.cpp
  apps/settings/src/settings_app/operation_intake.cpp
  apps/settings/tests/actions/settings_dispatch_test.cpp
  apps/settings/tests/catalogues_sound_display/displays_catalogue_test.cpp
  apps/settings/tests/panes/accounts/account_form_test.cpp
  apps/settings/tests/panes/bluetooth/bluetooth_view_test.cpp
  apps/settings/tests/panes/freeze/root_keyring_freeze_test.cpp
  apps/settings/tests/panes/keyboard_shortcuts/shortcut_write_through_test.cpp
  apps/settings/tests/panes/power/power_view_test.cpp
  platform/accounts/tests/secret_vault_test.cpp
  platform/identity/src/identity_protection.cpp
  platform/os/bluez_changes.cpp
  platform/os/tests/display_hardware_test.cpp
  platform/os/tests/network_joins_test.cpp
  platform/settings_store/keyboard_layouts.cpp
  platform/ui/src/widgets/dropdown.cpp
  platform/ui/tests/widgets/dropdown_popup_test.cpp
)
