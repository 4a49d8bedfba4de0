/*
 * Defines the message texts once for the program; the header's extern declarations give these
 * const pointers the external linkage that a namespace-scope const lacks by itself.
 */
#include "grid/Messages.h"

namespace orvalen {

const char* const kFinishedMessage = "Calculations are finished";
const char* const kDataFileErrorMessage = "Error in data file";
const char* const kOverflowMessage = "Error: the number of data overflows limit";
// The text for method m stands at index m − 1.
const char* const kMethodFailureMessages[5] = {
    "Error: There are no values for n in method 1", "Error: There are no values for n in method 2",
    "Error: There are no values for n in method 3", "Error: There are no values for n in method 4",
    "Error in method 5",
};
const char* const kBusyMessage = "Another run is writing the results of this data file";
const char* const kEarlierResultsKeptDetail = "nothing of this run was saved; the earlier results were kept";

}  // namespace orvalen
