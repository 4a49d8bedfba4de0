/*
 * Builds the settings window and keeps the run settings in step with its nine fields. Each change
 * of a text goes through an EditNChange slot to ReadField, which looks up the field's entry in
 * rules_, checks the text and either stores the number or marks the field. Leaving a field or
 * hiding the window also settles a refused text, replacing it as its parser says. Since settings
 * are written as the user types, OK has nothing left to store, and there is no way to back out of
 * a change but to enter the old value or reset.
 */
#include "window/SettingsWindow.h"

#include <QHideEvent>
#include <QKeySequence>
#include <QShortcut>

#include "grid/settings/SettingsText.h"

namespace {

// The form becomes the label's parent and so deletes it. The label takes its size from its text,
// so only a position is given.
QLabel* MakeLabel(QWidget* form, const char* name, const char* text, QPoint place) {
  auto* label = new QLabel(QString::fromLatin1(text), form);
  label->setObjectName(QString::fromLatin1(name));
  label->move(place);
  label->adjustSize();
  return label;
}

NumberField* MakeField(QWidget* form, const char* name, const char* text, QRect place) {
  auto* field = new NumberField(QString::fromLatin1(text), form);
  field->setObjectName(QString::fromLatin1(name));
  field->setGeometry(place);
  return field;
}

// The first 10 characters of a field's text, counted in characters, so that a cut never splits one.
std::string FieldString(const QLineEdit* field) {
  return orvalen::FieldText(field->text().left(10).toStdString());
}

}  // namespace

// Errors go to the window's own message box until setMessageSink names another sink.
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

  // These texts are in place before any signal is connected, so building the window writes nothing
  // to the settings. ResetButtonClick holds the same nine texts, which must be changed together
  // with these.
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
  ResetButton = new QPushButton(QStringLiteral("Reset to defaults"), this);
  ResetButton->setObjectName(QStringLiteral("ResetButton"));
  ResetButton->setGeometry(296, 240, 129, 25);

  using orvalen::ParseByteSetting;
  using orvalen::ParseExtendedSetting;
  using orvalen::ParseRealSetting;
  using orvalen::ParseWordSetting;
  // The order is fixed: entry k serves Edit(k+1), and both the handlers below and the indices in
  // the EditNChange slots count on it. Each parser writes straight into its member of settings_,
  // so the settings must outlive the window.
  rules_ = {{
      {Edit1, orvalen::ByteSettingProblem, [this](std::string& t) { return ParseByteSetting(t, settings_.Digits); },
       false},
      {Edit2, orvalen::ByteSettingProblem,
       [this](std::string& t) { return ParseByteSetting(t, settings_.TabularLength); }, false},
      {Edit3, orvalen::ExtendedSettingProblem,
       [this](std::string& t) { return ParseExtendedSetting(t, settings_.Tolerance); }, false},
      {Edit4, orvalen::UnitPartitionsProblem,
       [this](std::string& t) { return orvalen::ParseUnitPartitions(t, settings_); }, true},
      {Edit5, orvalen::RealSettingProblem,
       [this](std::string& t) { return ParseRealSetting(t, settings_.TPearsonR2); }, false},
      {Edit6, orvalen::RealSettingProblem,
       [this](std::string& t) { return ParseRealSetting(t, settings_.TIntercept); }, false},
      {Edit7, orvalen::RealSettingProblem, [this](std::string& t) { return ParseRealSetting(t, settings_.TSlope); },
       false},
      {Edit8, orvalen::WordSettingProblem,
       [this](std::string& t) { return ParseWordSetting(t, settings_.BootstrapReplications); }, false},
      {Edit9, orvalen::RealSettingProblem,
       [this](std::string& t) { return ParseRealSetting(t, settings_.TBootstrap); }, false},
  }};
  void (TForm3::*const handlers[9])() = {&TForm3::Edit1Change, &TForm3::Edit2Change, &TForm3::Edit3Change,
                                         &TForm3::Edit4Change, &TForm3::Edit5Change, &TForm3::Edit6Change,
                                         &TForm3::Edit7Change, &TForm3::Edit8Change, &TForm3::Edit9Change};
  for (size_t k = 0; k < rules_.size(); ++k) {
    // textChanged also fires for texts set by the program, which is how a reset or a settled text
    // reaches its setting. This path does not settle, so that typing is not overwritten.
    connect(rules_[k].field, &QLineEdit::textChanged, this, handlers[k]);
    // k is captured by value, because the loop variable is gone by the time the field is left.
    connect(rules_[k].field, &NumberField::left, this, [this, k] { ReadField(k, true); });
  }
  connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
  connect(ResetButton, &QPushButton::clicked, this, &TForm3::ResetButtonClick);
  // Escape hides the window like OK does, so hideEvent settles the fields in both cases.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::hide);

  // The OK button first, then the fields in reading order.
  setTabOrder(Button1, Edit1);
  // Each call places its second widget right after its first, so the chain has to be built from
  // front to back.
  setTabOrder(Edit1, Edit2);
  setTabOrder(Edit2, Edit3);
  setTabOrder(Edit3, Edit4);
  setTabOrder(Edit4, Edit5);
  setTabOrder(Edit5, Edit6);
  setTabOrder(Edit6, Edit7);
  setTabOrder(Edit7, Edit8);
  setTabOrder(Edit8, Edit9);
  setTabOrder(Edit9, ResetButton);
}

// Null brings back the message box. The sink is not owned and has to live as long as it is set
// here.
void TForm3::setMessageSink(orvalen::MessageSink* sink) { sink_ = sink != nullptr ? sink : &boxSink_; }

// Gives the texts uncut and as typed, including those marked as refused, in the order of the
// fields.
orvalen::SettingTexts TForm3::FieldTexts() const {
  const auto text = [](const QLineEdit* field) { return field->text().toStdString(); };
  return {text(Edit1), text(Edit2), text(Edit3), text(Edit4), text(Edit5),
          text(Edit6), text(Edit7), text(Edit8), text(Edit9)};
}

// The whole reading runs inside RunGuarded, with sink_ as the place to show an error.
void TForm3::ReadField(size_t index, bool settle) {
  const FieldRule& rule = rules_[index];
  orvalen::RunGuarded(*sink_, [&] {
    std::string text = rule.wholeText ? rule.field->text().toStdString() : FieldString(rule.field);
    // Checked before parsing, because the parser overwrites a text it does not take, and that must
    // not happen while the user is still typing.
    const std::string problem = rule.problem(text);
    if (problem.empty()) {
      rule.parse(text);
      rule.field->Mark(QString());
      emit settingsChanged();
      return;
    }
    rule.field->Mark(QString::fromStdString(problem));
    // During typing a refused text is only marked, so a half-written number can be completed.
    if (!settle) return;
    // The setting keeps its value; the field shows a text of it, which is itself a change of the field.
    if (rule.parse(text)) {
      // Setting a different text fires textChanged and so calls ReadField once more, without
      // settling; that inner call stores the new text and clears the mark if it is accepted. The
      // whole-text field is cut to 10 characters instead, and if it was no longer than that its
      // text does not change, no signal follows and the mark stays.
      rule.field->setText(rule.wholeText ? rule.field->text().left(10) : QString::fromStdString(text));
    }
  });
}

// Unmarked fields are skipped, since their texts were taken when they last changed.
void TForm3::SettleFields() {
  for (size_t k = 0; k < rules_.size(); ++k)
    if (rules_[k].field->Marked()) ReadField(k, true);
}

// The slots pass the field's number less one, its index in rules_.
void TForm3::Edit1Change() { ReadField(0, false); }
void TForm3::Edit2Change() { ReadField(1, false); }
void TForm3::Edit3Change() { ReadField(2, false); }
void TForm3::Edit4Change() { ReadField(3, false); }
void TForm3::Edit5Change() { ReadField(4, false); }
void TForm3::Edit6Change() { ReadField(5, false); }
void TForm3::Edit7Change() { ReadField(6, false); }
void TForm3::Edit8Change() { ReadField(7, false); }
void TForm3::Edit9Change() { ReadField(8, false); }

void TForm3::Button1Click() { hide(); }

void TForm3::ResetButtonClick() {
  // The texts the window opens with; each is read into its setting like any other change.
  const char* const defaults[9] = {"4", "10", "1E-15", "10", "1.5", "3", "2", "300", "2"};
  // Only a text that differs fires textChanged, so fields already showing their default are not
  // read by this loop.
  for (size_t k = 0; k < rules_.size(); ++k) rules_[k].field->setText(QString::fromLatin1(defaults[k]));
  // A field that held its default text already was not read again.
  orvalen::SetDefaultSettings(settings_);
  for (const FieldRule& rule : rules_) rule.field->Mark(QString());
  // Sent even if no text changed, when no field would have announced the reset.
  emit settingsChanged();
}

// Runs for OK, Escape and closing alike, so no refused text is left unsettled when the window goes
// away.
void TForm3::hideEvent(QHideEvent* event) {
  SettleFields();
  QWidget::hideEvent(event);
}
