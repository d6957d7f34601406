#pragma once

// The drives' answers to a download-link request as playback reads them
// (play_sources.h): Baidu's file metas, 123pan's download info and the
// real address inside its link, Quark's download answer. Pure functions,
// any thread: whatever the drive sent, the outcome is a link or a
// SourceError, never a crash.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <stdexcept>

namespace play_sources {

class SourceError : public std::runtime_error {
 public:
  explicit SourceError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// `text` as a JSON object; SourceError ("<what> is not a JSON object") otherwise.
QJsonObject jsonObjectOf(const QByteArray& text, const char* what);

// The "dlink" of the first entry of a Baidu file-metas answer's "list".
QString baiduDownloadLink(const QByteArray& answer);

// The "data" "DownloadUrl" of a 123pan download-info answer.
QString pan123DownloadUrl(const QByteArray& answer);

// The real address inside a 123pan redirect link: its query value "params"
// decoded as Base64 (standard or URL-safe) and read as UTF-8. A link without
// "params", or one that does not decode to an http or https address, throws
// SourceError: no empty address is ever played.
QString pan123Address(const QString& link);

// The "download_url" of the first entry of a Quark download answer's "data".
QString quarkDownloadUrl(const QByteArray& answer);

}  // namespace play_sources
