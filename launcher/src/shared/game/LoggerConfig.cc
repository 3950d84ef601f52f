/*
 * Reads one side of a version's logging dictionary into a LoggerConfig and later expands its Java
 * argument. Create checks the keys one after another and stops at the first malformed one, so the
 * order of the checks decides which key an error names. An object is built only after all the
 * checks have passed. GetArgument then works on the finished, constant fields and changes nothing.
 */
#include "shared/game/LoggerConfig.h"

#include <utility>

#include "include/base/cef_logging.h"
#include "shared/game/VersionText.h"
#include "shared/io/LogText.h"

// The fields are const, so this is the one place where they get their values.
LoggerConfig::LoggerConfig(std::string id,
                           boost::filesystem::path path,
                           boost::optional<unsigned long long> size,
                           std::string url,
                           boost::optional<std::string> sha1,
                           std::string argument)
    : id(std::move(id)),
      path(std::move(path)),
      size(std::move(size)),
      url(std::move(url)),
      sha1(std::move(sha1)),
      argument(std::move(argument)) {}

// static
std::shared_ptr<LoggerConfig> LoggerConfig::Create(
    CefRefPtr<CefDictionaryValue> logging,
    const std::string& side,
    boost::optional<LaunchError>& error) {
  // The null test has to come first, since HasKey is called through the pointer. `error` is left
  // untouched on this path.
  if (!logging || !logging->HasKey(side))
    return nullptr;
  // `key` is the JSON path below the side ("" for the side itself).
  auto fail = [&](const std::string& key, const char* type) {
    // For side "client" and key ".file.id" the text reads "Missing or invalid type for
    // logging.client.file.id (should be string)".
    error = LaunchError(LaunchErrors::CORRUPT_VERSION)
                .WithDetails("Missing or invalid type for logging." + side +
                             key + " (should be " + type + ")");
    return nullptr;
  };

  if (logging->GetType(side) != VTYPE_DICTIONARY)
    return fail("", "object");
  CefRefPtr<CefDictionaryValue> config = logging->GetDictionary(side);
  if (!VersionText::HasType(config, "type", VTYPE_STRING))
    return fail(".type", "string");
  const std::string type = config->GetString("type").ToString();
  // An exact, case-sensitive comparison made before "file" is read, so a configuration of another
  // type may have any other shape without being an error.
  if (type != "log4j2-xml") {
    LOG(INFO) << "Ignored incompatible log config '" << CutForLog(type) << "'";
    return nullptr;
  }

  if (!VersionText::HasType(config, "file", VTYPE_DICTIONARY))
    return fail(".file", "object");
  CefRefPtr<CefDictionaryValue> file = config->GetDictionary("file");
  if (!VersionText::HasType(file, "id", VTYPE_STRING))
    return fail(".file.id", "string");
  const std::string id = file->GetString("id").ToString();
  boost::optional<std::string> sha1Text;
  // An optional key: absent leaves the value empty, but present with the wrong type is an error.
  // "size" below follows the same rule.
  if (file->HasKey("sha1")) {
    if (file->GetType("sha1") != VTYPE_STRING)
      return fail(".file.sha1", "string");
    sha1Text = file->GetString("sha1").ToString();
  }
  if (!VersionText::HasType(file, "url", VTYPE_STRING))
    return fail(".file.url", "string");
  const std::string url = file->GetString("url").ToString();
  boost::optional<unsigned long long> size;
  if (file->HasKey("size")) {
    // A fractional number such as 1.5 is a double in CEF and fails here, as does a number in
    // quotes.
    if (file->GetType("size") != VTYPE_INT)
      return fail(".file.size", "int");
    size = VersionText::SizeFromInt(file->GetInt("size"));
  }
  if (!VersionText::HasType(config, "argument", VTYPE_STRING))
    return fail(".argument", "string");

  boost::optional<std::string> sha1;
  // A string that is no usable hash is not an error; the configuration is then built without one.
  if (sha1Text)
    sha1 = VersionText::ExpectedSHA1(*sha1Text, id);
  // The id is passed twice because it also serves as the relative path of the file.
  return std::make_shared<LoggerConfig>(id, id, size, url, std::move(sha1),
                                        config->GetString("argument"));
}

// Copies the argument piece by piece into a new string and searches only the original, so a
// "${path}" inside the inserted location is not expanded again.
std::string LoggerConfig::GetArgument(
    const boost::filesystem::path& folder) const {
  static const std::string kPlaceholder = "${path}";
  const std::string location = (folder / path).string();
  std::string result;
  size_t start = 0;
  for (size_t found = argument.find(kPlaceholder); found != std::string::npos;
       found = argument.find(kPlaceholder, start)) {
    // With "x=${path}" the match is at 2: "x=" and the location are appended and start moves to 9,
    // the end of the text.
    result.append(argument, start, found - start).append(location);
    start = found + kPlaceholder.size();
  }
  // Adds what follows the last match, or the whole argument if there was none. A start equal to
  // the length is valid and adds nothing.
  return result.append(argument, start, std::string::npos);
}
