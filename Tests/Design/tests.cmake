# The pictures of the design runs are compared with the views' golden pictures.
target_sources(${TOVRIN_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/UI/GoldenImage.cpp)
# Each design run draws dozens of pictures, on a display of its own or offscreen: the runs take
# turns among themselves, so that beside them the other tests still get the machine.
list(APPEND TOVRIN_TEST_PROPERTIES RESOURCE_LOCK design)
