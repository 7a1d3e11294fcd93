#include "filter/match/hyperscan_matcher.h"

#include <hs.h>

#include <algorithm>
#include <limits>

namespace linesieve {

namespace {

// Hyperscan 5.4 (Debian 12) never reports a literal that ends in a run of
// 34 or more equal bytes after others, such as "abc" and 34 "u", once the
// set holds a second literal: the lines that hold it would be kept. Such
// sets go to the portable matcher; 32 leaves a margin.
bool EndsInALongRun(const std::string& fragment) {
  constexpr std::size_t kLongestRun = 32;
  if (fragment.size() <= kLongestRun) return false;
  const std::size_t run_from = fragment.find_last_not_of(fragment.back());
  return fragment.size() - (run_from == std::string::npos ? 0 : run_from + 1) >= kLongestRun;
}

}  // namespace

std::unique_ptr<HyperscanMatcher> HyperscanMatcher::Make(
    const std::vector<std::string>& fragments) {
  if (fragments.empty() || hs_valid_platform() != HS_SUCCESS) return nullptr;
  if (std::any_of(fragments.begin(), fragments.end(), EndsInALongRun)) return nullptr;
  std::unique_ptr<HyperscanMatcher> matcher(new HyperscanMatcher);
  std::vector<const char*> expressions;
  std::vector<unsigned> ids;
  for (const std::string& fragment : fragments) {
    expressions.push_back(fragment.data());
    ids.push_back(static_cast<unsigned>(ids.size()));
    matcher->lengths_.push_back(fragment.size());
    matcher->longest_ = std::max(matcher->longest_, fragment.size());
  }
  hs_compile_error_t* error = nullptr;
  if (hs_compile_lit_multi(expressions.data(), nullptr, ids.data(), matcher->lengths_.data(),
                           static_cast<unsigned>(fragments.size()), HS_MODE_BLOCK, nullptr,
                           &matcher->database_, &error) != HS_SUCCESS) {
    hs_free_compile_error(error);
    return nullptr;
  }
  if (hs_alloc_scratch(matcher->database_, &matcher->scratch_) != HS_SUCCESS) return nullptr;
  return matcher;
}

HyperscanMatcher::~HyperscanMatcher() {
  hs_free_scratch(scratch_);
  hs_free_database(database_);
}

const char* HyperscanMatcher::NextOccurrence(const char* from, const char* end) const {
  // Matches are reported by their end, the first first: the first one ends
  // the scan. A scan takes a 32-bit length, so a text over 1 GiB is scanned
  // in parts of 1 GiB that overlap by the longest fragment less one byte.
  struct Found {
    const std::size_t* lengths;
    unsigned long long start;
    bool any;
  } found{lengths_.data(), 0, false};
  const auto on_match = [](unsigned id, unsigned long long, unsigned long long to, unsigned,
                           void* context) -> int {
    auto* found = static_cast<Found*>(context);
    found->start = to - found->lengths[id];
    found->any = true;
    return 1;
  };
  constexpr std::size_t kLargestScan = std::size_t{1} << 30;
  for (const char* part = from; part < end;) {
    const std::size_t size = std::min<std::size_t>(end - part, kLargestScan);
    // A scan that a match ends reports HS_SCAN_TERMINATED; no other failure
    // can come from a valid database and scratch.
    hs_scan(database_, part, static_cast<unsigned>(size), 0, scratch_, on_match, &found);
    if (found.any) return part + found.start;
    if (part + size == end) break;
    part += size - (longest_ - 1);
  }
  return end;
}

}  // namespace linesieve
