#pragma once
// The settings window: one field per run setting, each read into the settings at every change of its
// text, typed or set by the program.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "app/RunSequence.h"
#include "app/windows/MessageBoxSink.h"
#include "app/windows/RepeatCommand.h"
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

  QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10;
  QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7, *Edit8, *Edit9;
  QPushButton* Button1;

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

 private:
  // Reads the field's first 10 characters with `parse`; a text that is not a number is replaced by the
  // one the parser leaves, which is itself a change of the field.
  template <class Parse>
  void ReadField(QLineEdit* field, Parse parse);

  orvalen::RunSettings& settings_;
  orvalen::MessageBoxSink boxSink_;
  orvalen::MessageSink* sink_;
};
