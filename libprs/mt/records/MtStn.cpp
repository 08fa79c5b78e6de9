// Site record: copying and plan look-ups.
#include "libprs/mt/records/MtStn.h"

#include <utility>

CMtStn::CMtStn(const CMtStn& other) : CMtStnBase() { *this = other; }

CMtStn& CMtStn::operator=(const CMtStn& other) {
  if (this == &other) return *this;
  // The base assignment would overwrite the calibration folder, so it is moved aside first and
  // restored afterwards.
  std::string calFolder = std::move(m_calFolder);
  CMtStnBase::operator=(other);
  m_calFolder = std::move(calFolder);
  MtStnData::operator=(other);
  return *this;
}

void CMtStn::GetPlanFreqs(int32_t rate, std::vector<double>& freqs) const {
  freqs.clear();
  for (const CSpecPlan& plan : m_plans) {
    // The integer rate is widened to double and compared exactly: a plan rate of 75.0 matches 75,
    // one of 75.5 never does.
    if (plan.m_rate != static_cast<double>(rate)) continue;
    for (const CSpecLevel& level : plan.m_levels)
      for (const CSpecFreq& entry : level.m_freqs) freqs.push_back(entry.m_freq);
  }
}
