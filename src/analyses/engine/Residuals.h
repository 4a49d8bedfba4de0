#pragma once
// The residuals of a fit, r_i = ln ν_i − ln ν(L_i; θ), with their Jacobian, for any binding model; under
// an error model other than the bound-only one each is weighed by the inverse square root of its
// variance, so that the sum of squares is the weighted one and every solver works on it unchanged.
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "analyses/engine/FitData.h"
#include "models/BindingModel.h"

namespace orvalen::fit {

// One titration of a fit of several at once: its points, its [DNA]_o, which of the fit's coordinates
// each of the model's parameters is, and the weight of its residuals (1/σ² of its own residual
// variance, so that titrations of different quality are weighed by their own errors).
struct Group {
  FitData data;
  std::vector<std::size_t> coordinates;  // parameter j of the model is coordinate coordinates[j] of the fit
  double scale = 1.0;
};

// Coordinates θ with the sum of squares S of the residuals there.
struct Point {
  std::vector<double> theta;
  double S = 0.0;
};

// The residuals at the coordinates last evaluated, and their derivatives by each coordinate; another fit's
// residuals (the signal of a titration, say) derive from it and fill r and the columns their own way. Each point
// keeps the last root it was solved for as the start of its next solve: successive evaluations are close
// together, so the model's solver usually needs one or two steps. The roots, and so the last bits of
// every sum, therefore depend on the sequence of evaluations, which the fit keeps fixed.
class Residuals {
 public:
  // The residuals of one titration, the fit's coordinates the model's own.
  Residuals(const models::BindingModel& model, const FitData& data);
  // The residuals of several titrations, each group's points in turn, over `coordinates` coordinates.
  Residuals(const models::BindingModel& model, std::span<const Group> groups, std::size_t coordinates);
  virtual ~Residuals() = default;
  // A copy of these residuals, evaluated where these were and with the same starts for every root, to be
  // taken on along a path of its own (a profile's end on another thread).
  virtual std::unique_ptr<Residuals> Clone() const;

  const models::BindingModel& model() const { return model_; }
  std::size_t size() const { return r_.size(); }
  const std::vector<double>& lnNu() const { return lnNu_; }
  const std::vector<double>& lnL() const { return lnL_; }

  // Starts every point's next solve from its measured ln ν, or just below the model's ceiling at θ:
  // after a jump in the parameters the last roots are no better a start than the data.
  virtual void StartFromData(std::span<const double> theta);
  // Fills the residuals and the Jacobian at θ; returns the sum of squares. At the θ of the last evaluation,
  // with no new starts or weights since, they are already there and are kept.
  virtual double Evaluate(std::span<const double> theta);
  // Weighs each point by σ_b² / Var r_i under `errors`, from its root's slope at θ and, for the mass
  // balance, its [E]_b/[E]_f on the isotherm at θ; the weights stay until weighed again. The bound-only
  // model leaves the residuals unweighted: no operation is added to them. Leaves the residuals at θ.
  virtual void WeighAt(const ErrorModel& errors, std::span<const double> theta);
  bool weighted() const { return weighted_; }
  // Whether WeighAt under `errors` gives weights: any model but the bound-only one, or groups of their
  // own scales.
  virtual bool Weighs(const ErrorModel& errors) const { return errors.kind != ErrorKind::Bound || scaled_; }
  // The weight of each point (empty while unweighted).
  const std::vector<double>& weights() const { return weight_; }

  const std::vector<double>& r() const { return r_; }
  // ∂r_i/∂θ_j of every point: column j of the Jacobian.
  const std::vector<double>& Column(std::size_t j) const { return columns_[j]; }

 protected:
  Residuals(const Residuals&) = default;
  // Residuals of `points` points over `coordinates` coordinates, filled by the derived class alone.
  Residuals(const models::BindingModel& model, std::size_t points, std::size_t coordinates)
      : model_(model), r_(points), columns_(coordinates, std::vector<double>(points, 0.0)) {}
  std::vector<double>& residuals() { return r_; }
  std::vector<double>& column(std::size_t j) { return columns_[j]; }

 private:
  // A group's points, [begin, end), with what its residuals need of it.
  struct Span {
    std::size_t begin, end;
    double lnDnaTotal, scale;
    std::vector<std::size_t> coordinates;
  };
  // θ of the model at the fit's coordinates, for group g.
  std::span<const double> ModelTheta(const Span& g, std::span<const double> theta);

  const models::BindingModel& model_;
  std::vector<double> lnNu_, lnL_, guess_, r_, gradient_, local_;
  std::vector<std::vector<double>> columns_;
  std::vector<Span> groups_;
  // The θ the residuals were last evaluated at, with S there, until the roots' starts or the weights
  // change (empty: none).
  std::vector<double> evaluatedAt_;
  double evaluatedS_ = 0.0;
  bool scaled_ = false;  // some group's scale is not 1: weighted even under the bound-only model
  bool weighted_ = false;
  std::vector<double> weight_, rootWeight_;  // w_i and sqrt(w_i)
};

// Σ a_i b_i, summed in the order of the points.
inline double Dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

// ln ν at ln L on the model's isotherm at θ, solved from no start: a point of a fit's curve.
double LnNuAt(const models::BindingModel& model, double lnL, std::span<const double> theta);
// The residuals of the data's points at θ, in their order, each root solved from no start.
std::vector<double> ResidualsAt(const models::BindingModel& model, const FitData& data,
                                std::span<const double> theta);

}  // namespace orvalen::fit
