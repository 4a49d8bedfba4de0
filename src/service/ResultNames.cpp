#include "service/ResultNames.h"

#include <algorithm>

#include "grid/FileNames.h"
#include "platform/LeftoverFiles.h"
#include "platform/RunStaging.h"
#include "service/Registry.h"
#include "service/SignalRun.h"

namespace orvalen {

const std::vector<std::string>& ResultExtensions() {
  static const std::vector<std::string> extensions = [] {
    std::vector<std::string> list = {kReportExtension, kDataCopyExtension};
    const auto add = [&list](const std::string& extension) {
      if (std::find(list.begin(), list.end(), extension) == list.end()) list.push_back(extension);
    };
    for (const Analysis& a : Analyses())
      for (const std::string& extension : a.info.extensions) add(extension);
    add(kSignalExtension);
    add(std::string(kSignalPairsSuffix) + ".dat");
    return list;
  }();
  return extensions;
}

void RecoverResultSet(const RunFiles& files) {
  RecoverStaging(files, ResultExtensions());
  RemoveLeftoverTemporaries(files.ResultFolder());
}

}  // namespace orvalen
