/*
 * Writes the opening of the report from top to bottom: banner, data file name, total concentration
 * and data table. Writing the table also converts the caller's arrays from measured concentrations
 * to the model's ν and ν/L, so later steps depend on it having run exactly once. The interval line
 * is written by a separate call.
 */
#include "grid/report/ReportHead.h"

#include <string>

#include "grid/report/Format.h"

namespace orvalen {

const char* const kCreditLines[4] = {
    "Orvalen: site size and binding constant of a ligand on a lattice",
    "McGhee-von Hippel model fitted by five estimation methods",
    "Free software for binding titrations",
    "See the README of the Orvalen sources",
};

void WriteReportBanner(TextWriter& report) {
  report.Line();
  report.Line(RightAligned("***********", 30));
  // Padded with blanks to the 11 characters of the star rows, so that right alignment keeps the
  // name centred between them.
  report.Line(RightAligned("  Orvalen  ", 30));
  report.Line(RightAligned("***********", 30));
  report.Line();
  for (const char* credit : kCreditLines) report.Line(std::string(10, ' ') + credit);
  report.Line();
  report.Line();
  report.Line();
  report.Line(RightAligned("****************", 30));
  report.Line(RightAligned("Table of outputs", 30));
  report.Line(RightAligned("****************", 30));
  report.Line();
  report.Line();
}

void WriteReportHeader(const RunFiles& files, TextWriter& report, Extended dnaTotal, std::vector<Extended>& X,
                       std::vector<Extended>& Y, uint8_t last, const RunSettings& settings) {
  report.Create();
  WriteReportBanner(report);
  report.Line(" Data file : " + files.DataDirectory + files.BaseName + ".DAT");
  report.Line();
  report.Write(" [DNA]_o = ");
  WriteNumberField(report, dnaTotal, 0, settings.Digits, false, true);
  report.Line();
  report.Line();
  const unsigned width = settings.TabularLength;
  report.Line(RightAligned("[E]_b", width) + "\t" + RightAligned("[E]_f", width) + "\t" +
              RightAligned("Nu", width) + "\t" + RightAligned("Nu/L", width));
  for (unsigned i = 0; i <= last; ++i) {
    // The measured pair has to be printed before the conversion below overwrites it.
    WriteNumberField(report, X[i], settings.TabularLength, settings.Digits, true, false);
    WriteNumberField(report, Y[i], settings.TabularLength, settings.Digits, true, false);
    X[i] = X[i] / dnaTotal;
    // Needs the X[i] already divided on the line above. With X = 2, Y = 4 and a total of 10, X
    // becomes 0.2 and Y 0.05; in the reverse order Y would be 0.5.
    Y[i] = X[i] / Y[i];
    WriteNumberField(report, X[i], settings.TabularLength, settings.Digits, true, false);
    // endLine takes precedence over tabAfter, so the row ends without a trailing tab.
    WriteNumberField(report, Y[i], settings.TabularLength, settings.Digits, true, true);
  }
  report.Line();
  report.Line();
}

void WriteIntervalLine(TextWriter& report, int16_t upperExtreme) {
  report.Line("Interval for n = 1 .. " + std::to_string(upperExtreme));
  report.Line();
  report.Line();
}

}  // namespace orvalen
