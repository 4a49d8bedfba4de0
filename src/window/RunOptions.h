#pragma once
// The run's options beyond the settings window, in a strip of their own above the results: the
// bootstrap's seed (empty: a new one each run, the one used shown after the run), the confidence level
// of the fits' intervals and the fits' error model. They start as orvalen-fit's defaults each time the
// program starts, and the repeat line carries them. The strip also holds the button to the user's guide.
#include <QWidget>
#include <optional>
#include <string>

#include "results/RunRecord.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace orvalen {

// What the strip's fields hold, read: the text that refuses a field, or empty.
struct RunOptionValues {
  std::optional<uint32_t> seed;
  double fitLevel = 0.95;
  fit::ErrorModel errors;
  bool operator==(const RunOptionValues&) const = default;
};
std::string ReadRunOptions(const std::string& seed, const std::string& level, const std::string& errorModel,
                           const std::string& ratio, RunOptionValues& values);

class RunOptionsStrip : public QWidget {
  Q_OBJECT

 public:
  explicit RunOptionsStrip(QWidget* parent = nullptr);

  // Puts the options into `request` and keeps them as the last taken; false, with the message to show
  // in `refusal`, for a field that does not hold a value.
  bool Apply(RunRequest& request, std::string& refusal);
  // Whether the fields hold the options last taken (true before any were).
  bool AsLastTaken() const;
  // After a run: the seed its bootstrap started from, or none.
  void ShowSeedUsed(const std::optional<uint32_t>& seed);

  QLineEdit* Seed() const { return seed_; }
  QLabel* SeedUsed() const { return seedUsed_; }
  QLineEdit* Level() const { return level_; }
  QComboBox* ErrorModel() const { return errorModel_; }
  QLineEdit* Ratio() const { return ratio_; }

 signals:
  void changed();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Arrange(bool oneRow);

  QWidget* seedRow_;
  QWidget* fitRow_;
  QWidget* guide_;
  bool oneRow_ = false;
  std::optional<RunOptionValues> taken_;
  QLineEdit* seed_;
  QLabel* seedUsed_;
  QLineEdit* level_;
  QComboBox* errorModel_;
  QLineEdit* ratio_;
};

}  // namespace orvalen
