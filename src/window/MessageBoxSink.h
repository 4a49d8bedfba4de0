#pragma once
// How the window program shows a message: a modal box with the text and an OK button. Also the guard
// that turns an error raised inside a window's handler into such a message.
#include <QWidget>
#include <exception>
#include <string>

#include "service/RunSequence.h"

namespace orvalen {

class MessageBoxSink : public MessageSink {
 public:
  explicit MessageBoxSink(QWidget* parent) : parent_(parent) {}
  // Blocks until the user closes the box; a detail goes into the box's detailed text.
  void Show(const std::string& text, const std::string& detail) override;

 private:
  QWidget* parent_;
};

// Runs a handler; an error it raises is shown with its description and ends the handler there.
template <class Handler>
void RunGuarded(MessageSink& sink, Handler&& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    sink.Show(error.what(), "");
  }
}

}  // namespace orvalen
