/*
 * Words an interval for readers: its two ends, with digits added until they differ, and the name
 * of its kind.
 */
#include "results/IntervalText.h"

#include "results/ValueText.h"

namespace orvalen {

std::string IntervalEndsText(const SummaryEstimate& e, const SummaryInterval& interval) {
  const auto text = [&e](Extended x, int digits) {
    return e.logScale ? WindowNumberOfK(x, digits) : WindowNumberOfN(x, digits);
  };
  // A tight interval would otherwise read "1.000E5–1.000E5".
  int digits = 4;
  // Ends of 1.00001E5 and 1.00003E5 look alike at 4 and 5 digits and part at 6, so both print with
  // 6. Open or equal ends skip the search, since more digits could not help.
  while (digits < 10 && interval.Closed() && interval.low.value != interval.high.value &&
         text(interval.low.value, digits) == text(interval.high.value, digits))
    ++digits;
  const auto end = [&](const SummaryEnd& x) { return x.open ? std::string("open") : text(x.value, digits); };
  return end(interval.low) + "–" + end(interval.high);
}

const char* IntervalKindText(IntervalKind kind) {
  switch (kind) {
    case IntervalKind::Confidence:
      return "confidence interval";
    case IntervalKind::KeptRange:
      return "range of kept candidates";
    case IntervalKind::Profile:
      return "profile-likelihood interval";
    case IntervalKind::Asymptotic:
      return "asymptotic interval";
    case IntervalKind::Bootstrap:
      return "bootstrap percentile interval";
  }
  // Reached only by a value outside the cases above.
  return "interval";
}

}  // namespace orvalen
