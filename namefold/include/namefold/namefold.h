#pragma once

// Names as the instrument's display shows them: printable ASCII.
//
// A name's bytes are read one character at a time: a well-formed UTF-8
// sequence (shortest form, no surrogates, at most U+10FFFF) is one character,
// and every other byte is one Latin-1 character, so names from any system and
// names cut inside a character both read as far as they go. Printable ASCII
// (space to tilde) stays; U+00A0 to U+017F become their ASCII letters (an
// accent is left off, ß becomes ss, Æ AE, U+00A0 a space, U+00D7 an x; the
// other signs are left out); every other character is left out.

#include <cstddef>
#include <string>
#include <string_view>

// MinGW's <ctype.h>, which <string> brings in, defines toascii() as a macro.
#ifdef toascii
#undef toascii
#endif

namespace namefold {

// The printable ASCII of a name.
std::string toascii(std::string_view text);

// At most the first `length` characters of an ASCII text.
std::string cut(std::string_view ascii, std::size_t length);

// True when an ASCII name is empty or only spaces: it names nothing.
bool isblank(std::string_view ascii);

// A name as a song takes it: folded and cut to `length`; "" when that is
// empty or only spaces.
std::string songname(std::string_view text, std::size_t length);

// Which characters part the folders of a path: '/' everywhere, and on
// Windows also '\'.
enum class Separators { slash, slashorbackslash };
#ifdef _WIN32
constexpr Separators nativeseparators = Separators::slashorbackslash;
#else
constexpr Separators nativeseparators = Separators::slash;
#endif

// A path's last component without its last extension, bytes as they are:
// "dir/pop909_049.mid" -> "pop909_049", "Ode.MID" -> "Ode", "x.tar.mid" ->
// "x.tar", "song." -> "song"; a name whose only dot is its first character
// is kept whole (".mid" -> ".mid"). "dir/" -> "".
std::string_view stem(std::string_view path, Separators separators = nativeseparators);

// The song name a MIDI file's name gives: songname(stem(path), length).
// Standard input has no file name: callers pass nothing for it.
std::string songnamefromfile(std::string_view path, std::size_t length, Separators separators = nativeseparators);

} // namespace namefold
