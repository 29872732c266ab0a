# One static library per layer. A layer's headers are reachable only through an include folder of
# its own in the build tree, so a file can include a layer only if its library links that layer:
# an include against the direction of the layers does not build.

# pelvano_layer (<target> <folder>): the library of the sources in <folder> (relative to the
# project's root, as the includes name it, for example "platform" or "machines/simulated").
function (pelvano_layer target folder)
    add_library (${target} STATIC)

    set (includeRoot "${PROJECT_BINARY_DIR}/layers/${target}")
    get_filename_component (linkParent "${includeRoot}/${folder}" DIRECTORY)
    file (MAKE_DIRECTORY "${linkParent}")
    file (CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${includeRoot}/${folder}" SYMBOLIC)

    target_include_directories (${target} PUBLIC "${includeRoot}")
    pelvano_own_target (${target})
endfunction()

# pelvano_juce_library (<target> <module>...): JUCE's modules compiled once into a library of
# their own. Only the named modules' sources are compiled here; the modules they build on must
# come from a library that this one links.
function (pelvano_juce_library target)
    add_library (${target} STATIC)

    foreach (module IN LISTS ARGN)
        get_target_property (moduleSources ${module} INTERFACE_SOURCES)
        get_target_property (moduleDefinitions ${module} INTERFACE_COMPILE_DEFINITIONS)
        get_target_property (moduleIncludes ${module} INTERFACE_INCLUDE_DIRECTORIES)
        get_target_property (moduleLinks ${module} INTERFACE_LINK_LIBRARIES)

        target_sources (${target} PRIVATE ${moduleSources})
        target_compile_definitions (${target} PUBLIC ${moduleDefinitions})
        target_include_directories (${target} SYSTEM PUBLIC ${moduleIncludes})

        # Other modules are left to the libraries that compile them; system libraries come along.
        list (FILTER moduleLinks EXCLUDE REGEX "^juce_")
        target_link_libraries (${target} PUBLIC ${moduleLinks})
    endforeach()
endfunction()
