#pragma once
// The user's credential store: one secret text per (service, account).
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/result.hpp"
#include "common/unix_time.hpp"

namespace quorvane::platform {

// A stored secret and when it was last written, in Unix seconds (when the store tells).
struct StoredSecret {
    std::string text;
    std::optional<std::int64_t> modified;
};

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // The stored secret, none when there is no entry, or the store's message.
    virtual Result<std::optional<StoredSecret>, std::string> read(std::string_view service,
                                                                  std::string_view account) = 0;
    // Creates the entry or replaces its secret.
    virtual Result<Ok, std::string> write(std::string_view service, std::string_view account,
                                          std::string_view secret) = 0;
    // Removes the entry; a missing one counts as removed.
    virtual Result<Ok, std::string> remove(std::string_view service, std::string_view account) = 0;
};

// The store of the signed-in user's desktop session (the Secret Service on Linux). Start-up
// opens it once and hands it to whatever keeps secrets.
std::shared_ptr<CredentialStore> open_system_credential_store();

// A store held in memory, for unit tests of code above the store.
class MemoryCredentialStore final : public CredentialStore {
public:
    Result<std::optional<StoredSecret>, std::string> read(std::string_view service,
                                                          std::string_view account) override {
        std::lock_guard lock(mutex_);
        auto it = entries_.find({std::string(service), std::string(account)});
        if (it == entries_.end()) return std::optional<StoredSecret>{};
        return std::optional<StoredSecret>(it->second);
    }
    Result<Ok, std::string> write(std::string_view service, std::string_view account,
                                  std::string_view secret) override {
        std::lock_guard lock(mutex_);
        entries_[{std::string(service), std::string(account)}] = {std::string(secret), unix_now()};
        return Ok{};
    }
    // Dates an entry back, as if it had been written `seconds` ago.
    void age(std::string_view service, std::string_view account, std::int64_t seconds) {
        std::lock_guard lock(mutex_);
        auto it = entries_.find({std::string(service), std::string(account)});
        if (it != entries_.end() && it->second.modified) *it->second.modified -= seconds;
    }
    Result<Ok, std::string> remove(std::string_view service, std::string_view account) override {
        std::lock_guard lock(mutex_);
        entries_.erase({std::string(service), std::string(account)});
        return Ok{};
    }

private:
    std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, StoredSecret> entries_;
};

}  // namespace quorvane::platform
