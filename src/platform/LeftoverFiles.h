#pragma once
// The temporary files of outputs (".<name>.XXXXXX<extension>", see OutputFile.h) that a killed run left
// behind: the next run that writes in their folder removes them. Only the program's own are taken: a
// regular file of this user's by that pattern, that no live writer holds (each writer keeps its file
// locked until it is renamed into place); a link is never followed, nor removed.
#include <string>

namespace orvalen {

// The temporary name of an output at `name` ("r.json" gives ".r.json.XXXXXX.json"), within the name
// limit for any name; `extension` is the part kept at its end.
std::string TemporaryPattern(const std::string& name, const std::string& extension);

// Removes the leftovers in `folder` (with its trailing "/", or empty for the working folder), once per
// folder and process; what cannot be removed stays, quietly.
void RemoveLeftoverTemporaries(const std::string& folder) noexcept;

}  // namespace orvalen
