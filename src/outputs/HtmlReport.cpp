/*
 * Builds the HTML report of a batch as one page that needs no other resource to display. Add and
 * AddGlobal reduce a finished run to a ReportRun; its detailed section, with the large figures,
 * goes to a temporary file through sectionOrder_, and the small remainder stays in memory under
 * the run's index. Write then makes the head, the table of files and the forest plots from what is
 * in memory, and copies the sections after them. The index ties it together: it orders the runs
 * and, plus one, forms the anchors that link table and sections.
 */
#include "outputs/HtmlReport.h"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>

#include "platform/FileError.h"

#include "outputs/HtmlForest.h"
#include "outputs/HtmlText.h"
#include "results/IntervalText.h"
#include "results/ConcentrationUnit.h"
#include "results/ValueText.h"

namespace orvalen {
namespace {

// Nothing may be fetched: no script, no style sheet, font, frame or picture from anywhere, not even from
// the page's own folder. Pictures are inline; the data: form is allowed for any a figure embeds.
const char* const kPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; img-src data:; base-uri 'none'; form-action 'none'";

// The selectors repeat class names written by the functions below and by the forest plot, so a
// name changed in one place must be changed in both.
const char* const kStyle =
    "body{font-family:sans-serif;margin:1.5em;color:#222;background:#fff}"
    "h1{font-size:1.5em;margin:0 0 .3em}h2{font-size:1.2em;margin:1.6em 0 .5em}h3{font-size:1.05em}"
    "table{border-collapse:collapse;font-size:.9em}th,td{border:1px solid #ccc;padding:.25em .5em;"
    "vertical-align:top;text-align:left}th{background:#f2f2f2}td.number{text-align:right;white-space:nowrap}"
    "tbody.run:nth-of-type(even){background:#fafafa}.kind{color:#555;font-size:.85em}"
    ".swatch{display:inline-block;width:.8em;height:.8em;margin-right:.3em;vertical-align:baseline}"
    ".status-failed,.status-refused,.status-abandoned,.status-setup-failed,.status-unreadable{color:#a00}"
    ".warning{color:#8a5a00}svg.figures{width:100%;height:auto;border:1px solid #ddd}"
    "svg.forest{max-width:100%;height:auto}ul{margin:.2em 0;padding-left:1.2em}"
    "section.run-detail{margin-bottom:2em}.verdict{font-style:italic}nav{margin:.5em 0}"
    "@media print{nav{display:none}section.run-detail,svg{break-inside:avoid}}";

// A status word as a class name: "setup failed" is status-setup-failed.
std::string StatusClass(const std::string& status) {
  // A space in a class attribute would split the word into two classes, and the style rule would
  // not match.
  std::string name = "status-";
  for (char c : status) name += c == ' ' ? '-' : c;
  return name;
}

std::string EstimateCell(const SummaryEstimate* e) {
  // A missing estimate still gives a cell, or the columns after it would move to the left.
  if (e == nullptr) return "<td class=\"number\"></td>";
  return "<td class=\"number\">" + HtmlEscaped(e->logScale ? WindowNumberOfK(e->value) : WindowNumberOfN(e->value)) +
         "</td>";
}

// Every interval of the estimate, each with its kind.
std::string IntervalsCell(const SummaryEstimate* e) {
  std::string out = "<td>";
  if (e != nullptr)
    for (size_t i = 0; i < e->intervals.size(); ++i)
      out += (i > 0 ? "<br>" : "") + HtmlEscaped(IntervalEndsText(*e, e->intervals[i])) + " <span class=\"kind\">" +
             IntervalKindText(e->intervals[i].kind) + "</span>";
  return out + "</td>";
}

const SummaryEstimate* EstimateOf(const ReportAnalysis& a, const char* key) {
  // The key is made a string so that the characters are compared, not two addresses. The pointer
  // returned refers into the analysis and is valid as long as that is.
  for (const SummaryEstimate& e : a.estimates)
    if (std::string(e.key) == key) return &e;
  return nullptr;
}

std::string WarningsList(const ReportRun& run) {
  if (run.warnings.empty()) return "";
  std::string out = "<ul class=\"warnings\">";
  for (const fit::Warning& w : run.warnings)
    out += "<li class=\"warning\">" + HtmlEscaped(w.text) + " <span class=\"kind\">[" + HtmlEscaped(w.code) +
           "]</span></li>";
  return out + "</ul>";
}

std::string LinksList(const ReportRun& run) {
  std::string out;
  for (const ReportLink& link : run.links)
    out += (out.empty() ? "" : " ") + std::string("<a href=\"") + HtmlEscaped(link.href) + "\">" +
           HtmlEscaped(link.text) + "</a>";
  return out;
}

// The rows of one run in the table of files: one per analysis it ran, the file's own cells spanning them.
std::string RunRows(const ReportRun& run, size_t place) {
  // The file's own cells reach down over its analyses, so only the first row may contain them. The
  // count is at least 1 because a run without results still takes a row.
  const size_t span = std::max<size_t>(1, run.analyses.size());
  const std::string rowspan = span > 1 ? " rowspan=\"" + std::to_string(span) + "\"" : "";
  std::string head = "<th scope=\"row\"" + rowspan + "><a href=\"#run-" + std::to_string(place) + "\">" +
                     HtmlEscaped(run.dataFile) + "</a></th><td" + rowspan + " class=\"" + StatusClass(run.status) +
                     "\">" + HtmlEscaped(run.status) + (run.message.empty() ? "" : ": " + HtmlEscaped(run.message)) +
                     "</td>";
  const std::string tail = "<td" + rowspan + ">" + WarningsList(run) + "</td><td" + rowspan + ">" + LinksList(run) +
                           "</td>";
  std::string out = "<tbody class=\"run\">";
  // The cell spans the analysis column and the four of n and K; with two cells before and two
  // after, that makes the table's nine columns.
  if (run.analyses.empty())
    return out + "<tr>" + head + "<td colspan=\"5\" class=\"no-results\">no results</td>" + tail + "</tr></tbody>";
  for (size_t i = 0; i < run.analyses.size(); ++i) {
    const ReportAnalysis& a = run.analyses[i];
    out += "<tr>" + (i == 0 ? head : "") + "<td><span class=\"swatch\" style=\"background:" + HtmlColour(a.info->colour) +
           "\"></span>" + HtmlEscaped(a.info->label);
    // Numbers are shown only for an analysis that succeeded and has estimates. Otherwise its
    // status and message take the place of the four cells, so partial estimates of a failed
    // analysis do not appear.
    if (!a.estimates.empty() && a.status == "succeeded") {
      out += "</td>" + EstimateCell(EstimateOf(a, "n")) + IntervalsCell(EstimateOf(a, "n")) +
             EstimateCell(EstimateOf(a, "K")) + IntervalsCell(EstimateOf(a, "K"));
    } else {
      out += "</td><td colspan=\"4\" class=\"" + StatusClass(a.status) + "\">" + HtmlEscaped(a.status) +
             (a.message.empty() ? "" : ": " + HtmlEscaped(a.message)) + "</td>";
    }
    out += (i == 0 ? tail : "") + "</tr>";
  }
  return out + "</tbody>";
}

std::string RunSection(const ReportRun& run, size_t place) {
  // The id is the target of the link RunRows makes, so both must be given the same place.
  std::string out = "<section class=\"run-detail\" id=\"run-" + std::to_string(place) + "\"><h3>" +
                    HtmlEscaped(run.dataFile) + "</h3><p class=\"" + StatusClass(run.status) + "\">" +
                    HtmlEscaped(run.status) + (run.message.empty() ? "" : ": " + HtmlEscaped(run.message)) + "</p>";
  if (!run.verdict.empty()) out += "<p class=\"verdict\">Test of cooperativity: " + HtmlEscaped(run.verdict) + "</p>";
  out += WarningsList(run);
  // Figures are inserted as markup, without escaping, and must already have passed through
  // InlineSvg. The reason for missing figures is used only when there are none.
  if (!run.figures.empty()) {
    out += run.figures;
  } else if (!run.figuresMissing.empty()) {
    out += "<p class=\"no-figures\">No figures: " + HtmlEscaped(run.figuresMissing) + "</p>";
  }
  return out + "</section>";
}

}  // namespace

std::string InlineSvg(const std::string& picture, const std::string& idPrefix, const std::string& title) {
  // What comes before the svg element, such as an XML declaration, has no place inside an HTML
  // body and is dropped. A text without the element gives an empty result, which Add takes as no
  // drawing.
  const size_t start = picture.find("<svg");
  if (start == std::string::npos) return "";
  std::string svg = picture.substr(start);
  // The picture's own title is the data file's name as the painter wrote it, unescaped: it is replaced.
  const size_t opened = svg.find('>');
  if (opened == std::string::npos) return "";
  const size_t first = svg.find_first_not_of(" \t\r\n", opened + 1);
  size_t titleEnd = first;
  // Only a title that comes first in the picture is replaced; a later one belongs to some inner
  // element.
  if (first != std::string::npos && svg.compare(first, 7, "<title>") == 0) {
    // An unescaped name could itself hold a closing tag, so the one followed by the description is
    // looked for first, and a plain one only if that fails. The 8 added below is the length of the
    // closing tag.
    size_t close = svg.find("</title>\n<desc>", first);
    if (close == std::string::npos) close = svg.find("</title>", first);
    titleEnd = close == std::string::npos ? first : close + 8;
  }
  // The stretch from the end of the opening tag to the end of the old title is replaced. Without
  // an old title this removes blanks at most, and the new title is simply put in.
  svg.replace(opened + 1, (titleEnd == std::string::npos ? opened + 1 : titleEnd) - (opened + 1),
              "\n<title>" + HtmlEscaped(title) + "</title>");
  // The painter leaves a group behind for every change of state, most of them empty: the bulk of the
  // picture, and nothing to draw.
  std::string kept;
  kept.reserve(svg.size());
  // One pass copies the text and leaves out each group that has attributes and holds nothing but
  // blanks: a<g x="1"> </g>b becomes ab. A group that held only such groups remains, as it is not
  // looked at again once they are gone.
  for (size_t at = 0; at < svg.size();) {
    const size_t open = svg.find("<g ", at);
    const size_t close = open == std::string::npos ? std::string::npos : svg.find('>', open);
    // With no further group, the rest is copied as it is and the loop ends.
    if (close == std::string::npos) {
      kept.append(svg, at, std::string::npos);
      break;
    }
    const size_t next = svg.find_first_not_of(" \t\r\n", close + 1);
    const bool empty = next != std::string::npos && svg.compare(next, 4, "</g>") == 0;
    // For an empty group the copy stops before its opening tag, and the next search starts after
    // its closing tag of 4 characters. For any other it goes through the opening tag, so that
    // groups inside are examined in their turn.
    kept.append(svg, at, (empty ? open : close + 1) - at);
    at = empty ? next + 4 : close + 1;
  }
  svg.swap(kept);
  // The ids of one picture are made its own, so two figures of a page never share a gradient.
  const auto prefix = [&](const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, because the replacement contains what is looked
    // for and would otherwise be found again without end.
    for (size_t at = svg.find(from); at != std::string::npos; at = svg.find(from, at + to.size()))
      svg.replace(at, from.size(), to);
  };
  // Definitions and both forms of reference get the same prefix, so they still meet: with f1- the
  // id g becomes f1-g, and url(#g) becomes url(#f1-g).
  prefix("id=\"", "id=\"" + idPrefix);
  prefix("url(#", "url(#" + idPrefix);
  prefix("href=\"#", "href=\"#" + idPrefix);
  // The text begins with the 4 characters of the opening tag's name, so the class goes in as its
  // first attribute.
  svg.insert(4, " class=\"figures\"");
  return svg;
}

// The writer given to sectionOrder_ captures this object's address, so the report must stay where
// it was built.
HtmlReport::HtmlReport(std::string pageFolder, std::string unit, std::string programVersion)
    : pageFolder_(std::move(pageFolder)),
      unit_(std::move(unit)),
      programVersion_(std::move(programVersion)),
      sections_(std::tmpfile(), &std::fclose),
      sectionOrder_([this](const std::string& text) {
        // A short count means that not everything was written, for example on a full disk; going
        // on would leave a section cut off in the page.
        if (std::fwrite(text.data(), 1, text.size(), sections_.get()) != text.size())
          throw FileError("the report's temporary file cannot be written: " + std::string(std::strerror(errno)));
      }) {
  // The check comes before any section can be added, so the writer does not meet a null file. A
  // file from tmpfile is removed by the system when it is closed.
  if (!sections_) throw FileError("no temporary file for the report: " + std::string(std::strerror(errno)));
}

void HtmlReport::Add(size_t index, const RunRecord& record, const RunFiles& files, const std::string& figuresSvg,
                     const std::string& figuresMissing) {
  // The first record for an index stands and a repeated one is ignored, which keeps a section from
  // being written twice.
  if (runs_.count(index) != 0) return;
  ReportRun run = ReportRunOf(record, files, pageFolder_);
  // The prefix comes from the index, so it differs between runs: the first run's ids start with
  // f1-. The figures are put into the run before its section is made from it.
  run.figures = InlineSvg(figuresSvg, "f" + std::to_string(index + 1) + "-", "The figures of " + record.dataFile);
  // A picture was given but gave no drawing, and the caller named no reason; without this text the
  // section would show nothing in the figures' place.
  run.figuresMissing = run.figures.empty() && figuresMissing.empty() && !figuresSvg.empty()
                           ? std::string("the picture holds no drawing")
                           : figuresMissing;
  // This has to come before the figures are released below, since the section contains them.
  sectionOrder_.Add(index, RunSection(run, index + 1) + "\n");
  std::string().swap(run.figures);  // its memory too: clear() would keep it
  runs_.emplace(index, std::move(run));
}

void HtmlReport::AddGlobal(size_t index, const GlobalRecord& global) {
  // Global fits share the numbering of the files, so an index already taken is refused here too.
  if (runs_.count(index) != 0) return;
  ReportRun run = ReportRunOf(global, pageFolder_);
  run.figuresMissing = "the overlay of the titrations is drawn with --plot";
  sectionOrder_.Add(index, RunSection(run, index + 1) + "\n");
  runs_.emplace(index, std::move(run));
  // Write subtracts this number to tell how many of the runs are data files.
  ++globals_;
}

std::string HtmlReport::Page(const RunSettings& settings) {
  std::string page;
  // The whole page, figures included, is gathered in memory; for a large batch Write can pass it
  // on in pieces.
  Write(settings, [&page](const std::string& piece) { page += piece; });
  return page;
}

void HtmlReport::Write(const RunSettings& settings, const std::function<void(const std::string&)>& emit) {
  // A run that never ended (an interrupted batch) leaves its place empty, so the later ones are written.
  if (!runs_.empty())
    for (size_t index = 0; index < runs_.rbegin()->first; ++index)
      if (runs_.count(index) == 0) sectionOrder_.Add(index, "");
  // The plots need the runs in a vector, where gaps in the numbering close up. Their places are
  // therefore kept beside them: runs with the indices 0 and 2 keep the anchors run-1 and run-3.
  // The copies are small, as the figures were released in Add.
  std::vector<ReportRun> runs;
  std::vector<size_t> places;
  for (const auto& [index, run] : runs_) {
    runs.push_back(run);
    places.push_back(index + 1);
  }
  // The global fit is among the runs but is no data file: three runs with one global fit read "2
  // data files and a global fit".
  const size_t files = runs.size() - globals_;
  const std::string count = std::to_string(files) + (files == 1 ? " data file" : " data files") +
                            (globals_ > 0 ? " and a global fit" : "");
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                     "<meta http-equiv=\"Content-Security-Policy\" content=\"" + std::string(kPolicy) +
                     "\"><meta name=\"viewport\" content=\"width=device-width\"><title>Orvalen report, " + count +
                     "</title><style>" + kStyle + "</style></head><body>\n";
  const std::string kUnit = KUnitText(unit_);
  page += "<h1>Orvalen report</h1><p class=\"about\">" + count + ", orvalen-fit " + HtmlEscaped(programVersion_) +
          "; " +
          (unit_.empty() ? std::string("concentration unit not given (--unit): K is in the inverse of the data's unit")
                         : "concentrations in <span id=\"unit\">" + HtmlEscaped(unit_) + "</span>, K in " +
                               HtmlEscaped(kUnit)) +
          "; " + std::to_string(settings.BootstrapReplications) + " bootstrap replications, " +
          std::to_string(settings.UnitPartitions) + " unit partitions.</p>\n";
  // How the files ended, each status word with its count, in the order the words first come.
  std::vector<std::pair<std::string, size_t>> outcomes;
  for (const ReportRun& run : runs) {
    // A plain search over the few status words keeps them in the order they came, which a sorted
    // map would not.
    auto found = std::find_if(outcomes.begin(), outcomes.end(), [&](const auto& o) { return o.first == run.status; });
    if (found == outcomes.end()) {
      outcomes.emplace_back(run.status, 1);
    } else {
      ++found->second;
    }
  }
  page += "<p class=\"outcomes\">";
  for (size_t i = 0; i < outcomes.size(); ++i)
    page += (i > 0 ? ", " : "") + std::string("<span class=\"") + StatusClass(outcomes[i].first) + "\">" +
            HtmlEscaped(outcomes[i].first) + " " + std::to_string(outcomes[i].second) + "</span>";
  page += "</p><nav><a href=\"#files\">Files</a> · <a href=\"#forest\">n and K across the files</a> · "
          "<a href=\"#each\">Each file</a></nav>\n";

  // The order and number of these headings must match the cells RunRows writes.
  page += "<h2 id=\"files\">Files</h2><table id=\"runs\"><thead><tr><th>Data file</th><th>Status</th>"
          "<th>Analysis</th><th>n</th><th>n interval</th><th>K" +
          (kUnit.empty() ? std::string() : " (" + HtmlEscaped(kUnit) + ")") +
          "</th><th>K interval</th><th>Warnings</th><th>Files</th></tr></thead>\n";
  // The place, not the position in the vector, is passed on, so the links still meet their
  // sections after a gap.
  for (size_t i = 0; i < runs.size(); ++i) page += RunRows(runs[i], places[i]) + "\n";
  page += "</table>\n";

  page += "<h2 id=\"forest\">n and K across the files</h2>";
  const std::string nPlot = ForestPlotSvg(runs, "n", "n, the site size");
  // The unit goes in unescaped because ForestPlotSvg escapes the title itself; escaping it here
  // too would show the escapes.
  const std::string kPlot = ForestPlotSvg(runs, "K", kUnit.empty() ? "K" : "K (" + kUnit + ")");
  // A plot is empty when no run has its estimate. One missing plot is left out silently, and the
  // sentence appears when both are.
  if (nPlot.empty() && kPlot.empty()) page += "<p>No analysis of any file has an estimate.</p>";
  page += nPlot + "\n" + kPlot + "\n";

  page += "<h2 id=\"each\">Each file</h2>\n";
  // The part made in memory goes out first, before the temporary file is touched.
  emit(page);
  // Writing left the file's position at the end, so it is taken back to the start. C also requires
  // a flush or a change of position between writing and reading the same stream.
  if (std::fflush(sections_.get()) != 0 || std::fseek(sections_.get(), 0, SEEK_SET) != 0)
    throw FileError("the report's temporary file cannot be read: " + std::string(std::strerror(errno)));
  // The sections are copied in pieces of 65536 bytes, so the memory used does not grow with the
  // number of figures. The last piece is usually shorter and is cut to what was read.
  std::string piece(1 << 16, '\0');
  for (size_t n; (n = std::fread(piece.data(), 1, piece.size(), sections_.get())) > 0;) emit(piece.substr(0, n));
  // A read of 0 bytes means either the end or an error, and only this test tells them apart;
  // without it a cut report would pass as complete.
  if (std::ferror(sections_.get()) != 0)
    throw FileError("the report's temporary file cannot be read: " + std::string(std::strerror(errno)));
  emit("</body></html>\n");
}

}  // namespace orvalen
