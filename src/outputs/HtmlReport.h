#pragma once
// The HTML report of a batch: one page that needs nothing beyond itself (its style and every figure
// inline, a policy that forbids the browser to load anything): a table of every file with each analysis's
// n and K and their intervals, its warnings and links to its files; forest plots of n and of K across the
// files; and each file's figures and warnings. Every text is escaped. Each file's part of the page, its
// figures above all, goes to a temporary file as its run ends, so memory holds only the estimates.
#include <cstddef>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "outputs/InputOrder.h"
#include "outputs/ReportRun.h"
#include "platform/RunSettings.h"

namespace orvalen {

class HtmlReport {
 public:
  // `pageFolder`: where the page goes, for the links to each run's files; `unit`: the concentration
  // unit of the data ("M", "uM", ...), or empty when it was not given. Throws FileError when there is
  // no temporary file for the files' parts.
  HtmlReport(std::string pageFolder, std::string unit, std::string programVersion);

  // The run at place `index` of the input has ended; `figuresSvg` is its figures as an SVG picture, or
  // empty with why in `figuresMissing`. A second call for an index is ignored. Throws FileError when
  // the temporary file cannot take the run's part.
  void Add(size_t index, const RunRecord& record, const RunFiles& files, const std::string& figuresSvg,
           const std::string& figuresMissing);
  // The global fit of the runs, after them at place `index` (the number of runs).
  void AddGlobal(size_t index, const GlobalRecord& global);
  // The page, the runs in input order, a piece at a time to `emit`; once.
  void Write(const RunSettings& settings, const std::function<void(const std::string&)>& emit);
  // The page as one text; once.
  std::string Page(const RunSettings& settings);

 private:
  std::string pageFolder_, unit_, programVersion_;
  std::map<size_t, ReportRun> runs_;  // their figures are in the temporary file
  size_t globals_ = 0;                // of them global fits, not data files
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> sections_;
  InInputOrder sectionOrder_;
};

// An SVG picture as an element of a page: its XML declaration and document type dropped, and
// every id of it prefixed by `idPrefix`, so that figures of one page do not share them, its empty groups
// dropped and its title `title`, escaped. Empty when it holds no <svg> element.
std::string InlineSvg(const std::string& picture, const std::string& idPrefix, const std::string& title);

}  // namespace orvalen
