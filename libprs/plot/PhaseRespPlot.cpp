#include "libprs/plot/PhaseRespPlot.h"

#include "libprs/plot/detail/PageParts.h"
#include "platform/dc/Dc.h"

CPhaseRespPlot::CPhaseRespPlot() {
  m_frames[1].SetTitles("Phase Response ", "Frequency(Hz)", "Phase(Deg)", {}, "");
  for (CPlotFrame& frame : m_frames) {
    frame.SetRange(1, 100000, -180, 180, true, false, true, false, 0, 0);
    frame.m_yDivs = 8;
  }
}

void CPhaseRespPlot::Draw(Dc& dc, const DcRect& page) {
  const DcRect area = plot_detail::DrawPageTitle(dc, page, m_title, true);
  const int symbol = dc.GetTextMetrics().aveCharWidth;
  const int mid = area.left + area.Width() / 2;
  m_frames[0].SetLayout({area.left, area.top, mid, area.bottom}, symbol);
  m_frames[1].SetLayout({mid, area.top, area.right, area.bottom}, symbol);
  plot_detail::MatchFrames(dc, {&m_frames[0], &m_frames[1]});
  m_frames[0].Draw(dc, false, kDcBlack, "");
  m_frames[1].Draw(dc, false, kDcBlack, "");
}
