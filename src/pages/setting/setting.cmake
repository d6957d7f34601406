# The settings page and its six category pages.
lumo_library(lumo_setting_pages WIDGETS
  SOURCES
    setting_components.cpp
    confirm_dialog.cpp
    setting_details.cpp
    common_page.cpp
    meta_page.cpp
    cache_page.cpp
    hotkey_page.cpp
    about_page.cpp
  LINK lumo_desktop lumo_router_view lumo_widgets_base lumo_kit lumo_supply lumo_supply_core lumo_theme
       lumo_hotkey lumo_play lumo_audio_service lumo_database lumo_cache_folder lumo_change_log lumo_url_opener
       lumo_platform lumo_platform_ui Qt6::Widgets)
