#pragma once
// orvalen-fit --signal TABLE: the table read, its titration's signal fitted, its files written, what it
// found said, and the JSON document when asked for.
#include "cli/FitOptions.h"

namespace orvalen {

// The exit status: 0 when fitted and written, 1 when the table is refused or the fit fails or cannot be
// written, 3 with --strict for a fit with warnings.
int RunSignalCommand(const FitCommand& command);

}  // namespace orvalen
