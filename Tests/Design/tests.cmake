# The pictures of the design runs are compared with the views' golden pictures.
target_sources(${TOVRIN_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/UI/GoldenImage.cpp)
