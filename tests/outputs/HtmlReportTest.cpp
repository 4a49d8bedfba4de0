// The HTML report: its texts escaped whatever a file name holds, its links relative and encoded, each
// kind of interval drawn its own way on the forest plots, and a page of a real run that names nothing
// outside itself.
#include "outputs/HtmlReport.h"

#include <regex>

#include "outputs/HtmlForest.h"
#include "outputs/HtmlText.h"
#include "service/Registry.h"
#include "support/ExampleRun.h"

namespace orvalen::testing {
namespace {

TEST(HtmlText, EscapesEveryTextWhateverItsBytes) {
  // The literal "a\x01" is split before "b" because a hex escape takes in all hex digits that
  // follow it, and b is one.
  const struct {
    const char* text;
    const char* escaped;
  } kCases[] = {
      {"a<b>&c.dat", "a&lt;b&gt;&amp;c.dat"},
      {"say \"hi\" 'there'", "say &quot;hi&quot; &#39;there&#39;"},
      {"caf\xE9.dat", "caf\\xE9.dat"},          // not UTF-8: shown as every output shows it
      {"caf\xC3\xA9.dat", "caf\xC3\xA9.dat"},   // UTF-8 stays as it is
      {"a\x01" "b\tc", "a&#xFFFD;b\tc"},        // a control character has no place in a page
      {"&amp;", "&amp;amp;"},
  };
  for (const auto& c : kCases) EXPECT_EQ(HtmlEscaped(c.text), c.escaped) << c.text;
}

// The link climbs one ".." for each folder of the page that the target does not share: from /a/b/
// to /c/d.OUT that is two. A page folder counts as a folder with or without its last slash. A raw
// # or ? would start a fragment or a query and cut the file name short, so both are encoded.
TEST(HtmlText, LinksAreRelativeToThePageAndEncoded) {
  const struct {
    const char* pageFolder;
    const char* target;
    const char* link;
  } kCases[] = {
      {"/r/out/", "/r/data/a b.OUT", "../data/a%20b.OUT"},
      {"/r/", "/r/sub/x.FIT", "sub/x.FIT"},
      {"/r", "/r/x#1?.OUT", "x%231%3F.OUT"},
      {"/r/", "/r/caf\xE9.OUT", "caf%E9.OUT"},           // the name's own bytes, so the link finds the file
      {"/r/", "/r/q\"<.dat", "q%22%3C.dat"},
      {"/a/b/", "/c/d.OUT", "../../c/d.OUT"},
  };
  for (const auto& c : kCases) EXPECT_EQ(RelativeLink(c.pageFolder, c.target), c.link) << c.target;
}

// A run of one analysis with an estimate whose intervals are given.
ReportRun RunWith(const std::string& name, const char* key, bool logScale, Extended value,
                  std::vector<SummaryInterval> intervals) {
  ReportRun run;
  run.dataFile = name;
  run.status = "finished";
  ReportAnalysis a;
  a.info = AnalysisInfos()[0];
  a.status = "succeeded";
  // The key fills both leading fields, so a plot asked for the same key finds the estimate. The
  // intervals are the function's own copy and can be moved.
  a.estimates.push_back({key, key, logScale, value, std::nullopt, std::move(intervals)});
  run.analyses.push_back(std::move(a));
  return run;
}

// The marks of the plot's intervals (the legend's left out), each as its group's text.
std::vector<std::string> IntervalGroups(const std::string& svg) {
  std::vector<std::string> groups;
  // The lazy match ends at the first </g>, and the dot does not cross a line break, so an
  // interval's group must stand on one line with no group inside it. An entry reads like
  // "confidence <line ...", kind first.
  const std::regex group("<g class=\"interval\" data-kind=\"([a-z-]+)\">(.*?)</g>");
  // The default-constructed iterator is the end of the sequence.
  for (std::sregex_iterator i(svg.begin(), svg.end(), group), end; i != end; ++i)
    groups.push_back((*i)[1].str() + " " + (*i)[2].str());
  return groups;
}

TEST(HtmlForest, EachKindOfIntervalHasAMarkOfItsOwn) {
  // What tells the kinds apart: a band for the range of kept candidates, never whiskers; a line for the
  // others, plain, with open circles, dashed or dotted.
  const struct {
    IntervalKind kind;
    // The confidence entry takes in the closing "/>", so the element has to end right after its
    // width, with no dash attribute behind it.
    const char* has;
    const char* hasNot;
  } kCases[] = {
      {IntervalKind::KeptRange, "<rect", "<line"},
      {IntervalKind::Confidence, "stroke-width=\"2\"/>", "<rect"},
      {IntervalKind::Profile, "<circle", "stroke-dasharray"},
      {IntervalKind::Asymptotic, "stroke-dasharray=\"6 3\"", "<rect"},
      {IntervalKind::Bootstrap, "stroke-dasharray=\"1.5 2.5\"", "<rect"},
  };
  for (const auto& c : kCases) {
    const std::vector<ReportRun> runs = {RunWith("a.dat", "n", false, 3.0L, {{c.kind, {2.5L}, {3.5L}}})};
    const std::vector<std::string> groups = IntervalGroups(ForestPlotSvg(runs, "n", "n"));
    // The size is asserted, not just expected, because groups[0] is read next.
    ASSERT_EQ(groups.size(), 1u) << static_cast<int>(c.kind);
    EXPECT_NE(groups[0].find(c.has), std::string::npos) << groups[0];
    EXPECT_EQ(groups[0].find(c.hasNot), std::string::npos) << groups[0];
  }
}

TEST(HtmlForest, EveryIntervalOfAnEstimateIsDrawnAndNamedInTheLegend) {
  // The profile interval's high end is 0 with its open flag set. The drawing has to go by the
  // flag, since 0 has no place on a log axis.
  const std::vector<ReportRun> runs = {
      RunWith("a.dat", "K", true, 2.0E5L,
              {{IntervalKind::Confidence, {1.9E5L}, {2.1E5L}}, {IntervalKind::KeptRange, {1.8E5L}, {2.2E5L}}}),
      RunWith("b<&\".dat", "K", true, 3.0E5L, {{IntervalKind::Profile, {2.0E5L}, {0.0L, true}}})};
  const std::string svg = ForestPlotSvg(runs, "K", "K (1/M)");
  const std::vector<std::string> groups = IntervalGroups(svg);
  ASSERT_EQ(groups.size(), 3u);
  // Both "confidence" and "kept-range" are ten characters long, so the same substr cuts out either
  // kind.
  EXPECT_EQ(groups[0].substr(0, 10), "confidence");
  EXPECT_EQ(groups[1].substr(0, 10), "kept-range");
  EXPECT_NE(groups[2].find("<path"), std::string::npos) << "an open end is an arrow to the edge: " << groups[2];
  // Each name is looked for as the whole text of an element. Just three of the five kinds are
  // drawn here, so the asymptotic and bootstrap names can come only from the legend.
  for (const char* kind : {"confidence interval", "range of kept candidates", "profile-likelihood interval",
                           "asymptotic interval", "bootstrap percentile interval"})
    EXPECT_NE(svg.find(std::string(">") + kind + "<"), std::string::npos) << kind;
  EXPECT_NE(svg.find("K (1/M) (log axis)"), std::string::npos);
  EXPECT_EQ(svg.find("b<&"), std::string::npos) << "the file name is escaped in the plot";
  EXPECT_NE(svg.find("b&lt;&amp;&quot;.dat"), std::string::npos);
}

TEST(HtmlForest, ALongNameKeepsItsEndAndTellsItsWholeInItsTitle) {
  const std::string longName = "runs/2024-05-01/caf\xE9/titration-with-a-long-name-07.dat";
  const std::string svg = ForestPlotSvg({RunWith(longName, "n", false, 3.0L, {})}, "n", "n");
  // The whole escaped name stands in the title, followed by an ellipsis (the three bytes E2 80 A6)
  // and the last 32 characters of the name. The end is what is kept, as it tells files of one
  // folder apart.
  EXPECT_NE(svg.find("<title>" + HtmlEscaped(longName) + "</title>\xE2\x80\xA6itration-with-a-long-name-07.dat</tspan>"),
            std::string::npos)
      << svg;
  const std::string shortName = "caf\xE9.dat";
  // A short name follows its title at once, without an ellipsis. Its byte E9 is shown as the four
  // characters \xE9.
  EXPECT_NE(ForestPlotSvg({RunWith(shortName, "n", false, 3.0L, {})}, "n", "n").find("</title>caf\\xE9.dat</tspan>"),
            std::string::npos);
}

TEST(HtmlForest, ALogAxisCountsWhatItCannotShow) {
  const std::vector<ReportRun> runs = {
      RunWith("a.dat", "K", true, 2.0E5L, {{IntervalKind::Asymptotic, {-1.0E5L}, {5.0E5L}}}),
      RunWith("b.dat", "K", true, 0.0L, {}), RunWith("c.dat", "K", true, 3.0E5L, {}),
      RunWith("d.dat", "K", true, 1.0E-4000L, {})};  // above 0, below every double
  const std::string svg = ForestPlotSvg(runs, "K", "K");
  // The three are the interval of a.dat, whose low end is -1E5, the estimate 0 of b.dat, and the
  // estimate of d.dat, which is above 0 as an Extended but becomes 0 as a double.
  EXPECT_NE(svg.find("3 values or intervals at 0 or below not shown on the log axis"), std::string::npos) << svg;
  // The estimates of a.dat and c.dat remain: a.dat loses its interval but keeps its point.
  EXPECT_EQ(Occurrences(svg, "class=\"estimate\""), 2u);
  // The logarithm of 0 or of a negative number would show up in the coordinates as inf or nan.
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  EXPECT_EQ(svg.find("inf"), std::string::npos);
  EXPECT_EQ(ForestPlotSvg(runs, "n", "n"), "") << "no run has an estimate of n";
}

TEST(ReportRun, KeepsTheAnalysesThatRanAndLinksTheFilesOnDisk) {
  TempDir dir;
  WriteFile(dir / "t.dat", ExampleText());
  BatchJob job = ExampleJob(dir, "t");
  // Digit 1 selects Method 1 and digit 6 the direct fit, which is why two analyses and their files
  // are expected below.
  ASSERT_TRUE(SelectDigits("16", job.request));
  const RunRecord record = RunJob(job, DefaultSettings(), nullptr, true);
  // The page folder is the data's own folder, so each link comes out as a bare file name.
  const ReportRun run = ReportRunOf(record, job.request.files, dir.path());
  std::vector<std::string> labels, links;
  for (const ReportAnalysis& a : run.analyses) labels.push_back(a.info->label);
  for (const ReportLink& l : run.links) links.push_back(l.text + " " + l.href);
  EXPECT_EQ(labels, (std::vector<std::string>{"Method 1", "Direct fit"}));
  EXPECT_EQ(links, (std::vector<std::string>{"data t.dat", ".OUT t.OUT", ".DXY t.DXY", ".M1 t.M1", ".M1I t.M1I",
                                             ".FIT t.FIT"}));
  EXPECT_EQ(run.status, "finished");
  EXPECT_EQ(run.verdict, "") << "no cooperative fit, no test of cooperativity";
  // Digit 7 adds the cooperative fit. The verdict compares it with the direct fit, so it needs
  // both.
  ASSERT_TRUE(SelectDigits("67", job.request));
  const ReportRun both = ReportRunOf(RunJob(job, DefaultSettings(), nullptr, true), job.request.files, dir.path());
  // rfind from position 0 matches only at the start, so the rest of the verdict's wording is left
  // free.
  EXPECT_EQ(both.verdict.rfind("no evidence of cooperativity", 0), 0u) << both.verdict;
}

// Figures inlined in one page share one space of ids, so two pictures that both define g1 would
// clash. The prefix has to reach the definition and both ways of referring to it, url(#g1) and
// xlink:href="#g1"; a reference left out would point at nothing.
TEST(HtmlReport, AFigureKeepsItsIdsToItselfLosesItsEmptyGroupsAndHasItsTitleEscaped) {
  const std::string picture =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE svg>\n<svg width=\"10\">\n<title>a<b\"&.dat</title>\n<desc>x</desc>"
      "<defs><linearGradient id=\"g1\"/></defs>"
      "<g fill=\"none\"\n>\n</g><rect fill=\"url(#g1)\"/><g a=\"1\"><use xlink:href=\"#g1\"/></g></svg>\n";
  // The XML declaration and the DOCTYPE go, as neither may stand inside an HTML body. The first
  // group holds just a line break and counts as empty; the second holds a use element and stays.
  EXPECT_EQ(InlineSvg(picture, "f2-", "a<b\"&.dat"),
            "<svg class=\"figures\" width=\"10\">\n<title>a&lt;b&quot;&amp;.dat</title>\n<desc>x</desc><defs><linearGradient id=\"f2-g1\"/></defs><rect fill=\"url(#f2-g1)\"/>"
            "<g a=\"1\"><use xlink:href=\"#f2-g1\"/></g></svg>\n")
      << "its ids prefixed, its empty groups gone, its title escaped";
  // A picture without a title gets one.
  EXPECT_EQ(InlineSvg("<svg><rect/></svg>", "f1-", "t"), "<svg class=\"figures\">\n<title>t</title><rect/></svg>");
  // Without an svg element there is nothing to inline, and the result is empty.
  EXPECT_EQ(InlineSvg("not a picture", "f1-", "t"), "");
  EXPECT_EQ(InlineSvg("<svg><g a=\"1\"", "f1-", "t"), "<svg class=\"figures\">\n<title>t</title><g a=\"1\"")
      << "a picture cut short is taken as it is";
}

TEST(HtmlReport, APageOfRealRunsNamesNothingOutsideItself) {
  TempDir dir;
  // The base name holds <, & and a double quote, so each place where the page shows or links a
  // file is tried with characters that HTML would read as markup.
  const RunRecord good = RunExample(dir, "a<&\"b");
  WriteFile(dir / "bad.dat", "not a number\n");
  BatchJob badJob = ExampleJob(dir, "bad");
  const RunRecord bad = RunJob(badJob, DefaultSettings(), nullptr, true);
  HtmlReport report(dir.path() + "/", "uM", "9.9");
  // The runs are added in reverse, index 1 before index 0, so that the order check below proves
  // the page sorts by index and not by arrival.
  report.Add(1, bad, badJob.request.files, "", "the run has no results");
  report.Add(0, good, FilesIn(dir, "a<&\"b"), "<svg><rect/></svg>", "");
  const std::string page = report.Page(DefaultSettings());

  EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';"), std::string::npos);
  // Nothing is loaded: no src, no style sheet or script, no address but the SVG namespace, and every
  // link to a file relative to the page.
  for (const char* absent : {"src=", "<script", "<link", "@import", "https:", "file:", "href=\"/"})
    EXPECT_EQ(page.find(absent), std::string::npos) << absent;
  // Equal counts mean that each "http:" in the page belongs to the SVG namespace, which is a name
  // and is not fetched.
  EXPECT_EQ(Occurrences(page, "http:"), Occurrences(page, "http://www.w3.org/2000/svg"));
  EXPECT_EQ(page.find("a<&\"b"), std::string::npos) << "a raw file name in the page";
  // In the address the name is percent-encoded, not HTML-escaped: < becomes %3C, & becomes %26 and
  // the quote %22.
  EXPECT_NE(page.find("<a href=\"a%3C%26%22b.OUT\">.OUT</a>"), std::string::npos);

  EXPECT_EQ(Occurrences(page, "<tbody class=\"run\">"), 2u);
  EXPECT_LT(page.find("a&lt;&amp;&quot;b.dat"), page.find("bad.dat")) << "the runs in input order";
  EXPECT_NE(page.find("No figures: the run has no results"), std::string::npos);
  // An empty message would make the count below meaningless, so it is ruled out first.
  ASSERT_FALSE(RunEndMessage(bad).empty());
  EXPECT_EQ(Occurrences(page, HtmlEscaped(RunEndMessage(bad))), 2u) << "once in the table, once in the file's part";
  EXPECT_NE(page.find("<td colspan=\"5\" class=\"no-results\">no results</td>"), std::string::npos);
  // Only the good run brought a picture; the bad one has the sentence about missing figures in its
  // place.
  EXPECT_EQ(Occurrences(page, "<svg class=\"figures\">"), 1u);
  EXPECT_EQ(Occurrences(page, "class=\"forest\""), 2u);
  // The unit uM given to the report turns into 1/uM for K.
  EXPECT_NE(page.find("K (1/uM)"), std::string::npos);
  // The example's best n of Method 1 and its range of kept candidates, with their kind.
  EXPECT_NE(page.find("3–3 <span class=\"kind\">range of kept candidates</span>"), std::string::npos);
}

}  // namespace
}  // namespace orvalen::testing
