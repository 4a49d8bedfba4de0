#include "window/NumberField.h"

#include <QFocusEvent>

NumberField::NumberField(const QString& text, QWidget* parent) : QLineEdit(text, parent) {}

void NumberField::Mark(const QString& problem) {
  if (problem == problem_) return;
  problem_ = problem;
  setToolTip(problem_.isEmpty() ? QString() : QStringLiteral("Not taken: %1").arg(problem_));
  Restyle();
}

void NumberField::ShowFrameOnFocusOnly() {
  frameOnFocusOnly_ = true;
  Restyle();
}

void NumberField::Restyle() {
  if (!problem_.isEmpty()) {
    // Its own text colour on its own light ground, whatever the palette (a dark one has light text).
    setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #d01010; background: #fff0f0; color: #300000; }"));
  } else if (frameOnFocusOnly_) {
    setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid transparent; background: palette(base); "
                       "}"
                       "QLineEdit:focus { border: 1px solid palette(highlight); }"));
  } else {
    setStyleSheet(QString());
  }
}

void NumberField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // A context menu, or another window coming to the front, leaves the field
  // where it was: the user comes back to it. Only a move within the window
  // counts as leaving it.
  if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason) emit left();
}
