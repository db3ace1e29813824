/*
 * Checks how locale names and codesets are judged. Two of the tests pass what is judged as an
 * argument; the messages test goes through the process environment, so a guard object sets the
 * variables for each case and restores them at the end of its scope.
 */
#include "host/locale_setup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace geoshift {
namespace {

TEST(LocaleNameIsUtf8, ReadsTheCodesetAfterTheDot) {
  struct Case {
    const char* name;
    bool utf8;
  };
  // In "de_DE.UTF-8@euro" the dot is at 5 and the '@' at 11, so 11 - 5 - 1 = 5 characters,
  // "UTF-8", are compared.
  const Case cases[] = {
      {"ja_JP.UTF-8", true},
      {"en_US.utf8", true},
      {"C.UTF-8", true},
      {"de_DE.UTF-8@euro", true},
      {"ja_JP.eucJP", false},
      {"C", false},
      {"POSIX", false},
      {"UTF-8", false},  // no dot: a language called so, not a codeset
      {"", false},
      {"ja_JP.UTF-16", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LocaleNameIsUtf8(c.name), c.utf8) << c.name;
}

TEST(CodesetShowsJapanese, TellsCodesetsThatHoldJapaneseFromThoseThatDoNot) {
  EXPECT_TRUE(CodesetShowsJapanese("UTF-8"));
  EXPECT_TRUE(CodesetShowsJapanese("EUC-JP"));
  EXPECT_TRUE(CodesetShowsJapanese("SHIFT_JIS"));
  EXPECT_FALSE(CodesetShowsJapanese("ANSI_X3.4-1968"));  // the C locale's
  EXPECT_FALSE(CodesetShowsJapanese("ISO-8859-1"));
}

}  // namespace
}  // namespace geoshift

namespace geoshift {
namespace {

// The environment's locale variables for one case, put back afterwards.
class LocaleVariables {
 public:
  // A null argument unsets its variable, while "" sets it to an empty value. The old values are
  // saved before the first change, nullopt standing for a variable that was not set.
  LocaleVariables(const char* all, const char* messages, const char* lang) {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    Set("LC_ALL", all);
    Set("LC_MESSAGES", messages);
    Set("LANG", lang);
  }
  ~LocaleVariables() {
    for (size_t i = 0; i < saved_.size(); ++i)
      Set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }

 private:
  static void Set(const char* name, const char* value) {
    if (value == nullptr) {
      unsetenv(name);
    } else {
      // The 1 lets the value replace one already there; with 0 the caller's own environment would
      // decide the case.
      setenv(name, value, 1);
    }
  }
  // The destructor pairs saved_ with these names by index, so both keep this order.
  static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::optional<std::string>> saved_;
};

TEST(MessagesAreJapanese, FollowsLcAllThenLcMessagesThenLang) {
  struct Case {
    const char* all;
    const char* messages;
    const char* lang;
    bool japanese;
  };
  // An empty LC_ALL is passed over, so LC_MESSAGES decides the fourth case; "jam_XX.UTF-8" fails
  // because "ja" must be the whole name or be followed by '_' or '.'.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, false},
      {"C", nullptr, "ja_JP.UTF-8", false},
      {"ja_JP.UTF-8", "C", "C", true},
      {"", "ja_JP.eucJP", "C.UTF-8", true},
      {nullptr, "en_US.UTF-8", "ja_JP.UTF-8", false},
      {nullptr, nullptr, "ja", true},
      {nullptr, nullptr, "ja_JP", true},
      {nullptr, nullptr, "jam_XX.UTF-8", false},
      {nullptr, nullptr, "C.UTF-8", false},
  };
  for (const Case& c : cases) {
    LocaleVariables variables(c.all, c.messages, c.lang);
    EXPECT_EQ(MessagesAreJapanese(), c.japanese)
        << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

}  // namespace
}  // namespace geoshift
