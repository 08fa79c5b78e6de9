// A device context that draws nothing and keeps every primitive, with the
// state it was drawn in, for tests of the pages.
//
// Its fonts follow a fixed model so that tests can work out text positions:
// for a font of device height h (pixels), a negative h gives em height -h
// and cell height em + em / 8; a positive h gives cell height h and em height
// h * 8 / 9 (h - 1 where that rounds to h); h = 0 gives em 13, cell 14.
// Internal leading = cell - em, descent = cell / 5, ascent = cell - descent,
// no external leading, average character width = (em + 1) / 2, maximum width
// = em; a text is (its number of characters) x the average width wide.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dc/Dc.h"

class RecordingDc : public Dc {
 public:
  const std::vector<DcRecord>& Records() const { return m_records; }
  void Clear() { m_records.clear(); }

  // The records of one kind, in drawing order.
  std::vector<DcRecord> Find(DcOp op) const;
  // The first text record (TextOut or DrawText) with exactly this text, or
  // null when there is none.
  const DcRecord* FindText(std::string_view text) const;

  // The device rectangle that a text record's cell covers, turned with its
  // font (escapement): for TextOut and DrawText records; empty otherwise.
  static DcRect TextBox(const DcRecord& record);
  // The text records with a non-blank text, in drawing order, and their boxes.
  struct Text {
    std::string text;
    DcRect box;
  };
  std::vector<Text> TextBoxes() const;

  // The font model above, public so tests can compute expected positions.
  static DcTextMetrics ModelMetrics(int deviceHeight);

 protected:
  void Render(const DcRecord& record) override;
  DcTextMetrics DeviceTextMetrics(const DcFont& deviceFont) override;
  int DeviceTextWidth(const DcFont& deviceFont, std::string_view text) override;

 private:
  std::vector<DcRecord> m_records;
};
