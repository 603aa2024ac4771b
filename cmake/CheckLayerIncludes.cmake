# Run as a build step of each layer library (see src/CMakeLists.txt):
#   cmake -DLAYER=<folder> -DVISIBLE=<folders> [-DJUCE_MODULES=<modules>] -DFILES=<files> -DSTAMP=<file>
#         -P CheckLayerIncludes.cmake
# Fails on an include that reaches a folder the layer may not use: a relative path out of its folder,
# a folder of a layer above it, or a JUCE module beyond the ones named (when JUCE_MODULES is given).
cmake_minimum_required(VERSION 3.22)

set(problems "")
foreach(source IN LISTS FILES)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS lines)
        if(line MATCHES "include[ \t]*\"\\.\\./")
            string(APPEND problems "\n  ${source}: ${line} (a path out of the folder)")
        elseif(line MATCHES "include[ \t]*\"([A-Za-z_]+)/")
            if(NOT CMAKE_MATCH_1 IN_LIST VISIBLE)
                string(APPEND problems "\n  ${source}: ${line} (${LAYER} may not use ${CMAKE_MATCH_1})")
            endif()
        elseif(JUCE_MODULES AND line MATCHES "include[ \t]*<(juce_[a-z_0-9]+)/")
            if(NOT CMAKE_MATCH_1 IN_LIST JUCE_MODULES)
                string(APPEND problems "\n  ${source}: ${line} (${LAYER} uses only ${JUCE_MODULES})")
            endif()
        endif()
    endforeach()
endforeach()

if(problems)
    message(FATAL_ERROR "Includes against the layers:${problems}")
endif()
file(TOUCH "${STAMP}")
