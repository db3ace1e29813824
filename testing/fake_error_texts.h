#ifndef GEOSHIFT_TESTING_FAKE_ERROR_TEXTS_H_
#define GEOSHIFT_TESTING_FAKE_ERROR_TEXTS_H_

// For tests only: an error-text catalogue holding the texts the test gives, in place of the
// host's for the object's lifetime, so that a report's text is known without a library
// built, found and trusted, and a missing catalogue is one flag away.

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/catalogue_loader.h"

namespace geoshift {

class FakeErrorTexts final : public ErrorTextCatalogue {
 public:
  explicit FakeErrorTexts(std::map<int, std::string> texts = {})
      : texts_(std::move(texts)), replaced_(ReplaceErrorTextCatalogue(this)) {}
  ~FakeErrorTexts() override { ReplaceErrorTextCatalogue(replaced_); }
  FakeErrorTexts(const FakeErrorTexts&) = delete;
  FakeErrorTexts& operator=(const FakeErrorTexts&) = delete;

  // As the library answers: a text is given only when it fits the buffer with its NUL.
  CatalogueAnswer Ask(int error, size_t bufferSize) override {
    bufferSizesAsked.push_back(bufferSize);
    CatalogueAnswer answer;
    if (!loads) return answer;
    answer.loaded = true;
    const auto text = texts_.find(error);
    if (text != texts_.end() && text->second.size() < bufferSize) answer.text = text->second;
    return answer;
  }

  // false: the catalogue cannot be had (missing, refused, cut short).
  bool loads = true;
  // The buffer of every question, in order.
  std::vector<size_t> bufferSizesAsked;

 private:
  std::map<int, std::string> texts_;
  ErrorTextCatalogue* replaced_;
};

}  // namespace geoshift

#endif  // GEOSHIFT_TESTING_FAKE_ERROR_TEXTS_H_
