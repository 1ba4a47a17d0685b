/*
 * Looks up a probe by its number; on an empty list even 0 gives none.
 */
#include "sim/probe_list.h"

std::optional<Probe> ProbeList::Item(std::size_t n) const {
  if (n == 0) n = 1;
  if (n > probes_.size()) return std::nullopt;
  return probes_[n - 1];
}
