# Clients of remote services: the Subsonic REST client and its Navidrome
# variant over one set of reply records, the Alist, WebDAV, Baidu netdisk, 123pan, Aliyun and Quark
# clients of the cloud drives, the Emby/Jellyfin client (one, with a dialect each), the online music clients
# (online/, qq/, netease/, kugou/), the video site's requests (bilibili/), and the change log
# of the about page. Each client's answers are read by pure functions in files of their own
# (`*_answers`, `*_reply`, `*_payloads`, `*_response`, `*_listing`, `aliyun_models`), which the
# fuzz targets (fuzz/) compile directly.
lumo_library(lumo_api
  SOURCES
    subsonic/subsonic_reply.cpp
    subsonic/subsonic_request.cpp
    subsonic/subsonic_records.cpp
    subsonic/subsonic_payloads.cpp
    subsonic/subsonic_client.cpp
    navidrome/navidrome_response.cpp
    navidrome/navidrome_client.cpp
    alist/alist_answers.cpp
    alist/alist_client.cpp
    baidu/baidu_answers.cpp
    baidu/baidu_client.cpp
    pan123/pan123_answers.cpp
    pan123/pan123_client.cpp
    webdav/webdav_listing.cpp
    webdav/webdav_client.cpp
    aliyun/aliyun_models.cpp
    aliyun/aliyun_client.cpp
    quark/quark_answers.cpp
    quark/quark_client.cpp
    emby/media_browser_answers.cpp
    emby/media_browser.cpp
    emby/media_browser_api.cpp
    change_log.cpp
    online/ordered_json.cpp
    online/answer.cpp
    online/answer_reading.cpp
    online/reply.cpp
    online/api_http_client.cpp
    online/user_agents.cpp
    qq/qq_answers.cpp
    qq/qq_client.cpp
    qq/qq_lyric_reader.cpp
    netease/netease_crypto.cpp
    netease/netease_answers.cpp
    netease/netease_client.cpp
    kugou/kugou_answers.cpp
    kugou/kugou_client.cpp
    bilibili/bilibili_answers.cpp
    bilibili/bilibili_api.cpp
  LINK lumo_foundation Qt6::Core Qt6::Network Qt6::Concurrent QCoro6::Core)
# OpenSSL's headers only: libcrypto is opened at run time (netease_crypto.cpp).
target_include_directories(lumo_api PRIVATE ${OPENSSL_INCLUDE_DIR})
target_compile_definitions(lumo_api PRIVATE LUMO_VERSION="${PROJECT_VERSION}")
