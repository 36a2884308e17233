#pragma once
// Keeping the launcher's existing shortcuts pointed at the installed launcher.
namespace quorvane::update_runner {

// Rewrites each of the launcher's shortcuts that exists (desktop, applications menu) to start
// the installed launcher; creates none, and does nothing while no launcher is installed. Each
// outcome is logged; nothing fails.
void repair_shortcuts();

}  // namespace quorvane::update_runner
