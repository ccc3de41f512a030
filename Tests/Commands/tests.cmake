# The command table lives in the executable's own library.
target_link_libraries(${TOVRIN_TEST_TARGET} PRIVATE OrvelCommands)
target_compile_definitions(${TOVRIN_TEST_TARGET} PRIVATE TOVRIN_INSTALLED_VERSION="${TOVRIN_BUILD_VERSION}")
