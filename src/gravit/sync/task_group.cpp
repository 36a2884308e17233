#include "gravit/sync/task_group.hpp"

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/strand.hpp>

#include "runtime/sync.hpp"

namespace quorvane::gravit {

namespace asio = runtime::asio;

namespace {

struct TaskEnd {
    LsResult<void> result;
    std::optional<std::string> fault;
};

// One started task. It runs on its own strand so that its cancellation, posted there, never
// races with the task itself.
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

}  // namespace

runtime::Task<LsResult<void>> run_in_start_order(std::vector<runtime::Task<LsResult<void>>> tasks) {
    auto executor = co_await asio::this_coro::executor;
    std::vector<std::shared_ptr<Started>> started;
    std::vector<runtime::OneShot<TaskEnd>::Receiver> ends;
    started.reserve(tasks.size());
    ends.reserve(tasks.size());
    for (auto& task : tasks) {
        auto one = std::make_shared<Started>(executor);
        auto [sender, receiver] = runtime::OneShot<TaskEnd>::make(executor);
        auto on_end = [one, sender = std::move(sender)](std::exception_ptr error,
                                                        LsResult<void> result) mutable {
            TaskEnd end{std::move(result), std::nullopt};
            if (error) end.fault = fault_text(error);
            sender.send(std::move(end));
        };
        asio::co_spawn(one->strand, std::move(task),
                       asio::bind_cancellation_slot(one->cancel.slot(), std::move(on_end)));
        started.push_back(std::move(one));
        ends.push_back(std::move(receiver));
    }
    tasks.clear();

    LsResult<void> outcome = Ok{};
    std::size_t awaited = 0;
    while (awaited < ends.size()) {
        std::optional<TaskEnd> end = co_await ends[awaited].receive();
        ++awaited;
        if (!end) {
            outcome = fail(LaunchServerError::http("task ended without a result"));
        } else if (end->fault) {
            outcome = fail(LaunchServerError::http(std::move(*end->fault)));
        } else if (!end->result) {
            outcome = std::move(end->result);
        }
        if (!outcome) break;
    }
    if (outcome) co_return outcome;

    for (std::size_t i = awaited; i < started.size(); ++i) {
        auto one = started[i];
        asio::post(one->strand, [one] { one->cancel.emit(asio::cancellation_type::terminal); });
    }
    for (std::size_t i = awaited; i < ends.size(); ++i) co_await ends[i].receive();
    co_return outcome;
}

}  // namespace quorvane::gravit
