#pragma once
// Text of many runs written in input order as the runs end: a run that ends before an earlier one waits,
// as its text only, until the earlier ones are written. Memory holds at most the texts of the runs still
// out of order, never the results of a batch.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace orvalen {

class InInputOrder {
 public:
  // `emit` writes one run's text; it throws (FileError) when the text cannot be written.
  explicit InInputOrder(std::function<void(const std::string&)> emit) : emit_(std::move(emit)) {}
  // The text of the run at place `index` of the input (from 0): written at once when every earlier
  // run's is, else kept until they are. A second text for the same index is ignored.
  void Add(size_t index, std::string text) {
    if (index < next_ || waiting_.count(index) != 0) return;
    waiting_.emplace(index, std::move(text));
    for (auto t = waiting_.find(next_); t != waiting_.end(); t = waiting_.find(next_)) {
      emit_(t->second);
      waiting_.erase(t);
      ++next_;
    }
  }
  // The number of runs written: every run before this index has its text.
  size_t Written() const { return next_; }

 private:
  std::function<void(const std::string&)> emit_;
  size_t next_ = 0;
  std::map<size_t, std::string> waiting_;
};

}  // namespace orvalen
