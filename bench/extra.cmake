# Bench programs that need the simulated receiver and the communication module.
if(TARGET zuvo_sim)
  add_executable(readout_main ${CMAKE_CURRENT_SOURCE_DIR}/readout_main.cpp)
  target_link_libraries(readout_main PRIVATE zuvo_core zuvo_sim)
  # ser2net is started as the tests start it.
  target_include_directories(readout_main PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  if(TARGET LinkPort)
    add_dependencies(readout_main LinkPort zuvo-cli)
  endif()
endif()
