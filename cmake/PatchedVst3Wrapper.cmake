# Builds the VST3 wrapper from a patched copy of JUCE's plug-in client source: the wrapper as shipped
# trusts the sizes in a saved state (see patches/vst3-wrapper-state-size.patch). Only the wrapper's
# translation unit moves to the copy; every other JUCE source still comes from the package. One header
# of juce_audio_processors that the wrapper includes, juce_VST3Common.h, is patched too: its copy sits
# beside the wrapper's (see patches/vst3-wrapper-channel-mapping.patch).
#
# The copy is made and patched at configure time, and configuring fails if the patch stops applying
# (a JUCE update): check whether the new version still needs it before changing anything.

include("${CMAKE_CURRENT_LIST_DIR}/PatchedCopies.cmake")

get_target_property(_dq_juce_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(_dq_client "${_dq_juce_modules}/juce_audio_plugin_client")
set(_dq_patches "${CMAKE_CURRENT_LIST_DIR}/patches/vst3-wrapper-state-size.patch"
                "${CMAKE_CURRENT_LIST_DIR}/patches/vst3-wrapper-program-value.patch"
                "${CMAKE_CURRENT_LIST_DIR}/patches/vst3-wrapper-program-list.patch"
                "${CMAKE_CURRENT_LIST_DIR}/patches/vst3-wrapper-view-resize.patch"
                "${CMAKE_CURRENT_LIST_DIR}/patches/vst3-wrapper-channel-mapping.patch"
                "${CMAKE_CURRENT_LIST_DIR}/patches/vst3-wrapper-run-loop.patch"
                "${CMAKE_CURRENT_LIST_DIR}/patches/vst3-wrapper-host-calls.patch"
                "${CMAKE_CURRENT_LIST_DIR}/patches/vst3-wrapper-queued-values.patch"
                "${CMAKE_CURRENT_LIST_DIR}/patches/vst3-wrapper-stale-host-writes.patch"
                "${CMAKE_CURRENT_LIST_DIR}/patches/vst3-wrapper-host-run-loop.patch"
                "${CMAKE_CURRENT_LIST_DIR}/patches/vst3-wrapper-host-program-list.patch"
                "${CMAKE_CURRENT_LIST_DIR}/patches/vst3-wrapper-resize-sequence.patch")
set(_dq_copy "${CMAKE_BINARY_DIR}/juce-patched/juce_audio_plugin_client")

# The wrapper includes its neighbours by relative path, so they come along: as one-line headers that
# include the packaged file, since the module header includes some of them too and clang's #pragma once
# would take a copy for a different file.
file(REMOVE_RECURSE "${_dq_copy}")
file(COPY "${_dq_client}/juce_audio_plugin_client_VST3.cpp" "${_dq_client}/VST3" DESTINATION "${_dq_copy}")
file(GLOB _dq_utilities RELATIVE "${_dq_client}" "${_dq_client}/utility/*")
foreach(_dq_utility IN LISTS _dq_utilities)
    file(WRITE "${_dq_copy}/${_dq_utility}" "#include \"${_dq_client}/${_dq_utility}\"\n")
endforeach()

get_target_property(_dq_processors_modules juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
set(_dq_common "${_dq_processors_modules}/juce_audio_processors/format_types/juce_VST3Common.h")
file(COPY "${_dq_common}" DESTINATION "${_dq_copy}/VST3")

# The package ships these with CRLF line endings.
foreach(_dq_patched IN ITEMS juce_VST3_Wrapper.cpp juce_VST3Common.h)
    drovaquen_copy_with_lf_endings("${_dq_copy}/VST3/${_dq_patched}" "${_dq_copy}/VST3/${_dq_patched}")
endforeach()

drovaquen_apply_patches("${_dq_copy}" PATCHES ${_dq_patches}
                        ORIGINALS "${_dq_client}/VST3/juce_VST3_Wrapper.cpp" "${_dq_common}")

drovaquen_use_patched_source(juce_audio_plugin_client_VST3 "${_dq_client}/juce_audio_plugin_client_VST3.cpp"
                             "${_dq_copy}/juce_audio_plugin_client_VST3.cpp")
