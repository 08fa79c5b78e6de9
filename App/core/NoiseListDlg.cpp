// The noise-test list dialogs' logic.
#include "App/core/NoiseListDlg.h"

#include "App/core/Zr7ProDoc.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/common/TextHelpers.h"
#include "libprs/common/TimeHelpers.h"
#include "libprs/mt/noise/NoiseLimits.h"
#include "libprs/plot/ParNoisePlot.h"

namespace {

// "Box S/N" is column 1 in both lists' headers.
constexpr int kBoxSnColumn = 1;

// Plain cells have colour 0.
NoiseGridCell Int(int64_t value) { return {std::to_string(value)}; }
NoiseGridCell Fixed(double value, int decimals) { return {DoubleToString(value, decimals, false)}; }

// An average, red over its limit.
NoiseGridCell Average(double value, int decimals, bool over) {
  // Colour 0 unless over the limit, then kOverLimitColour.
  return {DoubleToString(value, decimals, false), over ? CNoiseListDlg::kOverLimitColour : 0u};
}

}  // namespace

// Header and ColumnWidth index both lists by the header count, so widths needs at least as many
// entries as headers.
CNoiseListDlg::CNoiseListDlg(CZr7ProDoc& doc, std::vector<const char*> headers, std::vector<int> widths,
                             int spareRows)
    : m_doc(doc), m_headers(std::move(headers)), m_widths(std::move(widths)), m_spareRows(spareRows) {}

std::string CNoiseListDlg::Header(int column) const {
  return column >= 0 && column < Columns() ? m_headers[static_cast<size_t>(column)] : "";
}

int CNoiseListDlg::ColumnWidth(int column) const {
  return column >= 0 && column < Columns() ? m_widths[static_cast<size_t>(column)] : 0;
}

std::string CNoiseListDlg::StartText(int64_t utc) const {
  return TimeToZoneString(utc, m_bLocalTime, true);
}

// Spare rows have one empty cell per header: the short-circuit list adds 12, the parallel list 8.
void CNoiseListDlg::FillGrid() {
  m_rows.clear();
  for (size_t i = 0; i < Count(); ++i) m_rows.push_back(MakeRow(i));
  m_rows.insert(m_rows.end(), static_cast<size_t>(m_spareRows), std::vector<NoiseGridCell>(m_headers.size()));
}

void CNoiseListDlg::OnInitDialog() {
  FillGrid();
  // With no tests, or a current item past the list, delete starts disabled.
  m_deleteEnabled = IndexesList(m_nCurItem);
}

void CNoiseListDlg::OnGridSelChanging(int row) {
  // A selection that shows no one test (a spare row, several rows, nothing)
  // chooses none: the current test is the document's again, not a row the
  // user clicked and then left.
  const bool test = row >= 1 && static_cast<size_t>(row) <= Count();
  m_nCurItem = test ? row - 1 : DocCurrent();
  m_deleteEnabled = test;
}

bool CNoiseListDlg::OnGridBeginEdit(int row, int column) const {
  // Only the test id column is editable, and only where the row's box serial is not blank, which
  // excludes spare rows.
  if (column != kTestIdColumn || row < 1 || static_cast<size_t>(row) > m_rows.size()) return false;
  std::string serial = m_rows[static_cast<size_t>(row) - 1][kBoxSnColumn].text;
  return !TrimChars(serial, " \t").empty();
}

void CNoiseListDlg::OnGridEndEdit(int row, int column, const std::string& text) {
  if (column != kTestIdColumn || row < 1 || static_cast<size_t>(row) > Count()) return;
  std::string edited = text;
  // A name of only blanks or tabs is accepted as an empty name.
  const std::string name = TrimChars(edited, " \t");
  const size_t index = static_cast<size_t>(row) - 1;
  Test(index).m_siteName = name;
  // Only the edited cell is updated, not the whole row.
  m_rows[index][kTestIdColumn].text = name;
  m_doc.SetModifiedFlag();
}

// The start time text depends on m_bLocalTime, so the whole table is rebuilt.
void CNoiseListDlg::OnLocalTime() { FillGrid(); }

// The question comes before the index check: when the current item names no test, Yes changes
// nothing.
void CNoiseListDlg::OnDeleteTest() {
  if (m_doc.Ui().Message("Do You Want Delete This Test Data?", MsgButtons::YesNo, MsgIcon::Question, {},
                         MsgResult::No) != MsgResult::Yes) {
    return;
  }
  if (!IndexesList(m_nCurItem)) return;
  Erase(static_cast<size_t>(m_nCurItem));
  m_doc.SetModifiedFlag();
  FillGrid();
  // m_nCurItem is not moved here; after deleting the last test it may name none, which disables
  // delete.
  m_deleteEnabled = IndexesList(m_nCurItem);
}

// --- Parallel-noise tests ---

CParNoiseListDlg::CParNoiseListDlg(CZr7ProDoc& doc)
    : CNoiseListDlg(doc,
                    {"No.", "Box S/N", "Test ID", "Latitude", "Longitude", "Start Time", "Avg. ExEy Noise(nV/rtHz)",
                     "Avg. HxHy Noise(pT/rtHz)", "Avg. HxHz Noise(pT/rtHz)", "Ex Len", "Ey Len", "Hx Coil ID",
                     "Hy Coil ID", "Hz Coil ID", "E Gain", "H Gain"},
                    {40, 50, 0, 0, 0, 100, 0, 0, 0, 40, 40, 0, 0, 0, 40, 40}, 8) {}

size_t CParNoiseListDlg::Count() const { return m_doc.ParTests().size(); }
int32_t CParNoiseListDlg::DocCurrent() const { return m_doc.CurPar(); }
CMtStnBase& CParNoiseListDlg::Test(size_t index) { return m_doc.Work().EditParTest(index); }

void CParNoiseListDlg::Erase(size_t index) {
  m_doc.Work().EraseParTest(index);
  // The parallel-noise plot is reset because the list changed.
  m_doc.m_parPlot.Reset();  // the list changed under it
}

std::vector<NoiseGridCell> CParNoiseListDlg::MakeRow(size_t index) const {
  const CParNoise& t = m_doc.ParTests()[index];
  // The first six cells match the first six headers; the three pair averages and seven trailing
  // cells make 16 in all.
  std::vector<NoiseGridCell> row = {Int(static_cast<int64_t>(index) + 1), Int(t.m_boxSn), {t.m_siteName},
                                    Fixed(t.m_lat, 5), Fixed(t.m_lon, 5), {StartText(t.m_startTime)}};
  for (int pair : {kPairExEy, kPairHxHy, kPairHxHz}) {
    double average = 0.0;
    // A pair without data shows nothing, and so does an average of 0.
    if (!GetParNoiseAverage(t, pair, average) || average == 0.0) {
      row.emplace_back();
      continue;
    }
    // ExEy shows one decimal, the magnetic pairs three; the limit check is given the E gain for
    // every pair.
    row.push_back(Average(average, pair == kPairExEy ? 1 : 3, IsParNoiseOverLimit(pair, t.m_eGain, average)));
  }
  row.insert(row.end(), {Fixed(t.m_exDipole, 0), Fixed(t.m_eyDipole, 0), {t.m_hxCoil}, {t.m_hyCoil}, {t.m_hzCoil},
                         Int(t.m_eGain), Int(t.m_hGain)});
  return row;
}

// --- Short-circuit tests ---

CShortNoiseListDlg::CShortNoiseListDlg(CZr7ProDoc& doc)
    : CNoiseListDlg(doc,
                    {"No.", "Box S/N", "Test ID", "Start Time", "Avg. Ex Noise(nV/rtHz)", "Avg. Ey Noise(nV/rtHz)",
                     "Avg. Hx Noise(nV/rtHz)", "Avg. Hy Noise(nV/rtHz)", "Avg. Hz Noise(nV/rtHz)", "E Gain",
                     "H Gain"},
                    {40, 50, 0, 100, 0, 0, 0, 0, 0, 40, 40}, 12) {}

size_t CShortNoiseListDlg::Count() const { return m_doc.ShortTests().size(); }
int32_t CShortNoiseListDlg::DocCurrent() const { return m_doc.CurShort(); }
CMtStnBase& CShortNoiseListDlg::Test(size_t index) { return m_doc.Work().EditShortTest(index); }

void CShortNoiseListDlg::Erase(size_t index) {
  m_doc.Work().EraseShortTest(index);
}

std::vector<NoiseGridCell> CShortNoiseListDlg::MakeRow(size_t index) const {
  const CMtStn& t = m_doc.ShortTests()[index];
  // Four leading cells, five averages and two gains make the 11 columns.
  std::vector<NoiseGridCell> row = {Int(static_cast<int64_t>(index) + 1), Int(t.m_boxSn), {t.m_siteName},
                                    {StartText(t.m_startTime)}};
  const std::array<double, 5> averages = GetShortNoiseAverages(t);
  for (size_t c = 0; c < averages.size(); ++c) {
    // Averages 0 and 1 (Ex, Ey) are judged with the E gain, 2 to 4 (Hx, Hy, Hz) with the H gain.
    const int32_t gain = c < 2 ? t.m_eGain : t.m_hGain;
    // Unlike the parallel list, every average is shown, 0 included, with one decimal.
    row.push_back(Average(averages[c], 1, IsShortNoiseOverLimit(gain, averages[c])));
  }
  row.insert(row.end(), {Int(t.m_eGain), Int(t.m_hGain)});
  return row;
}
