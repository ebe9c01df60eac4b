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
# The fleet check's read-outs, J at a time, against ceil(N/J) single ones.
if(TARGET zuvo_sim)
  add_executable(fleet_main ${CMAKE_CURRENT_SOURCE_DIR}/fleet_main.cpp)
  target_link_libraries(fleet_main PRIVATE zuvo_core zuvo_sim)
  if(TARGET LinkPort)
    add_dependencies(fleet_main LinkPort)
  endif()
endif()
# The site book at 100,000 sites: zuvo-cli as a whole process against the same
# query run directly, in a SQLite file and on PostgreSQL in a throwaway
# cluster as the tests start it.
if(TARGET zuvo_sites)
  find_package(SQLite3 REQUIRED)
  find_package(PostgreSQL REQUIRED)
  add_executable(sites_main ${CMAKE_CURRENT_SOURCE_DIR}/sites_main.cpp)
  # The direct queries use SQLite and libpq themselves; the book loads its own module.
  target_link_libraries(sites_main PRIVATE zuvo_sites SQLite::SQLite3 PostgreSQL::PostgreSQL)
  target_include_directories(sites_main PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  add_dependencies(sites_main zuvo-cli SiteBookPg)
endif()
# Reading the largest files of the shortest lines: memory and time per MiB.
add_executable(ini_read_main ${CMAKE_CURRENT_SOURCE_DIR}/ini_read_main.cpp)
target_link_libraries(ini_read_main PRIVATE zuvo_core)
