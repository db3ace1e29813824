#ifndef GEOSHIFT_RUN_ERROR_RECORD_H_
#define GEOSHIFT_RUN_ERROR_RECORD_H_

namespace geoshift {

// Writes the host's own error value (errno) as APIERR into the error record, when a host
// failure is translated into an error number.
void RecordHostError(int hostError);

}  // namespace geoshift

#endif  // GEOSHIFT_RUN_ERROR_RECORD_H_
