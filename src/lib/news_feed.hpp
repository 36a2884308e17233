#pragma once
// The site's public news feed.
#include <chrono>
#include <string>
#include <vector>

#include <boost/asio/thread_pool.hpp>

#include "common/result.hpp"
#include "json/record.hpp"
#include "runtime/runtime.hpp"

namespace quorvane::lib {

struct NewsItem {
    std::string tag;
    std::string title;
    std::string date;
    std::string desc;
};

// GET of the configured site base + "/api/news", no token. A transport failure or a status
// outside 2xx answers the empty list (and is logged); a 2xx body that cannot be read answers the
// client's description, one that is no list of news items "error decoding response body".
runtime::Task<Result<std::vector<NewsItem>, std::string>> gravit_get_news(
    boost::asio::thread_pool& pool,
    std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

}  // namespace quorvane::lib

namespace quorvane::json {

template <>
struct RecordTraits<lib::NewsItem> {
    using R = lib::NewsItem;
    static constexpr std::string_view name = "NewsItem";
    static constexpr auto fields =
        std::make_tuple(field("tag", &R::tag), field("title", &R::title), field("date", &R::date),
                        field("desc", &R::desc));
};

}  // namespace quorvane::json
