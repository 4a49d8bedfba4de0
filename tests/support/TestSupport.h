#pragma once
// What the tests share: a fresh temporary folder per test, files written and read whole, a sink that
// records messages, and data files made exactly from the model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/RunSequence.h"
#include "platform/Extended.h"

namespace orvalen::testing {

// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // The folder with a trailing "/" joined to a name.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// How many times `part` stands in `text`, not overlapping.
size_t Occurrences(const std::string& text, const std::string& part);
std::vector<Extended> ReadExtendedRecords(const std::string& path);
std::vector<uint16_t> ReadWords(const std::string& path);

// Records every message, in order.
class RecordingSink : public MessageSink {
 public:
  void Show(const std::string& text, const std::string& detail) override {
    messages.push_back(text);
    details.push_back(detail);
  }
  std::vector<std::string> messages;
  std::vector<std::string> details;
};

// A data file's text: [DNA]_o, N and the pairs, each value written with `digits` significant digits.
std::string DataFileText(Extended dnaTotal, const std::vector<std::pair<Extended, Extended>>& pairs,
                         int digits = 8);

// Pairs ([E]_b, [E]_f) made from the model with site size n and constant K at the given ν.
std::vector<std::pair<Extended, Extended>> ModelPairs(Extended dnaTotal, Extended K, Extended n,
                                                      const std::vector<Extended>& nus);

// A data file of `points` pairs from the model (site size n, constant K) at saturations nν evenly from
// `from` to `to`, each [E]_b scattered by `scatter` times a fixed pattern of about ±1.
std::string ScatteredTitrationText(Extended dnaTotal, Extended K, Extended n, Extended from, Extended to, int points,
                                   Extended scatter);

// The run files of <dir>/<base>.
RunFiles FilesIn(const TempDir& dir, const std::string& base);

}  // namespace orvalen::testing
