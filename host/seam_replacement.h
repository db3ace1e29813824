#ifndef GEOSHIFT_HOST_SEAM_REPLACEMENT_H_
#define GEOSHIFT_HOST_SEAM_REPLACEMENT_H_

#include <utility>

namespace geoshift {

// Where a test's replacement of one of the host's seams (the files, the clock, the
// settings store, the error texts, the standard streams, the fault report) is installed:
// each seam's Replace function hands it here, and the seam's functions ask here whether one
// is in use. One slot per seam, for the process. When none is, a seam's functions do the
// host's work themselves, never through the interface: a call through an interface costs
// more than the check where the clock is read, and changes how the link inlines the hot
// steps of a line around the code that calls it. Only the file system is always used
// through its interface (TheFileSystem()): each of its calls moves a window of bytes.
template <typename Seam>
class SeamReplacement {
 public:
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
