# Compiled-in settings. Server base URLs may also be overridden at run time by
# the environment variables listed in README.md.
set(TESSALINE_VERSION_NAME "1-dev" CACHE STRING "Version name of this build")
execute_process(COMMAND git rev-parse HEAD
                WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                OUTPUT_VARIABLE TESSALINE_BUILD_COMMIT
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT TESSALINE_BUILD_COMMIT)
  set(TESSALINE_BUILD_COMMIT "0000000000000000000000000000000000000000")
endif()
string(TIMESTAMP TESSALINE_BUILD_TIME "%Y-%m-%dT%H:%MZ" UTC)

# Server base URLs; the environment variable of the same name overrides each
# at run time (README.md). launcher/src/shared/LauncherSettings.h says which
# form each getter returns.
set(TESSALINE_VERSIONS_URL "https://versions.tessaline.invalid"
    CACHE STRING "Versions server: client jars, asset index documents")
set(TESSALINE_LIBRARIES_URL "https://libraries.tessaline.invalid/"
    CACHE STRING "Libraries server: game libraries")
set(TESSALINE_ASSETS_URL "http://assets.tessaline.invalid/"
    CACHE STRING "Asset-object server (served without TLS)")
set(TESSALINE_ANALYTICS_URL "https://analytics.tessaline.invalid"
    CACHE STRING "Analytics ingestion server")
