#pragma once
// Every style in which a value of a run becomes text, each in one place. The report's own style is the
// legacy one (grid/report/Format.h, FormatReal); all the others are here.
#include <string>

#include "platform/Extended.h"

namespace orvalen {

// JSON: 21 significant digits, which read back as the same 80-bit value; "null" for a NaN or an infinity,
// which JSON has no number for. (The fits' doubles go through the JSON writer's own shortest form.)
std::string JsonNumberText(Extended x);
// A cell of the tables of runs: 21 significant digits; empty for a NaN or an infinity.
std::string CsvNumber(Extended x);
// A record of a binary file as a table shows it: 21 significant digits, whatever the value ("inf" and
// "nan" spelt out, since a result file may hold them and a dump must show what is there).
std::string RecordNumber(Extended x);
// The window's results pane and the figures: n and error measures with 4 significant digits, K always in
// scientific form with 4 ("1.994E5"); with more digits where 4 would show two different values alike.
std::string WindowNumberOfN(Extended n, int digits = 4);
std::string WindowNumberOfK(Extended K, int digits = 4);
// The window's Data tab: a concentration, ν or ν/L in K's scientific form, with 6 significant digits as
// data files usually carry them ("5.98465E-7").
std::string WindowNumberOfData(Extended x);
// <base>.FIT and the warnings: 6 significant digits, shortest of fixed and scientific ("4.51234",
// "123457", "1.23457E+07"), "NaN" and "infinity" spelt out.
std::string FitNumber(double x);
// A value quoted in a sentence (the verdict of a test): 2 significant digits, in fixed form from 1E-3 to
// 1E4 without trailing zeros ("8.2", "17", "0.0031", "0.6") and scientific beyond ("1.2E+05").
std::string SentenceNumber(double x);

}  // namespace orvalen
