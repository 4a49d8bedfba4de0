#include "grid/methods/Methods.h"

namespace orvalen {

// As the report has always printed them, "Minimun" included.
const char* const kMethodSectionTitles[5] = {
    "Minimun mean square error",          "Mean of logarithmic deviations", "Median of logarithmic deviations",
    "Jackknife inference methodology", "Bootstrap inference methodology"};

}  // namespace orvalen
