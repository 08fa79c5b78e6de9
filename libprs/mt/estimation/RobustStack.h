// Robust stacking of the segment cross powers of one frequency: segments whose
// removal does not lower the coherence of E with H, or does not raise the
// variance of the impedance estimate, are rejected from the stack.
#pragma once

#include <random>
#include <vector>

#include "libprs/mt/estimation/CrossPow.h"

// Seed of the trial orders' engine when the caller gives none: the order is
// random but the same on every run, so the same files always give the same
// results.
inline constexpr std::mt19937::result_type kRobustStackSeed = std::mt19937::default_seed;

// Runs two passes over the segments in a random order, each with a coherence
// phase (first to last) and a variance phase (last to first), and returns the
// robust stack. The list keeps only the accepted segments, in shuffled order.
//
// initial: the frequency's stack of all windows, or null for the weighted
// mean of the list. refType: the site's impedance reference type.
// maxFraction: a phase stops once more than this fraction of the segments
// left at its start has been rejected in it. cohLimit: the coherence phase
// stops once the stack's quality exceeds it. varDrop: the variance phase
// stops once the variance has fallen below (1 - varDrop) of the initial
// variance. minWeight: a phase stops once the stack's weight is below it (the
// first coherence phase runs regardless). The processing passes 0.2, 0.9,
// 0.8 and 20.0.
//
// The trial order comes from rng; the overload without it uses an engine of
// its own seeded with kRobustStackSeed, so the same segments always give the
// same stack. Each call uses only its own data and engine: workers may stack
// their own sites concurrently.
CCrossPow RobustStackCrossPow(std::vector<CCrossPow>& segments, const CCrossPow* initial,
                              ImpRefType refType, double maxFraction, double cohLimit, double varDrop,
                              double minWeight, std::mt19937& rng);
CCrossPow RobustStackCrossPow(std::vector<CCrossPow>& segments, const CCrossPow* initial,
                              ImpRefType refType, double maxFraction, double cohLimit, double varDrop,
                              double minWeight);

// One list of a site's robust stacking: its segments, the frequency's stack
// of all windows (or null) and where the robust stack goes. With keep
// false the list is emptied, its memory released, once its stack is done.
struct RobustStackJob {
  std::vector<CCrossPow>* segments = nullptr;
  const CCrossPow* initial = nullptr;
  CCrossPow* result = nullptr;
  bool keep = true;
};

// Stacks every job's list as RobustStackCrossPow does, one list after
// another in job order with one engine (rng; null: one of the call's own
// seeded with kRobustStackSeed), with the same results bit for bit: a list's second pass runs on
// one of threads - 1 helper threads while the next list's first pass runs
// here. The initial stack may be the result's own object.
void RobustStackCrossPowLists(std::vector<RobustStackJob>& jobs, ImpRefType refType,
                              double maxFraction, double cohLimit, double varDrop,
                              double minWeight, std::mt19937* rng, unsigned threads);

// Multiple coherence (not squared) of the electric channel e (the slot Ex or
// Ey) with the local Hx and Hy, sqrt(S_eH S_HH^-1 S_He / S_ee): 1 minus the
// power of e left after its least-squares fit on Hx and Hy, over the power
// of e, under the root. 0 for a channel without power or H channels that
// are fully correlated. The pages show the same value the stacking judges.
double MultipleCoherence(const CCrossPow& stack, int e);

// The quality the coherence phases measure: the coherency (not squared) of
// Ex with Hy for the single-station type, else the product of the multiple
// coherences (not squared) of Ex and of Ey with the local Hx and Hy,
// sqrt(S_eH S_HH^-1 S_He / S_ee); 0 for a channel without power or H
// channels that are fully correlated.
double RobustStackQuality(const CCrossPow& stack, ImpRefType refType);

// Puts the list into a random order (Fisher-Yates: for i from 1 to n - 1,
// exchange element i with a uniformly drawn j in 0..i).
void ShuffleCrossPowList(std::vector<CCrossPow>& list, std::mt19937& rng);
// The same with a new engine seeded with kRobustStackSeed.
void ShuffleCrossPowList(std::vector<CCrossPow>& list);
