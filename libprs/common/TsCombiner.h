// Joins the TS files of one box, in time order, into as few TS files as a
// byte budget allows (the "Combine" button of a site's file list).
//
// A combined file is an ordinary TS file: the head of its first source file
// as the reader holds it (its record count and, for 75 Hz, interval 60),
// followed by the records of all its sources in time order, samples and
// blocks as stored except that each record's offset is rebased to the first
// source's start. It lands in the first source's folder, named prefix + the
// first source's stem + the output's number when it is not the first + its
// extension; the prefix is "Combined_", or the given name (made safe for a
// file name) and "_". An existing file is never replaced: the output then
// takes the first free "stem(n).ext".
//
// A damaged record (its block without its tag) is left out of the joined
// file and named (SkippedRecordsText); the records around it are joined.
// Errors are returned as text, one line per thing not done; "" when all went
// well. Nothing is thrown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Groups the files by box serial, sample rate (192000, 6000 and 75 Hz; files
// of other rates are left out), channel count and samples per record, and
// joins every group of more than one file with CombineTsFiles. The same file
// given twice counts once. A group in which one file overlaps the next in
// time (the end of its records, CZr7TsFile::RecordsEndTime, past the next
// start; a file that begins where the other ends does not) is not joined.
// Unreadable files are left out and named in the result.
[[nodiscard]] std::string CombineTsFileGroups(const std::vector<std::string>& paths, int64_t budget,
                                const std::string& name);

// Joins one time-ordered list of files of one box, rate and geometry. Output
// files are cut where the sizes of the sources so far reach budget bytes (the
// last source's size is never counted). Stops at the first source that
// cannot be read or does not match the first one's channel count and samples
// per record; outputs already written stay.
[[nodiscard]] std::string CombineTsFiles(const std::vector<std::string>& paths, const std::string& name,
                           int64_t budget);

// Orders both lists by start time; equal times keep their order.
void SortFilesByTime(std::vector<int64_t>& startTimes, std::vector<std::string>& paths);
