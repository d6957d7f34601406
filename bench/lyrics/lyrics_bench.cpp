// Lyric parsing and current-line lookup speed.
//
// Parses a 5,000-line word-timed lyric (KRC with a translation tag, and QRC
// with a translation text; 8 words a line) and a 5,000-line LRC with its
// translation lines, and runs 10,000 current-line lookups over it, as the
// lyric views do on every position event. Each parse is set against the
// same run's bare line split of the same text (QString::split at "\n",
// the list kept): target within 2 x. Lookup target <= 1 us (information:
// the earlier parse target was <= 5 ms). QRC decoding (hex, the three
// cipher passes, zlib, UTF-8) of a 64 KB hex text, as QQ serves a long
// lyric: target <= 5 ms, against the same run's hex decoding and inflating
// of the same payload without the cipher. Run a Release build:
//   scripts/bench lyrics

#include "lyrics/krc.h"
#include "lyrics/lyric_decode.h"
#include "lyrics/lrc.h"
#include "lyrics/lyric_tool.h"
#include "lyrics/qrc.h"
#include "support/verdict.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lumo;

namespace {

constexpr int kLines = 5000;
constexpr int kWords = 8;
constexpr int kLookups = 10000;
constexpr int kRounds = 21;

QString krcText() {
  QString text = QStringLiteral("[ar:歌手]\n[ti:歌名]\n");
  QJsonArray rows;
  for (int i = 0; i < kLines; ++i) rows.append(QJsonArray{QStringLiteral("第%1行的翻译").arg(i)});
  const QJsonObject root{{"content", QJsonArray{QJsonObject{{"type", 1}, {"lyricContent", rows}}}}};
  text += QStringLiteral("[language:%1]\n").arg(QString::fromLatin1(QJsonDocument(root).toJson(QJsonDocument::Compact).toBase64()));
  for (int i = 0; i < kLines; ++i) {
    const qint64 start = qint64(i) * 3000 + (i % 50 == 0 ? 6000 : 0);
    text += QStringLiteral("[%1,2800]").arg(start);
    for (int w = 0; w < kWords; ++w) text += QStringLiteral("<%1,350,0>词%2").arg(w * 350).arg(w);
    text += QLatin1Char('\n');
  }
  return text;
}

std::pair<QString, QString> qrcTexts() {
  QString text, trans;
  for (int i = 0; i < kLines; ++i) {
    const qint64 start = qint64(i) * 3000;
    text += QStringLiteral("[%1,2800]").arg(start);
    for (int w = 0; w < kWords; ++w) text += QStringLiteral("词%1(%2,350)").arg(w).arg(start + w * 350);
    text += QLatin1Char('\n');
    trans += QStringLiteral("[%1:%2.00]第%3行\n").arg(start / 60000, 2, 10, QLatin1Char('0')).arg(start / 1000 % 60, 2, 10, QLatin1Char('0')).arg(i);
  }
  return {text, trans};
}

// The median time of `f` over the rounds. What `f` returns is kept until
// the clock has stopped: freeing the previous lyric is not part of a parse.
template <typename F>
double medianMicros(F&& f) {
  std::vector<double> times;
  for (int r = 0; r < kRounds; ++r) {
    QElapsedTimer timer;
    timer.start();
    [[maybe_unused]] auto result = f();
    times.push_back(double(timer.nsecsElapsed()) / 1000.0);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// 5,000 timed lines, each followed by its translation at the same time.
QString lrcText() {
  QString text = QStringLiteral("[ti:歌名]\n[ar:歌手]\n");
  for (int i = 0; i < kLines; ++i) {
    const qint64 start = qint64(i) * 3000;
    const QString tag = QStringLiteral("[%1:%2.%3]")
                            .arg(start / 60000, 2, 10, QLatin1Char('0'))
                            .arg(start / 1000 % 60, 2, 10, QLatin1Char('0'))
                            .arg(start / 10 % 100, 2, 10, QLatin1Char('0'));
    text += tag + QStringLiteral("第%1行的歌词 line %1\n").arg(i);
    text += tag + QStringLiteral("translation of line %1\n").arg(i);
  }
  return text;
}

void ratio(const char* what, double ours, double baseline, double maxRatio) {
  const double r = ours / baseline;
  std::printf("  %-32s %8.1f us   baseline split %8.1f us   ratio %5.2f  target <= %.1f  %s\n", what, ours,
              baseline, r, maxRatio, bench::verdict(r <= maxRatio));
}

double lookupMicros(LyricTool& tool, qint64 lengthMs) {
  // Positions walk through the track as a player reports them, then jump around as seeks do.
  std::vector<qint64> positions;
  positions.reserve(kLookups);
  for (int i = 0; i < kLookups / 2; ++i) positions.push_back(lengthMs * i / (kLookups / 2));
  quint32 x = 12345;
  for (int i = 0; i < kLookups / 2; ++i) {
    x = x * 1664525u + 1013904223u;
    positions.push_back(qint64(x % quint32(lengthMs)));
  }
  int sink = 0;
  const double total = medianMicros([&] {
    for (qint64 p : positions) sink += tool.get(std::chrono::milliseconds(p)).index;
    return sink;
  });
  if (sink == -1) std::puts("");
  return total / kLookups;
}

// A QRC payload of 64 KB of hex text (32 KiB enciphered, zero-padded to
// whole blocks), and its zlib stream: a long lyric whose words vary, so it
// does not shrink to nothing.
std::pair<QString, QByteArray> qrcPayload() {
  QString xml;
  QByteArray zlib;
  quint32 x = 2024;
  for (int line = 0; zlib.size() < 32 * 1024; ++line) {
    for (int i = 0; i < 10; ++i) {
      xml += QStringLiteral("[%1,2800]").arg(qint64(line * 10 + i) * 3000);
      for (int w = 0; w < kWords; ++w) {
        x = x * 1664525u + 1013904223u;
        xml += QChar(0x4E00 + int(x >> 20) % 2000);
        xml += QStringLiteral("(%1,%2)").arg(x % 100000).arg(x % 997);
      }
      xml += QLatin1Char('\n');
    }
    zlib = qCompress(xml.toUtf8()).mid(4);
  }
  zlib += QByteArray((8 - zlib.size() % 8) % 8, '\0');
  const QByteArray hex = encipherQrcBytes(zlib, publicQrcKeys()).toHex().toUpper();
  return {QString::fromLatin1(hex), zlib};
}

}  // namespace

int main() {
  const QString krc = krcText();
  const QString krcLines = krc.mid(krc.indexOf(QLatin1String("\n[6000,")) + 1);
  const auto [qrc, trans] = qrcTexts();
  const QString lrc = lrcText();

  // Baselines and parses in turns, so both see the same machine.
  const double krcSplit = medianMicros([&] { return krc.split(QLatin1Char('\n')); });
  const double krcParse = medianMicros([&] { return Krc::fromKrcText(krc); });
  const double krcPlainSplit = medianMicros([&] { return krcLines.split(QLatin1Char('\n')); });
  const double krcPlainParse = medianMicros([&] { return Krc::fromKrcText(krcLines); });
  const double qrcSplit = medianMicros([&] { return std::make_pair(qrc.split(QLatin1Char('\n')), trans.split(QLatin1Char('\n'))); });
  const double qrcParse = medianMicros([&] { return Qrc::fromQrcText(qrc, trans); });
  const double lrcSplit = medianMicros([&] { return lrc.split(QLatin1Char('\n')); });
  const double lrcParse = medianMicros([&] { return Lrc::fromLrcText(lrc, QStringLiteral("┃")); });
  const double lrcPlainParse = medianMicros([&] { return Lrc::fromLrcText(lrc); });

  LyricTool krcTool(Krc::fromKrcText(krc));
  LyricTool qrcTool(Qrc::fromQrcText(qrc, trans));
  const double toolBuild = medianMicros([&] { return LyricTool(Krc::fromKrcText(krc)); });
  const qint64 length = qint64(kLines) * 3000 + 6000;
  const double krcLookup = lookupMicros(krcTool, length);
  const double qrcLookup = lookupMicros(qrcTool, length);

  const auto [qrcHex, qrcZlib] = qrcPayload();
  const QString decodedQrc = decodeQrc(qrcHex, publicQrcKeys()).text;
  const double qrcDecode = medianMicros([&] { return decodeQrc(qrcHex, publicQrcKeys()); });
  // The same work without the cipher: hex to bytes, inflate, UTF-8.
  const double qrcPlain = medianMicros([&] {
    QString error;
    return std::make_pair(QByteArray::fromHex(qrcHex.toLatin1()),
                          QString::fromUtf8(inflateZlib(qrcZlib, &error).value_or(QByteArray())));
  });

  std::printf("lyrics_bench: %d lines x %d words, median of %d rounds\n", kLines, kWords, kRounds);
  ratio("parse KRC (with translations)", krcParse, krcSplit, 2);
  ratio("parse KRC (no translations)", krcPlainParse, krcPlainSplit, 2);
  ratio("parse QRC (with translations)", qrcParse, qrcSplit, 2);
  ratio("parse LRC (combined, \"┃\")", lrcParse, lrcSplit, 2);
  ratio("parse LRC (lines as they come)", lrcPlainParse, lrcSplit, 2);
  std::printf("  parse KRC + build LyricTool:     %8.1f us  (information)\n", toolBuild);
  std::printf("  current-line lookup (KRC):       %8.3f us per lookup  target <= 1 us  %s\n", krcLookup,
              bench::verdict(krcLookup <= 1));
  std::printf("  current-line lookup (QRC):       %8.3f us per lookup  target <= 1 us  %s\n", qrcLookup,
              bench::verdict(qrcLookup <= 1));
  std::printf("  decode QRC (%lld hex chars):    %8.1f us   baseline hex + inflate %8.1f us   ratio %5.2f"
              "  target <= 5000 us  %s\n",
              qlonglong(qrcHex.size()), qrcDecode, qrcPlain, qrcDecode / qrcPlain, bench::verdict(qrcDecode <= 5000));
  const bool decoded = !decodedQrc.isEmpty();
  if (!decoded) std::puts("  decode QRC: the payload did not decode");
  return bench::exitStatus(krcTool.lyric().lines().size() < kLines || !decoded);
}
