// The XYZ section file.
#include "libprs/exchange/XyzExport.h"

#include "libprs/exchange/detail/TextFile.h"

std::string WriteXyzFile(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += exchange_detail::ToCrLf(line);
  const exchange_detail::ExportWrite written = exchange_detail::WriteExportFile(path, text, false);
  // The writer names a file it could not create beside the target first.
  if (written.error.rfind("Failed to create", 0) == 0) return "Fail to  open file " + path + ": " + written.reason;
  return written.error;
}
