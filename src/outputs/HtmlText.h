#pragma once
// Text and links of the HTML report: every text escaped for the page, and the relative link from the
// report's folder to a file of a run.
#include <cstdint>
#include <string>

namespace orvalen {

// The text as page content or as an attribute's value: &, <, >, both quotes escaped; a text that is not
// UTF-8 is shown as every output shows it (platform/ShownText.h), so any bytes of a file name make a
// well-formed page that names the file as the tables and the JSON do.
std::string HtmlEscaped(const std::string& text);

// A colour of the registry (0xRRGGBB) as the page writes it, "#1F77B4".
std::string HtmlColour(uint32_t rgb);

// The link to `target` from a page in `pageFolder` (both as given on the command line or absolute): a
// relative URL with every byte outside the unreserved set percent-encoded, so a name with blanks, "#",
// "?" or bytes that are not UTF-8 still names its file.
std::string RelativeLink(const std::string& pageFolder, const std::string& target);

}  // namespace orvalen
