/*
 * Finds the user's guide on disk and opens it from a button. The click handler calls GuideFile
 * anew at each click, so a guide put in place while the program runs is found, and it falls back
 * to a message box naming the path.
 */
#include "window/GuideLink.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace orvalen {

QString GuideFile(const QString& programFolder) {
  QStringList places = {QDir(programFolder).filePath(QStringLiteral("../share/doc/orvalen/docs/guide.md"))};
#ifdef ORVALEN_SOURCE_GUIDE
  places << QStringLiteral(ORVALEN_SOURCE_GUIDE);  // a program run from its build folder
#endif
  // The installed guide wins over the source tree's. The canonical path drops the ".." and any
  // symbolic links.
  for (const QString& place : places)
    if (QFileInfo(place).isFile()) return QFileInfo(place).canonicalFilePath();
  return {};
}

QPushButton* MakeGuideButton(QWidget* parent) {
  auto* button = new QPushButton(QStringLiteral("User's &guide"), parent);
  button->setObjectName(QStringLiteral("GuideButton"));
  button->setAccessibleName(QStringLiteral("User's guide"));
  button->setToolTip(QStringLiteral("Open the user's guide"));
  QObject::connect(button, &QPushButton::clicked, button, [button] {
    const QString folder = QCoreApplication::applicationDirPath();
    const QString guide = GuideFile(folder);
    if (!guide.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(guide))) return;
    // A guide that is not empty here is one openUrl could not open. The missing one's path goes
    // through cleanPath, since canonicalFilePath is empty for a file that does not exist.
    const QString text =
        guide.isEmpty()
            ? QStringLiteral("The user's guide is not installed beside this program: it would be\n%1")
                  .arg(QDir::cleanPath(QDir(folder).filePath(QStringLiteral("../share/doc/orvalen/docs/guide.md"))))
            : QStringLiteral("No viewer could open the user's guide. Open it by hand:\n%1").arg(guide);
    QMessageBox box(QMessageBox::Information, QStringLiteral("User's guide"), text, QMessageBox::Ok, button->window());
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
  });
  return button;
}

}  // namespace orvalen
