#pragma once
// A field whose text is read as a number at every keystroke. A text that is not
// (yet) a number stays as typed and is marked: a red frame, and a tooltip
// giving the reason. Leaving the field for another control of its window
// signals `left`, where the window deals with a text that is still not a
// number.
#include <QLineEdit>
#include <QString>

class QFocusEvent;

class NumberField : public QLineEdit {
  Q_OBJECT

 public:
  explicit NumberField(const QString& text, QWidget* parent = nullptr);

  // Marks the field with the reason its text is not taken; an empty reason
  // takes the mark away.
  void Mark(const QString& problem);
  bool Marked() const { return !problem_.isEmpty(); }
  const QString& Problem() const { return problem_; }

  // For a field drawn without a frame: a thin frame shows while it has the
  // focus.
  void ShowFrameOnFocusOnly();

 signals:
  void left();

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Restyle();

  QString problem_;
  bool frameOnFocusOnly_ = false;
};
