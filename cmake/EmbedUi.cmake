# Embeds the front end's built files (ui/dist) into the launcher: a small generator compresses each
# file into one brotli stream at build time and writes the lookup table. The table goes into its
# own library, linked by the launcher (and its test build) only, so the core and its tests do not
# need the assets.
# When ui/dist does not exist the table is empty and the page scheme answers 404.
set(QUORVANE_UI_DIST ${PROJECT_SOURCE_DIR}/ui/dist)
set(QUORVANE_UI_EMBED_DIR ${PROJECT_BINARY_DIR}/generated/ui_assets)
set(QUORVANE_UI_EMBED_CPP ${QUORVANE_UI_EMBED_DIR}/ui_assets.cpp)

add_executable(quorvane_embed_ui_gen ${PROJECT_SOURCE_DIR}/cmake/embed/embed_ui_gen.cpp)
target_compile_options(quorvane_embed_ui_gen PRIVATE ${QUORVANE_WARNINGS})
target_link_libraries(quorvane_embed_ui_gen PRIVATE PkgConfig::BROTLI)

file(GLOB_RECURSE QUORVANE_UI_DIST_FILES CONFIGURE_DEPENDS ${QUORVANE_UI_DIST}/*)
add_custom_command(
    OUTPUT ${QUORVANE_UI_EMBED_CPP}
    COMMAND quorvane_embed_ui_gen ${QUORVANE_UI_DIST} ${QUORVANE_UI_EMBED_DIR} ${QUORVANE_UI_EMBED_CPP}
    DEPENDS quorvane_embed_ui_gen ${QUORVANE_UI_DIST_FILES}
    COMMENT "Compressing the front end's files for embedding"
    VERBATIM)

add_library(quorvane_ui_assets STATIC ${QUORVANE_UI_EMBED_CPP})
target_include_directories(quorvane_ui_assets PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(quorvane-launcher PRIVATE quorvane_ui_assets)
target_link_libraries(quorvane-launcher-next PRIVATE quorvane_ui_assets)
