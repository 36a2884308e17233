#include "app/run.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "common/process_exit.hpp"
#include "common/sanitizer_build.hpp"
#include "discord/presence.hpp"
#include "launch/argfile.hpp"
#include "lib/process_modes.hpp"
#include "lib/startup.hpp"
#include "platform/temp_dir.hpp"
#include "shell/app_context.hpp"
#include "shell/gtk/shell_app.hpp"
#include "update_runner/cleanup.hpp"

#ifdef QUORVANE_LEAK_CHECKED
// The window program's allocations are made under GTK, WebKit and their libraries, which are built
// without frame pointers: only the full unwinder records the frames the leak suppressions name.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
#endif

namespace quorvane::app {

using namespace lib;

int launcher_entry(int argc, char** argv, shell::EmbeddedFileSet page_files,
                   ObserverFactory make_observer) {
    // The process modes are decided before anything else, so they run beside a window.
    const std::vector<std::string> args(argv, argv + argc);
    if (run_update_helper(args) || run_presence_watch(args)) return 0;
    run(page_files, std::move(make_observer));
}

void run(shell::EmbeddedFileSet page_files, ObserverFactory make_observer) {
    const auto data_dir = prepare_data_dir();
    update_runner::cleanup_stale_temp();
    launch::remove_stale_argfiles(platform::private_temp_dir(data_dir));
    remove_jre_staging(data_dir);
    remove_deploy_staging(data_dir);
    auto discord_id = configured_discord_id(data_dir);

    shell::ShellApp app;

    runtime::Runtime runtime;
    auto state = build_app_state(runtime);
    auto presence = discord::create_discord_presence(std::move(discord_id));
    app.manage(std::move(state), std::move(presence), runtime);

    auto context = shell::generate_context_on_thread(page_files);
    if (!context) {
        std::fprintf(stderr, "%s\n", context.error().c_str());
        end_process_now(101);
    }
    if (auto handed_over = app.build(*context)) end_process_now(*handed_over);
    if (make_observer) app.set_observer(make_observer(app));
    end_process_now(app.run());
}

}  // namespace quorvane::app
