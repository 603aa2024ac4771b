# Builds JUCE's GUI module with a patched copy of its X11 windowing code: as shipped, it names atoms
# in its requests that are missing on an X server without a window manager, and the X error that
# follows ends a host that has no error handler of its own (see patches/x11-windowing-atoms.patch).
#
# Only the module's translation unit and the patched file are copied, beside each other; every other
# file the translation unit includes is found in the package through -iquote, so nothing else moves.
# The copy is made and patched at configure time, and configuring fails if the patch stops applying
# (a JUCE update): check whether the new version still needs it before changing anything.

include("${CMAKE_CURRENT_LIST_DIR}/PatchedCopies.cmake")

get_target_property(_dq_gui_modules juce::juce_gui_basics INTERFACE_JUCE_MODULE_PATH)
set(_dq_gui "${_dq_gui_modules}/juce_gui_basics")
set(_dq_gui_patch "${CMAKE_CURRENT_LIST_DIR}/patches/x11-windowing-atoms.patch")
set(_dq_gui_patched "native/x11/juce_linux_XWindowSystem.cpp")
set(_dq_gui_copy "${CMAKE_BINARY_DIR}/juce-patched/juce_gui_basics")

# The package ships both files with CRLF line endings.
file(REMOVE_RECURSE "${_dq_gui_copy}")
foreach(_dq_gui_file IN ITEMS juce_gui_basics.cpp "${_dq_gui_patched}")
    drovaquen_copy_with_lf_endings("${_dq_gui}/${_dq_gui_file}" "${_dq_gui_copy}/${_dq_gui_file}")
endforeach()

drovaquen_apply_patches("${_dq_gui_copy}" PATCHES "${_dq_gui_patch}"
                        ORIGINALS "${_dq_gui}/juce_gui_basics.cpp" "${_dq_gui}/${_dq_gui_patched}")

# The copy of the module's translation unit finds its other includes in the package.
drovaquen_use_patched_source(juce_gui_basics "${_dq_gui}/juce_gui_basics.cpp" "${_dq_gui_copy}/juce_gui_basics.cpp")
set_source_files_properties("${_dq_gui_copy}/juce_gui_basics.cpp" PROPERTIES COMPILE_OPTIONS "-iquote;${_dq_gui}")
