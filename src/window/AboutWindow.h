#pragma once
// The about window: the program's name, version and purpose, and the literature its model rests on.
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* parent = nullptr);

  QFrame* Panel1;
  QLabel* ProgramIcon;
  QLabel* ProductName;
  QLabel* Version;
  QLabel* Author;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Comments;
  QPushButton* OKButton;
  QPlainTextEdit* Memo1;

 public slots:
  void OKButtonClick();

 protected:
  // Centres the window on its screen and gives the OK button the focus each time it is shown.
  void showEvent(QShowEvent* event) override;
};
