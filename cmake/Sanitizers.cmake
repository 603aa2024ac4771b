# The address and undefined-behaviour sanitizers on every target of the tree (clang only): the JUCE
# library, the layer libraries, the plug-in and its VST3 wrapper sources, the tools, the tests and
# the fuzzers. Directory-wide, so a target added later cannot be left out. Included before any
# target is defined.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "The sanitizer build needs clang: configure with CC=clang CXX=clang++")
endif()
if(DROVAQUEN_WARNINGS_AS_ERRORS)
    # JUCE's recommended clang warnings go well beyond gcc's; the gcc build is the warnings gate.
    message(FATAL_ERROR "The sanitizer build does not treat warnings as errors")
endif()

set(DROVAQUEN_SANITIZER_FLAGS
    -fsanitize=address,undefined
    -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer
    -g)

add_compile_options(${DROVAQUEN_SANITIZER_FLAGS})
# For the few test helpers that must act differently under the sanitizer.
add_compile_definitions(DROVAQUEN_ADDRESS_SANITIZER=1)
add_link_options(${DROVAQUEN_SANITIZER_FLAGS})

# The sanitizer runtimes are linked into executables only: a module loaded into a sanitized program
# (the VST3 bundle in the host tests) takes them from there, so its undefined symbols must be allowed.
function(drovaquen_sanitized_module target)
    target_link_options(${target} PRIVATE "LINKER:-z,undefs")
endfunction()
