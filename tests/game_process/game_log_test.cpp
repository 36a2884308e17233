// The game log: tails read from the end, new text read from where the last look stopped (a
// replaced or shortened log from its start, a cut character on the next look, broken bytes as
// U+FFFD), the join-failure hints, and the page's log-tail command.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "game_process/connect_error.hpp"
#include "game_process/game_commands.hpp"
#include "game_process/game_log.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quorvane;
using namespace quorvane::game_process;

void append(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(GameLog, TailLines) {
    struct Row {
        std::string content;
        std::size_t n;
        std::string want;
    };
    std::string many;
    for (int i = 1; i <= 20000; ++i) many += "line " + std::to_string(i) + "\r\n";
    const Row rows[] = {
        {"a\nb\nc", 40, "a\nb\nc"},
        {"a\nb\nc\n", 40, "a\nb\nc"},
        {"a\r\nb\r\nc\r\n", 2, "b\nc"},
        {"a\n\nb\n\n", 3, "\nb\n"},
        {"a\rb\n", 5, "a\rb"},
        {"", 5, ""},
        {"\n", 5, ""},
        {"bad \xff byte\nok", 5, "bad \xEF\xBF\xBD byte\nok"},
        {many, 3, "line 19998\nline 19999\nline 20000"},
    };
    for (const auto& r : rows) {
        test::TempDir tmp;
        test::write_file(tmp / "logs" / "latest.log", r.content);
        EXPECT_EQ(read_log_tail(tmp.path(), r.n), r.want) << r.content.substr(0, 20);
    }
    test::TempDir none;
    EXPECT_EQ(read_log_tail(none.path(), 40), "");
}

TEST(GameLog, NewTextSinceTheLastLook) {
    test::TempDir tmp;
    const fs::path log = game_log_file(tmp.path());
    append(log, "previous game: Connection throttled\n");
    LogCursor cursor = log_cursor_now(tmp.path());
    EXPECT_EQ(read_new_log_text(tmp.path(), cursor), "");

    append(log, "one\n");
    EXPECT_EQ(read_new_log_text(tmp.path(), cursor), "one\n");
    EXPECT_EQ(read_new_log_text(tmp.path(), cursor), "");

    // "ж" is D0 B6: the cut half waits for the next look; a broken byte does not.
    append(log, "two \xD0");
    EXPECT_EQ(read_new_log_text(tmp.path(), cursor), "two ");
    append(log, "\xB6 \xFF!\n");
    EXPECT_EQ(read_new_log_text(tmp.path(), cursor), "\xD0\xB6 \xEF\xBF\xBD!\n");

    // A log cut shorter (same file) is read from its start.
    fs::resize_file(log, 0);
    append(log, "short\n");
    EXPECT_EQ(read_new_log_text(tmp.path(), cursor), "short\n");

    // A new file in its place is read from its start even when it is longer.
    fs::rename(log, log.parent_path() / "old.log");
    append(log, "a brand new log that is longer than the old one\n");
    EXPECT_EQ(read_new_log_text(tmp.path(), cursor),
              "a brand new log that is longer than the old one\n");

    // No log yet when the watch starts: everything once it appears.
    test::TempDir fresh;
    LogCursor from_nothing = log_cursor_now(fresh.path());
    EXPECT_EQ(read_new_log_text(fresh.path(), from_nothing), "");
    append(game_log_file(fresh.path()), "first\n");
    EXPECT_EQ(read_new_log_text(fresh.path(), from_nothing), "first\n");
}

TEST(GameLog, JoinFailureHints) {
    const std::pair<std::string, std::optional<std::string_view>> rows[] = {
        {"[WARN] CONNECTION THROTTLED! Please wait", "connection throttled"},
        {"Failed to log in: 405", "http 405 method not allowed"},
        {"HTTP 405 Method Not Allowed", "http 405 method not allowed"},
        {"Failed to log in: Session not found", "session not found"},
        {"Failed to log in: invalid session", "failed to log in"},
        {"connection throttled and failed to log in: 405", "connection throttled"},
        {"405 alone", std::nullopt},
        {"method not allowed alone", std::nullopt},
        {"", std::nullopt},
        {"Failed to log \xC4\xB0n", std::nullopt},
    };
    for (const auto& [text, hint] : rows) EXPECT_EQ(detect_connect_error(text), hint) << text;
}

TEST(GameLog, LogTailCommand) {
    test::TempDir tmp;
    EXPECT_EQ(get_game_log_tail(tmp.path(), std::nullopt).value(), "");
    fs::create_directories(tmp / "clients" / "no-log");
    EXPECT_EQ(get_game_log_tail(tmp.path(), std::nullopt).value(), "");

    std::string lines;
    for (int i = 1; i <= 300; ++i) lines += std::to_string(i) + "\n";
    const fs::path older = tmp / "clients" / "a" / "logs" / "latest.log";
    const fs::path newer = tmp / "clients" / "b" / "logs" / "latest.log";
    test::write_file(older, "older\n");
    test::write_file(newer, lines);
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(older, now - std::chrono::hours(1));
    fs::last_write_time(newer, now);

    const auto tail_count = [&](std::optional<std::uint32_t> n) {
        const std::string tail = get_game_log_tail(tmp.path(), n).value();
        return std::count(tail.begin(), tail.end(), '\n') + 1;
    };
    EXPECT_EQ(tail_count(std::nullopt), 40);
    EXPECT_EQ(tail_count(2u), 5);
    EXPECT_EQ(tail_count(1000u), 200);
    EXPECT_EQ(get_game_log_tail(tmp.path(), 5u).value(), "296\n297\n298\n299\n300");

    fs::last_write_time(older, now + std::chrono::hours(1));
    EXPECT_EQ(get_game_log_tail(tmp.path(), std::nullopt).value(), "older");
}

}  // namespace
