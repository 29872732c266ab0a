# Build flags shared by every target of the project.

# Optimised builds are hardened as Debian hardens its packages (dpkg-buildflags with hardening=+all
# gives the same) and carry their debug information, which a stripping install keeps in a file apart.
# Their paths in the debug information and in assertions are relative to the source tree, so that
# a build's bytes do not depend on its folder. Debug builds keep absolute paths for the debugger
# and leave fortifying out, which needs the optimiser.
set (CMAKE_POSITION_INDEPENDENT_CODE ON)
include (CheckPIESupported)
check_pie_supported()
set (optimised "$<NOT:$<CONFIG:Debug>>")
add_compile_options (
    "$<${optimised}:-g>"
    "$<${optimised}:-fstack-protector-strong>"
    "$<${optimised}:-fstack-clash-protection>"
    "$<${optimised}:-fcf-protection>"
    "$<${optimised}:-Wformat>"
    "$<${optimised}:-Werror=format-security>"
    "$<${optimised}:-D_FORTIFY_SOURCE=2>"
    "$<${optimised}:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>")
add_link_options ("$<${optimised}:LINKER:-z,relro>" "$<${optimised}:LINKER:-z,now>")

if (PELVANO_SANITIZE)
    # Applied to everything, JUCE included, so that no object escapes the instrumentation.
    add_compile_options (-fsanitize=${PELVANO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    # A sanitizer's report needs only each frame's function, file and line: line tables alone,
    # which compile and link faster and take a fraction of the disk of full debug information.
    add_compile_options ("$<$<CXX_COMPILER_ID:GNU>:-g1>" "$<$<CXX_COMPILER_ID:Clang>:-gline-tables-only>")
    add_link_options (-fsanitize=${PELVANO_SANITIZE})
    # JUCE opens the X extension libraries itself and closes them before LeakSanitizer reports,
    # which then cannot name them for the suppressions: keep them loaded to the end.
    add_link_options (LINKER:--no-as-needed -l:libXext.so.6 -l:libXrandr.so.2 -l:libXcursor.so.1
                      -l:libXinerama.so.1 LINKER:--as-needed)
endif()

# Warnings apply to our own targets only; JUCE's headers are included as system headers.
function (pelvano_own_target target)
    target_compile_options (${target} PRIVATE -Wall -Wextra)
    if (PELVANO_WERROR)
        target_compile_options (${target} PRIVATE -Werror)
    endif()
endfunction()

if (PELVANO_FUZZ)
    if (NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message (FATAL_ERROR "PELVANO_FUZZ needs libFuzzer: configure with CMAKE_CXX_COMPILER=clang++")
    endif()

    # Coverage for the fuzzers reaches into JUCE and our libraries; only the targets link the driver.
    add_compile_options (-fsanitize=fuzzer-no-link)
endif()
