// Samples as a FLAC file (16-bit, mono, kSampleRate), written by libsndfile: lossless
// and about half a WAV's size, and every browser's <audio> plays it.
//
// Example:
//   std::string error;
//   if (!write_flac("out/town.flac", samples, &error)) ...   // error: libsndfile's reason
#ifndef TOOLS_SOUNDCHECK_FLAC_FILE_H_
#define TOOLS_SOUNDCHECK_FLAC_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace ostinato {

// Whether this libsndfile writes FLAC: Debian's does; one built without its external
// codecs (as the Windows build's is) does not.
bool flac_supported();

// Writes samples to the file at path (not standard output). False with the reason in
// error when that fails; a file begun is then removed.
bool write_flac(const std::string& path, const std::vector<int16_t>& samples,
                std::string* error);

}  // namespace ostinato

#endif  // TOOLS_SOUNDCHECK_FLAC_FILE_H_
