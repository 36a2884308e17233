#include "gravit/launcher_runtime/launcher_runtime.hpp"

#include <fstream>

#include <fmt/format.h>

#include "gravit/client/gravit_client.hpp"
#include "gravit/download/download_file.hpp"
#include "gravit/download/download_http_client.hpp"
#include "gravit/download/make_folders.hpp"

namespace quorvane::gravit {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view runtime_jar = "launcher-runtime.jar";
constexpr std::string_view runtime_jar_second_name = "Launcher-clean.jar";
constexpr std::string_view authlib_jar = "quorvane-authlib-inline.jar";

// Marks a body that is no jar. Not of a kind download_file retries: another try would bring
// the same page.
constexpr std::string_view not_a_jar = "not a jar";

LsResult<void> require_jar(const fs::path& staged) {
    if (is_jar_file(staged)) return Ok{};
    return fail(LaunchServerError::launch(std::string(not_a_jar)));
}

}  // namespace

bool is_jar_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[2] = {};
    return in.read(magic, 2) && magic[0] == 'P' && magic[1] == 'K';
}

runtime::Task<LsResult<void>> download_runtime_jar(runtime::asio::thread_pool& pool,
                                                   fs::path folder, std::string name,
                                                   std::vector<std::string> addresses, bool force) {
    auto target = folder / name;
    if (!force && is_jar_file(target)) co_return Ok{};
    auto client = download_http_client(pool);
    if (!client) co_return fail(std::move(client).error());
    DownloadChecks checks{.validate = require_jar};
    LaunchServerError failure;
    for (const auto& address : addresses) {
        auto url = address;
        auto task = download_file(*client, std::move(url), target, 0, std::nullopt, {}, checks);
        auto fetched = co_await std::move(task);
        if (fetched) co_return Ok{};
        LaunchServerError last = std::move(fetched).error();
        if (last == LaunchServerError::launch(std::string(not_a_jar))) {
            last = LaunchServerError::http(
                fmt::format("{} from {} is not a valid jar", name, address));
        }
        failure = std::move(failure).followed_by(std::move(last));
        // A file that is no jar (a saved error page) goes; a jar from before stays.
        if (!is_jar_file(target)) {
            std::error_code ec;
            fs::remove(target, ec);
        }
    }
    co_return fail(std::move(failure));
}

runtime::Task<LsResult<void>> ensure_launcher_runtime(runtime::asio::thread_pool& pool,
                                                      std::string web_base, fs::path runtime_dir) {
    auto made = make_folders(runtime_dir);
    if (!made) co_return made;
    remove_download_leftovers(runtime_dir);
    auto base = launchserver_url(web_base);
    std::vector<std::string> runtime_addresses{fmt::format("{}/{}", base, runtime_jar),
                                               fmt::format("{}/{}", base, runtime_jar_second_name)};
    // Arguments are named locals: GCC 12 mishandles temporaries inside a co_await expression.
    std::string runtime_name(runtime_jar);
    auto runtime = co_await download_runtime_jar(pool, runtime_dir, std::move(runtime_name),
                                                 std::move(runtime_addresses), false);
    if (!runtime) co_return runtime;
    std::string authlib_name(authlib_jar);
    std::vector<std::string> authlib_addresses{fmt::format("{}/{}", base, authlib_jar)};
    auto authlib = co_await download_runtime_jar(pool, runtime_dir, std::move(authlib_name),
                                                 std::move(authlib_addresses), true);
    co_return authlib;
}

}  // namespace quorvane::gravit
