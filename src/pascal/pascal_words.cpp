/*
 * Recognises Pascal words in any letter case and answers which of them are reserved in a compiler
 * mode or serve as directives. The tables are built at compile time from one word list, so nothing
 * here changes at run time and no call has to come first. A name goes through LookupWord, which
 * rejects most non-words by length, first letter and last letter before it hashes and probes. The
 * Word it returns is then the input to WordText and the classification functions, which depend
 * only on their arguments.
 */
#include "pascal/pascal_words.h"

#include <array>

namespace codeglow::pascal {

namespace {

// Indexed by the value of Word: LookupWord casts an index straight back to the enum, so the list
// must keep the enumerators' order. Entry 0 is the empty text that goes with Word::None. The other
// texts must be lower case and start with a letter, or LookupWord could not match them.
constexpr std::array<std::string_view, static_cast<std::size_t>(Word::Count)> kTexts = {
    "",
#define CODEGLOW_PASCAL_WORD_TEXT(name, text) text,
    CODEGLOW_PASCAL_WORDS(CODEGLOW_PASCAL_WORD_TEXT)
#undef CODEGLOW_PASCAL_WORD_TEXT
};

constexpr std::size_t kLongest = [] {
    std::size_t longest = 0;
    for (std::string_view text : kTexts) {
        longest = text.size() > longest ? text.size() : longest;
    }
    return longest;
}();

// Words are found in an open-addressed table of 512 slots by an FNV-1a hash of their
// lower-case bytes; a slot holds a word's index, 0 when empty.
constexpr std::size_t kSlots = 512;

// The product wraps modulo 2^32, as unsigned arithmetic does. Building the table and looking a
// word up both use this step, so a change here keeps them in agreement.
constexpr std::uint32_t HashStep(std::uint32_t hash, unsigned char c) {
    return (hash ^ c) * 16777619u;
}

constexpr std::uint32_t kHashStart = 2166136261u;

// An index has to fit in a byte: word 256 would be stored as 0 and its slot would look empty. That
// limit also leaves at least 257 slots free, so probing always reaches an empty one.
constexpr std::array<std::uint8_t, kSlots> kTable = [] {
    std::array<std::uint8_t, kSlots> table{};
    for (std::size_t w = 1; w < kTexts.size(); ++w) {
        std::uint32_t hash = kHashStart;
        for (char c : kTexts[w]) {
            hash = HashStep(hash, static_cast<unsigned char>(c));
        }
        std::size_t slot = hash % kSlots;
        // A collision moves on to the next slot, wrapping from 511 to 0. LookupWord must walk the
        // same way to find the word again.
        while (table[slot] != 0) {
            slot = (slot + 1) % kSlots;
        }
        table[slot] = static_cast<std::uint8_t>(w);
    }
    return table;
}();

// The byte as a word's text has it: a-z, 0-9 and _ as they are, A-Z lowered, 0 for any
// other byte.
constexpr std::array<char, 256> kFold = [] {
    std::array<char, 256> fold{};
    for (int c = 'a'; c <= 'z'; ++c) {
        fold[static_cast<std::size_t>(c)] = static_cast<char>(c);
        fold[static_cast<std::size_t>(c - 'a' + 'A')] = static_cast<char>(c);
    }
    for (int c = '0'; c <= '9'; ++c) {
        fold[static_cast<std::size_t>(c)] = static_cast<char>(c);
    }
    fold['_'] = '_';
    return fold;
}();

// For each first letter (its low five bits) and length, the last letters of the words
// like that (bit: the last letter's low five bits): most names are no word, and are told
// so from these alone.
using WordFilter = std::array<std::array<std::uint32_t, 32>, 32>;
// A set bit means only that a word may match. A last 6 (0x36) and a last v (0x76) both give bit
// 22, for instance, so the table still has to decide.
constexpr WordFilter kFilter = [] {
    WordFilter filter{};
    for (std::size_t w = 1; w < kTexts.size(); ++w) {
        const std::string_view text = kTexts[w];
        filter[static_cast<std::size_t>(text.front()) & 31u][text.size()] |=
            1u << (static_cast<unsigned>(text.back()) & 31u);
    }
    return filter;
}();
static_assert(kLongest < 32, "the filter has room for 31 bytes");

// Mode sets, one bit per CompilerMode.
constexpr std::uint8_t Bit(CompilerMode mode) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(mode));
}
// Bits 0 to 6. A further mode needs its bit added here, or the words reserved everywhere would not
// be reserved in it.
constexpr std::uint8_t kAllModes = 0x7f;
// The complement is an int with its high bits set; masking with kAllModes brings it back into a
// byte.
constexpr std::uint8_t kNotIso = kAllModes & ~Bit(CompilerMode::Iso);
constexpr std::uint8_t kClassModes =
    Bit(CompilerMode::ObjFpc) | Bit(CompilerMode::Delphi) | Bit(CompilerMode::DelphiUnicode);
constexpr std::uint8_t kFpcModes = Bit(CompilerMode::Fpc) | Bit(CompilerMode::ObjFpc);
constexpr std::uint8_t kPropertyModes = kClassModes | Bit(CompilerMode::Fpc);

// The modes in which a word is reserved, after Free Pascal's token table.
constexpr std::uint8_t ReservedModes(Word word) {
    switch (word) {
        case Word::And:
        case Word::Array:
        case Word::Begin:
        case Word::Case:
        case Word::Const:
        case Word::Div:
        case Word::Do:
        case Word::Downto:
        case Word::Else:
        case Word::End:
        case Word::File:
        case Word::For:
        case Word::Function:
        case Word::Goto:
        case Word::If:
        case Word::In:
        case Word::Label:
        case Word::Mod:
        case Word::Nil:
        case Word::Not:
        case Word::Of:
        case Word::Or:
        case Word::Packed:
        case Word::Procedure:
        case Word::Program:
        case Word::Record:
        case Word::Repeat:
        case Word::Set:
        case Word::Then:
        case Word::To:
        case Word::Type:
        case Word::Until:
        case Word::Var:
        case Word::While:
        case Word::With:
        case Word::Xor:
            return kAllModes;
        case Word::Asm:
        case Word::Otherwise:
        case Word::Shl:
        case Word::Shr:
        case Word::Unit:
        case Word::Uses:
        case Word::Object:
        case Word::String:
        case Word::Exports:
        case Word::Library:
        case Word::Inherited:
        case Word::Interface:
        case Word::Threadvar:
        case Word::Destructor:
        case Word::Constructor:
        case Word::Implementation:
        case Word::Resourcestring:
        case Word::Bitpacked:
            return kNotIso;
        case Word::As:
        case Word::Is:
        case Word::Class:
        case Word::Dispinterface:
        case Word::Try:
        case Word::Raise:
        case Word::Except:
        case Word::Finally:
            return kClassModes;
        case Word::Property:
        case Word::Initialization:
        case Word::Finalization:
            return kPropertyModes;
        case Word::Operator:
        case Word::Cppclass:
            return kFpcModes;
        default:
            // Word::None and words that are directives only, such as Cdecl, are reserved in no
            // mode.
            return 0;
    }
}

}  // namespace

Word LookupWord(std::string_view text) {
    // The upper bound keeps both the filter's column and the writes to lower within their arrays.
    if (text.empty() || text.size() > kLongest) {
        return Word::None;
    }
    const char first = kFold[static_cast<unsigned char>(text.front())];
    const char last = kFold[static_cast<unsigned char>(text.back())];
    // Digits, the underscore and 0 all sort below 'a', so this also rejects names that do not
    // start with a letter. For "END" the test reads row 5 (e), column 3 (the length) and bit 4
    // (d).
    if (first < 'a' || last == 0 ||
        (kFilter[static_cast<std::size_t>(first) & 31u][text.size()] >>
             (static_cast<unsigned>(last) & 31u) &
         1u) == 0) {
        return Word::None;
    }
    char lower[kLongest];
    std::uint32_t hash = kHashStart;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = kFold[static_cast<unsigned char>(text[i])];
        // The filter saw only the two ends, so a byte that no word can hold may still turn up in
        // between.
        if (c == 0) {
            return Word::None;
        }
        lower[i] = c;
        hash = HashStep(hash, static_cast<unsigned char>(c));
    }
    const std::string_view folded(lower, text.size());
    // Words are never removed from the table, so the first empty slot proves that the name is not
    // in it. Comparing the texts settles equal hashes and shared slots.
    for (std::size_t slot = hash % kSlots; kTable[slot] != 0; slot = (slot + 1) % kSlots) {
        if (kTexts[kTable[slot]] == folded) {
            return static_cast<Word>(kTable[slot]);
        }
    }
    return Word::None;
}

std::string_view WordText(Word word) {
    const auto index = static_cast<std::size_t>(word);
    return index < kTexts.size() ? kTexts[index] : std::string_view();
}

bool IsReserved(Word word, CompilerMode mode) {
    return (ReservedModes(word) & Bit(mode)) != 0;
}

bool IsHintDirective(Word word) {
    return word == Word::Deprecated || word == Word::Experimental || word == Word::Platform ||
           word == Word::Unimplemented || word == Word::Library;
}

bool IsRoutineDirective(Word word) {
    switch (word) {
        case Word::Abstract:
        case Word::Alias:
        case Word::Assembler:
        case Word::Cblock:
        case Word::Cdecl:
        case Word::Compilerproc:
        case Word::Cppdecl:
        case Word::Dispid:
        case Word::Dynamic:
        case Word::Enumerator:
        case Word::Export:
        case Word::External:
        case Word::Far:
        case Word::Far16:
        case Word::Final:
        case Word::Forward:
        case Word::Hardfloat:
        case Word::Inline:
        case Word::Internconst:
        case Word::Internproc:
        case Word::Interrupt:
        case Word::Iocheck:
        case Word::Local:
        case Word::Message:
        case Word::MsAbiCdecl:
        case Word::MsAbiDefault:
        case Word::Mwpascal:
        case Word::Near:
        case Word::Nostackframe:
        case Word::Noreturn:
        case Word::Oldfpccall:
        case Word::Optional:
        case Word::Overload:
        case Word::Override:
        case Word::Pascal:
        case Word::Public:
        case Word::Register:
        case Word::Reintroduce:
        case Word::Required:
        case Word::Rtlproc:
        case Word::Safecall:
        case Word::Saveregisters:
        case Word::Section:
        case Word::Softfloat:
        case Word::Static:
        case Word::Stdcall:
        case Word::Syscall:
        case Word::Systrap:
        case Word::SysvAbiCdecl:
        case Word::SysvAbiDefault:
        case Word::Varargs:
        case Word::Vectorcall:
        case Word::Virtual:
        case Word::Weakexternal:
        case Word::Winapi:
            return true;
        default:
            // Hint directives count as routine directives too. Library is among them although
            // ReservedModes also reserves it outside Iso mode, so callers must tell the two uses
            // apart by context.
            return IsHintDirective(word);
    }
}

// True for ObjFpc, Delphi and DelphiUnicode, the same set that reserves Class and Try; a change to
// kClassModes alters both answers.
bool HasResultVariable(CompilerMode mode) {
    return (Bit(mode) & kClassModes) != 0;
}

}  // namespace codeglow::pascal
