// The encoding of a music text, told by its first line: ASCII or UTF-8 are read (a UTF-8
// byte-order mark is skipped); UTF-16 and UTF-32, which a common Windows shell writes with
// ">", are refused, known by their byte-order marks or by NUL bytes in the first line.
#ifndef OSTINATO_MUSIC_TEXT_TEXT_ENCODING_H_
#define OSTINATO_MUSIC_TEXT_TEXT_ENCODING_H_

#include <string>

namespace ostinato {

// Removes a UTF-8 byte-order mark from the start of *first_line. Returns the empty string
// when the text can be read, otherwise why not ("the music text is UTF-16 ...: save it as
// UTF-8 or ASCII"; a ROM image's header, "this is a ROM image ...").
std::string check_encoding(std::string* first_line);

}  // namespace ostinato

#endif  // OSTINATO_MUSIC_TEXT_TEXT_ENCODING_H_
