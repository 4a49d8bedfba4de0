#pragma once
// The pieces every JSON writer of the program is made of, as templates over the rapidjson writer, so that
// the document is pretty and each line of JSON Lines compact, from one description of the fields.
#include <rapidjson/writer.h>

#include <cmath>
#include <string>

#include "grid/model/Kernels.h"
#include "platform/Extended.h"
#include "results/ValueText.h"

namespace orvalen::json {

// True when the bytes are well-formed UTF-8.
inline bool IsUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t extra;
    uint32_t code;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      code = c & 0x1Fu;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      code = c & 0x0Fu;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      code = c & 0x07u;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      code = (code << 6) | (d & 0x3Fu);
    }
    const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// File names and messages are 8-bit text; a text that is not UTF-8 is taken as Latin-1, so the document
// (and the HTML report) stays well-formed whatever bytes a file name holds.
inline std::string Utf8Text(const std::string& text) {
  if (IsUtf8(text)) return text;
  std::string utf8;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      utf8 += ch;
    } else {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

template <class JsonWriter>
void Text(JsonWriter& w, const std::string& text) {
  const std::string utf8 = Utf8Text(text);
  w.String(utf8.c_str(), static_cast<rapidjson::SizeType>(utf8.size()));
}

template <class JsonWriter>
void Key(JsonWriter& w, const char* key) { w.Key(key); }

template <class JsonWriter>
void Number(JsonWriter& w, Extended x) {
  const std::string text = JsonNumberText(x);
  if (text == "null") {
    w.Null();
  } else {
    w.RawValue(text.c_str(), text.size(), rapidjson::kNumberType);
  }
}

template <class JsonWriter>
void Numbers(JsonWriter& w, const Values& values) {
  w.StartArray();
  for (Extended v : values) Number(w, v);
  w.EndArray();
}


// A double of a fit: the writer's own shortest form; JSON has no number for an infinity, which an open
// end may be.
template <class JsonWriter>
void Real(JsonWriter& w, double x) {
  if (std::isfinite(x))
    w.Double(x);
  else
    w.Null();
}

}  // namespace orvalen::json
