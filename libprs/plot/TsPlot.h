// Time-series display (CTsPlot, display mode 10): one record of a TS file at
// a time, as traces against time (one column per channel, time running down
// the page) or as amplitude spectra in dB (one column per channel, frequency
// running down the page). It holds the displayed file with the set of
// records whose enabled state the user inverted; the view steps records
// through the file object, toggles them, sets the display gain and the
// shown windows, and saves the file.
//
// A record's shown state is its block's enabled byte, inverted while the
// record is toggled; drawing never changes either.
//
// Layout (cw = average character width, lh = line height of the device
// context's font as PrepareDC found it): the plot rectangle runs from
// (12 cw, 2 lh) to (client right - 2 cw, client bottom - 2 lh) and is cut
// into one column per kept channel, headed by the channel's name; axis labels
// stand left of it and the record's info line below it. Nothing is drawn in a
// client area below 10 cw by 10 lh, or for a record without samples.
#pragma once

#include "libprs/common/TsFileModel.h"
#include "platform/dc/DcTypes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class Dc;

// What the page shows of the current record.
enum class TsViewKind : int32_t {
  Time = 0,      // traces against time
  Spectrum = 1,  // amplitude spectra in dB
};

// How ScaleRecord sets the display factors. The values are the radio
// buttons of the gain dialog.
enum class TsGainMode : int32_t {
  Fixed = 0,           // the fixed E or H gain in dB
  AutoPerChannel = 1,  // each channel's peak fills nine tenths of half its column
  AutoPerType = 2,     // the same factor from the peak of all E, or all H, channels
};

// Length in seconds of a record of n samples at the rate: the time from its
// first sample to the end of its last sample interval, so that the whole
// record's window runs from 0 to a round number (60 s of a 75 Hz record, not
// the 59.99 s of its last sample). 0 for a rate that is not above 0.
inline double RecordSeconds(int64_t samples, int32_t rate) {
  return rate > 0 ? static_cast<double>(samples) / rate : 0.0;
}

class CTsPlot {
 public:
  CTsPlot();

  // Closes the displayed file and starts afresh: all five channels kept;
  // exactly five names name them (an empty name drops that channel of a
  // five-channel file), any other list gives "Ex", "Ey", "Hx", "Hy", "Hz";
  // the reference amplitudes and display factors follow the number of names
  // (new entries refAmp and 1.0, existing ones kept); automatic gain per
  // channel type, fixed gains 0 dB, time view, empty windows, no toggled
  // records, transform length 0.
  void Reset(const std::vector<std::string>& names, double refAmp);

  // Opens path for display (the file stays open; no record is read) and sets
  // the windows to the whole record: time 0 to (samples per record - 1) /
  // rate, frequency 0 to rate / 2. False, with the file's last error ("Failed
  // to Open File!", "Failed to Read File Tag!", "Wrong File Format"), when it
  // cannot be opened.
  [[nodiscard]] bool OpenTsFile(const std::string& path);

  // True while a file is open for display.
  bool IsFileOpen() const { return m_tsFile.m_file.IsOpen(); }
  // The displayed file and its current record.
  CZr7TsFile& File() { return m_tsFile.m_file; }
  const CZr7TsFile& File() const { return m_tsFile.m_file; }
  // True when a record is held (the page has something to draw).
  bool HasRecord() const { return !m_tsFile.m_file.m_chData.empty(); }

  // Takes the character width and line height from the context's font and
  // makes the grid pen (dashed blue) and the trace pen (solid teal).
  void PrepareDC(Dc& dc);
  // The current record as traces against time. An invalid time window (empty,
  // starting before 0 or ending after the record) becomes the whole record.
  void DrawTime(Dc& dc, const DcRect& client);
  // The current record's channel spectra in dB re 1 V (a sinusoid of
  // amplitude A volts reads 20 log10 A) over one dB axis shared by all
  // channels, each across its own column, frequency running down the page.
  // The frequency axis is labelled at round values, each column's dB axis
  // at round steps above the plot, each column headed by its channel and
  // the reference. Each column's axis is a box of its own whose sides are
  // its lowest and highest labels. An invalid frequency window becomes 0 to
  // rate / 2.
  void DrawSpectra(Dc& dc, const DcRect& client);
  // The page of an open file without a record to show: "NAME holds no
  // record" (a head alone) or "NAME holds no readable record" (every record
  // damaged), centred in the client area.
  void DrawNoRecord(Dc& dc, const DcRect& client);

  // Display factors by the gain mode: Fixed (10^(gain/20) with the fixed E
  // or H gain by the channel name's first letter); AutoPerChannel (0.9 x
  // reference / peak); AutoPerType (the peak over all E, or all H, channels).
  // A peak of exactly 0 gives 1000000; another mode changes nothing.
  void ScaleRecord();
  // One dB spectrum per kept channel of the current record (CalcChannelSpectrumDb).
  // Called again for the same samples, floor and transform length, it keeps
  // the spectra it made (a repaint does not transform the record again).
  void CalcSpectra(float floorDb);

  // The current record enters the toggle set, or leaves it when present.
  void ToggleRecord();
  // The current record is shown enabled (its block's byte, inverted when toggled).
  bool IsRecordShownEnabled() const { return m_tsFile.IsRecordShownEnabled(); }

  // Moves the shown window (time or frequency, by the view kind) a quarter
  // of its width towards lower (later false) or higher values; refused unless
  // it stays within 0 and the limit (samples per record / rate, or rate / 2).
  // True when it moved.
  bool ShiftWindow(bool later);
  // Makes the shown window factor times as wide from the same start; refused
  // unless the new width exceeds 20 sample intervals (time) or 10 Hz
  // (spectrum) and the end stays within the limit. True when it changed.
  bool ScaleWindow(double factor);

  // UTC time of the current record (file start + the block's offset); text,
  // when given, gets it as "YYYY-MM-DD hh:mm:ss UTC".
  int64_t GetRecordTimeText(std::string* text = nullptr) const;
  // "Bat1: 12.5 V; Bat2: 12.4 V", "Temp(C): 31", "Sat: 9" of the current block.
  std::string GetBatteryText() const;
  std::string GetTempText() const;
  std::string GetSatText() const;

  // Writes the displayed file to path keeping its first n channels (0: all),
  // with the toggled records' enabled bytes inverted (CTsFileModel::SaveTsFile).
  [[nodiscard]] int SaveTsFile(const std::string& path, int n) { return m_tsFile.SaveTsFile(path, n); }

  TsViewKind m_viewKind = TsViewKind::Time;
  DcRect m_rcPlot;             // plot rectangle of the last drawing
  DcPen m_gridPen;             // made by PrepareDC
  DcPen m_tracePen;
  int32_t m_charWidth = 0;     // text metrics of the last preparation, pixels
  int32_t m_lineHeight = 0;
  int32_t m_fftLength = 0;     // transform length of the spectra; 0 after Reset
  double m_freqLow = 0.0;      // spectrum window, Hz
  double m_freqHigh = 0.0;
  std::vector<std::string> m_chanNames{"Ex", "Ey", "Hx", "Hy", "Hz"};
  std::vector<double> m_refAmps = std::vector<double>(5, 1.0);      // amplitude of half a column at factor 1
  std::vector<double> m_dispFactors = std::vector<double>(5, 1.0);  // multipliers of the samples
  CTsFileModel m_tsFile;       // the displayed file and its toggled records
  std::vector<std::vector<float>> m_spectra;  // channel spectra, dB
  double m_timeStart = 0.0;    // time window, seconds from the record's first sample
  double m_timeEnd = 0.0;
  double m_eGainDb = 0.0;      // fixed display gains, dB
  double m_hGainDb = 0.0;
  TsGainMode m_gainMode = TsGainMode::AutoPerType;

 private:
  // Layout of a drawing: false when the client area is too small or the
  // record holds no samples.
  [[nodiscard]] bool BeginLayout(const DcRect& client);
  void DrawGrid(Dc& dc, const DcRect& client, int divisions, double start, double width, double scale,
                int decimals, const char* unit);
  // The info line below the plot, and the title of the column of axis
  // labels left of the plot (corner) above it.
  void DrawInfoLine(Dc& dc, const DcRect& client, const char* corner);
  // The spectrum view's frequency axis from low to high Hz down the plot:
  // grid lines across each of the spans (left and right device x) and
  // labels at round values.
  void DrawFrequencyAxis(Dc& dc, const DcRect& client, double low, double high,
                         const std::vector<std::pair<int, int>>& spans);
  // A dB axis: its ends, on multiples of its label step.
  struct DbAxis {
    double lo = 0.0, hi = 0.0, step = 0.0;
  };
  // The dB axis of width pixels for spectra from dbMin to dbMax: the range
  // moved out to the multiples of the least round step (5 dB or more) at
  // which the labels stand clear of each other, so that the axis ends on
  // labels and leaves less than a step empty beyond the data at each end.
  DbAxis FitDbAxis(Dc& dc, int width, double dbMin, double dbMax) const;
  // A column's dB axis from axis.lo at left to axis.hi at right: ticks on the
  // plot's top and bottom edges and labels above it, at its steps.
  void DrawDbAxis(Dc& dc, int left, int right, const DbAxis& axis);
  // Column c of nch: its left and right edges, with its header and, with
  // separator, the line between it and the column before.
  std::pair<int, int> DrawColumn(Dc& dc, const DcRect& client, int c, int nch, const std::string& header,
                                 bool separator = true);
  void DrawTrace(Dc& dc, std::vector<DcPoint>& points);
  const std::string& ChannelName(std::size_t c) const;
  double WindowLimit() const;

  // What the spectra were last made from.
  struct MadeFrom {
    bool valid = false;
    std::vector<std::vector<float>> samples;
    float floorDb = 0.0f;
    int32_t lengthAsked = 0;  // m_fftLength before, and after
    int32_t lengthMade = 0;
  };
  MadeFrom m_made;
};
