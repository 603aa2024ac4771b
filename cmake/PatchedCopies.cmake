# What the patched copies of JUCE sources share (PatchedVst3Wrapper.cmake, PatchedX11Windowing.cmake):
# copies made with plain line endings, patches applied at configure time, and a JUCE interface library
# pointed at the copy of its translation unit.

find_program(DROVAQUEN_PATCH_EXECUTABLE patch REQUIRED)

# Copies a file, its CRLF line endings (as the package ships JUCE's sources) made LF: the patches are
# kept as plain text.
function(drovaquen_copy_with_lf_endings source destination)
    file(READ "${source}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    file(WRITE "${destination}" "${text}")
endfunction()

# Applies each patch with `patch -p1` inside `folder`, in order. Configuring fails when one no longer
# applies (a JUCE update): check whether the new version still needs it before changing anything.
# Reconfigures when a patch or one of the `originals` changes.
function(drovaquen_apply_patches folder)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "PATCHES;ORIGINALS")
    foreach(patch IN LISTS ARG_PATCHES)
        execute_process(
            COMMAND "${DROVAQUEN_PATCH_EXECUTABLE}" -p1 --batch --forward --no-backup-if-mismatch
                    -d "${folder}" -i "${patch}"
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "${patch} no longer applies to ${ARG_ORIGINALS}:\n${output}")
        endif()
    endforeach()
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${ARG_PATCHES} ${ARG_ORIGINALS})
endfunction()

# JUCE lists a module's translation unit on the module's interface library: replaces that entry by the
# patched copy.
function(drovaquen_use_patched_source target original copy)
    get_target_property(sources ${target} INTERFACE_SOURCES)
    list(FIND sources "${original}" index)
    if(index EQUAL -1)
        message(FATAL_ERROR "${target} no longer lists ${original} (sources: ${sources})")
    endif()
    list(REMOVE_AT sources ${index})
    list(INSERT sources ${index} "${copy}")
    set_target_properties(${target} PROPERTIES INTERFACE_SOURCES "${sources}")
endfunction()
