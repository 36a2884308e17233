#include "platform/game_window.hpp"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "common/text.hpp"

namespace quorvane::platform {

namespace {

// Replies of xcb are malloc'd.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <class T>
Reply<T> reply(T* r) {
    return Reply<T>(r, &std::free);
}

// XCB reports errors per request, so a window that vanishes mid-walk costs nothing and no
// process-wide error handler (which the window toolkit owns) is touched.
class X11Session {
public:
    X11Session() : conn_(xcb_connect(nullptr, nullptr)) {}
    ~X11Session() { xcb_disconnect(conn_); }
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    bool ok() const { return xcb_connection_has_error(conn_) == 0; }
    xcb_connection_t* conn() const { return conn_; }

    xcb_atom_t atom(const char* name) {
        auto r = reply(xcb_intern_atom_reply(
            conn_, xcb_intern_atom(conn_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr));
        return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    std::vector<xcb_window_t> children(xcb_window_t w) {
        auto r = reply(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, w), nullptr));
        if (!r) return {};
        const auto* first = xcb_query_tree_children(r.get());
        return {first, first + xcb_query_tree_children_length(r.get())};
    }

    // The property's bytes when it has the given type (any type for XCB_ATOM_ANY).
    std::optional<std::string> property(xcb_window_t w, xcb_atom_t name, xcb_atom_t type,
                                        std::uint32_t max_words) {
        auto r = reply(xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 0, w, name, type, 0, max_words), nullptr));
        if (!r || r->type == XCB_ATOM_NONE || (type != XCB_ATOM_ANY && r->type != type)) {
            return std::nullopt;
        }
        const auto* data = static_cast<const char*>(xcb_get_property_value(r.get()));
        const int len = xcb_get_property_value_length(r.get());
        return std::string(data, data + (len > 0 ? len : 0));
    }

    bool viewable(xcb_window_t w) {
        auto r = reply(
            xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, w), nullptr));
        return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    void set_text(xcb_window_t w, xcb_atom_t name, xcb_atom_t type, std::string_view text) {
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, w, name, type, 8,
                            static_cast<std::uint32_t>(text.size()), text.data());
    }

private:
    xcb_connection_t* conn_;
};

std::string latin1_to_utf8(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool is_ascii(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

}  // namespace

std::size_t rename_game_window(std::uint32_t pid, std::string_view title) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return 0;
    X11Session x;
    if (!x.ok()) return 0;
    const xcb_atom_t wm_pid = x.atom("_NET_WM_PID");
    const xcb_atom_t net_name = x.atom("_NET_WM_NAME");
    const xcb_atom_t utf8 = x.atom("UTF8_STRING");
    if (wm_pid == XCB_ATOM_NONE || net_name == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) return 0;

    // Top-level windows: the roots' children and, under a reparenting window manager, the
    // client windows inside its frames.
    std::vector<xcb_window_t> candidates;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(x.conn())); it.rem;
         xcb_screen_next(&it)) {
        for (xcb_window_t top : x.children(it.data->root)) {
            candidates.push_back(top);
            for (xcb_window_t inner : x.children(top)) candidates.push_back(inner);
        }
    }

    std::size_t renamed = 0;
    for (xcb_window_t w : candidates) {
        const auto owner = x.property(w, wm_pid, XCB_ATOM_CARDINAL, 1);
        if (!owner || owner->size() != 4) continue;
        std::uint32_t owner_pid = 0;
        std::memcpy(&owner_pid, owner->data(), 4);
        if (owner_pid != pid || !x.viewable(w)) continue;
        std::optional<std::string> current = x.property(w, net_name, utf8, 256);
        if (!current) {
            if (auto legacy = x.property(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 256)) {
                current = latin1_to_utf8(*legacy);
            }
        }
        if (!current || current->empty()) continue;
        const std::string lower = ascii_lower(*current);
        if (lower.find("minecraft") == std::string::npos &&
            lower.find("forge") == std::string::npos &&
            lower.find("project quorvane") == std::string::npos) {
            continue;
        }
        if (*current == title) continue;
        x.set_text(w, net_name, utf8, title);
        if (is_ascii(title)) x.set_text(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title);
        ++renamed;
    }
    xcb_flush(x.conn());
    return renamed;
}

}  // namespace quorvane::platform
