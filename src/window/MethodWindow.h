#pragma once
// The method-selection window: five check boxes, one per method, whose state is the only selection of
// methods there is, a sixth for the direct fit of the isotherm and one for each fit the registry lists
// after it, and an OK button that hides the window (as Escape does).
#include <QCheckBox>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <string>
#include <utility>
#include <vector>

class TForm2 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);

  // Which methods, 1 to 5, are checked.
  std::array<bool, 5> SelectedMethods() const;
  // The digits of the fits checked ("6": the direct fit of the isotherm).
  std::string SelectedFits() const;

  QCheckBox* CheckBox1;
  QCheckBox* CheckBox2;
  QCheckBox* CheckBox3;
  QCheckBox* CheckBox4;
  QCheckBox* CheckBox5;
  QCheckBox* CheckBox6;
  QPushButton* Button1;

 public slots:
  void Button1Click();

 private:
  std::vector<std::pair<char, QCheckBox*>> fitBoxes_;  // the fits' boxes by digit, CheckBox6 first
};
