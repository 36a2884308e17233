#include "gravit/profile/supplement_profile.hpp"

#include <fmt/format.h>

#include "common/text.hpp"
#include "gravit/download/download_http_client.hpp"
#include "gravit/download/http_get.hpp"
#include "gravit/download/update_url.hpp"

namespace quorvane::gravit {

namespace {

bool has_launch_data(const ClientProfile& p) {
    return !p.classPath.empty() || !p.mainClass.empty();
}
bool has_server_data(const ClientProfile& p) {
    return !p.servers.empty() || p.server.has_value();
}

template <class T>
void take_if(bool missing, T& field, T& from) {
    if (missing) field = std::move(from);
}

}  // namespace

void merge_profile_document(ClientProfile& p, ClientProfile&& d) {
    take_if(p.mainClass.empty(), p.mainClass, d.mainClass);
    take_if(p.classPath.empty(), p.classPath, d.classPath);
    take_if(p.jvmArgs.empty(), p.jvmArgs, d.jvmArgs);
    take_if(p.clientArgs.empty(), p.clientArgs, d.clientArgs);
    take_if(p.assetIndex.empty(), p.assetIndex, d.assetIndex);
    take_if(p.javaVersion.empty(), p.javaVersion, d.javaVersion);
    take_if(p.recommendJavaVersion == 0, p.recommendJavaVersion, d.recommendJavaVersion);
    take_if(!p.moduleConf.has_value(), p.moduleConf, d.moduleConf);
    take_if(p.servers.empty(), p.servers, d.servers);
    take_if(!p.server.has_value(), p.server, d.server);
}

runtime::Task<LsResult<void>> supplement_profile(runtime::asio::thread_pool& pool, std::string base,
                                                 std::string dir, ClientProfile& profile) {
    if (has_launch_data(profile) && has_server_data(profile)) co_return Ok{};
    // The directory name is one or more path segments of the address, never anything more.
    std::string url = fmt::format("{}/{}/client-profile.json", strip_trailing_slashes(base),
                                  encode_path_segments(dir));
    auto client = download_http_client(pool);
    if (!client) co_return fail(std::move(client).error());

    auto executor = co_await runtime::asio::this_coro::executor;
    HttpGet get(executor, **client, url);
    auto head = co_await get.head();
    if (!head) co_return fail(std::move(head).error());
    if (head->status < 200 || head->status > 299) {
        if (has_launch_data(profile)) co_return Ok{};
        co_return fail(LaunchServerError::launch(
            fmt::format("Не удалось загрузить метаданные профиля (HTTP {}). Нажмите «Починить».",
                        head->status)));
    }
    auto body = co_await read_body(get, *head, profile_document_cap);
    if (!body) co_return fail(std::move(body).error());
    auto document = client_profile_from_text(*body);
    if (!document) co_return fail(LaunchServerError::http("error decoding response body"));

    merge_profile_document(profile, std::move(*document));
    if (!has_launch_data(profile)) {
        co_return fail(LaunchServerError::launch(
            "В профиле нет classPath/mainClass. Нажмите «Починить» или проверьте LaunchServer."));
    }
    co_return Ok{};
}

}  // namespace quorvane::gravit
