# Builds JUCE's GUI module with a patched copy of its X11 windowing code: as shipped, it names atoms
# in its requests that are missing on an X server without a window manager, and the X error that
# follows ends a host that has no error handler of its own (see patches/x11-windowing-atoms.patch).
#
# Only the module's translation unit and the patched file are copied, beside each other; every other
# file the translation unit includes is found in the package through -iquote, so nothing else moves.
# The copy is made and patched at configure time, and configuring fails if the patch stops applying
# (a JUCE update): check whether the new version still needs it before changing anything.

find_program(DROVAQUEN_PATCH_EXECUTABLE patch REQUIRED)

get_target_property(_dq_gui_modules juce::juce_gui_basics INTERFACE_JUCE_MODULE_PATH)
set(_dq_gui "${_dq_gui_modules}/juce_gui_basics")
set(_dq_gui_patch "${CMAKE_CURRENT_LIST_DIR}/patches/x11-windowing-atoms.patch")
set(_dq_gui_patched "native/x11/juce_linux_XWindowSystem.cpp")
set(_dq_gui_copy "${CMAKE_BINARY_DIR}/juce-patched/juce_gui_basics")

# The package ships both files with CRLF line endings; the patch is kept as plain text.
file(REMOVE_RECURSE "${_dq_gui_copy}")
foreach(_dq_gui_file IN ITEMS juce_gui_basics.cpp "${_dq_gui_patched}")
    file(READ "${_dq_gui}/${_dq_gui_file}" _dq_gui_text)
    string(REPLACE "\r\n" "\n" _dq_gui_text "${_dq_gui_text}")
    file(WRITE "${_dq_gui_copy}/${_dq_gui_file}" "${_dq_gui_text}")
endforeach()

execute_process(
    COMMAND "${DROVAQUEN_PATCH_EXECUTABLE}" -p1 --batch --forward --no-backup-if-mismatch
            -d "${_dq_gui_copy}" -i "${_dq_gui_patch}"
    RESULT_VARIABLE _dq_gui_result
    OUTPUT_VARIABLE _dq_gui_output
    ERROR_VARIABLE _dq_gui_output)
if(NOT _dq_gui_result EQUAL 0)
    message(FATAL_ERROR "${_dq_gui_patch} no longer applies to ${_dq_gui}/${_dq_gui_patched}:\n${_dq_gui_output}")
endif()

set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${_dq_gui_patch}" "${_dq_gui}/juce_gui_basics.cpp" "${_dq_gui}/${_dq_gui_patched}")

# JUCE lists the module's source on its interface library; point that entry at the copy, which finds
# its other includes in the package.
get_target_property(_dq_gui_sources juce_gui_basics INTERFACE_SOURCES)
list(FIND _dq_gui_sources "${_dq_gui}/juce_gui_basics.cpp" _dq_gui_index)
if(_dq_gui_index EQUAL -1)
    message(FATAL_ERROR "juce_gui_basics no longer lists juce_gui_basics.cpp (sources: ${_dq_gui_sources})")
endif()
list(REMOVE_AT _dq_gui_sources ${_dq_gui_index})
list(INSERT _dq_gui_sources ${_dq_gui_index} "${_dq_gui_copy}/juce_gui_basics.cpp")
set_target_properties(juce_gui_basics PROPERTIES INTERFACE_SOURCES "${_dq_gui_sources}")
set_source_files_properties("${_dq_gui_copy}/juce_gui_basics.cpp" PROPERTIES COMPILE_OPTIONS "-iquote;${_dq_gui}")
