/*
 * Keeps the models on offer in one static table, so spans and references into it stay valid for
 * the whole program.
 */
#include "service/ModelChoice.h"

#include "models/Cooperative.h"
#include "models/McGheeVonHippel.h"

namespace orvalen {

std::span<const ModelChoice> ModelChoices() {
  static const ModelChoice models[] = {
      {"noncooperative", "Non-cooperative", &models::NonCooperative()},
      {"cooperative", "Cooperative", &models::CooperativeLattice()},
  };
  return models;
}

const ModelChoice& ModelChoiceOf(const models::BindingModel& model) {
  // Matched by address, so a copy of a listed model would not be found.
  for (const ModelChoice& m : ModelChoices())
    if (m.model == &model) return m;
  return ModelChoices().front();
}

}  // namespace orvalen
