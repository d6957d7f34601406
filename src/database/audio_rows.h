#pragma once

// Reading `audios` rows into records (database layer internals, worker
// thread). Big results are decoded by a few helper threads; see
// audio_rows.cpp.

#include "database/connection.h"
#include "database/records.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace db {

// The `audios` rows matching `where` (the text after WHERE, may end with an
// ORDER BY; empty: every row), as records, in the order read.
QList<Audio> queryAudios(Session& s, const QString& where, const QVariantList& args);

}  // namespace db
