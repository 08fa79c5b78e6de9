// Parallel-noise processing: two channels of one box record the same field,
// so the part of each channel's power that the other does not share is its
// own noise. Per target frequency and channel pair the auto and cross powers
// of the calibrated window spectra are summed over every enabled record.
#include "libprs/mt/noise/ParNoise.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>

#include "libprs/common/FileHelpers.h"
#include "libprs/common/Zr7FileHead.h"
#include "libprs/common/Zr7TsFile.h"

namespace {

bool HasHzChannel(const TsDatasetItem& g) {
  return g.local.m_nch == 5 && !g.local.m_hzCoil.empty();
}

bool AllHaveHz(const std::vector<TsDatasetItem>& groups) {
  return std::all_of(groups.begin(), groups.end(), HasHzChannel);
}

// Position of a channel number in the channel list; -1 when absent.
int PositionOf(const std::vector<int32_t>& channels, int32_t channel) {
  const auto it = std::find(channels.begin(), channels.end(), channel);
  return it == channels.end() ? -1 : static_cast<int>(it - channels.begin());
}

// The pairs as positions in the channel list (and so in the spectra); a
// pair whose channel is missing ends the pairs that are summed.
std::vector<std::pair<int, int>> PairPositions(const std::vector<std::pair<int32_t, int32_t>>& pairs,
                                               const std::vector<int32_t>& channels) {
  std::vector<std::pair<int, int>> positions;
  for (const auto& [a, b] : pairs) {
    const int pa = PositionOf(channels, a), pb = PositionOf(channels, b);
    if (pa < 0 || pb < 0) break;
    positions.emplace_back(pa, pb);
  }
  return positions;
}

// The buffers of one record's channels and spectra, kept from record to
// record.
struct RecordBuffers {
  std::vector<std::vector<float>> data;
  SpecStore store;
  std::vector<bool> flags;
};

// The windows of channel position p at entry j of level k; null when the
// spectra have none.
const std::vector<std::complex<double>>* Windows(const SpecStore& store, int p, size_t k, size_t j) {
  const auto c = static_cast<size_t>(p);
  if (c >= store.size() || k >= store[c].size() || j >= store[c][k].size()) return nullptr;
  return &store[c][k][j];
}

// The windows of each pair at entry j of level k added into the pair's
// accumulator.
void AddPairs(const SpecStore& store, size_t k, size_t j, const std::vector<std::pair<int, int>>& positions,
              std::vector<CParNoiseAcc>& accumulators) {
  for (size_t p = 0; p < positions.size() && p < accumulators.size(); ++p) {
    const auto* first = Windows(store, positions[p].first, k, j);
    const auto* second = Windows(store, positions[p].second, k, j);
    if (!first || !second) break;
    accumulators[p].Add(*first, *second);
  }
}

// The spectra of one record of file, calibrated by plan, added at every
// target frequency of the plan.
void AddRecord(CParNoise& test, const CSpecPlan& plan, const CZr7TsFile& file,
               const std::vector<std::pair<int, int>>& positions, RecordBuffers& buffers) {
  // A file of fewer channels than the test gives spectra for its own.
  buffers.data.assign(file.m_chData.begin(),
                      file.m_chData.begin() +
                          static_cast<std::ptrdiff_t>(std::min(file.m_chData.size(), test.m_channels.size())));
  plan.CalcSpectra(buffers.data, buffers.store, buffers.flags);
  for (size_t k = 0; k < plan.m_levels.size(); ++k) {
    const std::vector<CSpecFreq>& entries = plan.m_levels[k].m_freqs;
    for (size_t j = 0; j < entries.size(); ++j) {
      const auto acc = test.m_freqMap.find(entries[j].m_freq);
      if (acc != test.m_freqMap.end()) AddPairs(buffers.store, k, j, positions, acc->second);
    }
  }
}

// Every enabled record of group's file added into test's accumulators;
// damaged records are skipped and their indices put in damaged; cut names
// a file that ends inside a record (CZr7TsFile::CutRecordNote).
std::string AddGroup(CParNoise& test, const TsDatasetItem& group, bool hasHz,
                     const std::vector<std::pair<int, int>>& positions, RecordBuffers& buffers,
                     std::vector<int32_t>& damaged, std::string& cut) {
  CZr7TsFile file;
  file.SetChannelMask({true, true, true, true, hasHz});
  // A sample no box can record makes the record damaged.
  file.SetSampleLimit(kTsBoxSampleLimit);
  if (!file.Open(group.local.m_path, false)) return "Failed to Open File " + group.local.m_path;
  cut = file.CutRecordNote();
  const int planIndex = test.FindSpecPlan(group.local.m_sampleRate);
  bool calibrated = false;
  for (int32_t index = 0; index < file.m_head.nrec; ++index) {
    if (const int status = file.ReadRecord(index); status != 0) {
      if (status != kTsRecordDamaged) return file.m_lastError;
      damaged.push_back(index);
      continue;
    }
    if (!file.m_recInfo.enabled) continue;
    // The calibration depends on the group only: made at its first enabled
    // record.
    if (!calibrated) {
      if (std::string e = test.ApplyCalibration(planIndex, group, RefChoice::ParallelTest, true); !e.empty())
        return e;
      calibrated = true;
    }
    AddRecord(test, test.m_plans[static_cast<size_t>(planIndex)], file, positions, buffers);
  }
  return "";
}

}  // namespace

std::string CParNoise::Process(const std::vector<TsDatasetItem>& groups,
                               const std::string& calibrationFolder, double minFreq,
                               std::string* notes) {
  if (notes) notes->clear();
  try {
    m_calFolder = calibrationFolder;
    if (std::string e = PrepareDataset(groups, minFreq); !e.empty()) return e;
    // A position that is not a number reaches nothing of the noise: the test
    // takes its place from the files that give it, and the rest are named.
    if (notes) {
      for (const TsDatasetItem& g : groups) {
        std::string list;
        for (const std::string& n : g.local.ImpossibleNumbers(CZr7FileHead::kPosition))
          list += (list.empty() ? "" : ", ") + n;
        if (!list.empty()) *notes += "Not used: the impossible " + list + " in the head of " + g.local.m_path + "\n";
      }
    }
    m_dummyCoils = 0;
    if (std::string e = ComputeNoise(groups, AllHaveHz(groups), notes); !e.empty()) return e;
    // Noise of coils without their own response is not the coils' noise.
    if (notes && m_dummyCoils != 0) {
      *notes += "Parallel-noise test " + (m_siteName.empty() ? GetFileName(groups.front().local.m_path) : m_siteName) +
                ": dummy coil calibration (" + DummyCoilChannels(m_dummyCoils) + "): its magnetic noise is not "
                "calibrated\n";
    }
    return "";
  } catch (const std::exception& e) {
    return std::string("Processing failed: ") + e.what();
  } catch (...) {
    return "Processing failed";
  }
}

std::string CParNoise::PrepareDataset(const std::vector<TsDatasetItem>& groups, double minFreq) {
  if (groups.empty()) return "Dataset is empty!";
  // The dipole lengths reach the electric noise; a length that is not
  // finite would make it one.
  for (const TsDatasetItem& g : groups) {
    const std::string number = g.local.ImpossibleNumber(CZr7FileHead::kDipoles);
    if (!number.empty()) return "Impossible " + number + " in " + g.local.m_path;
  }
  const bool allHz = AllHaveHz(groups);
  const CZr7FileHead& first = groups.front().local;
  int32_t channels = first.m_nch;
  if (channels == 5 && !allHz) channels = 4;

  // The channels are numbered by their calibration slots.
  using enum ChannelSlot::Index;
  m_pairs = {{Ex, Ey}};
  m_channels = {Ex, Ey};
  if (channels > 3) {
    m_channels.insert(m_channels.end(), {Hx, Hy});
    m_pairs.emplace_back(Hx, Hy);
  }
  if (channels == 5) {
    m_channels.push_back(Hz);
    m_pairs.emplace_back(Hx, Hz);
  }

  m_boxSn = first.m_boxSn;
  m_eGain = first.m_eGain;
  m_hGain = first.m_hGain;
  m_lineFreq = first.m_lineFreq;
  // The place from the first file that gives each number as one (0 when
  // none does).
  const auto firstFinite = [&](double CZr7FileHead::*number) {
    for (const TsDatasetItem& g : groups)
      if (std::isfinite(g.local.*number)) return g.local.*number;
    return 0.0;
  };
  m_lat = firstFinite(&CZr7FileHead::m_lat);
  m_lon = firstFinite(&CZr7FileHead::m_lon);
  m_elev = firstFinite(&CZr7FileHead::m_elev);
  m_comment = first.m_comment;
  m_siteName = first.m_siteName;
  m_exDipole = first.m_exDipole;
  m_eyDipole = first.m_eyDipole;
  m_hxCoil = first.m_hxCoil;
  m_hyCoil = first.m_hyCoil;
  m_hzCoil = allHz ? first.m_hzCoil : std::string();

  std::set<std::string> names;
  std::set<int32_t> rates;
  m_startTime = first.m_startTime;
  m_endTime = 0;
  for (const TsDatasetItem& g : groups) {
    const CZr7FileHead& d = g.local;
    names.insert(d.m_path);
    rates.insert(d.m_sampleRate);
    m_startTime = std::min(m_startTime, d.m_startTime);
    // Where the records end: a file with a gap ends after its last record.
    m_endTime = std::max(m_endTime, d.EndTime());
  }
  m_fileNames.assign(names.begin(), names.end());
  SetupPlans(rates, minFreq);

  m_freqMap.clear();
  for (const CSpecPlan& plan : m_plans)
    for (const CSpecLevel& level : plan.m_levels)
      for (const CSpecFreq& e : level.m_freqs)
        m_freqMap.try_emplace(e.m_freq, std::vector<CParNoiseAcc>(m_pairs.size()));
  return "";
}

std::string CParNoise::ComputeNoise(const std::vector<TsDatasetItem>& groups, bool hasHz,
                                    std::string* notes) {
  const std::vector<std::pair<int, int>> positions = PairPositions(m_pairs, m_channels);
  RecordBuffers buffers;
  std::string skipped;
  for (const TsDatasetItem& group : groups) {
    std::vector<int32_t> damaged;
    std::string cut;
    if (std::string e = AddGroup(*this, group, hasHz, positions, buffers, damaged, cut); !e.empty()) return e;
    if (!cut.empty()) skipped += cut + "\n";
    if (!damaged.empty()) skipped += SkippedRecordsText(group.local.m_path, damaged) + "\n";
  }
  // A test whose every record was damaged (or disabled) has not one window
  // summed: it has no result, as a site without a stack has none, and is
  // not kept. Named by its test id, else by its first file.
  const bool summed = std::any_of(m_freqMap.begin(), m_freqMap.end(), [](const auto& entry) {
    return std::any_of(entry.second.begin(), entry.second.end(), [](const CParNoiseAcc& a) { return a.m_count > 0; });
  });
  if (!summed) {
    const std::string name = m_siteName.empty() ? GetFileName(groups.front().local.m_path) : m_siteName;
    std::string why = (notes ? *notes : std::string()) + skipped;
    while (!why.empty() && why.back() == '\n') why.pop_back();
    if (notes) notes->clear();
    return name + ": no result: not one record of its files gave a spectrum" + (why.empty() ? "" : ":\n" + why);
  }
  if (notes) *notes += skipped;
  return "";
}
