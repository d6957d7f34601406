# The screens, one folder per family: the window shell and its top bar
# (shell/), home with the banner, music bar and library pages (home/), the
# track and collection views they share (tracks/), album and artist pages
# (detail/), favourites (favorite/), search (search/), the now-playing panel,
# queue and video surface (now_playing/), lyrics (lyric/), settings (setting/),
# the plugin centre, the plugin setting page and its folder browser (plugin/),
# the Netease feed pages, their cover tiles and the card's page (netease/),
# the video site's card and video page (bilibili/), the scrape page (scrape/).
lumo_library(lumo_screens WIDGETS
  SOURCES
    shell/desk_app.cpp
    shell/desktop.cpp
    shell/placeholder_pages.cpp
    shell/setting_widget.cpp
    tracks/track_tile.cpp
    tracks/track_items_view.cpp
    tracks/track_grid.cpp
    tracks/collection_grid.cpp
    tracks/collection_row.cpp
    home/music_bar.cpp
    home/library_pages.cpp
    home/local_page.cpp
    home/home_page.cpp
    home/playlist_swiper.cpp
    home/tracklist_button.cpp
    home/title_cloud.cpp
    home/banner_widget.cpp
    detail/detail_parts.cpp
    detail/album_swiper.cpp
    detail/album_detail.cpp
    detail/artist_detail.cpp
    detail/detail_pages.cpp
    detail/online_detail.cpp
    favorite/favorite_widget.cpp
    search/search_page.cpp
    search/search_widget.cpp
    now_playing/play_seek_widget.cpp
    now_playing/playop_widget.cpp
    now_playing/video_widget.cpp
    now_playing/playlist_widget.cpp
    now_playing/save_playlist.cpp
    now_playing/playlist_view.cpp
    now_playing/playlist_page.cpp
    now_playing/playlist_button.cpp
    lyric/lyric_line_paint.cpp
    lyric/lyric_tile.cpp
    lyric/lyrics_widget.cpp
    lyric/lyric_view.cpp
    lyric/lyrics_source_tile.cpp
    lyric/lyrics_button.cpp
    lyric/pointer_fade.cpp
    lyric/lyric_page.cpp
    lyric/full_screen.cpp
    setting/setting_components.cpp
    setting/confirm_dialog.cpp
    setting/setting_details.cpp
    setting/common_page.cpp
    setting/meta_page.cpp
    setting/cache_page.cpp
    setting/hotkey_page.cpp
    setting/about_page.cpp
    plugin/plugin_switch.cpp
    plugin/plugin_page.cpp
    plugin/plugin_setting.cpp
    plugin/plugin_detail.cpp
    netease/grid_layout.cpp
    netease/nete_tiles.cpp
    netease/nete_album_detail.cpp
    netease/nete_feed_pages.cpp
    bilibili/bilibili_widget.cpp
    bilibili/bilibili_detail.cpp
    bilibili/bilibili_pages.cpp
    scrape/scrape_page.cpp
  LINK lumo_ui_shared lumo_kit lumo_ui_platform lumo_library lumo_playback lumo_lyrics lumo_sources lumo_api
       lumo_database lumo_platform lumo_foundation
       Qt6::Widgets Qt6::OpenGL Qt6::OpenGLWidgets QCoro6::Core)
