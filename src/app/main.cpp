// The launcher program: its page files are linked in here, so the core library carries none.
#include "lib/run.hpp"
#include "shell/embedded_files.hpp"

int main(int argc, char** argv) {
    return quorvane::lib::launcher_entry(argc, argv, quorvane::shell::embedded_ui_files());
}
