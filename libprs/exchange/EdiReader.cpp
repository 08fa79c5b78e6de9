// The EDI reader.
#include "libprs/exchange/EdiFile.h"
#include "libprs/exchange/EdiRead.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <functional>
#include <istream>
#include <limits>
#include <map>
#include <new>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <utility>

#include "libprs/common/FileHelpers.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/common/TextHelpers.h"
#include "libprs/common/TimeHelpers.h"
#include "libprs/common/Zr7FileHead.h"
#include "libprs/exchange/detail/EdiBlocks.h"
#include "libprs/exchange/detail/TextFile.h"

namespace {

using edi_detail::FindBlockHeader;
using edi_detail::FindLineFrom;
using edi_detail::IsDigit;
using edi_detail::IsValueSeparator;
using edi_detail::FiniteNumber;
using edi_detail::ReadValueRun;
using edi_detail::ValueRun;
using exchange_detail::JoinPlaces;

constexpr const char* kOpenFailed = "Fail to Open EDI file";
// A value the file does not give.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
constexpr const char* kWrongFormat = "Wrong EDI Format!";

std::string WrongFormat(const std::string& reason) { return std::string(kWrongFormat) + " " + reason; }

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return text;
}

// The definition pieces (after the key) into a record; mark is the file's
// mark of a missing value.
CEdiMeas MeasFromPieces(const std::vector<std::string>& pieces, const std::string& chType, double mark) {
  CEdiMeas meas;
  meas.m_chType = chType;
  // A value of the line: nothing when it is absent, the mark, or not wholly
  // a number (named).
  const auto number = [&](const std::string& name, const std::string& text) -> std::optional<double> {
    if (text.empty()) return std::nullopt;
    const std::optional<double> value = FiniteNumber(text);
    if (!value) meas.m_unreadable.push_back(name + text);
    if (!value || edi_detail::IsEmptyMark(*value, mark)) return std::nullopt;
    return value;
  };
  const std::optional<double> azimuth = number("AZM=", GetLineAfterKey(pieces, "AZM"));
  meas.m_azimuth = azimuth.value_or(0.0);
  const std::optional<double> id = number("ID=", GetLineAfterKey(pieces, "ID"));
  meas.m_id = id.value_or(0.0);
  meas.m_hasId = id.has_value();
  const bool electric = chType[0] == 'E';
  // The standard form gives the electrode positions (metres north, east).
  const std::string x2 = GetLineAfterKey(pieces, "X2");
  const std::string y2 = GetLineAfterKey(pieces, "Y2");
  // The writer's HZ line has no AZM: ID, its value, CHTYPE, its value, the sensor.
  const bool writtenHz = !electric && pieces.size() == 5 && EqualsNoCase(pieces[0], "ID") &&
                         EqualsNoCase(pieces[2], "CHTYPE");
  if (!x2.empty() || !y2.empty()) {
    const auto at = [&](const char* key) { return number(std::string(key) + "=", GetLineAfterKey(pieces, key)); };
    const std::optional<double> xa = at("X"), ya = at("Y"), xb = at("X2"), yb = at("Y2");
    const double dx = xb.value_or(0.0) - xa.value_or(0.0);
    const double dy = yb.value_or(0.0) - ya.value_or(0.0);
    const double length = std::hypot(dx, dy);
    meas.m_dipole = length > 0.0 && std::isfinite(length) ? length : 50.0;
    if (!azimuth && length > 0.0) meas.m_azimuth = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
  } else if (pieces.size() == 7 || writtenHz) {
    meas.m_dipole = electric ? number("dipole length ", pieces.back()).value_or(50.0) : 0.0;
    if (!electric) meas.m_sensorId = pieces.back();
  } else {
    meas.m_dipole = 50.0;
  }
  return meas;
}

// The lines of the >=DEFINEMEAS section, its header included: up to the
// first line that begins with '>' and is neither a channel definition nor
// a comment (REFLAT and REFLONG often stand after a comment line). Empty
// (begin == end) without such a section.
struct LineRange {
  std::size_t begin = 0;
  std::size_t end = 0;
};

LineRange DefineMeasSection(const std::vector<std::string>& lines) {
  LineRange range;
  const std::size_t header = FindLineFrom(lines, ">=DEFINEMEAS", 0);
  if (header == std::string::npos) return range;
  range.begin = header;
  range.end = header + 1;
  while (range.end < lines.size() &&
         (lines[range.end][0] != '>' || edi_detail::IsComment(lines[range.end]) ||
          StartsWithNoCase(lines[range.end], ">EMEAS") || StartsWithNoCase(lines[range.end], ">HMEAS"))) {
    ++range.end;
  }
  return range;
}

// The value of key on the first line that begins with it, within [from, to).
std::optional<std::string> ValueIn(const std::vector<std::string>& lines, const std::string& key, std::size_t from,
                                   std::size_t to) {
  for (std::size_t i = from; i < to && i < lines.size(); ++i) {
    if (!StartsWithNoCase(lines[i], key)) continue;
    std::vector<std::string> pieces;
    SplitString(lines[i], pieces, "=\"");
    return pieces.size() >= 2 ? pieces[1] : std::string();
  }
  return std::nullopt;
}

// A position key of the head: before the definitions, or after them.
std::optional<std::string> HeadValue(const std::vector<std::string>& lines, const std::string& key,
                                     const LineRange& definitions) {
  if (definitions.begin == definitions.end) return ValueIn(lines, key, 0, lines.size());
  if (auto value = ValueIn(lines, key, 0, definitions.begin)) return value;
  return ValueIn(lines, key, definitions.end, lines.size());
}

// ACQDATE as year-month-day: the two-digit-year form month/day/year of the
// standard (day/month when the first field cannot be a month) becomes
// YYYY-MM-DD, years 70 to 99 in the 1900s and the others in the 2000s. Every
// other form is left to StringToTime.
std::string AcqDateText(const std::string& date) {
  std::vector<std::string> fields;
  if (SplitString(date, fields, "/-.") != 3) return date;
  for (const std::string& f : fields) {
    if (f.empty() || f.size() > 2 || !IsAllDigits(f)) return date;
  }
  int month = std::stoi(fields[0]);
  int day = std::stoi(fields[1]);
  const int year = std::stoi(fields[2]);
  if (month > 12 && day <= 12) std::swap(month, day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year < 70 ? 2000 + year : 1900 + year, month, day);
  return text;
}

// The measurement definitions of the file, every channel type, in file
// order.
struct Definition {
  std::optional<double> id;  // none for a line without an ID (or one that is no number)
  std::string type;
};

std::vector<Definition> AllDefinitions(const std::vector<std::string>& lines) {
  std::vector<Definition> list;
  std::vector<std::string> pieces;
  for (const std::string& line : lines) {
    if (!StartsWithNoCase(line, ">EMEAS") && !StartsWithNoCase(line, ">HMEAS")) continue;
    SplitString(line, pieces, "= ");
    list.push_back({FiniteNumber(GetLineAfterKey(pieces, "ID")), Upper(GetLineAfterKey(pieces, "CHTYPE"))});
  }
  return list;
}

// The stack channel of the k-th channel (k from 0) of a channel type in the
// file's order; -1 for a type the stacks have no place for.
int StackChannel(const std::string& type, int k) {
  struct Place {
    const char* type;
    int first;
    int second;
  };
  static constexpr Place kPlaces[] = {{"EX", 0, 5}, {"EY", 1, 6}, {"HX", 2, 5}, {"HY", 3, 6},
                                      {"HZ", 4, -1}, {"RX", 5, -1}, {"RY", 6, -1}};
  for (const Place& p : kPlaces) {
    if (type == p.type) return k == 0 ? p.first : k == 1 ? p.second : -1;
  }
  return -1;
}

// A number of the file as the shortest text that reads back as it (an ID
// 11.001, a frequency 0.5).
std::string ShortText(double id) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, id);
  return std::string(text, result.ec == std::errc() ? result.ptr : text);
}

// The IDs listed in the >=SPECTRASECT section ("//" and their count, then
// the IDs), and its NFREQ; empty, resp. nothing, when the file has none.
// error says why a list that the section has cannot be read.
struct SpectraSection {
  std::vector<double> ids;
  std::optional<std::string> frequencies;  // the text of NFREQ
  std::string error;
};

SpectraSection ReadSpectraSection(const std::vector<std::string>& lines) {
  SpectraSection section;
  const std::size_t header = FindLineFrom(lines, ">=SPECTRASECT", 0);
  if (header == std::string::npos) return section;
  std::size_t end = header + 1;
  while (end < lines.size() && (lines[end][0] != '>' || edi_detail::IsComment(lines[end]))) ++end;
  section.frequencies = ValueIn(lines, "NFREQ", header + 1, end);
  for (std::size_t i = header + 1; i < end; ++i) {
    if (lines[i].rfind("//", 0) != 0) continue;
    std::string_view rest = std::string_view(lines[i]).substr(2);
    while (!rest.empty() && IsValueSeparator(rest.front())) rest.remove_prefix(1);
    const std::optional<int32_t> count = exchange_detail::ParseInt(rest);
    if (!count || *count <= 0) {
      section.error = "The >=SPECTRASECT list of channel IDs has the count \"" + std::string(rest) +
                      "\", which is no number above 0.";
      break;
    }
    ValueRun run = ReadValueRun(lines, i + 1, static_cast<std::size_t>(*count));
    if (run.error.empty()) {
      section.ids = std::move(run.values);
    } else {
      section.error = "The >=SPECTRASECT list of channel IDs " + run.error + ".";
    }
    break;
  }
  return section;
}

// One channel of the file's SPECTRA matrices: its ID (when the file's order
// comes from IDs) and its type.
struct FileChannel {
  std::optional<double> id;
  std::string type;
};

// The channels of the file's matrices in order: the >=SPECTRASECT list, each
// ID with the type of its definition; without a list the definitions, the
// first of each ID by ID, then those that repeat an ID, in the same way
// (a remote pair named by the local IDs comes last, where a list has it);
// without definitions the stacks' own order. error names the IDs of a list
// that cannot be matched to one type.
std::vector<FileChannel> FileChannels(const std::vector<std::string>& lines, std::string& error) {
  const std::vector<Definition> definitions = AllDefinitions(lines);
  std::vector<FileChannel> order;
  const SpectraSection section = ReadSpectraSection(lines);
  if (!section.error.empty()) {
    error = section.error;
    return order;
  }
  if (!section.ids.empty()) {
    std::vector<std::string> unmatched;
    for (double id : section.ids) {
      std::string type;
      for (const Definition& d : definitions) {
        if (d.id != id) continue;
        if (!type.empty() && type != d.type && error.empty()) {
          error = "The channel ID " + ShortText(id) + " of the >=SPECTRASECT list is defined both as " + type +
                  " and as " + d.type + ".";
        }
        type = d.type;
      }
      if (type.empty()) unmatched.push_back(ShortText(id));
      order.push_back({id, type});
    }
    if (!unmatched.empty() && error.empty()) {
      std::string ids;
      for (std::size_t i = 0; i < unmatched.size(); ++i) ids += (i == 0 ? "" : ", ") + unmatched[i];
      error = "The >=SPECTRASECT list names the channel " + std::string(unmatched.size() == 1 ? "ID " : "IDs ") +
              ids + ", which no >EMEAS or >HMEAS line defines.";
    }
    return order;
  }
  if (definitions.empty()) {
    for (const char* type : {"EX", "EY", "HX", "HY", "HZ", "RX", "RY"}) order.push_back({std::nullopt, type});
    return order;
  }
  // Without a list an ID is a channel's only name: one that names two
  // types cannot tell which channel a repeat of it is.
  std::map<double, std::string> typeOfId;
  for (const Definition& d : definitions) {
    if (!d.id) continue;
    const auto [it, first] = typeOfId.emplace(*d.id, d.type);
    if (!first && it->second != d.type) {
      error = "The channel ID " + ShortText(*d.id) + " is defined both as " + it->second + " and as " + d.type + ".";
      return order;
    }
  }
  // Each definition with the number of earlier definitions of its ID (a
  // line without an ID repeats none and sorts as ID 0).
  std::vector<std::pair<int, const Definition*>> ranked;
  std::map<double, int> seen;
  for (const Definition& d : definitions) ranked.emplace_back(d.id ? seen[*d.id]++ : 0, &d);
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second->id.value_or(0.0) < b.second->id.value_or(0.0);
  });
  for (const auto& [rank, d] : ranked) order.push_back({d->id, d->type});
  return order;
}

// The place of each channel among the channels of its type, from 0: by
// ID where their IDs differ, the lower first; by their order where the IDs
// repeat or a channel has none.
std::vector<int> RanksWithinType(const std::vector<FileChannel>& channels) {
  std::vector<int> rank(channels.size(), 0);
  for (std::size_t i = 0; i < channels.size(); ++i) {
    for (std::size_t j = 0; j < channels.size(); ++j) {
      if (j == i || channels[j].type != channels[i].type) continue;
      const std::optional<double>& a = channels[i].id;
      const std::optional<double>& b = channels[j].id;
      if (a && b && *a != *b ? *b < *a : j < i) ++rank[i];
    }
  }
  return rank;
}

}  // namespace

EdiChannelMap EdiSpectraChannels(const std::vector<std::string>& lines) {
  EdiChannelMap map;
  const std::vector<FileChannel> order = FileChannels(lines, map.error);
  if (!map.error.empty()) return map;
  // Of two channels of a type the one with the lower ID is the local one
  // and the other the remote one, wherever the list places them; where the
  // IDs repeat (or a channel has none), the first in the list is the local
  // one. Each channel has its own rows and columns.
  const std::vector<int> rank = RanksWithinType(order);
  std::vector<bool> used(CCrossPow::kChannels, false);
  std::vector<double> ids;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const FileChannel& channel = order[i];
    int slot = StackChannel(channel.type, rank[i]);
    if (slot >= 0 && used[static_cast<std::size_t>(slot)]) slot = -1;
    if (slot >= 0) used[static_cast<std::size_t>(slot)] = true;
    const bool repeats = channel.id && std::find(ids.begin(), ids.end(), *channel.id) != ids.end();
    if (channel.id && !repeats) ids.push_back(*channel.id);
    if (repeats && slot >= 0) map.repeated.push_back(channel.type + " " + ShortText(*channel.id));
    if (slot == ChannelSlot::Rx || slot == ChannelSlot::Ry) {
      map.reference[static_cast<std::size_t>(slot - ChannelSlot::Rx)] = channel.type;
    }
    map.slots.push_back(slot);
  }
  return map;
}

CCrossPow EdiSpectraToStack(const EdiSpectraBlock& block, const std::vector<int>& channels) {
  CCrossPow stack;
  const int n = block.channels;
  if (n < 1 || block.values.size() != static_cast<std::size_t>(n) * static_cast<std::size_t>(n)) return stack;
  const auto at = [&](int r, int c) {
    return block.values[static_cast<std::size_t>(r) * static_cast<std::size_t>(n) + static_cast<std::size_t>(c)];
  };
  const auto slot = [&](int p) { return p < static_cast<int>(channels.size()) ? channels[static_cast<std::size_t>(p)] : -1; };
  for (int p = 0; p < n; ++p) {
    const int a = slot(p);
    if (a < 0) continue;
    stack.Matrix[a][a] = at(p, p);
    for (int q = 0; q < p; ++q) {
      const int b = slot(q);
      if (b < 0) continue;
      // S(p, q) of the file, below its diagonal, is S(a, b) of the stack.
      const double re = at(p, q);
      const double im = at(q, p);
      if (a > b) {
        stack.Matrix[a][b] = re;
        stack.Matrix[b][a] = -im;  // Im S(b, a) = -Im S(a, b)
      } else {
        stack.Matrix[b][a] = re;
        stack.Matrix[a][b] = im;
      }
    }
  }
  stack.Weight = block.weight;
  return stack;
}

bool ParseEdiMeas(const std::vector<std::string>& lines, const std::string& chType, CEdiMeas& first,
                  CEdiMeas* second) {
  const std::string type = Upper(chType);
  if (type.empty() || (type[0] != 'E' && type[0] != 'H')) return false;
  const std::string key = type[0] == 'E' ? ">EMEAS" : ">HMEAS";
  std::vector<std::string> pieces;
  const int next = GetKeyValues(pieces, lines, key, "= ", 0, "", type);
  if (next < 0) return false;
  const double mark = edi_detail::EmptyMark(lines);
  first = MeasFromPieces(pieces, type, mark);
  if (second) {
    if (GetKeyValues(pieces, lines, key, "= ", next, "", type) >= 0) {
      *second = MeasFromPieces(pieces, type, mark);
    } else {
      second->m_chType.clear();
    }
  }
  return true;
}

void CollectEdiMeas(const std::vector<std::string>& lines, std::vector<CEdiMeas>& list) {
  list.clear();
  for (const char* type : {"EX", "EY", "HX", "HY", "HZ"}) {
    CEdiMeas first;
    CEdiMeas second;
    if (!ParseEdiMeas(lines, type, first, &second)) continue;
    list.push_back(first);
    if (!second.m_chType.empty()) list.push_back(second);
  }
  SortEdiMeasById(list);
}

void FindEdiMeasPair(const std::vector<CEdiMeas>& list, const std::string& chType, int32_t& first,
                     int32_t& second) {
  first = -1;
  second = -1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!EqualsNoCase(list[i].m_chType, chType)) continue;
    if (first < 0) {
      first = static_cast<int32_t>(i);
    } else {
      second = static_cast<int32_t>(i);
      return;
    }
  }
}

std::optional<double> ParseEdiDegrees(const std::string& text) {
  std::string compact = text;
  RemoveSpaces(compact);
  std::vector<std::string> parts;
  SplitString(compact, parts, ":");
  if (parts.empty()) return std::nullopt;
  // A label first: N, S, E or W; S and W are negative. A word is no
  // label ("nan:00:00" is no position, never latitude 0).
  bool negative = false;
  if (parts.size() > 1 && (EqualsNoCase(parts[0], "N") || EqualsNoCase(parts[0], "S") ||
                           EqualsNoCase(parts[0], "E") || EqualsNoCase(parts[0], "W"))) {
    negative = EqualsNoCase(parts[0], "S") || EqualsNoCase(parts[0], "W");
    parts.erase(parts.begin());
  }
  if (parts.empty() || parts.size() > 3) return std::nullopt;
  std::string& head = parts[0];
  if (head[0] == '-' || head[0] == '+') {
    negative = negative != (head[0] == '-');
    head.erase(0, 1);
  }
  // Every part a plain unsigned number: digits with at most one point.
  std::vector<double> values;
  for (const std::string& part : parts) {
    const bool plain = !part.empty() && std::all_of(part.begin(), part.end(), [](char c) {
      return IsDigit(c) || c == '.';
    }) && std::count(part.begin(), part.end(), '.') <= 1 && part != ".";
    if (!plain) return std::nullopt;
    const std::optional<double> value = ParseNumber(part);
    if (!value) return std::nullopt;  // beyond the double range
    values.push_back(*value);
  }
  // Whole degrees and minutes before a last part that may carry decimals.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i].find('.') != std::string::npos) return std::nullopt;
  }
  if (values.size() > 1 && values[1] >= 60.0) return std::nullopt;
  if (values.size() > 2 && values[2] >= 60.0) return std::nullopt;
  double degrees = values[0];
  if (values.size() > 1) degrees += values[1] / 60.0;
  if (values.size() > 2) degrees += values[2] / 3600.0;
  if (!std::isfinite(degrees)) return std::nullopt;
  return negative ? -degrees : degrees;
}

double ParseDms(const std::string& text) { return ParseEdiDegrees(text).value_or(0.0); }

void SortEdiMeasById(std::vector<CEdiMeas>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const CEdiMeas& a, const CEdiMeas& b) { return a.m_id < b.m_id; });
}

std::string CEdiFile::Read(const std::string& path, double defaultDipole) {
  if (const std::string why = ReadRefusal(path); !why.empty()) return std::string(kOpenFailed) + ": " + why + ".";
  RegularFileStream in(path);
  return Read(in, defaultDipole);
}

namespace {

// The head keys. The position is the head's LAT and LONG (or LON); what the
// head lacks is taken from the measurement reference (REFLAT, REFLONG,
// REFELEV of >=DEFINEMEAS). REFLAT, REFLONG and REFELEV of the head are the
// remote-reference site's. An elevation that is the file's mark of a
// missing value (mark) is not given. A number that is not wholly one is
// missing, and a warning names it; so is a latitude beyond 90 degrees or a
// longitude beyond 360 degrees (either way), which is no place on the earth.
void ReadHead(CEdiFile& edi, const std::vector<std::string>& lines, double mark) {
  const auto value = [&](const char* key) { return GetKeyValue(lines, key, "=\"", ""); };
  // The INFO section's lines: from its header to the next section.
  edi.m_info.clear();
  const std::size_t info = FindLineFrom(lines, ">INFO", 0);
  for (std::size_t i = info == std::string::npos ? lines.size() : info + 1; i < lines.size(); ++i) {
    if (!lines[i].empty() && lines[i][0] == '>' && !edi_detail::IsComment(lines[i])) break;
    if (!lines[i].empty() && !edi_detail::IsComment(lines[i])) edi.m_info.push_back(lines[i]);
  }
  const auto unreadable = [&](const std::string& key, const std::string& text, const std::string& taken) {
    edi.m_warnings.push_back("The value " + key + "=" + text + " is not a number; " + taken + ".");
  };
  // An integer of the head: fallback when the key is missing or empty, and
  // when its value is not wholly an integer (warned).
  const auto integer = [&](const char* key, int32_t fallback, const std::string& taken) {
    const std::string text = value(key);
    if (text.empty()) return fallback;
    const std::optional<int32_t> read = exchange_detail::ParseInt(text);
    if (!read) unreadable(key, text, taken);
    return read.value_or(fallback);
  };
  edi.m_dataId = value("DATAID");
  edi.m_boxSn = integer("BOXSN", 0, "the box serial is taken as 0");
  if (const std::string empty = value("EMPTY"); !empty.empty() && !FiniteNumber(empty)) {
    unreadable("EMPTY", empty, "the mark of a missing value is taken as 1.0E+32");
  }
  edi.m_acqBy = value("ACQBY");
  const std::string date = value("ACQDATE");
  std::string time = value("ACQTIME");
  if (!date.empty() && time.empty()) time = "00:00:00";
  edi.m_acqTime = StringToTime(AcqDateText(date) + " " + time);
  const std::string refType = value("REFTYPE");
  edi.m_refCode = (EqualsNoCase(refType, "RMT") || EqualsNoCase(refType, "CART")) ? 0
                  : EqualsNoCase(refType, "LOCH")                                          ? 1
                                                                                                   : 2;
  edi.m_maxMeas = integer("MAXMEAS", 4, "4 channels are taken");
  // Remote reference needs the two remote channels.
  if (edi.m_maxMeas != 7 && edi.m_refCode == 0) edi.m_refCode = 2;

  const LineRange definitions = DefineMeasSection(lines);
  // A degrees value: what is given; missing, with a warning, when it cannot
  // be read or lies beyond limit degrees.
  const auto degrees = [&](const std::string& key, const std::optional<std::string>& text) -> std::optional<double> {
    if (!text) return std::nullopt;
    const std::optional<double> read = ParseEdiDegrees(*text);
    if (!read) {
      edi.m_warnings.push_back("The position " + key + "=" + *text + " cannot be read.");
      return std::nullopt;
    }
    const double limit = key.find("LAT") != std::string::npos ? 90.0 : 360.0;
    if (std::fabs(*read) > limit) {
      edi.m_warnings.push_back("The position " + key + "=" + *text + " lies beyond " + ShortText(limit) +
                               " degrees: it is no place on the earth, and it is taken as missing.");
      return std::nullopt;
    }
    return read;
  };
  const auto metres = [&](const std::string& key, const std::optional<std::string>& text) -> std::optional<double> {
    if (!text || text->empty()) return std::nullopt;
    const std::optional<double> read = FiniteNumber(*text);
    if (!read) unreadable(key, *text, "it is taken as missing");
    if (!read || edi_detail::IsEmptyMark(*read, mark)) return std::nullopt;
    return read;
  };
  std::optional<std::string> lonText = HeadValue(lines, "LONG", definitions);
  if (!lonText) lonText = HeadValue(lines, "LON", definitions);
  std::optional<double> lat = degrees("LAT", HeadValue(lines, "LAT", definitions));
  std::optional<double> lon = degrees("LONG", lonText);
  std::optional<double> elev = metres("ELEV", HeadValue(lines, "ELEV", definitions));
  const auto measured = [&](const char* key) { return ValueIn(lines, key, definitions.begin, definitions.end); };
  if (!lat) lat = degrees("REFLAT", measured("REFLAT"));
  if (!lon) lon = degrees("REFLONG", measured("REFLONG"));
  if (!elev) elev = metres("REFELEV", measured("REFELEV"));
  if (!lat || !lon) edi.m_warnings.push_back("The file gives no readable position; the site is placed at 0.");
  edi.m_lat = lat.value_or(0.0);
  edi.m_lon = lon.value_or(0.0);
  edi.m_elev = elev.value_or(0.0);
  edi.m_refLat = degrees("REFLAT", HeadValue(lines, "REFLAT", definitions)).value_or(0.0);
  edi.m_refLon = degrees("REFLONG", HeadValue(lines, "REFLONG", definitions)).value_or(0.0);
  edi.m_refElev = metres("REFELEV", HeadValue(lines, "REFELEV", definitions)).value_or(0.0);
}

// The name of a remote coil: its sensor id, or for a definition that gives
// none its channel type, so that the site still knows that its remote
// channels are magnetic (an empty remote coil means none).
std::string RemoteCoil(const CEdiMeas& meas) { return meas.m_sensorId.empty() ? meas.m_chType : meas.m_sensorId; }

void CheckSetup(CEdiFile& edi, const std::vector<CEdiMeas>& meas, bool hFirst, double defaultDipole);

// The measurement fields: the lower ID of a channel type is the local
// channel, the other the remote-reference one (of equal IDs, the later
// definition). The azimuth is that of EX, or of HX in a file that defines
// its magnetic channels first.
void ReadMeasurements(CEdiFile& edi, const std::vector<std::string>& lines, double defaultDipole) {
  edi.m_azimuth = 0.0;
  edi.m_exDipole = defaultDipole;
  std::vector<CEdiMeas> meas;
  CollectEdiMeas(lines, meas);
  for (const CEdiMeas& m : meas) {
    for (const std::string& value : m.m_unreadable) {
      edi.m_warnings.push_back("The " + m.m_chType + " definition's " + value + " is not a number; it is taken as missing.");
    }
  }
  const bool hFirst = meas.size() >= 3 && meas[0].m_chType == "HX" && meas[1].m_chType == "HY" &&
                      meas[2].m_chType == "HZ";
  const auto take = [&](const char* type, auto local, auto remote) {
    int32_t first = -1;
    int32_t second = -1;
    FindEdiMeasPair(meas, type, first, second);
    if (first >= 0) local(meas[static_cast<std::size_t>(first)]);
    if (second >= 0) remote(meas[static_cast<std::size_t>(second)]);
  };
  take(
      "EX",
      [&](const CEdiMeas& m) {
        if (!hFirst) edi.m_azimuth = m.m_azimuth;
        edi.m_exDipole = m.m_dipole;
      },
      [&](const CEdiMeas& m) { edi.m_rmtExDipole = m.m_dipole; });
  take(
      "EY", [&](const CEdiMeas& m) { edi.m_eyDipole = m.m_dipole; },
      [&](const CEdiMeas& m) { edi.m_rmtEyDipole = m.m_dipole; });
  take(
      "HX",
      [&](const CEdiMeas& m) {
        if (hFirst) edi.m_azimuth = m.m_azimuth;
        edi.m_hxId = m.m_sensorId;
      },
      [&](const CEdiMeas& m) { edi.m_rmtHxId = RemoteCoil(m); });
  take(
      "HY", [&](const CEdiMeas& m) { edi.m_hyId = m.m_sensorId; },
      [&](const CEdiMeas& m) { edi.m_rmtHyId = RemoteCoil(m); });
  take(
      "HZ", [&](const CEdiMeas& m) { edi.m_hzId = m.m_sensorId; }, [](const CEdiMeas&) {});
  CheckSetup(edi, meas, hFirst, defaultDipole);
}

// The local dipoles and the azimuth as a TS head's are checked: a dipole
// that is not above 0 or is no length a crew lays out, and a bearing beyond
// one turn either way, are no setup's. Each is named and taken as missing:
// the default dipole length, an azimuth of 0.
void CheckSetup(CEdiFile& edi, const std::vector<CEdiMeas>& meas, bool hFirst, double defaultDipole) {
  const auto first = [&](const char* type) -> const CEdiMeas* {
    int32_t local = -1;
    int32_t remote = -1;
    FindEdiMeasPair(meas, type, local, remote);
    return local < 0 ? nullptr : &meas[static_cast<std::size_t>(local)];
  };
  for (const auto& [type, dipole] : {std::pair{"EX", &edi.m_exDipole}, std::pair{"EY", &edi.m_eyDipole}}) {
    const CEdiMeas* m = first(type);
    if (!m || (m->m_dipole > 0.0 && CZr7FileHead::IsPossibleNumber(CZr7FileHead::kDipoles, m->m_dipole))) continue;
    edi.m_warnings.push_back(std::string("The ") + type + " definition gives a dipole length of " +
                             ShortText(m->m_dipole) + " m, which no line laid out has: it is taken as missing (" +
                             ShortText(defaultDipole) + " m).");
    *dipole = defaultDipole;
  }
  const CEdiMeas* bearing = first(hFirst ? "HX" : "EX");
  if (bearing && !CZr7FileHead::IsPossibleNumber(CZr7FileHead::kAzimuth, bearing->m_azimuth)) {
    edi.m_warnings.push_back("The " + bearing->m_chType + " definition gives AZM=" + ShortText(bearing->m_azimuth) +
                             ", beyond one turn: no setup's bearing; the azimuth is taken as missing (0).");
    edi.m_azimuth = 0.0;
  }
}

// A definition line given twice (the same values after its key) in a file
// of the impedance form is one channel given twice, never a local and a
// remote one: no spectra tell them apart there. The remote field it would
// set is cleared, and the line named.
void DropRepeatedDefinitions(CEdiFile& edi, const std::vector<std::string>& lines) {
  const std::tuple<const char*, const char*, std::function<void()>> types[] = {
      {"EX", ">EMEAS", [&] { edi.m_rmtExDipole = 0.0; }},
      {"EY", ">EMEAS", [&] { edi.m_rmtEyDipole = 0.0; }},
      {"HX", ">HMEAS", [&] { edi.m_rmtHxId.clear(); }},
      {"HY", ">HMEAS", [&] { edi.m_rmtHyId.clear(); }}};
  for (const auto& [type, key, clear] : types) {
    std::vector<std::string> first;
    std::vector<std::string> second;
    const int next = GetKeyValues(first, lines, key, "= ", 0, "", type);
    if (next < 0 || GetKeyValues(second, lines, key, "= ", next, "", type) < 0) continue;
    if (first.size() != second.size() ||
        !std::equal(first.begin(), first.end(), second.begin(),
                    [](const std::string& a, const std::string& b) { return EqualsNoCase(a, b); }))
      continue;
    clear();
    edi.m_warnings.push_back(std::string("The ") + key + " line of " + type +
                             " is given twice: the second is the same channel, not a remote-reference one.");
  }
}

// A Z or variance block of the impedance form: its values when it holds one
// per frequency; empty when it is missing or holds another count. A block
// that does not hold what its own count says refuses the file (error set).
std::vector<double> ImpedanceBlock(const std::vector<std::string>& lines, const std::string& key, std::size_t n,
                                   std::string& error) {
  EdiValueBlock block = ReadEdiBlock(lines, key);
  if (!block.error.empty()) {
    if (error.empty()) error = WrongFormat(block.error);
    return {};
  }
  if (block.values.size() != n) return {};
  return std::move(block.values);
}

bool AllFinite(const std::vector<double>& values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The entries of list whose place is marked in keep, in their order.
template <typename List>
void KeepMarked(List& list, const std::vector<bool>& keep) {
  std::size_t to = 0;
  for (std::size_t i = 0; i < list.size() && i < keep.size(); ++i) {
    if (keep[i]) list[to++] = list[i];
  }
  list.resize(to);
}

constexpr const char* kAllMissing = "Every frequency of the file is marked as a missing value (EMPTY).";

// A frequency as the messages of a site's points name it: 1.0000e+01 Hz.
std::string HzText(double freq) { return DoubleToSciString(freq, 4, 0) + " Hz"; }

// The reading of the impedance form's blocks into edi: the file's lines, the
// number of frequencies n, the file's mark of a missing value and the first
// error met (a block that does not hold what its own count says).
struct ImpedanceForm {
  CEdiFile& edi;
  const std::vector<std::string>& lines;
  std::size_t n;
  double mark;
  std::string error;

  bool Missing(double v) const { return edi_detail::IsEmptyMark(v, mark); }

  // A pair of real and imaginary parts: both with one value per frequency,
  // every value a number.
  bool Pair(const char* re, const char* im, std::vector<double>& reValues, std::vector<double>& imValues) {
    reValues = ImpedanceBlock(lines, re, n, error);
    imValues = ImpedanceBlock(lines, im, n, error);
    return !reValues.empty() && !imValues.empty() && AllFinite(reValues) && AllFinite(imValues);
  }

  // The element from its parts; gone marks the places where a part is
  // missing, and there the element is missing too (no number, never 0).
  void SetElement(const std::vector<double>& re, const std::vector<double>& im,
                  std::complex<double> CImpTensor::*element, std::vector<bool>& gone) {
    for (std::size_t i = 0; i < n; ++i) {
      if (Missing(re[i]) || Missing(im[i])) {
        gone[i] = true;
        edi.m_impedances[i].*element = {kNoValue, kNoValue};
      } else {
        edi.m_impedances[i].*element = {re[i], im[i]};
      }
    }
  }

  // A variance as the file states it, and where it is no variance of a
  // measurement: the file's EMPTY value is an unknown variance (no error
  // bar, never 0); a value no variance can be (NaN, an infinity, below 0)
  // is kept, and the element's points are turned off; exactly 0 is kept as
  // the file states it. Each is named (VarianceNotes). A block that is
  // missing, or holds no value per frequency, leaves every variance of its
  // element unknown.
  void SetVariance(const char* key, double CImpTensor::*variance) {
    std::vector<double> v = ImpedanceBlock(lines, key, n, error);
    if (v.empty()) {
      for (CImpTensor& z : edi.m_impedances) z.*variance = UnknownVariance();
      noVariance.emplace_back(key);
      return;
    }
    for (std::size_t i = 0; i < n; ++i) {
      double& out = edi.m_impedances[i].*variance;
      if (Missing(v[i])) {
        out = UnknownVariance();
        variances.push_back({key, i, VarianceKind::Unknown, v[i]});
        continue;
      }
      out = v[i];
      if (!(std::isfinite(v[i]) && v[i] >= 0.0)) {
        variances.push_back({key, i, VarianceKind::Impossible, v[i]});
      } else if (v[i] == 0.0) {
        variances.push_back({key, i, VarianceKind::Zero, v[i]});
      }
    }
  }

  // Per block (ZROT), the places of the values that are the mark, taken as 0.
  std::vector<std::pair<std::string, std::vector<std::size_t>>> replaced;

  enum class VarianceKind { Unknown, Impossible, Zero };
  struct VarianceNote {
    std::string key;  // ZXY.VAR...
    std::size_t at;   // frequency index
    VarianceKind kind;
    double value;
  };
  // The variances that are no variance of a measurement, in block order.
  std::vector<VarianceNote> variances;
  // The variance blocks that are missing or hold no value per frequency.
  std::vector<std::string> noVariance;

  // The error of a pair of parts that Pair refused.
  std::string PairError(const char* parts) const {
    return !error.empty() ? error
                          : WrongFormat(std::string(parts) + " must hold a number for each of the " +
                                        std::to_string(n) + " frequencies.");
  }
};

// The ZROT block: a missing block or angle is 0.
std::string ReadRotations(ImpedanceForm& form) {
  CEdiFile& edi = form.edi;
  edi.m_rotAngles = ImpedanceBlock(form.lines, "ZROT", form.n, form.error);
  if (!AllFinite(edi.m_rotAngles)) return WrongFormat("The ZROT block holds a value that is not a number.");
  if (edi.m_rotAngles.empty()) edi.m_rotAngles.assign(form.n, 0.0);
  std::vector<std::size_t>& at = form.replaced.emplace_back("ZROT", std::vector<std::size_t>()).second;
  for (std::size_t i = 0; i < edi.m_rotAngles.size(); ++i) {
    if (!form.Missing(edi.m_rotAngles[i])) continue;
    edi.m_rotAngles[i] = 0.0;
    at.push_back(i);
  }
  return "";
}

// Zxy and its variance, which every impedance file has.
std::string ReadZxy(ImpedanceForm& form, std::vector<bool>& xyGone) {
  std::vector<double> re;
  std::vector<double> im;
  if (!form.Pair("ZXYR", "ZXYI", re, im)) return form.PairError("ZXYR and ZXYI");
  form.SetElement(re, im, &CImpTensor::Zxy, xyGone);
  form.SetVariance("ZXY.VAR", &CImpTensor::VarZxy);
  return "";
}

// A diagonal element from its pair of blocks; without both of them, each
// with a number for every frequency, the element is 0, and a warning says so.
void ReadDiagonal(ImpedanceForm& form, const char* re, const char* im, const char* name,
                  std::complex<double> CImpTensor::*element, std::vector<bool>& gone) {
  std::vector<double> reValues;
  std::vector<double> imValues;
  if (form.Pair(re, im, reValues, imValues)) {
    form.SetElement(reValues, imValues, element, gone);
    return;
  }
  const bool any = FindBlockHeader(form.lines, re) != form.lines.end() || FindBlockHeader(form.lines, im) != form.lines.end();
  form.edi.m_warnings.push_back(
      any ? std::string("The ") + re + " and " + im + " blocks do not hold a number for each of the " +
                std::to_string(form.n) + " frequencies: " + name + " is taken as 0."
          : std::string("The file has no ") + re + " and " + im + " blocks: " + name + " is taken as 0.");
}

// Zyx, and the diagonal elements when there are both of their parts, with
// their variances; a missing diagonal element has no variance.
std::string ReadZyxAndDiagonal(ImpedanceForm& form, std::vector<bool>& yxGone) {
  std::vector<double> re;
  std::vector<double> im;
  if (!form.Pair("ZYXR", "ZYXI", re, im)) return form.PairError("ZYXR and ZYXI");
  form.SetElement(re, im, &CImpTensor::Zyx, yxGone);
  std::vector<bool> xxGone(form.n, false);
  std::vector<bool> yyGone(form.n, false);
  ReadDiagonal(form, "ZXXR", "ZXXI", "Zxx", &CImpTensor::Zxx, xxGone);
  ReadDiagonal(form, "ZYYR", "ZYYI", "Zyy", &CImpTensor::Zyy, yyGone);
  form.SetVariance("ZXX.VAR", &CImpTensor::VarZxx);
  form.SetVariance("ZYX.VAR", &CImpTensor::VarZyx);
  form.SetVariance("ZYY.VAR", &CImpTensor::VarZyy);
  for (std::size_t i = 0; i < form.n; ++i) {
    if (xxGone[i]) form.edi.m_impedances[i].VarZxx = UnknownVariance();
    if (yyGone[i]) form.edi.m_impedances[i].VarZyy = UnknownVariance();
  }
  return "";
}

// A missing Zxy or Zyx loses its variance and disables its points; the
// frequencies to keep: those present with Zxy or Zyx present, each
// frequency once (the first value that gives it). Every frequency left out
// and every element missing is named in the record's warnings.
std::vector<bool> MarkMissingElements(const ImpedanceForm& form, const std::vector<bool>& xyGone,
                                      const std::vector<bool>& yxGone, bool hasYx) {
  CEdiFile& edi = form.edi;
  std::vector<bool> keep(form.n, true);
  for (auto* flags : {&edi.m_rhoFlags, &edi.m_phsFlags}) {
    (*flags)[0].assign(form.n, true);
    (*flags)[1].assign(form.n, true);
  }
  std::vector<std::string> noFreq;     // FREQ values that are the mark
  std::vector<std::string> noData;     // frequencies without Zxy and Zyx
  std::vector<std::string> noXy;       // frequencies without Zxy, with Zyx
  std::vector<std::string> noYx;       // frequencies without Zyx, with Zxy
  std::vector<std::string> again;      // frequencies given twice
  std::map<double, std::size_t> given;  // frequency kept: its value's place, from 1
  for (std::size_t i = 0; i < form.n; ++i) {
    CImpTensor& z = edi.m_impedances[i];
    const double f = edi.m_freqs[i];
    if (xyGone[i]) {
      z.VarZxy = UnknownVariance();
      edi.m_rhoFlags[0][i] = edi.m_phsFlags[0][i] = false;
    }
    if (yxGone[i] && hasYx) {
      z.VarZyx = UnknownVariance();
      edi.m_rhoFlags[1][i] = edi.m_phsFlags[1][i] = false;
    } else if (yxGone[i]) {
      edi.m_rhoFlags[1][i] = edi.m_phsFlags[1][i] = false;
    }
    if (form.Missing(f)) {
      noFreq.push_back(std::to_string(i + 1));
      keep[i] = false;
    } else if (xyGone[i] && (yxGone[i] || !hasYx)) {
      noData.push_back(HzText(f));
      keep[i] = false;
    } else if (const auto [first, isNew] = given.emplace(f, i + 1); !isNew) {
      again.push_back(std::to_string(i + 1) + " (" + ShortText(f) + ", as its value " + std::to_string(first->second) +
                      ")");
      keep[i] = false;
    } else if (xyGone[i]) {
      noXy.push_back(HzText(f));
    } else if (yxGone[i] && hasYx) {
      noYx.push_back(HzText(f));
    }
  }
  const std::string of = " of " + std::to_string(form.n);
  const auto note = [&](const std::vector<std::string>& places, const std::string& one, const std::string& many) {
    if (!places.empty()) edi.m_warnings.push_back(places.size() == 1 ? one : many);
  };
  note(noFreq, "The FREQ block gives the file's EMPTY value as its value " + JoinPlaces(noFreq) + of +
                   ": that frequency has no data, and it is left out.",
       "The FREQ block gives the file's EMPTY value as its values " + JoinPlaces(noFreq) + of +
           ": those frequencies have no data, and they are left out.");
  note(noData, "At " + JoinPlaces(noData) + " the file gives Zxy and Zyx as its EMPTY value: that frequency has "
               "no data, and it is left out.",
       "At " + JoinPlaces(noData) + " the file gives Zxy and Zyx as its EMPTY value: those frequencies have no "
       "data, and they are left out.");
  note(again, "The FREQ block gives a frequency a second time, its value " + JoinPlaces(again) + ": it is left out.",
       "The FREQ block gives frequencies a second time, its values " + JoinPlaces(again) + ": they are left out.");
  note(noXy, "At " + JoinPlaces(noXy) + " the file gives Zxy as its EMPTY value: its XY points are turned off.",
       "At " + JoinPlaces(noXy) + " the file gives Zxy as its EMPTY value: their XY points are turned off.");
  note(noYx, "At " + JoinPlaces(noYx) + " the file gives Zyx as its EMPTY value: its YX points are turned off.",
       "At " + JoinPlaces(noYx) + " the file gives Zyx as its EMPTY value: their YX points are turned off.");
  return keep;
}

// The frequencies marked in keep with their values; refused when none is left.
std::string KeepFrequencies(CEdiFile& edi, const std::vector<bool>& keep) {
  if (std::find(keep.begin(), keep.end(), false) == keep.end()) return "";
  KeepMarked(edi.m_freqs, keep);
  KeepMarked(edi.m_rotAngles, keep);
  KeepMarked(edi.m_impedances, keep);
  for (auto* flags : {&edi.m_rhoFlags, &edi.m_phsFlags}) {
    for (std::vector<bool>& list : *flags) KeepMarked(list, keep);
  }
  return edi.m_freqs.empty() ? WrongFormat(kAllMissing) : "";
}

// The point flags that the program's own impedance-form files carry where
// a point is off (RHOXFLAG, RHOYFLAG, PHSXFLAG, PHSYFLAG: one value per
// frequency, 0 for a point turned off): a point a block turns off stays
// off. A flag block that does not hold one number per frequency refuses the
// file as any other block does; one of another count is named and not used.
void ReadPointFlags(ImpedanceForm& form) {
  CEdiFile& edi = form.edi;
  const std::tuple<const char*, std::vector<bool>*> blocks[] = {{"RHOXFLAG", &edi.m_rhoFlags[0]},
                                                                {"RHOYFLAG", &edi.m_rhoFlags[1]},
                                                                {"PHSXFLAG", &edi.m_phsFlags[0]},
                                                                {"PHSYFLAG", &edi.m_phsFlags[1]}};
  for (const auto& [key, flags] : blocks) {
    const EdiValueBlock block = ReadEdiBlock(form.lines, key);
    if (!block.found) continue;
    if (!block.error.empty()) {
      if (form.error.empty()) form.error = WrongFormat(block.error);
      return;
    }
    if (block.values.size() != form.n) {
      edi.m_warnings.push_back(std::string("The ") + key + " block does not hold a value for each of the " +
                               std::to_string(form.n) + " frequencies: it is not used.");
      continue;
    }
    for (std::size_t i = 0; i < form.n; ++i) {
      if (block.values[i] == 0.0) (*flags)[i] = false;
    }
  }
}

// The variances that are no variance of a measurement, at the frequencies
// kept where their element is, each kind of each block named once; a
// variance no measurement can give turns its element's points off.
void NameVariances(ImpedanceForm& form, const std::vector<bool>& keep, const std::vector<bool>& xyGone,
                   const std::vector<bool>& yxGone, bool hasYx) {
  CEdiFile& edi = form.edi;
  using Kind = ImpedanceForm::VarianceKind;
  // The element of a block and its place among the flag lists (-1: a
  // diagonal element, which no point needs).
  const auto element = [](const std::string& key) { return "Z" + Lower(key.substr(1, 2)); };
  const auto flagList = [](const std::string& key) { return key == "ZXY.VAR" ? 0 : key == "ZYX.VAR" ? 1 : -1; };
  for (const std::string& key : form.noVariance) {
    const int list = flagList(key);
    if (list < 0 || (list == 1 && !hasYx)) continue;
    edi.m_warnings.push_back("The file gives no " + key + " block with a value for each frequency: the error of " +
                             element(key) + " is unknown, and its points have no error bar.");
  }
  std::vector<std::string> keys;
  for (const auto& note : form.variances) {
    if (std::find(keys.begin(), keys.end(), note.key) == keys.end()) keys.push_back(note.key);
  }
  for (const std::string& key : keys) {
    const int list = flagList(key);
    // The diagonal elements' variances give no point an error bar.
    if (list < 0) continue;
    for (const Kind kind : {Kind::Unknown, Kind::Impossible, Kind::Zero}) {
      std::vector<std::string> places;
      for (const auto& note : form.variances) {
        const std::size_t i = note.at;
        if (note.key != key || note.kind != kind || !keep[i]) continue;
        if ((list == 0 && xyGone[i]) || (list == 1 && yxGone[i])) continue;
        if (kind == Kind::Impossible) {
          edi.m_rhoFlags[static_cast<std::size_t>(list)][i] = false;
          edi.m_phsFlags[static_cast<std::size_t>(list)][i] = false;
        }
        places.push_back(HzText(edi.m_freqs[i]) +
                         (kind == Kind::Impossible ? " (" + ShortText(note.value) + ")" : ""));
      }
      if (places.empty()) continue;
      const bool one = places.size() == 1;
      const std::string at = "At " + JoinPlaces(places) + " the " + key + " block gives ";
      const std::string xy = list == 0 ? "XY" : "YX";
      switch (kind) {
        case Kind::Unknown:
          edi.m_warnings.push_back(at + "the file's EMPTY value: the error of " + element(key) + " there is unknown" +
                                   (one ? ", and its points have no error bar." : ", and their points have no error bar."));
          break;
        case Kind::Impossible:
          edi.m_warnings.push_back(at + (one ? "a value" : "values") +
                                   " no variance can be (not a number, infinite or below 0)" +
                                   ": the " + xy + " points there are turned off.");
          break;
        case Kind::Zero:
          edi.m_warnings.push_back(at + "0: an error of exactly 0, as the file states it, is kept.");
          break;
      }
    }
  }
}

// The impedance form: FREQ, ZROT and the Z blocks, one value per frequency.
// A value that is the file's mark of a missing value (mark) is no data: a
// missing rotation angle is 0; a missing variance is unknown (SetVariance);
// a missing part of an element makes the element missing (no number) with
// an unknown variance, and a missing Zxy or Zyx disables its points. A
// frequency that is missing, or whose Zxy and Zyx both are, is left out.
std::string ReadImpedanceForm(CEdiFile& edi, const std::vector<std::string>& lines, EdiValueBlock freqs,
                              double mark) {
  if (!freqs.error.empty()) return WrongFormat(freqs.error);
  if (!AllFinite(freqs.values)) return WrongFormat("The FREQ block holds a value that is not a number.");
  for (std::size_t i = 0; i < freqs.values.size(); ++i) {
    const double f = freqs.values[i];
    if (f > 0.0 || edi_detail::IsEmptyMark(f, mark)) continue;
    return WrongFormat("The FREQ block holds " + ShortText(f) + " as its value " + std::to_string(i + 1) + " of " +
                       std::to_string(freqs.values.size()) + ", which is not above 0.");
  }
  edi.m_freqs = std::move(freqs.values);
  ImpedanceForm form{edi, lines, edi.m_freqs.size(), mark, {}};
  if (std::string error = ReadRotations(form); !error.empty()) return error;
  edi.m_impedances.assign(form.n, CImpTensor());

  std::vector<bool> xyGone(form.n, false);
  std::vector<bool> yxGone(form.n, false);
  if (std::string error = ReadZxy(form, xyGone); !error.empty()) return error;
  const bool hasYx = FindBlockHeader(lines, "ZYXR") != lines.end() || FindBlockHeader(lines, "ZYXI") != lines.end();
  if (hasYx) {
    if (std::string error = ReadZyxAndDiagonal(form, yxGone); !error.empty()) return error;
  } else {
    // No Zyx at all: the YX points have no data.
    yxGone.assign(form.n, true);
    edi.m_warnings.push_back("The file has no ZYXR and ZYXI blocks: it holds XY data only.");
  }
  if (!form.error.empty()) return form.error;
  const std::vector<bool> keep = MarkMissingElements(form, xyGone, yxGone, hasYx);
  ReadPointFlags(form);
  if (!form.error.empty()) return form.error;
  // The rotation angles taken as 0 at the frequencies kept.
  for (const auto& [key, at] : form.replaced) {
    std::vector<std::string> places;
    for (std::size_t i : at) {
      if (keep[i]) places.push_back(HzText(edi.m_freqs[i]));
    }
    if (places.empty()) continue;
    edi.m_warnings.push_back("At " + JoinPlaces(places) + " the " + key +
                             " block gives the file's EMPTY value: the rotation angle there is taken as 0.");
  }
  NameVariances(form, keep, xyGone, yxGone, hasYx);
  return KeepFrequencies(edi, keep);
}

// A block whose frequency is not above 0 holds nothing a sounding can
// have: the file is refused with the block named.
std::string ImpossibleFrequency(const EdiSpectraBlock& block) {
  if (block.freq > 0.0) return "";
  return WrongFormat("SPECTRA block " + std::to_string(block.number) + " has FREQ=" +
                     ShortText(block.freq) + ", which is not above 0.");
}

// What the SPECTRA blocks of a file lack of the channels an impedance needs.
// A block without HX or HY, or without both EX and EY, has no impedance
// (left out); a block without EX (EY) has no XY (YX) element. The remote pair
// and, for the local E reference, EX and EY are the reference channels.
struct ChannelTally {
  std::size_t taken = 0;    // blocks with data given to the sink
  std::size_t leftOut = 0;  // blocks with data and no impedance
  std::array<std::size_t, CCrossPow::kChannels> lacking{};        // taken blocks without each channel
  std::array<bool, CCrossPow::kChannels> lackingInLeftOut{};      // a left-out block lacks each channel
  std::vector<std::string> repeated;         // channels placed although they repeat an ID (EdiChannelMap)
  std::array<std::string, 2> reference;      // channel types of the Rx and Ry slots (EdiChannelMap)
  // Blocks read and left out for want of data, by reason: the reason's
  // words for one block and for several, and the blocks' places
  // ("7 (FREQ=100)").
  struct SetAside {
    std::string one;
    std::string many;
    std::vector<std::string> places;
  };
  std::vector<SetAside> setAside;
  std::map<double, std::size_t> freqs;  // frequency given to the sink: its block's number
  std::vector<std::string> strays;      // lines among the blocks that belong to none, named
  std::vector<std::string> replaced;    // header values given as the mark, named
  std::string endAfter;                 // the place of the block after which >END stands
  std::size_t afterEnd = 0;             // SPECTRA block headers after >END
  bool onlyEmpty = true;                // every block set aside is one of the file's EMPTY value

  void SetBlockAside(const std::string& one, const std::string& many, std::string place) {
    auto it = std::find_if(setAside.begin(), setAside.end(), [&](const SetAside& a) { return a.one == one; });
    if (it == setAside.end()) it = setAside.insert(setAside.end(), {one, many, {}});
    it->places.push_back(std::move(place));
  }
};

// The place of a block in the texts that name it: "7 (FREQ=100)".
std::string BlockPlace(const EdiSpectraBlock& block) {
  return std::to_string(block.number) + " (FREQ=" + ShortText(block.freq) + ")";
}

// A block left out because it holds no data, named in tally: its frequency
// is the file's mark of a missing value (empty), its AVGT is not above 0
// (no stack of averages), or an earlier block gave its frequency. A missing
// entry of its matrix or a missing weight is no number (NaN), named: the
// point rule turns off the points that need it. A missing rotation angle or
// bandwidth is 0, as when the header lacks them. False when the block is
// left out.
bool HoldsData(EdiSpectraBlock& block, double empty, ChannelTally& tally) {
  const auto missing = [&](double v) { return edi_detail::IsEmptyMark(v, empty); };
  if (missing(block.freq)) {
    tally.SetBlockAside("gives its FREQ as the file's EMPTY value", "give their FREQ as the file's EMPTY value",
                        std::to_string(block.number));
    return false;
  }
  // A missing entry of the matrix is no number: the points that need it
  // give none and are turned off, those that do not keep their values.
  const auto entries = static_cast<std::size_t>(std::count_if(block.values.begin(), block.values.end(), missing));
  if (entries > 0) {
    std::replace_if(block.values.begin(), block.values.end(), missing, kNoValue);
    tally.replaced.push_back("SPECTRA block " + BlockPlace(block) + " gives the file's EMPTY value as " +
                             (entries == 1 ? "an entry" : std::to_string(entries) + " entries") +
                             " of its matrix: the points that need " + (entries == 1 ? "it" : "them") +
                             " are turned off, the others kept.");
  }
  std::vector<std::string> taken;  // header values given as the mark, with what they are taken as
  const auto replace = [&](double& value, double by, const char* name) {
    if (!missing(value)) return;
    value = by;
    taken.push_back(std::string(name) + (taken.empty() ? " is taken as " : " as ") + ShortText(by));
  };
  replace(block.angle, 0.0, "ROTSPEC");
  replace(block.bandwidth, 0.0, "BW");
  if (!taken.empty()) {
    tally.replaced.push_back("SPECTRA block " + BlockPlace(block) + " gives the file's EMPTY value in its header: " +
                             JoinPlaces(taken) + ".");
  }
  // A missing weight is no number, never 1: the stack's points cannot be
  // judged, and they are turned off.
  if (missing(block.weight)) {
    block.weight = kNoValue;
    tally.replaced.push_back("SPECTRA block " + BlockPlace(block) +
                             " gives its AVGT as the file's EMPTY value: the weight of its stack is unknown, and "
                             "its points are turned off.");
  }
  tally.onlyEmpty = false;
  // A frequency not above 0 refuses the file (ImpossibleFrequency).
  if (!(block.freq > 0.0)) return true;
  if (block.weight <= 0.0) {
    tally.SetBlockAside("has an AVGT that is not above 0 (no averages, no stack)",
                        "have an AVGT that is not above 0 (no averages, no stack)",
                        std::to_string(block.number) + " (FREQ=" + ShortText(block.freq) +
                            ", AVGT=" + ShortText(block.weight) + ")");
    return false;
  }
  if (const auto it = tally.freqs.find(block.freq); it != tally.freqs.end()) {
    tally.SetBlockAside("gives the frequency of an earlier block again", "give the frequencies of earlier blocks again",
                        std::to_string(block.number) + " (FREQ=" + ShortText(block.freq) + ", as block " +
                            std::to_string(it->second) + ")");
    return false;
  }
  return true;
}

// The values from line first up to end that lie among the SPECTRA blocks
// and belong to none (the rows of a block whose header is damaged past
// reading, a NUL byte in its key), named in tally with the block after
// which they stand and the line before them that should have been their
// header. A section header (">=...") ends the search.
void NameStrays(const std::vector<std::string>& lines, std::size_t first, std::size_t end, const std::string& after,
                ChannelTally& tally) {
  std::size_t count = 0;
  std::string header;  // the line before the first of them, when it begins with '>'
  std::string firstValues;
  // Values under the header of another block (">TROT //30": a key of
  // letters, digits and points) are that block's, which the reader does
  // not use.
  bool otherBlock = false;
  const auto isKeyChar = [](char c) {
    return IsDigit(c) || c == '.' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  };
  for (std::size_t i = first; i < end && i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (StartsWithNoCase(line, ">=")) break;
    if (line[0] == '>') {
      if (edi_detail::IsComment(line)) continue;
      // The key after '>' (and a blank: "> ZXYR //30").
      const std::size_t keyBegin = std::min(line.find_first_not_of(' ', 1), line.size());
      const std::string_view key =
          std::string_view(line).substr(keyBegin, std::min(line.find(' ', keyBegin), line.size()) - keyBegin);
      otherBlock = !key.empty() && std::all_of(key.begin(), key.end(), isKeyChar);
      continue;
    }
    if (otherBlock || !ParseEdiNumber(line.substr(0, line.find_first_of(" \t,"))).has_value()) continue;
    if (count++ > 0) continue;
    firstValues = line;
    if (i > first && lines[i - 1][0] == '>') header = lines[i - 1];
  }
  if (count == 0) return;
  const std::string values = std::to_string(count) + (count == 1 ? " line of values" : " lines of values");
  tally.strays.push_back(
      "After SPECTRA block " + after + ", " +
      (header.empty() ? values + " from \"" + edi_detail::Printable(firstValues) + "\" on"
                      : "the line \"" + edi_detail::Printable(header) + "\" and " + values + " after it") +
      " are no SPECTRA block: they are left out.");
}

// The stack channels that the first block.channels channels of the file
// fill.
std::array<bool, CCrossPow::kChannels> ChannelsOfBlock(const EdiSpectraBlock& block, const std::vector<int>& channels) {
  std::array<bool, CCrossPow::kChannels> present{};
  for (int p = 0; p < block.channels && p < static_cast<int>(channels.size()); ++p) {
    const int slot = channels[static_cast<std::size_t>(p)];
    if (slot >= 0 && slot < CCrossPow::kChannels) present[static_cast<std::size_t>(slot)] = true;
  }
  return present;
}

// Gives a block with data to sink in the stacks' channel order and packing,
// with the points of a missing E channel disabled, unless it has no
// impedance at all; counts what its channels lack in tally. False when the
// block is left out.
bool TakeBlock(const EdiSpectraBlock& block, const std::vector<int>& channels, CEdiFile::SpectraSink& sink,
               ChannelTally& tally) {
  using enum ChannelSlot::Index;
  const std::array<bool, CCrossPow::kChannels> present = ChannelsOfBlock(block, channels);
  if (!present[Hx] || !present[Hy] || (!present[Ex] && !present[Ey])) {
    ++tally.leftOut;
    for (int c : {Ex, Ey, Hx, Hy}) {
      if (!present[static_cast<std::size_t>(c)]) tally.lackingInLeftOut[static_cast<std::size_t>(c)] = true;
    }
    return false;
  }
  ++tally.taken;
  for (std::size_t c = 0; c < present.size(); ++c) {
    if (!present[c]) ++tally.lacking[c];
  }
  sink.Add({block.freq, block.angle, block.bandwidth, EdiSpectraToStack(block, channels), block.rhoX && present[Ex],
            block.rhoY && present[Ey], block.phsX && present[Ex], block.phsY && present[Ey], block.tipper});
  return true;
}

// The channels marked in lacking among EX, EY, HX, HY: "HX channel", "EX
// and EY channels", "EY, HX and HY channels".
std::string LackingChannels(const std::array<bool, CCrossPow::kChannels>& lacking) {
  static constexpr const char* kNames[] = {"EX", "EY", "HX", "HY"};
  std::vector<std::string> names;
  for (std::size_t c = 0; c < 4; ++c) {
    if (lacking[c]) names.emplace_back(kNames[c]);
  }
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text + (names.size() == 1 ? " channel" : " channels");
}

// The remote fields of the record by the type of the file's reference
// channels: a magnetic pair (HX, HY, RX, RY) has remote coils and no remote
// dipoles, an electric pair remote dipoles and no remote coils, and spectra
// without a reference channel have neither, whatever the definitions say.
void TakeReferenceKind(CEdiFile& edi, const std::array<std::string, 2>& reference) {
  const std::string& type = reference[0].empty() ? reference[1] : reference[0];
  if (type.empty()) {
    edi.m_rmtHxId.clear();
    edi.m_rmtHyId.clear();
    edi.m_rmtExDipole = edi.m_rmtEyDipole = 0.0;
    return;
  }
  if (type[0] == 'E') {
    edi.m_rmtHxId.clear();
    edi.m_rmtHyId.clear();
    return;
  }
  edi.m_rmtExDipole = edi.m_rmtEyDipole = 0.0;
  if (edi.m_rmtHxId.empty()) edi.m_rmtHxId = reference[0].empty() ? "HX" : reference[0];
  if (edi.m_rmtHyId.empty()) edi.m_rmtHyId = reference[1].empty() ? "HY" : reference[1];
}

// The warnings of what the channels of the taken blocks lack, and the
// file's reference: the remote pair when every taken block holds one (unless
// the head chooses a local reference: localChosen), the local H one where
// the file lacks a channel of its own reference; an error when no block has
// an impedance.
std::string TakeChannelTally(CEdiFile& edi, const ChannelTally& tally, bool localChosen) {
  using enum ChannelSlot::Index;
  const std::string lackingInLeftOut = LackingChannels(tally.lackingInLeftOut);
  if (tally.taken == 0) {
    return WrongFormat("The SPECTRA blocks have no " + lackingInLeftOut + ": no impedance can be estimated.");
  }
  const std::size_t all = tally.taken + tally.leftOut;
  if (tally.leftOut > 0) {
    edi.m_warnings.push_back(std::to_string(tally.leftOut) + " of the file's " + std::to_string(all) +
                             " SPECTRA blocks have no " + lackingInLeftOut +
                             ": no impedance can be estimated from them, and they are left out.");
  }
  const auto lacks = [&](int c) { return tally.lacking[static_cast<std::size_t>(c)]; };
  for (const auto& [channel, name, element] : {std::tuple{Ex, "EX", "XY"}, std::tuple{Ey, "EY", "YX"}}) {
    const std::size_t n = lacks(channel);
    if (n == 0) continue;
    edi.m_warnings.push_back(
        n == tally.taken ? std::string("The file has no ") + name + " channel: its " + element + " points are disabled."
                         : std::to_string(n) + " of the file's " + std::to_string(all) + " SPECTRA blocks have no " +
                               name + " channel: their " + element + " points are disabled.");
  }
  if (!tally.repeated.empty()) {
    std::string channels;
    for (std::size_t i = 0; i < tally.repeated.size(); ++i) {
      if (i > 0) channels += i + 1 == tally.repeated.size() ? " and " : ", ";
      channels += tally.repeated[i];
    }
    edi.m_warnings.push_back("The reference channels " + channels +
                             " of the SPECTRA blocks repeat the IDs of local channels: they are read from their own "
                             "rows and columns as the remote-reference pair.");
  }
  // The reference channels that the blocks hold.
  std::array<std::string, 2> held = tally.reference;
  if (lacks(Rx) == tally.taken) held[0].clear();
  if (lacks(Ry) == tally.taken) held[1].clear();
  TakeReferenceKind(edi, held);
  // A reference pair that every block holds is the reference, whatever
  // MAXMEAS says (other writers give their channel count there, or none).
  if (!localChosen && lacks(Rx) == 0 && lacks(Ry) == 0) edi.m_refCode = 0;
  if (edi.m_refCode == 0 && (lacks(Rx) > 0 || lacks(Ry) > 0)) {
    edi.m_refCode = 1;
    edi.m_warnings.push_back(
        "The SPECTRA blocks lack the remote-reference channels: the impedance is estimated with the local H "
        "reference.");
  } else if (edi.m_refCode == 2 && (lacks(Ex) > 0 || lacks(Ey) > 0)) {
    edi.m_refCode = 1;
    edi.m_warnings.push_back(
        "The local E reference needs EX and EY: the impedance is estimated with the local H reference.");
  }
  return "";
}

// One SPECTRA block read: given to sink (added counted) when it holds data
// and an impedance, else named in tally as left out. The error that
// refuses the file for a block whose frequency is not above 0.
std::string TakeSpectraBlock(EdiSpectraBlock& block, double empty, const std::vector<int>& channels,
                             CEdiFile::SpectraSink& sink, ChannelTally& tally, std::size_t& added) {
  if (!HoldsData(block, empty, tally)) return "";
  if (std::string error = ImpossibleFrequency(block); !error.empty()) return error;
  if (TakeBlock(block, channels, sink, tally)) {
    ++added;
    tally.freqs.emplace(block.freq, block.number);
  }
  return "";
}

// The SPECTRA block headers after the >END line at lines[end], which stands
// after the block at place.
void CountAfterEnd(const std::vector<std::string>& lines, std::size_t end, const std::string& place,
                   ChannelTally& tally) {
  for (std::size_t i = end + 1; i < lines.size(); ++i) {
    if (StartsWithNoCase(lines[i], ">SPECTRA")) ++tally.afterEnd;
  }
  tally.endAfter = place;
}

// The warnings of the SPECTRA blocks left out for want of data, of the
// lines among them that belong to none and of the blocks after a stray
// >END, each naming the blocks' places.
std::vector<std::string> SetAsideNotes(const ChannelTally& tally) {
  std::vector<std::string> notes;
  for (const ChannelTally::SetAside& a : tally.setAside) {
    notes.push_back(a.places.size() == 1 ? "SPECTRA block " + a.places[0] + " " + a.one + ": it is left out."
                                         : "SPECTRA blocks " + JoinPlaces(a.places) + " " + a.many +
                                               ": they are left out.");
  }
  notes.insert(notes.end(), tally.replaced.begin(), tally.replaced.end());
  notes.insert(notes.end(), tally.strays.begin(), tally.strays.end());
  if (tally.afterEnd > 0) {
    const bool one = tally.afterEnd == 1;
    notes.push_back("The file's >END line stands after SPECTRA block " + tally.endAfter + ", and " +
                    std::to_string(tally.afterEnd) + (one ? " more SPECTRA block follows it: it is" :
                                                            " more SPECTRA blocks follow it: they are") +
                    " left out.");
  }
  return notes;
}

// The spectra form: SPECTRA blocks one after the other up to >END, each
// brought into the stacks' channel order and packing; a block with a
// missing value (TakeOutMissing with empty) or without an impedance
// (TakeBlock) is left out. count becomes the number of blocks read, added
// the number of those given to sink; tally tells what their channels lack.
std::string ReadSpectraForm(CEdiFile::SpectraSink& sink, const std::vector<std::string>& lines, double empty,
                            std::size_t& count, std::size_t& added, ChannelTally& tally) {
  const EdiChannelMap map = EdiSpectraChannels(lines);
  count = 0;
  added = 0;
  tally = ChannelTally();
  tally.repeated = map.repeated;
  tally.reference = map.reference;
  const std::vector<int>& channels = map.slots;
  int start = 1;
  for (;;) {
    EdiSpectraBlock block = ReadEdiSpectraBlock(lines, start, count + 1);
    if (!block.error.empty()) return WrongFormat(block.error);
    if (block.next < 0) break;
    if (!map.error.empty()) return WrongFormat(map.error);
    ++count;
    if (std::string error = TakeSpectraBlock(block, empty, channels, sink, tally, added); !error.empty()) {
      return error;
    }
    const std::size_t next = static_cast<std::size_t>(block.next);
    const std::size_t header = FindLineFrom(lines, ">SPECTRA", next);
    if (next < lines.size() && EqualsNoCase(lines[next], ">END")) {
      CountAfterEnd(lines, next, BlockPlace(block), tally);
      break;
    }
    NameStrays(lines, next, header == std::string::npos ? lines.size() : header, BlockPlace(block), tally);
    if (next >= lines.size()) break;
    start = block.next;
  }
  return "";
}

// The remote site's position where the head gives none but the record has
// remote channels: that of the first remote channel's definition in the
// file (an RX or RY, or of two of a type the one with the higher ID; of
// equal IDs the later), its X and Y
// (or, for a dipole, the middle of X, Y and X2, Y2) metres north and east
// of the measurement reference (REFLAT, REFLONG of >=DEFINEMEAS; the site's
// own position where the file gives none).
void TakeRemotePosition(CEdiFile& edi, const std::vector<std::string>& lines) {
  const bool remoteChannels = !edi.m_rmtHxId.empty() || edi.m_rmtExDipole != 0.0 || edi.m_rmtEyDipole != 0.0;
  if (!remoteChannels || edi.m_refLat != 0.0 || edi.m_refLon != 0.0) return;
  std::vector<const std::string*> definitions;
  std::vector<FileChannel> channels;
  std::vector<std::string> pieces;
  for (const std::string& line : lines) {
    if (!StartsWithNoCase(line, ">EMEAS") && !StartsWithNoCase(line, ">HMEAS")) continue;
    SplitString(line, pieces, "= ");
    definitions.push_back(&line);
    channels.push_back({FiniteNumber(GetLineAfterKey(pieces, "ID")), Upper(GetLineAfterKey(pieces, "CHTYPE"))});
  }
  const std::vector<int> rank = RanksWithinType(channels);
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const std::string& type = channels[i].type;
    const bool pairType = type == "EX" || type == "EY" || type == "HX" || type == "HY";
    if (!(type == "RX" || type == "RY" || (pairType && rank[i] == 1))) continue;
    SplitString(*definitions[i], pieces, "= ");
    const auto at = [&](const char* key) { return FiniteNumber(GetLineAfterKey(pieces, key)); };
    const std::optional<double> x = at("X"), y = at("Y"), x2 = at("X2"), y2 = at("Y2");
    const double north = x2 ? (x.value_or(0.0) + *x2) / 2.0 : x.value_or(0.0);
    const double east = y2 ? (y.value_or(0.0) + *y2) / 2.0 : y.value_or(0.0);
    const LineRange section = DefineMeasSection(lines);
    const auto origin = [&](const char* key, double limit, double fallback) {
      const std::optional<std::string> text = ValueIn(lines, key, section.begin, section.end);
      const std::optional<double> degrees = text ? ParseEdiDegrees(*text) : std::nullopt;
      return degrees && std::fabs(*degrees) <= limit ? *degrees : fallback;
    };
    const double lat = origin("REFLAT", 90.0, edi.m_lat);
    const double lon = origin("REFLONG", 360.0, edi.m_lon);
    // A degree of latitude on the mean earth sphere, metres.
    constexpr double kDegree = 6371000.0 * std::numbers::pi / 180.0;
    const double across = std::cos(lat * std::numbers::pi / 180.0);
    edi.m_refLat = lat + north / kDegree;
    edi.m_refLon = across > 1e-9 ? lon + east / (kDegree * across) : lon;
    // Offsets that lead off the earth's degrees give no place.
    if (!(std::fabs(edi.m_refLat) <= 90.0 && std::fabs(edi.m_refLon) <= 360.0)) edi.m_refLat = edi.m_refLon = 0.0;
    return;
  }
}

// NFREQ of the >=SPECTRASECT section, when the file gives it, against the
// blocks the file holds (count: those read and those after a stray >END,
// which are named).
std::string CheckBlockCount(const std::vector<std::string>& lines, std::size_t count) {
  const SpectraSection section = ReadSpectraSection(lines);
  if (!section.frequencies) return "";
  const std::optional<int32_t> nfreq = exchange_detail::ParseInt(*section.frequencies);
  if (!nfreq) return WrongFormat("NFREQ=" + *section.frequencies + " is not a number.");
  if (*nfreq != static_cast<int64_t>(count)) {
    return WrongFormat("NFREQ=" + std::to_string(*nfreq) + " but the file holds " + std::to_string(count) +
                       " SPECTRA blocks.");
  }
  return "";
}

// The spectra form read while the lines come in, by the rules of
// ReadSpectraForm: each block is read once the next block begins (or the
// file ends) and only its lines are held meanwhile. Every other line is kept
// for the readers of the head, the definitions and the impedance form; a run
// of blocks leaves one line ">SPECTRA" among them where it stood, so that a
// section before the blocks still ends there. The channel order and the
// mark of a missing value are those of the lines before the first block;
// Finish tells whether the whole file gives others.
class SpectraStream {
 public:
  explicit SpectraStream(CEdiFile::SpectraSink& sink) : m_sink(sink) {}

  void Take(std::string_view line) {
    const std::size_t index = m_line++;
    if (!m_done && index > 0 && StartsWithNoCase(line, ">SPECTRA")) {
      if (!m_window.empty()) ReadWindow();
      if (!m_done) {
        if (!m_haveChannels) {
          m_channels = EdiSpectraChannels(kept);
          m_empty = edi_detail::EmptyMark(kept);
          m_haveChannels = true;
          tally.repeated = m_channels.repeated;
          tally.reference = m_channels.reference;
          if (!m_channels.error.empty()) {
            error = WrongFormat(m_channels.error);
            m_done = true;
          }
        }
        if (!m_done) {
          m_window.emplace_back(line);
          ++m_windowNumber;
          return;
        }
      }
    }
    if (m_ended && StartsWithNoCase(line, ">SPECTRA")) ++tally.afterEnd;
    if (!m_window.empty()) {
      m_window.emplace_back(line);
      return;
    }
    kept.emplace_back(line);
    m_marked = false;
  }

  // After the last line. False when the blocks were read (or refused) with
  // another channel order or mark of a missing value than the whole file
  // gives (its definitions or its EMPTY follow its data).
  bool Finish() {
    if (!m_window.empty()) ReadWindow();
    return !m_haveChannels || (EdiSpectraChannels(kept) == m_channels && edi_detail::EmptyMark(kept) == m_empty);
  }

  std::vector<std::string> kept;
  std::string error;       // of the first block that could not be read
  std::size_t count = 0;   // blocks read
  std::size_t added = 0;   // blocks given to the sink
  ChannelTally tally;      // what the channels of the blocks with data lack

 private:
  void ReadWindow() {
    EdiSpectraBlock block = edi_detail::ReadSpectraBlockAt(m_window, 0, m_windowNumber);
    std::size_t rest = 0;  // the first held line that is not the block's
    if (!block.error.empty()) {
      error = WrongFormat(block.error);
      m_done = true;
    } else {
      ++count;
      error = TakeSpectraBlock(block, m_empty, m_channels.slots, m_sink, tally, added);
      if (!error.empty()) m_done = true;
      if (!m_marked) kept.emplace_back(">SPECTRA");
      m_marked = true;
      rest = static_cast<std::size_t>(block.next);
      if (rest < m_window.size() && EqualsNoCase(m_window[rest], ">END")) {
        m_done = true;
        m_ended = true;
        tally.endAfter = BlockPlace(block);
      } else if (error.empty()) {
        NameStrays(m_window, rest, m_window.size(), BlockPlace(block), tally);
      }
    }
    for (std::size_t i = rest; i < m_window.size(); ++i) {
      kept.push_back(std::move(m_window[i]));
      m_marked = false;
    }
    m_window.clear();
  }

  CEdiFile::SpectraSink& m_sink;
  EdiChannelMap m_channels;
  double m_empty = 0.0;               // with the channels: the mark of a missing value
  bool m_haveChannels = false;
  std::vector<std::string> m_window;  // the block being read, header first
  std::size_t m_windowNumber = 0;     // its place among the file's SPECTRA blocks
  std::size_t m_line = 0;             // lines taken so far
  bool m_done = false;                // no more blocks are read
  bool m_ended = false;               // by the >END line after a block
  bool m_marked = false;              // kept ends with the mark of a run of blocks
};

// Room for count entries in a list when the system grants it; a count
// beyond what it grants is left to the list's growth.
template <typename List>
void TryReserve(List& list, std::size_t count) {
  try {
    list.reserve(count);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
}

// Keeps the spectra form's frequencies in lists for the record, sized once
// from the count of block headers (room that is never written to costs no
// memory), so that a large file's lists are not grown by copying.
class RecordSink final : public CEdiFile::SpectraSink {
 public:
  void Expect(std::size_t count) override {
    TryReserve(m_freqs, count);
    TryReserve(m_angles, count);
    TryReserve(m_bandwidths, count);
    TryReserve(m_spectra, count);
    for (auto* flags : {&m_rhoFlags, &m_phsFlags}) {
      for (std::vector<bool>& list : *flags) TryReserve(list, count);
    }
    TryReserve(m_tipperFlags, count);
  }
  void Add(CEdiFile::SpectraEntry&& e) override {
    m_tipperFlags.push_back(e.tipper);
    m_freqs.push_back(e.freq);
    m_angles.push_back(e.angle);
    m_bandwidths.push_back(e.bandwidth);
    m_spectra.push_back(e.stack);
    m_rhoFlags[0].push_back(e.rhoX);
    m_rhoFlags[1].push_back(e.rhoY);
    m_phsFlags[0].push_back(e.phsX);
    m_phsFlags[1].push_back(e.phsY);
  }
  void Reset() override { *this = RecordSink(); }
  // The lists into the record, when there are any.
  void MoveInto(CEdiFile& edi) {
    if (m_freqs.empty()) return;
    edi.m_freqs = std::move(m_freqs);
    edi.m_rotAngles = std::move(m_angles);
    edi.m_bandwidths = std::move(m_bandwidths);
    edi.m_spectra = std::move(m_spectra);
    edi.m_rhoFlags = std::move(m_rhoFlags);
    edi.m_phsFlags = std::move(m_phsFlags);
    edi.m_tipperFlags = std::move(m_tipperFlags);
  }

 private:
  std::vector<double> m_freqs;
  std::vector<double> m_angles;
  std::vector<double> m_bandwidths;
  std::vector<CCrossPow> m_spectra;
  CEdiFile::FlagLists m_rhoFlags;
  CEdiFile::FlagLists m_phsFlags;
  std::vector<bool> m_tipperFlags;
};

// The number of SPECTRA block headers from the stream's position on: lines
// after the first that begin with ">SPECTRA".
std::size_t CountBlockHeaders(std::istream& in) {
  std::size_t index = 0;
  std::size_t count = 0;
  exchange_detail::ForEachTrimmedLine(in, [&](std::string_view line) {
    if (index++ > 0 && StartsWithNoCase(line, ">SPECTRA")) ++count;
  });
  return count;
}

}  // namespace

std::string CEdiFile::Read(std::istream& in, double defaultDipole) {
  RecordSink sink;
  const std::string error = Read(in, defaultDipole, sink);
  sink.MoveInto(*this);
  return error;
}

std::string CEdiFile::Read(const std::string& path, double defaultDipole, SpectraSink& sink) {
  if (const std::string why = ReadRefusal(path); !why.empty()) return std::string(kOpenFailed) + ": " + why + ".";
  RegularFileStream in(path);
  return Read(in, defaultDipole, sink);
}

std::string CEdiFile::Read(std::istream& in, double defaultDipole, SpectraSink& sink) {
  if (!in) return kOpenFailed;
  // The spectra blocks are read as the lines come in where the stream can
  // be read again from its start, for the rare file that defines its
  // channels after its data; otherwise all lines are read first.
  const std::istream::pos_type start = in.tellg();
  std::vector<std::string> lines;
  std::optional<std::string> spectraError;  // set when the blocks were read while streaming
  std::size_t count = 0;  // SPECTRA blocks read
  std::size_t added = 0;  // of them, those with data
  ChannelTally tally;     // what the channels of those with data lack
  std::vector<std::string> damaged;  // lines that hold a NUL byte
  if (start != std::istream::pos_type(-1)) {
    sink.Expect(CountBlockHeaders(in));
    if (in.bad()) return kOpenFailed;
    in.clear();
    in.seekg(start);
    SpectraStream stream(sink);
    exchange_detail::ForEachTrimmedLine(in, [&](std::string_view line) {
      if (line.find('\0') != std::string_view::npos) damaged.emplace_back(line);
      stream.Take(line);
    });
    if (in.bad()) return kOpenFailed;
    if (stream.Finish()) {
      lines = std::move(stream.kept);
      spectraError = std::move(stream.error);
      count = stream.count;
      added = stream.added;
      tally = stream.tally;
    } else {
      sink.Reset();
      in.clear();
      in.seekg(start);
    }
  }
  if (!spectraError) {
    lines = exchange_detail::ReadTrimmedLines(in);
    if (in.bad()) return kOpenFailed;
    damaged.clear();
    for (const std::string& line : lines) {
      if (line.find('\0') != std::string::npos) damaged.push_back(line);
    }
  }

  m_warnings.clear();
  // A text file holds no NUL byte: where one stands the file is damaged,
  // and a key or block header it falls in is no longer found. (A file
  // whose every line holds them is no text: TextProblem names it.) Said
  // with the reader's error too, which it may explain.
  std::string damage;
  if (!damaged.empty() && damaged.size() < lines.size()) {
    std::vector<std::string> shown;
    for (const std::string& line : damaged) shown.push_back("\"" + edi_detail::Printable(line) + "\"");
    damage = damaged.size() == 1
                 ? "The line " + shown[0] + " holds a NUL byte: the file is damaged there, and what the line says "
                   "may be lost."
                 : std::to_string(damaged.size()) + " lines hold NUL bytes: the file is damaged there, and what "
                   "they say may be lost: " + JoinPlaces(shown) + ".";
    m_warnings.push_back(damage);
  }
  const double empty = edi_detail::EmptyMark(lines);
  ReadHead(*this, lines, empty);
  ReadMeasurements(*this, lines, defaultDipole);

  m_freqs.clear();
  m_rotAngles.clear();
  m_bandwidths.clear();
  m_spectra.clear();
  m_impedances.clear();
  m_rhoFlags = {};
  m_phsFlags = {};
  m_tipperFlags.clear();

  EdiValueBlock freqs = ReadEdiBlock(lines, "FREQ");
  std::string error;
  if (freqs.found) {
    sink.Reset();
    count = added = 0;
    DropRepeatedDefinitions(*this, lines);
    error = ReadImpedanceForm(*this, lines, std::move(freqs), empty);
  } else {
    if (!spectraError) spectraError = ReadSpectraForm(sink, lines, empty, count, added, tally);
    error = !spectraError->empty() ? *spectraError : CheckBlockCount(lines, count + tally.afterEnd);
    const std::vector<std::string> notes = SetAsideNotes(tally);
    if (error.empty() && count > 0 && added == 0 && tally.leftOut == 0) {
      std::string all;
      for (const std::string& note : notes) all += " " + note;
      error = WrongFormat(tally.onlyEmpty ? std::string(kAllMissing)
                                          : "No SPECTRA block of the file holds data." + all);
    }
    // The reference code of the head is known now; a local reference that
    // the head names holds over the file's reference pair.
    const std::string refType = GetKeyValue(lines, "REFTYPE", "=\"", "");
    const bool localChosen = EqualsNoCase(refType, "LOCH") || EqualsNoCase(refType, "LOCE");
    if (error.empty() && count > 0) error = TakeChannelTally(*this, tally, localChosen);
    m_warnings.insert(m_warnings.end(), notes.begin(), notes.end());
  }
  if (!error.empty()) return damage.empty() ? error : error + " " + damage;
  TakeRemotePosition(*this, lines);
  if (m_freqs.empty() && added == 0) {
    const std::string problem = exchange_detail::TextProblem(lines);
    return WrongFormat("The file holds no frequency" + (problem.empty() ? "" : "; " + problem) + ".");
  }
  if (std::none_of(lines.begin(), lines.end(), [](const std::string& line) { return EqualsNoCase(line, ">END"); })) {
    m_warnings.push_back("The file has no >END line: it may be cut short, and what followed is missing.");
  }
  return "";
}
