/*
 * Finds a window by its title among the direct children of the X root window and reduces a
 * rectangle of its pixels to a mean luminance and a count of bright pixels. One X connection,
 * opened on construction and closed on destruction, serves every call, and find() yields the id
 * that read() takes. Replies from xcb are heap blocks owned by the caller, so each one is released
 * with std::free. A missing window or image comes back as an empty optional.
 */
#pragma once
// Reads what the test display shows of the launcher's window, straight from the X server.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::test {

class WindowPixels {
public:
    // xcb_connect returns an object even when it fails, so the pointer is never null; find() asks
    // for the error state instead, and disconnecting a failed connection is still required.
    WindowPixels() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~WindowPixels() { xcb_disconnect(connection_); }
    // A copy would close the same connection twice.
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;

    // The mapped top-level window titled `title`.
    std::optional<xcb_window_t> find(std::string_view title) {
        if (xcb_connection_has_error(connection_)) return std::nullopt;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        auto* tree =
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, screen->root), nullptr);
        if (tree == nullptr) return std::nullopt;
        std::optional<xcb_window_t> found;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        // The child ids live inside the tree reply, so it is freed only after the loop, which ends
        // at the first match.
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            auto* attributes = xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
            // A window can vanish between the tree query and this one; its null reply counts as
            // not viewable.
            const bool viewable =
                attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (viewable && name_of(children[i]) == title) found = children[i];
        }
        std::free(tree);
        return found;
    }

    struct Strip {
        double mean_luminance = 0;  // 0 to 255
        int bright_pixels = 0;      // of a luminance of 150 or more: text and icons
    };

    // What the strip (x, y, width, height) of `window` shows.
    std::optional<Strip> read(xcb_window_t window, int x, int y, int width, int height) {
        // The X server refuses a rectangle that reaches outside the window, and the refusal
        // arrives as a null reply.
        auto* image = xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(x),
                          static_cast<int16_t>(y), static_cast<uint16_t>(width),
                          static_cast<uint16_t>(height), ~0u),
            nullptr);
        if (image == nullptr) return std::nullopt;
        const uint8_t* data = xcb_get_image_data(image);
        const int length = xcb_get_image_data_length(image);
        Strip strip;
        double sum = 0;
        // 24-bit depth arrives as 32 bits a pixel, blue first.
        for (int i = 0; i + 3 < length; i += 4) {
            // The weights add up to 1000, so white stays 255. Pure green gives 255 * 587 / 1000 =
            // 149 and just misses the bright limit.
            const int luminance = (data[i + 2] * 299 + data[i + 1] * 587 + data[i] * 114) / 1000;
            sum += luminance;
            if (luminance >= 150) ++strip.bright_pixels;
        }
        // Four bytes make a pixel, so length / 4 is the pixel count; the guard keeps an empty
        // image from dividing by zero.
        if (length >= 4) strip.mean_luminance = sum / (length / 4);
        std::free(image);
        return strip;
    }

private:
    std::string name_of(xcb_window_t window) {
        auto* reply =
            xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                   nullptr);
        if (reply == nullptr) return {};
        // The property carries no terminating zero, so its length must be passed. The 256
        // requested counts 32-bit units: a title beyond 1024 bytes is cut and will not match.
        std::string name(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        return name;
    }

    xcb_connection_t* connection_;
};

}  // namespace quorvane::test
