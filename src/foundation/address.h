#pragma once

// Small rules for the base addresses of servers and drives, as the settings
// and the account forms hold them. Pure functions, any thread.

#include <QString>

#include <optional>

// `address` without any trailing "/": a base address joined with a path that
// starts with "/" gives exactly one slash. "http://h//" → "http://h", "/" → "".
QString withoutTrailingSlash(QString address);

// `host` without trailing slashes when it is an https address with a host,
// else nothing: tokens and passwords go to such a host only, so a setting of
// another scheme is refused before anything is sent.
std::optional<QString> httpsHost(const QString& host);
