// Argument parsing and the run of zr7-tsgen.
#include "tools/tsgen/Cli.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "tools/tsgen/Content.h"
#include "tools/tsgen/MtSite.h"
#include "tools/tsgen/TsWriter.h"

namespace tsgen {
namespace {

const char kUsage[] = R"(Usage: zr7-tsgen [options]
Writes one TS file of the Zr7 box with known content and prints its path.

Output
  --out-dir DIR           folder of a file named as the box does (default .):
                          4 digits, the UTC start yyyymmddhhmm, ".TS" and a digit
  --output PATH           write exactly this file instead
  --name-prefix N         the name's first four digits (default: the serial)
  --ext-digit D           extension digit (default 1 at 192000 Hz, 3 at 75 Hz, else 2)
  --append PATH           add --records records to an existing TS file (a trailing
                          partial record is completed first); offsets go on from
                          the last record; give the same content options again
Geometry
  --channels N            channels per record, 1 to 255 (default 5)
  --rate HZ               sample rate (default 6000)
  --samples N             samples per record and channel (default 32768 at
                          192000 Hz, else rate x interval)
  --records N             record count (default 10)
  --interval S            record interval in seconds (default 60 at 75 Hz, else 1)
  --start TIME            UTC start, "YYYY-MM-DD HH:MM" or yyyymmddhhmm
                          (default 2024-01-01 00:00)
  --offsets LIST          record offsets in seconds (sets the record count)
  --gap I:S               S more seconds before record I and every later one
                          (repeatable)
  --disable LIST          indices (from 0) of disabled records
  --partial BYTES         leading bytes of one more record after the last one
  --cut BYTES             end the file this many bytes early
  --correction BYTES      record-count correction in the head (default 0)
  --stored-count N        record count stored in the head (default: records)
  --sample R:S:C:V        sample S of channel C of record R (all from 0) holds V
                          whatever the content gives: a spike, or a number a
                          flipped bit made (repeatable)
Head and record blocks
  --serial N  --hw-version T  --sw-version T  --chip-ids A,B,C
  --egain CODE  --hgain CODE (1, 2, 5, 10, 20; default 1)
  --dipoles EX,EY (m, default 50,50)  --ex-azimuth DEG  --declination DEG
  --powerline HZ (default 50)  --position LAT,LON,ELEV (head and every record)
  --coils HX,HY,HZ  --site T  --operator T  --comment T  --text-a T  --text-b T
  --satellites N  --temperature C  --battery B1,B2 (tenths of a volt)
Content
  --content KIND          pattern (default): sample = record*1000 + s*10 + c;
                          sine: the sum of --sine terms on every channel;
                          noise: independent noise per channel (with
                          --box-response at the box's inputs: a
                          short-circuit test is --box-response
                          --contact-resistance 0), saturating at the box
                          converter's 25.5 V;
                          mt: the fields of an earth model (below)
  --sine F:A[:P]          cosine of F Hz, amplitude A, phase P degrees at the
                          start (repeatable)
  --seed N                seed of the noise content (default 1)
  --asd A                 noise density at 1 Hz per root Hz (default 0.01 V; at
                          the box's inputs 5e-9 V, a box's own input noise), or
                          that of the MT sources in nT (default 0.00025)
  --alpha X               power ~ f^-X (default 0, white)
MT physics (--content mt; E in mV/km, H in nT, samples in volts, saturating
  at the box converter's 25.5 V)
  --rho LIST --thick LIST layered earth, top down (default a 100 ohm.m half-space)
  --rho-yx LIST --thick-yx LIST   a second earth for Zyx (default the same)
  --impedance 8 NUMBERS   fixed Zxx, Zxy, Zyx, Zyy as re,im pairs instead
  --tipper TXRE,TXIM,TYRE,TYIM    fixed tipper (default 0)
  --rotation DEG          measurement axes turned from the model's axes
  --source-seed N         seed of the magnetic sources; sites recorded together
                          (local and remote) share it (default 1)
  --noise-seed N          seed of this site's channel noise (default 2)
  --noise EX,EY,HX,HY,HZ  noise-to-signal amplitude ratios (default 0)
  --reverse-ex  --reverse-ey      dipole wired the wrong way round
  --coil S[,FLO[,FHI]]    coil: S V/nT, high-pass corner FLO, low-pass corner FHI
                          (default 1 V/nT, flat)
  --cal-dir DIR           write the coil files (<coil id>.rsp) into DIR
  --box-response          apply the box's channels, input network and filters
                          (mt and noise contents)
  --e-input KIND          electric (default) or magnetic front end for E
  --contact-resistance R  electrode resistance in ohms (default 3000)
  --help                  this text
)";

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

double ToDouble(const std::string& text, const std::string& option) {
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    throw UsageError(option + ": \"" + text + "\" is not a number");
  return v;
}

int64_t ToInt(const std::string& text, const std::string& option, int64_t lo, int64_t hi) {
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    throw UsageError(option + ": \"" + text + "\" is not an integer");
  if (v < lo || v > hi)
    throw UsageError(option + ": " + text + " is outside " + std::to_string(lo) + " to " +
                     std::to_string(hi));
  return v;
}

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(sep, from);
    parts.push_back(text.substr(from, at - from));
    if (at == std::string::npos) return parts;
    from = at + 1;
  }
}

std::vector<double> Doubles(const std::string& text, const std::string& option,
                            std::size_t count = 0) {
  std::vector<double> v;
  for (const std::string& part : Split(text, ',')) v.push_back(ToDouble(part, option));
  if (count != 0 && v.size() != count)
    throw UsageError(option + " takes " + std::to_string(count) + " numbers");
  return v;
}

// "YYYY-MM-DD HH:MM", "YYYY-MM-DDTHH:MM" or "yyyymmddhhmm".
void SetStart(Head& head, const std::string& text) {
  std::string digits;
  for (char ch : text)
    if (ch >= '0' && ch <= '9') digits += ch;
  if (digits.size() != 12) throw UsageError("--start: \"" + text + "\" is no date and time");
  auto num = [&](std::size_t at, std::size_t n) { return std::stoi(digits.substr(at, n)); };
  const int y = num(0, 4), mo = num(4, 2), d = num(6, 2), h = num(8, 2), mi = num(10, 2);
  const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month(mo),
                                        std::chrono::day(d)};
  if (y < 1970 || !ymd.ok() || h > 23 || mi > 59)
    throw UsageError("--start: \"" + text + "\" is no valid UTC time");
  head.year = static_cast<uint16_t>(y);
  head.month = static_cast<uint8_t>(mo);
  head.day = static_cast<uint8_t>(d);
  head.hour = static_cast<uint8_t>(h);
  head.minute = static_cast<uint8_t>(mi);
}

uint8_t GainCode(const std::string& text, const std::string& option) {
  const int64_t v = ToInt(text, option, 0, 255);
  if (v != 1 && v != 2 && v != 5 && v != 10 && v != 20)
    throw UsageError(option + ": the box's gain codes are 1, 2, 5, 10 and 20");
  return static_cast<uint8_t>(v);
}

struct Options {
  Head head;
  std::string outDir = ".", output, append;
  int64_t namePrefix = -1;
  char extDigit = 0;
  int64_t records = -1, samples = -1, interval = -1;
  std::optional<int64_t> storedCount;
  std::vector<double> offsets;
  std::vector<std::pair<int64_t, int64_t>> gaps;
  std::vector<int64_t> disabled;
  std::vector<SampleValue> values;
  int64_t partial = 0, cut = 0;
  RecordBlock block;
  std::string content = "pattern";
  std::vector<Sine> sines;
  uint64_t seed = 1;
  MtSiteSpec mt;
  bool haveRho = false, haveImpedance = false;
  std::optional<double> asd;  // --asd
  std::string calDir;
  bool help = false;
};

using Handler = std::function<void(Options&, const std::string&)>;

// Options that take a value.
const std::map<std::string, Handler>& ValueOptions() {
  static const std::map<std::string, Handler> table = {
      {"--out-dir", [](Options& o, const std::string& v) { o.outDir = v; }},
      {"--output", [](Options& o, const std::string& v) { o.output = v; }},
      {"--append", [](Options& o, const std::string& v) { o.append = v; }},
      {"--name-prefix",
       [](Options& o, const std::string& v) { o.namePrefix = ToInt(v, "--name-prefix", 0, 9999); }},
      {"--ext-digit",
       [](Options& o, const std::string& v) {
         o.extDigit = static_cast<char>('0' + ToInt(v, "--ext-digit", 0, 9));
       }},
      {"--channels",
       [](Options& o, const std::string& v) {
         o.head.channels = static_cast<uint8_t>(ToInt(v, "--channels", 1, 255));
       }},
      {"--rate",
       [](Options& o, const std::string& v) {
         o.head.sampleRate = static_cast<int32_t>(ToInt(v, "--rate", 1, 10000000));
       }},
      {"--samples",
       [](Options& o, const std::string& v) { o.samples = ToInt(v, "--samples", 1, 1 << 26); }},
      {"--records",
       [](Options& o, const std::string& v) { o.records = ToInt(v, "--records", 0, 1 << 24); }},
      {"--interval",
       [](Options& o, const std::string& v) { o.interval = ToInt(v, "--interval", 1, 255); }},
      {"--start", [](Options& o, const std::string& v) { SetStart(o.head, v); }},
      {"--offsets", [](Options& o, const std::string& v) { o.offsets = Doubles(v, "--offsets"); }},
      {"--gap",
       [](Options& o, const std::string& v) {
         const auto p = Split(v, ':');
         if (p.size() != 2) throw UsageError("--gap takes I:S");
         o.gaps.emplace_back(ToInt(p[0], "--gap", 0, 1 << 24),
                             ToInt(p[1], "--gap", 0, std::numeric_limits<uint32_t>::max()));
       }},
      {"--disable",
       [](Options& o, const std::string& v) {
         for (const auto& p : Split(v, ','))
           o.disabled.push_back(ToInt(p, "--disable", 0, 1 << 24));
       }},
      {"--sample",
       [](Options& o, const std::string& v) {
         const auto p = Split(v, ':');
         if (p.size() != 4) throw UsageError("--sample takes R:S:C:V");
         const double value = ToDouble(p[3], "--sample");
         if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
           throw UsageError("--sample: " + p[3] + " is beyond what a 32-bit float holds");
         o.values.push_back({ToInt(p[0], "--sample", 0, 1 << 24), ToInt(p[1], "--sample", 0, 1 << 26),
                             static_cast<int>(ToInt(p[2], "--sample", 0, 254)), static_cast<float>(value)});
       }},
      {"--partial",
       [](Options& o, const std::string& v) { o.partial = ToInt(v, "--partial", 0, 1 << 30); }},
      {"--cut", [](Options& o, const std::string& v) { o.cut = ToInt(v, "--cut", 0, 1 << 30); }},
      {"--correction",
       [](Options& o, const std::string& v) {
         o.head.countCorrection = static_cast<uint16_t>(ToInt(v, "--correction", 0, 65535));
       }},
      {"--stored-count",
       [](Options& o, const std::string& v) {
         o.storedCount = ToInt(v, "--stored-count", std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max());
       }},
      {"--serial",
       [](Options& o, const std::string& v) {
         o.head.serial = static_cast<uint16_t>(ToInt(v, "--serial", 0, 65535));
       }},
      {"--hw-version", [](Options& o, const std::string& v) { o.head.hardwareVersion = v; }},
      {"--sw-version", [](Options& o, const std::string& v) { o.head.softwareVersion = v; }},
      {"--chip-ids",
       [](Options& o, const std::string& v) {
         const auto p = Split(v, ',');
         if (p.size() != 3) throw UsageError("--chip-ids takes three numbers");
         const int64_t max = std::numeric_limits<uint32_t>::max();
         o.head.chipId1 = static_cast<uint32_t>(ToInt(p[0], "--chip-ids", 0, max));
         o.head.chipId2 = static_cast<uint32_t>(ToInt(p[1], "--chip-ids", 0, max));
         o.head.chipId3 = static_cast<uint32_t>(ToInt(p[2], "--chip-ids", 0, max));
       }},
      {"--egain", [](Options& o, const std::string& v) { o.head.eGain = GainCode(v, "--egain"); }},
      {"--hgain", [](Options& o, const std::string& v) { o.head.hGain = GainCode(v, "--hgain"); }},
      {"--dipoles",
       [](Options& o, const std::string& v) {
         const auto d = Doubles(v, "--dipoles", 2);
         o.head.exDipole = static_cast<float>(d[0]);
         o.head.eyDipole = static_cast<float>(d[1]);
       }},
      {"--ex-azimuth",
       [](Options& o, const std::string& v) {
         o.head.exAzimuth = static_cast<float>(ToDouble(v, "--ex-azimuth"));
       }},
      {"--declination",
       [](Options& o, const std::string& v) {
         o.head.declination = static_cast<float>(ToDouble(v, "--declination"));
       }},
      {"--powerline",
       [](Options& o, const std::string& v) {
         o.head.powerLine = static_cast<uint8_t>(ToInt(v, "--powerline", 0, 255));
       }},
      {"--position",
       [](Options& o, const std::string& v) {
         const auto p = Doubles(v, "--position", 3);
         o.head.latitude = o.block.latitude = static_cast<float>(p[0]);
         o.head.longitude = o.block.longitude = static_cast<float>(p[1]);
         o.head.elevation = o.block.elevation = static_cast<float>(p[2]);
       }},
      {"--coils",
       [](Options& o, const std::string& v) {
         const auto p = Split(v, ',');
         if (p.size() > 3) throw UsageError("--coils takes at most three ids");
         o.head.hxCoil = p[0];
         o.head.hyCoil = p.size() > 1 ? p[1] : "";
         o.head.hzCoil = p.size() > 2 ? p[2] : "";
       }},
      {"--site", [](Options& o, const std::string& v) { o.head.site = v; }},
      {"--operator", [](Options& o, const std::string& v) { o.head.operatorName = v; }},
      {"--comment", [](Options& o, const std::string& v) { o.head.comment = v; }},
      {"--text-a", [](Options& o, const std::string& v) { o.head.textA = v; }},
      {"--text-b", [](Options& o, const std::string& v) { o.head.textB = v; }},
      {"--satellites",
       [](Options& o, const std::string& v) {
         o.block.satellites = static_cast<uint8_t>(ToInt(v, "--satellites", 0, 255));
       }},
      {"--temperature",
       [](Options& o, const std::string& v) {
         o.block.temperature = static_cast<int8_t>(ToInt(v, "--temperature", -128, 127));
       }},
      {"--battery",
       [](Options& o, const std::string& v) {
         const auto p = Split(v, ',');
         if (p.size() != 2) throw UsageError("--battery takes two values");
         o.block.battery1 = static_cast<uint8_t>(ToInt(p[0], "--battery", 0, 255));
         o.block.battery2 = static_cast<uint8_t>(ToInt(p[1], "--battery", 0, 255));
       }},
      {"--content",
       [](Options& o, const std::string& v) {
         if (v != "pattern" && v != "sine" && v != "noise" && v != "mt")
           throw UsageError("--content is pattern, sine, noise or mt");
         o.content = v;
       }},
      {"--sine",
       [](Options& o, const std::string& v) {
         const auto p = Split(v, ':');
         if (p.size() < 2 || p.size() > 3) throw UsageError("--sine takes F:A[:P]");
         o.sines.push_back(Sine{ToDouble(p[0], "--sine"), ToDouble(p[1], "--sine"),
                                p.size() > 2 ? ToDouble(p[2], "--sine") : 0.0});
       }},
      {"--seed",
       [](Options& o, const std::string& v) {
         o.seed = static_cast<uint64_t>(ToInt(v, "--seed", 0, std::numeric_limits<int64_t>::max()));
       }},
      {"--asd",
       [](Options& o, const std::string& v) { o.mt.sources.asd1Hz = *(o.asd = ToDouble(v, "--asd")); }},
      {"--alpha",
       [](Options& o, const std::string& v) { o.mt.sources.alpha = ToDouble(v, "--alpha"); }},
      {"--rho",
       [](Options& o, const std::string& v) {
         o.mt.model.rho = Doubles(v, "--rho");
         o.haveRho = true;
       }},
      {"--thick",
       [](Options& o, const std::string& v) { o.mt.model.thickness = Doubles(v, "--thick"); }},
      {"--rho-yx", [](Options& o, const std::string& v) { o.mt.model.rhoYx = Doubles(v, "--rho-yx"); }},
      {"--thick-yx",
       [](Options& o, const std::string& v) { o.mt.model.thicknessYx = Doubles(v, "--thick-yx"); }},
      {"--impedance",
       [](Options& o, const std::string& v) {
         const auto z = Doubles(v, "--impedance", 8);
         o.mt.model.fixed = true;
         o.mt.model.zxx = {z[0], z[1]};
         o.mt.model.zxy = {z[2], z[3]};
         o.mt.model.zyx = {z[4], z[5]};
         o.mt.model.zyy = {z[6], z[7]};
         o.haveImpedance = true;
       }},
      {"--tipper",
       [](Options& o, const std::string& v) {
         const auto t = Doubles(v, "--tipper", 4);
         o.mt.model.tx = {t[0], t[1]};
         o.mt.model.ty = {t[2], t[3]};
       }},
      {"--rotation",
       [](Options& o, const std::string& v) { o.mt.model.rotation = ToDouble(v, "--rotation"); }},
      {"--source-seed",
       [](Options& o, const std::string& v) {
         o.mt.sources.seed = static_cast<uint64_t>(
             ToInt(v, "--source-seed", 0, std::numeric_limits<int64_t>::max()));
       }},
      {"--noise-seed",
       [](Options& o, const std::string& v) {
         o.mt.noise.seed = static_cast<uint64_t>(
             ToInt(v, "--noise-seed", 0, std::numeric_limits<int64_t>::max()));
       }},
      {"--noise",
       [](Options& o, const std::string& v) {
         const auto r = Doubles(v, "--noise", 5);
         for (std::size_t i = 0; i < 5; ++i) o.mt.noise.ratio[i] = r[i];
       }},
      {"--coil",
       [](Options& o, const std::string& v) {
         const auto c = Doubles(v, "--coil");
         if (c.empty() || c.size() > 3 || c[0] <= 0)
           throw UsageError("--coil takes S[,FLO[,FHI]] with S above 0");
         o.mt.instrument.coil = CoilModel{c[0], c.size() > 1 ? c[1] : 0.0,
                                          c.size() > 2 ? c[2] : 0.0};
       }},
      {"--cal-dir", [](Options& o, const std::string& v) { o.calDir = v; }},
      {"--e-input",
       [](Options& o, const std::string& v) {
         if (v != "electric" && v != "magnetic")
           throw UsageError("--e-input is electric or magnetic");
         o.mt.instrument.electricInput = v == "electric";
       }},
      {"--contact-resistance",
       [](Options& o, const std::string& v) {
         o.mt.instrument.sourceResistance = ToDouble(v, "--contact-resistance");
       }},
  };
  return table;
}

const std::map<std::string, std::function<void(Options&)>>& FlagOptions() {
  static const std::map<std::string, std::function<void(Options&)>> table = {
      {"--help", [](Options& o) { o.help = true; }},
      {"--reverse-ex", [](Options& o) { o.mt.instrument.reverseEx = true; }},
      {"--reverse-ey", [](Options& o) { o.mt.instrument.reverseEy = true; }},
      {"--box-response", [](Options& o) { o.mt.instrument.boxResponse = true; }},
  };
  return table;
}

Options Parse(const std::vector<std::string>& args) {
  Options o;
  o.head.serial = 1;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (auto f = FlagOptions().find(a); f != FlagOptions().end()) {
      f->second(o);
    } else if (auto v = ValueOptions().find(a); v != ValueOptions().end()) {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      v->second(o, args[++i]);
    } else {
      throw UsageError("unknown option \"" + a + "\" (see --help)");
    }
  }
  if (o.content == "mt" && o.haveRho && o.haveImpedance)
    throw UsageError("--rho and --impedance exclude each other");
  for (double r : o.mt.model.rho)
    if (r <= 0) throw UsageError("--rho: resistivities must be above 0");
  for (double r : o.mt.model.rhoYx)
    if (r <= 0) throw UsageError("--rho-yx: resistivities must be above 0");
  return o;
}

std::unique_ptr<RecordContent> MakeContent(const Options& o) {
  if (o.content == "sine") {
    if (o.sines.empty()) throw UsageError("--content sine needs at least one --sine");
    return std::make_unique<SineContent>(o.sines);
  }
  if (o.content == "noise") {
    const InstrumentSpec& ins = o.mt.instrument;
    return std::make_unique<NoiseContent>(
        o.seed, o.asd.value_or(ins.boxResponse ? kBoxInputNoise : kRecordedNoise), o.mt.sources.alpha,
        NoiseInput{ins.boxResponse, ins.electricInput, ins.sourceResistance});
  }
  if (o.content == "mt") return std::make_unique<MtContent>(o.mt);
  return std::make_unique<PatternContent>();
}

FileSpec BuildSpec(Options& o) {
  Head& h = o.head;
  h.recordInterval = static_cast<uint8_t>(o.interval > 0 ? o.interval
                                                         : (h.sampleRate == 75 ? 60 : 1));
  const int64_t samples =
      o.samples > 0 ? o.samples
                    : (h.sampleRate == 192000 ? 32768 : int64_t{h.sampleRate} * h.recordInterval);
  if (samples > (1 << 26)) throw UsageError("--samples: give a record length below 2^26");
  h.samplesPerRecord = static_cast<int32_t>(samples);

  int64_t count = o.records >= 0 ? o.records : 10;
  if (!o.offsets.empty()) {
    if (o.records >= 0 && o.records != static_cast<int64_t>(o.offsets.size()))
      throw UsageError("--offsets and --records give different record counts");
    count = static_cast<int64_t>(o.offsets.size());
  }
  FileSpec spec = MakeFileSpec(h, count);
  for (std::size_t i = 0; i < spec.records.size(); ++i) {
    RecordBlock& r = spec.records[i];
    const uint32_t offset = r.offset;
    r = o.block;
    r.offset = offset;
    if (!o.offsets.empty()) {
      const double v = o.offsets[i];
      if (v < 0 || v > std::numeric_limits<uint32_t>::max() || v != static_cast<uint32_t>(v))
        throw UsageError("--offsets: offsets are whole seconds from 0 to 4294967295");
      r.offset = static_cast<uint32_t>(v);
    }
    for (const auto& [from, seconds] : o.gaps)
      if (static_cast<int64_t>(i) >= from) r.offset += static_cast<uint32_t>(seconds);
  }
  for (int64_t d : o.disabled) {
    if (d >= count) throw UsageError("--disable: record " + std::to_string(d) + " does not exist");
    spec.records[static_cast<std::size_t>(d)].enabled = 0;
  }
  if (o.partial > 0 && o.cut > 0) throw UsageError("--partial and --cut exclude each other");
  spec.tailBytes = o.partial > 0 ? o.partial : -o.cut;
  if (o.storedCount) spec.head.recordCount = static_cast<int32_t>(*o.storedCount);
  spec.values = o.values;
  return spec;
}

}  // namespace

const char* TsGenUsage() { return kUsage; }

int RunTsGen(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    Options o = Parse(args);
    if (o.help) {
      out << kUsage;
      return 0;
    }
    std::unique_ptr<RecordContent> content = MakeContent(o);
    if (!o.append.empty()) {
      if (o.records < 0) throw UsageError("--append needs --records");
      if (!o.values.empty()) throw UsageError("--sample writes a new file, not --append");
      if (std::string e = AppendTsRecords(o.append, o.records, *content); !e.empty()) {
        err << "zr7-tsgen: " << e << "\n";
        return 1;
      }
      out << o.append << "\n";
      return 0;
    }
    FileSpec spec = BuildSpec(o);
    const char digit = o.extDigit ? o.extDigit : DefaultExtensionDigit(spec.head.sampleRate);
    const unsigned prefix =
        static_cast<unsigned>(o.namePrefix >= 0 ? o.namePrefix : spec.head.serial % 10000);
    const std::filesystem::path path =
        o.output.empty() ? std::filesystem::path(o.outDir) / BoxFileName(prefix, spec.head, digit)
                         : std::filesystem::path(o.output);
    std::string error = WriteTsFile(path, spec, *content);
    if (error.empty() && !o.calDir.empty())
      error = WriteCalibrationFolder(o.calDir, spec.head, o.mt.instrument.coil);
    if (!error.empty()) {
      err << "zr7-tsgen: " << error << "\n";
      return 1;
    }
    out << path.string() << "\n";
    return 0;
  } catch (const UsageError& e) {
    err << "zr7-tsgen: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    err << "zr7-tsgen: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace tsgen
