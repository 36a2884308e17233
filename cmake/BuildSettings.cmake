# Values fixed when the launcher is built. The defaults point at the local stand-in servers
# (names under .localhost resolve to loopback); a real deployment passes its own with -D.
set(QUORVANE_SITE_HOST "quorvane.localhost" CACHE STRING "Project site host name")
set(QUORVANE_GAME_SERVER_HOST "play.quorvane.localhost" CACHE STRING "Game server host name")
set(QUORVANE_FALLBACK_API_ORIGIN "https://quorvane-api.workers.localhost"
    CACHE STRING "Fallback site API origin (https, no path) under the serverless-worker domain")
set(QUORVANE_WORKER_DOMAIN_SUFFIX ".workers.localhost"
    CACHE STRING "Host-name suffix of the serverless-worker domain, with its leading dot")
set(QUORVANE_SECURE_TOKEN_DEFAULT "quorvane-demo-secure-01"
    CACHE STRING "Default LaunchServer handshake token (23 characters)")
set(QUORVANE_BEARER_TOKEN_DEFAULT
    "4f1c2b9e7a3d5c8f0e6b1a2d4c7f9e3b5a8d0c2e4f6a1b3d5c7e9f0a2b4c6d8e"
    CACHE STRING "Default LaunchServer bearer token (64 lower-case hex digits)")
set(QUORVANE_DISCORD_APP_ID "1000000000000000001" CACHE STRING "Discord application id (19 digits)")
set(QUORVANE_DISCORD_INVITE_URL "https://quorvane.localhost/discord"
    CACHE STRING "Invitation address of the project's Discord server (the presence's second button)")
set(QUORVANE_DOH_RESOLVERS "https://127.0.0.1:18053/dns-query;https://127.0.0.1:18054/resolve"
    CACHE STRING "DNS-over-HTTPS resolver URLs, in the order they are tried (;-separated)")
set(QUORVANE_ADOPTIUM_BASE "https://adoptium.quorvane.localhost" CACHE STRING "Adoptium API base")
set(QUORVANE_ASSET_BASE "https://assets.quorvane.localhost" CACHE STRING "Minecraft asset service base")

string(LENGTH "${QUORVANE_SECURE_TOKEN_DEFAULT}" _len)
if(NOT _len EQUAL 23)
    message(FATAL_ERROR "QUORVANE_SECURE_TOKEN_DEFAULT must be 23 characters")
endif()
if(NOT QUORVANE_BEARER_TOKEN_DEFAULT MATCHES "^[0-9a-f]+$")
    message(FATAL_ERROR "QUORVANE_BEARER_TOKEN_DEFAULT must be lower-case hexadecimal")
endif()
string(LENGTH "${QUORVANE_BEARER_TOKEN_DEFAULT}" _len)
if(NOT _len EQUAL 64)
    message(FATAL_ERROR "QUORVANE_BEARER_TOKEN_DEFAULT must be 64 hex digits")
endif()
if(NOT QUORVANE_DISCORD_APP_ID MATCHES "^[0-9]+$")
    message(FATAL_ERROR "QUORVANE_DISCORD_APP_ID must be digits")
endif()

string(REPLACE ";" "\"}, std::string_view{\"" QUORVANE_DOH_RESOLVERS_LIST "${QUORVANE_DOH_RESOLVERS}")
set(QUORVANE_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/cmake/build_settings.hpp.in
               ${QUORVANE_GENERATED_DIR}/build_settings.hpp @ONLY)
