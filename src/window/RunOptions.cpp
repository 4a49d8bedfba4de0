/*
 * Turns the texts of the seed, fit level, error model and ratio fields into checked run options,
 * and lays those fields out in a strip. ReadRunOptions does the checking for both Apply, which
 * fills a request, and AsLastTaken, which compares the fields with the values Apply last accepted.
 * Those values are kept in taken_, which a refused Apply leaves alone. An edit in a field emits
 * changed().
 */
#include "window/RunOptions.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <charconv>
#include <cmath>

#include "window/GuideLink.h"

namespace orvalen {
namespace {

// Strips spaces and tabs from both ends; a text of nothing else becomes empty. For " 42" followed
// by a tab, first is 1 and the last kept character is at 2, so 2 - 1 + 1 = 2 characters remain.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The whole text has to be a number: "0.95x" and "0,95" stop short of the end and fail, whatever
// the locale. The finite test is needed because from_chars also reads "inf" and "nan". After a
// failure, value may already hold the part that was read.
bool ReadDouble(const std::string& text, double& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// The buddy makes the letter after & in the caption move the focus to that field.
QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

// Returns an empty string on success, otherwise the message for the first option that fails. On a
// refusal values may be partly filled, so callers use it only after an empty return.
std::string ReadRunOptions(const std::string& seedText, const std::string& levelText, const std::string& errorModel,
                           const std::string& ratioText, RunOptionValues& values) {
  const std::string seed = Trimmed(seedText);
  // An empty field leaves the seed unset, which asks for a new one; the reset clears any seed
  // values came in with.
  values.seed.reset();
  if (!seed.empty()) {
    uint32_t number = 0;
    const auto [end, error] = std::from_chars(seed.data(), seed.data() + seed.size(), number);
    // Reading into 32 unsigned bits rejects "-1" and 4294967296 by itself; the end test rejects
    // "12.5", where reading stops at the point.
    if (error != std::errc() || end != seed.data() + seed.size())
      return "Seed: '" + seed + "' is not a whole number from 0 to 4294967295 (leave it empty for a new seed each run)";
    values.seed = number;
  }
  const std::string level = Trimmed(levelText);
  if (!ReadDouble(level, values.fitLevel) || !(values.fitLevel > 0.0 && values.fitLevel < 1.0))
    return "Fit level: '" + level + "' is not a number between 0 and 1, such as 0.95";
  const std::optional<fit::ErrorKind> kind = fit::ErrorKindOfKey(errorModel);
  if (!kind) return "Error model: '" + errorModel + "' is not both, bound or mass-balance";
  // The ratio stays 1 for bound and mass-balance and its text is not read, so a bad entry in that
  // field does not refuse the run.
  values.errors = fit::ErrorModel{*kind, 1.0};
  if (*kind == fit::ErrorKind::Both) {
    const std::string ratio = Trimmed(ratioText);
    if (!ReadDouble(ratio, values.errors.ratio) || !(values.errors.ratio > 0.0))
      return "Error ratio: '" + ratio + "' is not a positive number, such as 1 or 0.5";
  }
  return "";
}

// The level, and the error model chosen below, start from a default RunRequest, so the strip and a
// request made without it begin alike.
RunOptionsStrip::RunOptionsStrip(QWidget* parent)
    : QWidget(parent),
      seed_(new QLineEdit(this)),
      seedUsed_(new QLabel(this)),
      level_(new QLineEdit(QString::number(RunRequest{}.fitLevel), this)),
      errorModel_(new QComboBox(this)),
      ratio_(new QLineEdit(QStringLiteral("1"), this)) {
  setObjectName(QStringLiteral("RunOptions"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(8, 2, 8, 2);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(2);

  seed_->setObjectName(QStringLiteral("SeedField"));
  seed_->setPlaceholderText(QStringLiteral("new each run"));
  seed_->setAccessibleName(QStringLiteral("Bootstrap seed"));
  seed_->setToolTip(QStringLiteral("The bootstrap's starting state, 0 to 4294967295; empty: a new one each run"));
  seedUsed_->setObjectName(QStringLiteral("SeedUsed"));
  seedUsed_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  level_->setObjectName(QStringLiteral("FitLevelField"));
  level_->setAccessibleName(QStringLiteral("Fit level"));
  level_->setToolTip(QStringLiteral("The confidence level of the fits' intervals, between 0 and 1"));
  errorModel_->setObjectName(QStringLiteral("ErrorModelBox"));
  errorModel_->setAccessibleName(QStringLiteral("Error model"));
  errorModel_->setToolTip(QStringLiteral(
      "How the pairs carry their errors: both (relative errors on [E]_b and [E]_f), bound ([E]_b only) or "
      "mass-balance ([E]_f = total − [E]_b)"));
  // The entries are the keys themselves, so the chosen text can go straight to ErrorKindOfKey.
  for (const fit::ErrorKind kind : {fit::ErrorKind::Both, fit::ErrorKind::Bound, fit::ErrorKind::MassBalance})
    errorModel_->addItem(QString::fromLatin1(fit::ErrorKindKey(kind).data(),
                                             static_cast<int>(fit::ErrorKindKey(kind).size())));
  errorModel_->setCurrentText(QString::fromLatin1(fit::ErrorKindKey(RunRequest{}.fitErrors.kind).data()));
  ratio_->setObjectName(QStringLiteral("ErrorRatioField"));
  ratio_->setAccessibleName(QStringLiteral("Error ratio"));
  ratio_->setToolTip(QStringLiteral("With the error model both: the relative error of [E]_f over that of [E]_b"));
  for (QLineEdit* field : {seed_, level_, ratio_}) field->setMaximumWidth(110);

  // The seed's row and the fits' row stand side by side where the window is wide, one above the other
  // where it is narrow (the window before its first run).
  const auto row = [this](std::initializer_list<QWidget*> widgets) {
    auto* holder = new QWidget(this);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    // Adding a field to the line moves it under holder, which lets Arrange place a whole row as
    // one widget.
    for (QWidget* w : widgets) line->addWidget(w);
    return holder;
  };
  seedRow_ = row({Caption(QStringLiteral("&Bootstrap seed:"), seed_, this), seed_, seedUsed_});
  fitRow_ = row({Caption(QStringLiteral("Fit &level:"), level_, this), level_,
                 Caption(QStringLiteral("Err&ors:"), errorModel_, this), errorModel_,
                 Caption(QStringLiteral("ra&tio"), ratio_, this), ratio_});
  guide_ = MakeGuideButton(this);
  // Column 2 stays empty and takes the spare width, which keeps the guide button in column 3 at
  // the right edge.
  grid->setColumnStretch(2, 1);
  Arrange(false);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

  // Connected after the fields have their first values, so building the strip emits no changed().
  connect(errorModel_, &QComboBox::currentTextChanged, this, [this](const QString& key) {
    ratio_->setEnabled(key == QStringLiteral("both"));
    emit changed();
  });
  for (QLineEdit* field : {seed_, level_, ratio_})
    connect(field, &QLineEdit::textChanged, this, &RunOptionsStrip::changed);
}

// The widgets are taken out of the grid first, as adding them again would leave two entries for
// each; removeWidget does not delete them. Narrow, the fit row goes to row 1, column 0 and the
// guide button spans both rows; wide, the fit row goes to row 0, column 1.
void RunOptionsStrip::Arrange(bool oneRow) {
  auto* grid = static_cast<QGridLayout*>(layout());
  for (QWidget* w : {seedRow_, fitRow_, guide_}) grid->removeWidget(w);
  grid->addWidget(seedRow_, 0, 0);
  grid->addWidget(fitRow_, oneRow ? 0 : 1, oneRow ? 1 : 0);
  grid->addWidget(guide_, 0, 3, oneRow ? 1 : 2, 1);
  oneRow_ = oneRow;
}

void RunOptionsStrip::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Measured from the rows' own hints, not from the present arrangement: hints of 300, 500 and 80
  // need a width of 940 in either state. The grid is rebuilt only when the answer changes, not at
  // each step of a resize.
  const int oneRowWidth = seedRow_->sizeHint().width() + fitRow_->sizeHint().width() + guide_->sizeHint().width() + 60;
  const bool oneRow = width() >= oneRowWidth;
  if (oneRow != oneRow_) Arrange(oneRow);
}

// Reads into a local first, so a refusal leaves both request and taken_ as they were, with the
// reason in refusal.
bool RunOptionsStrip::Apply(RunRequest& request, std::string& refusal) {
  RunOptionValues values;
  refusal = ReadRunOptions(seed_->text().toStdString(), level_->text().toStdString(),
                           errorModel_->currentText().toStdString(), ratio_->text().toStdString(), values);
  if (!refusal.empty()) return false;
  taken_ = values;
  request.seed = values.seed;
  request.fitLevel = values.fitLevel;
  request.fitErrors = values.errors;
  return true;
}

bool RunOptionsStrip::AsLastTaken() const {
  // Before a first accepted Apply there is nothing to differ from.
  if (!taken_) return true;
  RunOptionValues now;
  const std::string refusal =
      ReadRunOptions(seed_->text().toStdString(), level_->text().toStdString(),
                     errorModel_->currentText().toStdString(), ratio_->text().toStdString(), now);
  // Values are compared, not texts: "0.950" still matches 0.95. Fields that cannot be read count
  // as changed.
  return refusal.empty() && now == *taken_;
}

// Without a seed the label is emptied, so an earlier run's number does not linger.
void RunOptionsStrip::ShowSeedUsed(const std::optional<uint32_t>& seed) {
  seedUsed_->setText(seed ? QStringLiteral("last run's seed: %1").arg(*seed) : QString());
}

}  // namespace orvalen
