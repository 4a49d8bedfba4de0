#include "window/MessageBoxSink.h"

#include <QApplication>
#include <QMessageBox>

namespace orvalen {

void MessageBoxSink::Show(const std::string& text, const std::string& detail) {
  QMessageBox box(parent_);
  box.setWindowTitle(QStringLiteral("Orvalen"));
  box.setText(QString::fromStdString(text));
  if (!detail.empty()) box.setDetailedText(QString::fromStdString(detail));
  box.setStandardButtons(QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  // A run shows the wait cursor; the box in the middle of it takes the ordinary one.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  box.exec();
  QApplication::restoreOverrideCursor();
}

}  // namespace orvalen
