// The records of a project file: a site (CMtStn) or a parallel-noise test
// (CParNoise) loaded from archive bytes, stored again and reloaded; and the
// archive's own strings, numbers, counts and looks ahead. The first byte
// picks which.
#include "FuzzSupport.h"

#include "libprs/mt/noise/ParNoise.h"
#include "libprs/mt/records/MtStn.h"
#include "platform/archive/Archive.h"

#include <sstream>

namespace {

template <typename Record>
void LoadStoreLoad(std::string_view bytes) {
  Record record;
  try {
    // By blocks from a stream buffer, as a project's open reads.
    std::stringbuf source{std::string(bytes)};
    CArchive load(source, bytes.size());
    record.Serialize(load);
  } catch (const CArchiveException&) {
    return;
  }
  std::ostringstream out;
  CArchive store(out);
  record.Serialize(store);
  Record again;
  std::istringstream in(out.str());
  CArchive reload(in);
  again.Serialize(reload);  // what was stored always loads
}

void ReadPrimitives(std::string_view bytes) {
  std::istringstream in{std::string(bytes)};
  try {
    CArchive ar(in);
    while (ar.BytesLeft() > 0) {
      switch (ar.ReadU8() % 6) {
        case 0: ar.ReadString(); break;
        case 1: ar.CheckCount(ar.ReadI32(), 8, "values"); break;
        case 2: ar.ReadF64(); break;
        case 3: ar.CheckStringCount(ar.ReadU8(), "texts"); break;
        case 4: {
          uint64_t value = 0;
          (void)ar.Peek(ar.ReadU16(), &value, sizeof value);
          break;
        }
        default: ar.ReadU64(); break;
      }
    }
  } catch (const CArchiveException&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes = zr7fuzz::Text(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0: LoadStoreLoad<CMtStn>(bytes); break;
    case 1: LoadStoreLoad<CParNoise>(bytes); break;
    default: ReadPrimitives(bytes); break;
  }
  return 0;
}
