#include "analyses/engine/TrustRegion.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_multifit_nlinear.h>

#include <vector>

namespace orvalen::fit {
namespace {

// What the solver's callbacks see: the residuals and the coordinates.
struct Problem {
  Residuals& res;
  const CoordinateSpace& space;
  std::vector<double> theta;

  // θ at the solver's x: a bounded coordinate through its map, the others as they are.
  const std::vector<double>& ThetaAt(const gsl_vector* x) {
    for (std::size_t j = 0; j < theta.size(); ++j) {
      const double xj = gsl_vector_get(x, j);
      theta[j] = space.Bounded(j) ? space.Map(j).Value(xj) : xj;
    }
    return theta;
  }
};

int GslResiduals(const gsl_vector* x, void* data, gsl_vector* f) {
  auto* problem = static_cast<Problem*>(data);
  Residuals& res = problem->res;
  res.Evaluate(problem->ThetaAt(x));
  for (std::size_t i = 0; i < res.size(); ++i) gsl_vector_set(f, i, res.r()[i]);
  return GSL_SUCCESS;
}

int GslJacobian(const gsl_vector* x, void* data, gsl_matrix* J) {
  auto* problem = static_cast<Problem*>(data);
  Residuals& res = problem->res;
  res.Evaluate(problem->ThetaAt(x));
  for (std::size_t j = 0; j < problem->theta.size(); ++j) {
    const std::vector<double>& column = res.Column(j);
    if (problem->space.Bounded(j)) {
      const double chain = problem->space.Map(j).Derivative(gsl_vector_get(x, j));
      for (std::size_t i = 0; i < res.size(); ++i) gsl_matrix_set(J, i, j, column[i] * chain);
    } else {
      for (std::size_t i = 0; i < res.size(); ++i) gsl_matrix_set(J, i, j, column[i]);
    }
  }
  return GSL_SUCCESS;
}

}  // namespace

SolverOutcome SolveTrustRegion(Residuals& res, const CoordinateSpace& space, const Point& start, int maxIterations) {
  const std::size_t p = space.size();
  Problem problem{res, space, start.theta};
  gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
  params.trs = gsl_multifit_nlinear_trs_lm;
  params.scale = gsl_multifit_nlinear_scale_more;
  gsl_multifit_nlinear_fdf fdf;
  fdf.f = GslResiduals;
  fdf.df = GslJacobian;
  fdf.fvv = nullptr;
  fdf.n = res.size();
  fdf.p = p;
  fdf.params = &problem;
  gsl_multifit_nlinear_workspace* w = gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, res.size(), p);
  SolverOutcome outcome;
  outcome.point = start;
  if (w == nullptr) return outcome;
  std::vector<double> x0(p);
  for (std::size_t j = 0; j < p; ++j) x0[j] = space.Bounded(j) ? space.Map(j).Unbounded(start.theta[j]) : start.theta[j];
  gsl_vector_view x = gsl_vector_view_array(x0.data(), p);
  gsl_multifit_nlinear_init(&x.vector, &fdf, w);
  int info = 0;
  // Tolerances of 1E-12 on the step and on the gradient: the refinement after the solver takes the
  // estimate the rest of the way, so the solver need only reach its neighbourhood.
  const int status = gsl_multifit_nlinear_driver(maxIterations, 1e-12, 1e-12, 0.0, nullptr, nullptr, &info, w);
  outcome.point.theta = problem.ThetaAt(gsl_multifit_nlinear_position(w));
  outcome.iterations = static_cast<int>(gsl_multifit_nlinear_niter(w));
  outcome.success = status == GSL_SUCCESS;
  gsl_multifit_nlinear_free(w);
  outcome.point.S = res.Evaluate(outcome.point.theta);
  return outcome;
}

}  // namespace orvalen::fit
