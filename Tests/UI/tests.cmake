# Clicks and keys delivered through the windowing system's path, as a person's are.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(${TOVRIN_TEST_TARGET} PRIVATE Qt6::Test)
# Drawn offscreen whatever the session has: a window of these tests on the session's display
# takes the keyboard from the end-to-end test that runs beside them, and leaves it nowhere.
list(APPEND TOVRIN_TEST_PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
