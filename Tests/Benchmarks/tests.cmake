# The benchmarks' own helpers, and a run of each benchmark that must come to its end.
target_include_directories(${TOVRIN_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Benchmarks)
if(TOVRIN_BUILD_BENCHMARKS)
  add_dependencies(${TOVRIN_TEST_TARGET} whisper_bench recordings_home)
  target_compile_definitions(${TOVRIN_TEST_TARGET} PRIVATE
    TOVRIN_WHISPER_BENCH="$<TARGET_FILE:whisper_bench>"
    TOVRIN_RECORDINGS_HOME_BENCH="$<TARGET_FILE:recordings_home>")
endif()
