/*
 * Runs a table of errno values and operations through ErrorForHostError and compares each result
 * with the expected error number.
 */
#include "files/host_errors.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace geoshift {
namespace {

TEST(ErrorForHostError, MapsByMeaning) {
  struct Row {
    int hostError;
    HostOperation operation;
    uint16_t error;
  };
  // Expected errors are literal numbers, so renumbering a constant behind the mapping fails here.
  // EIO has a row per operation because its result alone depends on it; EXDEV and 0 match no
  // mapping row and fall through to 27.
  const Row rows[] = {
      {ENOENT, HostOperation::kOpen, 63},      {ENOTDIR, HostOperation::kOpen, 63},
      {EEXIST, HostOperation::kOpen, 64},      {EACCES, HostOperation::kOpen, 75},
      {EPERM, HostOperation::kOpen, 75},       {EISDIR, HostOperation::kOpen, 75},
      {EWOULDBLOCK, HostOperation::kOpen, 75}, {EROFS, HostOperation::kOpen, 73},
      {EMFILE, HostOperation::kOpen, 66},      {ENFILE, HostOperation::kOpen, 66},
      {ENOMEM, HostOperation::kOpen, 7},       {ENAMETOOLONG, HostOperation::kOpen, 61},
      {EINVAL, HostOperation::kRead, 5},       {EILSEQ, HostOperation::kOpen, 55},
      {ENOSPC, HostOperation::kWrite, 67},     {EDQUOT, HostOperation::kWrite, 67},
      {EIO, HostOperation::kWrite, 67},        {EIO, HostOperation::kRead, 54},
      {EIO, HostOperation::kOpen, 27},         {EXDEV, HostOperation::kOpen, 27},
      {0, HostOperation::kOpen, 27},
  };
  for (const Row& row : rows) {
    // A mismatch does not stop the loop, so the message identifies the row; the operation prints
    // as 0 for open, 1 for read, 2 for write.
    EXPECT_EQ(ErrorForHostError(row.hostError, row.operation), row.error)
        << "errno " << row.hostError << " during operation " << static_cast<int>(row.operation);
  }
}

}  // namespace
}  // namespace geoshift
