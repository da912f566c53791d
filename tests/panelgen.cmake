# panelgen_test draws with the panel picture library and runs the panelgen program.
# Included from tests/CMakeLists.txt after the test programs are made.
if(TARGET panelgen_test AND TARGET panelgen)
  target_link_libraries(panelgen_test PRIVATE tarvox_picture)
  target_compile_definitions(panelgen_test PRIVATE PANELGEN_PATH="$<TARGET_FILE:panelgen>")
  add_dependencies(panelgen_test panelgen)
endif()
