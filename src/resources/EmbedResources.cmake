# Writes OUTPUT, a C++ source defining one byte array and one size per file of INPUTS, in the
# namespace VexaBinary. Run as: cmake -DOUTPUT=... -DINPUTS=a;b;c -P EmbedResources.cmake
set(source "// Generated from the files in src/resources; do not edit.\n#include \"resources/VexaBinary.h\"\n\nnamespace VexaBinary\n{\n")

foreach(input IN LISTS INPUTS)
    get_filename_component(fileName "${input}" NAME)
    string(REPLACE "." "_" name "${fileName}")
    file(SIZE "${input}" size)
    file(READ "${input}" hex HEX)
    # 16 bytes a line; a trailing 0 keeps text resources usable as C strings.
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REPEAT "0x..," 16 lineOfBytes)
    string(REGEX REPLACE "(${lineOfBytes})" "\\1\n    " bytes "${bytes}")
    string(APPEND source "static const unsigned char ${name}Data[] = {\n    ${bytes}0x00};\n")
    string(APPEND source "const char* const ${name} = reinterpret_cast<const char*>(${name}Data);\n")
    string(APPEND source "const int ${name}Size = ${size};\n\n")
endforeach()

string(APPEND source "} // namespace VexaBinary\n")
file(WRITE "${OUTPUT}.tmp" "${source}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
