# Bench programs that need the simulated receiver and the communication module.
if(TARGET zuvo_sim)
  add_executable(readout_main ${CMAKE_CURRENT_SOURCE_DIR}/readout_main.cpp)
  target_link_libraries(readout_main PRIVATE zuvo_core zuvo_sim)
  if(TARGET LinkPort)
    add_dependencies(readout_main LinkPort)
  endif()
endif()
