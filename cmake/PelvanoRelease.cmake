# The release as the Debian changelog names it: PELVANO_PACKAGE_VERSION (with the Debian revision),
# PELVANO_RELEASE_TIME (as the changelog writes it) and PELVANO_RELEASE_DATE (YYYY-MM-DD).

# The release's version and time are the Debian changelog's latest entry, the one a package build
# takes its version and SOURCE_DATE_EPOCH from; its upstream part must be the project's version.
set (debianChangelog "${CMAKE_SOURCE_DIR}/debian/changelog")
set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${debianChangelog}")
file (STRINGS "${debianChangelog}" latestEntry LIMIT_COUNT 1 REGEX "^pelvano \\(")
file (STRINGS "${debianChangelog}" latestTrailer LIMIT_COUNT 1 REGEX "^ -- ")
string (REGEX REPLACE "^pelvano \\(([^)]+)\\).*" "\\1" PELVANO_PACKAGE_VERSION "${latestEntry}")
if (NOT PELVANO_PACKAGE_VERSION MATCHES "^${PROJECT_VERSION}-[^-]+$")
    message (FATAL_ERROR "debian/changelog's latest entry (${latestEntry}) is not of version ${PROJECT_VERSION}")
endif()
string (REGEX REPLACE "^ -- .*>  " "" PELVANO_RELEASE_TIME "${latestTrailer}")
execute_process (COMMAND date --utc --date "${PELVANO_RELEASE_TIME}" +%F
                 OUTPUT_VARIABLE PELVANO_RELEASE_DATE
                 OUTPUT_STRIP_TRAILING_WHITESPACE
                 COMMAND_ERROR_IS_FATAL ANY)

