#pragma once
// The pieces every JSON writer of the program is made of, as templates over the rapidjson writer, so that
// the document is pretty and each line of JSON Lines compact, from one description of the fields.
#include <rapidjson/writer.h>

#include <cmath>
#include <string>

#include "grid/model/Kernels.h"
#include "platform/Extended.h"
#include "platform/ShownText.h"
#include "results/ValueText.h"

namespace orvalen::json {

// File names and messages are 8-bit text, written as ShownText shows them, so that the document stays
// valid JSON whatever bytes a file name holds and names a file as the tables do.
template <class JsonWriter>
void Text(JsonWriter& w, const std::string& text) {
  const std::string shown = ShownText(text);
  w.String(shown.c_str(), static_cast<rapidjson::SizeType>(shown.size()));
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
