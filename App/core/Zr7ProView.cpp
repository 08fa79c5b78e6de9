// The view's drawing: the page of each display mode filled from the document,
// ranged and drawn, the status-bar hint, and the overlay of a drag.
#include "App/core/Zr7ProView.h"

#include <string>
#include <vector>

#include "App/core/Zr7ProDoc.h"
#include "libprs/plot/EmapSection.h"
#include "libprs/plot/MtCurvePlot.h"
#include "libprs/plot/MultiSitePlot.h"
#include "libprs/plot/ParNoisePlot.h"
#include "libprs/plot/PhaseRespPlot.h"
#include "libprs/plot/PlotFrame.h"
#include "libprs/plot/PolarPlot.h"
#include "libprs/plot/ShortNoisePlot.h"
#include "libprs/plot/SiteMapPlot.h"
#include "libprs/plot/StackPlot.h"
#include "libprs/plot/TipperPlot.h"
#include "libprs/plot/TsPlot.h"

namespace {

// The pages draw what the document holds and never change it: each takes the
// document as const and its own page, which keeps what it drew (curves,
// layout on the window) for the clicks that follow.

void DrawSiteCurves(const CZr7ProDoc& doc, CMtCurvePlot& page, Dc& dc, const DcRect& client) {
  const CMtStn* site = doc.GetCurStn();
  if (!site) return;
  // A site without results draws nothing: the page would still hold the
  // curves of the site it showed before.
  if (page.Fill(doc.Sites(), doc.CurStn(), site->GetTitle(doc.CurStn(), false), site->m_impRefType,
                doc.m_bStaticShiftView, doc.m_phaseMin >= -90.0, site->m_teTmMode)) {
    page.SetRange(doc.Settings());
    page.Draw(dc, client);
  }
}

void DrawImpedancePolars(const CZr7ProDoc& doc, CPolarPlot& page, Dc& dc, const DcRect& client) {
  const CMtStn* site = doc.GetCurStn();
  if (!site) return;
  // Only frequencies whose four points are all switched on.
  // The current site exists (checked above): the page is always filled.
  (void)page.Fill(doc.Sites(), doc.CurStn(), site->GetTitle(doc.CurStn(), false), site->m_impRefType, false);
  page.DrawImpedance(dc, client);
}

void DrawTipperCurves(const CZr7ProDoc& doc, CTipperPlot& page, Dc& dc, const DcRect& client) {
  const CMtStn* site = doc.GetCurStn();
  if (!site) return;
  // The current site exists (checked above): the page is always filled.
  (void)page.Fill(doc.Sites(), doc.CurStn(), site->GetTitle(doc.CurStn(), true), site->m_tipRefType);
  page.SetRange(doc.Settings());
  page.Draw(dc, client);
}

// The tipper polars: one diagram per frequency with a stack whose tipper is
// switched on. The figure is the tipper of the local-E estimate, whatever
// reference the site's tipper uses; the strike is that of the site's
// reference.
void DrawTipperPolars(const CZr7ProDoc& doc, CPolarPlot& page, Dc& dc, const DcRect& client) {
  const CMtStn* site = doc.GetCurStn();
  if (!site) return;
  page.m_title = site->GetTitle(doc.CurStn(), false);
  page.m_diagrams.clear();
  for (const CMtFreq& rec : site->m_freqs) {
    if (!rec.HasStack() || !rec.m_bTipper) continue;
    double strike = 0.0;
    double error = 0.0;
    rec.m_crossPow.GetTipperStrike(strike, error, site->m_tipRefType, rec.m_angle);
    page.m_diagrams.emplace_back(rec.m_freq, rec.m_angle, strike, rec.m_crossPow.CalcTipper(ImpRefType::LocalE),
                                 rec.m_bTipper);
  }
  page.m_siteEnabled = site->m_enabled;
  page.DrawTipper(dc, client);
}

void DrawMultiSite(const CZr7ProDoc& doc, CMultiSitePlot& page, Dc& dc, const DcRect& client, DisplayMode mode) {
  // The curve kind of each multi-site mode (the fill keeps the kind); the YX
  // phase is shown in the XY quadrant unless the phase axis reaches below -90
  // degrees.
  const int32_t kind = mode == DisplayMode::MultiRho       ? CMultiSitePlot::kRho
                       : mode == DisplayMode::MultiPhase   ? CMultiSitePlot::kPhase
                       : mode == DisplayMode::MultiBostick ? CMultiSitePlot::kBostick
                                                           : CMultiSitePlot::kStrike;
  page.Fill(doc.Sites(), kind, doc.m_bStaticShiftView, mode != DisplayMode::MultiPhase || doc.m_phaseMin >= -90.0);
  page.m_xMin = kind == CMultiSitePlot::kBostick ? doc.m_depthMin : doc.m_freqMin;
  page.m_xMax = kind == CMultiSitePlot::kBostick ? doc.m_depthMax : doc.m_freqMax;
  page.m_yMin = kind == CMultiSitePlot::kPhase ? doc.m_phaseMin : kind == CMultiSitePlot::kStrike ? -180.0 : doc.m_rhoMin;
  page.m_yMax = kind == CMultiSitePlot::kPhase ? doc.m_phaseMax : kind == CMultiSitePlot::kStrike ? 180.0 : doc.m_rhoMax;
  // The auto-range flag: the axes reach the data; the strike's fixed -180
  // to 180 holds every strike, so there it fits only the frequency axis.
  page.m_fitData = doc.m_bAutoRange;
  page.Draw(dc, client);
}

// A page whose list is still empty says what fills it, centred in the
// window, instead of staying blank.
void DrawEmptyPageHint(Dc& dc, const DcRect& client, const std::string& text) {
  const DcFont oldFont = dc.SelectFont(DcPointFont("Arial", 120));
  dc.DrawText(text, client, DcFormat::Center | DcFormat::VCenter | DcFormat::SingleLine);
  dc.SelectFont(oldFont);
}

void DrawParNoise(const CZr7ProDoc& doc, CParNoisePlot& page, Dc& dc, const DcRect& client) {
  if (doc.ParTests().empty()) {
    DrawEmptyPageHint(dc, client, "No parallel noise test: Process > Parallel Noise Process...");
    return;
  }
  // A test without results (or none) draws nothing: the page would still
  // hold the curves of the test it showed before.
  if (!page.Fill(doc.ParTests(), doc.CurPar())) return;
  page.SetRange(doc.Settings());
  page.Draw(dc, client);
}

void DrawShortNoise(const CZr7ProDoc& doc, CShortNoisePlot& page, Dc& dc, const DcRect& client) {
  if (doc.ShortTests().empty()) {
    DrawEmptyPageHint(dc, client, "No short circuit noise test: Process > Short Circuit Noise Process...");
    return;
  }
  const CMtStn* test = doc.GetCurShortNoise();
  if (!test || !page.Fill(*test)) return;
  page.SetRange(doc.Settings());
  page.Draw(dc, client);
}

// The questions of the section modes were asked when the mode was entered
// (CZr7ProDoc::CheckSectionMode); the normalising step put the sites in
// order, left the section quantities, which have no image, for the site map,
// and laid the section out (CZr7ProDoc::LayoutSection), or left no image
// where none can be drawn.
void DrawSection(const CZr7ProDoc& doc, const CEmapSection& page, Dc& dc, const DcRect& client) {
  if (doc.m_nDisplayMode != DisplayMode::EmapSection) return;
  // Sites at one place make no section: the page says so instead of
  // staying blank.
  if (!doc.Sites().empty() && !doc.CanDrawSection()) {
    DrawEmptyPageHint(dc, client, "No EMAP section: it needs sites at two places at least");
    return;
  }
  page.Draw(dc, client, doc.m_imgPrm);
}

}  // namespace

void CZr7ProView::Invalidate() {
  DropStaleDrag();
  if (m_host) m_host->Invalidate();
}

void CZr7ProView::DropStaleDrag() {
  if (m_profileDrag && m_doc.m_nDisplayMode != DisplayMode::SiteMap) m_bDragging = m_profileDrag = false;
  if (m_bDragging && !m_profileDrag && m_doc.m_nDisplayMode != DisplayMode::StackEdit) {
    m_bDragging = false;
    m_rcRubber = {};
  }
}

void CZr7ProView::OnDraw(Dc& dc, const DcRect& client) {
  // The document is read only; its pages are handed over for what they keep.
  const CZr7ProDoc& doc = m_doc;
  const DisplayMode mode = doc.m_nDisplayMode;
  switch (mode) {
    case DisplayMode::SiteCurves:
      DrawSiteCurves(doc, m_doc.m_curvePlot, dc, client);
      break;
    case DisplayMode::ImpedancePolars:
      DrawImpedancePolars(doc, m_doc.m_polarPlot, dc, client);
      break;
    case DisplayMode::TipperCurves:
      DrawTipperCurves(doc, m_doc.m_tipperPlot, dc, client);
      break;
    case DisplayMode::TipperPolars:
      DrawTipperPolars(doc, m_doc.m_polarPlot, dc, client);
      break;
    case DisplayMode::MultiRho:
    case DisplayMode::MultiPhase:
    case DisplayMode::MultiBostick:
    case DisplayMode::MultiStrike:
      DrawMultiSite(doc, m_doc.m_multiPlot, dc, client, mode);
      break;
    case DisplayMode::SiteMap:
      DrawSiteMap(dc, client);
      break;
    case DisplayMode::TimeSeries:
      if (doc.m_tsPlot.HasRecord()) {
        CTsPlot& ts = doc.m_tsPlot;
        ts.PrepareDC(dc);
        if (ts.m_viewKind == TsViewKind::Time) {
          ts.DrawTime(dc, client);
        } else {
          ts.DrawSpectra(dc, client);
        }
      } else if (doc.m_tsPlot.IsFileOpen()) {
        doc.m_tsPlot.DrawNoRecord(dc, client);
      } else {
        DrawEmptyPageHint(dc, client, "No time series file open: Time Series > Open Time Series File...");
      }
      break;
    case DisplayMode::ParNoise:
      DrawParNoise(doc, m_doc.m_parPlot, dc, client);
      break;
    case DisplayMode::ShortNoise:
      DrawShortNoise(doc, m_doc.m_shortPlot, dc, client);
      break;
    case DisplayMode::PhaseResponse:
      doc.m_phasePlot.Draw(dc, client);
      break;
    case DisplayMode::StackEdit:
      DrawStackPage(dc, client);
      break;
    case DisplayMode::StaticShiftRef:
      if (!doc.Sites().empty()) {
        doc.m_ssFrame.DrawStaticShift(dc, client, doc.Sites(), doc.m_ssRef0, doc.m_ssRef1, doc.m_ssRef2,
                                      doc.m_rhoMin, doc.m_rhoMax);
      }
      break;
    default:
      if (CZr7ProDoc::IsSectionMode(mode)) DrawSection(doc, doc.m_emapSection, dc, client);
      break;
  }
}

void CZr7ProView::DrawSiteMap(Dc& dc, const DcRect& client) {
  const CZr7ProDoc& doc = m_doc;
  if (doc.Sites().empty()) return;
  // The normalising step put the sites in their order along the profile and
  // gave them their plane positions; the page only fits them to the window.
  CSiteMapPlot& map = m_doc.m_siteMap;
  map.Prepare(dc, client);
  // While a profile is dragged the page shows no profile line: only the
  // rubber line over it, which then has no line on the back buffer to
  // invert away.
  const bool dragging = m_bDragging && m_profileDrag;
  if (dragging) m_eraseProfile = false;
  map.Draw(dc, doc.Sites(), doc.m_siteLabelMode, doc.CurStn(), dragging);
}

void CZr7ProView::DrawXorLine(Dc& dc, int x1, int y1, int x2, int y2) {
  const DcRop2 rop = dc.SetROP2(DcRop2::Not);
  dc.MoveTo(x1, y1);
  dc.LineTo(x2, y2);
  dc.SetROP2(rop);
}

void CZr7ProView::DrawOverlay(Dc& dc) const {
  if (!m_bDragging) return;
  if (m_profileDrag) {
    // A drag left behind when a command left the map shows nothing; the
    // view's next input ends it.
    if (m_doc.m_nDisplayMode != DisplayMode::SiteMap) return;
    if (m_eraseProfile) {
      // The profile line as the page drew it, inverted away.
      m_doc.m_siteMap.SetLogicalFrame(dc);
      DrawXorLine(dc, m_oldProfile[0].x, m_oldProfile[0].y, m_oldProfile[1].x, m_oldProfile[1].y);
      dc.SetMapMode(DcMapMode::Text);
      dc.SetViewportOrg(0, 0);
    }
    DrawXorLine(dc, m_ptAnchor.x, m_ptAnchor.y, m_ptCur.x, m_ptCur.y);
    return;
  }
  // Likewise a rectangle left behind when the stack page was left.
  if (m_doc.m_nDisplayMode != DisplayMode::StackEdit) return;
  if (m_rcRubber.Width() <= 0 || m_rcRubber.Height() <= 0) return;
  // Red while the rectangle rejects segments, green while it keeps them; a
  // 2-pixel dotted pen draws solid, as on Windows.
  const DcColor colour = m_doc.m_stackPlot.m_clearOnDrag ? DcColor(255, 0, 0) : DcColor(0, 255, 0);
  const DcRop2 rop = dc.SetROP2(DcRop2::NotXorPen);
  const DcPen pen = dc.SelectPen({DcPenStyle::Dot, 2, colour});
  const DcBrush brush = dc.SelectBrush(DcBrush::Hollow());
  dc.Rectangle(m_rcRubber);
  dc.SelectBrush(brush);
  dc.SelectPen(pen);
  dc.SetROP2(rop);
}
