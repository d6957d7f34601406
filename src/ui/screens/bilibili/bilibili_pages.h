#pragma once

// Registers the video page under "BilibiliAlbumDetail" (its route table name).
void registerBilibiliPages();
