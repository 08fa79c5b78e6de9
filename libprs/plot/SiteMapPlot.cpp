// Site location map: preparation, drawing, markers and the mapping between
// plane positions, logical units and device pixels.
#include "libprs/plot/SiteMapPlot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "libprs/common/NumberHelpers.h"
#include "libprs/mt/records/MtStn.h"
#include "libprs/plot/detail/PageParts.h"
#include "libprs/plot/detail/RoundTicks.h"
#include "platform/dc/Dc.h"

namespace {

// The logical frame: 1200 x 1300 units around the 1000 x 1000 map square.
constexpr int kFrameWidth = 1200;
constexpr int kFrameHeight = 1300;
constexpr int kMap = 1000;
// Far-off positions are held to this many logical units, within int range.
constexpr double kLogicalLimit = 1e6;
// Where the axis labels and the latitude title stand, logical units: the
// latitude labels end left of the square and rise to centre on their line,
// the longitude labels' tops stand below it, the title at most this far left
// of the square and clear of the labels.
constexpr int kLatLabelEnd = -12;
constexpr int kLatLabelRise = 15;
constexpr int kLonLabelTop = -30;
constexpr int kYTitleX = -120;
constexpr int kTitleGap = 10;
// Half the width the page title may take, centred over the map: as far as
// the frame reaches right of the map's centre (the frame spans -150 to 1050).
constexpr int kTitleHalfWidth = 550;
// Half the width and the height of a site's marker in device pixels, in
// hundredths: near 11 x 9 pixels.
constexpr int kMarkerHalfWidth = 542;
constexpr int kMarkerHalfHeight = 462;

// Logical position of a value on an axis of the shown window; an axis of
// zero (or no finite) span maps everything to its middle.
int MapAxis(double value, double start, double end) {
  const double span = end - start;
  if (!(span != 0.0) || !std::isfinite(span)) return kMap / 2;
  const double v = (value - start) * kMap / span;
  if (!std::isfinite(v)) return kMap / 2;
  return static_cast<int>(std::clamp(v, -kLogicalLimit, kLogicalLimit));
}

// The map's scale in device pixels per logical unit, as a whole number of
// hundredths, the same on both axes: the logical frame as large as the
// client area holds it.
int ScaleHundredths(int w, int h) {
  const double s = std::min(static_cast<double>(w) / kFrameWidth, static_cast<double>(h) / kFrameHeight);
  return std::max(1, static_cast<int>(s * 100.0));
}

// a / b rounded to the nearest integer, halves away from zero (b > 0), as
// the device context maps its points.
int RoundDiv(int64_t a, int64_t b) {
  const int64_t q = a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
  return static_cast<int>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

// A rectangle in logical units, y upward.
struct Area {
  int left = 0, low = 0, right = 0, high = 0;
};

bool Meets(const Area& a, const Area& b) {
  return a.left < b.right && b.left < a.right && a.low < b.high && b.low < a.high;
}

Area Grown(const Area& a, int by) { return {a.left - by, a.low - by, a.right + by, a.high + by}; }

}  // namespace

CSiteMapPlot::CSiteMapPlot() = default;

CSiteMapPlot::Span CSiteMapPlot::Shown(double min, double max, double pan) const {
  const double span = max - min;
  const double c = (m_zoom - 1.0) / 2.0;
  return {min + pan * span - c * span, max + pan * span + c * span};
}

CSiteMapPlot::Span CSiteMapPlot::ShownNorth() const {
  // The frame as a square: the shorter axis widened about its centre to the
  // longer one's span, so that a metre is as long north as east.
  const double span = std::max(m_xMax - m_xMin, m_yMax - m_yMin);
  const double centre = (m_xMin + m_xMax) / 2.0;
  return Shown(centre - span / 2.0, centre + span / 2.0, m_panNorth);
}

CSiteMapPlot::Span CSiteMapPlot::ShownEast() const {
  const double span = std::max(m_xMax - m_xMin, m_yMax - m_yMin);
  const double centre = (m_yMin + m_yMax) / 2.0;
  return Shown(centre - span / 2.0, centre + span / 2.0, m_panEast);
}

DcPoint CSiteMapPlot::PlaneToLogical(double north, double east) const {
  const Span n = ShownNorth();
  const Span e = ShownEast();
  return {MapAxis(east, e.start, e.end), MapAxis(north, n.start, n.end)};
}

CSiteMapPlot::Viewport CSiteMapPlot::MapViewport() const {
  const int w = m_rcClient.Width();
  const int h = m_rcClient.Height();
  Viewport v;
  v.hundredths = ScaleHundredths(w, h);
  v.extX = kFrameWidth * v.hundredths / 100;
  v.extY = kFrameHeight * v.hundredths / 100;
  // The frame centred in the client area; its origin (the map's lower left
  // corner) at 12.5 % of its width from its left and 90 % of its height
  // from its top.
  v.orgX = m_rcClient.left + (w - v.extX) / 2 + v.extX / 8;
  v.orgY = m_rcClient.top + (h - v.extY) / 2 + v.extY * 9 / 10;
  return v;
}

void CSiteMapPlot::SetLogicalFrame(Dc& dc) const {
  const int w = m_rcClient.Width();
  const int h = m_rcClient.Height();
  if (w <= 0 || h <= 0) return;
  const Viewport v = MapViewport();
  dc.SetMapMode(DcMapMode::Anisotropic);
  dc.SetWindowOrg(0, 0);
  dc.SetWindowExt(kFrameWidth, kFrameHeight);
  dc.SetViewportExt(v.extX, -v.extY);
  dc.SetViewportOrg(v.orgX, v.orgY);
}

void CSiteMapPlot::Prepare(Dc& dc, const DcRect& client) {
  // Font heights in logical units from 10-point text on the device.
  const int base = dc.GetLogPixelsY() * 10 / 72;
  m_rcClient = client;
  m_titleFont = DcFont{"Times New Roman", 4 * base, 700, 0};
  m_labelFont = DcFont{"Courier New", static_cast<int>(base * 2.7 + 0.5), 400, 0};
  m_xTitleFont = DcFont{"Times New Roman", static_cast<int>(base * 3.5 + 0.5), 700, 0};
  m_yTitleFont = DcFont{"Times New Roman", 3 * base, 700, 900};  // reads upwards, as every y title
  SetLogicalFrame(dc);
}

bool CSiteMapPlot::ShowsProfile(const std::vector<CMtStn>& sites) const {
  return sites.size() > 1 && !m_profileHidden;
}

void CSiteMapPlot::Reset() { m_rcClient = {}; }

void CSiteMapPlot::NewSurvey() {
  const CSiteMapPlot fresh;
  m_xMin = fresh.m_xMin;
  m_xMax = fresh.m_xMax;
  m_yMin = fresh.m_yMin;
  m_yMax = fresh.m_yMax;
  m_latMin = fresh.m_latMin;
  m_latMax = fresh.m_latMax;
  m_lonMin = fresh.m_lonMin;
  m_lonMax = fresh.m_lonMax;
  m_margin = fresh.m_margin;
  m_reverse = fresh.m_reverse;
  m_zoom = fresh.m_zoom;
  m_x1 = fresh.m_x1;
  m_y1 = fresh.m_y1;
  m_x2 = fresh.m_x2;
  m_y2 = fresh.m_y2;
  m_defaultProfile = fresh.m_defaultProfile;
  m_panNorth = fresh.m_panNorth;
  m_panEast = fresh.m_panEast;
  m_profileHidden = fresh.m_profileHidden;
}

void CSiteMapPlot::Draw(Dc& dc, const std::vector<CMtStn>& sites, int32_t labelMode, int32_t currentSite,
                        bool hideProfile) const {
  if (m_rcClient.Width() <= 0 || m_rcClient.Height() <= 0) return;
  // A profile needs two sites at least.
  const bool profile = sites.size() > 1;
  const std::string title = profile ? "Site Location Map ( Line Azimuth: " + std::to_string(CalcProfileAzimuth()) + " )"
                                    : std::string("Site Location Map");
  const DcFont oldFont = dc.SelectFont(m_labelFont);
  const DcPen oldPen = dc.SelectPen({DcPenStyle::Solid, 3, kDcBlack});
  const std::array<DcPoint, 5> square{{{0, 0}, {0, kMap}, {kMap, kMap}, {kMap, 0}, {0, 0}}};
  dc.Polyline(square);

  // The grid at round latitudes and longitudes of the shown window, each
  // line labelled with its value.
  const Span north = ShownNorth();
  const Span east = ShownEast();
  const Span lat = {Latitude(north.start), Latitude(north.end)};
  const Span lon = {Longitude(east.start), Longitude(east.end)};
  // Round values at most six steps apart over each axis.
  const plot_detail::RoundTicks latTicks = plot_detail::MakeRoundTicks(lat.start, lat.end, 6);
  const plot_detail::RoundTicks lonTicks = plot_detail::MakeRoundTicks(lon.start, lon.end, 6);
  const std::vector<double>& lats = latTicks.values;
  const std::vector<double>& lons = lonTicks.values;
  const int latDecimals = latTicks.decimals;
  const int lonDecimals = lonTicks.decimals;
  const auto at = [](double v, const Span& span) { return MapAxis(v, span.start, span.end); };
  dc.SelectPen({DcPenStyle::Solid, 1, DcColor(0, 255, 0)});
  for (double v : lons) {
    const int x = at(v, lon);
    if (x <= 0 || x >= kMap) continue;
    dc.MoveTo(x, 0);
    dc.LineTo(x, kMap);
  }
  for (double v : lats) {
    const int y = at(v, lat);
    if (y <= 0 || y >= kMap) continue;
    dc.MoveTo(0, y);
    dc.LineTo(kMap, y);
  }

  // The markers, then their labels where PlaceLabels found room for them.
  std::vector<DcPoint> points;
  std::vector<std::string> labels;
  for (size_t k = 0; k < sites.size(); ++k) {
    const CMtStn& s = sites[k];
    points.push_back(PlaneToLogical(s.m_planeX, s.m_planeY));
    labels.push_back(labelMode == 1 ? std::to_string(k + 1) : labelMode == 2 ? s.m_siteName : std::string());
    DrawMarker(dc, points.back().x, points.back().y, s.m_enabled, {}, static_cast<int32_t>(k) == currentSite);
  }
  const std::vector<DcRect> places = PlaceLabels(dc, points, labels, currentSite);
  for (size_t k = 0; k < places.size(); ++k) {
    if (places[k].left == places[k].right) continue;
    dc.DrawText(labels[k], places[k], DcFormat::Center | DcFormat::VCenter | DcFormat::SingleLine);
  }

  // Latitude labels end short of the square, each centred on its line's
  // height; longitude labels stand centred under their lines.
  const unsigned oldAlign = dc.SetTextAlign(DcAlign::Right | DcAlign::Top);
  int labelsLeft = kLatLabelEnd;
  for (double v : lats) {
    const int y = at(v, lat);
    if (y < 0 || y > kMap) continue;
    const std::string text = DoubleToString(v, latDecimals, false);
    labelsLeft = std::min(labelsLeft, kLatLabelEnd - dc.GetTextExtent(text).cx);
    dc.TextOut(kLatLabelEnd, y + kLatLabelRise, text);
  }
  dc.SetTextAlign(DcAlign::Center | DcAlign::Top);
  for (double v : lons) {
    const int x = at(v, lon);
    if (x >= 0 && x <= kMap) dc.TextOut(x, kLonLabelTop, DoubleToString(v, lonDecimals, false));
  }
  dc.SetTextAlign(oldAlign);

  // The title centred over the map, as wide as the frame's room on both
  // sides of the map's centre, made smaller where it is wider still.
  plot_detail::DrawFittedTitle(dc, title, m_titleFont,
                               {kMap / 2 - kTitleHalfWidth, 1160, kMap / 2 + kTitleHalfWidth, 1010});
  // The axis titles centred on the map: the longitude's under its middle,
  // the latitude's, reading upwards left of the latitude labels (its cell
  // lies right of its reference point), beside its middle.
  const unsigned oldTitleAlign = dc.SetTextAlign(DcAlign::Center | DcAlign::Top);
  dc.SelectFont(m_xTitleFont);
  dc.TextOut(kMap / 2, -80, "Longitude (Degree)");
  dc.SelectFont(m_yTitleFont);
  const char* latTitle = "Latitude (Degree) ";
  dc.TextOut(std::min(kYTitleX, labelsLeft - kTitleGap) - std::abs(dc.GetTextExtent(latTitle).cy), kMap / 2, latTitle);
  dc.SetTextAlign(oldTitleAlign);

  if (ShowsProfile(sites) && !hideProfile) {
    dc.SelectPen({DcPenStyle::Solid, 1, kDcBlack});
    const DcPoint a = PlaneToLogical(m_x1, m_y1);
    const DcPoint b = PlaneToLogical(m_x2, m_y2);
    dc.MoveTo(a.x, a.y);
    dc.LineTo(b.x, b.y);
  }
  dc.SelectPen(oldPen);
  dc.SelectFont(oldFont);
}

DcSize CSiteMapPlot::MarkerHalfSize() const {
  // Logical half-sizes that keep the marker near 11 x 9 device pixels.
  const int hundredths = MapViewport().hundredths;
  return {std::max(1, kMarkerHalfWidth / hundredths), std::max(1, kMarkerHalfHeight / hundredths)};
}

std::vector<DcRect> CSiteMapPlot::PlaceLabels(Dc& dc, const std::vector<DcPoint>& points,
                                              const std::vector<std::string>& labels, int32_t currentSite) const {
  std::vector<DcRect> places(points.size());
  const DcSize half = MarkerHalfSize();
  // Room kept around every label and marker. A label's centre lies nearer
  // its own marker than any other by this much at least, so that it is
  // plainly its own marker's.
  const int gap = std::max(2, half.cy / 2);
  std::vector<Area> markers;
  for (const DcPoint& p : points) markers.push_back({p.x - half.cx, p.y - half.cy, p.x + half.cx, p.y + half.cy});
  std::vector<Area> taken;
  const Area square{gap, gap, kMap - gap, kMap - gap};
  const auto inside = [](const Area& a, const Area& b) {
    return a.left >= b.left && a.right <= b.right && a.low >= b.low && a.high <= b.high;
  };
  // The current site first, then the others in list order.
  std::vector<size_t> order;
  if (currentSite >= 0 && static_cast<size_t>(currentSite) < points.size()) order.push_back(static_cast<size_t>(currentSite));
  for (size_t k = 0; k < points.size(); ++k) {
    if (static_cast<int32_t>(k) != currentSite) order.push_back(k);
  }
  for (size_t k : order) {
    if (labels[k].empty()) continue;
    const DcSize size = dc.GetTextExtent(labels[k]);
    const DcPoint p = points[k];
    const bool markerInside = p.x >= 0 && p.x <= kMap && p.y >= 0 && p.y <= kMap;
    // Under the marker, right of it, left of it, above it, then off its
    // corners (beside a diagonal line of sites); each a gap from it.
    const auto at = [&](int left, int low) { return Area{left, low, left + size.cx, low + size.cy}; };
    const int centred = p.x - size.cx / 2;
    const int right = p.x + half.cx + gap;
    const int left = p.x - half.cx - gap - size.cx;
    const int level = p.y - size.cy / 2;
    const int below = p.y - half.cy - gap - size.cy;
    const int above = p.y + half.cy + gap;
    const Area candidates[] = {
        at(centred, below), at(right, level), at(left, level),  at(centred, above),
        at(right, below),   at(left, above),  at(left, below),  at(right, above),
    };
    for (const Area& a : candidates) {
      if (markerInside && !inside(a, square)) continue;
      const Area room = Grown(a, gap);
      if (std::any_of(taken.begin(), taken.end(), [&](const Area& t) { return Meets(room, t); })) continue;
      const double cx = (a.left + a.right) / 2.0;
      const double cy = (a.low + a.high) / 2.0;
      const double own = std::hypot(cx - p.x, cy - p.y);
      bool clear = true;
      for (size_t m = 0; m < markers.size() && clear; ++m) {
        if (m == k) continue;
        clear = !Meets(room, markers[m]) && std::hypot(cx - points[m].x, cy - points[m].y) >= own + gap;
      }
      if (!clear) continue;
      taken.push_back(a);
      places[k] = {a.left, a.high, a.right, a.low};
      break;
    }
  }
  return places;
}

void CSiteMapPlot::DrawMarker(Dc& dc, int32_t x, int32_t y, bool enabled, const std::string& label,
                              bool current) const {
  const int w = m_rcClient.Width();
  const int h = m_rcClient.Height();
  if (w <= 0 || h <= 0) return;
  const DcSize half = MarkerHalfSize();
  const int dx = half.cx;
  const int dy = half.cy;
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
  // As the device context maps the logical frame (SetLogicalFrame).
  const Viewport v = MapViewport();
  const DcPoint l = PlaneToLogical(north, east);
  pt.x = RoundDiv(int64_t{l.x} * v.extX, kFrameWidth) + v.orgX;
  pt.y = RoundDiv(-int64_t{l.y} * v.extY, kFrameHeight) + v.orgY;
}

DcPoint CSiteMapPlot::DeviceToLogical(DcPoint pt) const {
  if (m_rcClient.Width() <= 0 || m_rcClient.Height() <= 0) return {-1, -1};
  const Viewport v = MapViewport();
  return {static_cast<int>((pt.x - v.orgX) * 100.0 / v.hundredths),
          static_cast<int>((v.orgY - pt.y) * 100.0 / v.hundredths)};
}

void CSiteMapPlot::ScreenToWorld(DcPoint pt, double& north, double& east) const {
  const DcPoint l = DeviceToLogical(pt);
  const Span n = ShownNorth();
  const Span e = ShownEast();
  east = l.x * (e.end - e.start) / kMap + e.start;
  north = l.y * (n.end - n.start) / kMap + n.start;
}

double CSiteMapPlot::Latitude(double north) const {
  const double span = m_xMax - m_xMin;
  return span != 0.0 ? m_latMin + (north - m_xMin) * (m_latMax - m_latMin) / span : m_latMin;
}

double CSiteMapPlot::Longitude(double east) const {
  const double span = m_yMax - m_yMin;
  return span != 0.0 ? m_lonMin + (east - m_yMin) * (m_lonMax - m_lonMin) / span : m_lonMin;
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
