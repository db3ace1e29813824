#ifndef GEOSHIFT_HOST_FILTER_STAGING_H_
#define GEOSHIFT_HOST_FILTER_STAGING_H_

#include <string>

namespace geoshift {

// A private folder (mode 0700, under $TMPDIR or /tmp) where a map read from standard input
// is converted as a file, so that the conversion is the file form's to the byte, the
// parallel one that reads its map by offsets included; it goes away with every file in it.
class StagingFolder {
 public:
  StagingFolder();
  ~StagingFolder();
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  // Empty when no folder could be made.
  const std::string& path() const { return path_; }
  // Removes the folder and every file in it now (the destructor does it otherwise).
  void Remove();

 private:
  std::string path_;
};

// Standard input to its end, into the new file at path; 0 or the errno value, EINTR when a
// stop signal (SIGINT, SIGTERM, ...) arrived under the console's handlers (HoldConsoleSignals)
// before the end.
int SaveStandardInput(const std::string& path);
// The file at path, whole, onto standard output, and folder removed as soon as the file is
// open; 0 or the errno value (ENOENT: no file). The signals that stop a run (SIGINT,
// SIGTERM, SIGHUP) are held while the bytes are sent, so that a new map is sent whole or not
// at all; one that came meanwhile takes effect right after.
int SendFileToStandardOutput(const std::string& path, StagingFolder& folder);

}  // namespace geoshift

#endif  // GEOSHIFT_HOST_FILTER_STAGING_H_
