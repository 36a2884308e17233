// Which EGL devices count as software rasterisers, deciding the window's compositing policy.
#include <gtest/gtest.h>

#include <string_view>

#include "shell/gtk/render_probe.hpp"

namespace quorvane::shell {
namespace {

TEST(RenderProbe, ASoftwareDeviceIsOneThatSaysSo) {
    struct Case {
        std::string_view extensions;
        bool software;
    };
    const Case cases[] = {
        {"EGL_MESA_device_software EGL_EXT_device_drm_render_node", true},
        {"EGL_EXT_device_drm EGL_EXT_device_drm_render_node EGL_MESA_device_software", true},
        {"EGL_MESA_device_software", true},
        {"EGL_EXT_device_drm EGL_EXT_device_drm_render_node", false},
        {"EGL_NV_device_cuda EGL_EXT_device_drm", false},
        {"", false},
        // Only the whole name counts.
        {"EGL_MESA_device_software_x EGL_EXT_device_drm", false},
        {"XEGL_MESA_device_software", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_software_device(c.extensions), c.software) << c.extensions;
    }
}

}  // namespace
}  // namespace quorvane::shell
