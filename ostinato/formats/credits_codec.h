// The end credits in the image: the credits table, the screen-text records it points at
// and the game's character encoding of their text (credits_codec.cc describes the bytes).
//
// Example:
//   Credits credits = read_credits(image, kCreditsTableAddress);
//   credits.texts[0].line1 = "NEW NAME";
//   const ByteSet room = credits_room(image, kCreditsTableAddress);
//   write_credits(image, credits, kCreditsTableAddress,
//                 credits_room_end(room, kCreditsTableAddress));
#ifndef OSTINATO_FORMATS_CREDITS_CODEC_H_
#define OSTINATO_FORMATS_CREDITS_CODEC_H_

#include <string>

#include "ostinato/image/byte_set.h"
#include "ostinato/music/credits.h"
#include "ostinato/image/image.h"
#include "ostinato/image/util.h"

namespace ostinato {

// The credits table: nine entries of two little-endian pointers (title, lines).
constexpr Address kCreditsTableAddress{0x15259};

// The text of the screen-text record at a (its 0x22 byte); empty when there is none.
// Logs a character that does not decode at ERROR.
std::string read_string(const Image& image, Address a);
// Writes the length byte at a and the encoded text behind it; the address after it.
Address write_string(Image& image, Address a, const std::string& text);
// The nine entries of the credits table at table.
Credits read_credits(const Image& image, Address table);
// The room of the credits table at table: the bytes that read_credits looks at (the
// table, each record whole, and each byte looked at that holds no record), each with the
// 0xff bytes right behind it. Bytes between them that no record uses are not room.
ByteSet credits_room(const Image& image, Address table);
// The end (exclusive) of the run of room that starts at table; table itself when the room
// does not hold it.
Address credits_room_end(const ByteSet& room, Address table);
// The end (exclusive) of what write_credits writes for credits at table in a room that
// ends at room_end; table itself when they do not fit and it writes nothing.
Address credits_write_end(const Credits& credits, Address table, Address room_end);
// Writes the credits table at table and the text groups right behind it, when they fit
// the room up to room_end; otherwise writes nothing and logs a WARNING.
void write_credits(Image& image, const Credits& credits, Address table, Address room_end);

}  // namespace ostinato

#endif  // OSTINATO_FORMATS_CREDITS_CODEC_H_
