// Text helpers: field splitting, the keyword-line readers of the text formats
// (EDI, USF, coil calibration tables, parameter texts), whole-line searches,
// trimming, and the fixed-size character fields of binary records.
//
// Text files are read by loading all their lines into a vector of strings and
// searching that list. A keyword line starts with its keyword, ignoring letter
// case (the key LAT also matches a line that begins with LATITUDE); its fields
// are the pieces of the whole line split at the separator characters, trimmed,
// empty pieces dropped, so field 1 is normally the keyword and field 2 the
// first value. Every reader here ignores one trailing CR on each line, so
// files with CR LF line ends read like files with LF.
//
// Letter case is compared on ASCII letters only, and white space is the ASCII
// set (blank, tab, LF, VT, FF, CR), whatever the process locale is. Line
// indices are 0-based; -1 means "not found". All functions are stateless and
// may be called from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// How the splitters below add their pieces to the out list; the default
// clears the list first and keeps only trimmed, non-empty pieces.
struct SplitOptions {
  bool append = false;   // keep the entries already in the out list
  bool keepRaw = false;  // every piece as it is: untrimmed, blank ones too
};

// Cuts text at every character of separators (the separator text up to its
// first NUL); separators and empty pieces are dropped. With keepRaw each piece
// is appended as it is; otherwise it is trimmed of white space and appended
// only when something is left. Without append the out list is cleared first.
// Returns the size of the out list afterwards.
int SplitString(const std::string& text, std::vector<std::string>& out, const std::string& separators,
                SplitOptions options = {});

// As SplitString, but the pieces are consecutive runs of the given widths
// (characters); after the last width the widths start again from the first,
// and a shorter piece at the end of the text is a piece too. Widths below 1
// are skipped; with no width of 1 or more nothing is cut.
int SplitFixedWidth(const std::string& text, std::vector<std::string>& out,
                    const std::vector<int>& widths, SplitOptions options = {});

// Scans lines from *position (0 when position is null; a negative start gives
// "" at once, the position unchanged). A line that starts with stop (when stop
// is not empty) ends the scan. The first line that starts with key is split
// (SplitString, trimmed) and its field 2 returned ("" with fewer than two
// fields); *position becomes that line's index. Not found: "" and -1.
std::string GetKeyValue(const std::vector<std::string>& lines, const std::string& key,
                        const std::string& separators, const std::string& stop,
                        int* position = nullptr);

// Scans lines from start; a line equal to stop (whole line, ignoring case; when
// stop is not empty) ends the scan with -1. The first line that starts with key
// gives value = its field 2 ("" with fewer than two fields) and returns the
// index after that line. -1 (value empty) when none or when start < 0.
int GetKeyValueAt(std::string& value, const std::vector<std::string>& lines,
                  const std::string& key, const std::string& separators, int start,
                  const std::string& stop);

// As GetKeyValueAt, but a keyword line counts only when required is empty or
// one of its fields equals required (ignoring case); values become all fields
// after the first (none when the line has one field).
int GetKeyValues(std::vector<std::string>& values, const std::vector<std::string>& lines,
                 const std::string& key, const std::string& separators, int start,
                 const std::string& stop, const std::string& required);

// As GetKeyValues without a required field, the values converted with
// StringToDouble (empty text counts as 0, unreadable text gives 0). A keyword
// line with a single value gives that one number.
int GetKeyValuesAt(std::vector<double>& numbers, const std::vector<std::string>& lines,
                   const std::string& key, const std::string& separators, int start,
                   const std::string& stop);

// Index of the first line equal to key ignoring case; -1 when none.
int FindLineNoCase(const std::vector<std::string>& lines, const std::string& key);

// Index after the first line from start on that equals key ignoring case once
// trimmed of blanks and tabs; -1 when none or when start < 0.
int FindTrimmedLineFrom(const std::vector<std::string>& lines, const std::string& key, int start);

// The line after the first line equal to key ignoring case; "" when none (a
// key on the last line is not found). The returned line keeps its own text,
// without a trailing CR.
std::string GetLineAfterKey(const std::vector<std::string>& lines, const std::string& key);

// True when every character is a decimal digit (also for empty text).
bool IsAllDigits(const std::string& text);

// Returns text without leading and trailing characters of set. When nothing
// else is left, text itself is emptied too and "" is returned; otherwise text
// is left unchanged.
std::string TrimChars(std::string& text, const std::string& set);

// Removes every white-space character of text in place.
void RemoveSpaces(std::string& text);

// Returns the first (TakeLeft) or last (TakeRight) min(count, length)
// characters of text and erases them from it; a negative count takes nothing.
std::string TakeLeft(std::string& text, int count);
std::string TakeRight(std::string& text, int count);

// Removes the character at index; an index outside the text changes nothing.
void EraseCharAt(std::string& text, int index);

// The text of a fixed-size character field: the characters before the first
// NUL, at most size of them (the field need not hold a NUL).
std::string CharsToString(const char* field, std::size_t size);

// Copies text into a fixed-size field: the first min(length, size) characters,
// the rest of the field set to NUL. A text that fills the field keeps all its
// characters and gets no NUL, which is how the binary records store full
// fields and how CharsToString reads them back.
void StringToChars(const std::string& text, char* field, std::size_t size);
