/*
 * Checks the settings record in its two JSON forms and on disk. kSettingFields lists the fields in
 * file order, each with its key and a member pointer held in a variant. unusual_settings and
 * array_of walk that table, so these tests follow any field added to it. settings_file_text writes
 * the indented file and settings_json the compact value; settings_from_file_text and
 * settings_from_value read them back under strict rules. save_settings_file, write_settings_file
 * and read_settings_file move the text through a directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings/settings_fields.h"
#include "settings/settings_file.h"
#include "settings/settings_reader.h"
#include "settings/settings_writer.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

// The defaults of all 36 fields in table order, indented by two spaces, with the empty tag list on
// one line and no newline after the closing brace. The non-ASCII default is written as raw UTF-8,
// not escaped.
constexpr std::string_view kDefaultFile = R"({
  "language": "system",
  "appearance": "system",
  "appIcon": "",
  "skinId": "",
  "petEnabled": true,
  "petSize": "medium",
  "petReference": "",
  "petClickCapture": true,
  "presentation": "waterfall",
  "clipboardMode": "ask",
  "quickPaste": true,
  "stripHashtags": false,
  "autoSaveImages": false,
  "saveImagesDir": "",
  "downloadMedia": true,
  "saveLiveVideo": true,
  "hotkeyEnabled": true,
  "hotkey": "CommandOrControl+Shift+S",
  "shortcutCollection": "收件箱",
  "shortcutTags": [],
  "trayEnabled": true,
  "widgetImageMode": "fill",
  "widgetRotationMinutes": 30,
  "aiEndpoint": "",
  "aiModel": "",
  "obsidianMode": "files",
  "obsidianVaultName": "",
  "obsidianVaultDir": "",
  "obsidianAutoImport": false,
  "backupDestination": "local",
  "backupLocalDir": "",
  "webdavAddress": "",
  "webdavUsername": "",
  "webdavSyncEnabled": false,
  "syncProvider": "webdav",
  "commentsEnabled": false
})";

// A record in which every value differs from its default, with texts that need escaping.
Settings unusual_settings() {
  Settings s;
  int n = 0;
  // std::visit calls the lambda with the member pointer of the variant's active alternative, so
  // each branch below is chosen at compile time by the field's type.
  for (const SettingField& field : kSettingFields) {
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(s.*member)>;
          if constexpr (std::is_same_v<T, std::string>) {
            // The counter makes every text field differ from the others, so a writer or reader
            // that swapped two text fields would fail the round trip. The suffix holds a quote,
            // backslash, slash, newline, tab, the control byte 0x01, non-ASCII text and a
            // four-byte UTF-8 character.
            s.*member = std::string("v").append(std::to_string(n)) + " \"q\" \\ /\n\t\x01 收件箱 😀";
          } else if constexpr (std::is_same_v<T, bool>) {
            s.*member = !(s.*member);
          } else if constexpr (std::is_same_v<T, std::uint32_t>) {
            // The top of the u32 range, which differs from the default of 30 and would show any
            // narrowing.
            s.*member = 4294967295u;
          } else {
            // The remaining alternative is the tag list: empty elements, an element with quotes,
            // non-ASCII text and the control byte 0x1f.
            s.*member = {"", "tag \"1\"", "收件箱", "", "\x1f"};
          }
        },
        field.member);
    ++n;
  }
  return s;
}

TEST(SettingsFile, DefaultRecordIsWrittenByteForByte) {
  const std::string text = settings_file_text(default_settings());
  EXPECT_EQ(text, kDefaultFile);
  // The text has no final newline, so 37 newlines make 38 lines: one per key plus the two braces.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n') + 1, 38);
  EXPECT_NE(text.find("\"shortcutCollection\": \"收件箱\""), std::string::npos);
}

TEST(SettingsFile, TagsOneElementPerLineAndControlCharactersEscaped) {
  Settings s;
  s.shortcutTags = {"a", "b\"\\\b\f\n\r\t\x01\x7f/é"};
  s.language = "";
  const std::string text = settings_file_text(s);
  EXPECT_NE(text.find("  \"shortcutTags\": [\n    \"a\",\n    "
                      "\"b\\\"\\\\\\b\\f\\n\\r\\t\\u0001\x7f/é\"\n  ],\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("{\n  \"language\": \"\",\n"), std::string::npos);
}

TEST(SettingsFile, WritingAndReadingBackGivesTheSameRecord) {
  const Settings s = unusual_settings();
  auto from_file = settings_from_file_text(settings_file_text(s));
  ASSERT_TRUE(from_file) << from_file.error();
  EXPECT_EQ(*from_file, s);

  // The value is dumped and parsed again, so it reaches the reader as a reply's text would rather
  // than as the same in-memory object.
  const Json reply = settings_json(s);
  auto from_value = settings_from_value(Json::parse(reply.dump()));
  ASSERT_TRUE(from_value) << from_value.error();
  EXPECT_EQ(*from_value, s);
}

TEST(SettingsFile, ReplyListsTheKeysInFileOrder) {
  const Json reply = settings_json(default_settings());
  EXPECT_EQ(reply.dump(), Json::parse(kDefaultFile).dump());
  std::vector<std::string> keys;
  for (const auto& [key, value] : reply.items()) keys.push_back(key);
  ASSERT_EQ(keys.size(), kSettingFields.size());
  // The keys must come in table order, which is not alphabetical (language comes before
  // appearance), so this holds only if the value keeps keys in the order they were inserted.
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i], kSettingFields[i].key);
  // This holds only because no default value contains a space; a default text holding one would
  // also trip it.
  EXPECT_EQ(reply.dump().find(' '), std::string::npos) << "compact form has no spaces";
}

std::string nested(int levels) {
  // One object plus levels - 1 arrays, so nested(3) is {"extra": [[]], "language": "en"}, three
  // levels deep. The reader accepts 128 levels and refuses 129.
  std::string open(levels - 1, '['), close(levels - 1, ']');
  return "{\"extra\": " + open + close + ", \"language\": \"en\"}";
}

// The array form with that many values: "en" first, then a value of each key's own type (the
// variant's alternatives: text, boolean, integer, list), and null past the 36 keys.
std::string array_of(std::size_t elements) {
  static constexpr const char* kSample[] = {"\"x\"", "false", "7", "[]"};
  std::string text = "[";
  for (std::size_t i = 0; i < elements; ++i) {
    if (i) text += ", ";
    if (i == 0) {
      text += "\"en\"";
    } else if (i < kSettingFields.size()) {
      // For example, array_of(3) gives ["en", "x", "x"], since the second and third fields are
      // texts.
      text += kSample[kSettingFields[i].member.index()];
    } else {
      // Elements past the table are null; array_of(37) is refused because the array form takes at
      // most one element per field.
      text += "null";
    }
  }
  return text + "]";
}

// check runs only on a successful read and reason only on a failed one; either may be left out.
struct ReaderCase {
  const char* name;
  std::string text;
  bool ok;
  std::function<bool(const Settings&)> check = nullptr;
  const char* reason = nullptr;  // a part of the failure's reason
};

TEST(SettingsReader, FileTextCases) {
  const Settings defaults = default_settings();
  const auto is_default = [&](const Settings& s) { return s == defaults; };
  const auto language_en = [&](const Settings& s) {
    Settings want = defaults;
    want.language = "en";
    return s == want;
  };
  // The inner lambda copies m, since m is the outer lambda's parameter and ends with each call,
  // while defaults outlives the case table and may be taken by reference.
  const auto minutes = [&](std::uint32_t m) {
    return [&defaults, m](const Settings& s) {
      Settings want = defaults;
      want.widgetRotationMinutes = m;
      return s == want;
    };
  };
  // Together the rows fix the file's rules. Missing keys keep their defaults, and unknown keys are
  // skipped whatever valid JSON they hold. Keys match exactly once escapes are decoded, and a
  // duplicate is refused. Types are never converted, and minutes must be a whole number within
  // u32, written without a fraction or exponent. Only an object or an array may stand at the top,
  // and nothing but white space may follow it.
  const std::vector<ReaderCase> cases = {
      {"empty object", "{}", true, is_default},
      {"empty array", "[]", true, is_default},
      {"white space around", " \t\r\n{}\r\n \t", true, is_default},
      {"only hotkey", R"({"hotkey": "Alt+X"})", true,
       [&](const Settings& s) {
         Settings want = defaults;
         want.hotkey = "Alt+X";
         return s == want;
       }},
      {"keys differing in case or with underscore are unknown",
       R"({"Language": "en", "app_icon": "x", "LANGUAGE": 1})", true, is_default},
      {"escaped key matches", R"({"lang\u0075age": "en"})", true, language_en},
      {"escapes in a text", R"({"language": "a\u00e9\ud83d\ude00\/\n"})", true,
       [&](const Settings& s) { return s.language == "aé😀/\n"; }},
      {"unknown key repeated", R"({"x": 1, "x": [2], "language": "en"})", true, language_en},
      {"unknown nested value",
       R"({"extra": {"a": [1, {"b": null, "c": -1.5e+3}]}, "language": "en"})", true, language_en},
      {"nesting of 128 levels", nested(128), true, language_en},
      {"minutes 0", R"({"widgetRotationMinutes": 0})", true, minutes(0)},
      {"minutes max", R"({"widgetRotationMinutes": 4294967295})", true, minutes(4294967295u)},
      {"array of one", R"(["en"])", true, language_en},
      {"array of 36", array_of(36), true,
       [](const Settings& s) {
         // array_of(36) puts "x", false and 7 at each position according to its type, so these
         // fields show that positions map to the right members, down to the last one.
         return s.language == "en" && s.appearance == "x" && !s.petEnabled &&
                s.widgetRotationMinutes == 7 && !s.commentsEnabled && s.syncProvider == "x";
       }},

      {"duplicate key", R"({"language": "en", "language": "en"})", false, nullptr,
       "duplicate field `language`"},
      {"duplicate after escapes", R"({"hotkey": "a", "hotk\u0065y": "b"})", false, nullptr,
       "duplicate field `hotkey`"},
      {"byte-order mark", "\xEF\xBB\xBF{}", false},
      {"language null", R"({"language": null})", false, nullptr,
       "invalid type: null, expected a string"},
      {"language number", R"({"language": 1})", false},
      {"tray as text", R"({"trayEnabled": "false"})", false, nullptr,
       "invalid type: string \"false\", expected a boolean"},
      {"tray as 0", R"({"trayEnabled": 0})", false},
      {"tray null", R"({"trayEnabled": null})", false},
      {"tags with number", R"({"shortcutTags": ["a", 1]})", false, nullptr,
       "invalid type: integer `1`, expected a string"},
      {"tags null", R"({"shortcutTags": null})", false},
      {"tags as text", R"({"shortcutTags": "a"})", false},
      {"minutes -1", R"({"widgetRotationMinutes": -1})", false, nullptr,
       "invalid value: integer `-1`, expected u32"},
      {"minutes 2^32", R"({"widgetRotationMinutes": 4294967296})", false},
      {"minutes huge", R"({"widgetRotationMinutes": 184467440737095516160})", false},
      {"minutes 30.5", R"({"widgetRotationMinutes": 30.5})", false},
      {"minutes 30.0", R"({"widgetRotationMinutes": 30.0})", false, nullptr,
       "invalid type: floating point `30.0`, expected u32"},
      {"minutes 3e1", R"({"widgetRotationMinutes": 3e1})", false},
      {"minutes as text", R"({"widgetRotationMinutes": "30"})", false},
      {"array of 37", array_of(37), false},
      {"array with a wrong type", R"(["en", "dark", "", "", "yes"])", false},
      {"a text", R"("settings")", false, nullptr, "expected struct Settings"},
      {"a number", "5", false, nullptr, "expected struct Settings"},
      {"null", "null", false, nullptr, "expected struct Settings"},
      {"nothing", "", false},
      {"only white space", " \n ", false},
      {"trailing junk", "{} x", false},
      {"second value", "{}{}", false},
      {"unclosed", R"({"language": "en")", false},
      {"trailing comma", R"({"language": "en",})", false},
      {"malformed unknown value", R"({"extra": [1,], "language": "en"})", false},
      {"unknown value not a literal", R"({"extra": tru})", false},
      {"number with leading zero", R"({"extra": 01})", false},
      {"number without digits", R"({"extra": -})", false},
      {"single quotes", R"({'language': 'en'})", false},
      {"comment", "{} // done", false},
      {"raw control character", "{\"language\": \"a\tb\"}", false},
      {"lone surrogate", R"({"extra": "\ud800"})", false},
      {"invalid escape", R"({"language": "\x41"})", false},
      {"ill-formed UTF-8", "{\"language\": \"\xC3\x28\"}", false},
      {"overlong UTF-8", "{\"language\": \"\xC0\xAF\"}", false},
      {"UTF-8 surrogate", "{\"language\": \"\xED\xA0\x80\"}", false},
      {"nesting of 129 levels", nested(129), false, nullptr, "recursion limit"},
      {"non-string key", R"({1: "en"})", false},
  };
  for (const ReaderCase& c : cases) {
    auto r = settings_from_file_text(c.text);
    EXPECT_EQ(r.has_value(), c.ok) << c.name << ": " << (r ? "read" : r.error());
    if (r && c.check) {
      EXPECT_TRUE(c.check(*r)) << c.name;
    }
    // File rows match the reason as a part of the message; ValueCases below compares the whole
    // message.
    if (!r && c.reason) {
      EXPECT_NE(r.error().find(c.reason), std::string::npos) << c.name << ": " << r.error();
    }
  }
}

TEST(SettingsReader, ParseSettingsStopsAfterTheValue) {
  // The value reader of the file leaves what follows to its caller.
  auto r = parse_settings(R"({"language": "en"} trailing)");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->language, "en");
  // settings_from_file_text refuses the same text, since it allows only white space after the
  // value, as the next line shows with newline, spaces, return and tab.
  EXPECT_FALSE(settings_from_file_text(R"({"language": "en"} trailing)"));
  EXPECT_TRUE(settings_from_file_text("{\"language\": \"en\"}\n  \r\n\t"));
}

TEST(SettingsReader, ValueCases) {
  struct Case {
    const char* name;
    Json value;
    bool ok;
    const char* reason = nullptr;
  };
  // The Json is already built here, so syntax, escapes and nesting play no part. Json{{..., 12}}
  // is built from an int, and it must be accepted like the number a parse gives.
  const std::vector<Case> cases = {
      {"empty object", Json::object(), true},
      {"empty array", Json::array(), true},
      {"unknown keys", Json::parse(R"({"Language": 1, "extra": {"deep": [null]}})"), true},
      {"minutes 0", Json::parse(R"({"widgetRotationMinutes": 0})"), true},
      {"minutes max", Json::parse(R"({"widgetRotationMinutes": 4294967295})"), true},
      {"minutes as signed int", Json{{"widgetRotationMinutes", 12}}, true},
      {"array of 36", Json::parse(array_of(36)), true},
      {"language null", Json::parse(R"({"language": null})"), false,
       "invalid type: null, expected a string"},
      {"tray as text", Json::parse(R"({"trayEnabled": "false"})"), false,
       "invalid type: string \"false\", expected a boolean"},
      {"tags with number", Json::parse(R"({"shortcutTags": [1]})"), false,
       "invalid type: integer `1`, expected a string"},
      {"tags null", Json::parse(R"({"shortcutTags": null})"), false,
       "invalid type: null, expected a sequence"},
      {"minutes -1", Json::parse(R"({"widgetRotationMinutes": -1})"), false,
       "invalid value: integer `-1`, expected u32"},
      {"minutes 2^32", Json::parse(R"({"widgetRotationMinutes": 4294967296})"), false,
       "invalid value: integer `4294967296`, expected u32"},
      {"minutes 30.5", Json::parse(R"({"widgetRotationMinutes": 30.5})"), false},
      {"minutes 30.0", Json::parse(R"({"widgetRotationMinutes": 30.0})"), false,
       "invalid type: floating point `30.0`, expected u32"},
      {"array of 37", Json::parse(array_of(37)), false},
      {"a text", Json("settings"), false,
       "invalid type: string \"settings\", expected struct Settings"},
      {"null", Json(nullptr), false, "invalid type: null, expected struct Settings"},
      {"a boolean", Json(true), false, "invalid type: boolean `true`, expected struct Settings"},
  };
  for (const Case& c : cases) {
    auto r = settings_from_value(c.value);
    EXPECT_EQ(r.has_value(), c.ok) << c.name << ": " << (r ? "read" : r.error());
    if (!r && c.reason) {
      EXPECT_EQ(r.error(), c.reason) << c.name;
    }
  }
  auto en = settings_from_value(Json::parse(R"(["en"])"));
  ASSERT_TRUE(en);
  Settings want;
  want.language = "en";
  EXPECT_EQ(*en, want);
}

// dir refers into temp, which is declared first and so is constructed first. Each test builds its
// own fixture and so gets its own TempDir.
struct SettingsDir : ::testing::Test {
  TempDir temp{"tessary-settings"};
  const std::filesystem::path& dir = temp.path();
};

TEST_F(SettingsDir, SaveWritesThroughATemporaryFileAndReadsBack) {
  const Settings settings = unusual_settings();
  write_file_text(dir / "settings.json", "old");
  save_settings_file(dir, settings);
  EXPECT_EQ(read_file_text(dir / "settings.json"), settings_file_text(settings));
  EXPECT_FALSE(std::filesystem::exists(dir / "settings.json.tmp"));
  auto back = read_settings_file(dir / "settings.json");
  ASSERT_TRUE(back) << back.error().text;
  EXPECT_EQ(*back, settings);
}

TEST_F(SettingsDir, FailedWritesAreDroppedOrReported) {
  const Settings settings = default_settings();
  // In a missing directory the temporary file cannot be created. save_settings_file swallows that
  // failure, while write_settings_file below returns it, with the temporary file's path in the
  // text.
  save_settings_file(dir / "missing", settings);  // nothing to see, nothing thrown
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  auto r = write_settings_file(dir / "missing", settings);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("settings.json.tmp"), std::string::npos) << r.error();

  // A failed rename names the file, removes the temporary file and leaves what is in the way.
  std::filesystem::create_directories(dir / "settings.json" / "blocker");
  // settings.json is now a directory that is not empty, so the temporary file is written but
  // renaming it over that path fails.
  r = write_settings_file(dir, settings);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with((dir / "settings.json").string() + ": ")) << r.error();
  EXPECT_FALSE(std::filesystem::exists(dir / "settings.json.tmp"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "settings.json" / "blocker"));
}

// read_settings_file tells a missing file (Missing) from one it cannot parse (Unreadable).
// Anything other than white space after the value makes the file unparsable.
TEST_F(SettingsDir, UnreadableOrInvalidFilesFail) {
  auto missing = read_settings_file(dir / "settings.json");
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, SettingsFileFailure::Missing);
  write_file_text(dir / "settings.json", "{\"language\": \"en\"}\n");
  auto ok = read_settings_file(dir / "settings.json");
  ASSERT_TRUE(ok) << ok.error().text;
  EXPECT_EQ(ok->language, "en");
  write_file_text(dir / "settings.json", "{\"language\": \"en\"}\nx");
  auto invalid = read_settings_file(dir / "settings.json");
  EXPECT_FALSE(invalid);
  EXPECT_EQ(invalid.error().kind, SettingsFileFailure::Unreadable);
}

}  // namespace
}  // namespace tessary
