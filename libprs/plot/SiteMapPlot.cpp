// Site location map: preparation, drawing, markers and the mapping between
// plane positions, logical units and device pixels.
#include "libprs/plot/SiteMapPlot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "libprs/common/NumberHelpers.h"
#include "libprs/mt/MtStn.h"
#include "libprs/plot/ProfileLine.h"
#include "platform/dc/Dc.h"

namespace {

// The logical frame: 1200 x 1300 units around the 1000 x 1000 map square.
constexpr int kFrameWidth = 1200;
constexpr int kFrameHeight = 1300;
constexpr int kMap = 1000;
// Far-off positions are held to this many logical units, within int range.
constexpr double kLogicalLimit = 1e6;

// Logical position of a value on an axis of the shown window; an axis of
// zero (or no finite) span maps everything to its middle.
int MapAxis(double value, double start, double end) {
  const double span = end - start;
  if (!(span != 0.0) || !std::isfinite(span)) return kMap / 2;
  const double v = (value - start) * kMap / span;
  if (!std::isfinite(v)) return kMap / 2;
  return static_cast<int>(std::clamp(v, -kLogicalLimit, kLogicalLimit));
}

// Grid positions: the square divided into six.
int Sixth(int i) { return i * kMap / 6; }

}  // namespace

CSiteMapPlot::CSiteMapPlot() = default;

CSiteMapPlot::Span CSiteMapPlot::Shown(double min, double max, double pan) const {
  const double span = max - min;
  const double c = (m_zoom - 1.0) / 2.0;
  return {min + pan * span - c * span, max + pan * span + c * span};
}

DcPoint CSiteMapPlot::PlaneToLogical(double north, double east) const {
  const Span n = Shown(m_xMin, m_xMax, m_panNorth);
  const Span e = Shown(m_yMin, m_yMax, m_panEast);
  return {MapAxis(east, e.start, e.end), MapAxis(north, n.start, n.end)};
}

void CSiteMapPlot::SetLogicalFrame(Dc& dc) const {
  const int w = m_rcClient.Width();
  const int h = m_rcClient.Height();
  if (w <= 0 || h <= 0) return;
  dc.SetMapMode(DcMapMode::Anisotropic);
  dc.SetWindowOrg(0, 0);
  dc.SetWindowExt(kFrameWidth, kFrameHeight);
  dc.SetViewportExt(w, -h);
  dc.SetViewportOrg(static_cast<int>(w * 0.125), static_cast<int>(h * 0.9));
}

void CSiteMapPlot::Prepare(Dc& dc, const DcRect& client, std::vector<CMtStn>& sites, std::vector<int32_t>* order) {
  // Font heights in logical units from 10-point text on the device.
  const int base = dc.GetLogPixelsY() * 10 / 72;
  m_rcClient = client;
  m_titleFont = DcFont{"Times New Roman", 4 * base, 700, 0};
  m_labelFont = DcFont{"Courier New", static_cast<int>(base * 2.7 + 0.5), 400, 0};
  m_xTitleFont = DcFont{"Times New Roman", static_cast<int>(base * 3.5 + 0.5), 700, 0};
  m_yTitleFont = DcFont{"Times New Roman", 3 * base, 700, 2700};  // reads downward
  SetLogicalFrame(dc);
  CalcProfileLine(sites, *this, order);
}

void CSiteMapPlot::Reset() { m_rcClient = {}; }

void CSiteMapPlot::Draw(Dc& dc, const std::vector<CMtStn>& sites, int32_t labelMode, int32_t currentSite) {
  if (m_rcClient.Width() <= 0 || m_rcClient.Height() <= 0) return;
  const std::string title = "Site Location Map ( Line Azimuth: " + std::to_string(CalcProfileAzimuth()) + " )";
  const DcFont oldFont = dc.SelectFont(m_labelFont);
  const DcPen oldPen = dc.SelectPen({DcPenStyle::Solid, 3, kDcBlack});
  const std::array<DcPoint, 5> square{{{0, 0}, {0, kMap}, {kMap, kMap}, {kMap, 0}, {0, 0}}};
  dc.Polyline(square);

  dc.SelectPen({DcPenStyle::Solid, 1, DcColor(0, 255, 0)});
  for (int i = 1; i <= 5; ++i) {
    dc.MoveTo(Sixth(i), 0);
    dc.LineTo(Sixth(i), kMap);
    dc.MoveTo(0, Sixth(i));
    dc.LineTo(kMap, Sixth(i));
  }

  for (size_t k = 0; k < sites.size(); ++k) {
    const CMtStn& s = sites[k];
    std::string label;
    if (labelMode == 1) label = std::to_string(k + 1);
    if (labelMode == 2) label = s.m_siteName;
    const DcPoint p = PlaneToLogical(s.m_planeX, s.m_planeY);
    DrawMarker(dc, p.x, p.y, s.m_enabled, label, static_cast<int32_t>(k) == currentSite);
  }

  const unsigned oldAlign = dc.SetTextAlign(DcAlign::Center | DcAlign::Top);
  const Span lat = Shown(m_latMin, m_latMax, m_panNorth);
  for (int i = 0; i <= 6; ++i) {
    dc.TextOut(-50, Sixth(i) + 15, DoubleToString(lat.start + i * (lat.end - lat.start) / 6, 5, false));
  }
  dc.SetTextAlign(DcAlign::Right | DcAlign::Top);
  const Span lon = Shown(m_lonMin, m_lonMax, m_panEast);
  for (int i = 0; i <= 6; ++i) {
    dc.TextOut(Sixth(i) + 40, -30, DoubleToString(lon.start + i * (lon.end - lon.start) / 6, 5, false));
  }
  dc.SetTextAlign(oldAlign);

  dc.SelectFont(m_titleFont);
  dc.DrawText(title, {0, 1160, kMap, 1010}, DcFormat::Center | DcFormat::VCenter | DcFormat::SingleLine);
  dc.SelectFont(m_xTitleFont);
  dc.TextOut(420, -80, "Longitude (Degree)");
  dc.SelectFont(m_yTitleFont);
  dc.TextOut(-120, 380, "Latitude (Degree) ");

  if (!m_profileHidden) {
    dc.SelectPen({DcPenStyle::Solid, 1, kDcBlack});
    const DcPoint a = PlaneToLogical(m_x1, m_y1);
    const DcPoint b = PlaneToLogical(m_x2, m_y2);
    dc.MoveTo(a.x, a.y);
    dc.LineTo(b.x, b.y);
  }
  dc.SelectPen(oldPen);
  dc.SelectFont(oldFont);
}

void CSiteMapPlot::DrawMarker(Dc& dc, int32_t x, int32_t y, bool enabled, const std::string& label, bool current) {
  const int w = m_rcClient.Width();
  const int h = m_rcClient.Height();
  if (w <= 0 || h <= 0) return;
  // Logical half-sizes that keep the marker near 11 x 9 device pixels.
  const int dx = 6500 / w;
  const int dy = 6000 / h;
  const DcPen& pen = !enabled ? m_greyPen : current ? m_redPen : m_bluePen;
  const DcBrush& brush = !enabled ? m_greyBrush : current ? m_redBrush : m_blueBrush;
  const DcPen oldPen = dc.SelectPen(pen);
  const DcBrush oldBrush = dc.SelectBrush(brush);
  const std::array<DcPoint, 3> triangle{{{x, y + dy}, {x + dx, y - dy}, {x - dx, y - dy}}};
  dc.Polygon(triangle);
  dc.SelectBrush(oldBrush);
  dc.SelectPen(oldPen);
  if (!label.empty()) {
    dc.DrawText(label, {x - 30 * dx, y - 2 * dy, x + 30 * dx, y - 6 * dy},
                DcFormat::Center | DcFormat::VCenter | DcFormat::SingleLine);
  }
}

void CSiteMapPlot::WorldToScreen(double north, double east, DcPoint& pt) const {
  const int w = m_rcClient.Width();
  const int h = m_rcClient.Height();
  const DcPoint l = PlaneToLogical(north, east);
  pt.x = static_cast<int>((l.x / static_cast<double>(kFrameWidth) + 0.125) * w);
  pt.y = static_cast<int>(0.9 * h - static_cast<double>(static_cast<int64_t>(l.y) * h / kFrameHeight));
}

DcPoint CSiteMapPlot::DeviceToLogical(DcPoint pt) const {
  const double w = m_rcClient.Width();
  const double h = m_rcClient.Height();
  if (w <= 0 || h <= 0) return {-1, -1};
  return {static_cast<int>((pt.x - 0.125 * w) * kFrameWidth / w), static_cast<int>((0.9 * h - pt.y) * kFrameHeight / h)};
}

void CSiteMapPlot::ScreenToWorld(DcPoint pt, double& north, double& east) const {
  const DcPoint l = DeviceToLogical(pt);
  const Span n = Shown(m_xMin, m_xMax, m_panNorth);
  const Span e = Shown(m_yMin, m_yMax, m_panEast);
  east = l.x * (e.end - e.start) / kMap + e.start;
  north = l.y * (n.end - n.start) / kMap + n.start;
}

bool CSiteMapPlot::IsPtInMapArea(int32_t x, int32_t y) const {
  if (m_rcClient.Width() <= 0 || m_rcClient.Height() <= 0) return false;
  const DcPoint l = DeviceToLogical({x, y});
  return l.x >= 1 && l.x <= kMap - 1 && l.y >= 1 && l.y <= kMap - 1;
}

int32_t CSiteMapPlot::HitTest(DcPoint pt, std::vector<CMtStn>& sites, bool toggle) const {
  if (sites.empty() || m_rcClient.Width() <= 0 || m_rcClient.Height() <= 0) return -1;
  const DcPoint click = DeviceToLogical(pt);
  int32_t best = -1;
  double bestDistance = std::numeric_limits<double>::max();
  for (size_t k = 0; k < sites.size(); ++k) {
    const DcPoint p = PlaneToLogical(sites[k].m_planeX, sites[k].m_planeY);
    const double dx = static_cast<double>(p.x) - click.x;
    const double dy = static_cast<double>(p.y) - click.y;
    const double distance = std::sqrt(dx * dx + dy * dy);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int32_t>(k);
    }
  }
  if (best >= 0 && toggle) {
    CMtStn& s = sites[static_cast<size_t>(best)];
    s.m_enabled = !s.m_enabled;
  }
  return best;
}

int32_t CSiteMapPlot::CalcProfileAzimuth() const {
  const double deg = std::atan2(m_y2 - m_y1, m_x2 - m_x1) * 180.0 / std::numbers::pi;
  // Rounded with floor(a + 0.5), so that -90.0 stays -90; then into (-180, 180].
  double a = std::floor(deg + 0.5);
  if (a <= -180.0) a += 360.0;
  if (a > 180.0) a -= 360.0;
  return static_cast<int32_t>(a);
}
