// The box's answer to LIST: the line parser and the remote file list built
// from it with its download states.
#include "FuzzSupport.h"

#include "libprs/box/BoxListing.h"
#include "platform/ftp/FtpListParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text = zr7fuzz::Text(data, size);
  ParseFtpListing(text);
  std::vector<CFTPFileStatus> list = BuildRemoteList(text, "/ZR/DATA");
  AssignDownloadStates(list, 1704196800, 5, 60, zr7fuzz::ScratchFolder());
  return 0;
}
