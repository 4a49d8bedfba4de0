#include "service/RunStamp.h"

#include <charconv>

#include "grid/FileNames.h"
#include "grid/data/DataSetup.h"
#include "platform/Extended.h"
#include "platform/RecordFile.h"
#include "platform/Sha256.h"
#include "platform/WholeFile.h"

namespace orvalen {

const char* const kRunStampExtension = ".RUN";

namespace {

// A titration of 201 pairs takes kilobytes; the stamp reads no more than this of a data file.
constexpr size_t kLargestDataFile = 64 << 20;

// An 80-bit value as the hex of its ten bytes, so that settings equal to the bit read alike.
std::string Bits(Extended x) {
  unsigned char raw[kExtendedRecordSize];
  EncodeExtended(x, raw);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : raw) {
    hex += kHex[b >> 4];
    hex += kHex[b & 0x0F];
  }
  return hex;
}

std::string Shortest(double x) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, x).ptr;
  return std::string(text, end);
}

}  // namespace

std::string RunStampText(const RunRequest& request, const RunSettings& settings, const std::string& data) {
  // Everything the results depend on: the program, the settings window's fields, the run's inputs and the
  // fits' choices. A run without --seed takes its seed from the clock; any seed then serves.
  std::string methods;
  for (bool selected : request.methods) methods += selected ? '1' : '0';
  const std::string shaping =
      std::string("program ") + ORVALEN_VERSION + "\ndigits " + std::to_string(settings.Digits) + "\ntabular-length " +
      std::to_string(settings.TabularLength) + "\ntolerance " + Bits(settings.Tolerance) + "\nt-pearson " +
      Bits(settings.TPearsonR2.ToExtended()) + "\nt-intercept " + Bits(settings.TIntercept.ToExtended()) +
      "\nt-slope " + Bits(settings.TSlope.ToExtended()) + "\nt-bootstrap " + Bits(settings.TBootstrap.ToExtended()) +
      "\nunit-partitions " + std::to_string(settings.UnitPartitions) + "\npartition-step " +
      Bits(settings.PartitionStep) + "\nreplications " + std::to_string(settings.BootstrapReplications) +
      "\nupper-extreme " + std::to_string(request.upperExtreme) + "\nmethods " + methods + "\nfits " + request.fits +
      "\nfit-level " + Shortest(request.fitLevel) + "\nerror-model " +
      std::string(fit::ErrorKindKey(request.fitErrors.kind)) + "\nerror-ratio " + Shortest(request.fitErrors.ratio) +
      "\nseed " + (request.seed ? std::to_string(*request.seed) : std::string("clock")) + "\n";
  return "orvalen run stamp 1\ndata sha256 " + Sha256Hex(data) + "\nsettings sha256 " + Sha256Hex(shaping) + "\n";
}

std::optional<std::string> DataFileBytes(const RunFiles& files) {
  std::string clash;
  const std::string path = FindDataFile(files, clash);
  if (path.empty()) return std::nullopt;
  std::string bytes;
  int openError = 0;
  if (ReadWholeFile(path, bytes, kLargestDataFile, openError) != WholeFile::Read) return std::nullopt;
  return bytes;
}

bool CommittedWithStamp(const RunFiles& files, const std::string& stamp) {
  std::string found, report;
  int openError = 0;
  return ReadWholeFile(files.FinalPath(kRunStampExtension), found, 1 << 16, openError) == WholeFile::Read &&
         found == stamp &&
         ReadWholeFile(files.FinalPath(kReportExtension), report, kLargestDataFile, openError) != WholeFile::CannotOpen;
}

void WriteRunStamp(const RunFiles& staged, const std::string& stamp) {
  TextWriter file(staged.Path(kRunStampExtension));
  file.Create();
  file.Write(stamp);
  file.Close();
}

}  // namespace orvalen
