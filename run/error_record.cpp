#include "run/error_record.h"

namespace geoshift {

// Minimal form until the run control's error record exists: the value goes nowhere.
void RecordHostError(int) {}

}  // namespace geoshift
