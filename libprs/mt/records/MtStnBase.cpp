// Common part of a site and a noise test.
#include "libprs/mt/records/MtStnBase.h"

#include <cstdint>
#include <string>

#include "libprs/common/TimeHelpers.h"

void CMtStnBase::Serialize(CArchive& /*ar*/) {}

void CMtStnBase::SetupPlans(const std::set<int32_t>& rates, double minFreq) {
  m_plans.assign(rates.size(), CSpecPlan());
  if (rates.empty()) return;
  const bool has75 = *rates.begin() == 75;
  size_t i = 0;
  for (auto it = rates.rbegin(); it != rates.rend(); ++it, ++i)
    // The rates are the box's (file heads are checked when read for
    // processing), and each of those has a band.
    (void)m_plans[i].SetupForRate(*it, has75, minFreq);
}

int CMtStnBase::FindSpecPlan(int32_t rate) const {
  for (size_t i = 0; i < m_plans.size(); ++i)
    if (static_cast<int64_t>(m_plans[i].m_rate + 0.5) == rate) return static_cast<int>(i);
  return -1;
}

std::string CMtStnBase::GetShortNoiseTitle() const {
  std::string title = "Short Circuit Noise Test - Box SN :" + std::to_string(m_boxSn) +
                      "; E Gain: " + std::to_string(m_eGain) + "; H Gain: " +
                      std::to_string(m_hGain) + "; " +
                      TimeToZoneString(m_startTime, true, false);
  if (!m_siteName.empty()) title += "; Test ID: " + m_siteName;
  return title;
}
