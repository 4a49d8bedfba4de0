#pragma once
// The JSON schema of the docs, for the outputs' tests.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/schema.h>
#include <rapidjson/stringbuffer.h>

#include <memory>
#include <string>

#include "support/TestSupport.h"

namespace orvalen::testing {

// The schema in the docs, its root pointed at one of its definitions ("document" or "line").
class Schema {
 public:
  explicit Schema(const char* definition) {
    rapidjson::Document d;
    d.Parse(ReadFile(ORVALEN_RESULTS_SCHEMA).c_str());
    EXPECT_FALSE(d.HasParseError());
    d.RemoveMember("anyOf");
    const std::string ref = std::string("#/definitions/") + definition;
    d.AddMember("$ref", rapidjson::Value(ref.c_str(), d.GetAllocator()), d.GetAllocator());
    schema_ = std::make_unique<rapidjson::SchemaDocument>(d);
  }
  // Empty when the value holds to the schema, else where it breaks it.
  std::string Check(const rapidjson::Value& value) const {
    rapidjson::SchemaValidator validator(*schema_);
    if (value.Accept(validator)) return "";
    rapidjson::StringBuffer where;
    validator.GetInvalidDocumentPointer().StringifyUriFragment(where);
    return std::string(validator.GetInvalidSchemaKeyword()) + " at " + where.GetString();
  }
  std::string Check(const std::string& text) const {
    rapidjson::Document d;
    d.Parse(text.c_str());
    if (d.HasParseError()) return "not JSON";
    return Check(d);
  }

 private:
  std::unique_ptr<rapidjson::SchemaDocument> schema_;
};

}  // namespace orvalen::testing
