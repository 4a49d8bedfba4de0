#pragma once
// SHA-256 of a byte string, as lower-case hex: the content hash that tells whether a run's data and
// settings are those of the results already committed.
#include <string>

namespace orvalen {

std::string Sha256Hex(const std::string& bytes);

}  // namespace orvalen
