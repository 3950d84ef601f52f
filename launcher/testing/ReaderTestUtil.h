// Test-only helpers for the readers of version-description fragments.

#ifndef LAUNCHER_TESTING_READERTESTUTIL_H_
#define LAUNCHER_TESTING_READERTESTUTIL_H_

#include <algorithm>
#include <string>

#include <gtest/gtest.h>
#include <boost/optional/optional_io.hpp>

#include "include/cef_parser.h"
#include "include/cef_values.h"
#include "shared/game/LaunchError.h"

namespace reader_test {

// Parses a JSON object written with ' in place of " (fragments read better
// that way) into a free-standing dictionary; null, with a test failure, when
// the text is not an object.
inline CefRefPtr<CefDictionaryValue> Fragment(std::string json) {
  std::replace(json.begin(), json.end(), '\'', '"');
  CefRefPtr<CefValue> value = CefParseJSON(json, JSON_PARSER_RFC);
  if (!value || value->GetType() != VTYPE_DICTIONARY) {
    ADD_FAILURE() << "not a JSON object: " << json;
    return nullptr;
  }
  // A copy: the reference into `value` would die with it.
  return value->GetDictionary()->Copy(false);
}

// A CORRUPT_VERSION error that carries the details and nothing else.
inline void ExpectCorruptVersion(const boost::optional<LaunchError>& error,
                                 const std::string& details) {
  ASSERT_TRUE(error);
  EXPECT_EQ(LaunchErrors::CORRUPT_VERSION, error->id);
  EXPECT_EQ(details, error->details.value_or("<none>"));
  EXPECT_FALSE(error->file);
  EXPECT_FALSE(error->url);
  EXPECT_FALSE(error->displayName);
  EXPECT_EQ(0, error->errorCode.value());
}

}  // namespace reader_test

#endif  // LAUNCHER_TESTING_READERTESTUTIL_H_
