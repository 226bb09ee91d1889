// Reading the title-screen table's songs in the title engine's format (title_format.h): a
// song's sequence from its slot, each distinct record once, and its four channels, each
// channel's length carried from pattern to pattern in playing order as the engine carries
// it.
//
// Example:
//   const TitleTables tables = TitleTables::read(image);
//   const TitleReader reader(image, tables);
//   Song intro = reader.read_song(Address(0x184da), Byte(0), nullptr);
#ifndef OSTINATO_FORMATS_TITLE_READER_H_
#define OSTINATO_FORMATS_TITLE_READER_H_

#include <array>

#include "ostinato/image/image.h"
#include "ostinato/music/pattern.h"
#include "ostinato/image/region.h"
#include "ostinato/music/song.h"
#include "ostinato/formats/title_format.h"
#include "ostinato/formats/title_tables.h"
#include "ostinato/image/util.h"

namespace ostinato {

class TitleReader {
 public:
  // Valid while image and tables live, unchanged.
  TitleReader(const Image& image, const TitleTables& tables)
      : image_(image), channels_(image, tables) {}

  // The song in slot of the title-screen table at table; every byte read is added to
  // *touched when touched is not null.
  Song read_song(Address table, Byte slot, ByteSet* touched) const;
  // The pattern whose record starts at address, each channel's length coming in as
  // (*lengths)[channel] (0: none set yet) and left there as its bytes leave it.
  Pattern read_pattern(Address address, std::array<int, 4>* lengths, ByteSet* touched) const;

 private:
  const Image& image_;
  TitleChannelReader channels_;
};

}  // namespace ostinato

#endif  // OSTINATO_FORMATS_TITLE_READER_H_
