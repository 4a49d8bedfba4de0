#pragma once
// "Execute" off the window's thread: the run goes on a thread of its own while the window keeps drawing,
// its controls disabled but Cancel. Each message of the run is shown on the window's thread and awaited
// before the run goes on, as when the run was made there. Cancel stops the run as an interrupt stops
// orvalen-fit: before its commit has begun nothing of it is saved and no further message is shown; once
// the commit has begun the run finishes.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <vector>

#include "platform/RunProgress.h"
#include "platform/RunSettings.h"
#include "service/Batch.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace orvalen {

class WindowRun : public QObject {
  Q_OBJECT

 public:
  explicit WindowRun(QObject* parent = nullptr);

  // Runs `job` with a copy of `settings` taken now; returns once the run has ended, the window's events
  // handled meanwhile. Messages go to `shown` on this thread. An error the run raises is raised here.
  RunRecord Run(BatchJob job, const RunSettings& settings, MessageSink& shown);
  // The same for other work made of runs (the global fit's): `work` runs off the window's thread with
  // `request` (its progress set to this run's) and the sink that shows on this thread.
  using Work = std::function<void(const RunRequest& request, MessageSink& sink)>;
  void RunWork(RunRequest request, unsigned replications, MessageSink& shown, const Work& work);

  bool Running() const { return running_; }
  // Asks the run to stop; nothing when no run goes on.
  void Cancel();
  // Whether Cancel was asked during the run going on or the last one.
  bool Cancelled() const { return cancelled_.load(); }
  const RunProgress& Progress() const { return progress_; }
  // The replications the run's bootstrap was asked for, 0 when it runs no bootstrap.
  unsigned Replications() const { return replications_; }

 signals:
  void started();
  void ended();

 private:
  RunProgress progress_;
  std::atomic<bool> cancelled_{false};
  bool running_ = false;
  unsigned replications_ = 0;
};

// What the run is doing, as the busy strip says it.
QString RunStepText(const RunProgress& progress, unsigned replications);

// The strip that shows a run going on, with its step and Cancel; while the run lasts, every control of
// `windows` is disabled, except the strip's Cancel, and enabled again once it has ended. Closing the
// window that holds the strip during a run cancels the run and closes the window once it has ended.
class RunStrip : public QWidget {
  Q_OBJECT

 public:
  RunStrip(WindowRun& run, QWidget* parent = nullptr);
  // The windows whose controls a run disables (the main window and those opened from it).
  void LockDuringRun(QWidget* window);

  QLabel* Step() const { return step_; }
  QProgressBar* Bar() const { return bar_; }
  QPushButton* CancelButton() const { return cancel_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Begin();
  void End();
  void Update();

  WindowRun& run_;
  QLabel* step_;
  QProgressBar* bar_;
  QPushButton* cancel_;
  QTimer* timer_;
  std::vector<QPointer<QWidget>> windows_;
  std::vector<QPointer<QObject>> disabled_;  // what the run disabled, to enable again
  QPointer<QWidget> closeAfterRun_;          // a window closed during the run, to close once it ends
};

}  // namespace orvalen
