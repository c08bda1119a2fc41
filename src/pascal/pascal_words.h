/*
 * Turns one word list into the Word enumeration and declares the queries that work on it. Source
 * text enters through LookupWord, which folds it to a Word, and WordText leads back to the
 * lower-case spelling. The remaining functions classify: two judge a word as a directive,
 * IsReserved judges a word together with a compiler mode, and HasResultVariable looks at the mode
 * alone. The mode is passed in on each call because the same spelling can be reserved in one mode
 * and an ordinary name in another. LookupWord takes no mode, so a Word other than None does not
 * yet mean the text is reserved there; that takes a second call to IsReserved.
 */
#pragma once

// The words the declaration parser knows: Free Pascal's reserved words and the context
// words (directives, modifiers, section names) that mean something only in some places.

#include <cstdint>
#include <string_view>

#include "pascal/conditionals.h"

namespace codeglow::pascal {

// Each entry: the enumerator and its text in lower case.
#define CODEGLOW_PASCAL_WORDS(X)          \
    X(And, "and")                         \
    X(Array, "array")                     \
    X(As, "as")                           \
    X(Asm, "asm")                         \
    X(Begin, "begin")                     \
    X(Bitpacked, "bitpacked")             \
    X(Case, "case")                       \
    X(Class, "class")                     \
    X(Const, "const")                     \
    X(Constructor, "constructor")         \
    X(Cppclass, "cppclass")               \
    X(Destructor, "destructor")           \
    X(Dispinterface, "dispinterface")     \
    X(Div, "div")                         \
    X(Do, "do")                           \
    X(Downto, "downto")                   \
    X(Else, "else")                       \
    X(End, "end")                         \
    X(Except, "except")                   \
    X(Exports, "exports")                 \
    X(File, "file")                       \
    X(Finalization, "finalization")       \
    X(Finally, "finally")                 \
    X(For, "for")                         \
    X(Function, "function")               \
    X(Goto, "goto")                       \
    X(If, "if")                           \
    X(Implementation, "implementation")   \
    X(In, "in")                           \
    X(Inherited, "inherited")             \
    X(Initialization, "initialization")   \
    X(Interface, "interface")             \
    X(Is, "is")                           \
    X(Label, "label")                     \
    X(Library, "library")                 \
    X(Mod, "mod")                         \
    X(Nil, "nil")                         \
    X(Not, "not")                         \
    X(Object, "object")                   \
    X(Of, "of")                           \
    X(Operator, "operator")               \
    X(Or, "or")                           \
    X(Otherwise, "otherwise")             \
    X(Packed, "packed")                   \
    X(Procedure, "procedure")             \
    X(Program, "program")                 \
    X(Property, "property")               \
    X(Raise, "raise")                     \
    X(Record, "record")                   \
    X(Repeat, "repeat")                   \
    X(Resourcestring, "resourcestring")   \
    X(Set, "set")                         \
    X(Shl, "shl")                         \
    X(Shr, "shr")                         \
    X(String, "string")                   \
    X(Then, "then")                       \
    X(Threadvar, "threadvar")             \
    X(To, "to")                           \
    X(Try, "try")                         \
    X(Type, "type")                       \
    X(Unit, "unit")                       \
    X(Until, "until")                     \
    X(Uses, "uses")                       \
    X(Var, "var")                         \
    X(While, "while")                     \
    X(With, "with")                       \
    X(Xor, "xor")                         \
    X(Absolute, "absolute")               \
    X(Abstract, "abstract")               \
    X(Alias, "alias")                     \
    X(Assembler, "assembler")             \
    X(At, "at")                           \
    X(Automated, "automated")             \
    X(Cblock, "cblock")                   \
    X(Cdecl, "cdecl")                     \
    X(Compilerproc, "compilerproc")       \
    X(Constref, "constref")               \
    X(Contains, "contains")               \
    X(Cppdecl, "cppdecl")                 \
    X(Cvar, "cvar")                       \
    X(Default, "default")                 \
    X(Delayed, "delayed")                 \
    X(Deprecated, "deprecated")           \
    X(Dispid, "dispid")                   \
    X(Dynamic, "dynamic")                 \
    X(Enumerator, "enumerator")           \
    X(Experimental, "experimental")       \
    X(Export, "export")                   \
    X(External, "external")               \
    X(Far, "far")                         \
    X(Far16, "far16")                     \
    X(Final, "final")                     \
    X(Forward, "forward")                 \
    X(Generic, "generic")                 \
    X(Hardfloat, "hardfloat")             \
    X(Helper, "helper")                   \
    X(Huge, "huge")                       \
    X(Implements, "implements")           \
    X(Import, "import")                   \
    X(Index, "index")                     \
    X(Inline, "inline")                   \
    X(Internconst, "internconst")         \
    X(Internproc, "internproc")           \
    X(Interrupt, "interrupt")             \
    X(Iocheck, "iocheck")                 \
    X(Local, "local")                     \
    X(Location, "location")               \
    X(Message, "message")                 \
    X(MsAbiCdecl, "ms_abi_cdecl")         \
    X(MsAbiDefault, "ms_abi_default")     \
    X(Mwpascal, "mwpascal")               \
    X(Name, "name")                       \
    X(Near, "near")                       \
    X(Nested, "nested")                   \
    X(Nodefault, "nodefault")             \
    X(Noreturn, "noreturn")               \
    X(Nostackframe, "nostackframe")       \
    X(Objccategory, "objccategory")       \
    X(Objcclass, "objcclass")             \
    X(Objcprotocol, "objcprotocol")       \
    X(Oldfpccall, "oldfpccall")           \
    X(On, "on")                           \
    X(Optional, "optional")               \
    X(Out, "out")                         \
    X(Overload, "overload")               \
    X(Override, "override")               \
    X(Package, "package")                 \
    X(Pascal, "pascal")                   \
    X(Platform, "platform")               \
    X(Private, "private")                 \
    X(Protected, "protected")             \
    X(Public, "public")                   \
    X(Published, "published")             \
    X(Read, "read")                       \
    X(Readonly, "readonly")               \
    X(Reference, "reference")             \
    X(Register, "register")               \
    X(Reintroduce, "reintroduce")         \
    X(Required, "required")               \
    X(Requires, "requires")               \
    X(Resident, "resident")               \
    X(Rtlproc, "rtlproc")                 \
    X(Safecall, "safecall")               \
    X(Saveregisters, "saveregisters")     \
    X(Sealed, "sealed")                   \
    X(Section, "section")                 \
    X(Softfloat, "softfloat")             \
    X(Specialize, "specialize")           \
    X(Static, "static")                   \
    X(Stdcall, "stdcall")                 \
    X(Stored, "stored")                   \
    X(Strict, "strict")                   \
    X(Syscall, "syscall")                 \
    X(Systrap, "systrap")                 \
    X(SysvAbiCdecl, "sysv_abi_cdecl")     \
    X(SysvAbiDefault, "sysv_abi_default") \
    X(Unimplemented, "unimplemented")     \
    X(Varargs, "varargs")                 \
    X(Vectorcall, "vectorcall")           \
    X(Virtual, "virtual")                 \
    X(Weakexternal, "weakexternal")       \
    X(Winapi, "winapi")                   \
    X(Write, "write")                     \
    X(Writeonly, "writeonly")

/// A known word, or None for any other identifier.
enum class Word : std::uint8_t {
    // Stands first so that it gets the value 0 and the listed words start at 1. A
    // value-initialized Word{} is therefore None, and a Word cast to bool is false exactly for
    // None. The list must not gain an entry whose enumerator is None or Count, since both names
    // are taken in this enumeration and a second one would not compile.
    None,
// Keeps the enumerator of each entry and drops its text, so X(And, "and") becomes "And,". The
// comma belongs to the expansion because the list has no separators of its own: it parts
// neighbouring entries and also parts the last one from Count. The two arguments need not match
// letter for letter, as MsAbiCdecl stands for "ms_abi_cdecl", so the spelling has to come from the
// text and not from the enumerator. The capitals matter too: and, class, const and many others are
// C++ keywords in lower case and could not be enumerators.
#define CODEGLOW_PASCAL_WORD_ENUM(name, text) name,
    // Values follow the order of the list: And is 1, Array is 2, and so on to Writeonly, which is
    // 164 and leaves Count at 165. Inserting or moving an entry renumbers those after it, so a
    // table indexed by Word should be built from the same list or by enumerator, not from fixed
    // numbers. Such a table needs Count slots, slot 0 being None. Count is no word itself, just
    // the bound. The underlying type holds up to 255 and Count has to fit as well, so the list can
    // grow by 90 entries before the enumeration stops compiling.
    CODEGLOW_PASCAL_WORDS(CODEGLOW_PASCAL_WORD_ENUM)
#undef CODEGLOW_PASCAL_WORD_ENUM
        Count
};

/// The word that text spells, a-z in any case; None for anything else (the empty text,
/// longer words, words with bytes outside a-z, 0-9 and _).
Word LookupWord(std::string_view text);

/// The word's text in lower case; "" for None.
std::string_view WordText(Word word);

/// True when the word cannot name anything in that mode: "class" and "try" are reserved
/// only where classes and exceptions are, "operator" only in the fpc and objfpc modes.
bool IsReserved(Word word, CompilerMode mode);

/// True for the directives that may follow a routine heading ("virtual", "cdecl",
/// "external", ...), hint directives included.
bool IsRoutineDirective(Word word);

/// True for the hint directives: deprecated, experimental, platform, unimplemented, library.
bool IsHintDirective(Word word);

/// True when the mode gives every function the implicit variable Result.
bool HasResultVariable(CompilerMode mode);

}  // namespace codeglow::pascal
