/*
 * Translates a LocalSearchSetup into one NLopt run that moves x in place, and reduces NLopt's
 * result codes and exceptions to the three ends.
 */
#include "fit/local_search.h"

#include <exception>
#include <nlopt.hpp>

namespace {

// The data pointer carries the PointFunction to call. The gradient stays unset because the
// algorithms chosen below use none.
double Call(const std::vector<double>& at, std::vector<double>& /*gradient*/, void* data) {
  return (*static_cast<const PointFunction*>(data))(at);
}

nlopt::algorithm AlgorithmOf(LocalMethod method, std::size_t n) {
  if (method == LocalMethod::kConstrained) return nlopt::LN_COBYLA;
  return n >= 2 ? nlopt::LN_BOBYQA : nlopt::LN_SBPLX;
}

}  // namespace

LocalSearchEnd SearchLocally(const LocalSearchSetup& setup, std::vector<double>& x) {
  const std::size_t n = x.size();
  nlopt::opt opt(AlgorithmOf(setup.method, n), static_cast<unsigned>(n));
  opt.set_lower_bounds(setup.lower);
  opt.set_upper_bounds(setup.upper);
  opt.set_min_objective(Call, const_cast<PointFunction*>(&setup.objective));
  // Taken by reference, since NLopt keeps the address until optimize runs and a loop copy would be
  // gone by then.
  for (const PointFunction& constraint : setup.constraints)
    opt.add_inequality_constraint(Call, const_cast<PointFunction*>(&constraint), 0.0);
  opt.set_initial_step(setup.firstStep);
  if (setup.relativeTolerance) opt.set_xtol_rel(*setup.relativeTolerance);
  if (setup.absoluteTolerance) opt.set_xtol_abs(*setup.absoluteTolerance);
  if (setup.stopValue) opt.set_stopval(*setup.stopValue);
  // NLopt reads 0, the default of mostEvaluations, as no limit.
  opt.set_maxeval(static_cast<int>(setup.mostEvaluations));
  double reached = 0;
  try {
    const nlopt::result result = opt.optimize(x, reached);
    // Reaching stopValue counts as converged.
    return result == nlopt::MAXEVAL_REACHED || result == nlopt::MAXTIME_REACHED
               ? LocalSearchEnd::kBudget
               : LocalSearchEnd::kConverged;
  } catch (const nlopt::roundoff_limited&) {
    return LocalSearchEnd::kConverged;
  } catch (const std::exception&) {
    return LocalSearchEnd::kFailed;
  }
}
