# Runs the screenshot tool into a fresh folder and checks its pictures: every one written, a PNG of the
# editor's size (820 x 700) with more in it than a blank image; named pictures alone when named, the same
# bytes on every run; an unknown name refused.
#
#   cmake -DTOOL=path/to/editor_screenshots -DWORK=scratch/folder -P CheckScreenshots.cmake
cmake_minimum_required(VERSION 3.16)

set(expected)
foreach(picture editor preset-browser settings save-preset overwrite-question)
    foreach(theme classic night)
        list(APPEND expected "${picture}-${theme}.png")
    endforeach()
endforeach()

function(run_tool folder)
    execute_process(COMMAND "${TOOL}" "${folder}" ${ARGN} RESULT_VARIABLE result OUTPUT_QUIET)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "editor_screenshots ${folder} ${ARGN} failed: ${result}")
    endif()
endfunction()

function(expect_files folder)
    file(GLOB written RELATIVE "${folder}" "${folder}/*")
    set(wanted ${ARGN})
    list(SORT written)
    list(SORT wanted)
    if(NOT written STREQUAL wanted)
        message(FATAL_ERROR "${folder} holds\n  ${written}\nnot\n  ${wanted}")
    endif()
endfunction()

# A PNG's signature, then its header chunk with the width and height as big-endian 32-bit numbers.
function(expect_picture file)
    file(SIZE "${file}" size)
    # Blank, a picture of this size compresses to a few kilobytes; the editor's takes tens of them.
    if(size LESS 20000)
        message(FATAL_ERROR "${file}: only ${size} bytes")
    endif()
    file(READ "${file}" head LIMIT 24 HEX)
    string(SUBSTRING "${head}" 0 16 signature)
    string(SUBSTRING "${head}" 24 8 chunk)
    string(SUBSTRING "${head}" 32 8 width)
    string(SUBSTRING "${head}" 40 8 height)
    math(EXPR width "0x${width}")
    math(EXPR height "0x${height}")
    if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT chunk STREQUAL "49484452")
        message(FATAL_ERROR "${file} is not a PNG")
    endif()
    if(NOT width EQUAL 820 OR NOT height EQUAL 700)
        message(FATAL_ERROR "${file} is ${width} x ${height}, not 820 x 700")
    endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")

run_tool("${WORK}/all")
expect_files("${WORK}/all" ${expected})
foreach(name ${expected})
    expect_picture("${WORK}/all/${name}")
endforeach()

run_tool("${WORK}/two" editor-classic editor-night)
expect_files("${WORK}/two" editor-classic.png editor-night.png)
foreach(name editor-classic.png editor-night.png)
    file(SHA256 "${WORK}/all/${name}" first)
    file(SHA256 "${WORK}/two/${name}" second)
    if(NOT first STREQUAL second)
        message(FATAL_ERROR "${name} differs between two runs")
    endif()
endforeach()

execute_process(COMMAND "${TOOL}" "${WORK}/unknown" editor-sepia RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(result EQUAL 0 OR EXISTS "${WORK}/unknown")
    message(FATAL_ERROR "an unknown picture name was not refused")
endif()

file(REMOVE_RECURSE "${WORK}")
