#pragma once
// The way from the results area to the user's guide: docs/guide.md where the program is installed
// (share/doc/orvalen/docs/ beside the bin/ it runs from), or the source tree's in a build. Opened with
// the desktop's viewer; where none opens it, a box says which file to open.
#include <QString>

class QPushButton;
class QWidget;

namespace orvalen {

// The guide for the program in `programFolder`; empty when there is none.
QString GuideFile(const QString& programFolder);

// A button "User's guide" that opens it.
QPushButton* MakeGuideButton(QWidget* parent);

}  // namespace orvalen
