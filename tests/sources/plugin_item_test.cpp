/*
 * Checks the plugin catalogue, the folder path with its back and forward levels, and the scan
 * counter, by calling them directly and comparing the values they return. The official rows are
 * tied to PluginType by position, while the community rows have no type and are checked for a
 * common shape. The path tests depend on call order: each step starts from the level the one
 * before it left.
 */
#include "sources/plugin_item.h"
#include "sources/plugin_path.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(PluginCatalogue, OfficialRowIHasPluginTypeIAndAForm) {
  const auto& rows = officialItems();
  ASSERT_EQ(rows.size(), 10);
  for (int i = 0; i < rows.size(); ++i) {
    // Stops the test before the dereferences below, which need a value in `type`.
    ASSERT_TRUE(rows[i].type) << i;
    EXPECT_EQ(toIndex(*rows[i].type), i);
    EXPECT_FALSE(rows[i].setting.isEmpty()) << rows[i].name.toStdString();
    EXPECT_EQ(rows[i].version, "1.0.0");
    // A route marks the kinds with a folder browser: the six cloud kinds.
    EXPECT_EQ(rows[i].route.has_value(), i < 6) << i;
    if (i < 6) {
      // mid(11) cuts the 11 characters of "PluginType.", so "PluginType.alist" becomes "alist" and
      // the route "alist_setting".
      EXPECT_EQ(*rows[i].route, toString(*rows[i].type).mid(11) + "_setting");
    }
  }
  EXPECT_EQ(rows[7].name, "Navidrome");
  EXPECT_EQ(rows[7].settingValue("url"), QStringLiteral("网址链接"));
  EXPECT_EQ(rows[7].settingValue("username"), QStringLiteral("账号信息"));
  EXPECT_EQ(rows[7].settingValue("password"), QStringLiteral("密码信息"));
  EXPECT_EQ(rows[9].color, 0xFFFFEB3Bu);
  EXPECT_EQ(rows[5].settingValue("token"), QStringLiteral("Cookie信息"));
  EXPECT_EQ(rows[2].settingValue("token"), QStringLiteral("授权码信息"));
}

TEST(PluginCatalogue, AuthorisationLinksShowTheCodeInsteadOfRedirecting) {
  // Rows 2 and 3 are Baidu and Aliyun, the two kinds whose login takes a pasted code.
  for (int row : {2, 3}) {
    const QString link = officialItems()[row].settingValue("launch");
    EXPECT_TRUE(link.contains("redirect_uri=oob")) << link.toStdString();
  }
  EXPECT_TRUE(officialItems()[2].settingValue("launch").contains("/oauth/2.0/authorize?response_type=code"));
  // The comma between the two scopes has to stay percent-encoded as %2C in the link.
  EXPECT_TRUE(officialItems()[2].settingValue("launch").contains("scope=basic%2Cnetdisk"));
  EXPECT_TRUE(officialItems()[3].settingValue("launch").contains("/o/oauth/authorize?"));
  EXPECT_TRUE(officialItems()[5].settingValue("launch").endsWith("/zh/guide/drivers/quark.html#cookie"));
}

TEST(PluginCatalogue, CommunityRowsArePlaceholdersOfOneShape) {
  const auto& rows = communityItems();
  ASSERT_EQ(rows.size(), 20);
  for (const PluginItem& r : rows) {
    EXPECT_FALSE(r.type);
    EXPECT_FALSE(r.color);
    EXPECT_EQ(r.route, "alist_setting");
    EXPECT_EQ(r.icon, "assets/plugin/aliyun.svg");
    EXPECT_EQ(r.author, "Community");
    EXPECT_EQ(r.description, r.name + " plugin allows you to access your files on " + r.name + ".");
    for (const auto& [key, value] : r.setting) EXPECT_EQ(value, "your_" + key);
  }
  EXPECT_EQ(rows[2].description, "Dropbox plugin allows you to access your files on Dropbox.");
  EXPECT_EQ(rows[0].setting.size(), 4);
}

TEST(PluginCatalogue, EqualRowsCompareAndHashAlike) {
  const PluginItem a = officialItems()[7];
  PluginItem b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(qHash(a), qHash(b));
  // One changed setting value is enough to make two rows unequal, so equality covers the form and
  // not just the name.
  b.setting[0].second = "other";
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.toString().startsWith("PluginItem(name: Navidrome, author: Navidrome,"));
  // The set drops the duplicate only if qHash and operator== agree on equal values.
  EXPECT_EQ(QSet<Dir>({{"a", "/a"}, {"a", "/a"}}).size(), 1);
  EXPECT_EQ(Music({"x.mp3", "1"}).toString(), "Music(name: x.mp3, modified: 1)");
}

TEST(PluginCatalogue, SetReplacesTheRowOfThatName) {
  CatalogueItems items(officialItems());
  PluginItem changed = officialItems()[0];
  changed.description = "changed";
  items.set(changed);
  EXPECT_EQ(items.state()[0].description, "changed");
  EXPECT_EQ(items.state()[1], officialItems()[1]);
}

TEST(PluginPath, GoToSplitsAndDropsTheEmptySecondEntry) {
  // The results fit a split at "/", the removal of an empty second entry and a join. "//music"
  // splits into "", "", "music" and loses one blank, giving "/music"; "/music/" keeps its blank
  // because that one comes last.
  const struct {
    const char* path;
    const char* location;
  } cases[] = {{"/", ""}, {"/music", "/music"}, {"//music", "/music"}, {"/music/", "/music/"}, {"", ""},
               {"/a/b", "/a/b"}};
  for (const auto& c : cases) {
    PluginPath p;
    EXPECT_EQ(p.goTo(c.path), c.location) << c.path;
    EXPECT_EQ(p.state(), c.location);
  }
}

TEST(PluginPath, InitGoNextAndPrevMoveThroughTheLevels) {
  PluginPath p;
  EXPECT_EQ(p.init(), "/");
  // The first level is itself "/", so joining it to "a" with a slash gives two slashes.
  EXPECT_EQ(p.go("a"), "//a");
  EXPECT_EQ(p.go("b"), "//a/b");
  EXPECT_EQ(p.next(), "//a/b");  // at the last level
  EXPECT_EQ(p.prev(), "//a");
  EXPECT_EQ(p.prev(), "/");
  EXPECT_EQ(p.prev(), "/");  // at the first level
  EXPECT_EQ(p.next(), "//a");
  EXPECT_EQ(p.go("c"), "//a/c");  // drops "b", which next could have returned to
  EXPECT_EQ(p.next(), "//a/c");
  EXPECT_EQ(p.init(QStringLiteral("/x/y")), "/x/y");
  // init discards the earlier levels and keeps its argument whole: "/x/y" is one level, not two.
  EXPECT_EQ(p.segments().size(), 1);
}

TEST(ScanItem, IncrementReturnsTheValueBefore) {
  ScanItem counter;
  EXPECT_EQ(counter.increment(), 0);
  EXPECT_EQ(counter.state(), 1);
  EXPECT_EQ(counter.set(7), 7);
  counter.reset();
  EXPECT_EQ(counter.state(), 0);
}
