/*
 * Copies a two-parameter fit between the general record, which indexes its estimates, and the flat
 * record with named fields. The comparison with a nested model has no place in the flat record, so
 * it does not survive a round trip.
 */
#include "analyses/direct/DirectFitResult.h"
#include "models/McGheeVonHippel.h"

namespace orvalen::fit {

using models::McGheeVonHippel;

DirectFitResult::DirectFitResult(const FitResult& r)
    : fitted(r.fitted), level(r.level), t(r.t), asymptotic(r.asymptotic), sumOfSquares(r.sumOfSquares),
      residualSd(r.residualSd), pointsUsed(r.pointsUsed), pairs(r.pairs), iterations(r.iterations),
      converged(r.converged), identifiable(r.identifiable), bootstrapped(r.bootstrapped),
      bootstrapReplicates(r.bootstrapReplicates) {
  // Both entries are read even when r.fitted is false, so r.estimates must hold two of them.
  const Estimate& K = r.estimates[McGheeVonHippel::kK];
  const Estimate& N = r.estimates[McGheeVonHippel::kN];
  n = N.value;
  this->K = K.value;
  lnK = K.coordinate;
  profileN = N.profile;
  profileK = K.profile;
  asymptoticN = N.asymptotic;
  asymptoticK = K.asymptotic;
  seN = N.se;
  seLnK = K.se;
  // The 2 by 2 matrix is stored row by row; this is the entry in row kK, column kN.
  correlation = r.correlation[McGheeVonHippel::kK * 2 + McGheeVonHippel::kN];
  nAtBound = N.atBound;
  bootstrapN = N.bootstrap;
  bootstrapK = K.bootstrap;
}

FitResult AsFitResult(const DirectFitResult& d) {
  FitResult r;
  r.model = &models::NonCooperative();
  r.fitted = d.fitted;
  r.estimates.resize(2);
  Estimate& K = r.estimates[McGheeVonHippel::kK];
  Estimate& n = r.estimates[McGheeVonHippel::kN];
  // The flat record keeps no bound flag for K, so it is set to false here.
  K = Estimate{d.K, d.lnK, d.seLnK, false, d.profileK, d.asymptoticK, d.bootstrapK};
  // The site size is fitted on a linear scale, so its value and its coordinate are the same
  // number.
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
