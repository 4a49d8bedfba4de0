/*
 * Runs a job on a worker thread while the calling thread handles window events, and shows that run
 * in a strip with a bar and Cancel. RunWork resets the shared state, emits `started`, starts the
 * worker and pumps events until it is done, then emits `ended`. The strip locks the controls on
 * the first signal and releases them on the second; between them a timer polls the progress and
 * the cancel flag. Messages travel the other way, from the worker to the window's thread, which
 * the worker waits for.
 */
#include "window/WindowRun.h"

#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <csignal>
#include <exception>
#include <thread>

#include "grid/methods/Bootstrap.h"
#include "platform/Interrupt.h"

namespace orvalen {
namespace {

// The run's messages, each shown on the window's thread while the run waits for it. Once Cancel was
// asked, a message before the commit is dropped: that run is being abandoned and shows nothing more.
class WindowThreadSink : public MessageSink {
 public:
  WindowThreadSink(QObject& windowSide, MessageSink& shown, const WindowRun& run)
      : windowSide_(windowSide), shown_(shown), run_(run) {}
  void Show(const std::string& text, const std::string& detail) override {
    if (run_.Cancelled() && run_.Progress().Step() != RunStep::Commit) return;
    // The blocking call keeps `text` and `detail` alive, so capturing them by reference is enough.
    // It needs the window's thread to be handling events, and would deadlock if made from that
    // thread itself.
    QMetaObject::invokeMethod(&windowSide_, [&] { shown_.Show(text, detail); }, Qt::BlockingQueuedConnection);
  }

 private:
  QObject& windowSide_;
  MessageSink& shown_;
  const WindowRun& run_;
};

// The wait cursor for as long as a run lasts, also when it ends by an error.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

WindowRun::WindowRun(QObject* parent) : QObject(parent) {}

RunRecord WindowRun::Run(BatchJob job, const RunSettings& settings, MessageSink& shown) {
  const RunSettings taken = settings;
  RunRecord record;
  // Without `methods[4]` the count is 0, which keeps the strip's bar in its busy state for the
  // whole run.
  RunWork(job.request, job.request.methods[4] ? taken.BootstrapReplications : 0, shown,
          [&](const RunRequest& request, MessageSink& sink) {
            // Brings back the request with its progress pointer set. Writing to the locals from
            // the worker works because RunWork returns only after the join.
            job.request = request;
            record = RunJob(job, taken, &sink, true);
          });
  return record;
}

void WindowRun::RunWork(RunRequest request, unsigned replications, MessageSink& shown, const Work& work) {
  // All of this is set before `started`, since the strip reads the step, the count and the cancel
  // flag as soon as it gets that signal.
  progress_.Enter(RunStep::Waiting);
  progress_.resamplesFitted.store(0);
  replications_ = replications;
  request.progress = &progress_;
  cancelled_ = false;
  ClearInterrupt();
  running_ = true;
  emit started();

  std::exception_ptr failure;
  {
    // The inner block ends before `ended` and the rethrow, so the normal cursor is back by then.
    const WaitCursor wait;
    WindowThreadSink sink(*this, shown, *this);
    // The window's events are handled until the run has ended; a wait that an application's quit cannot
    // end early, since the run may still be waiting for one of its messages to be seen.
    std::atomic<bool> done{false};
    std::thread worker([&] {
      try {
        work(request, sink);
      } catch (...) {
        // An exception leaving the thread function would end the program, so it is carried over
        // and raised again after the join.
        failure = std::current_exception();
      }
      // Set before the wake-up is posted: the other way round, the wait could wake, still see
      // false and sleep again with no event to come.
      done = true;
      QMetaObject::invokeMethod(this, [] {}, Qt::QueuedConnection);  // wakes the wait below
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    worker.join();
  }
  ClearInterrupt();
  running_ = false;
  // Emitted before the rethrow, so that the controls are released after a failed run too.
  emit ended();
  if (failure) std::rethrow_exception(failure);
}

void WindowRun::Cancel() {
  if (!running_ || cancelled_) return;
  // Set before the interrupt is noted, so that a message sent as the run stops already finds it
  // and is dropped.
  cancelled_ = true;
  NoteInterrupt(SIGINT);
}

QString RunStepText(const RunProgress& progress, unsigned replications) {
  switch (progress.Step()) {
    case RunStep::Waiting:
      return QStringLiteral("Waiting for another run on this data file…");
    case RunStep::SetUp:
      return QStringLiteral("Reading the data…");
    case RunStep::Methods: {
      const uint32_t fitted = progress.resamplesFitted.load(std::memory_order_relaxed);
      if (replications == 0 || fitted == 0) return QStringLiteral("Computing the methods…");
      return QStringLiteral("Computing the methods: bootstrap, %1 resamples fitted for %2 replications…")
          .arg(fitted)
          .arg(replications);
    }
    case RunStep::Commit:
      return QStringLiteral("The direct fit and saving the results…");
  }
  return {};
}

RunStrip::RunStrip(WindowRun& run, QWidget* parent)
    : QWidget(parent),
      run_(run),
      step_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      cancel_(new QPushButton(QStringLiteral("&Cancel"), this)),
      timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("RunStrip"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  step_->setObjectName(QStringLiteral("RunStep"));
  step_->setWordWrap(true);
  bar_->setObjectName(QStringLiteral("RunBar"));
  bar_->setRange(0, 0);  // busy, until the bootstrap counts its resamples
  bar_->setTextVisible(false);
  bar_->setMaximumWidth(160);
  bar_->setAccessibleName(QStringLiteral("Run progress"));
  cancel_->setObjectName(QStringLiteral("CancelButton"));
  cancel_->setAccessibleName(QStringLiteral("Cancel the run"));
  cancel_->setToolTip(QStringLiteral("Stop the run (Esc): nothing of it is saved unless it is already saving"));
  cancel_->setShortcut(QKeySequence(Qt::Key_Escape));
  row->addWidget(step_, 1);
  row->addWidget(bar_);
  row->addWidget(cancel_);
  hide();
  // The run signals only its start and end, so the step and count are polled ten times a second.
  timer_->setInterval(100);
  connect(timer_, &QTimer::timeout, this, &RunStrip::Update);
  connect(cancel_, &QPushButton::clicked, this, [this] {
    run_.Cancel();
    cancel_->setEnabled(false);
    Update();
  });
  connect(&run_, &WindowRun::started, this, &RunStrip::Begin);
  connect(&run_, &WindowRun::ended, this, &RunStrip::End);
}

void RunStrip::LockDuringRun(QWidget* window) {
  windows_.emplace_back(window);
  // Tested once, here, so the strip must already be in its window when this is called. Only that
  // window's close is held back.
  if (window->isAncestorOf(this)) window->installEventFilter(this);
}

bool RunStrip::eventFilter(QObject* watched, QEvent* event) {
  // Closing the window during a run cancels it; the window closes once the run has ended.
  if (event->type() == QEvent::Close && run_.Running()) {
    event->ignore();
    closeAfterRun_ = qobject_cast<QWidget*>(watched);
    run_.Cancel();
    cancel_->setEnabled(false);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void RunStrip::Begin() {
  disabled_.clear();
  // Every control but this strip: the strip's ancestors stay enabled, their other children do not.
  const auto lock = [this](QWidget* root, const auto& self) -> void {
    for (QObject* child : root->children()) {
      auto* widget = qobject_cast<QWidget*>(child);
      if (widget == nullptr || widget == this) continue;
      // Disabling a parent disables its children, Cancel included, so an ancestor of the strip is
      // entered instead. With a panel holding a button and the strip, the panel stays enabled, the
      // button is disabled and the strip is skipped.
      if (widget->isAncestorOf(this)) {
        self(widget, self);
      } else if (widget->isEnabled()) {
        widget->setEnabled(false);
        disabled_.emplace_back(widget);
      }
    }
  };
  for (const QPointer<QWidget>& window : windows_) {
    if (window == nullptr) continue;
    // Actions are not widgets, so `lock` passes over them. Only what is enabled now is recorded,
    // so that End leaves alone what was disabled before the run.
    for (QAction* action : window->findChildren<QAction*>())
      if (action->isEnabled()) {
        action->setEnabled(false);
        disabled_.emplace_back(action);
      }
    if (window->isAncestorOf(this)) {
      lock(window, lock);
    } else if (window->isEnabled()) {
      window->setEnabled(false);
      disabled_.emplace_back(window.data());
    }
  }
  // A cancelled earlier run left it disabled.
  cancel_->setEnabled(true);
  bar_->setRange(0, 0);
  Update();
  show();
  timer_->start();
}

void RunStrip::End() {
  timer_->stop();
  hide();
  for (const QPointer<QObject>& object : disabled_) {
    if (auto* widget = qobject_cast<QWidget*>(object.data())) widget->setEnabled(true);
    if (auto* action = qobject_cast<QAction*>(object.data())) action->setEnabled(true);
  }
  disabled_.clear();
  // End runs inside RunWork's signal, so the close is left to the event loop. `running_` is
  // already false, and the event filter lets it through.
  if (closeAfterRun_ != nullptr) QTimer::singleShot(0, closeAfterRun_.data(), &QWidget::close);
  closeAfterRun_ = nullptr;
}

void RunStrip::Update() {
  QString text = RunStepText(run_.Progress(), run_.Replications());
  if (run_.Cancelled())
    text = QStringLiteral("Cancelling… (a run already putting its files in place finishes)");
  step_->setText(text);
  const uint32_t fitted = run_.Progress().resamplesFitted.load(std::memory_order_relaxed);
  if (run_.Replications() > 0 && fitted > 0 && run_.Progress().Step() == RunStep::Methods) {
    // The bootstrap fits as many resamples as replications asked for, up to its limit of attempts.
    const uint32_t most = std::min<uint32_t>(run_.Replications(), kBootstrapMaxAttempts);
    bar_->setRange(0, static_cast<int>(most));
    // QProgressBar ignores a value beyond its range, hence the cap: with `most` at 1000 and 1200
    // fitted, the bar stays full at 1000.
    bar_->setValue(static_cast<int>(std::min(fitted, most)));
  } else {
    bar_->setRange(0, 0);
  }
}

}  // namespace orvalen
