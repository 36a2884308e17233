#pragma once
// Whether the window's web content would be drawn by a graphics processor. WebKit's compositing
// policy follows it: on a software rasteriser, compositing costs far more CPU time per frame and
// memory than painting the page directly, and gains nothing.
#include <string_view>

#include <gtk/gtk.h>

namespace quorvane::shell {

enum class Rendering { accelerated, software };

// Asks EGL about the device behind `display`. Without any render node on the machine, or when EGL
// cannot tell, the answer is software.
Rendering probe_rendering(GdkDisplay* display);

// Whether an EGL device with these extensions (a space-separated list) rasterises in software.
bool is_software_device(std::string_view device_extensions);

}  // namespace quorvane::shell
