#include "shared/game/GameLibrary.h"

#include <utility>

#include "include/base/cef_logging.h"
#include "shared/LauncherSettings.h"
#include "shared/game/VersionText.h"
#include "shared/io/LogText.h"

namespace {

std::string ReadString(const CefRefPtr<CefDictionaryValue>& dict,
                       const char* key) {
  return dict->GetString(key).ToString();
}

// Replaces whatever the error held before, so the details belong to the fault just found.
void Fail(boost::optional<LaunchError>& error, std::string details) {
  error = LaunchError(LaunchErrors::CORRUPT_VERSION)
              .WithDetails(std::move(details));
}

// The name without the two colons that separate its coordinates: any other
// colon (in the version) would reach the jar's path.
std::string CoordinateText(std::string name) {
  // "a:b:1" becomes "ab1" and passes, while "a:b:c:d" becomes "abc:d" and its remaining colon is
  // refused by the caller.
  for (int separator = 0; separator < 2; ++separator) {
    const size_t colon = name.find(':');
    if (colon == std::string::npos)
      break;
    name.erase(colon, 1);
  }
  return name;
}

void LogInvalid(const std::string& name) {
  LOG(ERROR) << "Invalid library " << CutForLog(name);
}

}  // namespace

// The parameters share the fields' names; inside the parentheses each name means the parameter, so
// it is the argument that is moved into the field.
GameLibrary::GameLibrary(boost::filesystem::path path,
                         bool extract,
                         std::vector<std::string> exclude,
                         boost::optional<unsigned long long> size,
                         boost::optional<std::string> sha1,
                         boost::optional<std::string> url)
    : path(std::move(path)),
      extract(extract),
      exclude(std::move(exclude)),
      size(std::move(size)),
      sha1(std::move(sha1)),
      url(std::move(url)) {}

// static
boost::optional<GameLibrary> GameLibrary::Create(
    CefRefPtr<CefDictionaryValue> library,
    boost::optional<LaunchError>& error) {
  if (!VersionText::HasType(library, "name", VTYPE_STRING)) {
    Fail(error,
         "Missing or invalid type for libraries[*].name (should be string)");
    return boost::none;
  }
  const std::string name = ReadString(library, "name");

  std::string classifier;
  std::vector<std::string> exclude;
  bool extract = false;
  if (library->HasKey("classifier")) {
    if (library->GetType("classifier") != VTYPE_STRING) {
      Fail(error,
           "Invalid type for libraries[*].classifier (should be string)");
      return boost::none;
    }
    classifier = ReadString(library, "classifier");
  }
  if (!classifier.empty()) {
    extract = true;
    if (library->HasKey("extract")) {
      if (library->GetType("extract") != VTYPE_DICTIONARY) {
        Fail(error, "Invalid type for libraries[*].extract (should be object)");
        return boost::none;
      }
      CefRefPtr<CefDictionaryValue> extractDict =
          library->GetDictionary("extract");
      if (extractDict->HasKey("exclude")) {
        if (extractDict->GetType("exclude") != VTYPE_LIST) {
          Fail(error,
               "Invalid type for libraries[*].extract.exclude' (should be "
               "array)");
          return boost::none;
        }
        CefRefPtr<CefListValue> list = extractDict->GetList("exclude");
        for (size_t i = 0; i < list->GetSize(); ++i)
          exclude.push_back(list->GetString(i).ToString());
      }
    }
  }

  const std::string path = CreatePathFromCoordinates(name, classifier);
  if (path.empty())
    return boost::none;
  // A colon would split the class path, a control character (NUL above all)
  // would change the path the system sees.
  if (VersionText::HasUnsafePathCharacter(CoordinateText(name))) {
    Fail(error,
         "Invalid characters in libraries[*].name (should be string with two "
         "':' and no control characters)");
    return boost::none;
  }
  if (VersionText::HasUnsafePathCharacter(classifier)) {
    Fail(error,
         "Invalid characters in libraries[*].classifier (should be string "
         "without ':' or control characters)");
    return boost::none;
  }

  if (!library->HasKey("downloads")) {
    boost::optional<std::string> url;
    if (library->HasKey("url")) {
      if (library->GetType("url") != VTYPE_STRING) {
        Fail(error, "Invalid type for libraries[*].url (should be string)");
        return boost::none;
      }
      url = ReadString(library, "url") + path;
    }
    return GameLibrary(path, extract, std::move(exclude), boost::none,
                       boost::none, std::move(url));
  }

  if (library->GetType("downloads") != VTYPE_DICTIONARY) {
    Fail(error, "Invalid type for libraries[*].downloads (should be object)");
    return boost::none;
  }
  CefRefPtr<CefDictionaryValue> downloads = library->GetDictionary("downloads");
  CefRefPtr<CefDictionaryValue> entry;
  std::string label;
  if (classifier.empty()) {
    if (!downloads->HasKey("artifact")) {
      Fail(error,
           "Missing key 'artifact' on libraries[*].downloads (should be "
           "object, required as there's no classifier)");
      return boost::none;
    }
    if (downloads->GetType("artifact") != VTYPE_DICTIONARY) {
      Fail(error,
           "Invalid type for libraries[*].downloads.artifact (should be "
           "object, required as there's no classifier)");
      return boost::none;
    }
    entry = downloads->GetDictionary("artifact");
    label = "libraries[*].artifact";
  } else {
    const char kRequired[] =
        " (should be object, required as there's a classifier)";
    if (!downloads->HasKey("classifiers")) {
      Fail(error, std::string("Missing key 'classifiers' on "
                              "libraries[*].downloads") +
                      kRequired);
      return boost::none;
    }
    if (downloads->GetType("classifiers") != VTYPE_DICTIONARY) {
      Fail(error,
           std::string("Invalid type for libraries[*].downloads.classifiers") +
               kRequired);
      return boost::none;
    }
    CefRefPtr<CefDictionaryValue> classifiers =
        downloads->GetDictionary("classifiers");
    if (!classifiers->HasKey(classifier)) {
      Fail(error, "Missing key '" + classifier + "' on libraries[*].downloads" +
                      kRequired);
      return boost::none;
    }
    if (classifiers->GetType(classifier) != VTYPE_DICTIONARY) {
      Fail(error, "Invalid type for libraries[*].downloads.classifiers." +
                      classifier + kRequired);
      return boost::none;
    }
    entry = classifiers->GetDictionary(classifier);
    label = "libraries[*].classifiers." + classifier;
  }

  struct Field {
    const char* key;
    CefValueType type;
    const char* typeName;
  };
  static const Field kFields[] = {{"size", VTYPE_INT, "int"},
                                  {"sha1", VTYPE_STRING, "string"},
                                  {"url", VTYPE_STRING, "string"}};
  for (const Field& field : kFields) {
    if (!entry->HasKey(field.key)) {
      Fail(error, std::string("Missing key '") + field.key + "' on " + label +
                      " (should be " + field.typeName + ")");
      return boost::none;
    }
    if (entry->GetType(field.key) != field.type) {
      Fail(error, "Invalid type for " + label + "." + field.key +
                      " (should be " + field.typeName + ")");
      return boost::none;
    }
  }
  const unsigned long long size =
      VersionText::SizeFromInt(entry->GetInt("size"));
  return GameLibrary(path, extract, std::move(exclude), size,
                     VersionText::ExpectedSHA1(ReadString(entry, "sha1"), path),
                     ReadString(entry, "url"));
}

// static
std::string GameLibrary::CreatePathFromCoordinates(std::string name,
                                                   std::string classifier) {
  const size_t i = name.find(':');
  const size_t j = i == std::string::npos || i + 1 >= name.size()
                       ? std::string::npos
                       : name.find(':', i + 1);
  if (j == std::string::npos) {
    LogInvalid(name);
    return std::string();
  }
  std::string group = name.substr(0, i);
  for (char& c : group) {
    if (c == '.')
      c = '/';
  }
  const std::string artifact = name.substr(i + 1, j - i - 1);
  const std::string version = name.substr(j + 1);
  if (!classifier.empty())
    classifier = "-" + classifier;
  std::string path = group + "/" + artifact + "/" + version + "/" + artifact +
                     "-" + version + classifier + ".jar";
  // The path must stay inside the libraries folder.
  if (VersionText::LeavesFolder(path)) {
    LogInvalid(name);
    return std::string();
  }
  return path;
}

std::string GameLibrary::GetURL() const {
  // Being present is what counts: an empty url is returned as it is and does not lead to the
  // server's address.
  if (url)
    return *url;
  return LauncherSettings::GetLibrariesServerURL() + path.string();
}

boost::optional<std::string> GameLibrary::GetExpectedSHA1() const {
  return sha1;
}

boost::optional<unsigned long long> GameLibrary::GetSize() const {
  return size;
}

bool GameLibrary::ShouldExtractFile(std::string name) const {
  if (!extract)
    return false;
  // Prefixes are compared from the start of the name and with regard to case: "x/" excludes "x/y"
  // but neither "X/y" nor "y/x/". An empty list excludes nothing.
  for (const std::string& prefix : exclude) {
    if (name.size() >= prefix.size() &&
        name.compare(0, prefix.size(), prefix) == 0)
      return false;
  }
  return true;
}
