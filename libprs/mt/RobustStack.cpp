// Robust stacking of segment cross powers.
#include "libprs/mt/RobustStack.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace {

constexpr int kEx = 0, kEy = 1, kHx = 2, kHy = 3;

// Multiple coherence (not squared) of channel e with the local Hx and Hy.
double MultipleCoherence(const CCrossPow& l, int e) {
  const double sxx = l.GetElement(kHx, kHx).real();
  const double syy = l.GetElement(kHy, kHy).real();
  const std::complex<double> sxy = l.GetElement(kHx, kHy);
  const double den = (sxx * syy - std::norm(sxy)) * l.GetElement(e, e).real();
  if (den <= 0.0) return 0.0;
  const std::complex<double> ex = l.GetElement(e, kHx);
  const std::complex<double> ey = l.GetElement(e, kHy);
  const double num = std::norm(ex) * syy + std::norm(ey) * sxx -
                     2.0 * std::real(ex * l.GetElement(kHy, e) * sxy);
  return std::sqrt(std::abs(num) / den);
}

// Quality of a stack: Ex-Hy coherency for the single-station type, else the
// product of the multiple coherences of Ex and Ey with the local H.
double Quality(const CCrossPow& l, ImpRefType refType) {
  if (refType == ImpRefType::SingleStation) return l.Coherency(kEx, kHy);
  return MultipleCoherence(l, kEx) * MultipleCoherence(l, kEy);
}

double Variance(const CCrossPow& l, ImpRefType refType) {
  const CImpTensor z = l.CalcImpedance(true, refType);
  return refType == ImpRefType::SingleStation ? z.VarZxy : z.VarZxy + z.VarZyx;
}

uint32_t SystemSeed() {
  try {
    std::random_device device;
    return device();
  } catch (...) {
    // No non-deterministic source: any seed serves, the order only needs to
    // be arbitrary.
    return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
}

// One phase of trial removals over [first, last): members with a positive
// weight are taken out of l in turn; a member whose removal makes the
// measure worse (helped(before, after)) is added back, any other is rejected
// by negating its weight. The phase ends when stop(before) holds at a
// member or when more than n * maxFraction members have been rejected.
// Returns the number rejected.
template <typename It, typename Measure, typename Stop, typename Helped>
int Phase(It first, It last, CCrossPow& l, double n, double maxFraction, Measure measure,
          Stop stop, Helped helped) {
  int rejected = 0;
  // The measure of l as it stands when known: after a rejection l is what
  // the trial measured, so the next trial need not measure it again.
  bool known = false;
  double before = 0.0;
  for (It it = first; it != last; ++it) {
    CCrossPow& m = *it;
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
};

// The start of a stacking: the initial stack and its variance.
StackState Begin(const std::vector<CCrossPow>& list, const CCrossPow* initial, ImpRefType refType) {
  StackState s{initial ? *initial : SumCrossPowList(list, {}), 0.0,
               static_cast<double>(list.size())};
  if (!list.empty()) s.v0 = Variance(s.l, refType);
  return s;
}

// One pass over the list in its present order: a coherence phase, a
// variance phase, then the rejected members leave the list.
void RunPass(int pass, std::vector<CCrossPow>& list, StackState& s, ImpRefType refType,
             double maxFraction, double cohLimit, double varDrop, double minWeight) {
  auto quality = [refType](const CCrossPow& c) { return Quality(c, refType); };
  auto variance = [refType](const CCrossPow& c) { return Variance(c, refType); };
  CCrossPow& l = s.l;
  // Coherence phase, first to last: ties reject.
  s.n -= Phase(
      list.begin(), list.end(), l, s.n, maxFraction, quality,
      [&](double q) { return (pass == 1 && l.Weight < minWeight) || q > cohLimit; },
      [](double q, double after) { return q > after; });
  // Variance phase, last to first. With an initial variance of 0 the ratio
  // is not finite and never stops the phase.
  s.n -= Phase(
      list.rbegin(), list.rend(), l, s.n, maxFraction, variance,
      [&](double v) { return l.Weight < minWeight || (s.v0 != 0.0 && (1.0 - varDrop) > v / s.v0); },
      [](double v, double after) { return after > v; });
  std::erase_if(list, [](const CCrossPow& m) { return m.Weight < 0.0; });
}

void Shuffle(std::vector<CCrossPow>& list, std::mt19937* rng) {
  if (rng)
    ShuffleCrossPowList(list, *rng);
  else
    ShuffleCrossPowList(list);
}

CCrossPow Stack(std::vector<CCrossPow>& list, const CCrossPow* initial, ImpRefType refType,
                double maxFraction, double cohLimit, double varDrop, double minWeight,
                std::mt19937* rng) {
  StackState s = Begin(list, initial, refType);
  if (list.empty()) return s.l;
  for (int pass = 0; pass < 2; ++pass) {
    Shuffle(list, rng);
    RunPass(pass, list, s, refType, maxFraction, cohLimit, varDrop, minWeight);
  }
  return s.l;
}

// The draws of ShuffleCrossPowList for a list of n members, taken from
// rng as it takes them: the exchange partner of members 1 .. n - 1.
std::vector<size_t> DrawShuffle(size_t n, std::mt19937& rng) {
  std::vector<size_t> draws;
  draws.reserve(n > 0 ? n - 1 : 0);
  for (size_t i = 1; i < n; ++i) draws.push_back(std::uniform_int_distribution<size_t>(0, i)(rng));
  return draws;
}

// Puts the list into the order those draws give.
void ApplyShuffle(std::vector<CCrossPow>& list, const std::vector<size_t>& draws) {
  for (size_t i = 1; i < list.size() && i - 1 < draws.size(); ++i)
    if (draws[i - 1] != i) std::swap(list[i], list[draws[i - 1]]);
}

// Second passes handed from the thread that draws the trial orders to
// helper threads, in the order they become ready. A list's second order is
// drawn on that thread and put in place on the helper.
class SecondPasses {
 public:
  SecondPasses(std::vector<RobustStackJob>& jobs, std::vector<StackState>& states,
               std::vector<std::vector<size_t>>& orders, bool drawn, ImpRefType refType,
               double maxFraction, double cohLimit, double varDrop, double minWeight)
      : m_jobs(jobs), m_states(states), m_run([=, this, &orders](size_t k) {
          std::vector<CCrossPow>& list = *m_jobs[k].segments;
          if (!list.empty()) {
            if (drawn)
              ApplyShuffle(list, orders[k]);
            else
              ShuffleCrossPowList(list);
          }
          std::vector<size_t>().swap(orders[k]);
          RunPass(1, list, m_states[k], refType, maxFraction, cohLimit, varDrop, minWeight);
          *m_jobs[k].result = std::move(m_states[k].l);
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
  std::vector<StackState> states(jobs.size());
  std::vector<std::vector<size_t>> orders(jobs.size());  // second orders' draws
  SecondPasses second(jobs, states, orders, rng != nullptr, refType, maxFraction, cohLimit,
                      varDrop, minWeight);
  second.StartHelpers(threads > 1 ? threads - 1 : 0);
  // The trial orders are drawn in the order one list after another would
  // draw them; a list's second order needs its first pass done.
  for (size_t k = 0; k < jobs.size(); ++k) {
    std::vector<CCrossPow>& list = *jobs[k].segments;
    states[k] = Begin(list, jobs[k].initial, refType);
    if (!list.empty()) {
      Shuffle(list, rng);
      RunPass(0, list, states[k], refType, maxFraction, cohLimit, varDrop, minWeight);
      if (rng) orders[k] = DrawShuffle(list.size(), *rng);
    }
    second.Ready(k);
  }
  second.Finish();
}

void ShuffleCrossPowList(std::vector<CCrossPow>& list, std::mt19937& rng) {
  for (size_t i = 1; i < list.size(); ++i) {
    std::uniform_int_distribution<size_t> pick(0, i);
    const size_t j = pick(rng);
    if (j != i) std::swap(list[i], list[j]);
  }
}

void ShuffleCrossPowList(std::vector<CCrossPow>& list) {
  std::mt19937 rng(SystemSeed());
  ShuffleCrossPowList(list, rng);
}
