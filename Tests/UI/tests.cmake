# Clicks and keys delivered through the windowing system's path, as a person's are.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(${TOVRIN_TEST_TARGET} PRIVATE Qt6::Test)
