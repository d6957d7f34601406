#pragma once

// The audio files tests/fixtures/make_audio_fixtures.sh makes at build time
// (see the list at the top of that script). Add
// `add_dependencies(<your_test> audio_fixtures)` to your test's fragment.

#include <QString>

namespace lumo::test {

inline QString audioFixturesDir() { return QStringLiteral(LUMO_AUDIO_FIXTURES_DIR); }
inline QString audioFixture(const QString& name) { return audioFixturesDir() + QLatin1Char('/') + name; }

}  // namespace lumo::test
