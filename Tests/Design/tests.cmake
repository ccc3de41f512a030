# The pictures of the design runs are compared with the views' golden pictures.
target_sources(${TOVRIN_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/UI/GoldenImage.cpp)
# The design runs on the X display move its pointer and raise their windows: they take the
# desktop in turn with the end-to-end tests, which share it.
list(APPEND TOVRIN_TEST_PROPERTIES RESOURCE_LOCK desktop)
