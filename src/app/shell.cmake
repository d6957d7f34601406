# The root's content: the root layer router with the window shell.
lumo_library(lumo_shell_app WIDGETS
  SOURCES
    shell_app.cpp
  LINK lumo_app_core lumo_home_pages lumo_detail_pages lumo_favorite_page lumo_search_page lumo_desk_app lumo_desktop lumo_setting_pages lumo_lyric_pages lumo_router_view lumo_theme lumo_kit lumo_platform_ui lumo_library_views Qt6::Widgets)
