// Section image parameters: the default colour table, the table as the
// settings show it, and their archive record.
#include "libprs/plot/ImgPrm.h"

#include <array>
#include <cmath>

#include "libprs/plot/EmapSection.h"
#include "platform/archive/Archive.h"

namespace {

// The default section colours, lowest level first: red through orange,
// yellow, greens and cyans to blue and dark blue.
constexpr std::array<uint32_t, 12> kDefaultColours = {0xff0000, 0xff7f00, 0xffff00, 0xadff2f, 0x7fff00, 0x00ff00,
                                                      0x00ff7f, 0x00ffff, 0x00cccc, 0x007fff, 0x0000ff, 0x000099};

// The finest step between two levels of the default table: values that
// differ by less (a uniform earth, or one read to a fraction of its error
// bars) share one colour instead of being spread over the rainbow as
// layers. In decades for logarithmic values (about 5 %, what the sound
// estimates of a site differ by from one frequency to the next where their
// channels carry a percent of noise), else as a share of the values.
constexpr double kMinLogStep = 0.02;
constexpr double kMinLinearShare = 0.05;

}  // namespace

CImgPrm::CImgPrm() = default;

bool CImgPrm::SetDefaultColors(const std::vector<SectionColumn>& columns) {
  double min = 0.0;
  double max = 0.0;
  if (!GetColumnsValueRange(columns, min, max, m_logValue)) return false;
  const double count = static_cast<double>(kDefaultColours.size());
  const double mid = 0.5 * (min + max);
  const double least = m_logValue ? kMinLogStep : std::max(kMinLinearShare * std::abs(mid), 1e-9);
  double step = (max - min) / count;
  if (!(step >= least)) {
    // Too narrow a range for the whole table: the finest step, the values'
    // middle in the middle of one interval, so that values within a step
    // of each other read as one colour.
    step = least;
    min = mid - (std::floor(count / 2.0) - 0.5) * step;
  }
  m_colors.assign(kDefaultColours.begin(), kDefaultColours.end());
  m_levels.clear();
  // The largest value is no level: the top interval runs from the last level up.
  for (size_t i = 0; i < kDefaultColours.size(); ++i) m_levels.push_back(min + static_cast<double>(i) * step);
  return true;
}

bool CImgPrm::GetColorTable(std::vector<double>& levels, std::vector<DcColor>& colours) const {
  levels.clear();
  colours.clear();
  if (m_colors.size() != m_levels.size()) return false;
  for (size_t i = 0; i < m_levels.size(); ++i) {
    levels.push_back(m_logValue ? std::pow(10.0, m_levels[i]) : m_levels[i]);
    colours.push_back(DcColor::FromRgb(m_colors[i]));
  }
  return true;
}

void CImgPrm::ClearRanges() {
  m_colors.clear();
  m_levels.clear();
  m_depthMin = 0.0;
  m_depthMax = 0.0;
  m_depthFixed = false;
  m_tableFixed = false;
}

std::string CImgPrm::GetYAxisTitle() const {
  return m_elevation ? "Elevation(m)" : m_depthTitle;
}

void CImgPrm::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    const size_t n = m_levels.size();
    ar.WriteU32(static_cast<uint32_t>(n));
    ar.WriteBool(m_logDepth);
    ar.WriteF64(m_depthMin);
    ar.WriteF64(m_depthMax);
    ar.WriteBool(m_elevation);
    ar.WriteBool(m_markSites);
    ar.WriteU32(0);
    ar.WriteU32(0);
    for (double level : m_levels) ar.WriteF64(level);
    // One colour per level, so that the record reads back whole.
    for (size_t i = 0; i < n; ++i) {
      const uint32_t c = i < m_colors.size() ? m_colors[i] : 0;
      ar.WriteU8(static_cast<uint8_t>(c >> 16));
      ar.WriteU8(static_cast<uint8_t>(c >> 8));
      ar.WriteU8(static_cast<uint8_t>(c));
      ar.WriteU8(static_cast<uint8_t>(c >> 24));
    }
    return;
  }
  const uint32_t n = ar.ReadU32();
  const bool logDepth = ar.ReadBool();
  const double depthMin = ar.ReadF64();
  const double depthMax = ar.ReadF64();
  const bool elevation = ar.ReadBool();
  const bool markSites = ar.ReadBool();
  ar.ReadU32();
  ar.ReadU32();
  ar.CheckCount(n, 8 + 4, "section colour table");
  std::vector<double> levels(n);
  for (double& level : levels) level = ar.ReadF64();
  std::vector<uint32_t> colours(n);
  for (uint32_t& c : colours) {
    const uint32_t red = ar.ReadU8();
    const uint32_t green = ar.ReadU8();
    const uint32_t blue = ar.ReadU8();
    const uint32_t fourth = ar.ReadU8();
    c = (fourth << 24) | (red << 16) | (green << 8) | blue;
  }
  m_logDepth = logDepth;
  m_depthMin = depthMin;
  m_depthMax = depthMax;
  m_elevation = elevation;
  m_markSites = markSites;
  m_levels = std::move(levels);
  m_colors = std::move(colours);
}
