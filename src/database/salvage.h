#pragma once

// Salvage of a damaged library file: the rows SQLite can still read are
// copied into a new file, table by table.
//
// A table is read in row id order. Where a read meets damage (a page that
// is garbage or missing, as in a file cut short) the reader looks for the
// next row it can read after the damage, at row ids ever further past the
// last good one (1, 2, 4, ... ahead), and goes on from there: the rows of a
// damaged page are lost, and, at worst, as many rows after it as the last
// jump went past. A row whose own content cannot be read is left out. A
// table whose description cannot be read is lost whole. The number of such
// jumps is bounded, so a read always ends.
//
// Worker thread of the connection; blocking.

#include <QString>
#include <QStringList>

struct sqlite3;

namespace db {

class Session;

// What a salvage brought into the new file.
struct Salvage {
  QString damagedFile;  // where the damaged file was kept (set by the connection)
  int lists = 0;        // user track lists
  int favourites = 0;   // tracks marked as favourites
  int accounts = 0;     // signed-in accounts of servers and drives
  qint64 rows = 0;      // every row brought over, of every table
  QStringList incomplete;  // the tables that could not be read whole

  bool listsWhole() const;
  bool favouritesWhole() const;
  bool accountsWhole() const;
};

// Copies the rows of the program's tables that `damaged` (an open handle on
// the damaged file) can still give into `into` (a new file with the
// schema), keeping their row ids, in one transaction. Throws DatabaseError
// only when `into` cannot be written.
Salvage salvageRows(sqlite3* damaged, Session& into);

}  // namespace db
