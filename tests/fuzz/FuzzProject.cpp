// A project file opened by the user: the document's own Serialize over the
// file's bytes, read by blocks from a stream buffer as its open reads the
// file, then the loaded project saved and opened again, which must succeed.
#include "FuzzSupport.h"

#include "platform/archive/Archive.h"
#include "support/DocTestKit.h"

#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static DocFixture* const fixture = new DocFixture;  // one document for the whole run
  CZr7ProDoc& doc = fixture->doc;
  try {
    std::stringbuf source{std::string(zr7fuzz::Text(data, size))};
    CArchive ar(source, size);
    doc.Serialize(ar);
  } catch (const CArchiveException&) {
    return 0;
  }
  std::ostringstream out;
  {
    CArchive ar(out);
    doc.Serialize(ar);
  }
  std::istringstream in(out.str());
  CArchive ar(in);
  doc.Serialize(ar);
  return 0;
}
