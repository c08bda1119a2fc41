/*
 * Checks what a compile target means to this code: the text that names it, the conditional defines
 * it brings, and how well a directory or path suits it. ParseTarget turns text into a Target,
 * which the other functions take: TargetDefines lists the defines that StartConditionals starts
 * from, DirectoryFit judges a single directory name and PathFit a whole path. Expectations are
 * largely tables looped over inside a test, with the row's text added to each failure. The tests
 * share only constants, so they can run in any order.
 */
#include "pascal/target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pascal/conditionals.h"

namespace codeglow::pascal {
namespace {

// ---------------------------------------------------------------------------------------
// Target names

struct ParseCase {
    // The text as a user might write it, in any mix of case. TargetName gives the lower-case
    // spelling.
    std::string_view text;
    Target target;
};

TEST(TargetNames, ReadsCpuDashOsInAnyCase) {
    // The rows pair each processor with systems it really goes with, because ParseTarget checks
    // the pair as well as the two halves. Several rows differ from their neighbour only by a
    // suffix, such as mips and mipsel or linux and linux6432, so a match on a mere prefix would
    // show up.
    for (const ParseCase& c : {
             ParseCase{"x86_64-linux", {Cpu::X86_64, Os::Linux}},
             ParseCase{"X86_64-Linux", {Cpu::X86_64, Os::Linux}},
             ParseCase{"x86_64-win64", {Cpu::X86_64, Os::Win64}},
             ParseCase{"aarch64-darwin", {Cpu::AArch64, Os::Darwin}},
             ParseCase{"i386-go32v2", {Cpu::I386, Os::Go32v2}},
             ParseCase{"i386-Win32", {Cpu::I386, Os::Win32}},
             ParseCase{"arm-linux", {Cpu::Arm, Os::Linux}},
             ParseCase{"x86_64-freebsd", {Cpu::X86_64, Os::FreeBsd}},
             ParseCase{"arm-wince", {Cpu::Arm, Os::WinCe}},
             ParseCase{"m68k-amiga", {Cpu::M68k, Os::Amiga}},
             ParseCase{"powerpc-macosclassic", {Cpu::PowerPc, Os::MacOsClassic}},
             ParseCase{"i8086-msdos", {Cpu::I8086, Os::MsDos}},
             ParseCase{"mips-linux", {Cpu::Mips, Os::Linux}},
             ParseCase{"mipsel-embedded", {Cpu::MipsEl, Os::Embedded}},
             ParseCase{"jvm-java", {Cpu::Jvm, Os::Java}},
             ParseCase{"jvm-android", {Cpu::Jvm, Os::Android}},
             ParseCase{"avr-embedded", {Cpu::Avr, Os::Embedded}},
             ParseCase{"sparc64-linux", {Cpu::Sparc64, Os::Linux}},
             ParseCase{"powerpc64-aix", {Cpu::PowerPc64, Os::Aix}},
             ParseCase{"x86_64-linux6432", {Cpu::X86_64, Os::Linux6432}},
             ParseCase{"aarch64-ios", {Cpu::AArch64, Os::Ios}},
             ParseCase{"i386-iphonesim", {Cpu::I386, Os::IPhoneSim}},
             ParseCase{"I386-NATIVENT", {Cpu::I386, Os::NativeNt}},
         }) {
        // The variable starts with a value that differs from the expected one, so a ParseTarget
        // that returned true without writing its result would fail the comparison. For the row
        // avr-embedded this start is itself the expected value, and the start is then switched to
        // the default target, x86_64-linux.
        Target target{Cpu::Avr, Os::Embedded};
        if (c.target == target) {
            target = kDefaultTarget;
        }
        EXPECT_TRUE(ParseTarget(c.text, target)) << c.text;
        EXPECT_EQ(target, c.target) << c.text;
    }
}

TEST(TargetNames, RefusesWhatFpcHasNoTargetFor) {
    // Each text breaks one rule or more: a half is missing, there is no dash or one too many,
    // blanks are not trimmed, aliases such as amd64, i686 or arm64 are not translated, and two
    // known halves may still make no known pair, as in i386-win64. Names that DirectoryFit does
    // know, such as macosx and qnx, are refused here too.
    for (std::string_view text : {
             "",
             "-",
             "x86_64",
             "x86_64-",
             "-linux",
             "linux",
             "x86_64_linux",
             "x86_64 linux",
             "amd64-linux",
             "x64-linux",
             "x86-linux",
             "i686-linux",
             "arm64-darwin",
             "riscv64-linux",
             "wasm-wasm32",
             "wasm32-wasi",
             "z80-embedded",
             "xtensa-freertos",
             "x86_64-go32v2",  // no such pair
             "i386-win64",
             "x86_64-win32",
             "arm-darwin",
             "aarch64-win64",
             "jvm-linux",
             "i8086-linux",
             "x86_64-amiga",
             "m68k-win32",
             "x86_64-macos",
             "i386-macosx",
             "i386-qnx",
             "i386-go32v1",
             "x86_64-linux ",
             " x86_64-linux",
             "x86_64--linux",
             "x86_64-linux-gnu",
             "powerpc-linuxx",
             "linux-x86_64",
         }) {
        Target target{Cpu::Avr, Os::Embedded};
        // The quotes in the message make the empty text and those with a leading or trailing blank
        // readable in a failure.
        EXPECT_FALSE(ParseTarget(text, target)) << "\"" << text << "\"";
        // A refusal must leave the caller's target as it was, so a caller can set a fallback first
        // and then try to parse over it.
        EXPECT_EQ(target, (Target{Cpu::Avr, Os::Embedded})) << text;
    }
}

TEST(TargetNames, ReadsTheNameOfEveryKnownTarget) {
    // The number is fixed on purpose: adding or dropping a target makes this fail until the count
    // is changed too.
    EXPECT_EQ(KnownTargets().size(), 83u);
    std::set<std::string> names;
    for (Target t : KnownTargets()) {
        const std::string name = TargetName(t);
        // insert reports false for a name already in the set, so two targets that share a spelling
        // are caught here. With such a pair, reading the name back could give only one of them.
        EXPECT_TRUE(names.insert(name).second) << "twice: " << name;
        Target back{};
        // The round trip from target to name to target must return the same value, which ties
        // TargetName and ParseTarget to one another for the whole list.
        EXPECT_TRUE(ParseTarget(name, back)) << name;
        EXPECT_EQ(back, t) << name;
    }
    // Fixed spellings are needed besides the round trip, which would still succeed if writer and
    // reader agreed on a wrong name.
    EXPECT_EQ(TargetName(kDefaultTarget), "x86_64-linux");
    EXPECT_EQ(CpuName(Cpu::Mips), "mips");
    EXPECT_EQ(OsName(Os::MacOsClassic), "macosclassic");
}

// ---------------------------------------------------------------------------------------
// Defines

std::vector<std::string> WithoutFeatures(std::vector<std::string> defines) {
    // Works on its own copy, since the vector is passed by value, and erase_if keeps the order of
    // what remains, so a sorted list can still be compared as a whole. FPC_HAS_FEATURE_SUPPORT
    // shares the prefix but stays, because it is expected for every target.
    std::erase_if(defines, [](const std::string& d) {
        return d.starts_with("FPC_HAS_FEATURE_") && d != "FPC_HAS_FEATURE_SUPPORT";
    });
    return defines;
}

bool Has(const std::vector<std::string>& defines, std::string_view name) {
    // Compares whole entries, and an entry with a value carries it after :=. FPC_VERSION:=3 is
    // therefore found, while FPC_VERSION alone is not, so a row that expects a define to be absent
    // must be spelled with its value if it has one.
    return std::find(defines.begin(), defines.end(), name) != defines.end();
}

// What `fpc -va` reports for an empty program compiled by Debian's fpc 3.2.2 for
// x86_64-linux, the defines and values in force at its end (the same with -n, without
// the configuration file). Also checked with {$ifdef X}{$info X}{$endif} for every name
// any target has: exactly these are defined.
const std::vector<std::string> kX8664Linux = {
    "CONSOLE",
    "CPU64",
    "CPUAMD64",
    "CPUATHLON64",
    "CPUINT64",
    "CPUX64",
    "CPUX86_64",
    "CPUX86_HAS_CMOV",
    "CPUX86_HAS_SSE2",
    "CPUX86_HAS_SSEUNIT",
    "ENDIAN_LITTLE",
    "FPC",
    "FPC_ABI_DEFAULT",
    "FPC_DYNARRAYCOPY_FIXED",
    "FPC_FULLVERSION:=30202",
    "FPC_HAS_CEXTENDED",
    "FPC_HAS_CONSTREF",
    "FPC_HAS_CPSTRING",
    "FPC_HAS_FEATURE_ANSISTRINGS",
    "FPC_HAS_FEATURE_CLASSES",
    "FPC_HAS_FEATURE_COMMANDARGS",
    "FPC_HAS_FEATURE_CONSOLEIO",
    "FPC_HAS_FEATURE_DYNARRAYS",
    "FPC_HAS_FEATURE_DYNLIBS",
    "FPC_HAS_FEATURE_EXCEPTIONS",
    "FPC_HAS_FEATURE_EXITCODE",
    "FPC_HAS_FEATURE_FILEIO",
    "FPC_HAS_FEATURE_HEAP",
    "FPC_HAS_FEATURE_INITFINAL",
    "FPC_HAS_FEATURE_OBJECTIVEC1",
    "FPC_HAS_FEATURE_OBJECTS",
    "FPC_HAS_FEATURE_PROCESSES",
    "FPC_HAS_FEATURE_RANDOM",
    "FPC_HAS_FEATURE_RESOURCES",
    "FPC_HAS_FEATURE_RTTI",
    "FPC_HAS_FEATURE_SOFTFPU",
    "FPC_HAS_FEATURE_STACKCHECK",
    "FPC_HAS_FEATURE_SUPPORT",
    "FPC_HAS_FEATURE_TEXTIO",
    "FPC_HAS_FEATURE_THREADING",
    "FPC_HAS_FEATURE_UNICODESTRINGS",
    "FPC_HAS_FEATURE_VARIANTS",
    "FPC_HAS_FEATURE_WIDESTRINGS",
    "FPC_HAS_INDIRECT_ENTRY_INFORMATION",
    "FPC_HAS_INTERNAL_ABS_INT64",
    "FPC_HAS_INTERNAL_ABS_LONG",
    "FPC_HAS_INTERNAL_BSF",
    "FPC_HAS_INTERNAL_BSR",
    "FPC_HAS_INTERNAL_ROX",
    "FPC_HAS_INTERNAL_SAR",
    "FPC_HAS_MEMBAR",
    "FPC_HAS_OPERATOR_ENUMERATOR",
    "FPC_HAS_RESSTRINITS",
    "FPC_HAS_RIP_RELATIVE",
    "FPC_HAS_TYPE_DOUBLE",
    "FPC_HAS_TYPE_EXTENDED",
    "FPC_HAS_TYPE_SINGLE",
    "FPC_HAS_UNICODESTRING",
    "FPC_HAS_WINLIKERESOURCES",
    "FPC_LINK_STATIC",
    "FPC_LITTLE_ENDIAN",
    "FPC_PATCH:=2",
    "FPC_RELEASE:=2",
    "FPC_RTTI_PACKSET1",
    "FPC_SETBASE_USED",
    "FPC_STACKALIGNMENT:=16",
    "FPC_STATICRIPFIXED",
    "FPC_VARIANTCOPY_FIXED",
    "FPC_VERSION:=3",
    "FPC_WIDESTRING_EQUAL_UNICODESTRING",
    "FPUSSE64",
    "HASUNIX",
    "INTERNAL_BACKTRACE",
    "LINUX",
    "REGCALL",
    "STR_CONCAT_PROCS",
    "UNIX",
    "VER3",
    "VER3_2",
    "VER3_2_2",
};

TEST(TargetDefines, AreWhatFpcSetsForX8664Linux) {
    // A comparison of the whole list, so a define too many fails just as a missing one does. It
    // relies on kX8664Linux being in the order TargetDefines returns, which is ascending by
    // character code: digits come before letters and the underscore after the capitals.
    EXPECT_EQ(TargetDefines(kDefaultTarget), kX8664Linux);
}

// What `fpc -Twin64 -va` and `fpc -Tdarwin -va` report with Debian's x86_64 compiler, less
// FPC_CROSSCOMPILING (this compiler runs on Linux; the defines are those of a native
// compile) and NEEDCROSSBINUTILS (Debian's fpc.cfg). The FPC_HAS_FEATURE_ names come with
// the system unit, which is missing there, so they are not compared.
TEST(TargetDefines, AreWhatFpcSetsForX8664Win64AndDarwin) {
    // Set beside the Linux list without its features, this one loses LINUX, UNIX, HASUNIX,
    // FPC_HAS_TYPE_EXTENDED and FPC_WIDESTRING_EQUAL_UNICODESTRING. It gains the Windows names,
    // FPC_COMP_IS_INT64 and FPC_CURRENCY_IS_INT64, and the entries for structured exceptions and
    // the TLS directory. The processor's own defines are the same in both.
    const std::vector<std::string> win64 = {
        "CONSOLE",
        "CPU64",
        "CPUAMD64",
        "CPUATHLON64",
        "CPUINT64",
        "CPUX64",
        "CPUX86_64",
        "CPUX86_HAS_CMOV",
        "CPUX86_HAS_SSE2",
        "CPUX86_HAS_SSEUNIT",
        "ENDIAN_LITTLE",
        "FPC",
        "FPC_ABI_DEFAULT",
        "FPC_COMP_IS_INT64",
        "FPC_CURRENCY_IS_INT64",
        "FPC_DYNARRAYCOPY_FIXED",
        "FPC_FULLVERSION:=30202",
        "FPC_HAS_CEXTENDED",
        "FPC_HAS_CONSTREF",
        "FPC_HAS_CPSTRING",
        "FPC_HAS_FEATURE_SUPPORT",
        "FPC_HAS_INDIRECT_ENTRY_INFORMATION",
        "FPC_HAS_INDIRECT_VAR_ACCESS",
        "FPC_HAS_INTERNAL_ABS_INT64",
        "FPC_HAS_INTERNAL_ABS_LONG",
        "FPC_HAS_INTERNAL_BSF",
        "FPC_HAS_INTERNAL_BSR",
        "FPC_HAS_INTERNAL_ROX",
        "FPC_HAS_INTERNAL_SAR",
        "FPC_HAS_MEMBAR",
        "FPC_HAS_OPERATOR_ENUMERATOR",
        "FPC_HAS_RESSTRINITS",
        "FPC_HAS_RIP_RELATIVE",
        "FPC_HAS_TYPE_DOUBLE",
        "FPC_HAS_TYPE_SINGLE",
        "FPC_HAS_UNICODESTRING",
        "FPC_HAS_WINLIKERESOURCES",
        "FPC_LINK_STATIC",
        "FPC_LITTLE_ENDIAN",
        "FPC_NO_GENERIC_STACK_CHECK",
        "FPC_PATCH:=2",
        "FPC_RELEASE:=2",
        "FPC_RTTI_PACKSET1",
        "FPC_SETBASE_USED",
        "FPC_STACKALIGNMENT:=16",
        "FPC_STATICRIPFIXED",
        "FPC_USE_TLS_DIRECTORY",
        "FPC_USE_WIN64_SEH",
        "FPC_VARIANTCOPY_FIXED",
        "FPC_VERSION:=3",
        "FPC_WINLIKEWIDESTRING",
        "FPUSSE64",
        "INTERNAL_BACKTRACE",
        "MSWINDOWS",
        "REGCALL",
        "STR_CONCAT_PROCS",
        "VER3",
        "VER3_2",
        "VER3_2_2",
        "WIN64",
        "WINDOWS",
    };
    EXPECT_EQ(WithoutFeatures(TargetDefines({Cpu::X86_64, Os::Win64})), win64);
    // Close to the Linux list: UNIX, HASUNIX and the extended type remain, DARWIN and BSD take the
    // place of LINUX, and PIC, FPC_PIC and the lowest system version are added. That version
    // depends on the processor, as the table further down expects 110000 for aarch64 where this
    // one has 1080.
    const std::vector<std::string> darwin = {
        "BSD",
        "CONSOLE",
        "CPU64",
        "CPUAMD64",
        "CPUATHLON64",
        "CPUINT64",
        "CPUX64",
        "CPUX86_64",
        "CPUX86_HAS_CMOV",
        "CPUX86_HAS_SSE2",
        "CPUX86_HAS_SSEUNIT",
        "DARWIN",
        "ENDIAN_LITTLE",
        "FPC",
        "FPC_ABI_DEFAULT",
        "FPC_DYNARRAYCOPY_FIXED",
        "FPC_FULLVERSION:=30202",
        "FPC_HAS_CEXTENDED",
        "FPC_HAS_CONSTREF",
        "FPC_HAS_CPSTRING",
        "FPC_HAS_FEATURE_SUPPORT",
        "FPC_HAS_INDIRECT_ENTRY_INFORMATION",
        "FPC_HAS_INTERNAL_ABS_INT64",
        "FPC_HAS_INTERNAL_ABS_LONG",
        "FPC_HAS_INTERNAL_BSF",
        "FPC_HAS_INTERNAL_BSR",
        "FPC_HAS_INTERNAL_ROX",
        "FPC_HAS_INTERNAL_SAR",
        "FPC_HAS_MEMBAR",
        "FPC_HAS_OPERATOR_ENUMERATOR",
        "FPC_HAS_RESSTRINITS",
        "FPC_HAS_RIP_RELATIVE",
        "FPC_HAS_TYPE_DOUBLE",
        "FPC_HAS_TYPE_EXTENDED",
        "FPC_HAS_TYPE_SINGLE",
        "FPC_HAS_UNICODESTRING",
        "FPC_HAS_WINLIKERESOURCES",
        "FPC_LINK_STATIC",
        "FPC_LITTLE_ENDIAN",
        "FPC_PATCH:=2",
        "FPC_PIC",
        "FPC_RELEASE:=2",
        "FPC_RTTI_PACKSET1",
        "FPC_SETBASE_USED",
        "FPC_STACKALIGNMENT:=16",
        "FPC_STATICRIPFIXED",
        "FPC_VARIANTCOPY_FIXED",
        "FPC_VERSION:=3",
        "FPC_WIDESTRING_EQUAL_UNICODESTRING",
        "FPUSSE64",
        "HASUNIX",
        "INTERNAL_BACKTRACE",
        "MAC_OS_X_VERSION_MIN_REQUIRED:=1080",
        "PIC",
        "REGCALL",
        "STR_CONCAT_PROCS",
        "UNIX",
        "VER3",
        "VER3_2",
        "VER3_2_2",
    };
    EXPECT_EQ(WithoutFeatures(TargetDefines({Cpu::X86_64, Os::Darwin})), darwin);
}

// Targets the installed compiler cannot reach (it is an x86_64 one): what
// compiler/options.pas and the systems/i_*.pas records give, define by define.
struct DefineCase {
    Target target;
    // A whole entry as Has compares it, so a define with a value is written with it, as in
    // FPC_STACKALIGNMENT:=4.
    std::string_view define;
    // False asks for absence, which a misspelled name or an empty list would satisfy as well. That
    // is why the targets with such rows also have rows that expect a define to be present.
    bool defined;
};

TEST(TargetDefines, FollowTheCompilersSourcesForOtherCpus) {
    // Only telling defines are listed, not whole sets. The rows seek out places where a rule has
    // an exception: arm-linux is soft-float while arm-netbsd has both EABI names and big-endian
    // order, arm-wince is no console target, ios also counts as DARWIN, m68k has a different FPU
    // define for linux than for palmos, and the embedded and handheld systems lack some of the
    // feature names. A new exception in the define rules deserves a row here.
    for (const DefineCase& c : {
             DefineCase{{Cpu::I386, Os::Win32}, "WIN32", true},
             DefineCase{{Cpu::I386, Os::Win32}, "MSWINDOWS", true},
             DefineCase{{Cpu::I386, Os::Win32}, "WINDOWS", true},
             DefineCase{{Cpu::I386, Os::Win32}, "CPU86", true},
             DefineCase{{Cpu::I386, Os::Win32}, "CPU386", true},
             DefineCase{{Cpu::I386, Os::Win32}, "CPUI386", true},
             DefineCase{{Cpu::I386, Os::Win32}, "CPU32", true},
             DefineCase{{Cpu::I386, Os::Win32}, "CPUX86", true},
             DefineCase{{Cpu::I386, Os::Win32}, "CPUPENTIUM", true},
             DefineCase{{Cpu::I386, Os::Win32}, "FPUX87", true},
             DefineCase{{Cpu::I386, Os::Win32}, "FPC_USE_WIN32_SEH", true},
             DefineCase{{Cpu::I386, Os::Win32}, "FPC_WINLIKEWIDESTRING", true},
             DefineCase{{Cpu::I386, Os::Win32}, "FPC_STACKALIGNMENT:=4", true},
             DefineCase{{Cpu::I386, Os::Win32}, "CPU64", false},
             DefineCase{{Cpu::I386, Os::Win32}, "UNIX", false},
             DefineCase{{Cpu::I386, Os::Win32}, "FPC_CURRENCY_IS_INT64", false},
             DefineCase{{Cpu::I386, Os::Win32}, "CPUX86_HAS_CMOV", false},
             DefineCase{{Cpu::I386, Os::Go32v2}, "GO32V2", true},
             DefineCase{{Cpu::I386, Os::Go32v2}, "DPMI", true},
             DefineCase{{Cpu::I386, Os::Go32v2}, "MSWINDOWS", false},
             DefineCase{{Cpu::I386, Os::Linux}, "FPC_ABI_LINUX386_SYSV", true},
             DefineCase{{Cpu::I386, Os::Android}, "CPUPENTIUMM", true},
             DefineCase{{Cpu::I386, Os::Android}, "FPUSSSE3", true},
             DefineCase{{Cpu::Arm, Os::Linux}, "CPUARM", true},
             DefineCase{{Cpu::Arm, Os::Linux}, "CPUARMEL", true},
             DefineCase{{Cpu::Arm, Os::Linux}, "CPUARMHF", false},
             DefineCase{{Cpu::Arm, Os::Linux}, "FPC_ABI_EABI", true},
             DefineCase{{Cpu::Arm, Os::Linux}, "FPUSOFT", true},
             DefineCase{{Cpu::Arm, Os::Linux}, "CPUARMV4", true},
             DefineCase{{Cpu::Arm, Os::Linux}, "FPC_REQUIRES_PROPER_ALIGNMENT", true},
             DefineCase{{Cpu::Arm, Os::Linux}, "FPC_CURRENCY_IS_INT64", true},
             DefineCase{{Cpu::Arm, Os::Linux}, "FPC_INCLUDE_SOFTWARE_INT64_TO_DOUBLE", true},
             DefineCase{{Cpu::Arm, Os::Linux}, "FPC_HAS_INTERNAL_BSR", false},
             DefineCase{{Cpu::Arm, Os::Linux}, "REGCALL", false},
             DefineCase{{Cpu::Arm, Os::Ios}, "CPUARMV7", true},
             DefineCase{{Cpu::Arm, Os::Ios}, "FPUVFPV3", true},
             DefineCase{{Cpu::Arm, Os::Ios}, "FPC_HAS_INTERNAL_BSF", true},
             DefineCase{{Cpu::Arm, Os::NetBsd}, "FPC_ABI_EABIHF", true},
             DefineCase{{Cpu::Arm, Os::NetBsd}, "FPC_ABI_EABI", true},
             DefineCase{{Cpu::Arm, Os::NetBsd}, "ENDIAN_BIG", true},
             DefineCase{{Cpu::Arm, Os::WinCe}, "CONSOLE", false},
             DefineCase{{Cpu::Arm, Os::WinCe}, "UNDER_CE", true},
             DefineCase{{Cpu::Arm, Os::Aros}, "FPC_DOUBLE_HILO_SWAPPED", true},
             DefineCase{{Cpu::Arm, Os::Nds}, "FPC_HAS_FEATURE_THREADING", false},
             DefineCase{{Cpu::Arm, Os::Nds}, "FPC_HAS_FEATURE_HEAP", true},
             DefineCase{{Cpu::AArch64, Os::Darwin}, "CPUAARCH64", true},
             DefineCase{{Cpu::AArch64, Os::Darwin}, "FPC_ABI_AARCH64IOS", true},
             DefineCase{{Cpu::AArch64, Os::Darwin}, "MAC_OS_X_VERSION_MIN_REQUIRED:=110000", true},
             DefineCase{{Cpu::AArch64, Os::Darwin}, "FPC_HAS_TYPE_EXTENDED", false},
             DefineCase{{Cpu::AArch64, Os::Ios}, "IPHONE_OS_VERSION_MIN_REQUIRED:=90000", true},
             DefineCase{{Cpu::AArch64, Os::Ios}, "IOS", true},
             DefineCase{{Cpu::AArch64, Os::Ios}, "DARWIN", true},
             DefineCase{{Cpu::M68k, Os::Amiga}, "AMIGA", true},
             DefineCase{{Cpu::M68k, Os::Amiga}, "HASAMIGA", true},
             DefineCase{{Cpu::M68k, Os::Amiga}, "CPU68K", true},
             DefineCase{{Cpu::M68k, Os::Amiga}, "ENDIAN_BIG", true},
             DefineCase{{Cpu::M68k, Os::Amiga}, "FPC_HAS_FEATURE_DYNLIBS", false},
             DefineCase{{Cpu::M68k, Os::Amiga}, "FPC_INCLUDE_SOFTWARE_LONGWORD_TO_DOUBLE", true},
             DefineCase{{Cpu::M68k, Os::Linux}, "FPU68881", true},
             DefineCase{{Cpu::M68k, Os::PalmOs}, "FPUNONE", true},
             DefineCase{{Cpu::M68k, Os::PalmOs}, "FPC_HAS_TYPE_DOUBLE", false},
             DefineCase{{Cpu::PowerPc, Os::Linux}, "_CALL_ELF:=1", true},
             DefineCase{{Cpu::PowerPc, Os::Linux}, "FPC_ABI_SYSV", true},
             DefineCase{{Cpu::PowerPc64, Os::Linux}, "FPC_HAS_LWSYNC", true},
             DefineCase{{Cpu::PowerPc, Os::MacOsClassic}, "MACOSCLASSIC", true},
             DefineCase{{Cpu::PowerPc, Os::MacOsClassic}, "MACOS", true},
             DefineCase{{Cpu::I8086, Os::MsDos}, "MSDOS", true},
             DefineCase{{Cpu::I8086, Os::MsDos}, "CPUI8086", true},
             DefineCase{{Cpu::I8086, Os::MsDos}, "CPU16", true},
             DefineCase{{Cpu::I8086, Os::MsDos}, "CPUINT16", true},
             DefineCase{{Cpu::I8086, Os::MsDos}, "FPC_MM_SMALL", true},
             DefineCase{{Cpu::I8086, Os::MsDos}, "REGCALL", false},
             DefineCase{{Cpu::Avr, Os::Embedded}, "CPUINT8", true},
             DefineCase{{Cpu::Avr, Os::Embedded}, "FPC_HAS_TYPE_SINGLE", false},
             DefineCase{{Cpu::Avr, Os::Embedded}, "FPC_STACKALIGNMENT:=1", true},
             DefineCase{{Cpu::Mips, Os::Linux}, "CPUMIPSEB", true},
             DefineCase{{Cpu::MipsEl, Os::Linux}, "CPUMIPSEL", true},
             DefineCase{{Cpu::MipsEl, Os::Linux}, "FPC_LOCALS_ARE_STACK_REG_RELATIVE", true},
             DefineCase{{Cpu::Jvm, Os::Java}, "JAVA", true},
             DefineCase{{Cpu::Jvm, Os::Java}, "CPUJVM", true},
             DefineCase{{Cpu::Jvm, Os::Java}, "CPU", true},  // cpu_none's name is ""
             DefineCase{{Cpu::Jvm, Os::Java}, "FPC_HAS_FEATURE_TEXTIO", false},
             DefineCase{{Cpu::Jvm, Os::Android}, "CPUJVMDALVIK", true},
             DefineCase{{Cpu::Jvm, Os::Android}, "ANDROID", true},
             DefineCase{{Cpu::Sparc, Os::Solaris}, "SUNOS", true},
             DefineCase{{Cpu::Sparc, Os::Solaris}, "CPUSPARCGEN", true},
             DefineCase{{Cpu::X86_64, Os::FreeBsd}, "BSD", true},
             DefineCase{{Cpu::X86_64, Os::Embedded}, "CONSOLE", true},
         }) {
        // EXPECT_EQ on two bools covers both the presence and the absence rows. The list is built
        // anew for each row, so the order of rows does not matter.
        EXPECT_EQ(Has(TargetDefines(c.target), c.define), c.defined)
            << TargetName(c.target) << " " << c.define;
    }
}

TEST(TargetDefines, HoldForEveryTarget) {
    // Rules that hold whatever the target, checked over the full list of known ones. They also
    // cover targets for which no table above gives any define.
    for (Target t : KnownTargets()) {
        const std::vector<std::string> defines = TargetDefines(t);
        const std::string name = TargetName(t);
        EXPECT_TRUE(std::is_sorted(defines.begin(), defines.end())) << name;
        // adjacent_find sees only neighbours, so it proves there are no duplicates just because
        // the list is sorted, which the line before checks. Two entries for one name with
        // different values would not count as equal here.
        EXPECT_EQ(std::adjacent_find(defines.begin(), defines.end()), defines.end()) << name;
        for (std::string_view always :
             {"FPC", "VER3", "VER3_2", "VER3_2_2", "FPC_FULLVERSION:=30202", "FPC_VERSION:=3",
              "FPC_HAS_FEATURE_SUPPORT", "FPC_LINK_STATIC"}) {
            EXPECT_TRUE(Has(defines, always)) << name << " " << always;
        }
        // EXPECT_NE on two bools is an exclusive or: a target must have exactly one byte order,
        // and neither both nor none will pass.
        EXPECT_NE(Has(defines, "ENDIAN_LITTLE"), Has(defines, "ENDIAN_BIG")) << name;
        // The same device for the word size: either CPU64 is defined, or at least one of CPU32 and
        // CPU16 is, but never CPU64 together with one of them.
        EXPECT_NE(Has(defines, "CPU64"), Has(defines, "CPU32") || Has(defines, "CPU16")) << name;
        // The system's name in capitals must itself be a define. Only a to z are changed and
        // digits stay as they are, so go32v2 becomes GO32V2. The conversion is written out by hand
        // and thus does not depend on the locale.
        std::string os(OsName(t.os));
        for (char& ch : os) {
            ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
        }
        EXPECT_TRUE(Has(defines, os)) << name;
        for (const std::string& d : defines) {
            // Looks at the name without its value. For FPC_VERSION:=3 the search stops at the
            // colon and leaves FPC_VERSION. For a plain define find returns npos, and substr then
            // takes the whole string.
            for (char ch : d.substr(0, d.find(":="))) {
                // Names are held in capitals with digits and underscores, which lets Has and the
                // sorting compare them character by character without folding case.
                EXPECT_TRUE((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_')
                    << name << " " << d;
            }
        }
    }
    // Both halves exist but the pair does not, and the answer is an empty list, not the defines of
    // the processor alone. A caller that builds a Target by hand instead of parsing it gets no FPC
    // define either.
    EXPECT_TRUE(TargetDefines({Cpu::X86_64, Os::Go32v2}).empty());
}

TEST(TargetDefines, StartTheConditionals) {
    // Joins the two parts: the list goes in as TargetDefines returns it, values included, and the
    // directives must then be able to read those values as numbers.
    ConditionalState state = StartConditionals(TargetDefines(kDefaultTarget));
    // No directive here is closed by an endif, so each one nests in those before it, and a false
    // one would turn off all that follow. The numbers come from the defines: 30202 >= 30200 and 16
    // = 16 hold for the default target, and so does UNIX without WINDOWS.
    for (std::string_view d : {"if FPC_FULLVERSION >= 30200", "ifdef CPUX86_64", "ifdef LINUX",
                               "if defined(UNIX) and not defined(WINDOWS)", "ifndef CPU32",
                               "if FPC_STACKALIGNMENT = 16"}) {
        ApplyDirective(state, d);
        EXPECT_TRUE(IsActive(state)) << d;
        // Being active is not enough: every name here is settled by the defines, so the answer
        // must also be free of doubt.
        EXPECT_FALSE(IsDoubtful(state)) << d;
    }
    // A fresh state, as the one above is still inside its open conditionals. Win32 on i386 defines
    // neither UNIX nor CPU64, so both sides of the or are false and the branch is off.
    ConditionalState win = StartConditionals(TargetDefines({Cpu::I386, Os::Win32}));
    ApplyDirective(win, "if defined(UNIX) or defined(CPU64)");
    EXPECT_FALSE(IsActive(win));
}

// ---------------------------------------------------------------------------------------
// Platform directories

// The directory names of Free Pascal 3.2.2's tree (find rtl compiler packages/*/src -type d)
// that stand for a platform, and some of the others, which are shared.
TEST(TargetDirectoryFit, KnowsThePlatformDirectoriesOfFreePascalsTree) {
    // This checks only that each name is recognised as one for a platform. Whether it suits the
    // default target is left to the tables below, so names that fit, such as linux, and names that
    // do not, such as win32, stand side by side.
    for (std::string_view name : {
             "aarch64",  "aix",      "amicommon", "amiga",    "android", "arm",      "aros",
             "atari",    "avr",      "beos",      "bsd",      "darwin",  "dos",      "dragonfly",
             "embedded", "emx",      "freebsd",   "gba",      "go32v2",  "haiku",    "i386",
             "i8086",    "java",     "jvm",       "linux",    "m68k",    "macos",    "macosx",
             "mips",     "mips64",   "mipsel",    "morphos",  "msdos",   "nativent", "nds",
             "netbsd",   "netware",  "netwcomn",  "netwlibc", "openbsd", "os2",      "os2commn",
             "palmos",   "powerpc",  "powerpc64", "ppcgen",   "qnx",     "solaris",  "sparc",
             "sparc64",  "sparcgen", "symbian",   "unix",     "watcom",  "wii",      "win",
             "win16",    "win32",    "win64",     "winall",   "wince",   "x86",      "x86_64",
         }) {
        EXPECT_NE(DirectoryFit(kDefaultTarget, name), PlatformFit::Shared) << name;
    }
    // A name that is not recognised counts as shared and so fits any target, which makes a false
    // match the costlier mistake. Hence the near misses: Linuxx and li are not linux, win3 is not
    // win32, symbianinc is not symbian, and arm7 is not arm. The short forms amd64, x64 and ppc
    // are not known as directories either, and the empty name is shared.
    for (std::string_view name : {
             "inc",    "objpas",     "src",    "common",  "classes", "sysutils", "charmaps",
             "wininc", "ndk",        "ddk",    "x11",     "generic", "llvm",     "systems",
             "utils",  "base",       "core",   "include", "tests",   "examples", "arm7",
             "arm9",   "symbianinc", "uiqinc", "unicode", "",        "Linuxx",   "li",
             "win3",   "ppc",        "amd64",  "x64",
         }) {
        EXPECT_EQ(DirectoryFit(kDefaultTarget, name), PlatformFit::Shared) << name;
    }
}

struct FitRow {
    std::string_view name;
    // The five results are filled by position, so their order must follow the columns of the table
    // and the five comparisons in the loop.
    PlatformFit x8664Linux;
    PlatformFit i386Win32;
    PlatformFit x8664Win64;
    PlatformFit aarch64Darwin;
    PlatformFit mipselLinux;
};

// The targets behind the columns of the two tables. Between them they vary one thing at a time:
// the two Windows targets differ in width, x86_64 appears under both Linux and Windows, and
// mipsel-linux shares only its system with the default target.
constexpr Target kI386Win32{Cpu::I386, Os::Win32};
constexpr Target kX8664Win64{Cpu::X86_64, Os::Win64};
constexpr Target kAArch64Darwin{Cpu::AArch64, Os::Darwin};
constexpr Target kMipselLinux{Cpu::MipsEl, Os::Linux};

using F = PlatformFit;

// The rows show the grades a name can get. The target's own name gives Os or Cpu, a wider group
// gives OsFamily or CpuFamily, and a platform that does not suit gives OtherOs or OtherCpu. Groups
// do not work both ways: win32 is in the family for win64, but win64 is OtherOs for win32. macosx
// means darwin, whereas macos means the classic system and fits none of the five. riscv64 and
// wasm32 are recognised as processors although no target here has them.
TEST(TargetDirectoryFit, ClassifiesDirectoryNamesForFourTargets) {
    // clang-format off
    const FitRow rows[] = {
        // name          x86_64-linux   i386-win32     x86_64-win64   aarch64-darwin  mipsel-linux
        {"linux",        F::Os,         F::OtherOs,    F::OtherOs,    F::OtherOs,     F::Os},
        {"Linux",        F::Os,         F::OtherOs,    F::OtherOs,    F::OtherOs,     F::Os},
        {"unix",         F::OsFamily,   F::OtherOs,    F::OtherOs,    F::OsFamily,    F::OsFamily},
        {"bsd",          F::OtherOs,    F::OtherOs,    F::OtherOs,    F::OsFamily,    F::OtherOs},
        {"darwin",       F::OtherOs,    F::OtherOs,    F::OtherOs,    F::Os,          F::OtherOs},
        {"macosx",       F::OtherOs,    F::OtherOs,    F::OtherOs,    F::Os,          F::OtherOs},
        {"macos",        F::OtherOs,    F::OtherOs,    F::OtherOs,    F::OtherOs,     F::OtherOs},
        {"win",          F::OtherOs,    F::OsFamily,   F::OsFamily,   F::OtherOs,     F::OtherOs},
        {"winall",       F::OtherOs,    F::OsFamily,   F::OsFamily,   F::OtherOs,     F::OtherOs},
        {"win32",        F::OtherOs,    F::Os,         F::OsFamily,   F::OtherOs,     F::OtherOs},
        {"win64",        F::OtherOs,    F::OtherOs,    F::Os,         F::OtherOs,     F::OtherOs},
        {"wince",        F::OtherOs,    F::OtherOs,    F::OtherOs,    F::OtherOs,     F::OtherOs},
        {"go32v2",       F::OtherOs,    F::OtherOs,    F::OtherOs,    F::OtherOs,     F::OtherOs},
        {"amicommon",    F::OtherOs,    F::OtherOs,    F::OtherOs,    F::OtherOs,     F::OtherOs},
        {"qnx",          F::OtherOs,    F::OtherOs,    F::OtherOs,    F::OtherOs,     F::OtherOs},
        {"x86_64",       F::Cpu,        F::OtherCpu,   F::Cpu,        F::OtherCpu,    F::OtherCpu},
        {"i386",         F::OtherCpu,   F::Cpu,        F::OtherCpu,   F::OtherCpu,    F::OtherCpu},
        {"x86",          F::CpuFamily,  F::CpuFamily,  F::CpuFamily,  F::OtherCpu,    F::OtherCpu},
        {"aarch64",      F::OtherCpu,   F::OtherCpu,   F::OtherCpu,   F::Cpu,         F::OtherCpu},
        {"arm",          F::OtherCpu,   F::OtherCpu,   F::OtherCpu,   F::OtherCpu,    F::OtherCpu},
        {"mips",         F::OtherCpu,   F::OtherCpu,   F::OtherCpu,   F::OtherCpu,    F::CpuFamily},
        {"mipsel",       F::OtherCpu,   F::OtherCpu,   F::OtherCpu,   F::OtherCpu,    F::Cpu},
        {"ppcgen",       F::OtherCpu,   F::OtherCpu,   F::OtherCpu,   F::OtherCpu,    F::OtherCpu},
        {"riscv64",      F::OtherCpu,   F::OtherCpu,   F::OtherCpu,   F::OtherCpu,    F::OtherCpu},
        {"wasm32",       F::OtherCpu,   F::OtherCpu,   F::OtherCpu,   F::OtherCpu,    F::OtherCpu},
        {"inc",          F::Shared,     F::Shared,     F::Shared,     F::Shared,      F::Shared},
        {"objpas",       F::Shared,     F::Shared,     F::Shared,     F::Shared,      F::Shared},
        {"src",          F::Shared,     F::Shared,     F::Shared,     F::Shared,      F::Shared},
    };
    // clang-format on
    for (const FitRow& row : rows) {
        // The first column belongs to kDefaultTarget and the others to the constants above. A
        // failure prints the name of the row, and the failing expression shows which target it was
        // for.
        EXPECT_EQ(DirectoryFit(kDefaultTarget, row.name), row.x8664Linux) << row.name;
        EXPECT_EQ(DirectoryFit(kI386Win32, row.name), row.i386Win32) << row.name;
        EXPECT_EQ(DirectoryFit(kX8664Win64, row.name), row.x8664Win64) << row.name;
        EXPECT_EQ(DirectoryFit(kAArch64Darwin, row.name), row.aarch64Darwin) << row.name;
        EXPECT_EQ(DirectoryFit(kMipselLinux, row.name), row.mipselLinux) << row.name;
    }
}

TEST(TargetDirectoryFit, KnowsTheKindredOses) {
    // A related system is not always graded alike. Android has a name of its own, so linux is only
    // its family, whereas ios takes darwin as its own system. In the same way wdosx takes win32 as
    // Os, while emx takes os2 as family.
    EXPECT_EQ(DirectoryFit({Cpu::AArch64, Os::Android}, "linux"), PlatformFit::OsFamily);
    EXPECT_EQ(DirectoryFit({Cpu::AArch64, Os::Android}, "android"), PlatformFit::Os);
    EXPECT_EQ(DirectoryFit({Cpu::AArch64, Os::Ios}, "darwin"), PlatformFit::Os);
    EXPECT_EQ(DirectoryFit({Cpu::I386, Os::Wdosx}, "win32"), PlatformFit::Os);
    EXPECT_EQ(DirectoryFit({Cpu::I386, Os::Emx}, "os2"), PlatformFit::OsFamily);
    EXPECT_EQ(DirectoryFit({Cpu::I386, Os::Emx}, "os2commn"), PlatformFit::OsFamily);
    EXPECT_EQ(DirectoryFit({Cpu::PowerPc, Os::MorphOs}, "amiga"), PlatformFit::OsFamily);
    EXPECT_EQ(DirectoryFit({Cpu::PowerPc, Os::MorphOs}, "amicommon"), PlatformFit::OsFamily);
    // The counterpart to the table above, where macos fits none of the targets: it belongs to the
    // classic system, which gets the full grade here.
    EXPECT_EQ(DirectoryFit({Cpu::M68k, Os::MacOsClassic}, "macos"), PlatformFit::Os);
    EXPECT_EQ(DirectoryFit({Cpu::I386, Os::Go32v2}, "dos"), PlatformFit::OsFamily);
    EXPECT_EQ(DirectoryFit({Cpu::I386, Os::Netwlibc}, "netwcomn"), PlatformFit::OsFamily);
    EXPECT_EQ(DirectoryFit({Cpu::Jvm, Os::Java}, "java"), PlatformFit::Os);
    EXPECT_EQ(DirectoryFit({Cpu::I8086, Os::MsDos}, "x86"), PlatformFit::CpuFamily);
    EXPECT_EQ(DirectoryFit({Cpu::PowerPc64, Os::Linux}, "ppcgen"), PlatformFit::CpuFamily);
    EXPECT_EQ(DirectoryFit({Cpu::Sparc, Os::Linux}, "sparcgen"), PlatformFit::CpuFamily);
    // The processor mips is big-endian here and refuses mipsel, yet the table above lets mipsel
    // take mips as its family. The plain name thus serves for code shared by both byte orders, and
    // mipsel for the little-endian one alone.
    EXPECT_EQ(DirectoryFit({Cpu::Mips, Os::Linux}, "mips"), PlatformFit::Cpu);
    EXPECT_EQ(DirectoryFit({Cpu::Mips, Os::Linux}, "mipsel"), PlatformFit::OtherCpu);
}

struct PathRow {
    // A path relative to the source tree, written with either kind of slash. Its parts are judged
    // one by one, so the length and the names of the shared parts do not matter.
    std::string_view path;
    PlatformFit x8664Linux;
    PlatformFit i386Win32;
    PlatformFit x8664Win64;
    PlatformFit aarch64Darwin;
    PlatformFit mipselLinux;
};

// One part that does not fit spoils the path, however well the others do: rtl/linux/mipsel is
// OtherCpu for x86_64-linux, although linux alone would be Os. If all parts fit, the best grade
// counts, so rtl/linux/x86_64 is Os and not Cpu, and rtl/win/wininc is OsFamily despite the shared
// wininc. Where system and processor are both wrong, as for rtl/linux/x86_64 on i386-win32, the
// rows expect OtherOs. Empty parts from doubled, leading or trailing slashes change nothing, and
// an empty path is Shared.
TEST(TargetPathFit, EveryPartMustFitAndTheBestDecides) {
    // clang-format off
    const PathRow rows[] = {
        // path                              x86_64-linux  i386-win32    x86_64-win64  aarch64-darwin mipsel-linux
        {"rtl/linux",                        F::Os,        F::OtherOs,   F::OtherOs,   F::OtherOs,    F::Os},
        {"rtl/unix",                         F::OsFamily,  F::OtherOs,   F::OtherOs,   F::OsFamily,   F::OsFamily},
        {"rtl/inc",                          F::Shared,    F::Shared,    F::Shared,    F::Shared,     F::Shared},
        {"rtl/objpas/sysutils",              F::Shared,    F::Shared,    F::Shared,    F::Shared,     F::Shared},
        {"rtl/x86_64",                       F::Cpu,       F::OtherCpu,  F::Cpu,       F::OtherCpu,   F::OtherCpu},
        {"rtl/linux/x86_64",                 F::Os,        F::OtherOs,   F::OtherOs,   F::OtherOs,    F::OtherCpu},
        {"rtl/linux/mipsel",                 F::OtherCpu,  F::OtherOs,   F::OtherOs,   F::OtherOs,    F::Os},
        {"rtl/bsd/x86_64",                   F::OtherOs,   F::OtherOs,   F::OtherOs,   F::OtherCpu,   F::OtherOs},
        {"rtl/darwin/x86",                   F::OtherOs,   F::OtherOs,   F::OtherOs,   F::OtherCpu,   F::OtherOs},
        {"rtl/darwin/aarch64",               F::OtherOs,   F::OtherOs,   F::OtherOs,   F::Os,         F::OtherOs},
        {"rtl/win",                          F::OtherOs,   F::OsFamily,  F::OsFamily,  F::OtherOs,    F::OtherOs},
        {"rtl/win/wininc",                   F::OtherOs,   F::OsFamily,  F::OsFamily,  F::OtherOs,    F::OtherOs},
        {"rtl/win32",                        F::OtherOs,   F::Os,        F::OsFamily,  F::OtherOs,    F::OtherOs},
        {"rtl/win64",                        F::OtherOs,   F::OtherOs,   F::Os,        F::OtherOs,    F::OtherOs},
        {"rtl/android/x86_64",               F::OtherOs,   F::OtherOs,   F::OtherOs,   F::OtherOs,    F::OtherOs},
        {"rtl/mips",                         F::OtherCpu,  F::OtherCpu,  F::OtherCpu,  F::OtherCpu,   F::CpuFamily},
        {"packages/fcl-base/src/unix",       F::OsFamily,  F::OtherOs,   F::OtherOs,   F::OsFamily,   F::OsFamily},
        {"packages/rtl-console/src/win",     F::OtherOs,   F::OsFamily,  F::OsFamily,  F::OtherOs,    F::OtherOs},
        {"packages/graph/src/win32",         F::OtherOs,   F::Os,        F::OsFamily,  F::OtherOs,    F::OtherOs},
        {"packages/graph/src/macosx",        F::OtherOs,   F::OtherOs,   F::OtherOs,   F::Os,         F::OtherOs},
        {"packages/rtl-extra/src/os2commn",  F::OtherOs,   F::OtherOs,   F::OtherOs,   F::OtherOs,    F::OtherOs},
        {"packages/fcl-base/src",            F::Shared,    F::Shared,    F::Shared,    F::Shared,     F::Shared},
        {"compiler/x86_64",                  F::Cpu,       F::OtherCpu,  F::Cpu,       F::OtherCpu,   F::OtherCpu},
        {"compiler/x86",                     F::CpuFamily, F::CpuFamily, F::CpuFamily, F::OtherCpu,   F::OtherCpu},
        {"compiler/mips",                    F::OtherCpu,  F::OtherCpu,  F::OtherCpu,  F::OtherCpu,   F::CpuFamily},
        {"compiler/systems",                 F::Shared,    F::Shared,    F::Shared,    F::Shared,     F::Shared},
        {"compiler",                         F::Shared,    F::Shared,    F::Shared,    F::Shared,     F::Shared},
        {"",                                 F::Shared,    F::Shared,    F::Shared,    F::Shared,     F::Shared},
        {"rtl\\win64\\",                     F::OtherOs,   F::OtherOs,   F::Os,        F::OtherOs,    F::OtherOs},
        {"/rtl//unix/",                      F::OsFamily,  F::OtherOs,   F::OtherOs,   F::OsFamily,   F::OsFamily},
        {"rtl/Linux/X86_64",                 F::Os,        F::OtherOs,   F::OtherOs,   F::OtherOs,    F::OtherCpu},
    };
    // clang-format on
    for (const PathRow& row : rows) {
        // The same five targets in the same order as the columns, so a new column needs a field in
        // PathRow, a value in each row and a line here.
        EXPECT_EQ(PathFit(kDefaultTarget, row.path), row.x8664Linux) << row.path;
        EXPECT_EQ(PathFit(kI386Win32, row.path), row.i386Win32) << row.path;
        EXPECT_EQ(PathFit(kX8664Win64, row.path), row.x8664Win64) << row.path;
        EXPECT_EQ(PathFit(kAArch64Darwin, row.path), row.aarch64Darwin) << row.path;
        EXPECT_EQ(PathFit(kMipselLinux, row.path), row.mipselLinux) << row.path;
    }
}

TEST(TargetPathFit, RanksTheCandidatesOfAUnitAsTheResolverWants) {
    // The directories that define unit "classes" in the tree, and the one x86_64-linux
    // takes: the best fit, and none of another platform's.
    const std::vector<std::string_view> classes = {
        "rtl/amicommon", "rtl/atari",    "rtl/beos",  "rtl/embedded", "rtl/go32v2",
        "rtl/haiku",     "rtl/macos",    "rtl/msdos", "rtl/nativent", "rtl/nds",
        "rtl/netware",   "rtl/netwlibc", "rtl/os2",   "rtl/symbian",  "rtl/unix",
        "rtl/watcom",    "rtl/wii",      "rtl/win16", "rtl/win32",    "rtl/win64",
        "rtl/wince",
    };
    // A small model of how a caller picks among directories that define the same unit. It relies
    // on the order of the PlatformFit enumerators, in which a smaller value is a better fit, so
    // moving one of them would change which directory wins.
    auto best = [&](Target target) {
        std::string_view chosen;
        // Starts from a grade that does not fit, so the first candidate with a better one is
        // taken. If none fits, chosen stays empty.
        PlatformFit chosenFit = PlatformFit::OtherOs;
        for (std::string_view dir : classes) {
            const PlatformFit fit = PathFit(target, dir);
            // Fits rejects directories of other platforms before the grades are compared. The
            // comparison is strict, so of two equal grades the earlier directory in the list
            // stays.
            if (Fits(fit) && fit < chosenFit) {
                chosen = dir;
                chosenFit = fit;
            }
        }
        return chosen;
    };
    // Neither linux nor darwin has a directory of its own in the list, so both end up with the
    // family's, rtl/unix.
    EXPECT_EQ(best(kDefaultTarget), "rtl/unix");
    EXPECT_EQ(best(kAArch64Darwin), "rtl/unix");
    EXPECT_EQ(best(kI386Win32), "rtl/win32");
    // A case where a later candidate must replace an earlier one. rtl/win32 comes first and fits
    // as OsFamily, then rtl/win64 fits as Os and wins. For i386-win32 the later rtl/win64 is
    // OtherOs, so rtl/win32 stays.
    EXPECT_EQ(best(kX8664Win64), "rtl/win64");
    EXPECT_EQ(best({Cpu::I386, Os::Go32v2}), "rtl/go32v2");
    // The list has no morphos directory, and amicommon is taken because it counts as the family of
    // that system.
    EXPECT_EQ(best({Cpu::PowerPc, Os::MorphOs}), "rtl/amicommon");
    EXPECT_EQ(best({Cpu::I386, Os::Emx}), "rtl/os2");  // rtl/emx has no classes.pp
    // Where the line lies between usable and not: both Other grades are refused, while Shared,
    // which says nothing about a platform, is accepted.
    EXPECT_FALSE(Fits(PlatformFit::OtherCpu));
    EXPECT_FALSE(Fits(PlatformFit::OtherOs));
    EXPECT_TRUE(Fits(PlatformFit::Shared));
}

}  // namespace
}  // namespace codeglow::pascal
