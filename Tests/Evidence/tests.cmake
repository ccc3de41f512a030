# The renderer's tests draw with Qt and read media with FFmpeg.
target_link_libraries(${TOVRIN_TEST_TARGET} PRIVATE OrvelUI)
# The card fonts beside the test program too, as the build puts them beside tovrin, so the
# golden pictures are drawn in the faces the program uses.
if(evidence_fonts_found)
  file(COPY ${evidence_fonts_found} DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/fonts)
endif()
# The clipboard tests share the test desktop's clipboard with the end-to-end tests.
list(APPEND TOVRIN_TEST_PROPERTIES RESOURCE_LOCK desktop)
