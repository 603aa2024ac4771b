# Compiles the JUCE modules once, into one static library that every target of the project links.
#
# The compile definitions below must reach every translation unit that includes a JUCE header, so
# they are exported (PUBLIC) together with the module include paths.

set(DROVAQUEN_JUCE_DEFINITIONS
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_WEB_BROWSER=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_PLUGINHOST_VST3=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

add_library(drovaquen_juce STATIC)

target_link_libraries(drovaquen_juce
    PRIVATE
        juce::juce_audio_processors
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::CURL)

target_compile_definitions(drovaquen_juce
    PUBLIC ${DROVAQUEN_JUCE_DEFINITIONS}
    INTERFACE $<TARGET_PROPERTY:drovaquen_juce,COMPILE_DEFINITIONS>)

target_include_directories(drovaquen_juce SYSTEM
    INTERFACE $<TARGET_PROPERTY:drovaquen_juce,INCLUDE_DIRECTORIES>)

set_target_properties(drovaquen_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# Libraries the modules themselves need at link time (JUCE adds them to its own targets only).
find_package(Threads REQUIRED)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
target_link_libraries(drovaquen_juce PUBLIC PkgConfig::FREETYPE PkgConfig::FONTCONFIG PkgConfig::PNG
    PkgConfig::JPEG PkgConfig::ZLIB Threads::Threads ${CMAKE_DL_LIBS} rt)
