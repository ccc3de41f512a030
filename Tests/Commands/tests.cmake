# The command table lives in the executable's own library.
target_link_libraries(${TOVRIN_TEST_TARGET} PRIVATE OrvelCommands)
target_compile_definitions(${TOVRIN_TEST_TARGET} PRIVATE TOVRIN_INSTALLED_VERSION="${TOVRIN_BUILD_VERSION}")
# Some of these start the application on the test desktop's display and bus, whose clipboard,
# tray and windows the end-to-end tests watch: they take turns.
list(APPEND TOVRIN_TEST_PROPERTIES RESOURCE_LOCK desktop)
