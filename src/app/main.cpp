// The launcher program: its page files are linked in here, so the core library carries none.
#include "app/run.hpp"
#include "shell/embedded_files.hpp"

int main(int argc, char** argv) {
    return quorvane::app::launcher_entry(argc, argv, quorvane::shell::embedded_ui_files());
}
