#pragma once
// The method-selection window: five check boxes, one per method, whose state is the only selection of
// methods there is, a sixth for the direct fit of the isotherm, and an OK button that hides the window
// (as Escape does).
#include <QCheckBox>
#include <QPushButton>
#include <QWidget>
#include <array>

class TForm2 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);

  // Which methods, 1 to 5, are checked.
  std::array<bool, 5> SelectedMethods() const;
  // Whether the direct fit of the isotherm is checked.
  bool DirectFitSelected() const;

  QCheckBox* CheckBox1;
  QCheckBox* CheckBox2;
  QCheckBox* CheckBox3;
  QCheckBox* CheckBox4;
  QCheckBox* CheckBox5;
  QCheckBox* CheckBox6;
  QPushButton* Button1;

 public slots:
  void Button1Click();
};
