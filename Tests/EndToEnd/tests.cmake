# The small Qt window the dictation tests type into, run as its own process so that the
# accessibility service can ask it questions while the test process waits.
add_executable(DictationTestWindow ${CMAKE_CURRENT_LIST_DIR}/DictationTestWindow.cxx)
target_link_libraries(DictationTestWindow PRIVATE Qt6::Widgets)
add_dependencies(${TOVRIN_TEST_TARGET} DictationTestWindow)
target_compile_definitions(${TOVRIN_TEST_TARGET} PRIVATE
  TOVRIN_DICTATION_TEST_WINDOW="$<TARGET_FILE:DictationTestWindow>")
# They share the display's keyboard, the clipboard and the sound server's sinks.
list(APPEND TOVRIN_TEST_PROPERTIES RESOURCE_LOCK desktop)
# The indicator tests read a window's input shape.
pkg_check_modules(XCBSHAPE REQUIRED IMPORTED_TARGET xcb-shape)
target_link_libraries(${TOVRIN_TEST_TARGET} PRIVATE PkgConfig::XCBSHAPE)
