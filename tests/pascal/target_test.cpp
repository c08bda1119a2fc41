#include "pascal/target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace codeglow::pascal {
namespace {

Target Parsed(std::string_view text) {
    Target target;
    EXPECT_TRUE(ParseTarget(text, target)) << text;
    return target;
}

bool Has(const std::vector<std::string>& defines, std::string_view define) {
    return std::find(defines.begin(), defines.end(), define) != defines.end();
}

TEST(ParseTarget, ReadsTheTargetsFpcHas) {
    struct Case {
        std::string_view text;
        TargetCpu cpu;
        TargetOs os;
    };
    const Case cases[] = {
        {"x86_64-linux", TargetCpu::X86_64, TargetOs::Linux},
        {"X86_64-Linux", TargetCpu::X86_64, TargetOs::Linux},
        {"x86_64-win64", TargetCpu::X86_64, TargetOs::Win64},
        {"aarch64-darwin", TargetCpu::AArch64, TargetOs::Darwin},
        {"i386-go32v2", TargetCpu::I386, TargetOs::Go32v2},
        {"i386-win32", TargetCpu::I386, TargetOs::Win32},
        {"arm-linux", TargetCpu::Arm, TargetOs::Linux},
        {"x86_64-freebsd", TargetCpu::X86_64, TargetOs::FreeBsd},
        {"mips-linux", TargetCpu::Mips, TargetOs::Linux},
        {"mipsel-embedded", TargetCpu::MipsEl, TargetOs::Embedded},
        {"jvm-android", TargetCpu::Jvm, TargetOs::Android},
        {"i8086-msdos", TargetCpu::I8086, TargetOs::MsDos},
        {"powerpc-macosclassic", TargetCpu::PowerPc, TargetOs::MacOsClassic},
        {"m68k-amiga", TargetCpu::M68k, TargetOs::Amiga},
        {"x86_64-linux6432", TargetCpu::X86_64, TargetOs::Linux6432},
        {"sparc64-linux", TargetCpu::Sparc64, TargetOs::Linux},
    };
    for (const Case& c : cases) {
        Target target{TargetCpu::Avr, TargetOs::Embedded};
        ASSERT_TRUE(ParseTarget(c.text, target)) << c.text;
        EXPECT_EQ(target.cpu, c.cpu) << c.text;
        EXPECT_EQ(target.os, c.os) << c.text;
    }
    EXPECT_EQ(TargetName(Parsed("AARCH64-Darwin")), "aarch64-darwin");
    EXPECT_EQ(TargetName(Target{}), "x86_64-linux");
}

TEST(ParseTarget, RefusesWhatFpcHasNot) {
    const std::string_view refused[] = {
        "",
        "x86_64",
        "x86_64-",
        "-linux",
        "x86_64-win32",  // Win32 is i386 only, Win64 x86_64 only
        "i386-win64",
        "aarch64-go32v2",
        "amd64-linux",  // -P takes x86_64
        "x86-64-linux",
        "mipseb-linux",  // -P takes mips
        "x86_64-windows",
        "x86_64-linux-gnu",
        "x86_64 -linux",
        "riscv64-linux",  // not in 3.2.2
        "wasm-wasm32",
        "powerpc64-win64",
    };
    for (std::string_view text : refused) {
        Target target{TargetCpu::Avr, TargetOs::Embedded};
        EXPECT_FALSE(ParseTarget(text, target)) << text;
        EXPECT_EQ(target, (Target{TargetCpu::Avr, TargetOs::Embedded})) << text;
    }
}

/// Every processor and OS pair that makes a target, by name.
std::vector<Target> AllTargets() {
    std::vector<Target> targets;
    for (int cpu = 0; cpu <= int(TargetCpu::Sparc64); ++cpu) {
        for (int os = 0; os <= int(TargetOs::WinCe); ++os) {
            const std::string name =
                std::string(CpuName(TargetCpu(cpu))) + "-" + std::string(OsName(TargetOs(os)));
            Target target;
            if (ParseTarget(name, target)) {
                EXPECT_EQ(TargetName(target), name);
                targets.push_back(target);
            }
        }
    }
    return targets;
}

TEST(TargetDefines, GivesEveryTargetTheCompilersBasics) {
    const std::vector<Target> targets = AllTargets();
    // The system_*_info records of compiler/systems/i_*.pas, arm-linux counted once.
    EXPECT_EQ(targets.size(), 83u);
    for (const Target& target : targets) {
        const std::vector<std::string> defines = TargetDefines(target);
        const std::string name = TargetName(target);
        EXPECT_TRUE(std::is_sorted(defines.begin(), defines.end())) << name;
        EXPECT_EQ(std::adjacent_find(defines.begin(), defines.end()), defines.end()) << name;
        for (const char* define : {"FPC", "VER3", "VER3_2", "VER3_2_2", "FPC_FULLVERSION:=30202",
                                   "FPC_HAS_FEATURE_SUPPORT", "FPC_LINK_STATIC"}) {
            EXPECT_TRUE(Has(defines, define)) << name << " " << define;
        }
        std::string os(OsName(target.os));
        std::transform(os.begin(), os.end(), os.begin(), [](char c) { return char(toupper(c)); });
        EXPECT_TRUE(Has(defines, os)) << name;
        EXPECT_NE(Has(defines, "ENDIAN_LITTLE"), Has(defines, "ENDIAN_BIG")) << name;
        EXPECT_EQ(Has(defines, "ENDIAN_LITTLE"), Has(defines, "FPC_LITTLE_ENDIAN")) << name;
        EXPECT_NE(Has(defines, "FPC_WINLIKEWIDESTRING"),
                  Has(defines, "FPC_WIDESTRING_EQUAL_UNICODESTRING"))
            << name;
        EXPECT_EQ(std::count_if(
                      defines.begin(), defines.end(),
                      [](const std::string& d) { return d.rfind("FPC_STACKALIGNMENT:=", 0) == 0; }),
                  1)
            << name;
    }
    EXPECT_TRUE(TargetDefines(Target{TargetCpu::X86_64, TargetOs::Win32}).empty());
}

// What "fpc -vc" lists for x86_64-linux (Debian's fpc 3.2.2, its fpc.cfg read), the
// undefines it also lists applied.
const std::vector<std::string> kX86_64Linux = {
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

TEST(TargetDefines, AreWhatFpcDefinesForX86_64Linux) {
    EXPECT_EQ(TargetDefines(Target{}), kX86_64Linux);
}

std::vector<std::string> WithoutFeatures(std::vector<std::string> defines) {
    defines.erase(std::remove_if(defines.begin(), defines.end(),
                                 [](const std::string& d) {
                                     return d.rfind("FPC_HAS_FEATURE_", 0) == 0 &&
                                            d != "FPC_HAS_FEATURE_SUPPORT";
                                 }),
                  defines.end());
    return defines;
}

// What "fpc -n -vc -T<os>" lists with the x86_64 compiler, as changes to x86_64-linux's
// list. The compiler stops at the missing system unit, before the features it brings, and
// FPC_CROSSCOMPILING says only that it is no native compiler.
TEST(TargetDefines, AreWhatFpcDefinesForTheOtherX86_64Targets) {
    struct Change {
        std::string_view target;
        std::vector<std::string> dropped;
        std::vector<std::string> added;
    };
    const Change changes[] = {
        {"x86_64-win64",
         {"FPC_HAS_TYPE_EXTENDED", "FPC_WIDESTRING_EQUAL_UNICODESTRING", "HASUNIX", "LINUX",
          "UNIX"},
         {"FPC_COMP_IS_INT64", "FPC_CURRENCY_IS_INT64", "FPC_HAS_INDIRECT_VAR_ACCESS",
          "FPC_NO_GENERIC_STACK_CHECK", "FPC_USE_TLS_DIRECTORY", "FPC_USE_WIN64_SEH",
          "FPC_WINLIKEWIDESTRING", "MSWINDOWS", "WIN64", "WINDOWS"}},
        {"x86_64-freebsd", {"FPC_HAS_INDIRECT_ENTRY_INFORMATION", "LINUX"}, {"BSD", "FREEBSD"}},
        {"x86_64-darwin",
         {"LINUX"},
         {"BSD", "DARWIN", "FPC_PIC", "MAC_OS_X_VERSION_MIN_REQUIRED:=1080", "PIC"}},
        {"x86_64-netbsd", {"FPC_HAS_INDIRECT_ENTRY_INFORMATION", "LINUX"}, {"BSD", "NETBSD"}},
        {"x86_64-openbsd",
         {"FPC_HAS_INDIRECT_ENTRY_INFORMATION", "LINUX"},
         {"BSD", "FPC_PIC", "OPENBSD", "PIC"}},
        {"x86_64-dragonfly", {"FPC_HAS_INDIRECT_ENTRY_INFORMATION", "LINUX"}, {"BSD", "DRAGONFLY"}},
        {"x86_64-solaris",
         {"FPC_HAS_INDIRECT_ENTRY_INFORMATION", "LINUX"},
         {"FPC_REQUIRES_PROPER_ALIGNMENT", "LIBC", "SOLARIS", "SUNOS"}},
        {"x86_64-embedded",
         {"FPC_HAS_INDIRECT_ENTRY_INFORMATION", "FPC_HAS_WINLIKERESOURCES", "HASUNIX", "LINUX",
          "UNIX"},
         {"EMBEDDED"}},
        {"x86_64-haiku",
         {"FPC_HAS_INDIRECT_ENTRY_INFORMATION", "LINUX"},
         {"BEOS", "FPC_PIC", "HAIKU", "PIC"}},
        {"x86_64-aros",
         {"FPC_HAS_INDIRECT_ENTRY_INFORMATION", "HASUNIX", "LINUX", "UNIX"},
         {"AROS", "AROS_ABIV1", "AROS_BINCOMPAT", "HASAMIGA"}},
        {"x86_64-android",
         {"FPC_HAS_INDIRECT_ENTRY_INFORMATION", "LINUX"},
         {"ANDROID", "FPC_PIC", "PIC"}},
        {"x86_64-iphonesim",
         {"LINUX"},
         {"BSD", "DARWIN", "FPC_PIC", "IPHONESIM", "IPHONE_OS_VERSION_MIN_REQUIRED:=90000", "PIC"}},
        {"x86_64-linux6432", {"FPC_HAS_INDIRECT_ENTRY_INFORMATION", "LINUX"}, {"LINUX6432"}},
    };
    const std::vector<std::string> x64Linux = WithoutFeatures(kX86_64Linux);
    for (const Change& change : changes) {
        std::vector<std::string> expected;
        for (const std::string& define : x64Linux) {
            if (!Has(change.dropped, define)) {
                expected.push_back(define);
            }
        }
        expected.insert(expected.end(), change.added.begin(), change.added.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(WithoutFeatures(TargetDefines(Parsed(change.target))), expected) << change.target;
    }
}

// No cross compiler was at hand for these: what they must and must not have comes from the
// system_*_info records (compiler/systems/i_*.pas) and options.pas's def_cpu_macros.
TEST(TargetDefines, FollowTheRecordsOfOtherProcessors) {
    struct Case {
        std::string_view target;
        std::vector<std::string_view> present;
        std::vector<std::string_view> absent;
    };
    const Case cases[] = {
        {"i386-win32",
         {"WIN32", "MSWINDOWS", "WINDOWS", "CPU86", "CPU386", "CPUI386", "CPU32", "CPUX86",
          "CPUPENTIUM", "FPUX87", "FPC_USE_WIN32_SEH", "FPC_HAS_TYPE_EXTENDED",
          "FPC_STACKALIGNMENT:=4"},
         {"UNIX", "WIN64", "CPU64", "CPUX86_64", "FPC_USE_WIN64_SEH", "CPUX86_HAS_SSE2"}},
        {"i386-go32v2", {"GO32V2", "DPMI", "CPUI386", "CONSOLE"}, {"MSWINDOWS", "UNIX"}},
        {"i386-linux", {"LINUX", "UNIX", "CPUI386", "FPC_ABI_LINUX386_SYSV"}, {"CPUX86_64"}},
        {"i386-android",
         {"ANDROID", "CPUPENTIUMM", "FPUSSSE3", "CPUX86_HAS_SSE2", "FPC_PIC"},
         {"CPUPENTIUM", "FPUX87"}},
        {"arm-linux",
         {"LINUX", "UNIX", "CPUARM", "CPUARMEL", "CPU32", "FPC_ABI_EABI",
          "FPC_REQUIRES_PROPER_ALIGNMENT", "FPC_HAS_TYPE_DOUBLE", "FPC_CURRENCY_IS_INT64"},
         {"CPUX86_64", "CPUARMHF", "FPC_HAS_TYPE_EXTENDED", "REGCALL", "ENDIAN_BIG"}},
        {"aarch64-darwin",
         {"DARWIN", "BSD", "UNIX", "CPUAARCH64", "CPU64", "FPC_ABI_AARCH64IOS",
          "MAC_OS_X_VERSION_MIN_REQUIRED:=110000", "FPC_HAS_INTERNAL_BSF"},
         {"CPUX86_64", "LINUX"}},
        {"powerpc-linux",
         {"ENDIAN_BIG", "FPC_BIG_ENDIAN", "CPUPOWERPC32", "_CALL_ELF:=1"},
         {"ENDIAN_LITTLE"}},
        {"m68k-amiga",
         {"AMIGA", "HASAMIGA", "AMIGA68K", "CPUM68K", "ENDIAN_BIG", "FPC_HAS_FEATURE_THREADING"},
         {"FPC_HAS_FEATURE_DYNLIBS", "UNIX"}},
        {"arm-wince",
         {"WINCE", "WINDOWS", "UNDER_CE", "FPC_OS_UNICODE", "FPC_HAS_INDIRECT_VAR_ACCESS"},
         {"CONSOLE", "MSWINDOWS", "FPC_WINLIKEWIDESTRING"}},
        {"jvm-java",
         {"JAVA", "CPUJVM", "FPC_SECTION_THREADVARS", "FPC_HAS_FEATURE_CLASSES"},
         {"FPC_HAS_FEATURE_HEAP", "FPC_HAS_FEATURE_TEXTIO", "UNIX"}},
        {"i8086-msdos",
         {"MSDOS", "CPUI8086", "CPU16", "CPUINT16", "FPC_MM_SMALL", "FPC_HAS_FEATURE_HEAP"},
         {"FPC_HAS_FEATURE_THREADING", "REGCALL"}},
        {"avr-embedded",
         {"CPUAVR", "CPUINT8", "FPC_STACKALIGNMENT:=1"},
         {"FPC_HAS_TYPE_SINGLE", "FPC_HAS_TYPE_DOUBLE"}},
        {"m68k-linux", {"FPC_HAS_TYPE_DOUBLE", "FPC_INCLUDE_SOFTWARE_LONGWORD_TO_DOUBLE"}, {}},
        {"m68k-palmos",  // no FPU
         {"PALMOS", "CPUM68K"},
         {"FPC_HAS_TYPE_DOUBLE", "FPC_INCLUDE_SOFTWARE_LONGWORD_TO_DOUBLE"}},
        {"mipsel-linux",
         {"CPUMIPSEL", "CPUMIPS", "FPC_LOCALS_ARE_STACK_REG_RELATIVE"},
         {"CPUMIPSEB", "ENDIAN_BIG"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> defines = TargetDefines(Parsed(c.target));
        for (std::string_view define : c.present) {
            EXPECT_TRUE(Has(defines, define)) << c.target << " lacks " << define;
        }
        for (std::string_view define : c.absent) {
            EXPECT_FALSE(Has(defines, define)) << c.target << " has " << define;
        }
    }
}

using F = PlatformFit;

// The platform directories of Free Pascal 3.2.2's tree (rtl/*, rtl/*/*, packages/*/src/*,
// compiler/*), and names found beside them that belong to no platform.
TEST(TargetDirectoryFit, KnowsThePlatformDirectoriesOfFreePascalsTree) {
    const std::string_view platforms[] = {
        "aix",     "amiga",     "android",  "aros",     "atari",     "beos",      "bsd",
        "darwin",  "dragonfly", "embedded", "emx",      "freebsd",   "gba",       "go32v2",
        "haiku",   "java",      "linux",    "macos",    "morphos",   "msdos",     "nativent",
        "nds",     "netbsd",    "netware",  "netwlibc", "openbsd",   "os2",       "palmos",
        "qnx",     "solaris",   "symbian",  "watcom",   "wii",       "win",       "win16",
        "win32",   "win64",     "wince",    "unix",     "amicommon", "os2commn",  "netwcomn",
        "dos",     "macosx",    "aarch64",  "arm",      "avr",       "i386",      "i8086",
        "jvm",     "m68k",      "mips",     "mipsel",   "powerpc",   "powerpc64", "sparc",
        "sparc64", "x86_64",    "x86",      "ppcgen",   "sparcgen",  "mips64",
    };
    const std::string_view shared[] = {
        "inc",  "objpas",  "charmaps",   "classes",  "sysutils", "wininc",   "ddk",
        "ndk",  "api",     "symbianinc", "uiqinc",   "tests",    "demos",    "generic",
        "llvm", "systems", "utils",      "ppuutils", "src",      "examples", "x11",
        "libc", "base",    "compiler",   "rtl",      "packages", "",
    };
    const Target targets[] = {Target{}, Parsed("i386-win32"), Parsed("m68k-amiga")};
    for (const Target& target : targets) {
        for (std::string_view name : platforms) {
            EXPECT_NE(FitOfDirectoryName(target, name), F::Shared)
                << TargetName(target) << " " << name;
        }
        for (std::string_view name : shared) {
            EXPECT_EQ(FitOfDirectoryName(target, name), F::Shared)
                << TargetName(target) << " " << name;
        }
    }
}

TEST(TargetDirectoryFit, TellsOwnFamilyAndOtherPlatforms) {
    struct Case {
        std::string_view name;
        F x64Linux, i386Win32, x64Win64, arm64Darwin;
    };
    const Case cases[] = {
        {"linux", F::OwnOs, F::OtherOs, F::OtherOs, F::OtherOs},
        {"Linux", F::OwnOs, F::OtherOs, F::OtherOs, F::OtherOs},
        {"unix", F::OsFamily, F::OtherOs, F::OtherOs, F::OsFamily},
        {"bsd", F::OtherOs, F::OtherOs, F::OtherOs, F::OsFamily},
        {"darwin", F::OtherOs, F::OtherOs, F::OtherOs, F::OwnOs},
        {"macosx", F::OtherOs, F::OtherOs, F::OtherOs, F::OwnOs},
        {"win", F::OtherOs, F::OsFamily, F::OsFamily, F::OtherOs},
        {"win32", F::OtherOs, F::OwnOs, F::OsFamily, F::OtherOs},
        {"Win64", F::OtherOs, F::OtherOs, F::OwnOs, F::OtherOs},
        {"wince", F::OtherOs, F::OtherOs, F::OtherOs, F::OtherOs},
        {"amicommon", F::OtherOs, F::OtherOs, F::OtherOs, F::OtherOs},
        {"qnx", F::OtherOs, F::OtherOs, F::OtherOs, F::OtherOs},
        {"x86_64", F::OwnCpu, F::OtherCpu, F::OwnCpu, F::OtherCpu},
        {"i386", F::OtherCpu, F::OwnCpu, F::OtherCpu, F::OtherCpu},
        {"x86", F::CpuFamily, F::CpuFamily, F::CpuFamily, F::OtherCpu},
        {"aarch64", F::OtherCpu, F::OtherCpu, F::OtherCpu, F::OwnCpu},
        {"arm", F::OtherCpu, F::OtherCpu, F::OtherCpu, F::OtherCpu},
        {"ppcgen", F::OtherCpu, F::OtherCpu, F::OtherCpu, F::OtherCpu},
        {"riscv64", F::OtherCpu, F::OtherCpu, F::OtherCpu, F::OtherCpu},
        {"inc", F::Shared, F::Shared, F::Shared, F::Shared},
        {"linuxx", F::Shared, F::Shared, F::Shared, F::Shared},
    };
    const Target x64Linux{};
    const Target i386Win32 = Parsed("i386-win32");
    const Target x64Win64 = Parsed("x86_64-win64");
    const Target arm64Darwin = Parsed("aarch64-darwin");
    for (const Case& c : cases) {
        EXPECT_EQ(FitOfDirectoryName(x64Linux, c.name), c.x64Linux) << c.name;
        EXPECT_EQ(FitOfDirectoryName(i386Win32, c.name), c.i386Win32) << c.name;
        EXPECT_EQ(FitOfDirectoryName(x64Win64, c.name), c.x64Win64) << c.name;
        EXPECT_EQ(FitOfDirectoryName(arm64Darwin, c.name), c.arm64Darwin) << c.name;
    }
}

TEST(TargetDirectoryFit, KnowsTheFamiliesOfTheLesserTargets) {
    struct Case {
        std::string_view target;
        std::string_view name;
        F fit;
    };
    const Case cases[] = {
        {"mips-linux", "mips", F::OwnCpu},           {"mips-linux", "mipseb", F::OwnCpu},
        {"mipsel-linux", "mips", F::CpuFamily},      {"mipsel-linux", "mipsel", F::OwnCpu},
        {"x86_64-linux", "mipseb", F::OtherCpu},     {"powerpc64-linux", "ppcgen", F::CpuFamily},
        {"sparc-linux", "sparcgen", F::CpuFamily},   {"i8086-msdos", "x86", F::CpuFamily},
        {"arm-android", "linux", F::OsFamily},       {"arm-android", "unix", F::OsFamily},
        {"jvm-android", "android", F::OwnOs},        {"jvm-android", "unix", F::OtherOs},
        {"jvm-android", "linux", F::OtherOs},        {"jvm-java", "java", F::OwnOs},
        {"aarch64-ios", "darwin", F::OsFamily},      {"i386-emx", "os2", F::OsFamily},
        {"i386-emx", "os2commn", F::OsFamily},       {"i386-os2", "emx", F::OtherOs},
        {"i386-go32v2", "dos", F::OsFamily},         {"i386-go32v2", "msdos", F::OtherOs},
        {"i386-netwlibc", "netwcomn", F::OsFamily},  {"powerpc-morphos", "amicommon", F::OsFamily},
        {"powerpc-macosclassic", "macos", F::OwnOs}, {"x86_64-haiku", "beos", F::OsFamily},
        {"i386-beos", "haiku", F::OtherOs},          {"x86_64-linux6432", "linux", F::OsFamily},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitOfDirectoryName(Parsed(c.target), c.name), c.fit) << c.target << " " << c.name;
    }
}

TEST(TargetPathFit, LetsAnotherPlatformsPartWinOtherwiseTheClosestFit) {
    struct Case {
        std::string_view target;
        std::string_view path;
        F fit;
    };
    const Case cases[] = {
        {"x86_64-linux", "rtl/linux", F::OwnOs},
        {"x86_64-linux", "rtl/linux/x86_64", F::OwnOs},
        {"x86_64-linux", "rtl/linux/i386", F::OtherCpu},
        {"x86_64-linux", "rtl/unix", F::OsFamily},
        {"x86_64-linux", "rtl/x86_64", F::OwnCpu},
        {"x86_64-linux", "rtl/inc", F::Shared},
        {"x86_64-linux", "rtl/objpas/sysutils", F::Shared},
        {"x86_64-linux", "rtl/darwin/x86", F::OtherOs},
        {"x86_64-linux", "rtl/android/x86_64", F::OtherOs},
        {"x86_64-linux", "packages/rtl-console/src/win", F::OtherOs},
        {"x86_64-linux", "packages/fcl-base/src/unix", F::OsFamily},
        {"x86_64-linux", "packages/ptc/src/x11", F::Shared},
        {"x86_64-linux", "compiler/x86", F::CpuFamily},
        {"x86_64-linux", "compiler/x86_64", F::OwnCpu},
        {"x86_64-linux", "compiler/arm", F::OtherCpu},
        {"x86_64-linux", "compiler", F::Shared},
        {"x86_64-linux", "rtl\\linux\\x86_64", F::OwnOs},
        {"x86_64-linux", "/rtl//linux/", F::OwnOs},
        {"x86_64-linux", "", F::Shared},
        {"x86_64-linux", "rtl/win64/x86_64", F::OtherOs},  // another OS's part, though shallower
        {"i386-win32", "rtl/linux/arm", F::OtherCpu},      // the deepest other part says which
        {"i386-win32", "rtl/win32", F::OwnOs},
        {"i386-win32", "rtl/win/wininc", F::OsFamily},
        {"i386-win32", "rtl/wince/wininc", F::OtherOs},
        {"i386-win32", "rtl/win64", F::OtherOs},
        {"i386-win32", "packages/graph/src/win32", F::OwnOs},
        {"x86_64-win64", "packages/graph/src/win32", F::OsFamily},
        {"x86_64-win64", "rtl/win/wininc", F::OsFamily},
        {"x86_64-darwin", "rtl/darwin/x86", F::OwnOs},
        {"x86_64-darwin", "rtl/bsd/x86_64", F::OsFamily},
        {"x86_64-darwin", "rtl/darwin/aarch64", F::OtherCpu},
        {"aarch64-darwin", "rtl/darwin/x86", F::OtherCpu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitOfPath(Parsed(c.target), c.path), c.fit) << c.target << " " << c.path;
    }
}

}  // namespace
}  // namespace codeglow::pascal
