// Every double the direct fit gives, to the bit, on a handful of fixed titrations: the values were
// recorded from the two-parameter fit written out by hand that the engine replaced, and outputs print
// them in shortest round-trip form, so a change in any operation's order shows here first. A value that
// changes on purpose is recorded anew in a commit of its own that says why.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "support/FitTitrations.h"
#include "analyses/direct/DirectFit.h"

namespace orvalen::fit {
namespace {

using namespace orvalen::fit::testing;

// Stands in the table for K's open upper profile end, and for K itself where its exponential
// overflows.
constexpr double kInf = INFINITY;

// Every number of a fit's record, named, in a fixed order: for each parameter in the model's order its
// value, coordinate, se and atBound, then its profile, asymptotic and bootstrap intervals (each end's
// value and open flag); then the correlations and the fit's own numbers.
std::vector<std::pair<std::string, double>> Numbers(const FitResult& r) {
  // With two parameters this collects 49 numbers: 16 for K, 16 for n, 4 correlations and 13 for
  // the fit as a whole. The frozen lists hold bare numbers matched by position, so an entry added,
  // dropped or moved here needs the same change in every record of kFrozen.
  std::vector<std::pair<std::string, double>> v;
  // Estimates and parameters share one index, so j picks the key that belongs to the estimate.
  const auto parameters = r.model->Parameters();
  for (std::size_t j = 0; j < r.estimates.size(); ++j) {
    const std::string key = parameters[j].key;
    const Estimate& e = r.estimates[j];
    // Flags go in as 0 or 1, so that one list of doubles can hold the whole record and be compared
    // in one way.
    v.insert(v.end(), {{key + ".value", e.value}, {key + ".coordinate", e.coordinate}, {key + ".se", e.se},
                       {key + ".atBound", e.atBound}});
    // The pairs hold pointers to the intervals, so nothing is copied. Each interval gives four
    // numbers, twelve for a parameter, and an interval that was not computed still takes its four
    // places, as zeros in the table below.
    for (const auto& [kind, interval] : {std::pair{"profile", &e.profile}, {"asymptotic", &e.asymptotic},
                                         {"bootstrap", &e.bootstrap}}) {
      const std::string name = key + "." + kind;
      v.insert(v.end(), {{name + ".low", interval->low.value}, {name + ".low.open", interval->low.open},
                         {name + ".high", interval->high.value}, {name + ".high.open", interval->high.open}});
    }
  }
  for (std::size_t k = 0; k < r.correlation.size(); ++k) v.push_back({"correlation " + std::to_string(k), r.correlation[k]});
  // These can be checked against each other. With 12 points and 2 parameters there are 10 degrees
  // of freedom, so t at level 0.95 is 2.228; for the scattered case the sum of squares 0.013058
  // over 10 has the root 0.036136, the residualSd recorded.
  v.insert(v.end(), {{"level", r.level},
                     {"t", r.t},
                     {"sumOfSquares", r.sumOfSquares},
                     {"residualSd", r.residualSd},
                     {"pointsUsed", static_cast<double>(r.pointsUsed)},
                     {"pairs", static_cast<double>(r.pairs)},
                     {"iterations", r.iterations},
                     {"converged", r.converged},
                     {"identifiable", r.identifiable},
                     {"asymptotic", r.asymptotic},
                     {"bootstrapped", r.bootstrapped},
                     {"bootstrapReplicates", r.bootstrapReplicates},
                     {"fitted", r.fitted}});
  return v;
}

// The defaults are part of what was recorded: cases that name only an iteration limit were frozen
// at level 0.95 without a bootstrap, so a changed default here would break their numbers.
FitOptions Options(int maxIterations, double level = 0.95, int replications = 0, uint32_t seed = 0) {
  FitOptions o;
  o.maxIterations = maxIterations;
  o.level = level;
  o.bootstrapReplications = replications;
  o.bootstrapSeed = seed;
  return o;
}

// One titration and the options it is fitted with. Its name must equal that of the Frozen record
// at the same position.
struct Case {
  const char* name;
  Titration titration;
  FitOptions options;
};

// Inside the bounds and at each, scattered and exact, not identifiable, stopped by its iteration limit,
// at another level, with the bootstrap, and with every point beyond saturation (the start's fallback).
std::vector<Case> Cases() {
  // Shared by "scattered" and "stopped early", so that these two differ in the iteration limit
  // alone: 6 iterations and converged against 1 and not converged. The scatter has to come out the
  // same in each run, or no recorded bit could hold.
  const Titration scattered = WithScatter(ModelTitration(4e-5L, 3e5L, 3.6L, kSaturations), 0.04);
  return {
      {"exact inside", ModelTitration(1e-4L, 2.2e5L, 4.83L, kSaturations), Options(200)},
      {"exact at n = 1", ModelTitration(5e-5L, 2e5L, 1.0L, kSaturations), Options(200)},
      {"scattered", scattered, Options(200)},
      {"n beyond 100", ModelTitration(5e-5L, 1e5L, 150.0L, kSaturations), Options(200)},
      {"n below 1", ModelTitration(5e-5L, 1e5L, 0.6L, kSaturations), Options(200)},
      {"one repeated point", Titration{5e-5L, {1e-6L, 1e-6L, 1e-6L, 1e-6L}, {2e-6L, 2e-6L, 2e-6L, 2e-6L}},
       Options(200)},
      {"bootstrap", WithScatter(ModelTitration(4e-5L, 3e5L, 3.6L, kSaturations), 0.03), Options(200, 0.95, 50, 12345)},
      {"stopped early", scattered, Options(1)},
      {"low saturation, level 0.68",
       WithScatter(ModelTitration(6e-5L, 1.5e4L, 9.96L, {0.01L, 0.02L, 0.03L, 0.045L, 0.06L, 0.08L, 0.1L}), 0.05),
       Options(200, 0.68)},
      {"beyond saturation at every n",
       Titration{1e-6L, {1.2e-6L, 1.5e-6L, 2e-6L, 3e-6L}, {1e-6L, 2e-6L, 4e-6L, 8e-6L}}, Options(200)},
  };
}

// The expected numbers of one case. They carry no names of their own; a failure takes the name
// from the fit's list at the same index.
struct Frozen {
  const char* name;
  std::vector<double> numbers;  // in the order of Numbers(): K's, n's, the correlations, the fit's own
};
// Records follow the order of Cases(). In each, two lines hold K's 16 numbers, two hold n's, then
// come the correlations and the fit's own. In "n beyond 100", n is 100 with atBound 1, and its
// profile runs from 91.03, closed, to 100, open. In the last case ln K is 871.6, past the 709.8 or
// so where exp overflows a double, so K is infinite and only the coordinate still tells where the
// solver ended. A new literal needs enough digits, up to 17, to read back as the same double.
const Frozen kFrozen[] = {
    {"exact inside",
     {220000.00000000023, 12.3013828253345, 4.254219554271428e-16, 0, 219999.99999999985, 0, 220000.00000000023, 0,
      219999.99999999985, 0, 220000.00000000064, 0, 0, 0, 0, 0,
      4.83, 4.83, 1.2402426432247286e-15, 0, 4.829999999999998, 0, 4.8300000000000045, 0,
      4.829999999999997, 0, 4.830000000000003, 0, 0, 0, 0, 0,
      1, 0.5241545218404041, 0.5241545218404041, 1,
      0.95, 2.2281388519862735, 3.254051234036674e-30, 5.704429186199679e-16, 12, 12, 5, 1, 1, 1, 0, 0, 1}},
    {"exact at n = 1",
     {200000.00000000006, 12.206072645530174, 3.3492404849959685e-16, 0, 200000.00000000006, 0, 200000.00000000006, 0,
      200000.00000000006, 0, 200000.00000000006, 0, 0, 0, 0, 0,
      1, 1, 2.3352083275850104e-16, 1, 1, 1, 1.0000000000000009, 0,
      1, 1, 1.0000000000000004, 0, 0, 0, 0, 0,
      1, 0.6493206572925203, 0.6493206572925203, 1,
      0.95, 2.2281388519862735, 2.5715016617458373e-30, 5.07099759588371e-16, 12, 12, 54, 1, 1, 1, 0, 0, 1}},
    {"scattered",
     {303705.01431046496, 12.623812161633348, 0.02682750221417172, 0, 286311.769994389, 0, 322663.3863911356, 0,
      286082.85814827424, 0, 322412.66154267173, 0, 0, 0, 0, 0,
      3.6285664220996128, 3.6285664220996128, 0.05888381658043237, 0, 3.4995329608422017, 0, 3.7618640276981523, 0,
      3.497365102623518, 0, 3.7597677415757076, 0, 0, 0, 0, 0,
      1, 0.5391127448436506, 0.5391127448436506, 1,
      0.95, 2.2281388519862735, 0.013058085946757177, 0.03613597369209411, 12, 12, 6, 1, 1, 1, 0, 0, 1}},
    {"n beyond 100",
     {74847.9537931323, 11.223214052040998, 0.1717884228330762, 0, 53418.27841395517, 0, 107903.62589458685, 0,
      51044.11780720249, 0, 109752.4343192464, 0, 0, 0, 0, 0,
      100, 100, 13.194048219562047, 1, 91.03144763023928, 0, 100, 1,
      70.60182854701348, 0, 100, 1, 0, 0, 0, 0,
      1, 0.43954835705803624, 0.43954835705803624, 1,
      0.95, 2.2281388519862735, 0.7484604148378142, 0.27358004584359114, 12, 12, 13, 1, 1, 1, 0, 0, 1}},
    {"n below 1",
     {177421.9156260225, 12.086285879141881, 0.340694511753144, 0, 113539.84806357982, 0, 306506.60304186225, 0,
      83047.76480616519, 0, 379041.34106292756, 0, 0, 0, 0, 0,
      1, 1, 0.15642508987902068, 1, 1, 1, 1.1170739768776559, 0,
      1, 1, 1.3485368201848908, 0, 0, 0, 0, 0,
      1, 0.7353045160806019, 0.7353045160806019, 1,
      0.95, 2.2281388519862735, 1.2302264952811361, 0.3507458474852035, 12, 12, 11, 1, 1, 1, 0, 0, 1}},
    {"one repeated point",
     {7818679.97901983, 15.872026297636213, 0, 0, 0, 1, kInf, 1,
      0, 0, 0, 0, 0, 0, 0, 0,
      41.99999999999998, 41.99999999999998, 0, 0, 1, 1, 100, 1,
      0, 0, 0, 0, 0, 0, 0, 0,
      1, 0, 0, 1,
      0.95, 4.302652729749462, 0, 0, 4, 4, 2, 1, 0, 0, 0, 0, 1}},
    {"bootstrap",
     {302807.90386636526, 12.620853902801743, 0.02006873642081618, 0, 289696.1795933871, 0, 316792.21609152545, 0,
      289565.8384760122, 0, 316655.53894934943, 0, 292730.8125802453, 0, 311491.54728811776, 0,
      3.621102916478142, 3.621102916478142, 0.04404770179302744, 0, 3.524177324274934, 0, 3.7204193366932223, 0,
      3.522958520772392, 0, 3.719247312183892, 0, 3.5322008049545395, 0, 3.663004023570458, 0,
      1, 0.5388431835432602, 0.5388431835432602, 1,
      0.95, 2.2281388519862735, 0.007332292386532757, 0.02707820597183786, 12, 12, 7, 1, 1, 1, 1, 50, 1}},
    {"stopped early",
     {302927.390849432, 12.621248421614363, 0.02685671548662871, 0, 286236.54339545313, 0, 322752.79513889126, 0,
      285331.7822501679, 0, 321608.07114851475, 0, 0, 0, 0, 0,
      3.6327010871895844, 3.6327010871895844, 0.05905457662555423, 0, 3.4989600538333936, 0, 3.7624755165648027, 0,
      3.5011192906225865, 0, 3.7642828837565823, 0, 0, 0, 0, 0,
      1, 0.5390459279856049, 0.5390459279856049, 1,
      0.95, 2.2281388519862735, 0.013097278725218615, 0.036190162648458236, 12, 12, 1, 0, 1, 1, 0, 0, 1}},
    {"low saturation, level 0.68",
     {15045.06887459379, 9.618805566959535, 0.037065344072138254, 0, 14446.942400748003, 0, 15682.225272081829, 0,
      14442.0262219269, 0, 15673.292234963825, 0, 0, 0, 0, 0,
      9.45312313628652, 9.45312313628652, 2.9967844407939292, 0, 6.181030489308942, 0, 12.820555640466559, 0,
      6.14566722809388, 0, 12.760579044479158, 0, 0, 0, 0, 0,
      1, 0.8245302805254907, 0.8245302805254907, 1,
      0.68, 1.1036682729560638, 0.012883329692869587, 0.050760870151859275, 7, 7, 7, 1, 1, 1, 0, 0, 1}},
    {"beyond saturation at every n",
     {kInf, 871.6426417037255, 0, 0, 0, 1, kInf, 1,
      0, 0, 0, 0, 0, 0, 0, 0,
      1, 1, 0, 1, 1, 1, 100, 1,
      0, 0, 0, 0, 0, 0, 0, 0,
      1, 0, 0, 1,
      0.95, 4.302652729749462, 1.8850450786957214, 0.9708360002327173, 4, 4, 3, 1, 0, 0, 0, 0, 1}},
};

// Equality to the bit also depends on the build: exp and log may differ in the last place between
// maths libraries, and fused or reordered operations round differently. A failure after a change
// of toolchain therefore need not mean that the fit's code changed.
TEST(FitModel, NonCooperativeFitKeepsItsBits) {
  const std::vector<Case> cases = Cases();
  // Must stop the test here, because the loop indexes kFrozen by the position in cases.
  ASSERT_EQ(cases.size(), std::size(kFrozen));
  for (std::size_t c = 0; c < cases.size(); ++c) {
    // Compares the text, not the pointers. Without it, a case inserted in only one of the lists
    // would show up as a flood of changed numbers instead of as a wrong pairing.
    ASSERT_STREQ(cases[c].name, kFrozen[c].name);
    const Titration& t = cases[c].titration;
    // Numbers copies names and values out of the temporary FitResult, so the list outlives it.
    const auto numbers = Numbers(FitIsotherm(MakeFitInput(t.dnaTotal, t.bound, t.freeLigand), cases[c].options));
    // Guards the indexing below: a record of another length would be read past its end or compared
    // only in part.
    ASSERT_EQ(numbers.size(), kFrozen[c].numbers.size()) << cases[c].name;
    for (std::size_t k = 0; k < numbers.size(); ++k) {
      // The bits themselves: a zero keeps its sign, an infinity its side.
      const double expected = kFrozen[c].numbers[k];
      // An EXPECT, so that one run lists each number that moved; which ones moved together helps
      // to find the operation that changed. Comparing as integers is stricter than ==, which takes
      // 0.0 and -0.0 as equal: a plain 0 in the table is the positive zero, and a result of -0.0
      // fails.
      EXPECT_EQ(std::bit_cast<uint64_t>(numbers[k].second), std::bit_cast<uint64_t>(expected))
          << cases[c].name << ": " << numbers[k].first << " is " << numbers[k].second << ", was " << expected;
    }
  }
}

}  // namespace
}  // namespace orvalen::fit
