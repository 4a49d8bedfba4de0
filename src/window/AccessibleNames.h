#pragma once
// What assistive technology calls the controls whose own text does not name them (the fields beside
// their labels, the lists and tables): one table, by object name, for every window.
class QWidget;

namespace orvalen {

// Names every control of `window` (and of the windows it owns) that the table lists and that has no
// accessible name yet.
void NameControls(QWidget& window);

}  // namespace orvalen
