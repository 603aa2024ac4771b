# Run as a build step of each layer library (see src/CMakeLists.txt):
#   cmake -DLAYER=<folder> -DVISIBLE=<folders> -DSOURCE_ROOT=<the layers' parent folder>
#         [-DJUCE_MODULES=<modules>] -DFILES=<files> -DSTAMP=<file> -P CheckLayerIncludes.cmake
# Fails on an include that reaches a folder the layer may not use: a relative path out of its folder,
# a folder of a layer above it (in quotes, or in angle brackets, which the shared include path would
# also resolve), or a JUCE module beyond the ones named (when JUCE_MODULES is given).
cmake_minimum_required(VERSION 3.22)

set(problems "")
foreach(source IN LISTS FILES)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS lines)
        if(line MATCHES "include[ \t]*\"\\.\\./")
            string(APPEND problems "\n  ${source}: ${line} (a path out of the folder)")
        elseif(line MATCHES "include[ \t]*([\"<])([A-Za-z_0-9]+)/")
            set(folder ${CMAKE_MATCH_2})
            if(CMAKE_MATCH_1 STREQUAL "\"" OR IS_DIRECTORY "${SOURCE_ROOT}/${folder}")
                if(NOT folder IN_LIST VISIBLE)
                    string(APPEND problems "\n  ${source}: ${line} (${LAYER} may not use ${folder})")
                endif()
            elseif(JUCE_MODULES AND folder MATCHES "^juce_" AND NOT folder IN_LIST JUCE_MODULES)
                string(APPEND problems "\n  ${source}: ${line} (${LAYER} uses only ${JUCE_MODULES})")
            endif()
        endif()
    endforeach()
endforeach()

if(problems)
    message(FATAL_ERROR "Includes against the layers:${problems}")
endif()
file(TOUCH "${STAMP}")
