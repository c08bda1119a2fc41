/*
 * Answers whether a Pascal identifier, in any letter case, is in a fixed table built into the
 * program. The lookup lowers the name's ASCII letters and then does a binary search, so it works
 * only while the table stays in lower case and in byte order. There is no state beyond that
 * constant table, so calls can come in any order.
 */
#include "resolve/compiler_names.h"

#include <algorithm>
#include <array>
#include <string>

#include "codeglow/ascii_case.h"

namespace codeglow::resolve {

namespace {

// Lower case and sorted: fpc 3.2.2's internal routines and the types it adds to the
// System unit (compiler/psystem.pas), and the names every method or Boolean has.
constexpr std::array<std::string_view, 104> kNames{
    "addr",          "aligned",       "ansistring",    "assert",        "assigned",
    "bitsizeof",     "boolean",       "boolean16",     "boolean32",     "boolean64",
    "boolean8",      "break",         "byte",          "bytebool",      "cextended",
    "char",          "comp",          "concat",        "continue",      "copy",
    "currency",      "cycle",         "dec",           "default",       "delete",
    "dispose",       "double",        "exclude",       "exit",          "extended",
    "false",         "faraddr",       "farpointer",    "finalize",      "get_frame",
    "gettypekind",   "high",          "hugepointer",   "inc",           "include",
    "initialize",    "insert",        "int64",         "ismanagedtype", "leave",
    "length",        "llvmbool1",     "longbool",      "longint",       "longstring",
    "longword",      "low",           "nearcspointer", "neardspointer", "nearespointer",
    "nearfspointer", "neargspointer", "nearpointer",   "nearsspointer", "new",
    "objcencode",    "objcselector",  "ofs",           "olevariant",    "openstring",
    "ord",           "pack",          "pointer",       "pred",          "qword",
    "qwordbool",     "read",          "readln",        "readstr",       "real",
    "seg",           "self",          "setlength",     "setstring",     "shortint",
    "shortstring",   "single",        "sizeof",        "slice",         "smallint",
    "str",           "succ",          "text",          "true",          "typedfile",
    "typeinfo",      "typeof",        "unaligned",     "unicodestring", "unpack",
    "val",           "variant",       "widechar",      "widestring",    "word",
    "wordbool",      "write",         "writeln",       "writestr",
};

}  // namespace

bool IsCompilerName(std::string_view name) {
    // The longest entries, such as "unicodestring", have 13 characters, so a longer limit loses no
    // match and spares long identifiers the copy and the search. An entry of more than 16
    // characters would need this limit raised, or it could never be found.
    if (name.size() > 16) {
        return false;
    }
    const std::string lower = LowerAscii(name);
    // Byte order is not numeric order: "boolean64" comes before "boolean8" because '6' is less
    // than '8'. An entry out of place can make the search miss it or its neighbours. An empty name
    // matches nothing.
    return std::binary_search(kNames.begin(), kNames.end(), std::string_view(lower));
}

}  // namespace codeglow::resolve
