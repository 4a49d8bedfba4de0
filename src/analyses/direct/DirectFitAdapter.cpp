#include "analyses/direct/DirectFit.h"
#include "models/McGheeVonHippel.h"

namespace orvalen::fit {

FitResult AsFitResult(const DirectFitResult& d) {
  using models::McGheeVonHippel;
  FitResult r;
  r.model = &models::NonCooperative();
  r.fitted = d.fitted;
  r.estimates.resize(2);
  Estimate& K = r.estimates[McGheeVonHippel::kK];
  Estimate& n = r.estimates[McGheeVonHippel::kN];
  K = Estimate{d.K, d.lnK, d.seLnK, false, d.profileK, d.asymptoticK, d.bootstrapK};
  n = Estimate{d.n, d.n, d.seN, d.nAtBound, d.profileN, d.asymptoticN, d.bootstrapN};
  r.correlation = {1.0, d.correlation, d.correlation, 1.0};
  r.level = d.level;
  r.t = d.t;
  r.sumOfSquares = d.sumOfSquares;
  r.residualSd = d.residualSd;
  r.pointsUsed = d.pointsUsed;
  r.pairs = d.pairs;
  r.iterations = d.iterations;
  r.converged = d.converged;
  r.identifiable = d.identifiable;
  r.asymptotic = d.asymptotic;
  r.bootstrapped = d.bootstrapped;
  r.bootstrapReplicates = d.bootstrapReplicates;
  return r;
}

}  // namespace orvalen::fit
