#include "platform/audio_engine.h"

#include <mpv/client.h>

#include <gtest/gtest.h>

namespace {

TEST(AudioEngine, PreparesOneCoreWithTheDisplayName) {
  ASSERT_TRUE(AudioEngine::prepare({{"ao", "null"}, {"vo", "null"}}));
  mpv_handle* h = AudioEngine::handle();
  ASSERT_NE(h, nullptr);
  char* name = mpv_get_property_string(h, "audio-client-name");
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "露默音乐");
  mpv_free(name);
  int pitch = 0;
  ASSERT_EQ(mpv_get_property(h, "audio-pitch-correction", MPV_FORMAT_FLAG, &pitch), 0);
  EXPECT_EQ(pitch, 1);
  // A second call keeps the core.
  EXPECT_TRUE(AudioEngine::prepare());
  EXPECT_EQ(AudioEngine::handle(), h);
  // The player takes a client of its own on the same core.
  mpv_handle* client = mpv_create_client(h, "player");
  ASSERT_NE(client, nullptr);
  mpv_destroy(client);
  AudioEngine::shutdown();
  EXPECT_EQ(AudioEngine::handle(), nullptr);
}

}  // namespace
