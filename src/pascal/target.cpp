#include "pascal/target.h"

#include <algorithm>
#include <iterator>

#include "codeglow/ascii_case.h"

namespace codeglow::pascal {
namespace {

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAsciiChar(x) == LowerAsciiChar(y);
           });
}

/// Calls visit with each name of a list separated by blanks or ";" (as systems/i_*.pas
/// writes its extra defines), until visit returns true; true when one did.
template <typename Visit>
bool AnyName(std::string_view list, Visit visit) {
    while (!list.empty()) {
        const std::size_t end = list.find_first_of(" ;");
        const std::string_view name = list.substr(0, end);
        if (!name.empty() && visit(name)) {
            return true;
        }
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    }
    return false;
}

/// True when name (any case) is one of the names of list.
bool InList(std::string_view list, std::string_view name) {
    return AnyName(list, [&](std::string_view item) { return SameName(item, name); });
}

/// Appends the names of list in upper case.
void AppendNames(std::vector<std::string>& out, std::string_view list) {
    AnyName(list, [&](std::string_view name) {
        out.push_back(UpperAscii(name));
        return false;
    });
}

// ---------------------------------------------------------------------------------------
// Processors (compiler/options.pas: def_cpu_macros, and what read_arguments adds after it)

struct CpuInfo {
    TargetCpu cpu;
    std::string_view name;     ///< as -P takes it
    std::string_view family;   ///< the directory its family's code is in, or empty
    std::string_view defines;  ///< def_cpu_macros's, and those that follow the processor
    std::string_view floats;   ///< what a target with an FPU adds
};

constexpr CpuInfo kCpus[] = {
    {TargetCpu::I386, "i386", "x86",
     "CPU86 CPU87 CPU386 CPUI386 CPU32 CPUX86 CPUINT32 FPC_HAS_TYPE_EXTENDED "
     "FPC_HAS_TYPE_DOUBLE FPC_HAS_TYPE_SINGLE FPC_HAS_INTERNAL_ABS_INT64 FPC_HAS_INTERNAL_ROX "
     "INTERNAL_BACKTRACE REGCALL FPC_HAS_INTERNAL_BSF FPC_HAS_INTERNAL_BSR",
     "FPC_HAS_TYPE_EXTENDED FPC_HAS_TYPE_SINGLE FPC_HAS_TYPE_DOUBLE"},
    {TargetCpu::M68k, "m68k", "",
     "CPU68 CPU68K CPUM68K CPU32 CPUINT32 FPC_CURRENCY_IS_INT64 FPC_COMP_IS_INT64 "
     "FPC_HAS_INTERNAL_ROX INTERNAL_BACKTRACE REGCALL",
     "FPC_HAS_TYPE_SINGLE FPC_HAS_TYPE_DOUBLE FPC_INCLUDE_SOFTWARE_INT64_TO_DOUBLE "
     "FPC_INCLUDE_SOFTWARE_LONGWORD_TO_DOUBLE"},
    {TargetCpu::PowerPc, "powerpc", "ppcgen",
     "CPUPOWERPC CPUPOWERPC32 CPU32 CPUINT32 FPC_CURRENCY_IS_INT64 FPC_COMP_IS_INT64 "
     "FPC_HAS_INTERNAL_ROX INTERNAL_BACKTRACE FPC_HAS_INTERNAL_BSF FPC_HAS_INTERNAL_BSR",
     "FPC_HAS_TYPE_SINGLE FPC_HAS_TYPE_DOUBLE FPC_INCLUDE_SOFTWARE_INT64_TO_DOUBLE"},
    {TargetCpu::Sparc, "sparc", "sparcgen",
     "CPUSPARCGEN CPUSPARC CPUSPARC32 CPU32 CPUINT32 FPC_CURRENCY_IS_INT64 FPC_COMP_IS_INT64",
     "FPC_HAS_TYPE_SINGLE FPC_HAS_TYPE_DOUBLE FPC_INCLUDE_SOFTWARE_INT64_TO_DOUBLE"},
    {TargetCpu::X86_64, "x86_64", "x86",
     "CPUX86_64 CPUAMD64 CPU64 CPUX64 CPUINT64 FPC_HAS_INTERNAL_ABS_INT64 FPC_HAS_RIP_RELATIVE "
     "FPC_HAS_INTERNAL_ROX INTERNAL_BACKTRACE REGCALL FPC_HAS_INTERNAL_BSF FPC_HAS_INTERNAL_BSR "
     "CPUATHLON64 FPUSSE64 CPUX86_HAS_CMOV CPUX86_HAS_SSEUNIT CPUX86_HAS_SSE2",
     "FPC_HAS_TYPE_SINGLE FPC_HAS_TYPE_DOUBLE"},  // and extended but on Win64
    {TargetCpu::Mips, "mips", "",
     "CPUMIPS CPUMIPS32 CPUMIPSEB CPUMIPSEB32 CPU32 CPUINT32 FPC_HAS_TYPE_DOUBLE "
     "FPC_HAS_TYPE_SINGLE FPC_INCLUDE_SOFTWARE_INT64_TO_DOUBLE FPC_CURRENCY_IS_INT64 "
     "FPC_COMP_IS_INT64 FPC_REQUIRES_PROPER_ALIGNMENT FPC_LOCALS_ARE_STACK_REG_RELATIVE "
     "INTERNAL_BACKTRACE",
     ""},
    {TargetCpu::Arm, "arm", "",
     "CPUARM CPU32 CPUINT32 FPC_CURRENCY_IS_INT64 FPC_COMP_IS_INT64 FPC_HAS_INTERNAL_ROX "
     "INTERNAL_BACKTRACE",
     "FPC_HAS_TYPE_SINGLE FPC_HAS_TYPE_DOUBLE FPC_INCLUDE_SOFTWARE_INT64_TO_DOUBLE"},
    {TargetCpu::PowerPc64, "powerpc64", "ppcgen",
     "CPUPOWERPC CPUPOWERPC64 CPU64 CPUINT64 FPC_CURRENCY_IS_INT64 FPC_COMP_IS_INT64 "
     "FPC_HAS_INTERNAL_ABS_INT64 FPC_HAS_INTERNAL_ROX FPC_HAS_LWSYNC FPC_HAS_INTERNAL_BSF "
     "FPC_HAS_INTERNAL_BSR",
     "FPC_HAS_TYPE_SINGLE FPC_HAS_TYPE_DOUBLE FPC_INCLUDE_SOFTWARE_INT64_TO_DOUBLE"},
    {TargetCpu::Avr, "avr", "",
     "CPUAVR CPU16 CPUINT8 FPC_CURRENCY_IS_INT64 FPC_COMP_IS_INT64 "
     "FPC_HAS_INTERNAL_ABS_SHORTINT FPC_HAS_INTERNAL_ABS_SMALLINT",
     ""},  // no FPU
    {TargetCpu::MipsEl, "mipsel", "mips",
     "CPUMIPS CPUMIPS32 CPUMIPSEL CPUMIPSEL32 CPU32 CPUINT32 FPC_HAS_TYPE_DOUBLE "
     "FPC_HAS_TYPE_SINGLE FPC_INCLUDE_SOFTWARE_INT64_TO_DOUBLE FPC_CURRENCY_IS_INT64 "
     "FPC_COMP_IS_INT64 FPC_REQUIRES_PROPER_ALIGNMENT FPC_LOCALS_ARE_STACK_REG_RELATIVE "
     "INTERNAL_BACKTRACE",
     ""},
    {TargetCpu::Jvm, "jvm", "",
     "CPUJVM CPU32 CPUINT64 FPC_CURRENCY_IS_INT64 FPC_COMP_IS_INT64 INTERNAL_BACKTRACE",
     "FPC_HAS_TYPE_SINGLE FPC_HAS_TYPE_DOUBLE FPC_INCLUDE_SOFTWARE_INT64_TO_DOUBLE"},
    {TargetCpu::I8086, "i8086", "x86",
     "CPU86 CPU87 CPUI8086 CPU16 CPUINT16 FPC_HAS_TYPE_EXTENDED FPC_HAS_TYPE_DOUBLE "
     "FPC_HAS_TYPE_SINGLE FPC_MM_SMALL FPC_HAS_INTERNAL_ABS_SMALLINT FPC_HAS_INTERNAL_ABS_INT64 "
     "FPC_HAS_INTERNAL_ROX INTERNAL_BACKTRACE CPU8086 FPUX87",
     "FPC_HAS_TYPE_EXTENDED FPC_HAS_TYPE_SINGLE FPC_HAS_TYPE_DOUBLE"},
    {TargetCpu::AArch64, "aarch64", "",
     "CPUAARCH64 CPU64 CPUINT64 FPC_CURRENCY_IS_INT64 FPC_COMP_IS_INT64 "
     "FPC_HAS_INTERNAL_ABS_INT64 FPC_HAS_INTERNAL_ROX INTERNAL_BACKTRACE FPC_HAS_INTERNAL_BSF "
     "FPC_HAS_INTERNAL_BSR",
     "FPC_HAS_TYPE_SINGLE FPC_HAS_TYPE_DOUBLE"},
    {TargetCpu::Sparc64, "sparc64", "sparcgen",
     "CPUSPARCGEN CPUSPARC64 CPU64 CPUINT64 FPC_CURRENCY_IS_INT64 FPC_COMP_IS_INT64",
     "FPC_HAS_TYPE_SINGLE FPC_HAS_TYPE_DOUBLE FPC_INCLUDE_SOFTWARE_INT64_TO_DOUBLE"},
};

/// True when each entry of table sits at the index of its enumerator.
template <typename Info, std::size_t N, typename Member>
constexpr bool InEnumOrder(const Info (&table)[N], Member member) {
    for (std::size_t i = 0; i < N; ++i) {
        if (static_cast<std::size_t>(table[i].*member) != i) {
            return false;
        }
    }
    return true;
}

static_assert(InEnumOrder(kCpus, &CpuInfo::cpu) &&
              std::size(kCpus) == std::size_t(TargetCpu::Sparc64) + 1);

const CpuInfo& InfoOf(TargetCpu cpu) {
    return kCpus[static_cast<std::size_t>(cpu)];
}

/// Defines every target has (options.pas: read_arguments; the version is 3.2.2's).
constexpr std::string_view kCommonDefines =
    "FPC VER3 VER3_2 VER3_2_2 FPC_HAS_OPERATOR_ENUMERATOR FPC_HAS_CONSTREF FPC_STATICRIPFIXED "
    "FPC_VARIANTCOPY_FIXED FPC_DYNARRAYCOPY_FIXED FPC_HAS_MEMBAR FPC_SETBASE_USED "
    "FPC_HAS_FEATURE_SUPPORT FPC_HAS_INTERNAL_ABS_LONG FPC_HAS_UNICODESTRING FPC_RTTI_PACKSET1 "
    "FPC_HAS_CPSTRING FPC_HAS_CEXTENDED FPC_HAS_RESSTRINITS FPC_HAS_INTERNAL_SAR "
    "STR_CONCAT_PROCS FPC_LINK_STATIC FPC_VERSION:=3 FPC_RELEASE:=2 FPC_PATCH:=2 "
    "FPC_FULLVERSION:=30202";

// ---------------------------------------------------------------------------------------
// Operating systems and their directories

struct OsInfo {
    TargetOs os;
    std::string_view name;      ///< as -T takes it; also its define, in upper case
    std::string_view moreDirs;  ///< other names of its own directories
    std::string_view families;  ///< the directories of code it shares with other OSes
};

constexpr OsInfo kOses[] = {
    {TargetOs::Aix, "aix", "", "unix"},
    {TargetOs::Amiga, "amiga", "", "amicommon"},
    {TargetOs::Android, "android", "", "unix linux"},
    {TargetOs::Aros, "aros", "", "amicommon"},
    {TargetOs::Atari, "atari", "", ""},
    {TargetOs::BeOs, "beos", "", "unix"},
    {TargetOs::Darwin, "darwin", "macosx", "unix bsd"},
    {TargetOs::DragonFly, "dragonfly", "", "unix bsd"},
    {TargetOs::Embedded, "embedded", "", ""},
    {TargetOs::Emx, "emx", "", "os2 os2commn"},
    {TargetOs::FreeBsd, "freebsd", "", "unix bsd"},
    {TargetOs::Gba, "gba", "", ""},
    {TargetOs::Go32v2, "go32v2", "", "dos"},
    {TargetOs::Haiku, "haiku", "", "unix beos"},
    {TargetOs::IPhoneSim, "iphonesim", "", "unix bsd darwin"},
    {TargetOs::Ios, "ios", "", "unix bsd darwin"},
    {TargetOs::Java, "java", "", ""},
    {TargetOs::Linux, "linux", "", "unix"},
    {TargetOs::Linux6432, "linux6432", "", "unix linux"},
    {TargetOs::MacOsClassic, "macosclassic", "macos", ""},
    {TargetOs::MorphOs, "morphos", "", "amicommon"},
    {TargetOs::MsDos, "msdos", "", "dos"},
    {TargetOs::NativeNt, "nativent", "", ""},
    {TargetOs::Nds, "nds", "", ""},
    {TargetOs::NetBsd, "netbsd", "", "unix bsd"},
    {TargetOs::Netware, "netware", "", "netwcomn"},
    {TargetOs::Netwlibc, "netwlibc", "", "netwcomn"},
    {TargetOs::OpenBsd, "openbsd", "", "unix bsd"},
    {TargetOs::Os2, "os2", "", "os2commn"},
    {TargetOs::PalmOs, "palmos", "", ""},
    {TargetOs::Solaris, "solaris", "", "unix"},
    {TargetOs::Symbian, "symbian", "", ""},
    {TargetOs::Watcom, "watcom", "", "dos"},
    {TargetOs::Wdosx, "wdosx", "", ""},
    {TargetOs::Wii, "wii", "", ""},
    {TargetOs::Win16, "win16", "", ""},
    {TargetOs::Win32, "win32", "", "win"},
    {TargetOs::Win64, "win64", "", "win win32"},
    {TargetOs::WinCe, "wince", "", "win"},
};

/// Directories of OS families, of OSes fpc 3.2.2 has no target for, and of processors it
/// has no target for (with "mipseb", mips's other name): other platforms' code unless a
/// target's own.
constexpr std::string_view kOsFamilyDirs = "unix bsd win amicommon os2commn netwcomn dos";
constexpr std::string_view kOtherOsDirs =
    "qnx wasi freertos zxspectrum msxdos amstradcpc sinclairql human68k ps1 go32v1";
constexpr std::string_view kOtherCpuDirs =
    "mipseb riscv riscv32 riscv64 wasm wasm32 wasm64 z80 xtensa loongarch64 mips64 mips64el "
    "alpha ia64";

static_assert(InEnumOrder(kOses, &OsInfo::os) &&
              std::size(kOses) == std::size_t(TargetOs::WinCe) + 1);

const OsInfo& InfoOf(TargetOs os) {
    return kOses[static_cast<std::size_t>(os)];
}

// ---------------------------------------------------------------------------------------
// Targets (compiler/systems/i_*.pas: the system_*_info records)

enum Flag : std::uint8_t {
    kWinLikeWideString = 1,    ///< tf_winlikewidestring
    kProperAlignment = 2,      ///< tf_requires_proper_alignment
    kNoGenericStackCheck = 4,  ///< tf_no_generic_stackcheck
    kSectionThreadVars = 8,    ///< tf_section_threadvars
    kWinLikeResources = 16,    ///< tf_has_winlike_resources
    kPicDefault = 32,          ///< tf_pic_default
};

enum class Abi : std::uint8_t {
    Default,
    PowerPcSysV,
    PowerPcAix,
    PowerPcDarwin,
    Eabi,
    EabiHf,
    AArch64Darwin,
    I386DynAlignedStack,
};

/// The name in FPC_ABI_<name> (systems.pas: abiinfo).
std::string_view AbiName(Abi abi) {
    switch (abi) {
        case Abi::PowerPcSysV:
            return "SYSV";
        case Abi::PowerPcAix:
            return "AIX";
        case Abi::PowerPcDarwin:
            return "DARWIN";
        case Abi::Eabi:
            return "EABI";
        case Abi::EabiHf:
            return "EABIHF";
        case Abi::AArch64Darwin:
            return "AARCH64IOS";
        case Abi::I386DynAlignedStack:
            return "LINUX386_SYSV";
        case Abi::Default:
            break;
    }
    return "DEFAULT";
}

struct SystemInfo {
    TargetCpu cpu;
    TargetOs os;
    std::string_view extraDefines;  ///< ";" between them, as the record has them
    std::uint8_t flags;
    bool bigEndian;
    Abi abi;
    std::uint8_t stackAlign;
};

using C = TargetCpu;
using O = TargetOs;
constexpr std::uint8_t PA = kProperAlignment;
constexpr std::uint8_t WR = kWinLikeResources;
constexpr std::uint8_t NG = kNoGenericStackCheck;
constexpr std::uint8_t PI = kPicDefault;
constexpr bool BE = true;
constexpr bool LE = false;

constexpr SystemInfo kSystems[] = {
    {C::PowerPc, O::Aix, "UNIX;HASUNIX", PA | WR, BE, Abi::PowerPcAix, 16},
    {C::PowerPc64, O::Aix, "UNIX;HASUNIX", PA | WR, BE, Abi::PowerPcAix, 16},
    {C::M68k, O::Amiga, "HASAMIGA;AMIGA68K", PA | WR, BE, Abi::Default, 2},
    {C::PowerPc, O::Amiga, "PPC603;HASAMIGA;AMIGAOS4", PA | WR, BE, Abi::PowerPcSysV, 16},
    {C::Arm, O::Android, "UNIX;HASUNIX;CPUARMEL", PA | WR | PI, LE, Abi::Eabi, 8},
    {C::I386, O::Android, "UNIX;HASUNIX", WR | PI, LE, Abi::Default, 16},
    {C::AArch64, O::Android, "UNIX;HASUNIX", PA | WR | PI, LE, Abi::Default, 16},
    {C::X86_64, O::Android, "UNIX;HASUNIX", WR | PI, LE, Abi::Default, 16},
    {C::MipsEl, O::Android, "UNIX;HASUNIX", PA | WR | PI, LE, Abi::Default, 8},
    {C::Jvm, O::Android, "", NG | kSectionThreadVars, BE, Abi::Default, 4},
    {C::I386, O::Aros, "HASAMIGA;AROS_ABIv0", WR, LE, Abi::Default, 4},
    {C::X86_64, O::Aros, "HASAMIGA;AROS_BINCOMPAT;AROS_ABIv1", WR, LE, Abi::Default, 16},
    {C::Arm, O::Aros, "HASAMIGA;AROS_BINCOMPAT;AROS_ABIv0", WR, LE, Abi::Default, 4},
    {C::M68k, O::Atari, "", PA | WR, BE, Abi::Default, 2},
    {C::I386, O::BeOs, "UNIX;HASUNIX", 0, LE, Abi::Default, 4},
    {C::PowerPc, O::Darwin, "UNIX;BSD;HASUNIX", WR | PI, BE, Abi::PowerPcDarwin, 16},
    {C::I386, O::Darwin, "UNIX;BSD;HASUNIX", WR | PI, LE, Abi::I386DynAlignedStack, 16},
    {C::PowerPc64, O::Darwin, "UNIX;BSD;HASUNIX", WR | PI, BE, Abi::PowerPcDarwin, 16},
    {C::X86_64, O::Darwin, "UNIX;BSD;HASUNIX", WR | PI, LE, Abi::Default, 16},
    {C::AArch64, O::Darwin, "UNIX;BSD;HASUNIX", PA | WR | PI, LE, Abi::AArch64Darwin, 16},
    {C::X86_64, O::DragonFly, "UNIX;HASUNIX;BSD", WR, LE, Abi::Default, 16},
    {C::Arm, O::Embedded, "", PA, LE, Abi::Default, 4},
    {C::Avr, O::Embedded, "", 0, LE, Abi::Default, 1},
    {C::MipsEl, O::Embedded, "", 0, LE, Abi::Default, 8},
    {C::I386, O::Embedded, "", 0, LE, Abi::Default, 4},
    {C::X86_64, O::Embedded, "", 0, LE, Abi::Default, 16},
    {C::I8086, O::Embedded, "", NG, LE, Abi::Default, 2},
    {C::M68k, O::Embedded, "", PA, BE, Abi::Default, 4},
    {C::I386, O::Emx, "OS2", 0, LE, Abi::Default, 4},
    {C::I386, O::FreeBsd, "UNIX;BSD;HASUNIX", WR, LE, Abi::Default, 4},
    {C::X86_64, O::FreeBsd, "UNIX;HASUNIX;BSD", WR, LE, Abi::Default, 16},
    {C::Arm, O::Gba, "", PA, LE, Abi::Eabi, 8},
    {C::I386, O::Go32v2, "DPMI", 0, LE, Abi::Default, 4},
    {C::I386, O::Haiku, "BEOS;UNIX;HASUNIX", WR | PI, LE, Abi::Default, 4},
    {C::X86_64, O::Haiku, "BEOS;UNIX;HASUNIX", WR | PI, LE, Abi::Default, 16},
    {C::I386, O::IPhoneSim, "UNIX;BSD;HASUNIX;DARWIN", WR | PI, LE, Abi::I386DynAlignedStack, 16},
    {C::X86_64, O::IPhoneSim, "UNIX;BSD;HASUNIX;DARWIN", WR | PI, LE, Abi::Default, 16},
    {C::Arm, O::Ios, "UNIX;BSD;HASUNIX;CPUARMEL;DARWIN", PA | WR | PI, LE, Abi::Default, 4},
    {C::AArch64, O::Ios, "UNIX;BSD;HASUNIX;DARWIN", PA | WR | PI, LE, Abi::AArch64Darwin, 16},
    {C::Jvm, O::Java, "", NG | kSectionThreadVars, BE, Abi::Default, 4},
    {C::I386, O::Linux, "UNIX;HASUNIX", WR, LE, Abi::I386DynAlignedStack, 16},
    {C::M68k, O::Linux, "UNIX;HASUNIX", PA | WR, BE, Abi::Default, 4},
    {C::PowerPc, O::Linux, "UNIX;HASUNIX", WR, BE, Abi::PowerPcSysV, 16},
    {C::PowerPc64, O::Linux, "UNIX;HASUNIX", PA | WR, BE, Abi::PowerPcSysV, 16},
    {C::X86_64, O::Linux, "UNIX;HASUNIX", WR, LE, Abi::Default, 16},
    {C::Sparc, O::Linux, "UNIX;HASUNIX", PA | WR, BE, Abi::Default, 8},
    {C::Sparc64, O::Linux, "UNIX;HASUNIX", PA | WR, BE, Abi::Default, 16},
    {C::Arm, O::Linux, "UNIX;HASUNIX;CPUARMEL", PA | WR, LE, Abi::Eabi, 8},
    {C::AArch64, O::Linux, "UNIX;HASUNIX", PA | WR, LE, Abi::Default, 16},
    {C::Mips, O::Linux, "UNIX;HASUNIX", PA | WR, BE, Abi::Default, 8},
    {C::MipsEl, O::Linux, "UNIX;HASUNIX", PA | WR, LE, Abi::Default, 8},
    {C::X86_64, O::Linux6432, "UNIX;HASUNIX", WR, LE, Abi::Default, 16},
    {C::PowerPc, O::MacOsClassic, "MacOS", 0, BE, Abi::PowerPcDarwin, 16},
    {C::M68k, O::MacOsClassic, "MacOS", 0, BE, Abi::Default, 2},
    {C::PowerPc, O::MorphOs, "HASAMIGA", PA | WR, BE, Abi::PowerPcSysV, 16},
    {C::I8086, O::MsDos, "", NG, LE, Abi::Default, 2},
    {C::I386, O::NativeNt, "NATIVENT;FPC_OS_UNICODE", NG, LE, Abi::Default, 4},
    {C::Arm, O::Nds, "", PA, LE, Abi::Eabi, 8},
    {C::I386, O::NetBsd, "UNIX;BSD;HASUNIX", WR, LE, Abi::Default, 4},
    {C::M68k, O::NetBsd, "UNIX;BSD;HASUNIX", PA | WR, BE, Abi::Default, 4},
    {C::PowerPc, O::NetBsd, "UNIX;BSD;HASUNIX", WR, BE, Abi::PowerPcAix, 16},
    {C::X86_64, O::NetBsd, "UNIX;HASUNIX;BSD", WR, LE, Abi::Default, 16},
    {C::Arm, O::NetBsd, "UNIX;BSD;HASUNIX", PA | WR, BE, Abi::EabiHf, 16},
    {C::I386, O::Netware, "NETWARE_CLIB", 0, LE, Abi::Default, 4},
    {C::I386, O::Netwlibc, "NETWARE;NETWARE_LIBC", 0, LE, Abi::Default, 4},
    {C::I386, O::OpenBsd, "UNIX;BSD;HASUNIX", WR | PI, LE, Abi::Default, 4},
    {C::X86_64, O::OpenBsd, "UNIX;HASUNIX;BSD", WR | PI, LE, Abi::Default, 16},
    {C::I386, O::Os2, "", 0, LE, Abi::Default, 4},
    {C::M68k, O::PalmOs, "", PA, BE, Abi::Default, 2},
    {C::Arm, O::PalmOs, "", PA, BE, Abi::Default, 4},
    {C::I386, O::Solaris, "UNIX;LIBC;SUNOS;HASUNIX", PA | WR, LE, Abi::Default, 4},
    {C::X86_64, O::Solaris, "UNIX;LIBC;SUNOS;HASUNIX", PA | WR, LE, Abi::Default, 16},
    {C::Sparc, O::Solaris, "UNIX;LIBC;SUNOS;HASUNIX", PA | WR, BE, Abi::Default, 8},
    {C::I386, O::Symbian, "SYMBIAN", 0, LE, Abi::Default, 4},
    {C::Arm, O::Symbian, "SYMBIAN", PA, LE, Abi::Default, 4},
    {C::I386, O::Watcom, "DPMI", 0, LE, Abi::Default, 4},
    {C::I386, O::Wdosx, "MSWINDOWS", 0, LE, Abi::Default, 4},
    {C::PowerPc, O::Wii, "", 0, BE, Abi::PowerPcSysV, 16},
    {C::I8086, O::Win16, "MSWINDOWS;WINDOWS", NG, LE, Abi::Default, 2},
    {C::I386, O::Win32, "MSWINDOWS;WINDOWS", kWinLikeWideString | NG | WR, LE, Abi::Default, 4},
    {C::X86_64, O::Win64, "MSWINDOWS;WINDOWS", kWinLikeWideString | NG | WR, LE, Abi::Default, 16},
    {C::Arm, O::WinCe, "UNDER_CE;WINDOWS;FPC_OS_UNICODE", PA | WR, LE, Abi::Default, 4},
    {C::I386, O::WinCe, "UNDER_CE;WINDOWS;FPC_OS_UNICODE", WR, LE, Abi::Default, 4},
};

const SystemInfo* FindSystem(const Target& target) {
    for (const SystemInfo& system : kSystems) {
        if (system.cpu == target.cpu && system.os == target.os) {
            return &system;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Defines that follow from the target (options.pas: TargetOptions and read_arguments)

constexpr std::string_view kFeatures =
    "HEAP INITFINAL RTTI CLASSES EXCEPTIONS EXITCODE ANSISTRINGS WIDESTRINGS TEXTIO CONSOLEIO "
    "FILEIO RANDOM VARIANTS OBJECTS DYNARRAYS THREADING COMMANDARGS PROCESSES STACKCHECK "
    "DYNLIBS SOFTFPU OBJECTIVEC1 RESOURCES UNICODESTRINGS";

/// The features the target's system unit goes without (TargetOptions).
std::string_view MissingFeatures(const Target& t) {
    if (t.cpu == C::Jvm) {
        return "HEAP TEXTIO CONSOLEIO FILEIO VARIANTS OBJECTS COMMANDARGS PROCESSES STACKCHECK "
               "DYNLIBS SOFTFPU OBJECTIVEC1 RESOURCES";
    }
    switch (t.os) {
        case O::Gba:
            return "DYNLIBS";
        case O::Nds:
            return "THREADING COMMANDARGS FILEIO TEXTIO CONSOLEIO DYNLIBS";
        case O::NativeNt:
            return "STACKCHECK";
        case O::MsDos:
            return "THREADING DYNLIBS";
        case O::Win16:
        case O::PalmOs:
        case O::Atari:
            return "THREADING";
        case O::Amiga:
            return t.cpu == C::M68k ? "DYNLIBS" : "";
        default:
            return "";
    }
}

void AppendFeatures(std::vector<std::string>& out, const Target& target) {
    const std::string_view missing = MissingFeatures(target);
    AnyName(kFeatures, [&](std::string_view feature) {
        if (!InList(missing, feature)) {
            out.push_back("FPC_HAS_FEATURE_" + std::string(feature));
        }
        return false;
    });
}

bool IsDarwinLike(TargetOs os) {
    return os == O::Darwin || os == O::IPhoneSim || os == O::Ios;
}

/// MAC_OS_X_VERSION_MIN_REQUIRED or IPHONE_OS_VERSION_MIN_REQUIRED as fpc sets it when
/// no deployment target is given.
std::string_view DarwinVersion(const Target& t) {
    if (t.os == O::IPhoneSim || t.os == O::Ios) {
        return "IPHONE_OS_VERSION_MIN_REQUIRED:=90000";
    }
    switch (t.cpu) {
        case C::PowerPc:
            return "MAC_OS_X_VERSION_MIN_REQUIRED:=1030";
        case C::PowerPc64:
            return "MAC_OS_X_VERSION_MIN_REQUIRED:=1040";
        case C::AArch64:
            return "MAC_OS_X_VERSION_MIN_REQUIRED:=110000";
        default:
            return "MAC_OS_X_VERSION_MIN_REQUIRED:=1080";
    }
}

/// The processor subtype, FPU and capability defines of i386: Pentium and x87, except on
/// Android (Pentium M and SSSE3). x86_64's and i8086's are in their processor's list.
std::string_view I386Subtype(const Target& t) {
    if (t.os == O::Android) {
        return "CPUPENTIUMM FPUSSSE3 CPUX86_HAS_CMOV CPUX86_HAS_SSEUNIT CPUX86_HAS_SSE2";
    }
    return "CPUPENTIUM FPUX87";
}

void AppendSystemDefines(std::vector<std::string>& out, const Target& t, const SystemInfo& system) {
    out.push_back(UpperAscii(OsName(t.os)));
    AppendNames(out, system.extraDefines);
    const auto has = [&](Flag flag) { return (system.flags & flag) != 0; };
    out.push_back(has(kWinLikeWideString) ? "FPC_WINLIKEWIDESTRING"
                                          : "FPC_WIDESTRING_EQUAL_UNICODESTRING");
    if (has(kProperAlignment)) {
        out.push_back("FPC_REQUIRES_PROPER_ALIGNMENT");
    }
    if (has(kNoGenericStackCheck)) {
        out.push_back("FPC_NO_GENERIC_STACK_CHECK");
    }
    if (has(kSectionThreadVars)) {
        out.push_back("FPC_SECTION_THREADVARS");
    }
    if (has(kWinLikeResources)) {
        out.push_back("FPC_HAS_WINLIKERESOURCES");
    }
    if (has(kPicDefault)) {
        AppendNames(out, "FPC_PIC PIC");
    }
    if (t.os != O::WinCe) {
        out.push_back("CONSOLE");  // the default application type, but on WinCE
    }
    if (system.bigEndian) {
        AppendNames(out, "ENDIAN_BIG FPC_BIG_ENDIAN");
    } else {
        AppendNames(out, "ENDIAN_LITTLE FPC_LITTLE_ENDIAN");
    }
    out.push_back("FPC_ABI_" + std::string(AbiName(system.abi)));
    if (system.abi == Abi::EabiHf) {
        out.push_back("FPC_ABI_EABI");
    }
    if (system.abi == Abi::PowerPcSysV) {
        out.push_back("_CALL_ELF:=1");
    }
    out.push_back("FPC_STACKALIGNMENT:=" + std::to_string(system.stackAlign));
    if (IsDarwinLike(t.os)) {
        out.emplace_back(DarwinVersion(t));
    }
}

/// The defines that follow from the target's place in systems.pas's sets of systems.
void AppendSystemSetDefines(std::vector<std::string>& out, const Target& t) {
    const bool win32 = t.cpu == C::I386 && t.os == O::Win32;
    const bool win64 = t.cpu == C::X86_64 && t.os == O::Win64;
    if (IsDarwinLike(t.os) || win32 || win64 || (t.cpu == C::X86_64 && t.os == O::Linux)) {
        out.push_back("FPC_HAS_INDIRECT_ENTRY_INFORMATION");
    }
    if (t.os == O::Win32 || t.os == O::Win64 || t.os == O::WinCe || t.os == O::Win16 ||
        t.os == O::NativeNt) {
        out.push_back("FPC_HAS_INDIRECT_VAR_ACCESS");
    }
    if (win32 || win64) {
        out.push_back("FPC_USE_TLS_DIRECTORY");
        out.push_back(win32 ? "FPC_USE_WIN32_SEH" : "FPC_USE_WIN64_SEH");
    }
    if (win64) {
        AppendNames(out, "FPC_CURRENCY_IS_INT64 FPC_COMP_IS_INT64");
    } else if (t.cpu == C::X86_64) {
        out.push_back("FPC_HAS_TYPE_EXTENDED");  // Win64 does without the x87
    }
}

// ---------------------------------------------------------------------------------------
// Directory names

bool IsOsDirectory(const OsInfo& os, std::string_view name) {
    return SameName(os.name, name) || InList(os.moreDirs, name);
}

/// True when name is some OS's directory, or an OS family's, for any target.
bool IsAnyOsDirectory(std::string_view name) {
    for (const OsInfo& os : kOses) {
        if (IsOsDirectory(os, name)) {
            return true;
        }
    }
    return InList(kOsFamilyDirs, name) || InList(kOtherOsDirs, name);
}

/// True when name is some processor's directory, or a processor family's.
bool IsAnyCpuDirectory(std::string_view name) {
    for (const CpuInfo& cpu : kCpus) {
        if (SameName(cpu.name, name) || (!cpu.family.empty() && SameName(cpu.family, name))) {
            return true;
        }
    }
    return InList(kOtherCpuDirs, name);
}

std::string_view TakePart(std::string_view& path) {
    const std::size_t end = path.find_first_of("/\\");
    const std::string_view part = path.substr(0, end);
    path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
    return part;
}

}  // namespace

bool ParseTarget(std::string_view text, Target& target) {
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        return false;
    }
    const std::string_view cpuName = text.substr(0, dash);
    const std::string_view osName = text.substr(dash + 1);
    for (const CpuInfo& cpu : kCpus) {
        for (const OsInfo& os : kOses) {
            if (SameName(cpu.name, cpuName) && SameName(os.name, osName) &&
                FindSystem({cpu.cpu, os.os}) != nullptr) {
                target = {cpu.cpu, os.os};
                return true;
            }
        }
    }
    return false;
}

std::string_view CpuName(TargetCpu cpu) {
    return InfoOf(cpu).name;
}

std::string_view OsName(TargetOs os) {
    return InfoOf(os).name;
}

std::string TargetName(const Target& target) {
    std::string name(CpuName(target.cpu));
    name += '-';
    name += OsName(target.os);
    return name;
}

std::vector<std::string> TargetDefines(const Target& target) {
    std::vector<std::string> defines;
    const SystemInfo* system = FindSystem(target);
    if (system == nullptr) {
        return defines;
    }
    AppendNames(defines, kCommonDefines);
    AppendNames(defines, InfoOf(target.cpu).defines);
    if (!(target.cpu == C::M68k && target.os == O::PalmOs)) {  // PalmOS goes without an FPU
        AppendNames(defines, InfoOf(target.cpu).floats);
    }
    if (target.cpu == C::I386) {
        AppendNames(defines, I386Subtype(target));
    }
    AppendSystemDefines(defines, target, *system);
    AppendSystemSetDefines(defines, target);
    AppendFeatures(defines, target);
    std::sort(defines.begin(), defines.end());
    defines.erase(std::unique(defines.begin(), defines.end()), defines.end());
    return defines;
}

PlatformFit FitOfDirectoryName(const Target& target, std::string_view name) {
    const OsInfo& os = InfoOf(target.os);
    const CpuInfo& cpu = InfoOf(target.cpu);
    if (IsOsDirectory(os, name)) {
        return PlatformFit::OwnOs;
    }
    // The JVM targets share no OS code with the native ones of the same name.
    if (target.cpu != C::Jvm && InList(os.families, name)) {
        return PlatformFit::OsFamily;
    }
    if (SameName(cpu.name, name) || (target.cpu == C::Mips && SameName("mipseb", name))) {
        return PlatformFit::OwnCpu;
    }
    if (!cpu.family.empty() && SameName(cpu.family, name)) {
        return PlatformFit::CpuFamily;
    }
    if (IsAnyOsDirectory(name)) {
        return PlatformFit::OtherOs;
    }
    if (IsAnyCpuDirectory(name)) {
        return PlatformFit::OtherCpu;
    }
    return PlatformFit::Shared;
}

PlatformFit FitOfPath(const Target& target, std::string_view path) {
    PlatformFit closest = PlatformFit::Shared;
    PlatformFit other = PlatformFit::Shared;
    while (!path.empty()) {
        const std::string_view part = TakePart(path);
        if (part.empty()) {
            continue;
        }
        const PlatformFit fit = FitOfDirectoryName(target, part);
        if (IsOtherPlatform(fit)) {
            other = fit;
        } else if (fit < closest) {
            closest = fit;
        }
    }
    return IsOtherPlatform(other) ? other : closest;
}

}  // namespace codeglow::pascal
