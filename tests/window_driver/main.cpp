// The launcher's test build: the shipped program plus the page driver of the window tests.
// It is built beside the tests and never installed.
#include "app/run.hpp"
#include "page_driver.hpp"
#include "shell/embedded_files.hpp"

int main(int argc, char** argv) {
    return quorvane::app::launcher_entry(argc, argv, quorvane::shell::embedded_ui_files(),
                                         &quorvane::test::PageDriver::from_environment);
}
