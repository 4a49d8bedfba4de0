#pragma once
// The test of cooperativity in words, for every output that shows it: a plain verdict with ω, its
// interval and the F test's p value, what AICc says where it disagrees, and which fit stands.
#include <string>

#include "analyses/cooperative/CooperativeAnalysis.h"

namespace orvalen {

struct CooperativityVerdict {
  fit::Cooperativity kind = fit::Cooperativity::Undecided;
  // "binding looks cooperative (ω = 8.2, 95 % 4.1 to 17; F test p = 0.001): the cooperative fit stands"
  std::string text;
  const char* word = "";         // for tables: "cooperative", "anti-cooperative", "no evidence", "undecided"
  const char* recommended = "";  // the key of the analysis whose fit stands: "cooperative" or "direct"
};

// The verdict of a cooperative fit (its comparison with the non-cooperative fit on the same points).
CooperativityVerdict VerdictOfFit(const fit::FitResult& cooperative);

}  // namespace orvalen
