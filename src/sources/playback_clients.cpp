/*
 * Holds the single set of playback clients, created on first use.
 */
#include "sources/playback_clients.h"

namespace source {

PlaybackClients& playbackClients() {
  static PlaybackClients clients;
  return clients;
}

}  // namespace source
