/*
 * Produces small real audio files with chosen tags and pictures. makeTrack() gets a short tone
 * from seedFile(), which runs ffmpeg only when the folder has no seed of that kind yet, copies it
 * and hands the copy to writeTags(). There the text fields take one route for all formats, through
 * a TagLib property map, while pictures are stored in each container's own way. The tags written
 * replace those already in the file.
 */
#include "support/tagged_audio.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>

#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <memory>

namespace lumo::test {
namespace {

// Going through wide characters keeps Chinese and other non-Latin text; TagLib reads a plain byte
// string as Latin-1 by default.
TagLib::String ts(const QString& s) { return TagLib::String(s.toStdWString()); }
// The explicit length matters because image data contains zero bytes.
TagLib::ByteVector tb(const QByteArray& b) { return TagLib::ByteVector(b.constData(), static_cast<unsigned>(b.size())); }

QString defaultSeedFolder() {
  // Created on first use and removed at normal process exit, so all callers without a folder of
  // their own share one set of seeds.
  static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/lumo-seeds-XXXXXX"));
  return dir.path();
}

QStringList ffmpegCodecArgs(AudioKind kind) {
  switch (kind) {
    case AudioKind::mp3: return {"-c:a", "libmp3lame", "-b:a", "64k"};
    case AudioKind::flac: return {"-c:a", "flac"};
    case AudioKind::ogg: return {"-c:a", "libvorbis", "-q:a", "0"};
    case AudioKind::m4a: return {"-c:a", "aac", "-b:a", "48k"};
    case AudioKind::opus: return {"-c:a", "libopus", "-b:a", "32k"};
    case AudioKind::wav: return {"-c:a", "pcm_s16le"};
  }
  return {};
}

// FLAC files and Ogg comments both store this picture type. Callers pass it on with release()
// because TagLib's addPicture takes ownership.
std::unique_ptr<TagLib::FLAC::Picture> flacPicture(const FixturePicture& p) {
  auto pic = std::make_unique<TagLib::FLAC::Picture>();
  pic->setData(tb(p.bytes));
  pic->setMimeType(ts(p.mimeType));
  pic->setType(static_cast<TagLib::FLAC::Picture::Type>(p.pictureType));
  return pic;
}

void addId3Pictures(TagLib::ID3v2::Tag* tag, const QList<FixturePicture>& pictures) {
  // Old pictures go first, or tagging a file twice would pile them up.
  tag->removeFrames("APIC");
  for (const auto& p : pictures) {
    auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
    frame->setPicture(tb(p.bytes));
    frame->setMimeType(ts(p.mimeType));
    frame->setType(static_cast<TagLib::ID3v2::AttachedPictureFrame::Type>(p.pictureType));
    // The tag owns the frame from here on, so it must not be deleted here.
    tag->addFrame(frame);
  }
}

// Empty texts and zero numbers are left out instead of stored as blank tags. setProperties drops
// the text fields missing from the map, so a field left empty here also disappears from a file
// that had it.
TagLib::PropertyMap propertiesOf(const FixtureTags& t) {
  TagLib::PropertyMap map;
  auto put = [&map](const char* key, const QString& value) {
    if (!value.isEmpty()) map.insert(key, TagLib::StringList(ts(value)));
  };
  put("TITLE", t.title);
  put("ARTIST", t.artist);
  put("ALBUM", t.album);
  put("GENRE", t.genre);
  put("LYRICS", t.lyrics);
  if (t.year > 0) put("DATE", QString::number(t.year));
  if (t.track > 0) put("TRACKNUMBER", QString::number(t.track));
  return map;
}

QByteArray image(int variant, const char* format) {
  // Width runs from 8 to 14 and the hue moves 47 degrees per variant: variant 1 is 9x8 with hue
  // 47, variant 2 is 10x8 with hue 94. The same variant gives the same picture, and variants are
  // expected to be zero or more.
  QImage img(8 + variant % 7, 8, QImage::Format_RGB32);
  img.fill(QColor::fromHsv((variant * 47) % 360, 200, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, format);
  return bytes;
}

}  // namespace

// The ending does more than name the file: ffmpeg picks the container from the output name.
QString extensionOf(AudioKind kind) {
  switch (kind) {
    case AudioKind::mp3: return QStringLiteral("mp3");
    case AudioKind::flac: return QStringLiteral("flac");
    case AudioKind::ogg: return QStringLiteral("ogg");
    case AudioKind::m4a: return QStringLiteral("m4a");
    case AudioKind::opus: return QStringLiteral("opus");
    case AudioKind::wav: return QStringLiteral("wav");
  }
  return {};
}

QString seedFile(AudioKind kind, const QString& seedFolder) {
  static QMutex mutex;
  // Held through the encoding, so two threads asking for the same seed can't both write it, and
  // the second finds it finished. It doesn't cover other processes sharing the folder.
  QMutexLocker lock(&mutex);
  const QString folder = seedFolder.isEmpty() ? defaultSeedFolder() : seedFolder;
  QDir().mkpath(folder);
  const QString path = folder + QStringLiteral("/seed.") + extensionOf(kind);
  // A missing file also has size 0, so a missing seed and an empty one are both encoded again.
  if (QFileInfo(path).size() > 0) return path;
  return encodeTone(path, kind, 0.5) ? path : QString();
}

bool encodeTone(const QString& path, AudioKind kind, double seconds) {
  QStringList args = {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                      QStringLiteral("sine=frequency=440:duration=%1:sample_rate=44100").arg(seconds), "-ac", "1"};
  // "-map_metadata -1" keeps source metadata out of the seed. The "-y" above lets ffmpeg overwrite
  // an existing file instead of asking.
  args << ffmpegCodecArgs(kind) << "-map_metadata" << "-1" << path;
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), args);
  // False from waitForFinished covers a missing ffmpeg as well as a run longer than a minute.
  if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
    qWarning("ffmpeg failed to make a %s tone: %s", qPrintable(extensionOf(kind)), ffmpeg.readAllStandardError().constData());
    return false;
  }
  return true;
}

bool writeTags(const QString& path, AudioKind kind, const FixtureTags& tags) {
  // TagLib gets a pointer into this array, so it needs a name that outlives the calls below.
  const QByteArray name = QFile::encodeName(path);
  const TagLib::PropertyMap props = propertiesOf(tags);
  switch (kind) {
    case AudioKind::mp3: {
      TagLib::MPEG::File f(name.constData(), false);
      if (!f.isValid()) return false;
      // Seeds may come with tags of other kinds; stripping first and saving only ID3v2 leaves a
      // single source for each value.
      f.strip();
      auto* tag = f.ID3v2Tag(true);
      tag->setProperties(props);
      addId3Pictures(tag, tags.pictures);
      return f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers);
    }
    case AudioKind::wav: {
      TagLib::RIFF::WAV::File f(name.constData(), false);
      if (!f.isValid()) return false;
      f.ID3v2Tag()->setProperties(props);
      addId3Pictures(f.ID3v2Tag(), tags.pictures);
      return f.save();
    }
    case AudioKind::flac: {
      TagLib::FLAC::File f(name.constData(), false);
      if (!f.isValid()) return false;
      f.xiphComment(true)->setProperties(props);
      f.removePictures();
      for (const auto& p : tags.pictures) f.addPicture(flacPicture(p).release());
      return f.save();
    }
    case AudioKind::ogg:
    case AudioKind::opus: {
      // The two formats have different file classes but the same comment type, so the rest is
      // shared through the base class. The comment belongs to its file, and moving the unique_ptr
      // doesn't move that file, so the pointer stays valid.
      std::unique_ptr<TagLib::Ogg::File> f;
      TagLib::Ogg::XiphComment* comment = nullptr;
      if (kind == AudioKind::ogg) {
        auto v = std::make_unique<TagLib::Ogg::Vorbis::File>(name.constData(), false);
        comment = v->tag();
        f = std::move(v);
      } else {
        auto o = std::make_unique<TagLib::Ogg::Opus::File>(name.constData(), false);
        comment = o->tag();
        f = std::move(o);
      }
      if (!f->isValid() || !comment) return false;
      comment->setProperties(props);
      comment->removeAllPictures();
      for (const auto& p : tags.pictures) comment->addPicture(flacPicture(p).release());
      return f->save();
    }
    case AudioKind::m4a: {
      TagLib::MP4::File f(name.constData(), false);
      if (!f.isValid()) return false;
      f.tag()->setProperties(props);
      if (!tags.pictures.isEmpty()) {
        TagLib::MP4::CoverArtList list;
        for (const auto& p : tags.pictures) {
          // MP4 keeps a format flag with each cover instead of a MIME string, so types other than
          // PNG and JPEG become Unknown. The picture type isn't written for this format.
          const auto format = p.mimeType == QLatin1String("image/png") ? TagLib::MP4::CoverArt::PNG
                              : p.mimeType == QLatin1String("image/jpeg") ? TagLib::MP4::CoverArt::JPEG
                                                                          : TagLib::MP4::CoverArt::Unknown;
          list.append(TagLib::MP4::CoverArt(format, tb(p.bytes)));
        }
        f.tag()->setItem("covr", TagLib::MP4::Item(list));
      } else {
        // Without pictures the whole item is taken out, so a cover from an earlier tagging doesn't
        // stay behind.
        f.tag()->removeItem("covr");
      }
      return f.save();
    }
  }
  return false;
}

bool makeTrack(const QString& path, AudioKind kind, const FixtureTags& tags, const QString& seedFolder) {
  const QString seed = seedFile(kind, seedFolder);
  if (seed.isEmpty()) return false;
  QDir().mkpath(QFileInfo(path).absolutePath());
  // QFile::copy refuses to overwrite, so a track left by an earlier call has to go first.
  QFile::remove(path);
  if (!QFile::copy(seed, path)) return false;
  // The copy inherits the seed's permissions; a read-only seed would otherwise give a file that
  // can't be tagged.
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                  QFileDevice::ReadOther);
  return writeTags(path, kind, tags);
}

QByteArray jpegImage(int variant) { return image(variant, "JPEG"); }
QByteArray pngImage(int variant) { return image(variant, "PNG"); }

// Creates missing parent folders and replaces existing content. A short write counts as failure,
// while empty input succeeds and leaves an empty file.
bool writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

}  // namespace lumo::test
