#pragma once
// The texts of the messages a run shows, as the user sees them.
namespace orvalen {

extern const char* const kFinishedMessage;        // "Calculations are finished"
extern const char* const kDataFileErrorMessage;   // "Error in data file"
extern const char* const kOverflowMessage;        // "Error: the number of data overflows limit"
extern const char* const kMethodFailureMessages[5];
extern const char* const kBusyMessage;            // "Another run is writing the results of this data file"
// The detail of a run abandoned before its commit: its files were discarded and the earlier ones stand.
extern const char* const kEarlierResultsKeptDetail;

}  // namespace orvalen
