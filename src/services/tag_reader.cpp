/*
 * Reads the tags, audio properties and embedded pictures of a file through TagLib. readMetadata
 * first opens the file itself, then lets FileRef choose the format, and returns with a status at
 * the first check that fails; the metadata is filled only after the checks pass. Title, artist and
 * album come from the generic tag, while genre, language and lyrics come from the property map.
 * Pictures are optional and are collected by a function chosen from the concrete class of the file
 * or its tag.
 */
#include "services/tag_reader.h"

#include <QFile>

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/asftag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/trueaudiofile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

namespace tag_reader {
namespace {

QString toQString(const TagLib::String& s) { return QString::fromStdWString(s.toWString()); }

// The constructor copies the data, so a picture stays usable after TagLib has freed the file it
// came from.
QByteArray toBytes(const TagLib::ByteVector& v) { return QByteArray(v.data(), static_cast<qsizetype>(v.size())); }

void addId3v2Pictures(TagLib::ID3v2::Tag* tag, QList<Picture>& out) {
  // A file without an ID3v2 tag can arrive here as null, since readPictures asks for the tag
  // without creating one.
  if (!tag) return;
  const auto& frames = tag->frameListMap();
  const auto it = frames.find("APIC");
  if (it == frames.end()) return;
  for (auto* frame : it->second) {
    // The map holds base class pointers, and a frame listed under this id need not be a decoded
    // picture; any other class is skipped.
    auto* pic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
    if (!pic) continue;
    // The type number is passed on unchanged, because pictureTypeName uses it as an index.
    out.append(Picture{toBytes(pic->picture()), toQString(pic->mimeType()), static_cast<int>(pic->type())});
  }
}

void addFlacPictures(const TagLib::List<TagLib::FLAC::Picture*>& list, QList<Picture>& out) {
  for (auto* pic : list) {
    out.append(Picture{toBytes(pic->data()), toQString(pic->mimeType()), static_cast<int>(pic->type())});
  }
}

void addMp4Pictures(TagLib::MP4::Tag* tag, QList<Picture>& out) {
  if (!tag || !tag->contains("covr")) return;
  for (const auto& art : tag->item("covr").toCoverArtList()) {
    QString mime;
    switch (art.format()) {
      case TagLib::MP4::CoverArt::JPEG: mime = QStringLiteral("image/jpeg"); break;
      case TagLib::MP4::CoverArt::PNG: mime = QStringLiteral("image/png"); break;
      case TagLib::MP4::CoverArt::BMP: mime = QStringLiteral("image/bmp"); break;
      case TagLib::MP4::CoverArt::GIF: mime = QStringLiteral("image/gif"); break;
      default: break;  // unknown: the empty mime type
    }
    // MP4 says nothing about the picture's role: it is the front cover.
    out.append(Picture{toBytes(art.data()), mime, 3});
  }
}

void addAsfPictures(TagLib::ASF::Tag* tag, QList<Picture>& out) {
  if (!tag) return;
  for (const auto& attr : tag->attribute("WM/Picture")) {
    const auto pic = attr.toPicture();
    // An attribute of this name may hold something other than a readable picture, and only the
    // valid ones are kept.
    if (!pic.isValid()) continue;
    out.append(Picture{toBytes(pic.picture()), toQString(pic.mimeType()), static_cast<int>(pic.type())});
  }
}

void addApePictures(TagLib::APE::Tag* tag, QList<Picture>& out) {
  if (!tag) return;
  const auto& items = tag->itemListMap();
  // APE binary items hold "file name\0bytes".
  const std::pair<const char*, int> keys[] = {{"COVER ART (FRONT)", 3}, {"COVER ART (BACK)", 4}};
  // The keys are in upper case because TagLib stores APE keys that way. The numbers are the
  // positions of coverFront and coverBack in pictureTypeName.
  for (const auto& [key, type] : keys) {
    const auto it = items.find(key);
    if (it == items.end()) continue;
    const TagLib::ByteVector data = it->second.binaryData();
    const int nul = data.find('\0');
    // Without the zero byte the name cannot be told from the image, so the item is skipped.
    if (nul < 0) continue;
    // Starts one past the separator: for "a.jpg" and its zero byte, nul is 5 and the image begins
    // at 6.
    const QByteArray bytes = toBytes(data.mid(static_cast<unsigned>(nul) + 1));
    // The item carries no mime type, so it is recognised from the image's first bytes.
    out.append(Picture{bytes, imageMimeType(bytes), type});
  }
}

void readPictures(TagLib::File* file, QList<Picture>& out) {
  // At most one branch runs. The Ogg formats have several file classes but share one tag class, so
  // the last test looks at the tag instead of the file. Passing false to a tag getter keeps it
  // from creating a missing tag.
  if (auto* f = dynamic_cast<TagLib::MPEG::File*>(file)) {
    addId3v2Pictures(f->ID3v2Tag(false), out);
  } else if (auto* f = dynamic_cast<TagLib::FLAC::File*>(file)) {
    addFlacPictures(f->pictureList(), out);
  } else if (auto* f = dynamic_cast<TagLib::MP4::File*>(file)) {
    addMp4Pictures(f->tag(), out);
  } else if (auto* f = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
    addId3v2Pictures(f->ID3v2Tag(), out);
  } else if (auto* f = dynamic_cast<TagLib::RIFF::AIFF::File*>(file)) {
    addId3v2Pictures(f->tag(), out);
  } else if (auto* f = dynamic_cast<TagLib::TrueAudio::File*>(file)) {
    addId3v2Pictures(f->ID3v2Tag(false), out);
  } else if (auto* f = dynamic_cast<TagLib::ASF::File*>(file)) {
    addAsfPictures(f->tag(), out);
  } else if (auto* f = dynamic_cast<TagLib::MPC::File*>(file)) {
    addApePictures(f->APETag(false), out);
  } else if (auto* f = dynamic_cast<TagLib::WavPack::File*>(file)) {
    addApePictures(f->APETag(false), out);
  } else if (auto* f = dynamic_cast<TagLib::APE::File*>(file)) {
    addApePictures(f->APETag(false), out);
  } else if (auto* x = dynamic_cast<TagLib::Ogg::XiphComment*>(file->tag())) {
    // Ogg Vorbis, Opus, Speex and Ogg FLAC all carry a Xiph comment.
    addFlacPictures(x->pictureList(), out);
  }
}

// The audio extensions TagLib's FileRef opens.
bool hasTagReader(const QString& path) {
  static const QStringList known = {"mp3", "mp2", "mpc", "ogg", "oga", "opus", "spx", "flac", "wv", "tta",
                                    "m4a", "m4b", "m4r", "m4p", "mp4", "3g2", "m4v", "wma", "asf", "aif",
                                    "aiff", "afc", "aifc", "wav", "ape"};
  // Compares without regard to case: "Song.FLAC" gives "flac". With no dot lastIndexOf returns -1,
  // so the whole path is compared.
  return known.contains(path.mid(path.lastIndexOf(QLatin1Char('.')) + 1).toLower());
}

}  // namespace

ReadResult readMetadata(const QString& path, bool withPictures) {
  ReadResult result;
  const QByteArray name = QFile::encodeName(path);
  {
    // TagLib reports a file it cannot open the same way as an unknown format;
    // tell the two apart first.
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
      result.status = ReadStatus::unreadable;
      return result;
    }
  }
  // The audio properties must be read here: the sample rate test below would otherwise turn down
  // every file as invalid.
  TagLib::FileRef ref(name.constData(), true, TagLib::AudioProperties::Average);
  // FileRef drops a file it finds invalid, so a null reference means either
  // a format without reader or a broken file of a known format.
  if (ref.isNull()) {
    // The name decides between the two: a rejected "a.mp3" is invalid, while "a.txt" has no tag
    // reader.
    result.status = hasTagReader(path) ? ReadStatus::invalid : ReadStatus::noTagReader;
    return result;
  }
  // The reference owns the file and, through it, the tag and the properties, so none of these
  // pointers may be kept after it goes.
  TagLib::File* file = ref.file();
  // A file without a single audio frame (garbage, or cut inside its tags)
  // still parses as MPEG; no sample rate gives it away.
  if (!file->isValid() || !ref.audioProperties() || ref.audioProperties()->sampleRate() <= 0) {
    result.status = ReadStatus::invalid;
    return result;
  }
  AudioMetadata& m = result.metadata;
  if (TagLib::Tag* tag = ref.tag()) {
    m.title = toQString(tag->title()).trimmed();
    m.artist = toQString(tag->artist()).trimmed();
    m.album = toQString(tag->album()).trimmed();
    // TagLib answers 0 for a missing year or track number; the field then keeps its default.
    if (tag->year() > 0) m.year = static_cast<int>(tag->year());
    if (tag->track() > 0) m.trackNumber = static_cast<int>(tag->track());
  }
  const TagLib::PropertyMap props = file->properties();
  if (const auto it = props.find("GENRE"); it != props.end()) {
    for (const auto& g : it->second) {
      // A key can hold several values; each genre is trimmed and blank ones are dropped.
      const QString text = toQString(g).trimmed();
      if (!text.isEmpty()) m.genres << text;
    }
  }
  // The list is tested because front() on an empty one is undefined. Only the first language is
  // kept, whereas several lyrics are joined with line breaks.
  if (const auto it = props.find("LANGUAGE"); it != props.end() && !it->second.isEmpty()) {
    m.language = toQString(it->second.front());
  }
  if (const auto it = props.find("LYRICS"); it != props.end() && !it->second.isEmpty()) {
    m.lyrics = toQString(it->second.toString("\n"));
  }
  if (TagLib::AudioProperties* audio = ref.audioProperties()) {
    // Integer division drops the fraction: 215999 ms gives 215 seconds.
    m.duration = audio->lengthInMilliseconds() / 1000;
    if (audio->bitrate() > 0) m.bitrate = audio->bitrate();
    if (audio->sampleRate() > 0) m.samplerate = audio->sampleRate();
  }
  if (withPictures) readPictures(file, m.pictures);
  result.status = ReadStatus::ok;
  return result;
}

QString imageMimeType(const QByteArray& b) {
  // The size is tested first, so that memcmp does not read past short data. Empty input matches no
  // signature and ends in the empty string.
  const auto starts = [&b](const char* sig, int n) { return b.size() >= n && std::memcmp(b.constData(), sig, n) == 0; };
  if (starts("\xFF\xD8\xFF", 3)) return QStringLiteral("image/jpeg");
  if (starts("\x89PNG\r\n\x1A\n", 8)) return QStringLiteral("image/png");
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return QStringLiteral("image/gif");
  // Two letters can easily open other data as well, so 26 bytes or fewer are not taken for a
  // bitmap.
  if (starts("BM", 2) && b.size() > 26) return QStringLiteral("image/bmp");
  // RIFF also opens WAV files. The form name at offset 8, after the four-byte length, tells WebP
  // apart, hence the minimum of 12 bytes.
  if (b.size() >= 12 && starts("RIFF", 4) && std::memcmp(b.constData() + 8, "WEBP", 4) == 0) {
    return QStringLiteral("image/webp");
  }
  return {};
}

// The position in the table is the ID3v2 picture type, so an entry inserted or moved would rename
// those after it. The 21 names cover 0 to 20: 3 gives "coverFront", while -1 and 21 give "other".
QString pictureTypeName(int type) {
  static const char* const names[] = {
      "other",          "fileIcon32x32",       "otherFileIcon",     "coverFront",
      "coverBack",      "leafletPage",         "mediaLabelCD",      "leadArtist",
      "artistPerformer", "conductor",          "bandOrchestra",     "composer",
      "lyricistTextWriter", "recordingLocation", "duringRecording", "duringPerformance",
      "movieVideoScreenCapture", "brightColouredFish", "illustration", "bandArtistLogotype",
      "publisherStudioLogotype"};
  if (type < 0 || type >= static_cast<int>(std::size(names))) return QStringLiteral("other");
  return QLatin1String(names[type]);
}

}  // namespace tag_reader
