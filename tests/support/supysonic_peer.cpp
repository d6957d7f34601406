/*
 * Builds a disposable music server and drives it from outside, as a real client would. start()
 * makes the tagged tracks, writes the configuration, fills the database through the command-line
 * tool, launches the server script, reads its port from standard output and creates the playlist
 * over HTTP. The order matters: each step uses what the previous ones left in the temporary folder
 * or in port_. The first step to fail ends start() with false and leaves the reason in error_.
 */
#include "support/supysonic_peer.h"

#include "support/tagged_audio.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcessEnvironment>
#include <QTimer>
#include <QUrlQuery>

namespace lumo::test {

namespace {

// Absolute paths keep another python3 found earlier in PATH, such as a virtual environment without
// the package, from being used.
const QString kCli = QStringLiteral("/usr/bin/supysonic-cli");
const QString kPython = QStringLiteral("/usr/bin/python3");

}  // namespace

SupysonicPeer::SupysonicPeer() {
  // playlistTitles() picks entries 0 and 2 by position, so keep those places when adding tracks.
  // The first two share an album but only one has art, and the last has empty fields, so its file
  // gets no tags.
  tracks_ = {
      {QStringLiteral("周杰伦/晴天 & 雨天.mp3"), QStringLiteral("晴天 & 雨天"), QStringLiteral("周杰伦"),
       QStringLiteral("叶惠美 #1"), QStringLiteral("流行"), true},
      {QStringLiteral("周杰伦/无图之歌.mp3"), QStringLiteral("无图之歌"), QStringLiteral("周杰伦"),
       QStringLiteral("叶惠美 #1"), QStringLiteral("流行"), false},
      {QStringLiteral("AC & DC/Rock & Roll #9.flac"), QStringLiteral("Rock & Roll #9"), QStringLiteral("AC & DC"),
       QStringLiteral("Hits & Misses"), QStringLiteral("Rock & Roll"), true},
      {QStringLiteral("untagged.mp3"), QString(), QString(), QString(), QString(), false},
  };
}

// Asks the server to end and kills it after five seconds. This body runs before the members are
// destroyed, so the server is stopped before dir_ deletes the files it has open.
SupysonicPeer::~SupysonicPeer() {
  if (server_.state() != QProcess::NotRunning) {
    server_.terminate();
    if (!server_.waitForFinished(5000)) {
      server_.kill();
      server_.waitForFinished(5000);
    }
  }
}

bool SupysonicPeer::available() {
  if (!QFileInfo(kCli).isExecutable() || !QFileInfo(kPython).isExecutable()) return false;
  // Importing the module shows that this interpreter can load it, which the file checks can't. A
  // crash or a failed launch gives a negative result and so counts as unavailable. Each call
  // starts a new process.
  return QProcess::execute(kPython, {QStringLiteral("-c"), QStringLiteral("import supysonic.web")}) == 0;
}

QString SupysonicPeer::missingMessage() {
  return QStringLiteral("supysonic is not installed (Debian package \"supysonic\"; scripts/setup installs it)");
}

// The order differs from that of tracks_, so a playlist shown in folder order can be told from a
// correct one.
QStringList SupysonicPeer::playlistTitles() const { return {tracks_[2].title, tracks_[0].title}; }

bool SupysonicPeer::run(const QStringList& cliArgs) {
  QProcess cli;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // HOME points into the temporary folder to keep the user's own settings out. No configuration
  // path is passed, so the working directory, which holds supysonic.conf, matters as well.
  env.insert(QStringLiteral("HOME"), dir_.path());
  cli.setProcessEnvironment(env);
  cli.setWorkingDirectory(dir_.path());
  cli.start(kCli, cliArgs);
  // waitForFinished is false both when the tool can't be started and when it runs over two
  // minutes; in the latter case destroying cli kills it.
  if (!cli.waitForFinished(120000) || cli.exitCode() != 0) {
    error_ = QStringLiteral("supysonic-cli %1 failed: %2").arg(cliArgs.join(' '), QString::fromUtf8(cli.readAllStandardError()));
    return false;
  }
  return true;
}

bool SupysonicPeer::start() {
  if (!dir_.isValid()) {
    error_ = QStringLiteral("no temporary folder");
    return false;
  }
  const QString music = dir_.filePath(QStringLiteral("music"));
  // Goes up only for tracks with art, so the two covers are variants 1 and 2 and differ in width
  // and colour.
  int variant = 0;
  for (const Track& t : tracks_) {
    const AudioKind kind = t.file.endsWith(QLatin1String(".flac")) ? AudioKind::flac : AudioKind::mp3;
    FixtureTags tags;
    tags.title = t.title;
    tags.artist = t.artist;
    tags.album = t.album;
    tags.genre = t.genre;
    // Year and track number stay unset for the untagged file; otherwise it would get a date and
    // number tag.
    if (!t.title.isEmpty()) {
      tags.year = 2003;
      tags.track = 1;
    }
    if (t.art) tags.pictures.append(FixturePicture{jpegImage(++variant)});
    if (!makeTrack(music + QLatin1Char('/') + t.file, kind, tags)) {
      error_ = QStringLiteral("cannot make %1").arg(t.file);
      return false;
    }
  }

  QFile config(dir_.filePath(QStringLiteral("supysonic.conf")));
  if (!config.open(QIODevice::WriteOnly)) {
    error_ = QStringLiteral("cannot write the supysonic configuration");
    return false;
  }
  // The database path starts with "/", so the URI ends up with four slashes, the form for an
  // absolute SQLite path. Passing all three values in one arg() call keeps a "%1" inside a path
  // from being replaced in turn.
  config.write(QStringLiteral("[base]\ndatabase_uri = sqlite:///%1\n"
                              "[webapp]\ncache_dir = %2\nmount_webui = false\nlog_level = WARNING\n"
                              "[daemon]\nrun_watcher = false\nsocket = %3\n")
                   .arg(dir_.filePath(QStringLiteral("supysonic.db")), dir_.filePath(QStringLiteral("cache")),
                        dir_.filePath(QStringLiteral("daemon.sock")))
                   .toUtf8());
  // Closing flushes the text to disk before the tool, a separate process, reads it.
  config.close();

  // The scan names the folder that the step before it registers. Arguments go as a list without a
  // shell, so the space, "&" and "#" in the password arrive unchanged.
  if (!run({QStringLiteral("user"), QStringLiteral("add"), username(), QStringLiteral("-p"), password()}) ||
      !run({QStringLiteral("folder"), QStringLiteral("add"), QStringLiteral("music"), music}) ||
      !run({QStringLiteral("folder"), QStringLiteral("scan"), QStringLiteral("music")}))
    return false;

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), dir_.path());
  server_.setProcessEnvironment(env);
  server_.setWorkingDirectory(dir_.path());
  // Standard output must carry nothing ahead of the port line, so log text stays on the error
  // channel, where the failure message below picks it up.
  server_.setProcessChannelMode(QProcess::SeparateChannels);
  server_.start(kPython, {QStringLiteral(LUMO_SUPYSONIC_PEER_SCRIPT), config.fileName(), password(),
                          dir_.filePath(QStringLiteral("journal.txt"))});
  // The script prints the port once the server listens.
  while (server_.state() != QProcess::NotRunning && !server_.canReadLine()) server_.waitForReadyRead(1000);
  // If the script ended without printing, the line is empty and converts to 0, as does any text
  // that isn't a number; both are caught by the next check.
  port_ = server_.readLine().trimmed().toInt();
  if (port_ <= 0) {
    error_ = QStringLiteral("supysonic did not start: %1").arg(QString::fromUtf8(server_.readAllStandardError()));
    return false;
  }
  return makePlaylist();
}

bool SupysonicPeer::makePlaylist() {
  QNetworkAccessManager network;
  // Sends one signed request and blocks on a local event loop until it finishes. A network failure
  // shows up as a body without the expected JSON, which the callers notice through missing values.
  const auto ask = [&](const QString& method, const QList<QPair<QString, QString>>& params) -> QByteArray {
    const QString salt = QStringLiteral("peer%1").arg(QDateTime::currentMSecsSinceEpoch());
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("u"), username());
    q.addQueryItem(QStringLiteral("t"), QString::fromLatin1(QCryptographicHash::hash((password() + salt).toUtf8(),
                                                                                     QCryptographicHash::Md5).toHex()));
    q.addQueryItem(QStringLiteral("s"), salt);
    q.addQueryItem(QStringLiteral("c"), QStringLiteral("tests"));
    q.addQueryItem(QStringLiteral("v"), QStringLiteral("1.10.2"));
    q.addQueryItem(QStringLiteral("f"), QStringLiteral("json"));
    // Values are encoded beforehand so that "&" and "#" count as data: "#2" travels as %232.
    // StrictMode below then takes the query as already encoded.
    for (const auto& [k, v] : params) q.addQueryItem(k, QString::fromLatin1(QUrl::toPercentEncoding(v)));
    QUrl url(this->url() + QStringLiteral("/rest/") + method + QStringLiteral(".view"));
    url.setQuery(q.query(QUrl::FullyEncoded), QUrl::StrictMode);
    QNetworkReply* reply = network.get(QNetworkRequest(url));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Deletion waits for an event loop to run again, so the reply can still be read on the next
    // line.
    reply->deleteLater();
    return reply->readAll();
  };
  // Song ids by title, from the server's own listing.
  const QJsonObject songs = QJsonDocument::fromJson(ask(QStringLiteral("search3"), {{"query", ""}, {"songCount", "50"}}))
                                .object()
                                .value("subsonic-response")
                                .toObject()
                                .value("searchResult3")
                                .toObject();
  QList<QPair<QString, QString>> params{{QStringLiteral("name"), playlistName()}};
  // Walking the titles on the outside adds the ids in playlist order, whatever order the server
  // listed them in.
  for (const QString& title : playlistTitles())
    for (const QJsonValue& s : songs.value("song").toArray())
      if (s.toObject().value("title").toString() == title)
        params.append({QStringLiteral("songId"), s.toObject().value("id").toString()});
  // Three means the name plus one id for each of the two titles. A missing track gives fewer and a
  // title found twice gives more, and both stop here before a wrong playlist is made.
  if (params.size() != 3) {
    error_ = QStringLiteral("the scanned folder lacks the playlist's tracks");
    return false;
  }
  const QJsonObject made = QJsonDocument::fromJson(ask(QStringLiteral("createPlaylist"), params)).object();
  if (made.value("subsonic-response").toObject().value("status").toString() != QLatin1String("ok")) {
    error_ = QStringLiteral("createPlaylist failed");
    return false;
  }
  return true;
}

// Reads the file afresh on each call and gives an empty list while it doesn't exist. The requests
// of makePlaylist() go to the same server, so after start() the journal is not empty.
QStringList SupysonicPeer::journal() const {
  QFile f(dir_.filePath(QStringLiteral("journal.txt")));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace lumo::test
