#include "window/MethodWindow.h"

#include <QKeySequence>
#include <QShortcut>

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

  CheckBox1 = MakeCheckBox(this, "CheckBox1", "Minimum mean square error", QRect(37, 16, 212, 17));
  CheckBox2 = MakeCheckBox(this, "CheckBox2", "Mean of logarithmic deviations", QRect(37, 56, 220, 17));
  CheckBox3 = MakeCheckBox(this, "CheckBox3", "Median of logarithmic deviations", QRect(37, 96, 236, 17));
  CheckBox4 = MakeCheckBox(this, "CheckBox4", "Jackknife based methodology", QRect(37, 136, 220, 17));
  CheckBox5 = MakeCheckBox(this, "CheckBox5", "Bootstrap based methodology", QRect(40, 168, 217, 17));
  CheckBox6 = MakeCheckBox(this, "CheckBox6", "Direct fit of the isotherm", QRect(37, 200, 212, 17));
  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(144, 232, 89, 33);
  connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::hide);

  // The OK button comes between the fourth and the fifth check box.
  setTabOrder(CheckBox1, CheckBox2);
  setTabOrder(CheckBox2, CheckBox3);
  setTabOrder(CheckBox3, CheckBox4);
  setTabOrder(CheckBox4, Button1);
  setTabOrder(Button1, CheckBox5);
  setTabOrder(CheckBox5, CheckBox6);
}

std::array<bool, 5> TForm2::SelectedMethods() const {
  return {CheckBox1->isChecked(), CheckBox2->isChecked(), CheckBox3->isChecked(), CheckBox4->isChecked(),
          CheckBox5->isChecked()};
}

bool TForm2::DirectFitSelected() const { return CheckBox6->isChecked(); }

void TForm2::Button1Click() { hide(); }
