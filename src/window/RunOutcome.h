#pragma once
// What the window says of a run once it has ended: the status line's sentence, the seed its bootstrap
// used beside the seed field, and the note of a Cancel that came once the run was saving.
#include <initializer_list>
#include <string>

#include "results/RunRecord.h"

class QWidget;
class TForm1;

namespace orvalen {

// A run that Cancel asked to stop but that had begun to put its files in place finished and saved them.
extern const char* const kCancelCameLate;

// The status line after a run: its data file and how it ended, with its first message when it did not
// finish. `cancelAsked`: Cancel was pressed during the run.
std::string RunOutcomeLine(const RunRecord& record, bool cancelAsked);

// Has the form's run strip lock the form while a run lasts, and the status line and the run options
// follow each run.
void FollowRuns(TForm1& form);
// The windows opened from the form: their controls named (window/AccessibleNames.h) and locked during
// a run, as the form's own.
void AdoptWindows(TForm1& form, std::initializer_list<QWidget*> windows);

}  // namespace orvalen
