#ifndef GEOSHIFT_TESTING_IN_LOCALE_H_
#define GEOSHIFT_TESTING_IN_LOCALE_H_

#include <clocale>
#include <string>

namespace geoshift {

// Runs a test in the locale given, then puts the previous one back.
class InLocale {
 public:
  explicit InLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
    available_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~InLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
  InLocale(const InLocale&) = delete;
  InLocale& operator=(const InLocale&) = delete;
  bool available() const { return available_; }

 private:
  std::string previous_;
  bool available_ = false;
};

}  // namespace geoshift

#endif  // GEOSHIFT_TESTING_IN_LOCALE_H_
