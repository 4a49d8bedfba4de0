#pragma once
// The binding models the user chooses among for the global and the signal fits.
#include <span>

#include "models/BindingModel.h"

namespace orvalen {

// A binding model the fits beyond a run offer (the global fit, the signal fit), by its word on
// orvalen-fit's command line (--model).
struct ModelChoice {
  const char* key;   // "noncooperative"
  const char* text;  // for people: "Non-cooperative"
  const models::BindingModel* model;
};
std::span<const ModelChoice> ModelChoices();
// The entry of `model`; the first (non-cooperative) for a model the global fit does not offer.
const ModelChoice& ModelChoiceOf(const models::BindingModel& model);

}  // namespace orvalen
