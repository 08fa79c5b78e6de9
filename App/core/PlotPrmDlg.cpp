// The logic of "Display Settings".
#include "App/core/PlotPrmDlg.h"

void CPlotPrmDlg::OnDefault() {
  const double tipMax = m_tipMax;
  const double tipMin = m_tipMin;
  *this = CPlotPrmDlg();
  m_tipMax = tipMax;
  m_tipMin = tipMin;
}
