find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Boost 1.81 REQUIRED COMPONENTS system)
find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(fmt REQUIRED)
find_package(ZLIB REQUIRED)
find_package(GTest REQUIRED)
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
# Asking which device would draw the page (software or a graphics processor).
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(VIPS REQUIRED IMPORTED_TARGET vips-cpp)
pkg_check_modules(ARCHIVE REQUIRED IMPORTED_TARGET libarchive)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)
# Retitling the game's windows (requests report their own errors; no global handler).
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)

add_library(quorvane_deps INTERFACE)
target_compile_definitions(quorvane_deps INTERFACE
    BOOST_ASIO_NO_DEPRECATED BOOST_BEAST_USE_STD_STRING_VIEW BOOST_ASIO_DISABLE_CONCEPTS)
target_link_libraries(quorvane_deps INTERFACE
    Boost::system OpenSSL::SSL OpenSSL::Crypto CURL::libcurl nlohmann_json::nlohmann_json
    fmt::fmt ZLIB::ZLIB Threads::Threads
    PkgConfig::GTK PkgConfig::WEBKIT PkgConfig::EGL PkgConfig::SECRET PkgConfig::VIPS PkgConfig::ARCHIVE
    PkgConfig::BROTLI PkgConfig::XCB PkgConfig::ICU)
