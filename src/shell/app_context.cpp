#include "shell/app_context.hpp"

#include <cstring>
#include <exception>
#include <optional>
#include <pthread.h>
#include <string>

#include <fmt/format.h>

#include "build_settings.hpp"
#include "common/app_version.hpp"

namespace quorvane::shell {

namespace {

constexpr std::size_t context_stack_size = 8 * 1024 * 1024;

struct ThreadJob {
    EmbeddedFileSet files;
    std::optional<AppContext> result;
};

void* build_context(void* arg) {
    auto* job = static_cast<ThreadJob*>(arg);
    try {
        job->result = generate_context(job->files);
    } catch (const std::exception&) {
        job->result.reset();
    }
    return nullptr;
}

}  // namespace

AppContext generate_context(EmbeddedFileSet files) {
    return {build::product_name, build::app_version(), build::identifier, files};
}

Result<AppContext, std::string> generate_context_on_thread(EmbeddedFileSet files) {
    ThreadJob job{files, std::nullopt};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, context_stack_size);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, build_context, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        return fail(fmt::format("unable to create thread with 8MiB stack: {}", std::strerror(rc)));
    }
    pthread_setname_np(thread, "app-context");
    pthread_join(thread, nullptr);
    if (!job.result) {
        return fail(std::string("the generated application context failed during its creation"));
    }
    return std::move(*job.result);
}

}  // namespace quorvane::shell
