// The colour level range dialog's logic.
#include "App/core/SetImgClrLvlDlg.h"

#include <cmath>
#include <utility>

bool CSetImgClrLvlDlg::OnOK() {
  // Reversed bounds are accepted by exchanging them first; only equal bounds fail the next check.
  if (m_min >= m_max) std::swap(m_min, m_max);
  if (m_min == m_max || (m_logUniform && m_min <= 0.0)) {
    m_ui->Message(" Max Val should greater than min val and Min Val should gteater than 0 if log uniform!");
    return false;
  }
  const size_t n = m_levels.size();
  if (n == 1) m_levels[0] = m_min;
  const double lo = m_logUniform ? std::log10(m_min) : m_min;
  const double hi = m_logUniform ? std::log10(m_max) : m_max;
  // The n >= 2 guard keeps n - 1 from being zero. Example: three levels from 1 to 100 with "Log.
  // Uniform" give lo 0 and hi 2, so 1, 10, 100; linear from 0 to 10 gives 0, 5, 10.
  for (size_t k = 0; n >= 2 && k < n; ++k) {
    const double level = lo + static_cast<double>(k) * (hi - lo) / static_cast<double>(n - 1);
    m_levels[k] = m_logUniform ? std::pow(10.0, level) : level;
  }
  return true;
}
