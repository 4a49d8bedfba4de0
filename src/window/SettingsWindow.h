#pragma once
// The settings window: one field per run setting, each read into the settings at every change of its
// text, typed or set by the program. A text that is not a number stays as typed and marked, and never
// reaches its setting; when the field is left, the window hidden or a run started, it is replaced by a
// text of the setting's value (the unit-partitions field keeps it, cut to 10 characters).
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <functional>

#include "service/RunSequence.h"
#include "window/MessageBoxSink.h"
#include "window/NumberField.h"
#include "window/RepeatCommand.h"
#include "platform/RunSettings.h"

class TForm3 : public QWidget {
  Q_OBJECT

 public:
  // The window edits `settings`, which the program owns and which outlives the window.
  explicit TForm3(orvalen::RunSettings& settings, QWidget* parent = nullptr);

  // Where an error raised in a handler is shown; a message box unless set.
  void setMessageSink(orvalen::MessageSink* sink);

  // The texts the fields hold now.
  orvalen::SettingTexts FieldTexts() const;

  // Replaces the text of every field that does not hold a number, as leaving the field does.
  void SettleFields();

  QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10;
  NumberField *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7, *Edit8, *Edit9;
  QPushButton* Button1;
  QPushButton* ResetButton;  // "Reset to defaults"

 signals:
  // A text was taken into a setting.
  void settingsChanged();

 public slots:
  void Edit1Change();
  void Edit2Change();
  void Edit3Change();
  void Edit4Change();
  void Edit5Change();
  void Edit6Change();
  void Edit7Change();
  void Edit8Change();
  void Edit9Change();
  void Button1Click();
  void ResetButtonClick();

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  // How one field is read: the problem of a text (empty when it is taken), and the parser, which stores
  // a number or replaces the text by one of the setting's value.
  struct FieldRule {
    NumberField* field;
    std::function<std::string(const std::string&)> problem;
    std::function<bool(std::string&)> parse;
    bool wholeText;  // the unit-partitions field reads its whole text, and keeps a text not taken
  };
  // Reads the field's text (its first 10 characters, or all of it); a number reaches the setting, a text
  // that is not one is marked, and with `settle` replaced as the parser says.
  void ReadField(size_t index, bool settle);

  std::array<FieldRule, 9> rules_;
  orvalen::RunSettings& settings_;
  orvalen::MessageBoxSink boxSink_;
  orvalen::MessageSink* sink_;
};
