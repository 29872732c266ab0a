# Build flags shared by every target of the project.

if (PELVANO_SANITIZE)
    # Applied to everything, JUCE included, so that no object escapes the instrumentation.
    add_compile_options (-fsanitize=${PELVANO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options (-fsanitize=${PELVANO_SANITIZE})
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
