/*
 * Decides whether the display is drawn by hardware, going from cheap checks to costly ones: a
 * render node on disk, the EGL client extensions, then an initialised display and its device. Each
 * step relies on the one before, and each failure ends in the software answer.
 */
#include "shell/gtk/render_probe.hpp"

#include <filesystem>
#include <system_error>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gdk/gdkx.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace quorvane::shell {

namespace {

// Compares whole words, so "EGL_EXT_device" is not found in a list holding only
// "EGL_EXT_device_query". For the last word find gives npos, and substr then takes the rest of the
// list.
bool has_word(std::string_view list, std::string_view word) {
    while (!list.empty()) {
        const auto space = list.find(' ');
        if (list.substr(0, space) == word) return true;
        if (space == std::string_view::npos) break;
        list.remove_prefix(space + 1);
    }
    return false;
}

// A graphics processor shows up as a DRM render node; without one, GL can only be software.
bool any_render_node() {
    // With an error code the iterator does not throw when the directory is missing or unreadable;
    // it equals the end, the loop is skipped and the answer is false.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        if (entry.path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

// The EGL display of the window system connection GDK uses, as WebKit opens it.
EGLDisplay egl_display_of(GdkDisplay* display) {
    // This is an extension function, so its address is looked up at run time and may be null.
    auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get_platform_display == nullptr) return EGL_NO_DISPLAY;
    if (GDK_IS_X11_DISPLAY(display)) {
        return get_platform_display(EGL_PLATFORM_X11_KHR, gdk_x11_display_get_xdisplay(display),
                                    nullptr);
    }
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(display)) {
        return get_platform_display(EGL_PLATFORM_WAYLAND_KHR,
                                    gdk_wayland_display_get_wl_display(display), nullptr);
    }
#endif
    return EGL_NO_DISPLAY;
}

// Needs an initialised display. A missing entry point, a failed query and a null device all count
// as software, as does a device without an extension string.
Rendering probe_display(EGLDisplay egl) {
    auto query_display = reinterpret_cast<PFNEGLQUERYDISPLAYATTRIBEXTPROC>(
        eglGetProcAddress("eglQueryDisplayAttribEXT"));
    auto query_device = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(
        eglGetProcAddress("eglQueryDeviceStringEXT"));
    EGLAttrib device = 0;
    if (query_display == nullptr || query_device == nullptr ||
        !query_display(egl, EGL_DEVICE_EXT, &device) || device == 0) {
        return Rendering::software;
    }
    const char* extensions = query_device(reinterpret_cast<EGLDeviceEXT>(device), EGL_EXTENSIONS);
    if (extensions == nullptr || is_software_device(extensions)) return Rendering::software;
    return Rendering::accelerated;
}

}  // namespace

bool is_software_device(std::string_view device_extensions) {
    return has_word(device_extensions, "EGL_MESA_device_software");
}

Rendering probe_rendering(GdkDisplay* display) {
    if (display == nullptr || !any_render_node()) return Rendering::software;
    // Querying without a display yields the client extensions, so support for device queries is
    // known before a display is opened.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (client == nullptr || !has_word(client, "EGL_EXT_device_query")) return Rendering::software;
    EGLDisplay egl = egl_display_of(display);
    if (egl == EGL_NO_DISPLAY) return Rendering::software;
    if (!eglInitialize(egl, nullptr, nullptr)) return Rendering::software;
    const Rendering rendering = probe_display(egl);
    // The result is a plain enum, so nothing read from the display is needed once it is
    // terminated.
    eglTerminate(egl);
    return rendering;
}

}  // namespace quorvane::shell
