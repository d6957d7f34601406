#include "tools/tour/tour.h"

#include "tools/tour/pointer.h"
#include "tools/tour/visible_text.h"
#include "ui/kit/material/menu.h"
#include "ui/shared/widgets/popup_menu.h"

#include "ui/shared/routers/router.h"
#include "ui/shared/routers/router_view.h"
#include "foundation/log.h"
#include "ui/kit/theme.h"
#include "ui/screens/shell/desktop.h"
#include "database/database_service.h"
#include "library/local_paths.h"
#include "sources/plugin_item.h"
#include "app/online_clients.h"
#include "foundation/language.h"
#include "foundation/storage.h"
#include "lyrics/lyric_search.h"
#include "support/http_fixture.h"
#include "support/online_search_fixtures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QCoroTask>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QEventLoop>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace tour {

namespace {
// The Chinese of the tour's data, one run a line.
QString& dataWords() {
  static QString words;
  return words;
}
}  // namespace

void noteData(const QString& text) {
  for (const QString& run : visible_text::chineseRuns(text)) dataWords() += run + QLatin1Char('\n');
}

namespace {

// A shown run of Chinese that is user data or a name: part of a run the
// data brought in (a title cut with an ellipsis, a lyric's single word).
bool isDataOrName(const QString& run) {
  static const QStringList names{QStringLiteral("露默音乐"), language::kChinese};
  for (const QString& name : names)
    if (name.contains(run)) return true;
  return dataWords().contains(run);
}

// What the data brings: the library's tags and files, the lyric files
// beside the music and in the lyric folder, the user's track lists.
void noteLibrary(const QString& music) {
  for (const Audio& a : QCoro::waitFor(Database::instance().getAudios(MusicType::all))) {
    for (const auto& field : {a.title, a.artist, a.album, a.genre, a.language, a.file, a.url})
      if (field) noteData(*field);
  }
  for (const Category& c : QCoro::waitFor(Database::instance().getCategorys())) {
    if (c.name) noteData(*c.name);
    if (c.description) noteData(*c.description);
  }
  for (const QString& folder : {music, sLyricPath().get()}) {
    if (folder.isEmpty()) continue;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      noteData(path);
      const QString suffix = QFileInfo(path).suffix().toLower();
      if (suffix == QLatin1String("lrc") || suffix == QLatin1String("qrc") || suffix == QLatin1String("krc")) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) noteData(QString::fromUtf8(f.read(1 << 20)));
      }
    }
  }
}

// The stand-in's answers are data as they come.
void noteAnswers(lumo::test::HttpFixture& host) {
  QObject::connect(&host, &lumo::test::HttpFixture::answered, &host,
                   [](const QByteArray& body) { noteData(QString::fromUtf8(body)); });
}

// The tour runs in nested event loops, which leave objects deleted "later"
// (a dismissed dialog, an expired toast) alone: delete those here.
void wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Until no page fades and no theme step is pending, then a little more for
// pictures that load on their own (the smoke run takes none).
void settle(QWidget& window) {
  for (int i = 0; i < 200; ++i) {
    bool busy = false;
    for (auto* view : window.findChildren<RouterView*>()) busy = busy || view->isAnimating();
    if (!busy && Theme::current() == mainTheme()) break;
    wait(20);
  }
  wait(smoke() ? 80 : 250);
}

QSet<QWidget*> shownWidgets(QWidget& window) {
  QSet<QWidget*> out;
  for (QWidget* w : window.findChildren<QWidget*>())
    if (w->isVisible()) out.insert(w);
  return out;
}

// What a stop opened: the outermost widgets shown now that were not before,
// largest first (a menu's barrier, a panel, a dialog, an overlay).
QList<QPointer<QWidget>> opened(QWidget& window, const QSet<QWidget*>& before) {
  const QSet<QWidget*> now = shownWidgets(window);
  QList<QWidget*> roots;
  for (QWidget* w : now)
    if (!before.contains(w) && !(w->parentWidget() && now.contains(w->parentWidget()) && !before.contains(w->parentWidget())) &&
        w->width() >= 16 && w->height() >= 16)
      roots.append(w);
  std::sort(roots.begin(), roots.end(), [](QWidget* a, QWidget* b) {
    return a->width() * a->height() > b->width() * b->height();
  });
  QList<QPointer<QWidget>> out;
  for (QWidget* w : roots.mid(0, 10)) out.append(w);
  return out;
}

// The smoke run's pointer at a stop: onto and off each thing the stop
// opened (for a menu: its panel and every entry, and the add-to-list card
// when resting on its entry opened it), then across the whole window.
void touch(QWidget& window, const QList<QPointer<QWidget>>& things) {
  for (const QPointer<QWidget>& thing : things) {
    if (!thing) continue;
    if (auto* menu = qobject_cast<kit::MenuRoute*>(thing.data())) {
      menu->finishAnimation();
      pointer::visit(window, menu->menu());
      for (QWidget* entry : menu->entryWidgets()) {
        pointer::visit(window, entry);
        if (QWidget* card = popup_menu::openCard()) pointer::visit(window, card);
      }
      continue;
    }
    pointer::visit(window, thing);
  }
  pointer::sweep(window);
}

// The library's tracks once the scan of the music folder has stopped adding.
int waitForLibrary() {
  int last = -1;
  for (int i = 0; i < 120; ++i) {
    const int now = static_cast<int>(QCoro::waitFor(Database::instance().getAudios(MusicType::all)).size());
    if (now > 0 && now == last) return now;
    last = now;
    wait(1000);
  }
  return last;
}

void go(const QString& route) {
  if (route.isEmpty()) return;
  if (route.startsWith(QLatin1String("root:"))) {
    rootRouter().go(route.mid(5));
    return;
  }
  // A tab's route is reached from the rail, which marks the tab.
  for (TabType tab : tab_type::all)
    if (tab_type::routeName(tab) == route) tabProvider().set(tab);
  // The shell on top again: walk the root layer back to "/".
  while (rootRouter().currentLocation() != QLatin1String("/") && rootRouter().canBack()) rootRouter().back();
  router().go(route);
}

QString fileName(const QString& stop) {
  QString name = stop;
  name.replace(QLatin1Char('/'), QLatin1Char('_'));
  return name;
}

struct Tour {
  QPointer<QWidget> window;
  QString out;
  int saved = 0;
  int chinese = 0;
  QSet<QString> reported;

  // The texts the window shows at this stop: Chinese that is neither data
  // nor a name (in English), and texts cut across by their widget's edge.
  void read(const QString& stop) {
    const bool english = language::current() == language::kEnglish;
    for (const visible_text::Shown& shown : visible_text::of(*window)) {
      if (english) {
        for (const QString& run : visible_text::chineseRuns(shown.text)) {
          if (isDataOrName(run)) continue;
          ++chinese;
          if (!reported.contains(shown.text)) {
            reported.insert(shown.text);
            std::printf("tour: Chinese in the interface at %s: \"%s\"\n", qPrintable(stop), qPrintable(shown.text));
          }
          break;
        }
      }
      if (shown.cutAcross() && !reported.contains(QStringLiteral("cut:") + shown.text)) {
        reported.insert(QStringLiteral("cut:") + shown.text);
        std::printf("tour: cut at %s: \"%s\" (%.0f..%.0f in %.0f..%.0f)\n", qPrintable(stop), qPrintable(shown.text),
                    shown.box.left(), shown.box.right(), shown.room.left(), shown.room.right());
      }
    }
    std::fflush(stdout);
  }

  void picture(const QString& name, const QString& brightness) {
    settle(*window);
    const QString path = QStringLiteral("%1/%2-%3.png").arg(out, fileName(name), brightness);
    const QPixmap shot = window->screen()->grabWindow(window->winId());
    if (shot.save(path)) {
      ++saved;
      std::printf("%s\n", qPrintable(path));
    } else {
      std::fprintf(stderr, "tour: cannot save %s\n", qPrintable(path));
    }
  }

  void visit(const Stop& stop, const QString& brightness) {
    const QSet<QWidget*> before = shownWidgets(*window);
    go(stop.route);
    settle(*window);
    if (stop.setup) stop.setup(*window);
    if (!window) return;
    if (smoke()) {
      settle(*window);
      const QList<QPointer<QWidget>> things = opened(*window, before);
      QStringList names;
      for (const QPointer<QWidget>& t : things)
        if (t) names << (t->objectName().isEmpty() ? QString::fromLatin1(t->metaObject()->className()) : t->objectName());
      touch(*window, things);
      std::printf("tour: %s: %s (%s)\n", qPrintable(stop.name), qPrintable(names.join(QLatin1Char(' '))),
                  qPrintable(brightness));
      std::fflush(stdout);
    } else {
      picture(stop.name, brightness);
      read(stop.name + QLatin1Char('-') + brightness);
    }
    if (!window) return;
    if (stop.undo) stop.undo(*window);
    if (stop.afterMs > 0) wait(stop.afterMs);
    if (window) settle(*window);
  }

  void run() {
    QList<Stop> all;
    for (const RouteDef& r : pageRoutes()) all.append({QStringLiteral("page-") + (r.name.isEmpty() ? QStringLiteral("home") : r.name), r.name.isEmpty() ? QStringLiteral("home") : r.name});
    for (const RouteDef& r : rootRoutes())
      if (!r.name.isEmpty()) all.append({QStringLiteral("root-") + r.name, QStringLiteral("root:") + r.name});
    all.append(stops());
    // The plugin setting routes show the plugin last opened from its card:
    // Subsonic's, so their stops show its login view and not an empty page.
    pluginProvider().set(officialItems().at(int(PluginType::subsonic)));
    for (const auto brightness : {Brightness::light, Brightness::dark}) {
      brightnessProvider().set(brightness);
      const QString label = brightness == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
      for (const Stop& stop : all) {
        if (!window) return;
        visit(stop, label);
      }
    }
  }
};

}  // namespace

bool smoke() {
  static const bool on = !qEnvironmentVariableIsEmpty("LUMO_TOUR_SMOKE");
  return on;
}

namespace {

QByteArray jsonBytes(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// A made-up cover: a colour of the id with a lighter disc, as PNG.
QByteArray tourCover(qint64 id) {
  QImage image(240, 240, QImage::Format_RGB32);
  const QColor base = QColor::fromHsv(int(id * 53 % 360), 110, 200);
  image.fill(base);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(base.lighter(130));
  p.drawEllipse(QPointF(120 + (id % 5 - 2) * 20, 120), 70, 70);
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The Netease pages' answers from the same stand-in: twelve top lists,
// twenty new albums on each side page, the eleven popular playlists, every
// album's and list's songs and their covers (all made up).
void serveNeteaseFeeds(lumo::test::HttpFixture& host) {
  using Response = lumo::test::HttpFixture::Response;
  const QString base = host.url();
  auto cover = [base](qint64 id) { return base + QStringLiteral("/cover/%1.png").arg(id); };
  host.route(QStringLiteral("/api/toplist"), [cover](const auto&) {
    static const char* names[] = {"飙升榜", "新歌榜", "原创榜", "热歌榜", "说唱榜", "古典榜",
                                  "电音榜", "民谣榜", "摇滚榜", "国风榜", "ACG榜", "爵士榜"};
    QJsonArray list;
    for (int i = 0; i < 12; ++i)
      list.append(QJsonObject{{"id", 3000 + i}, {"name", QString::fromUtf8(names[i])},
                              {"updateFrequency", "每天更新"}, {"coverImgUrl", cover(3000 + i)},
                              {"description", QStringLiteral("每天更新的%1，收录最受欢迎的歌曲。").arg(QString::fromUtf8(names[i]))}});
    return Response::json(jsonBytes({{"code", 200}, {"list", list}}));
  });
  auto albums = [cover](qint64 first) {
    QJsonArray list;
    for (int i = 0; i < 20; ++i)
      list.append(QJsonObject{{"id", first + i}, {"name", QStringLiteral("新专辑 %1").arg(i + 1)},
                              {"artists", QJsonArray{QJsonObject{{"name", "歌手甲"}}}}, {"picUrl", cover(first + i)},
                              {"company", "唱片公司"}, {"publishTime", QJsonValue(qint64(1700000000000))}});
    return Response::json(jsonBytes({{"code", 200}, {"albums", list}, {"total", 20}}));
  };
  host.route(QStringLiteral("/api/discovery/newAlbum"), [albums](const auto&) { return albums(4000); });
  host.route(QStringLiteral("/api/album/new"), [albums](const auto&) { return albums(5000); });
  auto song = [cover](qint64 id, qint64 album, const QString& name) {
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"ar", QJsonArray{QJsonObject{{"id", 7}, {"name", "歌手甲"}}}},
                       {"al", QJsonObject{{"id", album}, {"name", QStringLiteral("专辑 %1").arg(album)}, {"picUrl", cover(album)}}},
                       {"dt", 180000 + id % 60 * 1000}};
  };
  host.route(QStringLiteral("/api/v1/playlist/detail"), [song](const lumo::test::HttpFixture::Request& r) {
    const qint64 id = r.query.queryItemValue(QStringLiteral("id")).toLongLong();
    QJsonArray tracks;
    for (int j = 0; j < 14; ++j)
      tracks.append(song(id * 100 + j, 6000 + (id * 14 + j) % 900, QStringLiteral("歌曲 %1").arg(j + 1)));
    return Response::json(
        jsonBytes({{"code", 200}, {"playlist", QJsonObject{{"id", id}, {"name", "歌单"}, {"tracks", tracks}}}}));
  });
  host.fallback([cover](const lumo::test::HttpFixture::Request& r) {
    if (r.path.startsWith(QLatin1String("/cover/")))
      return Response::bytes(tourCover(r.path.mid(7).section(QLatin1Char('.'), 0, 0).toLongLong()), "image/png");
    if (r.path.startsWith(QLatin1String("/api/album/"))) {
      const qint64 id = r.path.mid(11).toLongLong();
      QJsonArray songs;
      for (int j = 0; j < 9; ++j)
        songs.append(QJsonObject{{"id", id * 100 + j},
                                 {"name", QStringLiteral("曲目 %1").arg(j + 1)},
                                 {"artists", QJsonArray{QJsonObject{{"id", 1}, {"name", "歌手甲"}}}},
                                 {"album", QJsonObject{{"id", id}, {"name", QStringLiteral("新专辑")}, {"picUrl", cover(id)}}},
                                 {"duration", 200000 + j * 7000}});
      return Response::json(
          jsonBytes({{"code", 200}, {"album", QJsonObject{{"id", id}, {"name", "新专辑"}, {"songs", songs}}}}));
    }
    return Response::error(404);
  });
}

// The lyric search panel's stop searches loopback stand-ins of QQ music,
// Kugou and Netease, so the tour shows results and sends nothing off the
// machine: their hosts go into the settings and the search is made anew
// from them.
void serveLyricStandIns() {
  static lumo::test::OnlineFixtures f;
  for (lumo::test::HttpFixture* host : {&f.qq, &f.kugou, &f.netease}) noteAnswers(*host);
  f.qqSongs({lumo::test::OnlineFixtures::qqSong(1, QStringLiteral("m1"))});
  f.qqLyrics[1] = QStringLiteral("[0,3000]逐(0,1000)字(1000,1000)歌词(2000,1000)");
  // It goes out enciphered; its words make one line on screen.
  noteData(QString(f.qqLyrics[1]).remove(QRegularExpression(QStringLiteral("\\(\\d+,\\d+\\)"))));
  // What the scrape page shows of each service's song.
  f.qqDetails[1] = QJsonObject{
      {"track_info", QJsonObject{{"name", "晴天"},
                                 {"singer", QJsonArray{QJsonObject{{"name", "周杰伦"}}}},
                                 {"interval", 269},
                                 {"time_public", "2003-07-31"},
                                 {"index_album", 3},
                                 {"album", QJsonObject{{"id", 123456}, {"name", "叶惠美"}}}}},
      {"info", QJsonObject{{"lan", QJsonObject{{"content", QJsonArray{QJsonObject{{"value", "国语"}}}}}},
                           {"genre", QJsonObject{{"content", QJsonArray{QJsonObject{{"value", "Pop"}}}}}}}}};
  f.kugouSongs({QJsonObject{{"hash", "H1"},
                            {"album_id", "77"},
                            {"songname", "稻香"},
                            {"singername", "周杰伦"},
                            {"album_name", "魔杰座"},
                            {"duration", 223},
                            {"trans_param", QJsonObject{{"language", "国语"}}}}});
  f.kugouAlbums[QStringLiteral("77")] = {{"img400", f.kugou.url() + QStringLiteral("/cover/77.jpg")},
                                         {"publish_date", "2008-10-15"}};
  f.kugouLyrics[QStringLiteral("H1")] = QStringLiteral("[0,3000]<0,1500,0>Word <1500,1500,0>timed");
  f.neteaseSongs({QJsonObject{{"id", 7},
                              {"name", "Love Story"},
                              {"artists", QJsonArray{QJsonObject{{"name", "Taylor Swift"}}}},
                              {"duration", 215000},
                              {"album", QJsonObject{{"name", "Fearless"}, {"publishTime", qint64(1226246400000)}}}}});
  // The stand-in answers Netease's lyric requests in turn: one for each
  // visit of the lyric panel and of the scrape page (light, dark, and the
  // smoke run's second round).
  for (int visit = 0; visit < 16; ++visit)
    f.neteaseLyrics << lumo::test::OnlineFixtures::neteaseLyric(QStringLiteral("[00:00.00]一行歌词\n"),
                                                                QStringLiteral("[00:00.00]A line of lyrics\n"));
  sQQUnifiedHost().set(f.qq.url());
  sQQLyricHost().set(f.qq.url());
  sQQSiteHost().set(QStringLiteral("127.0.0.1"));
  sQQCoverHost().set(f.qq.url());
  sKugouSearchHost().set(f.kugou.url());
  sKugouLyricHost().set(f.kugou.url());
  sKugouAlbumHost().set(f.kugou.url());
  ReadWriteValue<QString>(QStringLiteral("neteaseHost"), QString()).set(f.netease.url());
  serveNeteaseFeeds(f.netease);
  lyric_service::lyricSearch().fill(
      std::make_shared<lyric_service::OnlineLyricSearch>(online_clients::callsFromSettings()));
}

// The video site's stand-in: the search page's video section and the video
// page show its videos, their covers and parts; nothing leaves the machine.
void serveBilibiliStandIn() {
  using lumo::test::HttpFixture;
  static HttpFixture site;
  noteAnswers(site);
  auto cover = [](int i) {
    QImage image(320, 200, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient shade(0, 0, 320, 200);
    shade.setColorAt(0, QColor::fromHsv((i * 47) % 360, 120, 230));
    shade.setColorAt(1, QColor::fromHsv((i * 47 + 60) % 360, 160, 150));
    p.fillRect(image.rect(), shade);
    p.setBrush(QColor(255, 255, 255, 90));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(230, 80), 50 + i * 3, 50 + i * 3);
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
  };
  for (int i = 0; i < 8; ++i) {
    const QByteArray png = cover(i);
    site.route(QStringLiteral("/cover/%1.png").arg(i),
               [png](const HttpFixture::Request&) { return HttpFixture::Response::bytes(png, "image/png"); });
  }
  site.route(QStringLiteral("/x/frontend/finger/spi"), [](const HttpFixture::Request&) {
    return HttpFixture::Response::json(R"({"code":0,"data":{"b_3":"tour-3","b_4":"tour-4"}})");
  });
  static const char* const titles[] = {"晴天 钢琴完整版", "七里香 吉他弹唱教学", "稻香 现场版", "夜曲 翻唱",
                                       "告白气球 指弹", "青花瓷 古筝", "简单爱 尤克里里", "听妈妈的话 合唱"};
  QJsonArray result;
  for (int i = 0; i < 8; ++i) {
    result.append(QJsonObject{{"aid", 1000 + i},
                              {"bvid", QStringLiteral("BV1tour%1").arg(i)},
                              {"title", QString::fromUtf8(titles[i])},
                              {"play", 3000 + i * 48123},
                              {"description", QStringLiteral("一段关于这个视频的描述。")},
                              {"author", QStringLiteral("UP主%1").arg(i)},
                              {"pic", site.url(QStringLiteral("/cover/%1.png").arg(i))},
                              {"tag", QStringLiteral("音乐,翻唱,周杰伦,钢琴")},
                              {"duration", QStringLiteral("%1:%2").arg(3 + i).arg(10 + i * 5)}});
  }
  const QByteArray search = QJsonDocument(QJsonObject{{"code", 0}, {"data", QJsonObject{{"result", result}}}}).toJson();
  site.route(QStringLiteral("/x/web-interface/search/type"),
             [search](const HttpFixture::Request&) { return HttpFixture::Response::json(search); });
  const QByteArray view = QStringLiteral(R"({"code":0,"data":{"cid":1,"pic":"%1","pages":[)"
                                         R"({"cid":1,"part":"完整版","duration":245},)"
                                         R"({"cid":2,"part":"副歌","duration":98},)"
                                         R"({"cid":3,"part":"伴奏","duration":240}]}})")
                              .arg(site.url(QStringLiteral("/cover/0.png")))
                              .toUtf8();
  site.route(QStringLiteral("/x/web-interface/view"),
             [view](const HttpFixture::Request&) { return HttpFixture::Response::json(view); });
  sBilibiliApiHost().set(site.url());
}

}  // namespace

void start(QWidget* window) {
  serveLyricStandIns();
  serveBilibiliStandIn();
  const QString out = qEnvironmentVariable("LUMO_TOUR_OUT");
  const QString music = qEnvironmentVariable("LUMO_TOUR_MUSIC");
  // After start-up has shown the window and started the interface.
  QTimer::singleShot(0, window, [window, out, music] {
    Tour t;
    t.window = window;
    t.out = out.isEmpty() ? QStringLiteral("build/tour") : out;
    if (!smoke()) QDir().mkpath(t.out);
    for (int i = 0; i < 500 && window->findChildren<DesktopWidget*>().isEmpty(); ++i) wait(20);
    if (!music.isEmpty()) {
      // As the user adds a music folder: the scan fills the library.
      localPathsProvider().notifier().add(music);
      std::printf("tour: %d tracks in the library\n", waitForLibrary());
    }
    if (!smoke()) noteLibrary(music);
    t.run();
    if (smoke()) std::printf("tour: smoke done\n");
    else std::printf("tour: %d pictures in %s\n", t.saved, qPrintable(t.out));
    if (t.chinese > 0) std::printf("tour: FAILED: %d Chinese texts of the interface in English\n", t.chinese);
    std::fflush(stdout);
    if (window) window->close();
  });
}

}  // namespace tour
