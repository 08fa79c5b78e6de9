/*
 * Builds cross-power stacks from exact model spectra, and checks the records of a drawing against
 * the layout of a CPlotFrame. StackFrom averages segment spectra into a stack, and ModelStack
 * feeds it segments built from a Model. The checkers take records from a RecordingDc and map
 * values through the frame's WorldToScreen and WorldToScreenClip, so the frame must already be
 * laid out. TickTexts sorts numeric texts by the side of the plot area they stand on.
 * TickLabelFaults compares those labels with the major values it derives from the axis ranges and
 * divisions. GridFaults and TextOverlaps scan lines and text boxes on their own.
 */
#include "support/PlotTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "libprs/mt/records/MtFreq.h"
#include "support/RecordingDc.h"

namespace plottest {

// Only the upper triangle (j >= i) is set; SetElement is left to place it as the stack packs it.
// Example: two segments with x[0] = 2, x[2] = 1 in the first and zeros in the second give S(0, 2)
// = (2·1 + 0) / 2 = 1.
CCrossPow StackFrom(const std::vector<Segment>& segments) {
  CCrossPow s;
  for (int i = 0; i < 7; ++i) {
    for (int j = i; j < 7; ++j) {
      cd sum;
      for (const Segment& x : segments) sum += x[i] * std::conj(x[j]);
      s.SetElement(i, j, sum / static_cast<double>(segments.size()));
    }
  }
  s.Weight = 1.0;
  return s;
}

CCrossPow ModelStack(const Model& m) {
  std::vector<Segment> segments;
  // hy = 1 - hx makes the two segments H = (1, 0) and (0, 1). With hx = 1, Ex = zxx, Ey = zyx and
  // Hz = tx, and the remote channels repeat Hx and Hy.
  for (const cd hx : {cd(1.0), cd(0.0)}) {
    const cd hy = 1.0 - hx;
    segments.push_back({m.zxx * hx + m.zxy * hy, m.zyx * hx + m.zyy * hy, hx, hy,
                        m.tx * hx + m.ty * hy, hx, hy});
  }
  // The noise segment touches only Ex and Hz, so the H auto powers stay at 1/3 while Ex and Hz
  // gain |noise|²/3.
  segments.push_back({m.exNoise, 0.0, 0.0, 0.0, m.hzNoise, 0.0, 0.0});
  return StackFrom(segments);
}

CMtFreq TensorRecord(double f, cd zxy, cd zyx, double angle) {
  CImpTensor t;
  t.Zxy = zxy;
  t.Zyx = zyx;
  return CMtFreq(t, f, angle);
}

// |Z|² = 2a² = rho f / 0.2, so 0.2 |Z|² / f returns rho. Example: rho = 100, f = 0.4 gives a = 10,
// Z = 10 + 10i, |Z|² = 200 and 0.2·200/0.4 = 100.
cd Z45(double rho, double f) { return std::sqrt(rho * f / 0.4) * cd(1, 1); }

// at() throws on a curve or point index out of range. A failed mapping is only a non-fatal
// expectation, and pt is returned as WorldToScreen left it.
DcPoint PointPixel(const CPlotFrame& frame, int c, int i) {
  const PlotPoint& p = frame.m_curves.at(static_cast<size_t>(c)).at(static_cast<size_t>(i));
  DcPoint pt;
  EXPECT_TRUE(frame.WorldToScreen(p.x, p.y, pt));
  return pt;
}

// points[0] is taken as the tip; the tip must lie within the plot rectangle, edges included. The
// edges are tried top, bottom, left, right, so a tip on a corner takes the first that fits.
// Example: rc.top = 10, tip (50, 10), base (45, 16)-(55, 16) gives 't'.
std::vector<EdgeMark> EdgeMarks(const std::vector<DcRecord>& records, const CPlotFrame& frame) {
  const DcRect& rc = frame.m_rcPlot;
  std::vector<EdgeMark> marks;
  for (const DcRecord& r : records) {
    if (r.op != DcOp::Polygon || r.points.size() != 3) continue;
    const DcPoint tip = r.points[0];
    const DcPoint a = r.points[1];
    const DcPoint b = r.points[2];
    if (tip.x < rc.left || tip.x > rc.right || tip.y < rc.top || tip.y > rc.bottom) continue;
    EdgeMark m;
    if (tip.y == rc.top && a.y == b.y && a.y > tip.y) m.edge = 't';
    else if (tip.y == rc.bottom && a.y == b.y && a.y < tip.y) m.edge = 'b';
    else if (tip.x == rc.left && a.x == b.x && a.x > tip.x) m.edge = 'l';
    else if (tip.x == rc.right && a.x == b.x && a.x < tip.x) m.edge = 'r';
    else continue;
    m.tip = tip;
    m.colour = r.pen.color;
    m.filled = r.brush.style == DcBrushStyle::Solid;
    marks.push_back(m);
  }
  return marks;
}

// Right-axis flags apply only when there is one per curve; otherwise every curve is mapped against
// the left axis.
int PointsBeyondRanges(const CPlotFrame& frame) {
  const bool perCurve = frame.m_rightAxis.size() == frame.m_curves.size();
  int n = 0;
  for (size_t c = 0; c < frame.m_curves.size(); ++c) {
    const bool right = perCurve && frame.m_rightAxis[c];
    for (const PlotPoint& p : frame.m_curves[c]) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      if ((frame.m_xLog && p.x <= 0.0) || (frame.m_yLog && p.y <= 0.0)) continue;
      DcPoint pt, low, high;
      // A point counts when WorldToScreenClip refuses it.
      n += frame.WorldToScreenClip(p.x, p.y, p.err, pt, low, high, right) ? 0 : 1;
    }
  }
  return n;
}

}  // namespace plottest

namespace plottest {

namespace {

// Escapement 900 or 2700 counts as upright; TickTexts treats 0 as flat.
bool Upright(const DcRecord& r) { return r.deviceFont.escapement == 900 || r.deviceFont.escapement == 2700; }

// Half a unit in the last place the text writes: "70.0667" 0.00005, "1e-5"
// 0.000005, "2.5e3" 50.
double HalfLastPlace(const std::string& text) {
  // Texts reach here after ReadNumber accepted them, so any exponent after 'e' has digits for
  // stoi. Example: "2.5e3" gives mantissa "2.5", 1 decimal, exponent 3, and 0.5·10^(3-1).
  const size_t e = text.find_first_of("eE");
  const std::string mantissa = text.substr(0, e);
  const size_t point = mantissa.find('.');
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
  const int exponent = e == std::string::npos ? 0 : std::stoi(text.substr(e + 1));
  return 0.5 * std::pow(10.0, exponent - decimals);
}

// The step 1, 2 or 5 times a power of ten, or on an axis of degrees 15,
// 30, 45, 90 or 180 (or a turn), that step is.
bool Round(double step, bool degrees) {
  // The negated test rejects NaN as well as zero and negative steps.
  if (!(step > 0.0)) return false;
  const auto near = [step](double v) { return std::fabs(step - v) <= 1e-6 * v; };
  if (degrees) {
    for (double d : {15.0, 30.0, 45.0, 90.0, 180.0, 360.0}) {
      if (near(d)) return true;
    }
  }
  // The 1e-9 nudge keeps exact powers whose log10 falls just under an integer in their own decade.
  // Example: 1000 stays power 1000, not 100. Step 0.2 gives power 0.1 and matches 2·0.1; step 3
  // matches none.
  const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  return near(power) || near(2.0 * power) || near(5.0 * power);
}

// The tolerance scales with |k| once past 1. Example: v = 45, step 15 gives k = 3 (a multiple); v
// = 50 gives k ≈ 3.33 (not one).
bool Multiple(double v, double step) {
  const double k = v / step;
  return std::fabs(k - std::round(k)) <= 1e-6 * std::max(1.0, std::fabs(k));
}

std::string Where(const TickText& t) {
  return "\"" + t.text + "\" at (" + std::to_string(t.box.left) + "," + std::to_string(t.box.top) + ")-(" +
         std::to_string(t.box.right) + "," + std::to_string(t.box.bottom) + ")";
}

}  // namespace

// from_chars takes no leading blank or '+', and the whole text must be consumed, so "10 Hz" fails.
// "inf" and "nan" parse but are dropped by isfinite.
bool ReadNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

// Each numeric text gets its box, whether it reads flat, and its em height (model font height less
// internal leading). It is then assigned to at most one side.
std::vector<TickText> TickTexts(const std::vector<DcRecord>& records, const CPlotFrame& frame) {
  const DcRect& plot = frame.m_rcPlot;
  const DcRect& cell = frame.m_rcCell;
  std::vector<TickText> found;
  for (const DcRecord& r : records) {
    if (r.op != DcOp::TextOut && r.op != DcOp::DrawText) continue;
    TickText t;
    t.text = r.text;
    if (!ReadNumber(t.text, t.value)) continue;
    t.box = RecordingDc::TextBox(r);
    t.across = r.deviceFont.escapement == 0;
    {
      const DcTextMetrics m = RecordingDc::ModelMetrics(r.deviceFont.height);
      t.em = m.height - m.internalLeading;
    }
    const int cy = (t.box.top + t.box.bottom) / 2;
    const int cx = (t.box.left + t.box.right) / 2;
    // A compact frame's plot fills its cell: the labels of its ends are
    // centred on the cell's edges.
    const int slack = frame.m_compact ? 2 : 0;
    const bool rowOfCell = cy >= cell.top - slack && cy <= cell.bottom + slack;
    // The x side is tried first, so a flat label under the plot never counts as a left one.
    // Compact frames accept labels up to 40 pixels below the plot; others only within the cell.
    if (r.deviceFont.escapement == 0 && t.box.top >= plot.bottom && cx >= plot.left - 2 && cx <= plot.right + 2 &&
        (frame.m_compact ? t.box.top <= plot.bottom + 40 : t.box.bottom <= cell.bottom)) {
      t.side = 'x';
    } else if (rowOfCell && t.box.right <= plot.left && t.box.left >= cell.left &&
               (Upright(r) || r.deviceFont.escapement == 0)) {
      // Left labels may be flat or upright, right labels only upright, and both need their
      // vertical centre within the cell's rows.
      t.side = 'l';
    } else if (rowOfCell && t.box.left >= plot.right && t.box.right <= cell.right && Upright(r)) {
      t.side = 'r';
    } else {
      continue;
    }
    found.push_back(t);
  }
  return found;
}

std::string TickLabelFaults(const std::vector<DcRecord>& records, const CPlotFrame& frame) {
  std::string faults;
  const std::vector<TickText> texts = TickTexts(records, frame);
  const double bottom = frame.GetYAxisMin();
  const double top = frame.GetYAxisMax();
  // The right axis has a range of its own only when y2Min differs from y2Max and the y axis is
  // linear; otherwise right labels are read on the left range.
  const bool rightRange = frame.m_y2Max != frame.m_y2Min && !frame.m_yLog;
  // An abscissa and an ordinate that map, to map the other value with.
  DcPoint pt;
  // anyX is an abscissa that maps, used to place y labels along their axis.
  const double anyX = frame.WorldToScreen(frame.GetXAxisMin(), bottom, pt) ? frame.GetXAxisMin() : frame.m_xMax;
  std::string y = frame.m_yTitle;
  for (char& c : y) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Degrees are recognised by "deg" in the lowercased y title.
  const bool degrees = y.find("deg") != std::string::npos;
  // The frame by its title, or by its y title where it has none (the
  // frames of the stack page).
  const std::string name = frame.m_title.empty() ? frame.m_yTitle : frame.m_title;
  for (const char side : {'l', 'r', 'x'}) {
    const bool right = side == 'r' && rightRange;
    const bool log = side == 'x' ? frame.m_xLog : frame.m_yLog;
    // The axis's major values.
    std::vector<double> majors;
    const double a = side == 'x' ? frame.GetXAxisMin() : right ? frame.m_y2Min : bottom;
    const double b = side == 'x' ? frame.m_xMax : right ? frame.m_y2Max : top;
    const int divs = side == 'x' ? frame.XDivisions() : frame.m_yDivs;
    // Log majors are one per decade, so divs counts decades; linear ones split [a, b] evenly.
    // Example: a = 0, b = 100, divs = 4 gives 0, 25, 50, 75, 100; log a = 1, divs = 3 gives 1, 10,
    // 100, 1000. The 10000 cap bounds the loop.
    for (int j = 0; j <= divs && j <= 10000; ++j) {
      majors.push_back(log ? std::pow(10.0, std::log10(a) + j) : divs > 0 ? a + j * (b - a) / divs : a);
    }
    // A log axis of one decade labels values between its ends too: 2 to 9
    // times its lower end.
    const bool oneDecade = log && divs == 1;
    std::vector<double> values = majors;
    if (oneDecade) {
      // Example: a one-decade axis from 10 also accepts 20 through 90.
      for (int k = 2; k <= 9; ++k) values.push_back(k * majors.front());
    }
    std::vector<double> units;
    for (const TickText& t : texts) {
      if (t.side != side) continue;
      // Where its value stands along the axis, and where the label does.
      DcPoint at, low, high;
      bool maps = false;
      if (side == 'x') {
        maps = frame.WorldToScreen(t.value, bottom, at);
      } else {
        maps = frame.WorldToScreenClip(anyX, t.value, 0.0, at, low, high, right);
      }
      // A label that does not map gets this fault alone and is left out of units, so the step
      // checks ignore it.
      if (!maps) {
        faults += Where(t) + " stands for a value off its axis\n";
        continue;
      }
      const int along = side == 'x' ? (t.box.left + t.box.right) / 2 : (t.box.top + t.box.bottom) / 2;
      const int line = side == 'x' ? at.x : at.y;
      if (std::abs(along - line) > 2) {
        faults += Where(t) + " is centred at " + std::to_string(along) + ", its line at " + std::to_string(line) + "\n";
      }
      // Tolerance is half the label's last place, widened by 0.01%, plus a relative 1e-12.
      // Example: "0.33" for 1/3 has tolerance about 0.005, and |0.3333 - 0.33| fits.
      const double tol = HalfLastPlace(t.text) * 1.0001 + 1e-12 * std::fabs(t.value);
      const bool major = std::any_of(values.begin(), values.end(), [&](double m) {
        return std::fabs(m - t.value) <= std::max(tol, 1e-9 * std::fabs(m));
      });
      if (!major) faults += Where(t) + " labels no major value of its axis\n";
      // On log axes units are decades, so steps are compared in log10.
      units.push_back(log ? std::log10(t.value) : t.value);
    }
    // Both ends of the axis are labelled: the x axis of a frame that
    // writes its x labels, the left axis, and the right axis where it has
    // labels.
    const bool labelled = side == 'l' || (side == 'x' && !frame.m_compact) || (side == 'r' && !units.empty());
    // Only label kinds 0 to 2 get the end, count and spacing checks. The ends are sought among all
    // texts of the side, mapped or not.
    if (labelled && frame.m_labelKind >= 0 && frame.m_labelKind <= 2 && !majors.empty()) {
      const double ends[] = {majors.front(), majors.back()};
      for (size_t e = 0; e < 2; ++e) {
        const double end = ends[e];
        const bool found = std::any_of(texts.begin(), texts.end(), [&](const TickText& t) {
          const double tol = HalfLastPlace(t.text) * 1.0001 + 1e-12 * std::fabs(t.value);
          return t.side == side && std::fabs(t.value - end) <= std::max(tol, 1e-9 * std::fabs(end));
        });
        if (!found) {
          faults += std::string("side ") + side + " of \"" + name + "\" has no label at its " +
                    (e == 0 ? "lowest" : "highest") + " value " + std::to_string(end) + "\n";
        }
      }
    }
    // A log x axis that labels every k-th decade labels more than its two
    // ends.
    if (side == 'x' && log && labelled && frame.m_labelKind >= 0 && frame.m_labelKind <= 2 && majors.size() >= 3 &&
        units.size() < 3) {
      faults += std::string("side x of \"") + name + "\" labels its ends alone\n";
    }
    // A log axis of one decade labels values between its ends, 2 and 5
    // (or 2 to 9, or 3) times its lower end, where its length holds one
    // label more between the end labels with the least gap around it.
    if (oneDecade && labelled && frame.m_labelKind >= 0 && frame.m_labelKind <= 2) {
      // along is the largest label extent along the axis. k rounds each label's ratio to the lower
      // end, so values 2 to 9 times it are the in-between ones.
      int along = 0;
      std::vector<int> between;
      for (const TickText& t : texts) {
        if (t.side != side) continue;
        along = std::max(along, side == 'x' ? t.box.Width() : t.box.Height());
        const int k = static_cast<int>(std::lround(t.value / majors.front()));
        if (k > 1 && k < 10) between.push_back(k);
      }
      std::sort(between.begin(), between.end());
      between.erase(std::unique(between.begin(), between.end()), between.end());
      const int length = side == 'x' ? frame.m_rcPlot.Width() : frame.m_rcPlot.Height();
      // Example: labels 30 pixels long call for a length of at least 2.1·36 = 75.6 pixels.
      if (between.empty() && length >= 2.1 * (along + 6)) {
        faults += std::string("side ") + side + " of \"" + name + "\", one decade " + std::to_string(length) +
                  " pixels long, labels its ends alone\n";
      }
      const std::vector<std::vector<int>> steps = {{2, 3, 4, 5, 6, 7, 8, 9}, {2, 5}, {3}};
      // The distinct in-between multiples must equal one of these sets exactly.
      if (!between.empty() && std::find(steps.begin(), steps.end(), between) == steps.end()) {
        faults += std::string("the labels of side ") + side + " of \"" + name +
                  "\" within its decade are not 2 and 5, 2 to 9 or 3 times its lower end\n";
      }
    }
    // Enough labels on a y axis: every decade of a log axis, on an axis of
    // degrees one at least every 90 degrees, on another axis more than its
    // two ends.
    if (side != 'x' && labelled && frame.m_labelKind >= 0 && frame.m_labelKind <= 2 && majors.size() >= 3) {
      std::vector<double> shown = units;
      std::sort(shown.begin(), shown.end());
      shown.erase(std::unique(shown.begin(), shown.end(),
                              [](double p, double q) { return std::fabs(p - q) <= 1e-9 * std::max(1.0, std::fabs(p)); }),
                  shown.end());
      const bool angles = side == 'l' && (degrees || frame.m_yDegrees);
      // A decade shorter than a label's line and the least gap between two
      // labels cannot hold a label each: there every k-th, but never the
      // two ends alone.
      int line = 0;
      for (const TickText& t : texts) {
        if (t.side == side) line = std::max(line, t.box.Height());
      }
      // Pixels per major interval; when a decade is shorter than the tallest label plus 6, only
      // more than two distinct labels are required.
      const double decade = static_cast<double>(frame.m_rcPlot.Height()) / std::max(divs, 1);
      if (log && decade < line + 6) {
        if (shown.size() < 3) {
          faults += std::string("side ") + side + " of \"" + name + "\" labels its ends alone\n";
        }
      } else if (log) {
        for (const double m : majors) {
          const double u = std::log10(m);
          // Each major decade needs a label within 1e-6 in log units.
          if (!std::any_of(shown.begin(), shown.end(), [&](double v) { return std::fabs(v - u) <= 1e-6; })) {
            faults += std::string("side ") + side + " of \"" + name + "\" has no label at its decade " +
                      std::to_string(m) + "\n";
          }
        }
      } else if (angles) {
        // Consecutive distinct angles may differ by at most 90 degrees.
        for (size_t k = 1; k < shown.size(); ++k) {
          if (shown[k] - shown[k - 1] > 90.0 + 1e-6) {
            faults += std::string("side ") + side + " of \"" + name + "\" labels " + std::to_string(shown[k - 1]) +
                      " and " + std::to_string(shown[k]) + " degrees with none between\n";
          }
        }
      } else if (shown.size() < 3) {
        faults += std::string("side ") + side + " of \"" + name + "\" labels its ends alone\n";
      }
    }
    std::sort(units.begin(), units.end());
    // One-decade axes have irregular in-between labels, so the step checks are skipped for them.
    if (units.size() < 2 || oneDecade) continue;
    const double step = units[1] - units[0];
    const double span = units.back() - units.front();
    // A log axis whose decades no step of the labels that fit divides
    // labels every k-th decade from one end and the other end, the step at
    // that end of its own.
    std::vector<double> gaps;
    for (size_t k = 1; k < units.size(); ++k) gaps.push_back(units[k] - units[k - 1]);
    // even(from, to) holds when gaps[from..to) all lie within 0.1% of the span of gaps[from].
    const auto even = [&](size_t from, size_t to) {
      for (size_t k = from + 1; k < to; ++k) {
        if (std::fabs(gaps[k] - gaps[from]) > 1e-3 * span) return false;
      }
      return true;
    };
    // decades is used only through divides, which the && in ownEnd reaches only on log axes.
    const double decades = std::log10(b) - std::log10(a);
    const auto divides = [&](double regular) {
      const double n = decades / regular;
      return std::fabs(n - std::round(n)) <= 1e-6;
    };
    // Example: an axis from 1 to 1e5 labelled at decades 0, 2, 4, 5 has gaps 2, 2, 1. The first
    // two are even, and 2 does not divide 5 decades, so the short end step passes.
    const bool ownEnd = log && gaps.size() >= 2 &&
                        ((even(0, gaps.size() - 1) && !divides(gaps[0])) || (even(1, gaps.size()) && !divides(gaps[1])));
    if (!even(0, gaps.size()) && !ownEnd) {
      faults += std::string("the labels of side ") + side + " of \"" + name + "\" run at uneven steps\n";
    }
    // Roundness is checked only on linear y axes of degrees or on a right axis with its own range.
    // A right axis never uses the degree steps, and the step is the first gap.
    const bool wantRound = !log && side != 'x' && (degrees || right);
    if (!wantRound) continue;
    const bool inDegrees = degrees && !right;
    if (!Round(step, inDegrees)) {
      faults += std::string("the labels of side ") + side + " of \"" + name + "\" step by " +
                std::to_string(step) + ", not a round step\n";
      continue;
    }
    // Example: labels 0, 30, 60, 90 step by 30, and each is a multiple of 30 and of 15.
    for (double v : units) {
      if (!Multiple(v, step) || (inDegrees && !Multiple(v, 15.0))) {
        faults += std::string("a label of side ") + side + " of \"" + name + "\" reads " + std::to_string(v) +
                  ", no round value\n";
      }
    }
  }
  return faults;
}

std::string GridFaults(const std::vector<DcRecord>& records, const CPlotFrame& frame, int& minorLines) {
  std::string found;
  const DcRect& rc = frame.m_rcPlot;
  // A minor line must be lighter (a larger channel sum) than the grid pen, every plot colour and
  // the disabled grey; darkest holds the largest of these sums.
  const auto lightness = [](DcColor c) { return int{c.r} + int{c.g} + int{c.b}; };
  int darkest = lightness(g_disabledColour);
  for (const DcColor c : g_plotColours) darkest = std::max(darkest, lightness(c));
  darkest = std::max(darkest, lightness(g_gridPen.color));
  // Whether a pixel along an axis of lo..hi decades (log10 of its ends)
  // stands nearer a decade than any other value k 10^n of the grid.
  const auto onDecade = [](int px, int from, int to, double lo, double hi, bool reverse) {
    // For y the caller passes bottom as from, so share grows upward. Example: lo = 0, hi = 2 at
    // share 0.35 gives u = 0.7, nearest 5 (log10 5 ≈ 0.699), so it is a minor line; at share 0.5,
    // u = 1 is a decade.
    const double share = (px - from) / static_cast<double>(to - from);
    const double u = lo + (reverse ? 1.0 - share : share) * (hi - lo);
    const double n = std::floor(u);
    int nearest = 1;
    for (int k = 1; k <= 10; ++k) {
      if (std::abs(u - n - std::log10(k)) < std::abs(u - n - std::log10(nearest))) nearest = k;
    }
    return nearest == 1 || nearest == 10;
  };
  for (const DcRecord& r : records) {
    if (r.op != DcOp::Line || r.device.size() != 2) continue;
    const DcPoint a = r.device[0], b = r.device[1];
    bool major = false;
    // A grid line runs from the top to the bottom of the plot (2 and 3 pixels of slack) strictly
    // inside its sides. Lines on a linear axis are passed over.
    if (a.x == b.x && a.x > rc.left && a.x < rc.right && std::abs(std::min(a.y, b.y) - rc.top) <= 2 &&
        std::abs(std::max(a.y, b.y) - rc.bottom) <= 3) {
      if (!frame.m_xLog) continue;
      major = onDecade(a.x, rc.left, rc.right, std::log10(frame.GetXAxisMin()), std::log10(frame.m_xMax), frame.m_xReverse);
    } else if (a.y == b.y && a.y > rc.top && a.y < rc.bottom && std::abs(std::min(a.x, b.x) - rc.left) <= 2 &&
               std::abs(std::max(a.x, b.x) - rc.right) <= 3) {
      if (!frame.m_yLog) continue;
      major = onDecade(a.y, rc.bottom, rc.top, std::log10(frame.GetYAxisMin()), std::log10(frame.GetYAxisMax()),
                       false);
    } else {
      continue;
    }
    const std::string where = "\"" + frame.m_title + "\" line at " + std::to_string(a.x) + "," + std::to_string(a.y);
    if (major) {
      if (!(r.pen == g_gridPen)) {
        found += where + ": a decade's line not in the major grid's pen (" + std::to_string(int{r.pen.color.r}) + "," +
                 std::to_string(int{r.pen.color.g}) + "," + std::to_string(int{r.pen.color.b}) + ")\n";
      }
      continue;
    }
    // minorLines is added to, never reset, so the caller sets its start.
    ++minorLines;
    if (lightness(r.pen.color) <= darkest) found += where + ": a minor line as dark as the grid or the data\n";
    if (r.pen.style == DcPenStyle::Dot) found += where + ": a minor line dotted\n";
  }
  return found;
}

namespace {

std::string BoxText(const DcRect& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

}  // namespace

std::string TextOverlaps(const RecordingDc& dc) {
  const std::vector<RecordingDc::Text> texts = dc.TextBoxes();
  std::string found;
  for (size_t i = 0; i < texts.size(); ++i) {
    for (size_t j = i + 1; j < texts.size(); ++j) {
      const DcRect& a = texts[i].box;
      const DcRect& b = texts[j].box;
      // Strict comparisons treat right and bottom as exclusive, so boxes that only touch edge to
      // edge do not meet. Each pair is reported once, in drawing order.
      if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
        found += "\"" + texts[i].text + "\" " + BoxText(a) + " meets \"" + texts[j].text + "\" " + BoxText(b) + "\n";
    }
  }
  return found;
}

}  // namespace plottest
