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
