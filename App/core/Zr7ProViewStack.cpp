// The view's stack editing: the page of display mode 200, entering it from
// the site curves, its clicks and rectangles, the group toggle and leaving it.
#include "App/core/Zr7ProDoc.h"
#include "App/core/Zr7ProView.h"
#include "libprs/plot/MtCurvePlot.h"
#include "libprs/plot/StackPlot.h"

void CZr7ProView::DrawStackPage(Dc& dc, const DcRect& client) {
  const CZr7ProDoc& doc = m_doc;
  // Nothing loaded, or the sites changed under the page: an empty page. The
  // status hint with its frequency is the document's (StatusHint). The YX
  // phase follows the site curves' convention.
  m_doc.m_stackPlot.Draw(dc, client, doc.Sites(), doc.m_rhoMin, doc.m_rhoMax, doc.m_phaseMin >= -90.0);
}

void CZr7ProView::EnterStackEditing(DcPoint p) {
  CZr7ProDoc& doc = m_doc;
  CMtStn* site = doc.GetCurStn();
  if (!site || !m_host) return;
  if (site->m_rotateType != RotateType::OrigAxis) {
    // Yes turns the site back from the rotation the user chose: Return keeps it.
    if (doc.Ui().Message("Impedance is not in original axis. Do you like rotate it for stack editing?",
                         MsgButtons::YesNo, MsgIcon::Question, {}, MsgResult::No) != MsgResult::Yes) {
      return;
    }
    site->RotateImp(RotateType::OrigAxis, 0.0);
    (void)doc.HoldPointRule("The rotation", {static_cast<size_t>(doc.CurStn())});
    doc.SetModifiedFlag();
    doc.UpdateBarCombos();
    Invalidate();
  }
  // The frequency of the curve point under the click: the point is toggled
  // twice, so that it ends as it was.
  double freq = 0.0;
  {
    const std::unique_ptr<Dc> dc = m_host->ClientDc();
    doc.m_curvePlot.TogglePointAt(*dc, p);
    freq = doc.m_curvePlot.TogglePointAt(*dc, p);
  }
  bool loaded = false;
  doc.Work().EditSites([&](std::vector<CMtStn>& sites) { loaded = doc.m_stackPlot.Load(sites, doc.CurStn(), freq); });
  if (!loaded) return;
  doc.m_bMouseEdit = true;
  doc.ShowMode(DisplayMode::StackEdit);
  doc.UpdateBarCombos();  // the plot-type box names the stack page
  Invalidate();
}

void CZr7ProView::StackClick(bool right, unsigned flags, DcPoint p) {
  CZr7ProDoc& doc = m_doc;
  CStackPlot& page = doc.m_stackPlot;
  if (!doc.m_bMouseEdit || !m_host) return;
  m_host->UpdateBuffer();  // the frames as the window shows them
  if (!page.IsLoaded(doc.Sites()) || !page.IsPtInFrames(p)) return;
  if (flags & kMkControl) {
    // The left button's rectangle rejects the segments inside, the right one's keeps them.
    page.m_clearOnDrag = !right;
    page.m_dragAnchor = p;
    BeginRubberRect(p);
  } else if (right) {
    const std::unique_ptr<Dc> dc = m_host->ClientDc();
    page.OnRButtonDown(*dc, p, doc.Sites());
    doc.NoteStackEdits();
  }
}

void CZr7ProView::LeaveStackEditing() {
  m_bDragging = false;
  m_rcRubber = {};
  m_doc.EndStackEditing();
  Invalidate();
}

void CZr7ProView::ToggleStackGroup() {
  m_doc.m_stackPlot.ToggleGroup(m_doc.Sites());
  m_doc.NoteStackEdits();
  Invalidate();
}
