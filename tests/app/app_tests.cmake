lumo_test(startup_test SOURCES startup_test.cpp LINK lumo_app_core)
lumo_test(window_test SOURCES window_test.cpp LINK lumo_app_core)
lumo_test(root_test SOURCES root_test.cpp LINK lumo_app_core)

lumo_test(real_run_test X_SERVER SOURCES real_run_test.cpp)
add_dependencies(real_run_test lumo-music)
target_compile_definitions(real_run_test PRIVATE LUMO_APP_PATH="$<TARGET_FILE:lumo-music>")
lumo_test(wiring_test SOURCES wiring_test.cpp ../../src/app/wiring.cpp
  LINK lumo_app_core lumo_shell_app lumo_playlist_components lumo_play lumo_library_views lumo_audio_service
       lumo_lyric_service lumo_supply_core lumo_theme)
