# Sources of the Classic theme (its own drawing).
target_sources(drovaquen_lookandfeel PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ClassicTheme.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClassicThemeSliders.cpp)
