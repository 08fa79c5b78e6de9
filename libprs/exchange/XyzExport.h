// The XYZ section file: the text lines of the EMAP resistivity section
// (offset, depth or elevation, value; CEmapSection::MakeXyzLines) written with
// CR LF line ends.
#pragma once

#include <string>
#include <vector>

// Writes the lines (each ending in LF) to path with CR LF line ends,
// replacing a file there, through a temporary file renamed into place.
// Returns "" on success; "Fail to  open file PATH: " and the system's reason
// when no file can be made in path's folder; otherwise "Failed to write
// PATH: " (or another failed step) and the system's reason, the target left
// as it was.
[[nodiscard]] std::string WriteXyzFile(const std::string& path, const std::vector<std::string>& lines);
