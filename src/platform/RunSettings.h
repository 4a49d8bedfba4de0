#pragma once
// The run settings every run reads, and the run inputs of the main window. They are plain records that
// travel as const references: nothing in the core reads a global.
#include <cstdint>
#include <string>

#include "platform/Extended.h"
#include "platform/Real48.h"

namespace orvalen {

struct RunSettings {
  uint8_t Digits;                  // decimals of fixed-point numbers in the report
  uint8_t TabularLength;           // width of every table field of the report
  Extended Tolerance;              // smallest magnitude treated as non-zero by the model and the fits
  Real48 TPearsonR2;               // Student t of the test on the correlation (Methods 1, 4, 5)
  Real48 TIntercept;               // Student t of the test on the intercept (Methods 1, 4, 5)
  Real48 TSlope;                   // Student t of the interval of K (Methods 1, 2, 4)
  Real48 TBootstrap;               // Student t of the bootstrap intervals (Method 5)
  uint16_t UnitPartitions;         // steps per unit of n on the candidate grid
  Extended PartitionStep;          // 1 / UnitPartitions, the step of the candidate grid
  uint16_t BootstrapReplications;  // number of bootstrap replications
};

// Gives every setting its default: 4 digits, tabular length 10, tolerance 1E-15, t values 1.5, 3, 2 and 2,
// 10 unit partitions (step 0.1) and 300 bootstrap replications.
inline void SetDefaultSettings(RunSettings& s) {
  s.Digits = 4;
  s.TabularLength = 10;
  s.Tolerance = 1E-15L;
  s.TPearsonR2 = Real48::FromExtended(1.5L);
  s.TIntercept = Real48::FromExtended(3.0L);
  s.TSlope = Real48::FromExtended(2.0L);
  s.TBootstrap = Real48::FromExtended(2.0L);
  s.UnitPartitions = 10;
  s.PartitionStep = 0.1L;
  s.BootstrapReplications = 300;
}

inline RunSettings DefaultSettings() {
  RunSettings s{};
  SetDefaultSettings(s);
  return s;
}

// Where a run's files lie: the data file is DataDirectory + BaseName + its extension, every result file
// ResultFolder() + BaseName + an extension (the data file's folder, unless the results go to a folder of
// their own). While a run is being written, StagingDirectory names the folder that holds its new files
// until the run commits them; every file but the data file is then found there.
struct RunFiles {
  std::string DataDirectory;           // the data file's folder with its trailing "/", or empty
  std::string BaseName;                // the data file's name without its last four characters
  std::string DataExtension = ".dat";  // those four characters as the user spelt them
  std::string StagingDirectory = {};   // the run's staging folder with its trailing "/", or empty
  std::string ResultDirectory = {};    // the folder of the result files with its trailing "/", or empty:
                                       // the data file's folder

  const std::string& ResultFolder() const { return ResultDirectory.empty() ? DataDirectory : ResultDirectory; }
  std::string Path(const std::string& extension) const {
    if (IsDataExtension(extension)) return DataDirectory + BaseName + extension;
    return (StagingDirectory.empty() ? ResultFolder() : StagingDirectory) + BaseName + extension;
  }
  // The file's place once the run is committed, wherever the run writes it meanwhile.
  std::string FinalPath(const std::string& extension) const {
    return (IsDataExtension(extension) ? DataDirectory : ResultFolder()) + BaseName + extension;
  }
  // True for ".dat" in any letter case: the data file is read where it is, never staged.
  static bool IsDataExtension(const std::string& extension) {
    if (extension.size() != 4 || extension[0] != '.') return false;
    return (extension[1] | 0x20) == 'd' && (extension[2] | 0x20) == 'a' && (extension[3] | 0x20) == 't';
  }
};

}  // namespace orvalen
