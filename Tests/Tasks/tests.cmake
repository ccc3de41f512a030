# The MCP client the conformance scenarios run, as its own program.
add_executable(McpConformanceClient ${CMAKE_CURRENT_LIST_DIR}/McpConformanceClient.cxx)
target_compile_options(McpConformanceClient PRIVATE ${TOVRIN_WARNINGS})
target_link_libraries(McpConformanceClient PRIVATE OrvelCore)
add_dependencies(${TOVRIN_TEST_TARGET} McpConformanceClient)
target_compile_definitions(${TOVRIN_TEST_TARGET} PRIVATE
  TOVRIN_MCP_CONFORMANCE_CLIENT="$<TARGET_FILE:McpConformanceClient>")
