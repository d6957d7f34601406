#include "foundation/address.h"
#include "foundation/folder_path.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Base addresses lose every trailing slash, "/" included, so that joining a
// path that starts with "/" gives one slash; file paths keep their root.
TEST(TrailingSlash, AddressesLoseAllOfThemPathsKeepTheRoot) {
  struct Case {
    const char* in;
    const char* address;
    const char* path;
  };
  const Case cases[] = {
      {"", "", ""},
      {"/", "", "/"},
      {"//", "", "/"},
      {"a", "a", "a"},
      {"a/", "a", "a"},
      {"a//", "a", "a"},
      {"/a/b/", "/a/b", "/a/b"},
      {"/a//b", "/a//b", "/a//b"},                // only the end counts
      {"http://h/", "http://h", "http://h"},
      {"https://h:8443/base//", "https://h:8443/base", "https://h:8443/base"},
      {"a/ ", "a/ ", "a/ "},                      // spaces are not trimmed
      {" /a/ ", " /a/ ", " /a/ "},
      {"/音乐/", "/音乐", "/音乐"},
  };
  for (const Case& c : cases) {
    const QString in = QString::fromUtf8(c.in);
    EXPECT_EQ(withoutTrailingSlash(in), QString::fromUtf8(c.address)) << '"' << c.in << '"';
    EXPECT_EQ(pathWithoutTrailingSlash(in), QString::fromUtf8(c.path)) << '"' << c.in << '"';
  }
}

TEST(HttpsHost, OnlyAnHttpsAddressWithAHostPassesWithoutTrailingSlashes) {
  struct Case {
    const char* in;
    std::optional<QString> host;
  };
  const Case cases[] = {
      {"https://pan.example", "https://pan.example"},
      {"https://pan.example/", "https://pan.example"},
      {"https://pan.example//", "https://pan.example"},
      {"HTTPS://pan.example/", "HTTPS://pan.example"},   // the scheme in any case, kept as written
      {"https://pan.example:8443/api/", "https://pan.example:8443/api"},
      {"http://pan.example/", std::nullopt},             // a token never goes unencrypted
      {"ftp://pan.example/", std::nullopt},
      {"https://", std::nullopt},
      {"https:///path", std::nullopt},
      {"pan.example", std::nullopt},
      {"/", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(httpsHost(QString::fromUtf8(c.in)), c.host) << '"' << c.in << '"';
}

}  // namespace
