#include "gravit/sync/task_group.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/strand.hpp>

namespace quorvane::gravit {

namespace asio = runtime::asio;

namespace {

// One lane. It runs on its own strand so that its cancellation, posted there, never races with
// the lane itself.
struct Started {
    explicit Started(const asio::any_io_executor& executor) : strand(asio::make_strand(executor)) {}

    asio::strand<asio::any_io_executor> strand;
    asio::cancellation_signal cancel;
};

std::string fault_text(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return std::string("task ended abnormally: ") + e.what();
    } catch (...) {
        return "task ended abnormally";
    }
}

// The shared state of the lanes of one run: each lane takes the next index, runs its task and
// takes the next, so a task that waits for its turn is only its index.
struct Lanes {
    Lanes(std::size_t count, std::size_t lanes, TaskMaker make)
        : count(count), make(std::move(make)), current(lanes) {}

    std::mutex mutex;
    const std::size_t count;
    const TaskMaker make;
    std::size_t next = 0;
    // The index each lane is running.
    std::vector<std::optional<std::size_t>> current;
    // The earliest failure in index order so far.
    std::optional<std::size_t> failed_at;
    LsResult<void> failure = Ok{};
    bool decided = false;
    // The run stopped awaiting the lanes: no further task starts.
    bool abandoned = false;

    // Under the mutex: whether the failure now decides the result, every task before it having
    // ended. True once.
    bool newly_decided() {
        if (decided || !failed_at) return false;
        for (const auto& index : current) {
            if (index && *index < *failed_at) return false;
        }
        decided = true;
        return true;
    }
};

// What the lanes tell the run: a lane ended, or the result is decided.
struct LaneNews {
    bool decided = false;
};
using LaneChannel =
    asio::experimental::concurrent_channel<void(boost::system::error_code, LaneNews)>;

runtime::Task<void> run_lane(std::shared_ptr<Lanes> lanes, std::shared_ptr<LaneChannel> news,
                             std::size_t lane) {
    for (;;) {
        std::size_t index = 0;
        {
            std::lock_guard lock(lanes->mutex);
            // Tasks after a known failure can no longer change the result.
            if (lanes->decided || lanes->abandoned ||
                lanes->next >= lanes->failed_at.value_or(lanes->count)) {
                break;
            }
            index = lanes->next++;
            lanes->current[lane] = index;
        }
        LsResult<void> result = Ok{};
        try {
            auto task = lanes->make(index);
            result = co_await std::move(task);
        } catch (...) {
            result = fail(LaunchServerError::http(fault_text(std::current_exception())));
        }
        bool decided = false;
        {
            std::lock_guard lock(lanes->mutex);
            lanes->current[lane].reset();
            if (!result && (!lanes->failed_at || index < *lanes->failed_at)) {
                lanes->failed_at = index;
                lanes->failure = std::move(result);
            }
            decided = lanes->newly_decided();
        }
        if (decided) news->try_send(boost::system::error_code{}, LaneNews{true});
    }
    news->try_send(boost::system::error_code{}, LaneNews{false});
}

}  // namespace

runtime::Task<LsResult<void>> run_in_start_order(std::size_t count, std::size_t limit,
                                                 TaskMaker make) {
    if (count == 0) co_return Ok{};
    auto executor = co_await asio::this_coro::executor;
    const std::size_t lane_count = std::clamp<std::size_t>(limit, 1, count);
    auto lanes = std::make_shared<Lanes>(count, lane_count, std::move(make));
    // Room for every lane's end and the one decision.
    auto news = std::make_shared<LaneChannel>(executor, lane_count + 1);
    std::vector<std::shared_ptr<Started>> started;
    for (std::size_t lane = 0; lane < lane_count; ++lane) {
        auto one = std::make_shared<Started>(executor);
        auto task = run_lane(lanes, news, lane);
        // The lane keeps its signal alive, even should this run be dropped before it ends.
        auto on_end = [one](std::exception_ptr) {};
        asio::co_spawn(one->strand, std::move(task),
                       asio::bind_cancellation_slot(one->cancel.slot(), std::move(on_end)));
        started.push_back(std::move(one));
    }
    auto stop_lanes = [&started] {
        for (const auto& one : started) {
            asio::post(one->strand, [one] { one->cancel.emit(asio::cancellation_type::terminal); });
        }
    };
    std::size_t ended = 0;
    while (ended < lane_count) {
        boost::system::error_code ec;
        LaneNews got = co_await news->async_receive(asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            // This run itself was cancelled and returns at once; the lanes must not go on
            // starting tasks for a caller that has stopped listening.
            {
                std::lock_guard lock(lanes->mutex);
                lanes->abandoned = true;
            }
            stop_lanes();
            co_return fail(LaunchServerError::http("task ended without a result"));
        }
        if (!got.decided) {
            ++ended;
            continue;
        }
        // The tasks still running come after the failure: they are stopped.
        stop_lanes();
    }
    std::lock_guard lock(lanes->mutex);
    co_return std::move(lanes->failure);
}

runtime::Task<LsResult<void>> run_in_start_order(std::vector<runtime::Task<LsResult<void>>> tasks) {
    const std::size_t count = tasks.size();
    auto shared = std::make_shared<std::vector<runtime::Task<LsResult<void>>>>(std::move(tasks));
    TaskMaker make = [shared](std::size_t index) { return std::move((*shared)[index]); };
    co_return co_await run_in_start_order(count, count, std::move(make));
}

}  // namespace quorvane::gravit
