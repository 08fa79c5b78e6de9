// Recording backend of the device context.
#include "support/RecordingDc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "é" is two bytes and counts
// once.
int CountCodePoints(std::string_view text) {
  int n = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace

std::vector<DcRecord> RecordingDc::Find(DcOp op) const {
  std::vector<DcRecord> found;
  for (const DcRecord& r : m_records) {
    if (r.op == op) found.push_back(r);
  }
  return found;
}

// The returned pointer points into the records and stays valid only until the next Render or
// Clear.
const DcRecord* RecordingDc::FindText(std::string_view text) const {
  for (const DcRecord& r : m_records) {
    if ((r.op == DcOp::TextOut || r.op == DcOp::DrawText) && r.text == text) return &r;
  }
  return nullptr;
}

DcRect RecordingDc::TextBox(const DcRecord& record) {
  if (record.op != DcOp::TextOut && record.op != DcOp::DrawText) return {};
  // The cell runs along the text line (u) and across it, downwards (v), from
  // its origin; the line is turned counterclockwise by the escapement.
  const double a = record.deviceFont.escapement / 10.0 * std::numbers::pi / 180.0;
  const double c = std::cos(a);
  const double s = std::sin(a);
  const double w = record.textSize.cx;
  const double h = record.textSize.cy;
  const double us[4] = {0.0, w, 0.0, w};
  const double vs[4] = {0.0, 0.0, h, h};
  double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
  for (int k = 0; k < 4; ++k) {
    const double x = record.textOrigin.x + us[k] * c + vs[k] * s;
    const double y = record.textOrigin.y - us[k] * s + vs[k] * c;
    left = k == 0 ? x : std::min(left, x);
    right = k == 0 ? x : std::max(right, x);
    top = k == 0 ? y : std::min(top, y);
    bottom = k == 0 ? y : std::max(bottom, y);
  }
  return {static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)), static_cast<int>(std::lround(right)),
          static_cast<int>(std::lround(bottom))};
}

std::vector<RecordingDc::Text> RecordingDc::TextBoxes() const {
  std::vector<Text> found;
  for (const DcRecord& r : m_records) {
    if (r.op != DcOp::TextOut && r.op != DcOp::DrawText) continue;
    // Skips empty texts and texts made only of spaces.
    if (r.text.find_first_not_of(' ') == std::string::npos) continue;
    found.push_back({r.text, TextBox(r)});
  }
  return found;
}

DcTextMetrics RecordingDc::ModelMetrics(int deviceHeight) {
  DcTextMetrics m;
  int em = 13;
  int cell = 0;
  // A height of -16 gives em 16 and cell 18; 9 gives cell 9 and em 8; 0 keeps em 13 and gives cell
  // 14.
  if (deviceHeight < 0) {
    em = -deviceHeight;
  } else if (deviceHeight > 0) {
    cell = deviceHeight;
    em = deviceHeight * 8 / 9;
    if (em == cell && cell > 1) em = cell - 1;
  }
  if (cell == 0) cell = em + em / 8;
  m.height = cell;
  m.internalLeading = cell - em;
  // For em 16 and cell 18: internal leading 2, descent 3, ascent 15, average width 8, maximum
  // width 16.
  m.descent = cell / 5;
  m.ascent = cell - m.descent;
  m.externalLeading = 0;
  m.aveCharWidth = (em + 1) / 2;
  m.maxCharWidth = em;
  return m;
}

void RecordingDc::Render(const DcRecord& record) {
  m_records.push_back(record);
  // The kept copy's image pointer is cleared, so no record refers to an image.
  m_records.back().image = nullptr;
}

DcTextMetrics RecordingDc::DeviceTextMetrics(const DcFont& deviceFont) { return ModelMetrics(deviceFont.height); }

int RecordingDc::DeviceTextWidth(const DcFont& deviceFont, std::string_view text) {
  // "héllo" at height -16 is 5 x 8 = 40 px wide.
  return CountCodePoints(text) * ModelMetrics(deviceFont.height).aveCharWidth;
}
