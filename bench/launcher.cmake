# Launcher benchmark (bench/launcher.sh): a runtime stand-in that notes when it starts.
if(TARGET launcher-bare)
  add_executable(bench_launcher_runtime ${CMAKE_CURRENT_LIST_DIR}/launcherRuntime.cpp)
  df_target_defaults(bench_launcher_runtime)
endif()
