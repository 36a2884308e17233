#pragma once
// What the sync benchmark's operations share: arguments, the manifest of the synthetic client
// (path, size, SHA-1 per line) and memory readings.
#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "gravit/download/download_item.hpp"

namespace quorvane::bench {

class Args {
public:
    Args(int argc, char** argv) {
        for (int i = 0; i + 1 < argc; i += 2) {
            std::string key = argv[i];
            if (key.rfind("--", 0) == 0) key.erase(0, 2);
            values_[key] = argv[i + 1];
        }
    }
    const std::string& get(const std::string& key) const {
        auto it = values_.find(key);
        if (it == values_.end()) throw std::runtime_error("missing --" + key);
        return it->second;
    }

private:
    std::map<std::string, std::string> values_;
};

inline std::vector<gravit::DownloadItem> read_manifest(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<gravit::DownloadItem> items;
    std::string line;
    while (std::getline(in, line)) {
        auto a = line.find('\t');
        auto b = line.find('\t', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        std::string hex = line.substr(b + 1);
        std::string digest;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
            digest.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        }
        items.push_back({line.substr(0, a), std::stoull(line.substr(a + 1, b - a - 1)), digest});
    }
    return items;
}

// A line of /proc/self/status in kilobytes ("VmRSS", "VmHWM").
inline std::uint64_t status_kb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + ":", 0) == 0) return std::stoull(line.substr(key.size() + 1));
    }
    return 0;
}
inline std::uint64_t resident_kb() {
    return status_kb("VmRSS");
}
inline std::uint64_t peak_resident_kb() {
    return status_kb("VmHWM");
}

inline double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// "check" and "repair" (local_checks.cpp).
int run_check_command(const std::string& command, const Args& args);

}  // namespace quorvane::bench
