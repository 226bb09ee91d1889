// Logging at INFO without formatting messages that nobody will see.
//
// Abseil's LOG(INFO) builds every message, streaming each value into its buffer, and
// drops it only at the end when INFO is below the minimum log level (--minloglevel=1 or
// more). LOG_IF with info_logged() evaluates nothing of the message in that case:
//
//   LOG_IF(INFO, info_logged()) << "Found note " << note;
#ifndef OSTINATO_IMAGE_LOGGING_H_
#define OSTINATO_IMAGE_LOGGING_H_

#include "absl/log/globals.h"
#include "absl/log/log.h"

namespace ostinato {

// Whether an INFO message would be logged: INFO is at or above the minimum log level.
inline bool info_logged() { return absl::MinLogLevel() <= absl::LogSeverityAtLeast::kInfo; }

}  // namespace ostinato

#endif  // OSTINATO_IMAGE_LOGGING_H_
