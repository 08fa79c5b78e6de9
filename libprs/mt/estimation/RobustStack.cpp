// Robust stacking of segment cross powers.
#include "libprs/mt/estimation/RobustStack.h"

#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <numeric>
#include <thread>
#include <utility>

namespace {

using enum ChannelSlot::Index;

// Quality of a stack: Ex-Hy coherency for the single-station type, else the
// product of the multiple coherences of Ex and Ey with the local H.
double Quality(const CCrossPow& l, ImpRefType refType) {
  if (refType == ImpRefType::SingleStation) return l.Coherency(Ex, Hy);
  return MultipleCoherence(l, Ex) * MultipleCoherence(l, Ey);
}

double Variance(const CCrossPow& l, ImpRefType refType) {
  const CImpTensor z = l.CalcImpedance(true, refType);
  return refType == ImpRefType::SingleStation ? z.VarZxy : z.VarZxy + z.VarZyx;
}

// A list's members in trial order, as indices into the list: the trials
// read the members where they lie, so no member is moved until the end.
using Order = std::vector<size_t>;

// Asks for the member after next ahead of its use: the trial order jumps
// around the list, too far for the processor to guess.
void Prefetch(const CCrossPow& m) {
  const char* p = reinterpret_cast<const char*>(&m);
  for (size_t at = 0; at < sizeof(CCrossPow); at += 64) __builtin_prefetch(p + at);
}

// One phase of trial removals over the members of order, first to last or
// (backward) last to first: members with a positive weight are taken out
// of l in turn; a member whose removal makes the measure worse
// (helped(before, after)) is added back, any other is rejected by negating
// its weight. The phase ends when stop(before) holds at a member or when
// more than n * maxFraction members have been rejected. Returns the number
// rejected.
template <typename Measure, typename Stop, typename Helped>
int Phase(const Order& order, bool backward, std::vector<CCrossPow>& list, CCrossPow& l, double n,
          double maxFraction, Measure measure, Stop stop, Helped helped) {
  constexpr size_t kAhead = 2;
  const size_t count = order.size();
  auto at = [&](size_t i) -> CCrossPow& { return list[order[backward ? count - 1 - i : i]]; };
  int rejected = 0;
  // The measure of l as it stands when known: after a rejection l is what
  // the trial measured, so the next trial need not measure it again.
  bool known = false;
  double before = 0.0;
  for (size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) Prefetch(at(i + kAhead));
    CCrossPow& m = at(i);
    if (m.Weight <= 0.0) continue;
    if (!known) before = measure(l);
    if (stop(before)) break;
    l.Remove(m);
    const double after = measure(l);
    if (helped(before, after)) {
      l.Add(m);
      known = false;
    } else {
      m.Weight = -m.Weight;
      ++rejected;
      before = after;
      known = true;
    }
    if (rejected > n * maxFraction) break;
  }
  return rejected;
}

// The state of one list's robust stacking between its passes.
struct StackState {
  CCrossPow l;
  double v0 = 0.0;
  double n = 0.0;
  Order order;  // the members still in the list, in the present trial order
};

// The start of a stacking: the initial stack and its variance, every member
// in list order.
StackState Begin(const std::vector<CCrossPow>& list, const CCrossPow* initial, ImpRefType refType) {
  StackState s{initial ? *initial : SumCrossPowList(list, {}), 0.0,
               static_cast<double>(list.size()), Order(list.size())};
  std::iota(s.order.begin(), s.order.end(), size_t{0});
  if (!list.empty()) s.v0 = Variance(s.l, refType);
  return s;
}

// One pass over the members in their present order: a coherence phase, a
// variance phase, then the rejected members leave the order.
void RunPass(int pass, std::vector<CCrossPow>& list, StackState& s, ImpRefType refType,
             double maxFraction, double cohLimit, double varDrop, double minWeight) {
  auto quality = [refType](const CCrossPow& c) { return Quality(c, refType); };
  auto variance = [refType](const CCrossPow& c) { return Variance(c, refType); };
  CCrossPow& l = s.l;
  // Coherence phase, first to last: ties reject.
  s.n -= Phase(
      s.order, false, list, l, s.n, maxFraction, quality,
      [&](double q) { return (pass == 1 && l.Weight < minWeight) || q > cohLimit; },
      [](double q, double after) { return q > after; });
  // Variance phase, last to first. With an initial variance of 0 the ratio
  // is not finite and never stops the phase.
  s.n -= Phase(
      s.order, true, list, l, s.n, maxFraction, variance,
      [&](double v) { return l.Weight < minWeight || (s.v0 != 0.0 && (1.0 - varDrop) > v / s.v0); },
      [](double v, double after) { return after > v; });
  std::erase_if(s.order, [&list](size_t m) { return list[m].Weight < 0.0; });
}

// Fisher-Yates: for i from 1 to n - 1, element i exchanged with a uniformly
// drawn j in 0..i. Lists and trial orders take the same draws.
template <typename T>
void Shuffle(std::vector<T>& items, std::mt19937& rng) {
  for (size_t i = 1; i < items.size(); ++i) {
    std::uniform_int_distribution<size_t> pick(0, i);
    const size_t j = pick(rng);
    if (j != i) std::swap(items[i], items[j]);
  }
}

// Leaves the list holding its members of order, in that order (keep), or
// empty with its memory released.
void Arrange(std::vector<CCrossPow>& list, const Order& order, bool keep) {
  if (!keep) {
    std::vector<CCrossPow>().swap(list);
    return;
  }
  // Every member's place: those of order first, the others after them; then
  // each cycle of the permutation is walked once, every member moved once.
  const size_t n = list.size();
  std::vector<bool> placed(n, false);
  Order from = order;
  for (size_t m : order) placed[m] = true;
  for (size_t m = 0; m < n; ++m)
    if (!placed[m]) from.push_back(m);
  std::vector<bool> done(n, false);
  for (size_t i = 0; i < n; ++i) {
    if (done[i]) continue;
    done[i] = true;
    if (from[i] == i) continue;
    CCrossPow first = std::move(list[i]);
    size_t j = i;
    for (; from[j] != i; j = from[j]) {
      list[j] = std::move(list[from[j]]);
      done[from[j]] = true;
    }
    list[j] = std::move(first);
  }
  list.resize(order.size());
}

// The first pass of a list, its second order drawn: what precedes the
// second pass in the order the engine's draws are taken.
void FirstPass(std::vector<CCrossPow>& list, StackState& s, ImpRefType refType, double maxFraction,
               double cohLimit, double varDrop, double minWeight, std::mt19937& rng) {
  Shuffle(s.order, rng);
  RunPass(0, list, s, refType, maxFraction, cohLimit, varDrop, minWeight);
  Shuffle(s.order, rng);
}

// Second passes handed from the thread that draws the trial orders to
// helper threads, in the order they become ready.
class SecondPasses {
 public:
  SecondPasses(std::vector<RobustStackJob>& jobs, std::vector<StackState>& states,
               ImpRefType refType, double maxFraction, double cohLimit, double varDrop,
               double minWeight)
      : m_jobs(jobs), m_states(states), m_run([=, this](size_t k) {
          std::vector<CCrossPow>& list = *m_jobs[k].segments;
          StackState& s = m_states[k];
          if (!list.empty()) RunPass(1, list, s, refType, maxFraction, cohLimit, varDrop, minWeight);
          Arrange(list, s.order, m_jobs[k].keep);
          Order().swap(s.order);
          *m_jobs[k].result = std::move(s.l);
        }) {}
  SecondPasses(const SecondPasses&) = delete;
  SecondPasses& operator=(const SecondPasses&) = delete;
  ~SecondPasses() {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_claimed = m_jobs.size();  // nothing more begins
    }
    m_changed.notify_all();
    for (std::thread& t : m_threads) t.join();
  }

  void StartHelpers(unsigned helpers) {
    for (unsigned h = 0; h < helpers; ++h) m_threads.emplace_back([this] { Work(false); });
  }
  // Job k's second pass may run.
  void Ready(size_t k) {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_ready = k + 1;
    }
    m_changed.notify_one();
  }
  // Runs what is left on this thread too, waits for the helpers and
  // rethrows the first exception of a pass.
  void Finish() {
    Work(true);
    m_changed.notify_all();  // every pass is claimed: the helpers end
    for (std::thread& t : m_threads) t.join();
    m_threads.clear();
    if (m_failure) std::rethrow_exception(m_failure);
  }

 private:
  void Work(bool all) {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      if (!all) m_changed.wait(lock, [this] { return m_claimed < m_ready || m_claimed >= m_jobs.size(); });
      if (m_claimed >= m_jobs.size() || m_claimed >= m_ready) return;
      const size_t k = m_claimed++;
      lock.unlock();
      try {
        m_run(k);
      } catch (...) {
        const std::lock_guard<std::mutex> failed(m_mutex);
        if (!m_failure) m_failure = std::current_exception();
      }
      lock.lock();
    }
  }

  std::vector<RobustStackJob>& m_jobs;
  std::vector<StackState>& m_states;
  std::function<void(size_t)> m_run;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  size_t m_ready = 0, m_claimed = 0;
  std::exception_ptr m_failure;
  std::vector<std::thread> m_threads;
};

// One list on this thread alone.
CCrossPow Stack(std::vector<CCrossPow>& list, const CCrossPow* initial, ImpRefType refType,
                double maxFraction, double cohLimit, double varDrop, double minWeight,
                std::mt19937* rng) {
  CCrossPow result;
  std::vector<RobustStackJob> job{{&list, initial, &result, true}};
  RobustStackCrossPowLists(job, refType, maxFraction, cohLimit, varDrop, minWeight, rng, 1);
  return result;
}

}  // namespace

CCrossPow RobustStackCrossPow(std::vector<CCrossPow>& segments, const CCrossPow* initial,
                              ImpRefType refType, double maxFraction, double cohLimit, double varDrop,
                              double minWeight, std::mt19937& rng) {
  return Stack(segments, initial, refType, maxFraction, cohLimit, varDrop, minWeight, &rng);
}

CCrossPow RobustStackCrossPow(std::vector<CCrossPow>& segments, const CCrossPow* initial,
                              ImpRefType refType, double maxFraction, double cohLimit, double varDrop,
                              double minWeight) {
  return Stack(segments, initial, refType, maxFraction, cohLimit, varDrop, minWeight, nullptr);
}

void RobustStackCrossPowLists(std::vector<RobustStackJob>& jobs, ImpRefType refType,
                              double maxFraction, double cohLimit, double varDrop,
                              double minWeight, std::mt19937* rng, unsigned threads) {
  // Without an engine of the caller's, one of the fixed seed serves the
  // call's lists, drawn as a given engine would be.
  std::mt19937 own(kRobustStackSeed);
  if (!rng) rng = &own;
  std::vector<StackState> states(jobs.size());
  SecondPasses second(jobs, states, refType, maxFraction, cohLimit, varDrop, minWeight);
  second.StartHelpers(threads > 1 ? threads - 1 : 0);
  // The trial orders are drawn in the order one list after another would
  // draw them; a list's second order needs its first pass done.
  for (size_t k = 0; k < jobs.size(); ++k) {
    std::vector<CCrossPow>& list = *jobs[k].segments;
    states[k] = Begin(list, jobs[k].initial, refType);
    if (!list.empty())
      FirstPass(list, states[k], refType, maxFraction, cohLimit, varDrop, minWeight, *rng);
    second.Ready(k);
  }
  second.Finish();
}

double MultipleCoherence(const CCrossPow& l, int e) {
  using enum ChannelSlot::Index;
  const double sxx = l.GetElement(Hx, Hx).real();
  const double syy = l.GetElement(Hy, Hy).real();
  const std::complex<double> sxy = l.GetElement(Hx, Hy);
  const double den = (sxx * syy - std::norm(sxy)) * l.GetElement(e, e).real();
  if (den <= 0.0) return 0.0;
  const std::complex<double> ex = l.GetElement(e, Hx);
  const std::complex<double> ey = l.GetElement(e, Hy);
  const double num = std::norm(ex) * syy + std::norm(ey) * sxx -
                     2.0 * std::real(ex * l.GetElement(Hy, e) * sxy);
  return std::sqrt(std::abs(num) / den);
}

double RobustStackQuality(const CCrossPow& stack, ImpRefType refType) { return Quality(stack, refType); }

void ShuffleCrossPowList(std::vector<CCrossPow>& list, std::mt19937& rng) { Shuffle(list, rng); }

void ShuffleCrossPowList(std::vector<CCrossPow>& list) {
  std::mt19937 own(kRobustStackSeed);
  Shuffle(list, own);
}
