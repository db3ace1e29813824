#ifndef GEOSHIFT_HOST_SEAM_REPLACEMENT_H_
#define GEOSHIFT_HOST_SEAM_REPLACEMENT_H_

#include <utility>

namespace geoshift {

// Where a test's replacement of one of the host's seams (the files, the clock, the
// settings store, ...) is installed: each seam's Replace function hands it here, and its
// accessor asks here which implementation is in use. One slot per seam, for the process.
template <typename Seam>
class SeamReplacement {
 public:
  // The replacement when one is installed, else the host's own.
  Seam& InUse(Seam& hostOwn) const { return replacement_ != nullptr ? *replacement_ : hostOwn; }
  // The replacement installed; nullptr when the host's own is in use.
  Seam* Installed() const { return replacement_; }
  // Installs replacement (nullptr: the host's own again) and returns the one it replaces
  // (nullptr when that was the host's own), so that installing the result restores it.
  Seam* Replace(Seam* replacement) { return std::exchange(replacement_, replacement); }

 private:
  Seam* replacement_ = nullptr;
};

}  // namespace geoshift

#endif  // GEOSHIFT_HOST_SEAM_REPLACEMENT_H_
