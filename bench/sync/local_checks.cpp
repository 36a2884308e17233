// The benchmark's local checks of an unchanged client folder, as a sync runs them but without a
// LaunchServer: the manifest stands in for the server's tree.
//   check  --manifest M --dir D   scan (sizes only), compare, check the remaining candidates
//   repair --manifest M --dir D   every file of the tree verified by SHA-1
// Each prints "seconds=<s> fetch=<files the sync would download>" and fails when any would be.
#include <iostream>

#include <fmt/format.h>

#include "bench_common.hpp"
#include "gravit/sync/folder_plan.hpp"
#include "runtime/runtime.hpp"

namespace quorvane::bench {

namespace {

gravit::HashedDir manifest_tree(const std::vector<gravit::DownloadItem>& items) {
    gravit::HashedDir tree;
    for (const auto& item : items) {
        gravit::TreePath names;
        std::size_t start = 0;
        for (std::size_t slash; (slash = item.path.find('/', start)) != std::string::npos;
             start = slash + 1) {
            names.push_back(item.path.substr(start, slash - start));
        }
        names.push_back(item.path.substr(start));
        gravit::insert_file_entry(tree, names, item.size, item.digest);
    }
    return tree;
}

int run_plan(const Args& args, bool verify_all) {
    const auto tree = manifest_tree(read_manifest(args.get("manifest")));
    const std::filesystem::path dir = args.get("dir");
    runtime::Runtime rt;
    const auto filter = gravit::full_update_filter();
    gravit::FolderPlanOptions options;
    options.verify_all = verify_all;
    options.pool = &rt.blocking_pool();

    const auto started = std::chrono::steady_clock::now();
    auto plan = gravit::plan_folder_sync(tree, dir, filter, options);
    const double seconds = seconds_since(started);
    if (!plan) {
        std::cerr << plan.error().text() << "\n";
        return 1;
    }
    std::cout << fmt::format("seconds={:.4f} fetch={}\n", seconds, plan->fetch.size());
    return plan->fetch.empty() ? 0 : 1;
}

}  // namespace

int run_check_command(const std::string& command, const Args& args) {
    if (command == "check") return run_plan(args, false);
    if (command == "repair") return run_plan(args, true);
    std::cerr << "unknown command " << command << "\n";
    return 2;
}

}  // namespace quorvane::bench
