#pragma once

// The side-car lyric of a local track ("<file without extension>.lrc") is
// given the extension ".vrc" while the track opens and gets ".lrc" back
// 3 s later.
//
// The move never overwrites a file: when a ".vrc" of that name already
// exists the lyric stays where it is. Every move is written to a small
// journal before it happens, so a move that the program could not undo
// (a crash, a kill) is undone at the next start by `restoreStray`, and only
// ".vrc" files that this program made are ever touched. Moves still pending
// when the application quits are undone then. UI thread only; the file
// operations are synchronous.

#include <QString>
#include <QStringList>

#include <optional>

namespace sidecar_lyric {

// "<dir>/<name without its last extension>" + suffix (".lrc", ".vrc").
QString sidecarPath(const QString& audioFile, const QString& suffix);

// Moves the side-car ".lrc" of `audioFile` to ".vrc". Returns the ".lrc"
// path to hand to `restore`, or nothing when there was nothing to move or
// the move was not possible (logged).
std::optional<QString> hide(const QString& audioFile);

// Gives the ".vrc" of `lrcPath` its ".lrc" back (unless an ".lrc" appeared
// meanwhile, which is never overwritten) and forgets it.
void restore(const QString& lrcPath);

// Undoes every move that is still journaled: at start-up (leftovers of an
// earlier run) and when the application quits.
void restoreStray();

// The journal's location; tests point it into their own folder.
QString journalPath();
void setJournalPath(const QString& path);

}  // namespace sidecar_lyric
