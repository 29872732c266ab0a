# JUCE's GUI headers are most of a source's compile time (about 6 of 8 s in a debug build), so they
# are precompiled once per build folder and kind of object, and every target of ours that links the
# GUI modules reuses them; the test programs' also hold GoogleTest's. A precompiled header serves
# only objects of its own kind: library code is position independent (-fPIC), program code position
# independent for executables (-fPIE).
# A source that has JUCE include its X headers (JUCE_GUI_BASICS_INCLUDE_XHEADERS before the include)
# must skip it (SKIP_PRECOMPILE_HEADERS): the precompiled headers come first and without them.

# pelvano_juce_headers_carrier (<target> <position independence flag> [<header>...]): a target that
# only compiles the precompiled JUCE headers, and these others, with the flags of the objects that
# reuse them.
function (pelvano_juce_headers_carrier target flag)
    set (source "${PROJECT_BINARY_DIR}/juce-headers/${target}.cpp")
    file (CONFIGURE OUTPUT "${source}" CONTENT "")
    add_library (${target} OBJECT "${source}")
    set_target_properties (${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options (${target} PRIVATE ${flag})
    target_link_libraries (${target} PRIVATE PelvanoJuceGui)
    target_precompile_headers (${target} PRIVATE <juce_gui_extra/juce_gui_extra.h> ${ARGN})
endfunction()

# pelvano_linked_names (<result> <target>): what the target links and gets the usage requirements
# of: its own links and, through them, their public ones (of the targets this folder sees).
function (pelvano_linked_names result target)
    get_target_property (pending ${target} LINK_LIBRARIES)
    set (reached "")
    while (pending)
        list (POP_FRONT pending link)
        if (NOT link IN_LIST reached)
            list (APPEND reached "${link}")
            if (TARGET "${link}")
                get_target_property (publicLinks "${link}" INTERFACE_LINK_LIBRARIES)
                if (publicLinks)
                    list (APPEND pending ${publicLinks})
                endif()
            endif()
        endif()
    endwhile()
    set (${result} ${reached} PARENT_SCOPE)
endfunction()

# pelvano_targets_below (<result> <folder>): every target defined in the folder and under it.
function (pelvano_targets_below result folder)
    get_property (targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property (subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
    foreach (subfolder IN LISTS subfolders)
        pelvano_targets_below (below "${subfolder}")
        list (APPEND targets ${below})
    endforeach()
    set (${result} ${targets} PARENT_SCOPE)
endfunction()

# pelvano_juce_headers_for (<result> <target>): the carrier whose headers the target reuses, or
# nothing for a target that does not link the GUI modules.
function (pelvano_juce_headers_for result target)
    set (${result} "" PARENT_SCOPE)
    get_target_property (type ${target} TYPE)
    pelvano_linked_names (links ${target})
    if (target MATCHES "^PelvanoJuce" OR NOT "PelvanoJuceGui" IN_LIST links)
        return()
    endif()

    if (NOT type STREQUAL "EXECUTABLE")
        set (${result} PelvanoJuceHeadersForLibraries PARENT_SCOPE)
    elseif (TARGET PelvanoJuceHeadersForTests AND links MATCHES "(^|;)GTest::")
        set (${result} PelvanoJuceHeadersForTests PARENT_SCOPE)
    else()
        set (${result} PelvanoJuceHeadersForPrograms PARENT_SCOPE)
    endif()
endfunction()

# pelvano_share_juce_headers (): after every target is defined, the targets that link the GUI
# modules reuse the precompiled headers of their kind (the tests' carrier is made with the tests).
function (pelvano_share_juce_headers)
    pelvano_juce_headers_carrier (PelvanoJuceHeadersForLibraries -fPIC)
    pelvano_juce_headers_carrier (PelvanoJuceHeadersForPrograms -fPIE)

    pelvano_targets_below (targets "${PROJECT_SOURCE_DIR}")
    foreach (target IN LISTS targets)
        get_target_property (type ${target} TYPE)
        if (type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            pelvano_juce_headers_for (carrier ${target})
            if (carrier)
                target_precompile_headers (${target} REUSE_FROM ${carrier})
            endif()
        endif()
    endforeach()
endfunction()
