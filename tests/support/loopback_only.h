#pragma once

// Keeps every test's Qt network traffic on this machine. Installed by the
// test main: a connection to any host but a loopback address or "localhost"
// goes to a proxy on a loopback port where nothing listens, so it fails at
// once, without a name lookup or a packet leaving the machine, and the host
// is noted. A test process that asked such a host fails at its end, naming
// it. Only Qt's own networking passes here (libmpv opens its streams itself).

#include <QStringList>

namespace lumo::test {

class LoopbackOnly {
 public:
  static void install();
  // The outside hosts asked since the last call, in order, and forgets them.
  static QStringList takeOutsideHosts();
};

}  // namespace lumo::test
