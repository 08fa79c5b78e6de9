// The box connection settings: where the box's FTP server is, its account,
// the Wi-Fi password the connection hint shows, and the transfer mode. The
// defaults are the box's own; the application loads the record from its
// settings file, and tests point it at 127.0.0.1.
#pragma once

#include <cstdint>
#include <string>

struct BoxLinkSettings {
  std::string host = "192.168.4.1";   // IPv4 literal of the box on its own Wi-Fi
  uint16_t port = 21;
  std::string user = "ZR7";
  std::string password = "QT48062";   // never logged, shown or put in an error text
  std::string wifiPassword = "40961357";
  bool passive = false;               // the box takes PORT; PASV is the fallback
  int replyTimeoutSec = 100;          // any wait for a reply or for data
  int connectTimeoutSec = 10;
  // A connection idle for longer is proven alive before a job uses it (a
  // NOOP answered within aliveReplySec), else opened anew.
  int aliveCheckIdleMs = 5000;
  int aliveReplySec = 5;
  // The pauses that leave the box time to update its folder (100 ms after
  // each DELE and between the listings after deletes, 200 ms around a
  // download run's relisting): -1 keeps them; another value replaces each
  // (a box that updates at once needs none).
  int folderPauseMs = -1;
  // The file of the link's record of the box-file replacements it begins
  // (BoxReplacementRecord.h); read when the link is made. Empty: the record
  // is kept in memory only, and a later link knows nothing of it.
  std::string recordFile;
};

// The text shown when the box does not answer the reachability test.
inline std::string BoxNotReachableText(const BoxLinkSettings& s) {
  return "Please Connect to Zr7 First! Zr7 Wi-Fi Password is " + s.wifiPassword;
}
