// The TagLib side of the tag reader, built as a module of its own
// (liblumo-tags.so) that the program opens when it first reads a file's tags:
// TagLib and its relocations stay out of start-up. Its one entry point,
// `lumo_read_metadata`, fills a ReadResult as `tag_reader::readMetadata`
// promises.

#include "library/scan/tag_reader.h"

#include "library/scan/audio_header.h"

#include <QFile>

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/asftag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/tiostream.h>
#include <taglib/vorbisfile.h>
#include <taglib/id3v2framefactory.h>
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
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <taglib/xiphcomment.h>

namespace tag_reader {
namespace {

QString toQString(const TagLib::String& s) { return QString::fromStdWString(s.toWString()); }

QByteArray toBytes(const TagLib::ByteVector& v) { return QByteArray(v.data(), static_cast<qsizetype>(v.size())); }

void addId3v2Pictures(TagLib::ID3v2::Tag* tag, QList<Picture>& out) {
  if (!tag) return;
  const auto& frames = tag->frameListMap();
  const auto it = frames.find("APIC");
  if (it == frames.end()) return;
  for (auto* frame : it->second) {
    auto* pic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
    if (!pic) continue;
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
    if (!pic.isValid()) continue;
    out.append(Picture{toBytes(pic.picture()), toQString(pic.mimeType()), static_cast<int>(pic.type())});
  }
}

void addApePictures(TagLib::APE::Tag* tag, QList<Picture>& out) {
  if (!tag) return;
  const auto& items = tag->itemListMap();
  // APE binary items hold "file name\0bytes".
  const std::pair<const char*, int> keys[] = {{"COVER ART (FRONT)", 3}, {"COVER ART (BACK)", 4}};
  for (const auto& [key, type] : keys) {
    const auto it = items.find(key);
    if (it == items.end()) continue;
    const TagLib::ByteVector data = it->second.binaryData();
    const int nul = data.find('\0');
    if (nul < 0) continue;
    const QByteArray bytes = toBytes(data.mid(static_cast<unsigned>(nul) + 1));
    out.append(Picture{bytes, imageMimeType(bytes), type});
  }
}

void readPictures(TagLib::File* file, QList<Picture>& out) {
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

// The TagLib reader of a file, chosen by its extension as TagLib's FileRef
// does. Null for a format without reader. An Ogg container may hold Vorbis,
// Opus, FLAC or Speex whatever its extension says: each is tried in turn.
std::unique_ptr<TagLib::File> openTagFile(TagLib::IOStream* stream, const QString& ext) {
  using namespace TagLib;
  constexpr auto style = AudioProperties::Average;
  auto* id3 = ID3v2::FrameFactory::instance();
  if (ext == u"mp3" || ext == u"mp2") return std::make_unique<MPEG::File>(stream, id3, true, style);
  if (ext == u"flac") return std::make_unique<FLAC::File>(stream, id3, true, style);
  if (ext == u"ogg" || ext == u"oga" || ext == u"opus" || ext == u"spx") {
    std::unique_ptr<File> f;
    auto valid = [&f] { return f && f->isValid(); };
    if (ext == u"opus") f = std::make_unique<Ogg::Opus::File>(stream, true, style);
    if (!valid() && ext == u"spx") f = std::make_unique<Ogg::Speex::File>(stream, true, style);
    if (!valid() && ext == u"oga") f = std::make_unique<Ogg::FLAC::File>(stream, true, style);
    if (!valid()) f = std::make_unique<Ogg::Vorbis::File>(stream, true, style);
    if (!valid()) f = std::make_unique<Ogg::Opus::File>(stream, true, style);
    if (!valid()) f = std::make_unique<Ogg::FLAC::File>(stream, true, style);
    if (!valid()) f = std::make_unique<Ogg::Speex::File>(stream, true, style);
    return f;
  }
  if (ext == u"m4a" || ext == u"m4b" || ext == u"m4r" || ext == u"m4p" || ext == u"mp4" || ext == u"3g2" ||
      ext == u"m4v") {
    return std::make_unique<MP4::File>(stream, true, style);
  }
  if (ext == u"wav") return std::make_unique<RIFF::WAV::File>(stream, true, style);
  if (ext == u"aif" || ext == u"aiff" || ext == u"afc" || ext == u"aifc") {
    return std::make_unique<RIFF::AIFF::File>(stream, true, style);
  }
  if (ext == u"wma" || ext == u"asf") return std::make_unique<ASF::File>(stream, true, style);
  if (ext == u"mpc") return std::make_unique<MPC::File>(stream, true, style);
  if (ext == u"wv") return std::make_unique<WavPack::File>(stream, true, style);
  if (ext == u"tta") return std::make_unique<TrueAudio::File>(stream, true, style);
  if (ext == u"ape") return std::make_unique<APE::File>(stream, true, style);
  return nullptr;
}

// The extension TagLib's reader of a format goes by; empty for formats it
// has no reader for (raw AAC, AC3, DSD).
QString extensionOf(audio_header::Format format) {
  using audio_header::Format;
  switch (format) {
    case Format::mpeg: return QStringLiteral("mp3");
    case Format::flac: return QStringLiteral("flac");
    case Format::ogg: return QStringLiteral("ogg");
    case Format::wav: return QStringLiteral("wav");
    case Format::aiff: return QStringLiteral("aiff");
    case Format::mp4: return QStringLiteral("m4a");
    case Format::asf: return QStringLiteral("asf");
    case Format::ape: return QStringLiteral("ape");
    case Format::wavPack: return QStringLiteral("wv");
    case Format::musepack: return QStringLiteral("mpc");
    case Format::trueAudio: return QStringLiteral("tta");
    default: return {};
  }
}

// A file read for its tags. TagLib's own file stream asks the system for the
// file's length (three seeks) on every read longer than its buffer and each
// time a parser asks for it, and its stdio buffer is dropped at every seek;
// the parsers read small pieces (frame, page and atom headers) all over the
// file. This stream takes the size once, keeps its position itself and reads
// with pread through a window of its own, so a piece inside the last window
// costs no system call. It never writes: TagLib saves nothing through a
// read-only stream.
class ReadOnlyStream final : public TagLib::IOStream {
 public:
  explicit ReadOnlyStream(QByteArray name) : name_(std::move(name)) {
    fd_ = ::open(name_.constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(fd_);
      fd_ = -1;
    }
    if (fd_ >= 0) size_ = st.st_size;
  }
  ~ReadOnlyStream() override {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadOnlyStream(const ReadOnlyStream&) = delete;
  ReadOnlyStream& operator=(const ReadOnlyStream&) = delete;

  TagLib::FileName name() const override { return name_.constData(); }

  TagLib::ByteVector readBlock(unsigned long length) override {
    if (fd_ < 0 || length == 0 || pos_ >= size_) return {};
    // A length read from a broken header may be anything: never more than is left.
    const qint64 n = std::min<qint64>(static_cast<qint64>(length), size_ - pos_);
    TagLib::ByteVector out(static_cast<unsigned>(n), '\0');
    qint64 got = 0;
    if (n <= kWindow) {
      if (pos_ < windowAt_ || pos_ + n > windowAt_ + static_cast<qint64>(window_.size())) {
        // A search backwards from the end (the last Ogg page, tags at the
        // end) steps back a little at a time: a window ending where this
        // piece ends serves the steps after it too.
        const bool backwards = !window_.empty() && pos_ < windowAt_;
        fillWindow(backwards ? std::max<qint64>(0, pos_ + n - kWindow) : pos_);
      }
      got = std::clamp<qint64>(windowAt_ + static_cast<qint64>(window_.size()) - pos_, 0, n);
      if (got > 0) std::memcpy(out.data(), window_.data() + (pos_ - windowAt_), static_cast<size_t>(got));
    } else {
      got = readAt(out.data(), n, pos_);
    }
    if (got < n) out.resize(static_cast<unsigned>(got));
    pos_ += got;
    return out;
  }

  void writeBlock(const TagLib::ByteVector&) override {}
  void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
  void removeBlock(unsigned long, unsigned long) override {}
  void truncate(long) override {}
  bool readOnly() const override { return true; }
  bool isOpen() const override { return fd_ >= 0; }

  // As fseek: a position before the start is refused and leaves it where it
  // was; one past the end is allowed and reads nothing.
  void seek(long offset, Position p) override {
    const qint64 base = p == Beginning ? 0 : p == Current ? pos_ : size_;
    if (base + offset >= 0) pos_ = base + offset;
  }
  long tell() const override { return static_cast<long>(pos_); }
  long length() override { return static_cast<long>(size_); }

 private:
  static constexpr qint64 kWindow = 16 * 1024;

  qint64 readAt(char* into, qint64 n, qint64 at) const {
    qint64 got = 0;
    while (got < n) {
      const ssize_t r = ::pread(fd_, into + got, static_cast<size_t>(n - got), static_cast<off_t>(at + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += r;
    }
    return got;
  }

  void fillWindow(qint64 at) {
    window_.resize(static_cast<size_t>(std::min(kWindow, size_ - at)));
    window_.resize(static_cast<size_t>(readAt(window_.data(), static_cast<qint64>(window_.size()), at)));
    windowAt_ = at;
  }

  QByteArray name_;
  int fd_ = -1;
  qint64 size_ = 0;
  qint64 pos_ = 0;
  std::vector<char> window_;
  qint64 windowAt_ = 0;
};

audio_header::Format sniff(TagLib::IOStream& stream) {
  const audio_header::ReadAt read = [&stream](qint64 offset, qint64 length) {
    stream.seek(static_cast<long>(offset));
    return toBytes(stream.readBlock(static_cast<size_t>(length)));
  };
  const auto format = audio_header::formatOf(read, static_cast<qint64>(stream.length()));
  stream.seek(0);
  return format;
}

}  // namespace

ReadResult readWithTagLib(const QString& path, bool withPictures) {
  ReadResult result;
  const QByteArray name = QFile::encodeName(path);
  ReadOnlyStream stream(name);
  if (!stream.isOpen()) {
    result.status = ReadStatus::unreadable;
    return result;
  }
  // The bytes decide which reader opens the file: a file may carry another
  // format's extension. Where they name nothing we know, the extension does,
  // and TagLib alone judges the file.
  const audio_header::Format format = sniff(stream);
  const QString ext = format != audio_header::Format::none
                          ? extensionOf(format)
                          : path.mid(path.lastIndexOf(QLatin1Char('.')) + 1).toLower();
  const std::unique_ptr<TagLib::File> owned = ext.isEmpty() ? nullptr : openTagFile(&stream, ext);
  if (!owned) {
    // Audio by its header, but no tags to read in that format; a name alone
    // without such a header is not audio.
    result.status = format != audio_header::Format::none ? ReadStatus::noTagReader : ReadStatus::invalid;
    return result;
  }
  TagLib::File* file = owned.get();
  // A file without a single audio frame (garbage, or cut inside its tags)
  // can still parse as MPEG; no sample rate gives it away.
  TagLib::AudioProperties* audio = file->audioProperties();
  if (!file->isValid() || !audio || audio->sampleRate() <= 0) {
    // Its header is that of a stream a player opens: a track all the same,
    // named after its file.
    result.status = format != audio_header::Format::none ? ReadStatus::tagsUnreadable : ReadStatus::invalid;
    return result;
  }
  AudioMetadata& m = result.metadata;
  if (TagLib::Tag* tag = file->tag()) {
    m.title = toQString(tag->title()).trimmed();
    m.artist = toQString(tag->artist()).trimmed();
    m.album = toQString(tag->album()).trimmed();
    if (tag->year() > 0) m.year = static_cast<int>(tag->year());
    if (tag->track() > 0) m.trackNumber = static_cast<int>(tag->track());
  }
  const TagLib::PropertyMap props = file->properties();
  if (const auto it = props.find("GENRE"); it != props.end()) {
    for (const auto& g : it->second) {
      const QString text = toQString(g).trimmed();
      if (!text.isEmpty()) m.genres << text;
    }
  }
  if (const auto it = props.find("LANGUAGE"); it != props.end() && !it->second.isEmpty()) {
    m.language = toQString(it->second.front());
  }
  if (const auto it = props.find("LYRICS"); it != props.end() && !it->second.isEmpty()) {
    m.lyrics = toQString(it->second.toString("\n"));
  }
  m.duration = audio->lengthInMilliseconds() / 1000;
  if (audio->bitrate() > 0) m.bitrate = audio->bitrate();
  m.samplerate = audio->sampleRate();
  if (withPictures) readPictures(file, m.pictures);
  result.status = ReadStatus::ok;
  return result;
}

}  // namespace tag_reader

extern "C" __attribute__((visibility("default"))) void lumo_read_metadata(const QString* path, bool withPictures,
                                                                          tag_reader::ReadResult* out) {
  *out = tag_reader::readWithTagLib(*path, withPictures);
}
