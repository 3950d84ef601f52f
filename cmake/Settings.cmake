# Compiled-in settings. Server base URLs may also be overridden at run time by
# the environment variables listed in README.md.
set(TESSALINE_VERSION_NAME "1-dev" CACHE STRING "Version name of this build")
# The launcher and the bootstrap take their commit and build time when they
# are built (tessaline_build_stamp), not when CMake configures.
include(${CMAKE_CURRENT_LIST_DIR}/BuildStamp.cmake)

# Server base URLs; the environment variable of the same name overrides each
# at run time (README.md). launcher/src/shared/LauncherSettings.h says which
# form each getter returns. The game's download servers lie in the game's web
# domain, the session, authentication, API and metadata servers in the
# maker's, and the analytics endpoint in a domain of its own.
set(TESSALINE_VERSIONS_URL "https://versions.tessaline-game.invalid"
    CACHE STRING "Versions server: client jars, asset index documents")
set(TESSALINE_LIBRARIES_URL "https://libraries.tessaline-game.invalid/"
    CACHE STRING "Libraries server: game libraries")
set(TESSALINE_ASSETS_URL "http://assets.tessaline-game.invalid/"
    CACHE STRING "Asset-object server (served without TLS)")
set(TESSALINE_ANALYTICS_URL "https://ingest.tessaline-analytics.invalid"
    CACHE STRING "Analytics ingestion server")
# The four servers whose base URLs the page receives with the system
# information; the launcher itself never contacts them. The metadata server
# is also the one the bootstrap fetches its configuration document from.
set(TESSALINE_SESSION_URL "https://session.tessaline.invalid"
    CACHE STRING "Session server (for the page)")
set(TESSALINE_AUTH_URL "https://auth.tessaline.invalid"
    CACHE STRING "Authentication server (for the page)")
set(TESSALINE_API_URL "https://api.tessaline.invalid"
    CACHE STRING "API server (for the page)")
set(TESSALINE_META_URL "https://meta.tessaline.invalid"
    CACHE STRING "Metadata server: the bootstrap's configuration document")

# The registrable domains the launcher's pages may reach across origins
# (their subdomains included).
set(TESSALINE_MAKER_DOMAIN "tessaline.invalid"
    CACHE STRING "The maker's web domain: session, auth, API, metadata")
set(TESSALINE_GAME_DOMAIN "tessaline-game.invalid"
    CACHE STRING "The game's web domain: library and asset downloads")
set(TESSALINE_ANALYTICS_DOMAIN "tessaline-analytics.invalid"
    CACHE STRING "The analytics service's domain")
