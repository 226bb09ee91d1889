// The room rule of the game's own image (Engine::grows_into_free_space_only). The game
// packs song tables back to back and keeps its free space as 0xff bytes, so a song table
// may grow past its footprint (the bytes its songs took when the image was loaded) only
// into bytes that held 0xff at load and that no other structure of the image uses.
//
// When a table does not fit there, the game's image may still hold free runs elsewhere in
// the music bank: free_bytes gives them, and smallest_run picks one.
//
// Example: an overworld table loaded from 0x1a000-0x1a3c9 and to be written up to 0x1a3ca,
// where the town table begins, gives
//   Song table Overworld at 0x01a000 grows past the bytes that its songs took when the
//   image was loaded (0x01a000-0x01a3c9) into bytes that are not free: it needs 971 bytes,
//   and 970 are available; 0x01a3ca held 0x08 when the image was loaded
#ifndef OSTINATO_LAYOUT_ROOM_H_
#define OSTINATO_LAYOUT_ROOM_H_

#include <optional>
#include <string>
#include <vector>

#include "ostinato/image/byte_set.h"
#include "ostinato/image/image.h"
#include "ostinato/layout/layout.h"
#include "ostinato/image/region.h"
#include "ostinato/image/util.h"

namespace ostinato {

// Why the table that messages call table_text ("Song table Overworld at 0x01a000"), to be
// written over written, does not fit the room of image, footprint being the bytes its
// songs took when the image was loaded: each of its bytes outside the footprint must have
// held 0xff at load (Image::was_free) and lie in none of used. Empty when it fits;
// otherwise the figures and the first byte that is not room. The footprint is named by its
// runs, or, for more than three, by its span and their number.
std::string room_refusal(const Image& image, const std::string& table_text,
                         const Region& written, const ByteSet& footprint,
                         const std::vector<UsedBytes>& used);
// The same for bytes written wherever they lie: the figures count the bytes of written
// before the first byte that is not room.
std::string room_refusal(const Image& image, const std::string& table_text,
                         const ByteSet& written, const ByteSet& footprint,
                         const std::vector<UsedBytes>& used);
// Whether every byte of written is in footprint, when room_refusal has nothing to say
// whatever else the image holds.
bool within_footprint(const ByteSet& written, const ByteSet& footprint);
// That refusal without the table's text in front (" grows past ..."), empty when the
// bytes fit: for a caller that names the table only once they do not.
std::string room_refusal_reason(const Image& image, const ByteSet& written,
                                const ByteSet& footprint, const std::vector<UsedBytes>& used);

// What else in the image the table of owner (planned in layout or not) must leave alone: the other
// tables as loaded (the bytes they owned, MusicState::owned) and as planned, the pitch
// table as written and the other structures of the game (known_structures). For a null
// owner, every table's bytes too.
std::vector<UsedBytes> used_by_others(const MusicState& state, const Layout& layout,
                                      const SongTable* owner);
// The bytes of used, as one set.
ByteSet taken_bytes(const std::vector<UsedBytes>& used);

// The free bytes of bank: those that held 0xff at load, and those of own (a table's own
// footprint), that lie in none of the taken bytes. bank_free is the bank's free space at
// load as Image::free_space_in gives it (such as MusicState::bank_free for kMusicBank),
// taken the bytes that others use (taken_bytes).
ByteSet free_bytes(const ByteSet& bank_free, const Region& bank, const ByteSet& taken,
                   const ByteSet& own);
// The smallest of runs that holds size bytes, the lowest of equal ones; none when no run
// does.
std::optional<Region> smallest_run(const std::vector<Region>& runs, uint64_t size);
// The largest of runs, the lowest of equal ones; an empty region when there are none.
Region largest_run(const std::vector<Region>& runs);

}  // namespace ostinato

#endif  // OSTINATO_LAYOUT_ROOM_H_
