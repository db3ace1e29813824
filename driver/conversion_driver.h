#ifndef GEOSHIFT_DRIVER_CONVERSION_DRIVER_H_
#define GEOSHIFT_DRIVER_CONVERSION_DRIVER_H_

namespace geoshift {

// The tool's main routine: the dialogue, the files, the header copy and the data loop.
// Never returns: its last statement is the end statement.
void runConversion();

}  // namespace geoshift

#endif  // GEOSHIFT_DRIVER_CONVERSION_DRIVER_H_
