// The document's plot pages and displays, kept together in one object that
// the document owns privately and names member by member (m_curvePlot,
// m_multiPlot, ...): the names are the one way to reach a page. Only the
// files that work on a page include this header; the document's header
// names the pages alone.
//
// Pages that show sites keep the sites' indices in the document's lists,
// never pointers into them: they are handed the list whenever they fill,
// draw or take a click, and the document remaps or resets them when the
// list changes (CZr7ProDoc::FollowSiteIndices, ForgetPageRecords).
#pragma once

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

struct DocPages {
  CSiteMapPlot siteMap;
  CTipperPlot tipperPlot;
  CMtCurvePlot curvePlot;
  CPolarPlot polarPlot;
  CPlotFrame ssFrame;  // the static-shift reference page
  CMultiSitePlot multiPlot;
  CEmapSection emapSection;
  CStackPlot stackPlot;
  CShortNoisePlot shortPlot;
  CParNoisePlot parPlot;
  CPhaseRespPlot phasePlot;
  CTsPlot tsPlot;
};
