/*
 * Builds the settings window and keeps the run settings in step with its fields. Every change of a
 * text calls that field's handler, which parses it at once and writes to the settings object
 * passed in by reference, so there is no separate step to apply or cancel. Eight fields go through
 * ReadField, which puts a replacement into the field when a text is refused; the unit partitions
 * have their own handling. The button therefore only hides the window.
 */
#include "app/windows/SettingsWindow.h"

#include "app/SettingsText.h"

namespace {

QLabel* MakeLabel(QWidget* form, const char* name, const char* text, QPoint place) {
  auto* label = new QLabel(QString::fromLatin1(text), form);
  label->setObjectName(QString::fromLatin1(name));
  label->move(place);
  // The label takes its size from its text, which is why only a position is passed in.
  label->adjustSize();
  return label;
}

QLineEdit* MakeField(QWidget* form, const char* name, const char* text, QRect place) {
  auto* field = new QLineEdit(QString::fromLatin1(text), form);
  field->setObjectName(QString::fromLatin1(name));
  field->setGeometry(place);
  return field;
}

// The first 10 characters of a field's text, counted in characters, so that a cut never splits one.
std::string FieldString(const QLineEdit* field) {
  return orvalen::FieldText(field->text().left(10).toStdString());
}

}  // namespace

// Qt::Window keeps this a window of its own even when a parent is given; without it, it would be
// drawn inside the parent.
TForm3::TForm3(orvalen::RunSettings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window), settings_(settings), boxSink_(this), sink_(&boxSink_) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(QStringLiteral("Settings"));
  // Closing this window hides it and must not end the program; only the main window does.
  setAttribute(Qt::WA_QuitOnClose, false);
  setGeometry(200, 101, 448, 300);

  Label1 = MakeLabel(this, "Label1", "Digits for accuracy = ", {16, 16});
  Label2 = MakeLabel(this, "Label2", "Tabular length =", {240, 16});
  Label3 = MakeLabel(this, "Label3", "Tolerance = ", {16, 48});
  Label4 = MakeLabel(this, "Label4", "Number of unit partitions =", {184, 48});
  Label5 = MakeLabel(this, "Label5", "Student t values for:", {16, 88});
  Label6 = MakeLabel(this, "Label6", "Pearson R2 =", {88, 112});
  Label7 = MakeLabel(this, "Label7", "Intercept = ", {88, 136});
  Label8 = MakeLabel(this, "Label8", "Slope = ", {272, 112});
  Label9 = MakeLabel(this, "Label9", "Number of bootstrap replications = ", {16, 176});
  Label10 = MakeLabel(this, "Label10", "Student t value for bootstrap  C.I =", {16, 200});

  // These first texts are set before the signals are connected and so are not read into the
  // settings. The fields tell the truth at the start only if the settings object already holds the
  // same values; a default changed in one place must be changed in the other.
  Edit1 = MakeField(this, "Edit1", "4", {160, 16, 25, 17});
  Edit2 = MakeField(this, "Edit2", "10", {360, 16, 33, 17});
  Edit3 = MakeField(this, "Edit3", "1E-15", {104, 48, 65, 16});
  Edit4 = MakeField(this, "Edit4", "10", {368, 48, 41, 16});
  Edit5 = MakeField(this, "Edit5", "1.5", {184, 112, 33, 16});
  Edit6 = MakeField(this, "Edit6", "3", {168, 136, 25, 16});
  Edit7 = MakeField(this, "Edit7", "2", {328, 112, 33, 16});
  Edit8 = MakeField(this, "Edit8", "300", {248, 176, 49, 16});
  Edit9 = MakeField(this, "Edit9", "2", {240, 200, 41, 16});

  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(192, 240, 73, 25);

  connect(Edit1, &QLineEdit::textChanged, this, &TForm3::Edit1Change);
  connect(Edit2, &QLineEdit::textChanged, this, &TForm3::Edit2Change);
  connect(Edit3, &QLineEdit::textChanged, this, &TForm3::Edit3Change);
  connect(Edit4, &QLineEdit::textChanged, this, &TForm3::Edit4Change);
  connect(Edit5, &QLineEdit::textChanged, this, &TForm3::Edit5Change);
  connect(Edit6, &QLineEdit::textChanged, this, &TForm3::Edit6Change);
  connect(Edit7, &QLineEdit::textChanged, this, &TForm3::Edit7Change);
  connect(Edit8, &QLineEdit::textChanged, this, &TForm3::Edit8Change);
  connect(Edit9, &QLineEdit::textChanged, this, &TForm3::Edit9Change);
  connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);

  // The OK button first, then the fields in reading order.
  setTabOrder(Button1, Edit1);
  // Each call puts its second widget right after its first, so the calls have to follow the chain
  // from its beginning.
  setTabOrder(Edit1, Edit2);
  setTabOrder(Edit2, Edit3);
  setTabOrder(Edit3, Edit4);
  setTabOrder(Edit4, Edit5);
  setTabOrder(Edit5, Edit6);
  setTabOrder(Edit6, Edit7);
  setTabOrder(Edit7, Edit8);
  setTabOrder(Edit8, Edit9);
}

void TForm3::setMessageSink(orvalen::MessageSink* sink) { sink_ = sink != nullptr ? sink : &boxSink_; }

orvalen::SettingTexts TForm3::FieldTexts() const {
  const auto text = [](const QLineEdit* field) { return field->text().toStdString(); };
  // The texts are matched to the members of SettingTexts by position, so the order here must
  // follow that type. They are the whole texts, not cut to 10 characters.
  return {text(Edit1), text(Edit2), text(Edit3), text(Edit4), text(Edit5),
          text(Edit6), text(Edit7), text(Edit8), text(Edit9)};
}

template <class Parse>
void TForm3::ReadField(QLineEdit* field, Parse parse) {
  orvalen::RunGuarded(*sink_, [&] {
    std::string text = FieldString(field);
    // Setting the text fires textChanged, so the same handler runs again inside this call. A byte
    // setting that holds 4 puts back "4", which is taken in the nested call, and the changes end
    // there. A text that is taken is left in the field as typed, even beyond 10 characters.
    if (parse(text)) field->setText(QString::fromStdString(text));
  });
}

// Since each keystroke is read, typing 300 over the selected text ends at 30: 3 and 30 are stored,
// then 300 exceeds 255 and is replaced by the 30 still held.
void TForm3::Edit1Change() {
  ReadField(Edit1, [this](std::string& text) { return orvalen::ParseByteSetting(text, settings_.Digits); });
}

void TForm3::Edit2Change() {
  ReadField(Edit2,
            [this](std::string& text) { return orvalen::ParseByteSetting(text, settings_.TabularLength); });
}

void TForm3::Edit3Change() {
  ReadField(Edit3,
            [this](std::string& text) { return orvalen::ParseExtendedSetting(text, settings_.Tolerance); });
}

void TForm3::Edit4Change() {
  orvalen::RunGuarded(*sink_, [this] {
    // This field is read whole; a text that is not taken stays, cut to its first 10 characters.
    if (orvalen::ParseUnitPartitions(Edit4->text().toStdString(), settings_))
      Edit4->setText(Edit4->text().left(10));
  });
}

void TForm3::Edit5Change() {
  ReadField(Edit5,
            [this](std::string& text) { return orvalen::ParseRealSetting(text, settings_.TPearsonR2); });
}

void TForm3::Edit6Change() {
  ReadField(Edit6,
            [this](std::string& text) { return orvalen::ParseRealSetting(text, settings_.TIntercept); });
}

void TForm3::Edit7Change() {
  ReadField(Edit7, [this](std::string& text) { return orvalen::ParseRealSetting(text, settings_.TSlope); });
}

// Takes whole numbers from 0 to 65535, zero included.
void TForm3::Edit8Change() {
  ReadField(Edit8, [this](std::string& text) {
    return orvalen::ParseWordSetting(text, settings_.BootstrapReplications);
  });
}

void TForm3::Edit9Change() {
  ReadField(Edit9,
            [this](std::string& text) { return orvalen::ParseRealSetting(text, settings_.TBootstrap); });
}

void TForm3::Button1Click() { hide(); }
