#include "window/MethodWindow.h"

#include <QKeySequence>
#include <QShortcut>
#include <string>

#include "service/Registry.h"

namespace {

QCheckBox* MakeCheckBox(QWidget* form, const char* name, const char* caption, QRect place) {
  auto* box = new QCheckBox(QString::fromLatin1(caption), form);
  box->setObjectName(QString::fromLatin1(name));
  box->setGeometry(place);
  box->setChecked(true);
  return box;
}

}  // namespace

TForm2::TForm2(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Estimating methods"));
  // Closing this window hides it and must not end the program; only the main window does.
  setAttribute(Qt::WA_QuitOnClose, false);
  setGeometry(200, 101, 435, 332);

  // The five methods' boxes and the direct fit's keep their places; each analysis the registry lists after
  // them gets a box below, the OK button and the window moving down to make room.
  const auto name = [](char digit) { return orvalen::AnalysisOfDigit(digit)->info.name; };
  CheckBox1 = MakeCheckBox(this, "CheckBox1", name('1'), QRect(37, 16, 212, 17));
  CheckBox2 = MakeCheckBox(this, "CheckBox2", name('2'), QRect(37, 56, 220, 17));
  CheckBox3 = MakeCheckBox(this, "CheckBox3", name('3'), QRect(37, 96, 236, 17));
  CheckBox4 = MakeCheckBox(this, "CheckBox4", name('4'), QRect(37, 136, 220, 17));
  CheckBox5 = MakeCheckBox(this, "CheckBox5", name('5'), QRect(40, 168, 217, 17));
  CheckBox6 = MakeCheckBox(this, "CheckBox6", name('6'), QRect(37, 200, 212, 17));
  fitBoxes_.push_back({'6', CheckBox6});
  int below = 200;
  for (const orvalen::Analysis& a : orvalen::Analyses()) {
    if (a.info.kind != orvalen::AnalysisKind::Fit || a.info.digit == '6') continue;
    below += 32;
    const std::string boxName = std::string("CheckBox") + a.info.digit;
    fitBoxes_.push_back({a.info.digit, MakeCheckBox(this, boxName.c_str(), a.info.name, QRect(37, below, 212, 17))});
  }
  resize(width(), height() + (below - 200));
  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(144, below + 32, 89, 33);
  connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::hide);

  // The OK button comes between the fourth and the fifth check box.
  setTabOrder(CheckBox1, CheckBox2);
  setTabOrder(CheckBox2, CheckBox3);
  setTabOrder(CheckBox3, CheckBox4);
  setTabOrder(CheckBox4, Button1);
  setTabOrder(Button1, CheckBox5);
  for (size_t i = 1; i < fitBoxes_.size(); ++i) setTabOrder(fitBoxes_[i - 1].second, fitBoxes_[i].second);
  if (fitBoxes_.size() == 1) setTabOrder(CheckBox5, CheckBox6);
}

std::array<bool, 5> TForm2::SelectedMethods() const {
  return {CheckBox1->isChecked(), CheckBox2->isChecked(), CheckBox3->isChecked(), CheckBox4->isChecked(),
          CheckBox5->isChecked()};
}

std::string TForm2::SelectedFits() const {
  std::string digits;
  for (const auto& [digit, box] : fitBoxes_)
    if (box->isChecked()) digits += digit;
  return digits;
}

void TForm2::Button1Click() { hide(); }
