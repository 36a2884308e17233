#pragma once
// The error of the LaunchServer link, also used by the file sync, the downloads and the launch
// steps. Its text form is what commands hand to the page, which sorts it by fixed phrases, so
// the texts are exact.
#include <filesystem>
#include <string>
#include <system_error>

#include "common/result.hpp"
#include "json/json_error.hpp"

namespace quorvane {

class LaunchServerError {
public:
    enum class Kind {
        WebSocket,
        Http,
        Auth,
        HashMismatch,
        Io,
        Json,
        Timeout,
        NotConnected,
        Launch,
        ProfileNotFound,
    };

    static LaunchServerError websocket(std::string message) { return {Kind::WebSocket, std::move(message)}; }
    static LaunchServerError http(std::string message) { return {Kind::Http, std::move(message)}; }
    static LaunchServerError auth(std::string message) { return {Kind::Auth, std::move(message)}; }
    static LaunchServerError hash_mismatch(std::string message) { return {Kind::HashMismatch, std::move(message)}; }
    // An I/O error with its own message (for system errors: "<text> (os error N)").
    static LaunchServerError io(std::string message) { return {Kind::Io, std::move(message)}; }
    static LaunchServerError io(const std::error_code& ec);
    // A system error met at `path`: "<text> (os error N): <path>", the path shown relative to
    // the folder `text_within` names, so the player can see what to put right.
    static LaunchServerError io(const std::error_code& ec, std::filesystem::path path);
    // The same with a message of its own ("write failed: <text> (os error N)").
    static LaunchServerError io(std::string message, std::filesystem::path path);
    static LaunchServerError json(std::string message) { return {Kind::Json, std::move(message)}; }
    static LaunchServerError json(const json::JsonError& e) { return {Kind::Json, e.text()}; }
    static LaunchServerError timeout() { return {Kind::Timeout, {}}; }
    static LaunchServerError not_connected() { return {Kind::NotConnected, {}}; }
    static LaunchServerError launch(std::string message) { return {Kind::Launch, std::move(message)}; }
    static LaunchServerError profile_not_found() { return {Kind::ProfileNotFound, {}}; }

    LaunchServerError() = default;

    Kind kind() const { return kind_; }
    // A failure of the player's own disk or folders: an I/O error met at a path of theirs. An
    // I/O error without one is the content's (an archive that is damaged or refused).
    bool local() const { return kind_ == Kind::Io && !path_.empty(); }
    // The answer once `later` failed after this one, trying the next address: `later`, unless
    // this one is local and `later` is not. A server's failure never hides the player's own;
    // both are told, this one first: "<this>; then <later>".
    LaunchServerError followed_by(LaunchServerError later) &&;
    // The payload text (empty for the kinds without one).
    const std::string& message() const { return message_; }
    // "WebSocket: ...", "Request timeout", "Not connected to LaunchServer", ...
    std::string text() const;
    // `text`, with a path inside `folder` shown relative to it.
    std::string text_within(const std::filesystem::path& folder) const;

    bool operator==(const LaunchServerError&) const = default;

private:
    LaunchServerError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
    // `own` with the later failure told after it.
    std::string with_later(std::string own) const;

    Kind kind_ = Kind::WebSocket;
    std::string message_;
    std::filesystem::path path_;
    // The text of a later failure told after this one.
    std::string then_;
};

template <class T>
using LsResult = Result<T, LaunchServerError>;

}  // namespace quorvane
