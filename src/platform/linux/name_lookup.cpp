#include "platform/name_lookup.hpp"

#include <netdb.h>
#include <sys/socket.h>

namespace quorvane::platform {

std::string lookup_failure_text(LookupFailure failure) {
    int code = EAI_FAIL;
    switch (failure) {
        case LookupFailure::NotFound:
            code = EAI_NONAME;
            break;
        case LookupFailure::TryAgain:
            code = EAI_AGAIN;
            break;
        case LookupFailure::Failed:
            code = EAI_FAIL;
            break;
        case LookupFailure::NoAddress:
            code = EAI_NODATA;
            break;
        case LookupFailure::ServiceNotFound:
            code = EAI_SERVICE;
            break;
    }
    return gai_strerror(code);
}

bool system_resolves(const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (found != nullptr) freeaddrinfo(found);
    return rc == 0;
}

}  // namespace quorvane::platform
